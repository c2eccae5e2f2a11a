// Which requests the gate lets through to the lab: those that name this server, from its own
// page, with a JSON body for a POST; and what the handler gets of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "lab/lab_gate.h"

namespace {

// A head without a query; tests that need one add it to the result.
LabHead Head(std::string method, std::string path, LabFields headers) {
  return {std::move(method), std::move(path), {}, std::move(headers)};
}

// The refusal's status, or 0 when the head passes.
int Refused(const LabGate& gate, const LabHead& head) {
  const std::optional<LabResponse> refusal = gate.Refusal(head);
  return refusal ? refusal->status : 0;
}

TEST(LabGateTest, TakesOnlyTheServersNamesAndItsOwnPagesRequests) {
  const LabGate gate("127.0.0.1", 8080);
  const LabFields json = {{"Content-Type", "application/json; charset=utf-8"}};
  struct Case {
    const char* method;
    const char* path;
    LabFields headers;
    int status;
  };
  const Case cases[] = {
      {"GET", "/controls", {{"Host", "127.0.0.1:8080"}}, 0},
      {"GET", "/controls", {{"host", "LocalHost:8080"}}, 0},
      {"GET", "/controls", {{"Host", "[::1]:8080"}}, 0},
      {"GET", "/controls", {{"Host", "127.0.0.1"}}, 421},
      {"GET", "/controls", {{"Host", "127.0.0.1:80"}}, 421},
      {"GET", "/controls", {{"Host", "127.0.0.1:8080.evil.example"}}, 421},
      {"GET", "/controls", {}, 421},
      {"GET", "/render", {{"Host", "localhost:8080"}, {"Origin", "http://localhost:8080"}}, 0},
      {"GET", "/render", {{"Host", "localhost:8080"}, {"Origin", "https://localhost:8080"}}, 403},
      {"GET", "/render", {{"Host", "localhost:8080"}, {"Sec-Fetch-Site", "Cross-Site"}}, 403},
      {"GET", "/render", {{"Host", "localhost:8080"}, {"Sec-Fetch-Site", "none"}}, 0},
      {"GET", "/", {{"Host", "localhost:8080"}, {"Sec-Fetch-Site", "cross-site"}}, 0},
      {"GET", "/", {{"Host", "evil.example:8080"}}, 421},
      {"POST", "/set", {{"Host", "127.0.0.1:8080"}, json[0]}, 0},
      {"POST", "/set", {{"Host", "127.0.0.1:8080"}, {"Content-Type", "text/plain"}}, 415},
      {"POST", "/set", {{"Host", "127.0.0.1:8080"}}, 415},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refused(gate, Head(c.method, c.path, c.headers)), c.status)
        << c.method << ' ' << c.path << ' ' << (c.headers.empty() ? "" : c.headers.back().second);
  }
}

TEST(LabGateTest, NamesTheHostGivenAndThePortThatTheSchemeImplies) {
  // An IPv6 address stands in brackets in a Host header, which sets its colons apart from the
  // port's.
  EXPECT_EQ(Refused(LabGate("::", 8080), Head("GET", "/", {{"Host", "[::]:8080"}})), 0);
  // Port 80 is what http implies, so Host may leave it out.
  EXPECT_EQ(Refused(LabGate("lab.local", 80), Head("GET", "/", {{"Host", "lab.local"}})), 0);
  EXPECT_EQ(Refused(LabGate("lab.local", 80), Head("GET", "/", {{"Host", "localhost:80"}})), 0);
  EXPECT_EQ(UrlHost("::1"), "[::1]");
  EXPECT_EQ(UrlHost("0.0.0.0"), "0.0.0.0");
}

TEST(LabGateTest, BoundsTheHeadersCountAndSize) {
  const LabGate gate("127.0.0.1", 8080);
  LabHead head = Head("GET", "/controls", {{"Host", "127.0.0.1:8080"}});
  // Host is the first header, so counting from 1 ends at exactly kMostHeaders, which still passes.
  for (std::size_t i = 1; i < kMostHeaders; ++i)
    head.headers.emplace_back("X-" + std::to_string(i), "v");
  EXPECT_EQ(Refused(gate, head), 0);
  head.headers.emplace_back("X-One-Too-Many", "v");
  EXPECT_EQ(Refused(gate, head), 431);

  LabHead large = Head("GET", "/controls", {{"Host", "127.0.0.1:8080"}});
  // The value alone is kLargestHead characters long, so its name and the rest take the head over
  // the bound.
  large.query = {{"version", std::string(kLargestHead, '1')}};
  EXPECT_EQ(Refused(gate, large), 431) << "the query counts";
}

TEST(LabGateTest, AnswersHeadAsGetAndTakesAPostsFieldsFromItsJsonBody) {
  const LabGate gate("127.0.0.1", 8080);
  // No Host is given, yet a request comes back: the check of the server's name belongs to Refusal,
  // not to Request.
  const auto head = std::get<LabRequest>(gate.Request(Head("HEAD", "/controls", {}), ""));
  EXPECT_EQ(head.method, "GET");

  LabHead post = Head("POST", "/set", {});
  post.query = {{"light", "0"}};
  const auto request =
      std::get<LabRequest>(gate.Request(post, R"({"value": "3", "name": "pass1"})"));
  // The value stays before the name, as in the body; sorted keys would exchange them.
  const LabFields expected = {{"light", "0"}, {"value", "3"}, {"name", "pass1"}};
  EXPECT_EQ(request.fields, expected) << "the query's, then the body's in their order";

  // Each is refused: an empty body, a form, an array, and objects whose value is a number or an
  // object instead of a string. The light in the query does not make up for it.
  for (const char* body : {"", "light=0&name=pass1&value=3", R"(["pass1"])", R"({"light": 0})",
                           R"({"light": {"a": "b"}})"}) {
    const std::variant<LabRequest, LabResponse> answer = gate.Request(post, body);
    const auto* refusal = std::get_if<LabResponse>(&answer);
    ASSERT_NE(refusal, nullptr) << body;
    EXPECT_EQ(refusal->status, 400) << body;
  }
}

}  // namespace
