// What stands between the HTTP server and the request handler: only requests that name the
// address served, come from the lab's own page, have bounded headers and carry a body of JSON
// reach the session; every other one is refused with a short reason and changes nothing. It
// knows nothing of the server's library, so that it can be driven without one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lab/lab_requests.h"

// Bounds of a request's line and headers, as a browser never comes near.
inline constexpr std::size_t kMostHeaders = 100;
inline constexpr std::size_t kLargestHead = 64 * 1024;

// A request as it arrives: its query fields decoded, its headers as named.
struct LabHead {
  std::string method;
  std::string path;
  LabFields query;
  LabFields headers;
};

class LabGate {
 public:
  // host is the address as --host names it, port the one served: a request's Host must be
  // either with the port, or a loopback name (127.0.0.1, localhost, [::1]) with it.
  LabGate(const std::string& host, int port);

  // The refusal of a request whose head the lab does not take, or none: 431 for too many or too
  // large headers, 421 for a Host of another server, 403 for a request that another site's page
  // sent (by its Origin or Sec-Fetch-Site) to anything but the page itself, 415 for a POST that
  // is not JSON.
  std::optional<LabResponse> Refusal(const LabHead& head) const;
  // The request for the handler of a head that Refusal passed: HEAD is answered as GET (the
  // server leaves out the body), and a POST's body, a JSON object of strings, adds its fields
  // after the query's; 400 for any other body.
  std::variant<LabRequest, LabResponse> Request(LabHead head, std::string_view body) const;

 private:
  bool Served(std::string_view host) const;

  std::vector<std::string> hosts;  // Host values that name this server, in lower case
};

// The address as a URL names it: an IPv6 address in brackets.
std::string UrlHost(const std::string& host);
