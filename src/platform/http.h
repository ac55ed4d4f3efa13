// A thin HTTP client over libcurl for the online update: one GET, HTTP/1.0,
// plain http only, no redirects, no compression, a size limit on the reply
// and timeouts, so no server can make a request cost unbounded time or
// memory. libcurl is loaded on the first request; without it a request
// fails at the Setup stage and says so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

struct HttpGetRequest {
  std::string host;          // a name, an IPv4 address or an IPv6 address (without brackets)
  uint16_t port = 80;
  std::string target;        // path and query, already percent-encoded
  std::string userAgent;
  size_t sizeLimit = 0;      // longest body accepted, in bytes
  int timeoutSeconds = 30;   // connecting, and the longest stall while reading
};

// How far an exchange got; every stage but Ok and TooLarge is a failure of
// the connection, of the kind its name says.
enum class HttpStage {
  Ok,        // the reply was read whole (its body may be empty)
  Setup,     // the client could not be prepared
  BadUrl,    // the host or target cannot form a URL
  Connect,   // the host was not found, refused or did not answer in time
  Send,      // the request could not be sent
  Receive,   // the reply was cut, stalled or not HTTP
  TooLarge,  // the body is longer than the size limit
};

struct HttpReply {
  HttpStage stage = HttpStage::Setup;
  int code = 0;          // libcurl's result code
  std::string error;     // libcurl's description of the failure
  long status = 0;       // the HTTP status, 0 when none was read
  std::vector<uint8_t> body;
};

HttpReply HttpGet(const HttpGetRequest& request);

// The file the HTTP library is loaded from on the next request (empty: the
// default, libcurl.so.4). For tests of a missing library.
void SetHttpLibraryFile(const std::string& file);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX, so a value can change
// neither the request line nor the headers.
std::string PercentEncode(std::string_view value);

}  // namespace ruvex
