// The online update against the update server of the program and against a
// server of the tests that misbehaves: the request, the replies that
// replace a file, those that do not, and every failure leaving the local
// file as it was.
#include "exchange/online_update.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../network/fixture.h"
#include "../main/device_fixture.h"
#include "exchange/catalogue.h"
#include "exchange/update_server.h"
#include "fault_server.h"
#include "network/network_file.h"
#include "network/network_source.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;
using test::FaultReply;
using test::FaultServer;

// A date the calendar conversion rejects is recorded as a test failure and comes back as 0, so the
// test runs on. Tests that need only older and newer give just the year and get 1 March of it.
uint32_t Date(int year, int month = 3, int day = 1) {
  uint32_t stored = 0;
  EXPECT_TRUE(StoredDateFromCalendar(year, month, day, stored));
  return stored;
}

// A small valid network file with the fields the update reads.
std::vector<uint8_t> NetworkFileBytes(const std::string& title, const std::string& type, uint8_t charset,
                                      uint32_t date, const std::string& extraStation = "") {
  // The five stations are declared whatever the lines use. An extra station takes the place of
  // East at the end of line B and comes on top of the five, so a file made with "Harbour" has six
  // stations and differs from the plain one in its bytes as well as its date.
  NetworkSource source = fixture::MakeSource({"North", "Centre", "South", "West", "East"}, title);
  source.shortName = title;
  fixture::AddLine(source, "A", {"North", "Centre", "South"});
  fixture::AddLine(source, "B", {"West", "Centre", extraStation.empty() ? "East" : extraStation});
  source.headerDate = date;
  source.charsetIndex = charset;
  // The type is a fixed field of four bytes, filled with zeros first: "AB" is stored as A, B, 0, 0
  // and must come out in the request as "AB" again. Characters after the fourth are dropped.
  source.databaseType = {0, 0, 0, 0};
  for (size_t i = 0; i < 4 && i < type.size(); ++i) source.databaseType[i] = type[i];
  return fixture::WriteOrFail(source);
}

