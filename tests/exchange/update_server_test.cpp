// The update server: which file of its folder answers a query, the pages
// of the protocol, and a running server that reads its folder at every
// request.
#include "exchange/update_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../network/fixture.h"
#include "exchange/online_update.h"
#include "network/network_source.h"
#include "platform/http.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

// Every test file is dated 1 March, so a year is enough to order two of them. A date that cannot
// be converted fails the test but does not stop it.
uint32_t Date(int year) {
  uint32_t stored = 0;
  EXPECT_TRUE(StoredDateFromCalendar(year, 3, 1, stored));
  return stored;
}

// Builds a small valid one-line network in which only the type, charset and date vary. Equal
// arguments must give equal bytes: the running-server test calls this again to learn what the
// reply should contain.
std::vector<uint8_t> FileBytes(const std::string& type, uint8_t charset, int year) {
  NetworkSource source = fixture::MakeSource({"North", "Centre", "South"}, "Served");
  source.shortName = "Served";
  fixture::AddLine(source, "A", {"North", "Centre", "South"});
  source.headerDate = Date(year);
  source.charsetIndex = charset;
  // The type fills exactly four bytes: "Bus" is stored as B, u, s and a zero, and anything after a
  // fourth character is dropped.
  for (size_t i = 0; i < 4; ++i) source.databaseType[i] = i < type.size() ? type[i] : 0;
  return fixture::WriteOrFail(source);
}

// The served folder lies one level below base_, so a test can place files in base_ that are close
// by but must not be served.
class UpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    static int counter = 0;
    // The process id keeps parallel runs apart and the counter keeps the tests of one run apart.
    base_ = fs::temp_directory_path() / ("ruvex-server-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // A process id can be used again, so a folder left by an earlier run is cleared first.
    fs::remove_all(base_);
    fs::create_directories(base_ / "served" / "sub");
    folder_ = (base_ / "served").string();
  }
  void TearDown() override { fs::remove_all(base_); }
  // The stream closes on return, so the bytes are handed to the file system before the next query
  // reads the folder.
  void Put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  fs::path base_;
  std::string folder_;
};

TEST_F(UpdateServerTest, TheNewestMatchingRegularFileAnswers) {
  const fs::path served = folder_;
  Put(served / "metro-2023.pdb", FileBytes("Mtro", 0, 2023));
  Put(served / "metro-2025.pdb", FileBytes("Mtro", 0, 2025));
  Put(served / "big5.pdb", FileBytes("Mtro", 7, 2024));
  // With this file present, a query for the folder "unknown" must still get 404.
  Put(served / "beyond.pdb", FileBytes("Mtro", 20, 2024));
  Put(served / "bus.pdb", FileBytes("Bus", 0, 2024));
  // The damaged, the nested and the outside file are dated 2030 to 2032, later than the expected
  // 2025 one. If any of them were considered, the first case would name the wrong file.
  std::vector<uint8_t> damaged = FileBytes("Mtro", 0, 2030);
  damaged.resize(300);
  Put(served / "damaged.pdb", damaged);                      // newest, but refused by the loader's checks
  Put(served / "sub" / "deeper.pdb", FileBytes("Mtro", 0, 2031));  // not directly in the folder
  Put(base_ / "outside.pdb", FileBytes("Mtro", 0, 2032));
  fs::create_symlink(base_ / "outside.pdb", served / "link.pdb");  // links are not served
  Put(served / "notes.txt", {'h', 'i'});

  struct Case {
    // An absent value means the query lacks that parameter, which differs from one that is present
    // but empty, as in the last case.
    std::optional<std::string> dir, type, date;
    int status;
    std::string file;  // served file, "" for an empty answer or a page
  };
  // Only a strictly newer file is sent: asking with the 2024 date yields the 2025 file, while
  // asking with the 2025 date yields status 200 with no body and no file name.
  const std::string since2024 = std::to_string(Date(2024)), at2025 = std::to_string(Date(2025));
  // The bad dates cover trailing letters, an empty text and 4294967296, which is 2^32 and so one
  // more than a 32-bit date can hold.
  const Case cases[] = {
      {"all", "Mtro", "0", 200, "metro-2025.pdb"},
      {"all", "Mtro", since2024, 200, "metro-2025.pdb"},
      {"all", "Mtro", at2025, 200, ""},  // not newer: the empty answer
      {"big5", "Mtro", "0", 200, "big5.pdb"},
      {"all", "Bus", "0", 200, "bus.pdb"},
      {"unknown", "Mtro", "0", 404, ""},
      {"all", "MTRO", "0", 404, ""},  // the type matches exactly
      {std::nullopt, "Mtro", "0", 400, ""},
      {"all", std::nullopt, "0", 400, ""},
      {"all", "Mtro", std::nullopt, 400, ""},
      {"all", "Mtro", "12x", 400, ""},
      {"all", "Mtro", "4294967296", 400, ""},
      {"all", "Mtro", "", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir.value_or("-") + " " + c.type.value_or("-") + " " + c.date.value_or("-"));
    UpdateAnswer answer = AnswerUpdateQuery(folder_, c.dir, c.type, c.date);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.servedFile, c.file);
    if (!c.file.empty()) {
      // The body is compared with the file on disk byte by byte, which is why both sides are read
      // as binary.
      std::ifstream in(served / c.file, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(answer.body, bytes);
    } else if (c.status == 200) {
      EXPECT_TRUE(answer.body.empty());
    }
    // The pages are the ones the client recognises.
    if (c.status == 404) {
      EXPECT_TRUE(StartsWithIgnoringCase("<title>404 Not Found</title>", answer.body));
    }
    if (c.status == 400) {
      // Searching backwards from position 0 can match only at the very start, so this checks the
      // headline's prefix and leaves the wording after it free.
      EXPECT_EQ(PageHeadline(answer.body).rfind("Bad request:    ", 0), 0u) << answer.body;
    }
  }
}

