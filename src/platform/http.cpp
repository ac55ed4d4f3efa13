// HttpGet on libcurl: the body is collected up to the size limit, and
// libcurl's result is sorted into the stage of the exchange that failed.
// libcurl (with its TLS, HTTP/2, IDN, LDAP ... libraries) is opened on the
// first request, not at every start of the program.
#include "platform/http.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/ascii_text.h"
#include "platform/shared_library.h"

namespace ruvex {
namespace {

// Performs one HTTP GET with bounds on its time and memory. HttpGet checks the host and target,
// takes the function table from LoadCurl, builds the URL and gives libcurl a Collector. During the
// transfer Collect and WatchStall share that Collector: one appends to the reply's body, the other
// watches for silence, and each can abort by its return value and leave a flag. HttpGet consults
// those flags besides the result code, because an abort alone would look like a receive failure.
// The opened library is process-wide state behind a mutex.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The libcurl functions HttpGet calls, found in the opened library.
struct CurlApi {
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
};

// Guarded by `mutex`. `ready` stays true only when every pointer in `api` is bound and
// curl_global_init has succeeded. `tried` makes a failure stick: later requests get the same
// `error` without opening the file again.
struct CurlState {
  std::mutex mutex;
  std::string file = kCurlLibrary;
  bool tried = false;
  bool ready = false;
  std::string error;
  SharedLibrary library;
  CurlApi api;
};

CurlState& Curl() {
  static CurlState state;
  return state;
}

// The loaded library, once per process (and again after SetHttpLibraryFile);
// null with the reason in `error` when it cannot be used.
const CurlApi* LoadCurl(std::string& error) {
  CurlState& s = Curl();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.tried) {
    s.tried = true;
    CurlApi& a = s.api;
    SharedLibrary& l = s.library;
    // The chain stops at the first step that fails, so a partly filled table leaves `ready` false
    // and is not handed out.
    s.ready = l.Open(s.file) && l.Bind("curl_global_init", a.global_init) && l.Bind("curl_easy_init", a.easy_init) &&
              l.Bind("curl_easy_cleanup", a.easy_cleanup) && l.Bind("curl_easy_setopt", a.easy_setopt) &&
              l.Bind("curl_easy_perform", a.easy_perform) && l.Bind("curl_easy_getinfo", a.easy_getinfo) &&
              l.Bind("curl_easy_strerror", a.easy_strerror) && l.Bind("curl_slist_append", a.slist_append) &&
              l.Bind("curl_slist_free_all", a.slist_free_all);
    if (s.ready && a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      s.ready = false;
      s.error = "the HTTP library " + s.file + " could not be initialised";
    } else if (!s.ready) {
      s.error = "the HTTP library is missing: " + l.error();
    }
  }
  error = s.error;
  return s.ready ? &s.api : nullptr;
}

// The state of one transfer, passed to both callbacks as a plain pointer, so it must outlive
// easy_perform. `body` is borrowed from the reply.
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
  // Only a change in the byte count restarts the clock. With a limit of 30 seconds and the last
  // byte at second 12, the first call at second 42 or later aborts. While connecting the count
  // stays 0, so that wait counts as silence too.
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
  // The body never exceeds the limit, so this subtraction cannot wrap. With a limit of 1000 and
  // 900 bytes held, a block of 100 fits and one of 101 aborts; a limit of 0 lets only an empty
  // body through.
  if (bytes > collector->limit - collector->body->size()) {
    collector->tooLarge = true;
    return 0;  // aborts the transfer
  }
  collector->body->insert(collector->body->end(), data, data + bytes);
  return bytes;
}

// Keeps out characters that would end the host part of the URL, such as '/', '?', '@' or a space.
// Colons pass for IPv6 addresses; brackets do not, since HttpGet adds them.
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
  // Read as unsigned, so bytes from 0x80 up fail the upper bound instead of comparing as negative
  // numbers.
  for (unsigned char c : target)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

