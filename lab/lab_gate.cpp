#include "lab/lab_gate.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

LabResponse Refused(int status, std::string reason) {
  return {.status = status, .body = std::move(reason) + "\n"};
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The value of the header, whose name is matched in any case as HTTP's are; none when absent.
std::optional<std::string_view> Header(const LabHead& head, std::string_view name) {
  for (const auto& [key, value] : head.headers) {
    if (Lower(key) == name) return value;
  }
  return std::nullopt;
}

// The media type of a Content-Type, without its parameters, in lower case.
std::string MediaType(std::string_view contentType) {
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
    type.remove_suffix(1);
  return Lower(type);
}

}  // namespace

std::string UrlHost(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

LabGate::LabGate(const std::string& host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"),
                                  std::string("[::1]"), Lower(UrlHost(host))}) {
    hosts.push_back(name + suffix);
    // A browser leaves out the port that the scheme implies.
    if (port == 80) hosts.push_back(name);
  }
}

bool LabGate::Served(std::string_view host) const {
  return std::find(hosts.begin(), hosts.end(), Lower(host)) != hosts.end();
}

std::optional<LabResponse> LabGate::Refusal(const LabHead& head) const {
  // The request line counts its query as sent, each field with its '=' and '&' or '?'.
  std::size_t bytes = head.method.size() + head.path.size() + sizeof(" HTTP/1.1\r\n");
  for (const auto& [key, value] : head.query)
    bytes += key.size() + value.size() + 2;
  for (const auto& [key, value] : head.headers)
    bytes += key.size() + value.size() + 4;
  if (head.headers.size() > kMostHeaders)
    return Refused(431, "more than " + std::to_string(kMostHeaders) + " headers");
  if (bytes > kLargestHead)
    return Refused(431, "the request line and headers are longer than " +
                            std::to_string(kLargestHead / 1024) + " KiB");

  const std::optional<std::string_view> host = Header(head, "host");
  if (!host) return Refused(421, "the request names no host");
  if (!Served(*host)) return Refused(421, "this server is not " + std::string(*host));

  // Anyone may open the page; only the page itself may read or change what it shows.
  if (head.path != "/") {
    const std::optional<std::string_view> origin = Header(head, "origin");
    if (origin && !(Lower(*origin).starts_with("http://") && Served(origin->substr(7))))
      return Refused(403, "another site's page may not drive the lab");
    const std::optional<std::string_view> site = Header(head, "sec-fetch-site");
    if (site && (Lower(*site) == "cross-site" || Lower(*site) == "same-site"))
      return Refused(403, "another site's page may not drive the lab");
  }

  // A form of another site's page can post only form types: JSON needs the lab's own page.
  if (head.method == "POST") {
    const std::optional<std::string_view> type = Header(head, "content-type");
    if (!type || MediaType(*type) != "application/json")
      return Refused(415, "a POST takes a body of Content-Type application/json");
  }
  return std::nullopt;
}

std::variant<LabRequest, LabResponse> LabGate::Request(LabHead head, std::string_view body) const {
  LabRequest request{head.method == "HEAD" ? "GET" : std::move(head.method), std::move(head.path),
                     std::move(head.query)};
  if (request.method != "POST") return request;
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(body, nullptr, false);
  bool strings = json.is_object();
  for (auto item = json.begin(); strings && item != json.end(); ++item)
    strings = item->is_string();
  if (!strings) return Refused(400, "the body is not a JSON object of strings");
  for (const auto& [key, value] : json.items())
    request.fields.emplace_back(key, value.get<std::string>());
  return request;
}
