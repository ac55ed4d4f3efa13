// The HTTP client and server of the device layer through the libraries they
// load on first use: a request and its answer end to end, and the clear
// failure when a library cannot be loaded.
#include "platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_server.h"

namespace ruvex {
namespace {

// A port on the loopback address that nothing listens on.
uint16_t ClosedPort() {
  // The port stays zero in the bind below, so the system picks a free one, which getsockname then
  // reads back. As listen is not called, a later connection to that port is refused instead of
  // being answered or left to time out.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ::close(fd);
  // The address holds the port in network byte order, while HttpGetRequest takes it as a plain
  // number.
  return ntohs(address.sin_port);
}

HttpGetRequest Request(uint16_t port, const std::string& target) {
  HttpGetRequest request;
  request.host = "127.0.0.1";
  request.port = port;
  request.target = target;
  request.userAgent = "ruvex-test";
  request.sizeLimit = 4096;
  request.timeoutSeconds = 5;
  return request;
}

class HttpTest : public ::testing::Test {
 protected:
  // A proxy named in the environment could take the requests meant for 127.0.0.1. Both spellings
  // are set because HTTP libraries differ in which one they read.
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
  }
  // The two file names outlive a test, so they are reset even when an assertion ended it early.
  // Otherwise the missing file of one test would make the next one fail.
  void TearDown() override {
    SetHttpLibraryFile("");
    SetHttpServerModuleFile("");
  }
};

TEST_F(HttpTest, AServerOfTheModuleAnswersTheClient) {
  HttpServer server;
  HttpServerSettings settings;
  settings.path = "/echo";
  settings.notFoundPage = "<title>404 Not Found</title>";
  // The handler tells a missing parameter from a given one by the optional: "word" absent gives
  // 400 and no disposition. The value arrives decoded, so "tram%20stop" is seen here as "tram
  // stop".
  settings.handle = [](const HttpQueryParam& param) {
    HttpServerAnswer answer;
    answer.contentType = "text/plain";
    const std::optional<std::string> word = param("word");
    answer.status = word ? 200 : 400;
    answer.body = word ? "echo " + *word : "no word";
    if (word) answer.disposition = "attachment; filename=\"" + *word + "\"";
    return answer;
  };
  std::vector<HttpServerLogEntry> log;
  std::mutex logMutex;
  // The callback may run on another thread than the test's, hence the lock around the list, here
  // and where the entries are read.
  settings.log = [&](const HttpServerLogEntry& entry) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(entry);
  };
  std::string error;
  // Bind comes before Listen: the settings name no port, so the requests need the one that port()
  // reports once bound.
  ASSERT_TRUE(server.Bind(settings, error)) << error;
  ASSERT_GT(server.port(), 0);
  // Listen holds its thread while it serves, so it gets one of its own. The wait for running()
  // keeps the first request from going out too early.
  std::thread thread([&] { server.Listen(); });
  while (!server.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  struct Case {
    std::string target;
    long status;
    std::string body;
  };
  // The order matters, since the log checks at the end pick their entries by position.
  const Case cases[] = {
      {"/echo?word=tram%20stop", 200, "echo tram stop"},
      {"/echo", 400, "no word"},
      {"/elsewhere", 404, "<title>404 Not Found</title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HttpReply reply = HttpGet(Request(uint16_t(server.port()), c.target));
    // A 400 or 404 is still an answer received, so the stage is Ok for all three cases and only
    // the status differs.
    ASSERT_EQ(reply.stage, HttpStage::Ok) << reply.error;
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), c.body);
  }
  // Stop makes Listen return; without it the join would wait forever.
  server.Stop();
  thread.join();
  std::lock_guard<std::mutex> lock(logMutex);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].target, "/echo?word=tram%20stop");
  EXPECT_EQ(log[0].status, 200);
  // The size is that of the body as sent: "echo " and "tram stop" make 5 + 9 = 14 bytes.
  EXPECT_EQ(log[0].bodySize, std::string("echo tram stop").size());
  EXPECT_EQ(log[0].disposition, "attachment; filename=\"tram stop\"");
  EXPECT_EQ(log[2].status, 404);
}

TEST_F(HttpTest, AMissingHttpLibraryFailsTheRequestAndSaysWhich) {
  const uint16_t port = ClosedPort();
  SetHttpLibraryFile("libruvex-no-such-http-library.so.0");
  HttpReply reply = HttpGet(Request(port, "/"));
  // The load fails before any connection is tried, so the stage is Setup although the port is
  // closed as well.
  EXPECT_EQ(reply.stage, HttpStage::Setup);
  EXPECT_NE(reply.error.find("libruvex-no-such-http-library.so.0"), std::string::npos) << reply.error;
  EXPECT_NE(reply.error.find("missing"), std::string::npos) << reply.error;
  EXPECT_TRUE(reply.body.empty());

  // With the real library again, the same request reaches the network.
  SetHttpLibraryFile("");
  reply = HttpGet(Request(port, "/"));
  // Failing at Connect on the closed port is the proof that the library was loaded this time.
  EXPECT_EQ(reply.stage, HttpStage::Connect) << reply.error;
}

TEST_F(HttpTest, AMissingServerModuleFailsBindAndSaysWhich) {
  SetHttpServerModuleFile("/nonexistent/ruvex-http-server.so");
  HttpServer server;
  HttpServerSettings settings;
  settings.path = "/";
  settings.handle = [](const HttpQueryParam&) { return HttpServerAnswer{}; };
  std::string error;
  EXPECT_FALSE(server.Bind(settings, error));
  EXPECT_NE(error.find("/nonexistent/ruvex-http-server.so"), std::string::npos) << error;
  EXPECT_FALSE(server.running());

  SetHttpServerModuleFile("");
  // The same server object binds after its failed attempt, so a failure leaves nothing behind that
  // blocks a retry.
  EXPECT_TRUE(server.Bind(settings, error)) << error;
}

}  // namespace
}  // namespace ruvex
