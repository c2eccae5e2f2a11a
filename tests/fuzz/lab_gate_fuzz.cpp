// The lab's gate on any request head and body, as the server hands them over: the first line is
// the method and the path (with its query), each further line a header, "Name: value", up to an
// empty line, and the rest the body. Whatever comes, the gate answers without a crash or an
// exception; a refusal has one of its statuses and a reason; and nothing it lets through names
// another server, comes from another site's page to anything but the page itself, or posts
// anything but JSON.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lab/lab_gate.h"
#include "tests/fuzz/finding_checks.h"

namespace {

constexpr int kPort = 8080;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The first line of text, which it then no longer holds.
std::string_view TakeLine(std::string_view& text) {
  const std::size_t end = std::min(text.find('\n'), text.size());
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}

LabFields Query(std::string_view query) {
  LabFields fields;
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view item = query.substr(0, end);
    const std::size_t equals = std::min(item.find('='), item.size());
    fields.emplace_back(item.substr(0, equals), item.substr(std::min(equals + 1, item.size())));
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return fields;
}

LabHead ReadHead(std::string_view& text) {
  LabHead head;
  const std::string_view first = TakeLine(text);
  const std::size_t space = std::min(first.find(' '), first.size());
  head.method = std::string(first.substr(0, space));
  const std::string_view target = first.substr(std::min(space + 1, first.size()));
  const std::size_t question = std::min(target.find('?'), target.size());
  head.path = std::string(target.substr(0, question));
  head.query = Query(target.substr(std::min(question + 1, target.size())));
  while (!text.empty()) {
    const std::string_view line = TakeLine(text);
    if (line.empty()) break;
    const std::size_t colon = std::min(line.find(':'), line.size());
    std::string_view value = line.substr(std::min(colon + 1, line.size()));
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    head.headers.emplace_back(line.substr(0, colon), value);
  }
  return head;
}

// The first value of the header of that name, in any case.
std::optional<std::string> Header(const LabHead& head, std::string_view name) {
  for (const auto& [key, value] : head.headers) {
    if (Lower(key) == name) return value;
  }
  return std::nullopt;
}

bool Served(const std::string& host) {
  const std::string port = ":" + std::to_string(kPort);
  const std::string lower = Lower(host);
  return lower == "127.0.0.1" + port || lower == "localhost" + port || lower == "[::1]" + port;
}

void CheckLetThrough(const LabHead& head) {
  const std::optional<std::string> host = Header(head, "host");
  if (!host || !Served(*host)) Finding("a request that names another server got through");
  if (head.path != "/") {
    const std::optional<std::string> site = Header(head, "sec-fetch-site");
    if (site && (Lower(*site) == "cross-site" || Lower(*site) == "same-site"))
      Finding("another site's request got through");
    const std::optional<std::string> origin = Header(head, "origin");
    if (origin && !(Lower(*origin).starts_with("http://") && Served(origin->substr(7))))
      Finding("a request from another origin got through");
  }
  if (head.method == "POST") {
    const std::optional<std::string> type = Header(head, "content-type");
    if (!type || !Lower(*type).starts_with("application/json"))
      Finding("a POST that is not JSON got through");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LabGate gate("127.0.0.1", kPort);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const LabHead head = ReadHead(text);
  if (const std::optional<LabResponse> refusal = gate.Refusal(head)) {
    const int status = refusal->status;
    if (status != 403 && status != 415 && status != 421 && status != 431)
      Finding("a refusal of a status the gate does not give");
    if (refusal->body.size() < 2 || refusal->body.back() != '\n')
      Finding("a refusal without its reason");
    return 0;
  }
  CheckLetThrough(head);
  const std::variant<LabRequest, LabResponse> request = gate.Request(head, text);
  if (const auto* answer = std::get_if<LabResponse>(&request); answer && answer->status != 400)
    Finding("a body refused with a status other than 400");
  return 0;
}