HttpStage StageOf(const CurlApi& api, CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_OK: return HttpStage::Ok;
    case CURLE_URL_MALFORMAT: return HttpStage::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpStage::Connect;
    case CURLE_SEND_ERROR: return HttpStage::Send;
    case CURLE_FILESIZE_EXCEEDED: return HttpStage::TooLarge;
    case CURLE_OPERATION_TIMEDOUT: {
      // A timeout has the same code in every phase; a connect time still at 0 means no connection
      // was made.
      curl_off_t connected = 0;
      api.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
      return connected == 0 ? HttpStage::Connect : HttpStage::Receive;
    }
    default: return HttpStage::Receive;
  }
}

}  // namespace

std::string PercentEncode(std::string_view value) {
  return PercentEncode(value, [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  });
}

HttpReply HttpGet(const HttpGetRequest& request) {
  HttpReply reply;
  if (!ValidHost(request.host) || !ValidTarget(request.target)) {
    reply.stage = HttpStage::BadUrl;
    reply.code = CURLE_URL_MALFORMAT;
    reply.error = "the host or the request target cannot form a URL";
    return reply;
  }
  std::string loadError;
  const CurlApi* loaded = LoadCurl(loadError);
  if (!loaded) {
    reply.stage = HttpStage::Setup;
    reply.code = CURLE_FAILED_INIT;
    reply.error = loadError;
    return reply;
  }
  const CurlApi& api = *loaded;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api.easy_init(), api.easy_cleanup);
  if (!curl) {
    reply.stage = HttpStage::Setup;
    reply.code = CURLE_FAILED_INIT;
    reply.error = "the HTTP client could not be prepared";
    return reply;
  }
  const bool ipv6 = request.host.find(':') != std::string::npos;
  const std::string url = "http://" + (ipv6 ? "[" + request.host + "]" : request.host) + ":" +
                          std::to_string(request.port) + request.target;
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, api.slist_free_all);
  // Nothing may come from a cache on the way.
  for (const char* header : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"})
    headers.reset(api.slist_append(headers.release(), header));

  // Zero must not reach libcurl, where it would mean no limit on the whole transfer.
  const long timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 30;
  Collector collector{&reply.body, request.sizeLimit};
  collector.lastProgress = std::chrono::steady_clock::now();
  collector.stallLimit = std::chrono::seconds(timeout);
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  // easy_setopt is variadic, so nothing converts its arguments: numeric options need a real long
  // and the size option a curl_off_t, hence the suffixes and casts below.
  api.easy_setopt(c, CURLOPT_URL, url.c_str());
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Stops libcurl from folding "/./" and "/../", so the target is sent as given.
  api.easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  api.easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  // An exchange that receives nothing for `timeout` seconds has stalled; a
  // whole exchange never takes longer than ten timeouts.
  api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, WatchStall);
  api.easy_setopt(c, CURLOPT_XFERINFODATA, &collector);
  api.easy_setopt(c, CURLOPT_TIMEOUT, timeout * 10);
  // Ends the exchange early when the reply announces too long a body; Collect still has to count,
  // as a length need not be announced.
  api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.sizeLimit));
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &collector);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode code = api.easy_perform(c);
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.code = int(code);
  // An abort by Collect comes back as a write error, which StageOf would sort under Receive, so
  // the flag is asked first. A status such as 404 still gives Ok; callers must look at `status`
  // too.
  reply.stage = collector.tooLarge ? HttpStage::TooLarge : StageOf(api, code, c);
  if (collector.stalled) {
    curl_off_t connected = 0;
    api.easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
    reply.stage = connected == 0 ? HttpStage::Connect : HttpStage::Receive;
    reply.error = "nothing received for " + std::to_string(timeout) + " s";
  } else if (code != CURLE_OK) {
    reply.error = errorText[0] ? errorText : api.easy_strerror(code);
  }
  // Collect fills the body in place, so a broken transfer may have left part of it here.
  if (reply.stage != HttpStage::Ok) reply.body.clear();
  return reply;
}

// Clearing `tried` makes the next LoadCurl open the new file. HttpGet uses the table inside this
// state without holding the lock, so no request may be running during this call.
void SetHttpLibraryFile(const std::string& file) {
  CurlState& s = Curl();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.file = file.empty() ? kCurlLibrary : file;
  s.tried = false;
  s.ready = false;
  s.error.clear();
  s.library.Close();
  s.api = CurlApi{};
}

}  // namespace ruvex
