// HttpGet on libcurl: the body is collected up to the size limit, and
// libcurl's result is sorted into the stage of the exchange that failed.
#include "platform/http.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace ruvex {
namespace {

struct Collector {
  std::vector<uint8_t>* body;
  size_t limit;
  bool tooLarge = false;
  // Stall watch: the time the last byte arrived (or the exchange started).
  std::chrono::steady_clock::time_point lastProgress;
  curl_off_t lastReceived = 0;
  std::chrono::seconds stallLimit{30};
  bool stalled = false;
};

// Called by libcurl about once a second and whenever data moves.
int WatchStall(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* collector = static_cast<Collector*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (received != collector->lastReceived) {
    collector->lastReceived = received;
    collector->lastProgress = now;
    return 0;
  }
  if (now - collector->lastProgress < collector->stallLimit) return 0;
  collector->stalled = true;
  return 1;  // aborts the transfer
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* collector = static_cast<Collector*>(user);
  const size_t bytes = size * count;
  if (bytes > collector->limit - collector->body->size()) {
    collector->tooLarge = true;
    return 0;  // aborts the transfer
  }
  collector->body->insert(collector->body->end(), data, data + bytes);
  return bytes;
}

bool ValidHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '_' || c == ':';
    if (!ok) return false;
  }
  return true;
}

bool ValidTarget(const std::string& target) {
  if (target.empty() || target[0] != '/') return false;
  for (unsigned char c : target)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

HttpStage StageOf(CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_OK: return HttpStage::Ok;
    case CURLE_URL_MALFORMAT: return HttpStage::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpStage::Connect;
    case CURLE_SEND_ERROR: return HttpStage::Send;
    case CURLE_FILESIZE_EXCEEDED: return HttpStage::TooLarge;
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
      return connected == 0 ? HttpStage::Connect : HttpStage::Receive;
    }
    default: return HttpStage::Receive;
  }
}

void InitOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

}  // namespace

std::string PercentEncode(std::string_view value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

HttpReply HttpGet(const HttpGetRequest& request) {
  HttpReply reply;
  if (!ValidHost(request.host) || !ValidTarget(request.target)) {
    reply.stage = HttpStage::BadUrl;
    reply.code = CURLE_URL_MALFORMAT;
    reply.error = "the host or the request target cannot form a URL";
    return reply;
  }
  InitOnce();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    reply.stage = HttpStage::Setup;
    reply.code = CURLE_FAILED_INIT;
    reply.error = "the HTTP client could not be prepared";
    return reply;
  }
  const bool ipv6 = request.host.find(':') != std::string::npos;
  const std::string url = "http://" + (ipv6 ? "[" + request.host + "]" : request.host) + ":" +
                          std::to_string(request.port) + request.target;
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  // Nothing may come from a cache on the way.
  for (const char* header : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"})
    headers.reset(curl_slist_append(headers.release(), header));

  const long timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 30;
  Collector collector{&reply.body, request.sizeLimit};
  collector.lastProgress = std::chrono::steady_clock::now();
  collector.stallLimit = std::chrono::seconds(timeout);
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  // An exchange that receives nothing for `timeout` seconds has stalled; a
  // whole exchange never takes longer than ten timeouts.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, WatchStall);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &collector);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout * 10);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.sizeLimit));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &collector);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.code = int(code);
  reply.stage = collector.tooLarge ? HttpStage::TooLarge : StageOf(code, c);
  if (collector.stalled) {
    curl_off_t connected = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
    reply.stage = connected == 0 ? HttpStage::Connect : HttpStage::Receive;
    reply.error = "nothing received for " + std::to_string(timeout) + " s";
  } else if (code != CURLE_OK) {
    reply.error = errorText[0] ? errorText : curl_easy_strerror(code);
  }
  if (reply.stage != HttpStage::Ok) reply.body.clear();
  return reply;
}

}  // namespace ruvex