TEST_F(UpdateServerTest, ARunningServerReadsItsFolderAtEveryRequest) {
  const fs::path served = folder_;
  Put(served / "metro.pdb", FileBytes("Mtro", 0, 2023));
  std::vector<std::string> log;
  // The log callback runs on the server's threads, so additions to the list are guarded.
  std::mutex logMutex;
  UpdateServerOptions options;
  options.folder = folder_;
  // Port 0 lets the system pick a free port; the requests ask the server which one it got.
  options.port = 0;
  options.log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(line);
  };
  // Declared after the log and its mutex, so it is destroyed before them if an assertion leaves
  // the test early.
  UpdateServer server;
  std::string error;
  ASSERT_TRUE(server.Start(options, error)) << error;
  auto get = [&](const std::string& target) {
    HttpGetRequest request;
    request.host = "127.0.0.1";
    request.port = uint16_t(server.port());
    request.target = target;
    request.sizeLimit = 1 << 20;
    request.timeoutSeconds = 5;
    return HttpGet(request);
  };
  HttpReply first = get("/downfile?dir=all&type=Mtro&date=0");
  ASSERT_EQ(first.stage, HttpStage::Ok) << first.error;
  EXPECT_EQ(first.body, FileBytes("Mtro", 0, 2023));

  // A newer file moved in by a rename is served by the next request.
  const std::vector<uint8_t> newer = FileBytes("Mtro", 0, 2026);
  // The file is written in full outside the served folder and then renamed over the old one, so a
  // request finds either the old or the new file, not a half-written one.
  Put(base_ / "incoming.pdb", newer);
  fs::rename(base_ / "incoming.pdb", served / "metro.pdb");
  HttpReply second = get("/downfile?dir=all&type=Mtro&date=0");
  EXPECT_EQ(second.body, newer);

  HttpReply elsewhere = get("/other");
  EXPECT_EQ(elsewhere.status, 404);
  EXPECT_TRUE(StartsWithIgnoringCase("<title>404 Not Found</title>",
                                     std::string(elsewhere.body.begin(), elsewhere.body.end())));
  // The type decodes to a carriage return, a line feed and "X: y". It matches no file, so the
  // answer is 404.
  HttpReply odd = get("/downfile?dir=all&type=%0D%0AX:%20y&date=0");
  EXPECT_EQ(odd.status, 404);
  // Stopping comes before the log is examined, because the checks below read the list without
  // taking the mutex.
  server.Stop();

  // One line per request; the server's threads may write them in any order.
  ASSERT_EQ(log.size(), 4u);
  // Sorting gives a fixed order: "%" comes before "M" in the type, and "/downfile" before
  // "/other". The odd request is therefore first, the two good ones next and the unknown path
  // last.
  std::sort(log.begin(), log.end());
  // The percent sign is itself escaped, so the %0D of the request is logged as %250D.
  EXPECT_EQ(log[0], "127.0.0.1 \"GET /downfile?dir=all&type=%250D%250AX:%2520y&date=0\" 404 " +
                        std::to_string(odd.body.size()));  // what a request carries never breaks its line
  EXPECT_EQ(log[1], "127.0.0.1 \"GET /downfile?dir=all&type=Mtro&date=0\" 200 " + std::to_string(first.body.size()) +
                        " metro.pdb");
  // The second reply came from the 2026 file, yet its line is equal: the name is the same, and a
  // different date does not change the size.
  EXPECT_EQ(log[2], log[1]);
  EXPECT_EQ(log[3], "127.0.0.1 \"GET /other\" 404 " + std::to_string(elsewhere.body.size()));
}

TEST_F(UpdateServerTest, AFolderThatIsNotThereIsRefused) {
  UpdateServer server;
  std::string error;
  UpdateServerOptions options;
  options.folder = (base_ / "absent").string();
  options.port = 0;
  EXPECT_FALSE(server.Start(options, error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace ruvex