// Built from the byte range and not from a C string, so the zero bytes of a network file stay in
// the reply body.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test has two folders: the device root of DeviceTest, which holds the local files, and a
// folder outside it, from which the update server takes its files. The update state is
// program-wide, so it is reset on both sides of every test.
class UpdateTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Loopback servers only: no proxy from the environment may stand between.
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    ::unsetenv("RUVEX_UPDATE_HOST");
    // Must come after the host variable is cleared: the settings are read afresh after a reset,
    // and a value left in the environment would win over the stored ones.
    ResetUpdateState();
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one program. A folder left by an earlier run with the same id is removed before use.
    served_ = fs::temp_directory_path() /
              ("ruvex-served-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(served_);
    fs::create_directories(served_);
  }
  void TearDown() override {
    ResetUpdateState();
    fs::remove_all(served_);
    DeviceTest::TearDown();
  }
  // Writes into the live settings, past the settings file and the environment. It holds until the
  // next ResetUpdateState, so it has to be called after a reset, and only once the server has its
  // port.
  void PointAt(int port, int timeout = 5) {
    ExchangeSettings& settings = CurrentExchangeSettings();
    settings.host = "127.0.0.1";
    settings.port = uint16_t(port);
    settings.timeoutSeconds = timeout;
  }
  // A failed read counts as a test failure but does not stop the test; the comparison that follows
  // then fails too.
  std::vector<uint8_t> DeviceBytes(WideView path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadDeviceFile(path, bytes), FileResult::Ok);
    return bytes;
  }
  // The file name is free: the server finds a file by the type inside it, so "beta-2025.pdb" can
  // answer a request for type Beta.
  void Serve(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(served_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The names in a device folder: a failed write leaves no temporary behind.
  std::vector<std::string> FolderNames(const std::string& folder) {
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with a fixed list.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The rows come from the files on the device, so a test puts its files in place before this
  // call. The caller owns the dialog, and pointers to its list are good only as long as it lives.
  std::unique_ptr<CatalogueDialog> FilledCatalogue() {
    auto dialog = std::make_unique<CatalogueDialog>();
    EXPECT_TRUE(dialog->Create(nullptr));
    dialog->OnInit();
    FillCatalogue(*dialog);
    return dialog;
  }
  // Gives an empty text when no message was shown, as back() on an empty vector is undefined.
  WideText LastMessage() const { return messages_.empty() ? WideText() : messages_.back().text; }

  fs::path served_;
};

TEST(UpdateRequestTest, DirValueByCharacterSet) {
  // 13 has a name of its own, "unknown", while 14 and 20 lie past the named sets and fall back to
  // "all", the same as 0.
  const std::pair<int, const char*> cases[] = {{0, "all"},      {2, "unicode"}, {7, "big5"},
                                               {13, "unknown"}, {14, "all"},    {20, "all"}};
  for (auto [index, dir] : cases) EXPECT_STREQ(UpdateDirName(index), dir) << index;
}

TEST(UpdateRequestTest, TheValuesCannotChangeTheRequest) {
  // Only the type is free text, so it is percent-encoded: a bare carriage return or line feed
  // would end the request line, and a bare & or = would add a parameter. The last case takes the
  // largest 32-bit date, which would print as -1 if it were handled as signed.
  EXPECT_EQ(UpdateRequestTarget("ABCD", 0, 3600), "/downfile?dir=all&type=ABCD&date=3600");
  EXPECT_EQ(UpdateRequestTarget("A B\r", 7, 0), "/downfile?dir=big5&type=A%20B%0D&date=0");
  EXPECT_EQ(UpdateRequestTarget("&x=\n", 13, 4294967295u), "/downfile?dir=unknown&type=%26x%3D%0A&date=4294967295");
}

TEST(UpdateRequestTest, StartsWithIgnoringCaseFoldsOnlyAsciiLetters) {
  // The first argument is the prefix and the second the text searched: text after the prefix is
  // ignored, but a text shorter than the prefix never matches.
  EXPECT_TRUE(StartsWithIgnoringCase("<title>404 Not Found</title>", "<TITLE>404 NOT FOUND</TITLE>rest"));
  EXPECT_TRUE(StartsWithIgnoringCase("abc", "ABC"));
  EXPECT_FALSE(StartsWithIgnoringCase("abc", "AB"));
  // The codes of [ and { differ by 0x20, just as those of a capital and its small letter do, so
  // folding by that bit alone would take them for equal. The two bytes of the next check differ by
  // the same bit.
  EXPECT_FALSE(StartsWithIgnoringCase("[", "{"));  // no folding outside a-z
  EXPECT_FALSE(StartsWithIgnoringCase("\xe9", "\xc9"));
}

TEST(UpdateRequestTest, HeadlineOfAnErrorPage) {
  // The heading's text and the text after it up to the next tag are joined by a colon and four
  // spaces. Without an end tag the heading stops at the next tag, its trailing space kept, and
  // nothing is joined on. A page without an h1 comes back whole.
  const std::pair<const char*, const char*> cases[] = {
      {"<html><h1>Bad request</h1>missing file<br>", "Bad request:    missing file"},
      {"<H1>Upper</H1>tail<p>", "Upper:    tail"},
      {"<h1>Mixed</H1>tail", "Mixed:    tail"},
      {"<h1>No end tag <b>bold</b>", "No end tag "},
      {"plain text, no tag at all", "plain text, no tag at all"},
      {"<html><body>no headline</body></html>", "<html><body>no headline</body></html>"},
  };
  for (auto [page, headline] : cases) EXPECT_EQ(PageHeadline(page), headline) << page;
}

// What the server reads: the request line of the example and only the
// headers the protocol names.
TEST_F(UpdateTest, TheRequestAsTheServerReadsIt) {
  FaultServer server(FaultReply{});  // an empty answer: nothing newer
  PointAt(server.port());
  PutFile(u"\\Maps\\Example.pdb", NetworkFileBytes("Example", "ABCD", 0, 3600));
  PutFile(u"\\Maps\\Big5.pdb", NetworkFileBytes("Big5", "ABCD", 7, 3600));
  PutFile(u"\\Maps\\Unknown.pdb", NetworkFileBytes("Unknown", "ABCD", 13, 3600));
  // Two edge cases in one file: a type shorter than four characters, and a character set past the
  // table, which must ask for "all".
  PutFile(u"\\Maps\\Beyond.pdb", NetworkFileBytes("Beyond", "AB", 20, 3600));
  uint32_t oldDate = 0, newDate = 0;
  // An empty reply means the local file is current. That is a success, so the result is 1 and no
  // message appears.
  for (const char16_t* path : {u"\\Maps\\Example.pdb", u"\\Maps\\Big5.pdb", u"\\Maps\\Unknown.pdb", u"\\Maps\\Beyond.pdb"})
    EXPECT_EQ(UpdateNetworkFileAt(path, oldDate, newDate), 1) << ToUtf8(path);
  std::vector<std::string> requests = server.requests();
  // Stops the test here if a request is missing, since requests[0] is used below.
  ASSERT_EQ(requests.size(), 4u);
  std::vector<std::string> lines;
  for (const std::string& request : requests) lines.push_back(request.substr(0, request.find("\r\n")));
  EXPECT_EQ(lines, (std::vector<std::string>{"GET /downfile?dir=all&type=ABCD&date=3600 HTTP/1.0",
                                             "GET /downfile?dir=big5&type=ABCD&date=3600 HTTP/1.0",
                                             "GET /downfile?dir=unknown&type=ABCD&date=3600 HTTP/1.0",
                                             "GET /downfile?dir=all&type=AB&date=3600 HTTP/1.0"}));
  const std::string& first = requests[0];
  EXPECT_NE(first.find("\r\nAccept: */*"), std::string::npos) << first;
  // The first and the last place of the header are the same only if it occurs once.
  EXPECT_EQ(first.find("Accept:"), first.rfind("Accept:")) << first;  // one Accept only
  EXPECT_NE(first.find("\r\nUser-Agent: CeHttp"), std::string::npos) << first;
  EXPECT_NE(first.find("\r\nPragma: no-cache"), std::string::npos) << first;
  EXPECT_EQ(first.find("Accept-Encoding"), std::string::npos) << first;
  EXPECT_TRUE(messages_.empty());
}

// Every way the exchange can go wrong: the message the user sees, result 0,
// and the local file byte for byte as it was, with nothing left beside it.
TEST_F(UpdateTest, EveryFailureLeavesTheLocalFileIntact) {
  const WideText path = u"\\Maps\\Metro.pdb";
  const std::vector<uint8_t> local = NetworkFileBytes("Metro", "Mtro", 0, Date(2023));
  const std::vector<uint8_t> newer = NetworkFileBytes("Metro", "Mtro", 0, Date(2025), "Harbour");
  std::vector<uint8_t> damaged = newer;
  // Such a file gets past a look at its beginning, so only a check of the whole content can refuse
  // it.
  damaged.resize(200);  // the records cut off: magic and header still whole
  std::vector<uint8_t> tooNew = newer;
  // These two bytes are part of what the reader judges the format by. With them changed, a file
  // that is otherwise whole is refused as too new, and the user is told so.
  tooNew[34] = 0x50;
  tooNew[35] = 0x00;
  const WideText connection = ErrorMessageText(0, GetText(43), u"");

  // One row per fault: what the server does, the message expected, and a piece of the connection
  // detail where the fault lies in the connection itself.
  struct Case {
    const char* name;
    FaultReply reply;
    WideText message;
    const char* detail;  // the failing step in the connection detail, or ""
  };
  // Gives error pages a status of 404 and the body of the case. The message must follow from the
  // body, as the four pages lead to different texts under the same status.
  auto page = [](const std::string& body) {
    FaultReply reply;
    reply.head = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n";
    reply.body = body;
    return reply;
  };
  FaultReply cut;
  cut.body = Text(newer);
  // The announced length still counts the whole file, so the client can tell that half of it is
  // missing and reports a connection error.
  cut.cutAfter = newer.size() / 2;
  FaultReply cutUnannounced = cut;
  // Without a length, the early end looks like a normal end of the reply. Only the check of the
  // file finds the damage, hence text 44 and not the connection message.
  cutUnannounced.contentLength = false;  // a close-delimited reply simply ends early
  FaultReply stalled = cut;
  // The server keeps the connection open after the cut, so nothing but the client's timeout ends
  // the wait.
  stalled.stallAfterCut = true;
  FaultReply huge;
  huge.contentLength = false;
  huge.body = Text(newer);
  // 5 << 20 is 5,242,880 bytes, above the default limit of 4 << 20 = 4,194,304, which the expected
  // message names. The limit has to hold both when the length is announced and when it shows only
  // while reading.
  huge.endlessBytes = 5u << 20;
  FaultReply hugeAnnounced = huge;
  hugeAnnounced.contentLength = true;
  FaultReply silent;
  silent.closeAtOnce = true;
  FaultReply serverError;
  serverError.head = "HTTP/1.0 503 Service Unavailable\r\n";
  FaultReply broken;
  broken.body = Text(damaged);
  FaultReply outside;
  outside.body = Text(tooNew);
  const WideText sizeMessage = ErrorMessageText(43, u"The reply of the update server is longer than the limit of %s bytes.",
                                                u"4194304");
  // The "no h1" row carries %s and %n to show that text from the server is put into the message as
  // it is and never read as a format. The 404 row has a heading as well, but its title is
  // recognised first, in capitals too, and the message names the path.
  const Case cases[] = {
      {"404 page in capitals", page("<TITLE>404 NOT FOUND</TITLE><h1>x</h1>"), ErrorMessageText(0, GetText(50), path), ""},
      {"headline", page("<html><h1>Bad request</h1>missing file<br>"),
       ErrorMessageText(0, GetText(44), u"Bad request:    missing file"), ""},
      {"no h1", page("Service down %s %n"), ErrorMessageText(0, GetText(44), u"Service down %s %n"), ""},
      {"servlet page", page("<html><body bgcolor='white'><h1>Can't contact servlet runner at x</h1>"),
       ErrorMessageText(0, GetText(51), u""), ""},
      {"cut in the middle", cut, connection, "InternetReadFile"},
      {"cut without a length", cutUnannounced, ErrorMessageText(0, GetText(44), u""), ""},
      {"stalled", stalled, connection, "InternetReadFile"},
      {"past the limit", huge, sizeMessage, ""},
      {"past the limit, announced", hugeAnnounced, sizeMessage, ""},
      {"closed without a reply", silent, connection, "InternetReadFile"},
      {"empty error reply", serverError, ErrorMessageText(0, GetText(44), u"HTTP 503"), ""},
      {"damaged network file", broken, ErrorMessageText(0, GetText(44), u""), ""},
      {"network file of a newer format", outside,
       ErrorMessageText(0, GetText(44), u"the file format is too new"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The local file and the message list are set up anew for each fault, so a row does not depend
    // on the one before it.
    PutFile(path, local);
    messages_.clear();
    FaultServer server(c.reply);
    // One second instead of the usual five, as the stalled reply waits out the whole timeout.
    PointAt(server.port(), 1);
    uint32_t oldDate = 0, newDate = 0;
    EXPECT_EQ(UpdateNetworkFileAt(path, oldDate, newDate), 0);
    // Equal dates tell the caller that nothing was replaced.
    EXPECT_EQ(newDate, oldDate);
    ASSERT_EQ(messages_.size(), 1u);
    // The damage messages name what the check found: only their start is fixed.
    if (c.message == ErrorMessageText(0, GetText(44), u""))
      EXPECT_EQ(LastMessage().substr(0, c.message.size() - 1), c.message.substr(0, c.message.size() - 1))
          << ToUtf8(LastMessage());
    else
      EXPECT_EQ(LastMessage(), c.message) << ToUtf8(LastMessage());
    // An empty detail is found in any string, so this checks only the rows that name a step.
    EXPECT_NE(updateState.lastConnectionDetail.find(c.detail), std::string::npos) << updateState.lastConnectionDetail;
    EXPECT_EQ(DeviceBytes(path), local);
    // A leftover temporary file would show up here as a second name.
    EXPECT_EQ(FolderNames("Maps"), (std::vector<std::string>{"Metro.pdb"}));
  }
}

TEST_F(UpdateTest, ConnectionRefusedAndAnUnusableHost) {
  const std::vector<uint8_t> local = NetworkFileBytes("Metro", "Mtro", 0, Date(2023));
  PutFile(u"\\Metro.pdb", local);
  PointAt(test::ClosedPort());
  uint32_t oldDate = 0, newDate = 0;
  EXPECT_EQ(UpdateNetworkFileAt(u"\\Metro.pdb", oldDate, newDate), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(LastMessage(), ErrorMessageText(0, GetText(43), u""));
  // rfind with position 0 matches only at the start, so the detail must begin with the step that
  // failed.
  EXPECT_EQ(updateState.lastConnectionDetail.rfind("7 InternetConnect", 0), 0u) << updateState.lastConnectionDetail;

  // A host that is not a host name asks nothing and says why.
  messages_.clear();
  ::setenv("RUVEX_UPDATE_HOST", "bad host:80", 1);
  // Drops the address set by PointAt, so that the next update reads the variable just set.
  ResetUpdateState();
  EXPECT_EQ(UpdateNetworkFileAt(u"\\Metro.pdb", oldDate, newDate), 0);
  ::unsetenv("RUVEX_UPDATE_HOST");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(LastMessage().find(u"RUVEX_UPDATE_HOST [bad host:80]"), WideText::npos) << ToUtf8(LastMessage());
  EXPECT_EQ(DeviceBytes(u"\\Metro.pdb"), local);
}

// The disk refuses the new file: text 42, and the old file stays.
TEST_F(UpdateTest, AFileThatCannotBeReplacedStaysAsItWas) {
  const std::vector<uint8_t> local = NetworkFileBytes("Metro", "Mtro", 0, Date(2023));
  PutFile(u"\\Locked\\Metro.pdb", local);
  Serve("Metro.pdb", NetworkFileBytes("Metro", "Mtro", 0, Date(2025)));
  UpdateServer server;
  std::string error;
  ASSERT_TRUE(server.Start({served_.string(), "127.0.0.1", 0, [](const std::string&) {}}, error)) << error;
  PointAt(server.port());
  // Everyone may read and enter the folder but not write to it, so no file can be created, renamed
  // or removed there. The local file itself can still be read for the request.
  fs::permissions(root_ / "Locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const bool root = ::geteuid() == 0;
  // Permission bits do not hold root back. Changing only the user id for file access makes them
  // count for this thread, without giving up the rights needed to change back.
  if (root) ::setfsuid(65534);
  uint32_t oldDate = 0, newDate = 0;
  // The result is kept and checked only after the user id and the permissions are restored.
  // Otherwise the reads below would run under the wrong user, and TearDown could not empty the
  // folder.
  const int result = UpdateNetworkFileAt(u"\\Locked\\Metro.pdb", oldDate, newDate);
  if (root) ::setfsuid(0);
  fs::permissions(root_ / "Locked", fs::perms::owner_all);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(LastMessage(), ErrorMessageText(0, GetText(42), u""));
  EXPECT_EQ(DeviceBytes(u"\\Locked\\Metro.pdb"), local);
  EXPECT_EQ(FolderNames("Locked"), (std::vector<std::string>{"Metro.pdb"}));
}

// Against the program's own server: a newer file replaces the old one and
// its row comes back at its index; an equal date writes nothing.
TEST_F(UpdateTest, ANewerFileReplacesTheOldOneAndItsRowComesBack) {
  PutFile(u"\\Alpha.pdb", NetworkFileBytes("Alpha", "Alph", 0, Date(2023)));
  PutFile(u"\\Beta.pdb", NetworkFileBytes("Beta", "Beta", 0, Date(2023)));
  PutFile(u"\\Gamma.pdb", NetworkFileBytes("Gamma", "Gamm", 0, Date(2023)));
  const std::vector<uint8_t> newBeta = NetworkFileBytes("Beta", "Beta", 0, Date(2025, 6, 2), "Harbour");
  // Two newer files of the same type are served, and the one from 2025 has to win over the one
  // from 2024.
  Serve("beta-2025.pdb", newBeta);
  Serve("beta-2024.pdb", NetworkFileBytes("Beta", "Beta", 0, Date(2024)));
  // The content differs from the local file but the date does not: the date alone decides, so this
  // file must not be sent.
  Serve("Gamma.pdb", NetworkFileBytes("Gamma", "Gamm", 0, Date(2023), "Other"));  // same date as the local one
  // Declared before the server, whose log function holds a reference to it, so it is destroyed
  // after the server.
  std::vector<std::string> log;
  UpdateServer server;
  std::string error;
  // Port 0 lets the system choose a free port, which server.port() then gives.
  ASSERT_TRUE(server.Start({served_.string(), "127.0.0.1", 0, [&log](const std::string& l) { log.push_back(l); }},
                           error))
      << error;
  PointAt(server.port());
  auto dialog = FilledCatalogue();
  ListView& list = *dialog->ItemAs<ListView>(kCatalogueList);
  ASSERT_EQ(list.RowCount(), 3);
  ASSERT_EQ(list.CellText(1, 0), u"Beta");
  // Selects another row first, so that finding row 1 selected afterwards shows that the update
  // moved the selection.
  list.SelectRow(0);

  EXPECT_EQ(UpdateNetworkFile(*dialog, u"\\Beta.pdb", 1), 1);
  EXPECT_EQ(DeviceBytes(u"\\Beta.pdb"), newBeta);
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.CellText(1, 0), u"Beta");
  EXPECT_EQ(list.SelectedRow(), 1);
  // The row must carry the record of the new file, not just the old one put back: its date, its
  // date text and its station count are all compared.
  EXPECT_EQ(CatalogueRecord(list.Row(1))->date, Date(2025, 6, 2));
  EXPECT_EQ(list.CellText(1, 1), NetworkDateText(Date(2025, 6, 2)));
  EXPECT_EQ(list.CellText(1, 6), u"6");  // the new file's station count
  EXPECT_EQ(list.CellText(0, 0), u"Alpha");
  EXPECT_EQ(list.CellText(2, 0), u"Gamma");

  const std::vector<uint8_t> gamma = DeviceBytes(u"\\Gamma.pdb");
  // Comparing bytes would miss a file rewritten with the same content; the time of the last write
  // does not.
  const auto written = fs::last_write_time(root_ / "Gamma.pdb");
  EXPECT_EQ(UpdateNetworkFile(*dialog, u"\\Gamma.pdb", 2), 1);
  EXPECT_EQ(DeviceBytes(u"\\Gamma.pdb"), gamma);
  EXPECT_EQ(fs::last_write_time(root_ / "Gamma.pdb"), written);
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.SelectedRow(), 2);
  EXPECT_TRUE(messages_.empty());

  // A file deleted after the catalogue was filled: the read error, result 0.
  fs::remove(root_ / "Alpha.pdb");
  // The request needs the type and date from the local file, so a missing file ends the update
  // before the server is asked. Its row stays in the list.
  EXPECT_EQ(UpdateNetworkFile(*dialog, u"\\Alpha.pdb", 0), 0);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(list.RowCount(), 3);

  // The server logs a request after answering it: stopped, it has logged
  // every request it answered.
  server.Stop();
  ASSERT_EQ(log.size(), 2u);  // the deleted file never reached the server
  EXPECT_NE(log[0].find("\"GET /downfile?dir=all&type=Beta&date=" + std::to_string(Date(2023)) + "\" 200 " +
                        std::to_string(newBeta.size()) + " beta-2025.pdb"),
            std::string::npos)
      << log[0];
  // An equal date is answered with status 200 and a body of 0 bytes.
  EXPECT_NE(log[1].find("\" 200 0"), std::string::npos) << log[1];
}

TEST_F(UpdateTest, UpdateAllStopsAtTheFirstFailure) {
  const std::vector<uint8_t> oldAlpha = NetworkFileBytes("Alpha", "Alph", 0, Date(2023));
  const std::vector<uint8_t> oldBeta = NetworkFileBytes("Beta", "Beta", 0, Date(2023));
  PutFile(u"\\Alpha.pdb", oldAlpha);
  PutFile(u"\\Beta.pdb", oldBeta);
  PutFile(u"\\Gamma.pdb", NetworkFileBytes("Gamma", "Gamm", 0, Date(2023)));
  const std::vector<uint8_t> newGamma = NetworkFileBytes("Gamma", "Gamm", 0, Date(2025));
  Serve("alpha.pdb", NetworkFileBytes("Alpha", "Alph", 0, Date(2025)));
  Serve("gamma.pdb", newGamma);  // nothing of type Beta: the middle row gets the 404 page
  std::vector<std::string> log;
  UpdateServer server;
  std::string error;
  ASSERT_TRUE(server.Start({served_.string(), "127.0.0.1", 0, [&log](const std::string& l) { log.push_back(l); }},
                           error))
      << error;
  PointAt(server.port());
  auto dialog = FilledCatalogue();
  // The rows are taken from the last to the first: Gamma is replaced, Beta fails, and Alpha is not
  // reached. What was replaced before the failure stays replaced.
  UpdateAllNetworkFiles(*dialog);
  EXPECT_EQ(DeviceBytes(u"\\Gamma.pdb"), newGamma);
  EXPECT_EQ(DeviceBytes(u"\\Beta.pdb"), oldBeta);
  EXPECT_EQ(DeviceBytes(u"\\Alpha.pdb"), oldAlpha);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(LastMessage(), ErrorMessageText(0, GetText(50), u"\\Beta.pdb"));
  server.Stop();  // every answered request logged
  // One request for Gamma and one for Beta.
  EXPECT_EQ(log.size(), 2u);  // Alpha was never asked for
  ListView& list = *dialog->ItemAs<ListView>(kCatalogueList);
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(CatalogueRecord(list.Row(2))->date, Date(2025));
}

TEST_F(UpdateTest, SettingsFromTheSettingsFileAndTheEnvironment) {
  RegistryKey key;
  ASSERT_EQ(OpenOrCreateKey(kSettingsKey, key), RegistryResult::Ok);
  auto dword = [&](const char16_t* name, uint32_t value) {
    // The registry value is stored with its lowest byte first: 8080 is 0x1F90 and becomes 90 1F 00
    // 00.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    SetValue(key, name, kRegDword, bytes, 4);
  };
  // Read while the key holds none of the values yet, so these are the built-in defaults. Each call
  // reads the stored values again, which the later calls in this test rely on.
  ExchangeSettings defaults = ReadExchangeSettings();
  EXPECT_EQ(defaults.host, kDefaultUpdateHost);
  EXPECT_EQ(defaults.port, 80);
  EXPECT_EQ(defaults.sizeLimit, 4u << 20);
  EXPECT_EQ(defaults.timeoutSeconds, 30);

  SetTextValue(key, u"Update Host", u"maps.example.org");
  dword(u"Update Port", 8080);
  dword(u"Update Limit", 1u << 20);
  dword(u"Update Timeout", 5);
  SetTextValue(key, u"Mail Program", u"/opt/mail");
  ExchangeSettings stored = ReadExchangeSettings();
  EXPECT_EQ(stored.host, "maps.example.org");
  EXPECT_EQ(stored.port, 8080);
  EXPECT_EQ(stored.sizeLimit, 1u << 20);
  EXPECT_EQ(stored.timeoutSeconds, 5);
  EXPECT_EQ(stored.mailProgram, "/opt/mail");
  EXPECT_TRUE(stored.problem.empty());

  ::setenv("RUVEX_UPDATE_HOST", "[::1]:9000", 1);
  // The variable wins over both the stored host and the stored port. The brackets set the colons
  // of an IPv6 address apart from the one before the port, and are not part of the host.
  ExchangeSettings given = ReadExchangeSettings();
  ::unsetenv("RUVEX_UPDATE_HOST");
  EXPECT_EQ(given.host, "::1");
  EXPECT_EQ(given.port, 9000);

  // Out of range: the defaults hold; a broken host is reported, not guessed.
  dword(u"Update Limit", 0);
  dword(u"Update Timeout", 0);
  // 70000 does not fit into 16 bits; simply cut down it would turn into port 4464.
  dword(u"Update Port", 70000);
  SetTextValue(key, u"Update Host", u"a/b");
  ExchangeSettings odd = ReadExchangeSettings();
  EXPECT_EQ(odd.sizeLimit, 4u << 20);
  EXPECT_EQ(odd.timeoutSeconds, 30);
  // The slash cannot be part of a host name, so the problem text is filled in for the user to see.
  EXPECT_FALSE(odd.problem.empty());

  // A port must lie between 1 and 65535, and a colon must be followed by one. Spaces and line
  // breaks are refused, since the host would otherwise carry them into the request.
  const std::tuple<const char*, bool, const char*, int> hosts[] = {
      {"host", true, "host", 80},         {"host:8080", true, "host", 8080}, {"[::1]", true, "::1", 80},
      {"host:", false, "", 0},            {"host:0", false, "", 0},          {"host:65536", false, "", 0},
      {":80", false, "", 0},              {"a b", false, "", 0},             {"h\r\nX: y", false, "", 0},
      {"[::1", false, "", 0},
  };
  for (auto [text, ok, host, port] : hosts) {
    std::string parsedHost;
    // Preset to 80 because a text without a port leaves the value as it is, as the rows "host" and
    // "[::1]" expect.
    uint16_t parsedPort = 80;
    EXPECT_EQ(ParseHostAndPort(text, parsedHost, parsedPort), ok) << text;
    // After a refusal nothing is promised about the two outputs, so they are compared only on
    // success.
    if (ok) {
      EXPECT_EQ(parsedHost, host) << text;
      EXPECT_EQ(parsedPort, port) << text;
    }
  }
}

}  // namespace
}  // namespace ruvex
