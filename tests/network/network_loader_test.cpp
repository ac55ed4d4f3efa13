/*
 * Builds network files from sources made in code, changes chosen bytes and loads the result, to
 * check what the loader accepts, what it refuses and what it leaves in the shared `net`. Write
 * turns a source into bytes, and Load turns bytes into tables or an error box, which MessageLog
 * collects. Several tests load networks in a set order, because a load reuses earlier storage:
 * leftovers must not show, and a refused file must leave the loaded network alone. The last tests
 * run ValidateNetwork on tables changed in memory. The fixture resets the network around each
 * test.
 */
#include "network/network_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "network/network_file.h"
#include "network/network_source.h"
#include "network/network_summary.h"
#include "network/network_text.h"
#include "network/network_writer.h"
#include "platform/message_host.h"
#include "platform/text_services.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// A small city: three line records (a two-way line, a one-way pair of one
// public line), seven stations, a walk link, sites with and without names.
NetworkSource SmallCity(const char16_t* title = u"Testville") {
  NetworkSource s;
  s.title = title;
  s.shortName = "Testville";
  s.headerDate = kSecondsTo1970Shifted;
  // Lines, walks and sites name stations by their index in this list, so its order matters to the
  // tests. The accent in Opéra makes the text encodings tell apart, and Park lies on no line.
  s.stations = {u"Harbour", u"Opéra", u"North", u"St-Anne", u"Market*", u"Quay", u"Park"};
  s.groups = {u"0Metro", u"2Tram"};
  SourceLine a;
  a.name = u"1";
  a.towardsStart = u"Harbour";
  a.towardsEnd = u"North";
  a.group = 0;
  a.kind = 'c';
  a.lineNumber = 0;
  a.rideTime = 12;
  a.waitTime = 18;
  a.red = 200;
  // The third position has no stop but still counts: the line has four positions, and North is at
  // index 3.
  a.stations = {0, 1, kNoStop, 2};
  SourceLine b = a;
  b.name = u"T";
  b.group = 1;
  b.kind = '{';
  b.lineNumber = 1;
  b.note = u"Runs on the quay";
  b.stations = {3, 1, 4};
  // Copied from b, so both records share line number 1 and the tram group. With the kinds '{' and
  // '}' they form the two directions of one public line.
  SourceLine c = b;
  c.kind = '}';
  c.note.clear();
  c.stations = {4, 5, 3};
  s.lines = {a, b, c};
  s.walks = {SourceWalk{6, 2, -1, 30}};
  s.sites = {SourceSite{1, u"Opera house, no entry fee"}, SourceSite{4, std::nullopt}};
  s.description = u"A small city.\nThree lines.";
  return s;
}

std::vector<uint8_t> Write(const NetworkSource& s) {
  std::string error;
  std::vector<uint8_t> bytes = WriteNetworkFile(s, &error);
  // A function that returns a value cannot use ASSERT, so a failed write returns the empty vector,
  // which Load then refuses.
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// Collects the error boxes instead of printing them.
struct MessageLog {
  std::vector<WideText> texts;
  MessageLog() {
    // The handler keeps a pointer to this object, so a log must stay where it was made. Answering
    // Ok at once lets the code that shows the box go on.
    SetMessageHandler([this](const MessageRequest& r) {
      texts.push_back(r.text);
      return MessageAnswer::Ok;
    });
  }
  // Clears the handler instead of putting an earlier one back, so two logs must not be alive at
  // the same time.
  ~MessageLog() { SetMessageHandler({}); }
};

// Gives 0 when the network was loaded and 1 when it was refused. Bytes that are no network file
// return before anything is shown. A status can also fail with an empty message, and then no box
// appears either.
int Load(const std::vector<uint8_t>& bytes, const char16_t* path = u"\\test.pdb") {
  std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
  if (!file) return 1;
  // As the shell does: the loader's message is shown once.
  LoadStatus status = LoadNetworkBytes(*file, path);
  if (!status.message.empty()) ShowError(0, status.message, path);
  // The derived tables are made from the network just loaded, so they are left alone after a
  // refusal, when the previous network is still in place.
  if (status.ok()) BuildDerivedTables();
  return status.ok() ? 0 : 1;
}

// The directory starts at byte 78 with eight bytes per record, the offset first: the entry of
// record 3 is at 78 + 24 = 102. Record 0 holds the text pool, 1 the properties, 2 and 3 the
// connections, 4 the lines, 5 the station names and 6 the sites.
uint32_t Record(const std::vector<uint8_t>& bytes, int i) { return ReadU32(bytes.data() + 78 + 8 * i); }
// Numbers are stored with the high byte first, whatever the processor's own order: 0x4200 is
// written as 0x42, 0x00.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
size_t LineHeader(const std::vector<uint8_t>& b, int line) {
  size_t at = Record(b, 4) + 2;
  for (int k = 0; k < line; ++k) at += 46 + 2 * b[at + 38];
  return at;
}

// The network, the code page and the date locale are shared settings. They are set before each
// test because narrow texts such as Opéra depend on the code page, and expected dates such as
// 1/1/70 on the locale.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetNetwork();
    SetAnsiCodePage("windows-1252");
    SetDateLocale("en_US");
  }
  void TearDown() override {
    ResetNetwork();
    SetDateLocale("");
  }
};

TEST_F(LoaderTest, LoadsEveryTable) {
  ASSERT_EQ(Load(Write(SmallCity())), 0);
  EXPECT_EQ(net.networkTitle, u"Testville");
  EXPECT_EQ(net.lineCount, 3);
  EXPECT_EQ(net.stationCount, 7);
  EXPECT_EQ(net.stationNames[1], u"Opéra");
  // The length is in bytes and includes the end: five letters of two bytes and a two-byte
  // terminator make 12.
  EXPECT_EQ(net.stationNameBytes[1], 12);
  EXPECT_TRUE(net.textsAreUtf16);
  EXPECT_EQ(LineName(LineId{0}), u"1");
  EXPECT_EQ(PoolText(net.lines[0].higherDirectionOffset), u"North");
  EXPECT_EQ(net.lines[0].kind, 3);
  EXPECT_EQ(net.lines[1].kind, kKindOneWayOut);
  EXPECT_EQ(net.lines[2].kind, kKindOneWayBack);
  // A position without a stop keeps its place in the list, so later positions are not shifted and
  // connections can name them by index.
  EXPECT_EQ(net.lines[0].stations[2], kNoStop);
  EXPECT_FALSE(IsStop(net.lines[0].stations[2]));
  EXPECT_TRUE(LineHasNote(LineId{1}));
  EXPECT_EQ(LineNote(LineId{1}), u"Runs on the quay");
  EXPECT_FALSE(LineHasNote(LineId{2}));
  EXPECT_EQ(net.groupCount, 2);
  EXPECT_EQ(PoolText(uint16_t(net.groupNameOffsets[1])), u"2Tram");
  EXPECT_EQ(net.siteCount, 2);
  // The offsets run parallel to the sites. The second site has no name but still has its entry,
  // which is why SiteName can answer for it with no value.
  ASSERT_EQ(net.siteNameOffsets.size(), 2u);
  EXPECT_EQ(SiteName(0), std::optional<WideText>(u"Opera house, no entry fee"));
  EXPECT_FALSE(SiteName(1).has_value());
  // 16 marks a station that has a site; a station without one has 0. The station tree later shows
  // the same value as the item's state.
  EXPECT_EQ(net.stationSiteMark[1], 16);
  EXPECT_EQ(net.stationSiteMark[0], 0);
  EXPECT_EQ(net.lineStates, std::vector<uint8_t>(3, kLineOpen));
  EXPECT_EQ(net.groupState[0], kGroupOpen);
  // Connections: each leaves its owning line at a position whose station it names.
  int links = 0;
  for (int k = 0; k < net.lineCount; ++k) {
    for (int i = net.lines[k].connFirst; i < net.lines[k].connEnd; ++i) {
      const Connection& c = net.connections[i];
      EXPECT_EQ(net.lines[k].stations[c.fromIndex], c.fromStation.value);
      EXPECT_EQ(net.lines[c.toLine.value].stations[c.toIndex], c.toStation.value);
    }
  }
  // What follows the last line's range belongs to no line. Park is on no line, so its walk link
  // cannot be in any line's range and must be found here.
  for (int i = net.lines[2].connEnd; i < net.connectionCount; ++i) {
    ++links;
    EXPECT_EQ(net.connections[i].fromStation.value, 6);
    EXPECT_EQ(net.connections[i].walkTime, 30);
  }
  EXPECT_EQ(links, 1);
  EXPECT_EQ(LineColours(LineId{0}).text, 255);
  EXPECT_EQ(LineColours(LineId{1}).red, 200);
}

TEST_F(LoaderTest, NarrowAndPaddedEncodings) {
  // None of these three markers means UTF-16, and only 'K' adds padding to the names.
  for (uint8_t marker : {uint8_t('0'), uint8_t(0), uint8_t('K')}) {
    SCOPED_TRACE(int(marker));
    NetworkSource s = SmallCity();
    s.encodingMarker = marker;
    // A pad byte that is not zero would show up as a character if it were read as part of a name.
    s.padByte = 0x7F;
    ASSERT_EQ(Load(Write(s)), 0);
    EXPECT_FALSE(net.textsAreUtf16);
    EXPECT_EQ(net.namesPadded, marker == 'K');
    EXPECT_EQ(net.stationNames[1], u"Opéra");
    // Opéra takes one byte per letter here: five and the terminator make 6, and padding adds one
    // more for 7.
    EXPECT_EQ(net.stationNameBytes[1], marker == 'K' ? 7 : 6);
    EXPECT_EQ(net.stationNames[6], u"Park");
    EXPECT_EQ(LineName(LineId{1}), u"T");
    // The source separates the lines with a single \n; in the loaded text each break is \r\n.
    EXPECT_EQ(net.networkDescription, u"A small city.\r\nThree lines.");
  }
}

TEST_F(LoaderTest, KindLettersAndCapacity) {
  NetworkSource s = SmallCity();
  // Pairs of the letter stored in the file and the value held after loading. Capital letters keep
  // their code, while 'c' becomes 3 and the two braces become values with the top bit set.
  const std::pair<uint8_t, uint8_t> kinds[] = {{'c', 3}, {'C', 67}, {'A', 65}, {'{', 0x80}, {'}', 0xC0}, {' ', 0}};
  for (auto [stored, held] : kinds) {
    s.lines[0].kind = stored;
    ASSERT_EQ(Load(Write(s)), 0);
    EXPECT_EQ(net.lines[0].kind, held) << stored;
    // The two top bits decide whether a line is one-way: 0x80 and 0xC0 have them, while 67 and 65
    // set only the lower one of the two, 0x40, and so count as one-way as well.
    EXPECT_EQ(IsOneWay(held), (held & 0xC0) != 0);
  }
  // LineNumbers 0, 0, 1 with 10, 12 and 8 stations: 10 + 13 rows.
  NetworkSource c = SmallCity();
  c.stations.clear();
  for (int i = 0; i < 30; ++i) c.stations.push_back(u"S" + FromUtf8(std::to_string(i)));
  int sizes[] = {10, 12, 8};
  int numbers[] = {0, 0, 1};
  // Runs on from line to line, so the 10 + 12 + 8 = 30 positions use each of the 30 stations once
  // and no two lines share a station.
  int next = 0;
  for (int k = 0; k < 3; ++k) {
    c.lines[k].lineNumber = uint8_t(numbers[k]);
    c.lines[k].stations.clear();
    for (int j = 0; j < sizes[k]; ++j) c.lines[k].stations.push_back(int16_t(next++));
  }
  c.walks.clear();
  c.sites = {SourceSite{0, std::nullopt}};
  ASSERT_EQ(Load(Write(c)), 0);
  EXPECT_EQ(net.stationListCapacity, 23);
  // Counts different line numbers and not records: the three records carry only the numbers 0 and
  // 1.
  EXPECT_EQ(net.lineNumberCount, 2);
}

TEST_F(LoaderTest, GroupsInOrderOfFirstLine) {
  NetworkSource s = SmallCity();
  s.lines[0].group = 1;
  // -1 puts the line in no group. As the other two lines both use group 1, the group 0Metro is
  // used by none and does not appear among the loaded groups.
  s.lines[1].group = -1;
  s.lines[2].group = 1;
  ASSERT_EQ(Load(Write(s)), 0);
  EXPECT_EQ(net.groupCount, 1);
  EXPECT_EQ(PoolText(uint16_t(net.groupNameOffsets[0])), u"2Tram");
}

TEST_F(LoaderTest, SitesWithoutNames) {
  NetworkSource s = SmallCity();
  s.sites = {SourceSite{1, std::nullopt}, SourceSite{4, std::nullopt}};
  std::vector<uint8_t> bytes = Write(s);
  ASSERT_EQ(Load(bytes), 0);
  // When no site has a name, the offset table is empty instead of holding one entry per site. Code
  // that looks up names must therefore test it before indexing; the site count comes from the
  // stations.
  EXPECT_TRUE(net.siteNameOffsets.empty());
  EXPECT_EQ(net.siteCount, 2);
  EXPECT_FALSE(SiteName(0).has_value());
  EXPECT_EQ(net.stationSiteMark[4], 16);
}

TEST_F(LoaderTest, HeaderVersionWindowAndDates) {
  // The accepted versions run from 0x4200 up to, but not including, 0x5000, and the cases stand on
  // both sides of each limit. 0x8001 counts as too old, as it does when the field is read as a
  // signed number. A refused version shows a fixed text in place of the date.
  struct Case {
    uint16_t version;
    HeaderStatus status;
    const char16_t* dateText;
  } cases[] = {
      {0x41FF, kTooOld, u"TOO OLD "}, {0x4200, kAccepted, u"1/1/70"}, {0x4FFF, kAccepted, u"1/1/70"},
      {0x5000, kTooNew, u"TOO NEW "}, {0x8001, kTooOld, u"TOO OLD "},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Write(SmallCity());
    // The version is the two-byte field at offset 34. Changing it in a written file leaves all the
    // rest valid, so the status depends on the version alone.
    PutU16(bytes, 34, c.version);
    std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    NetworkHeaderInfo info;
    EXPECT_EQ(ParseNetworkHeader(*file, info), c.status) << std::hex << c.version;
    EXPECT_EQ(HeaderDateText(info), c.dateText);
    EXPECT_EQ(info.title, c.status == kAccepted ? u"Testville" : u"Testville");
  }
  // A properties date of 0 leaves the header date; any other wins.
  NetworkSource s = SmallCity(u"Dated");
  // 59 days after 1 January 1970 is 1 March, a date that cannot be confused with the header's own.
  s.propertiesDate = kSecondsTo1970Shifted + 59 * 86400;
  std::vector<uint8_t> bytes = Write(s);
  NetworkHeaderInfo info;
  ASSERT_EQ(ParseNetworkHeader(*NetworkFileFromBytes(bytes.data(), bytes.size()), info), kAccepted);
  EXPECT_EQ(HeaderDateText(info), u"3/1/70");
  EXPECT_EQ(info.date, s.propertiesDate);
  EXPECT_EQ(info.title, u"Dated");
  EXPECT_EQ(info.hasGroups, 1);
  EXPECT_EQ(info.siteCount, 2);
  // The number-of-records field is ignored: all eight entries are read.
  PutU16(bytes, 76, 3);
  ASSERT_EQ(Load(bytes), 0);
  EXPECT_EQ(net.siteCount, 2);
}

TEST_F(LoaderTest, NotANetworkFileIsSilent) {
  MessageLog log;
  // All three are too short to hold the header, the first one being empty. Such bytes are turned
  // away before a load begins, so no error box may appear.
  const std::vector<std::vector<uint8_t>> files = {{}, {'R', 'V'}, {'R', 'V', 'e', 'y', 0, 0, 0}};
  for (const auto& bytes : files) EXPECT_FALSE(NetworkFileFromBytes(bytes.data(), bytes.size()));
  EXPECT_TRUE(log.texts.empty());
}

TEST_F(LoaderTest, SummaryTexts) {
  NetworkSource s = SmallCity();
  // Differs from the three lines stored, so the text shows whether it takes the announced number
  // or counts the records.
  s.announcedLines = 12;
  s.hasColours = 1;
  // A break at the very start is dropped, and the character 0x1F becomes a line break like \n.
  s.description = u"\nFirst\x1fSecond";
  s.shortName = "Testvill\xC3\xA9";  // a byte above 127 in the code page
  ASSERT_EQ(Load(Write(s)), 0);
  EXPECT_EQ(net.networkDescription, u"First\r\nSecond");
  // Builds the expected text for a given date. The number of connections is read from the loaded
  // network because the writer makes them itself for this source.
  auto info = [](const char16_t* date) {
    return u"\r\n\r\nLines: 12\r\nStations: 7\r\nSites: 2\r\nConnections: " +
           FromUtf8(std::to_string(net.connectionCount)) + u"\r\nUpdated: " + date +
           u"\r\nVersion: 4201\r\nType: Standard\r\nColour: Yes\r\nGroups: Yes\r\nGps: No\r\nName: Testvill\u00E9";
  };
  EXPECT_EQ(NetworkInfoText(net), info(u"1/1/70"));
  EXPECT_EQ(NetworkAboutText(net), net.networkDescription + info(u"1/1/70"));
  // The date is formatted when the text is made, in the date format of that
  // moment, not in the one of the load.
  SetDateLocale("de_DE");
  EXPECT_EQ(NetworkAboutText(net), net.networkDescription + info(u"01.01.70"));
  SetDateLocale("en_US");
}

// A refused file leaves the loaded network exactly as it was.
struct Damage {
  // The name appears in the trace when a case fails. The damage is a plain function pointer, so
  // the lambdas in the table cannot capture anything and must find their place from the bytes
  // alone.
  const char* name;
  void (*apply)(std::vector<uint8_t>&);
};

// The cases cut the file at or inside a record, point a directory entry outside the file, set a
// count above its limit or above what is stored, or make an index, range or text offset point to
// nothing. The limits are passed by one: 257 lines against 256, and 3001 stations against 3000.
// Each case changes an otherwise good file; when adding one, make sure it spoils a value the
// loader reads, since the test expects a refusal with exactly one box.
const Damage kDamages[] = {
    {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(50); }},
    {"cut inside the directory", [](std::vector<uint8_t>& b) { b.resize(100); }},
    {"cut at record 0", [](std::vector<uint8_t>& b) { b.resize(Record(b, 0)); }},
    {"cut at record 1", [](std::vector<uint8_t>& b) { b.resize(Record(b, 1)); }},
    {"cut inside the properties", [](std::vector<uint8_t>& b) { b.resize(Record(b, 1) + 100); }},
    {"cut at record 2", [](std::vector<uint8_t>& b) { b.resize(Record(b, 2)); }},
    {"cut inside record 2", [](std::vector<uint8_t>& b) { b.resize(Record(b, 2) + 4); }},
    {"cut at record 3", [](std::vector<uint8_t>& b) { b.resize(Record(b, 3)); }},
    {"cut at record 4", [](std::vector<uint8_t>& b) { b.resize(Record(b, 4)); }},
    {"cut inside a line header", [](std::vector<uint8_t>& b) { b.resize(Record(b, 4) + 2 + 20); }},
    {"cut inside a station list", [](std::vector<uint8_t>& b) { b.resize(LineHeader(b, 2) + 46 + 1); }},
    {"cut at record 5", [](std::vector<uint8_t>& b) { b.resize(Record(b, 5)); }},
    {"cut inside the station names", [](std::vector<uint8_t>& b) { b.resize(Record(b, 5) + 7); }},
    {"cut at record 6", [](std::vector<uint8_t>& b) { b.resize(Record(b, 6)); }},
    {"cut inside the site stations", [](std::vector<uint8_t>& b) { b.resize(Record(b, 6) + 3); }},
    {"cut inside the site name offsets", [](std::vector<uint8_t>& b) { b.resize(Record(b, 6) + 7); }},
    {"record 0 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 78, uint32_t(b.size() + 10)); }},
    {"record 1 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 86, uint32_t(b.size() + 10)); }},
    {"record 2 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 94, uint32_t(b.size() + 10)); }},
    {"record 3 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 102, 0xFFFFFFF0u); }},
    {"record 4 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 110, uint32_t(b.size() + 10)); }},
    {"record 5 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 118, uint32_t(b.size() + 10)); }},
    {"record 6 past the end", [](std::vector<uint8_t>& b) { PutU32(b, 126, uint32_t(b.size() + 10)); }},
    {"record inside the header", [](std::vector<uint8_t>& b) { PutU32(b, 94, 10); }},
    {"text pool ends before it starts", [](std::vector<uint8_t>& b) { PutU32(b, 86, Record(b, 0) - 2); }},
    {"257 lines", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 4), 257); }},
    {"no lines", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 4), 0); }},
    {"more lines than stored", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 4), 200); }},
    {"3001 stations", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 5), 3001); }},
    {"negative station count", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 5), 0xFFFF); }},
    {"more stations than stored", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 5), 2999); }},
    {"40000 connections", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 2), 40000); }},
    {"more connections than stored", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 2), 30000); }},
    {"negative site count", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 6), 0x8000); }},
    {"more sites than stored", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 6), 5000); }},
    {"connection to a missing line", [](std::vector<uint8_t>& b) { b[Record(b, 2) + 2 + 1] = 200; }},
    {"connection to a missing position", [](std::vector<uint8_t>& b) { b[Record(b, 2) + 2 + 3] = 50; }},
    {"connection from a missing position", [](std::vector<uint8_t>& b) { b[Record(b, 2) + 2 + 2] = 50; }},
    {"connection from a missing station", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 3), 7); }},
    {"connection to a negative station", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 3) + 2, 0xFFFF); }},
    {"connFirst after connEnd", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 0) + 42, 3); PutU16(b, LineHeader(b, 0) + 44, 1); }},
    {"connEnd past the connections", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 2) + 44, 500); }},
    {"negative connFirst", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 0) + 42, 0xFFFF); }},
    {"line name past the texts", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 1), 0xFFF0); }},
    {"line name without its end",
     [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 1), uint16_t(Record(b, 1) - Record(b, 0) - 1)); }},
    {"direction label past the texts", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 0) + 2, 0x7000); }},
    {"note past the texts", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 2) + 6, 0x7000); }},
    {"group name past the texts", [](std::vector<uint8_t>& b) { PutU16(b, LineHeader(b, 0) + 8, 0x7000); }},
    {"title without its end",
     [](std::vector<uint8_t>& b) { std::memset(b.data() + Record(b, 0), 'A', Record(b, 1) - Record(b, 0)); }},
    {"description without its end",
     [](std::vector<uint8_t>& b) { std::memset(b.data() + Record(b, 1) + 36, 'A', 2000); }},
    {"site at a missing station", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 6) + 2, 9); }},
    {"site name past the end", [](std::vector<uint8_t>& b) { PutU16(b, Record(b, 6) + 6, 0x7000); }},
    {"station name without its end",
     [](std::vector<uint8_t>& b) { std::memset(b.data() + Record(b, 5) + 2, 'A', b.size() - Record(b, 5) - 2); }},
};

TEST_F(LoaderTest, DamagedFilesAreRefusedAndTheLoadedNetworkStays) {
  ASSERT_EQ(Load(Write(SmallCity(u"Previous City")), u"\\previous.pdb"), 0);
  // A full copy to compare with. The previous city differs from the damaged files in its title and
  // path, so a load that stopped halfway would show in those first.
  const Network before = net;
  const std::vector<uint8_t> good = Write(SmallCity());
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    // Each case starts from the undamaged bytes, so faults do not add up.
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    MessageLog log;
    EXPECT_EQ(Load(bytes, u"\\damaged.pdb"), 1);
    // One box per refused file, and it must name that file's path, not the path of the network
    // that stays.
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_NE(log.texts[0].find(u"[\\damaged.pdb]"), WideText::npos) << ToUtf8(log.texts[0]);
    EXPECT_FALSE(LastLoadProblem().empty());
    EXPECT_EQ(net.networkTitle, u"Previous City");
    EXPECT_EQ(net.currentNetworkPath, u"\\previous.pdb");
    EXPECT_EQ(net.stationNames, before.stationNames);
    EXPECT_EQ(net.lineCount, before.lineCount);
    EXPECT_EQ(net.connectionCount, before.connectionCount);
    EXPECT_EQ(net.textPool, before.textPool);
    EXPECT_EQ(NetworkAboutText(net), NetworkAboutText(before));
    // Reads a name through the offsets and the text pool of the loaded network, so lines and pool
    // must still belong together.
    EXPECT_EQ(LineName(LineId{1}), u"T");
  }
}

// Lines that own many connections, so that the connections are converted
// and checked in blocks as well as one by one: every connection must come
// out as stored, and a fault in any field of any connection, at the start,
// inside or at the end of a line's range, is refused naming it.
NetworkSource ManyConnections() {
  NetworkSource s;
  s.title = u"Connected";
  s.shortName = "Connected";
  for (int i = 0; i < 40; ++i) s.stations.push_back(FromUtf8("Stop " + std::to_string(i)));
  for (int k = 0; k < 3; ++k) {
    SourceLine line;
    line.name = FromUtf8(std::to_string(k + 1));
    line.lineNumber = uint8_t(k);
    // The lines have 20, 17 and 14 positions. Steps of 3 through 40 stations do not come back to
    // the same station within so few positions.
    for (int j = 0; j < 20 - 3 * k; ++j) line.stations.push_back(int16_t((k * 7 + j * 3) % 40));
    s.lines.push_back(line);
  }
  // The writer must store exactly the connections given below instead of working them out from
  // shared stations.
  s.generateConnections = false;
  for (int i = 0; i < 75; ++i) {
    const int from = i % 3, to = (i * 7 + 1) % 3;
    s.connections.push_back(SourceConnection{from, (i * 5) % (20 - 3 * from), to, (i * 11) % (20 - 3 * to),
                                             uint8_t(i % 50)});
  }
  return s;
}

// Run at every width of the conversion (plain, AVX2, AVX-512) the
// processor has, as each has its own code.
class ConnectionWidthTest : public LoaderTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // The level is shared by all tests and outlives this one, which is why TearDown sets it to 2,
    // the highest level used here.
    connectionCheckLevel = GetParam();
  }
  void TearDown() override {
    connectionCheckLevel = 2;
    LoaderTest::TearDown();
  }
};
INSTANTIATE_TEST_SUITE_P(Widths, ConnectionWidthTest, ::testing::Values(0, 1, 2));

TEST_P(ConnectionWidthTest, ManyConnectionsAreConvertedAndEachFaultIsFound) {
  const std::vector<uint8_t> good = Write(ManyConnections());
  ASSERT_EQ(Load(good, u"\\good.pdb"), 0);
  // Record 2 starts with the two-byte count and then has five bytes per connection. Record 3 has
  // no count of its own and holds two station numbers of two bytes per connection, in the same
  // order.
  const uint32_t a = Record(good, 2) + 2, b = Record(good, 3);
  const int count = int(ReadU16(good.data() + Record(good, 2)));
  ASSERT_EQ(net.connectionCount, count);
  ASSERT_GE(count, 75);
  // Compares with the written bytes and not with the source's list: the source mixes the lines,
  // while the file keeps the connections of each line together so that a range can name them.
  for (int i = 0; i < count; ++i) {
    const Connection& c = net.connections[size_t(i)];
    const uint8_t* pa = good.data() + a + 5 * i;
    const uint8_t* pb = good.data() + b + 4 * i;
    EXPECT_EQ(c.toLine.value, pa[1]) << i;
    EXPECT_EQ(c.fromIndex, pa[2]) << i;
    EXPECT_EQ(c.toIndex, pa[3]) << i;
    EXPECT_EQ(c.walkTime, pa[4]) << i;
    EXPECT_EQ(c.fromStation.value, ReadI16(pb)) << i;
    EXPECT_EQ(c.toStation.value, ReadI16(pb + 2)) << i;
  }
  struct Fault {
    const char* name;
    void (*apply)(std::vector<uint8_t>& bytes, uint32_t a, uint32_t b, int i);
    const char* says;
  } faults[] = {
      {"missing line", [](std::vector<uint8_t>& x, uint32_t a, uint32_t, int i) { x[a + 5 * i + 1] = 3; },
       "which does not exist"},
      {"missing line above 127", [](std::vector<uint8_t>& x, uint32_t a, uint32_t, int i) { x[a + 5 * i + 1] = 200; },
       "which does not exist"},
      {"missing target position", [](std::vector<uint8_t>& x, uint32_t a, uint32_t, int i) { x[a + 5 * i + 3] = 20; },
       "arrives at position"},
      {"missing start position", [](std::vector<uint8_t>& x, uint32_t a, uint32_t, int i) { x[a + 5 * i + 2] = 255; },
       "which it does not have"},
      {"station past the last", [](std::vector<uint8_t>& x, uint32_t, uint32_t b, int i) { PutU16(x, b + 4 * i, 40); },
       "joins stations"},
      {"negative station", [](std::vector<uint8_t>& x, uint32_t, uint32_t b, int i) { PutU16(x, b + 4 * i + 2, 0x8000); },
       "joins stations"},
  };
  for (const Fault& f : faults) {
    for (int k = 0; k < 3; ++k) {
      // The ranges come from the good network, which stays loaded during the loop because the
      // changed files are checked and not loaded.
      const Line& line = net.lines[size_t(k)];
      // Both halves of a step of the widest check and the last step's first
      // and last connection.
      ASSERT_GE(line.connEnd - line.connFirst, 17);
      // With 25 connections in a range, these are its places 0, 5, 8, 15, 16, 16 and 24. The least
      // length of 17 asserted above is what keeps place 16 inside the range.
      for (int i : {int(line.connFirst), int(line.connFirst) + 5, int(line.connFirst) + 8, int(line.connFirst) + 15,
                    int(line.connFirst) + 16, int(line.connEnd) - 9, int(line.connEnd) - 1}) {
        SCOPED_TRACE(std::string(f.name) + " at connection " + std::to_string(i));
        std::vector<uint8_t> bytes = good;
        f.apply(bytes, a, b, i);
        auto file = NetworkFileFromBytes(bytes.data(), bytes.size());
        ASSERT_TRUE(file);
        const std::string problem = CheckNetworkFile(*file);
        // The blank after the number keeps connection 2 from being found in a message about
        // connection 24.
        EXPECT_NE(problem.find("connection " + std::to_string(i) + " "), std::string::npos) << problem;
        EXPECT_NE(problem.find(f.says), std::string::npos) << problem;
      }
    }
  }
}

// Without stations every connection fails. The fault named must be read
// from the file's own connections, not from what the reused storage held:
// the network loaded two loads before has other stations at connection 0.
TEST_P(ConnectionWidthTest, WithoutStationsTheFaultNamedIsTheFilesOwn) {
  const std::vector<uint8_t> good = Write(ManyConnections());
  const uint32_t b = Record(good, 3);
  // Both numbers are below 40, so this file loads as well. They serve as a mark: if the message
  // below named 38 and 39, it would have been read from reused storage.
  std::vector<uint8_t> other = good;
  PutU16(other, b, 38);
  PutU16(other, b + 2, 39);
  std::vector<uint8_t> empty = good;
  // Sets just the station count to 0. The connections keep their numbers, so the first one already
  // fails, and the message must give its own two stations.
  PutU16(empty, Record(empty, 5), 0);
  MessageLog log;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Load(other), 0);
    ASSERT_EQ(Load(good), 0);
    EXPECT_EQ(Load(empty), 1);
    EXPECT_EQ(LastLoadProblem(), "connection 0 joins stations " + std::to_string(ReadI16(good.data() + b)) + " and " +
                                     std::to_string(ReadI16(good.data() + b + 2)) + " of 0");
  }
}

// All 256 lines, of 1 to 7 positions, each owning connections that arrive
// at the last position of lines all over the table: every arrival is
// looked up by its line, and one position more is refused wherever it is.
TEST_P(ConnectionWidthTest, ArrivalsAreCheckedAgainstEachOfTheLinesTheyReach) {
  NetworkSource s;
  s.title = u"Every line";
  s.shortName = "Every";
  for (int i = 0; i < 8; ++i) s.stations.push_back(FromUtf8("Stop " + std::to_string(i)));
  auto positions = [](int k) { return k % 7 + 1; };
  for (int k = 0; k < 256; ++k) {
    SourceLine line;
    line.name = FromUtf8(std::to_string(k));
    line.lineNumber = uint8_t(k);
    for (int j = 0; j < positions(k); ++j) line.stations.push_back(int16_t(j));
    s.lines.push_back(line);
  }
  s.generateConnections = false;
  for (int k = 0; k < 256; ++k)
    for (int i = 0; i < 12; ++i) {
      const int to = (k * 37 + i * 101) % 256;
      s.connections.push_back(SourceConnection{k, 0, to, positions(to) - 1, 3});
    }
  const std::vector<uint8_t> good = Write(s);
  ASSERT_EQ(Load(good), 0);
  ASSERT_EQ(net.connectionCount, 256 * 12);
  const uint32_t a = Record(good, 2) + 2;
  for (int i = 0; i < net.connectionCount; ++i) {
    const Connection& c = net.connections[size_t(i)];
    ASSERT_EQ(c.toLine.value, good[a + 5 * i + 1]) << i;
    ASSERT_EQ(c.toIndex, positions(c.toLine.value) - 1) << i;
  }
  // A sample in steps of 7 keeps the number of file copies down. As each line owns 12 connections,
  // it still meets every line's range at least once.
  for (int i = 0; i < net.connectionCount; i += 7) {
    std::vector<uint8_t> bytes = good;
    // The connection already arrives at the last position, so adding one gives the first position
    // the line does not have.
    ++bytes[a + 5 * i + 3];
    auto file = NetworkFileFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    const std::string problem = CheckNetworkFile(*file);
    EXPECT_NE(problem.find("connection " + std::to_string(i) + " arrives"), std::string::npos) << i << ": " << problem;
  }
}

TEST_F(LoaderTest, MoreThanFiftyGroupsIsRefused) {
  NetworkSource s = SmallCity();
  s.stations = {u"A", u"B"};
  // With two stations left, the city's walk and sites would name stations that are gone, so they
  // are removed too.
  s.walks.clear();
  s.sites.clear();
  s.groups = {u"0Metro"};
  s.lines.resize(51, s.lines[0]);
  // One long name serves as 51 group names: an offset two bytes further on starts at the next
  // letter of the same UTF-16 text. With 52 letters even the last offset, name + 100, still has
  // the text "yz".
  s.lines[0].name = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (auto& line : s.lines) {
    line.stations = {0, 1};
    line.group = 0;
  }
  std::vector<uint8_t> bytes = Write(s);
  ASSERT_EQ(Load(bytes), 0);
  // Taken from the loaded network because the writer decides where the name lies in the pool. It
  // must be read before the refused load so that the offsets can be built from it.
  const uint16_t name = net.lines[0].nameOffset;
  for (int k = 0; k < 51; ++k) PutU16(bytes, LineHeader(bytes, k) + 8, uint16_t(name + 2 * k));
  MessageLog log;
  EXPECT_EQ(Load(bytes), 1);
  EXPECT_NE(LastLoadProblem().find("groups"), std::string::npos);
  // The offsets the refused file marked are forgotten: the next file that
  // uses two of them has both as its groups, in order of first use.
  for (int k = 0; k < 51; ++k) PutU16(bytes, LineHeader(bytes, k) + 8, uint16_t(name + 2 * (k % 2 == 0 ? 3 : 1)));
  ASSERT_EQ(Load(bytes), 0);
  EXPECT_EQ(net.groupCount, 2);
  EXPECT_EQ(net.groupNameOffsets[0], name + 6);
  EXPECT_EQ(net.groupNameOffsets[1], name + 2);
}

// A line's positions past its station count read 0 however the table's
// storage was used before: by a longer line of a closed network, or of the
// network loaded before.
TEST_F(LoaderTest, LinePositionsPastTheStationsAreZero) {
  NetworkSource longer = SmallCity();
  // 200 positions at station 1, so that any position left over from these lines reads 1 instead of
  // 0.
  for (SourceLine& line : longer.lines) line.stations.assign(200, int16_t(1));
  longer.walks.clear();
  longer.generateConnections = false;
  const std::vector<uint8_t> small = Write(SmallCity()), wide = Write(longer);
  // Looks at each line from its station count to the end of the fixed-size list. 0 is also the
  // number of a station, so the tail alone cannot say where a line ends; the count does.
  auto tailsClear = [] {
    for (const Line& line : net.lines)
      for (int j = line.stationCount; j < kLineStationCapacity; ++j)
        if (line.stations[size_t(j)] != 0) return false;
    return true;
  };
  struct Step {
    const char* what;
    bool closeFirst;
  } steps[] = {{"after a closed network", true}, {"after a loaded one", false}};
  for (const Step& step : steps) {
    // The wide network is loaded twice so that both stores a load may build in have held it. The
    // small one must then clear long lists whichever store it gets, with or without a close in
    // between.
    ASSERT_EQ(Load(wide), 0) << step.what;
    if (step.closeFirst) CloseNetwork();
    ASSERT_EQ(Load(wide), 0) << step.what;
    ASSERT_EQ(Load(small), 0) << step.what;
    EXPECT_TRUE(tailsClear()) << step.what;
  }
}

TEST_F(LoaderTest, TooNewFileKeepsTheLoadedNetworkWithoutMessage) {
  ASSERT_EQ(Load(Write(SmallCity(u"Previous City"))), 0);
  std::vector<uint8_t> bytes = Write(SmallCity(u"Newer"));
  // The first version above the accepted window. Unlike a damaged file, it is refused with an
  // empty message, so Load returns 1 and shows no box.
  PutU16(bytes, 34, 0x5000);
  MessageLog log;
  EXPECT_EQ(Load(bytes), 1);
  EXPECT_TRUE(log.texts.empty());
  EXPECT_EQ(net.networkTitle, u"Previous City");
  EXPECT_EQ(net.stationNames[1], u"Opéra");
}

// Stands in for the tree control and records what is put into it. It also checks the order of
// calls: items may be inserted only while redrawing is off, and the state must equal its mask.
struct TreeRecorder : StationTreeSink {
  std::vector<std::pair<WideText, uint32_t>> items;
  bool redraw = true;
  void SetRedraw(bool on) override { redraw = on; }
  void RemoveAll() override { items.clear(); }
  intptr_t InsertRoot(const WideText& text, uint32_t state, uint32_t mask) override {
    EXPECT_FALSE(redraw);
    EXPECT_EQ(state, mask);
    items.emplace_back(text, state);
    // Handles start at 1, so the tests can tell an inserted item from the value 0.
    return intptr_t(items.size());
  }
};

TEST_F(LoaderTest, StationTreeHoldsOnlyTheCurrentNetwork) {
  TreeRecorder tree;
  ASSERT_EQ(Load(Write(SmallCity())), 0);
  // A load leaves the tree handles empty; FillStationTree makes them. Handles of an earlier
  // network would point at items that are no longer in the tree.
  EXPECT_TRUE(net.stationTreeItem.empty());
  FillStationTree(tree);
  EXPECT_EQ(tree.items.size(), 7u);
  EXPECT_EQ(tree.items[1], (std::pair<WideText, uint32_t>{u"Opéra", 16}));
  NetworkSource other = SmallCity(u"Other");
  // Eight names instead of seven. If the old items were not removed first, the tree would hold 15.
  other.stations = {u"East", u"West", u"Mid", u"Far", u"Near", u"Up", u"Down", u"Extra"};
  ASSERT_EQ(Load(Write(other)), 0);
  EXPECT_TRUE(net.stationTreeItem.empty());
  FillStationTree(tree);
  ASSERT_EQ(tree.items.size(), 8u);
  EXPECT_EQ(tree.items[0].first, u"East");
  EXPECT_EQ(tree.items[7].first, u"Extra");
  EXPECT_TRUE(tree.redraw);
  // Index 7 exists only in the second network, so its handle must come from the second filling.
  EXPECT_NE(net.stationTreeItem[7], 0);
}

}  // namespace
}  // namespace ruvex

namespace ruvex {
namespace {

// Every table a load fills, compared field by field.
void ExpectSameTables(const Network& a, const Network& b) {
  // Differences in single values are collected with EXPECT, while the sizes of lists that are
  // walked together use ASSERT, since the loops index both. An ASSERT here ends just this
  // function; the calling test goes on.
  EXPECT_EQ(a.lineCount, b.lineCount);
  EXPECT_EQ(a.stationCount, b.stationCount);
  EXPECT_EQ(a.connectionCount, b.connectionCount);
  EXPECT_EQ(a.siteCount, b.siteCount);
  EXPECT_EQ(a.groupCount, b.groupCount);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (size_t k = 0; k < a.lines.size(); ++k) {
    SCOPED_TRACE(k);
    const Line &x = a.lines[k], &y = b.lines[k];
    EXPECT_EQ(x.nameOffset, y.nameOffset);
    EXPECT_EQ(x.noteOffset, y.noteOffset);
    EXPECT_EQ(x.groupNameOffset, y.groupNameOffset);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.stationCount, y.stationCount);
    EXPECT_EQ(x.connFirst, y.connFirst);
    EXPECT_EQ(x.connEnd, y.connEnd);
    EXPECT_EQ(x.serviceMask, y.serviceMask);
    EXPECT_EQ(x.stations, y.stations);  // the unused tail included
  }
  EXPECT_EQ(a.stationNames, b.stationNames);
  EXPECT_EQ(a.stationNameBytes, b.stationNameBytes);
  ASSERT_EQ(a.connections.size(), b.connections.size());
  for (size_t i = 0; i < a.connections.size(); ++i) {
    const Connection &x = a.connections[i], &y = b.connections[i];
    // All fields of one connection are joined in a single check, so a difference gives one message
    // with its number.
    EXPECT_TRUE(x.toLine == y.toLine && x.fromIndex == y.fromIndex && x.toIndex == y.toIndex &&
                x.walkTime == y.walkTime && x.fromStation == y.fromStation && x.toStation == y.toStation)
        << "connection " << i;
  }
  EXPECT_EQ(a.siteStations, b.siteStations);
  EXPECT_EQ(a.siteNameOffsets, b.siteNameOffsets);
  EXPECT_EQ(a.siteNamePool, b.siteNamePool);
  EXPECT_EQ(a.textPool, b.textPool);
  EXPECT_EQ(a.groupNameOffsets, b.groupNameOffsets);
  EXPECT_EQ(a.stationSiteMark, b.stationSiteMark);
  EXPECT_EQ(a.lineStates, b.lineStates);
  EXPECT_EQ(a.networkDate, b.networkDate);
  EXPECT_EQ(a.hasGroups, b.hasGroups);
  EXPECT_EQ(NetworkAboutText(a), NetworkAboutText(b));
}

// A load reuses the storage of the network loaded before the current one:
// whatever that network held must not show through a smaller one.
TEST_F(LoaderTest, AReloadIntoEarlierStorageGivesTheSameTablesAsAFirstLoad) {
  NetworkSource big = SmallCity(u"Big");
  for (int i = 0; i < 40; ++i) big.stations.push_back(u"Extra station " + FromUtf8(std::to_string(i)));
  for (SourceLine& line : big.lines) line.note = u"A long note that the small network does not have";
  big.lines[0].stations = {0, 1, 7, 8, 9, 10, 11, 12, 13, 14, 2};
  NetworkSource small = SmallCity(u"Small");
  small.lines.pop_back();
  small.lines[1].note.clear();
  small.sites = {SourceSite{1, std::nullopt}};
  NetworkSource other = SmallCity(u"Other");
  other.sites.clear();

  CloseNetwork();
  ASSERT_EQ(Load(Write(small)), 0);
  // The reference result, copied because net is replaced by the loads that follow.
  const Network firstLoad = net;
  // Big, then Other: the next load is built in Big's storage.
  ASSERT_EQ(Load(Write(big)), 0);
  ASSERT_EQ(Load(Write(other)), 0);
  ASSERT_EQ(Load(Write(small)), 0);
  ExpectSameTables(net, firstLoad);
  EXPECT_EQ(net.networkTitle, u"Small");
  // And a refused file between them changes nothing either.
  ASSERT_EQ(Load(Write(big)), 0);
  std::vector<uint8_t> damaged = Write(other);
  // The count of seven makes 7 the first number that is not a station. The fault lies in the
  // connections, so the refusal does not come from the header, and the next load must not pick up
  // what this one had read.
  PutU16(damaged, Record(damaged, 3), 7);  // a connection from a missing station
  MessageLog log;
  EXPECT_EQ(Load(damaged), 1);
  ASSERT_EQ(Load(Write(small)), 0);
  ExpectSameTables(net, firstLoad);
}

// Files loaded from disk: the loader keeps their buffer and the station
// names may point into it. A refused file is read into the other buffer, so
// the loaded names stay; a copy of the network holds its own names; names
// at an odd address are copied.
TEST_F(LoaderTest, NamesReadFromTheFileBufferOutliveRefusedFilesAndCopies) {
  namespace fs = std::filesystem;
  // The process number keeps test runs that share the temporary folder from using each other's
  // files.
  const fs::path folder = fs::path(::testing::TempDir()) / ("ruvex-in-place-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
    const fs::path path = folder / name;
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete when its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return FromUtf8(path.string());
  };
  // Copies the names out, since the network's own list may only point into the file buffer.
  auto names = [] { return std::vector<WideText>(net.stationNames.begin(), net.stationNames.end()); };
  const std::vector<WideText> firstNames = {u"Harbour", u"Opéra", u"North", u"St-Anne", u"Market*", u"Quay", u"Park"};
  const std::vector<WideText> secondNames = {u"Alpha", u"Béta", u"Gamma", u"Delta", u"Epsilon", u"Zeta", u"Eta"};

  std::vector<uint8_t> first = Write(SmallCity(u"First"));
  if (Record(first, 5) % 2 != 0) {  // names at an even address, so that they are read in place
    // Puts one byte in front of record 5, behind the last line record, and then moves the offsets
    // of records 5 to 7 by one. The names follow a two-byte count, so they have the same parity as
    // the record itself.
    first.insert(first.begin() + Record(first, 5), 0);
    for (int i = 5; i < 8; ++i) PutU32(first, 78 + 8 * i, Record(first, i) + 1);
  }
  NetworkSource second = SmallCity(u"Second");
  second.stations = secondNames;
  std::vector<uint8_t> secondBytes = Write(second);
  if (Record(secondBytes, 5) % 2 == 0) {  // names at an odd address: copied
    secondBytes.insert(secondBytes.begin() + Record(secondBytes, 5), 0);
    for (int i = 5; i < 8; ++i) PutU32(secondBytes, 78 + 8 * i, Record(secondBytes, i) + 1);
  }
  std::vector<uint8_t> damaged = first;
  PutU16(damaged, Record(damaged, 3), 7);  // a connection from a missing station
  // Changes just bytes that are not zero, so terminators stay where they are and the names keep
  // their lengths. If this file were read over the buffer in use, the loaded names would turn into
  // rows of x.
  for (size_t at = Record(damaged, 5) + 2; at + 1 < Record(damaged, 6); at += 2)
    if (damaged[at] != 0) damaged[at] = 'x';  // and other names where the loaded ones were
  std::vector<uint8_t> tooNew = damaged;
  // Made from the damaged bytes, so its names differ from the loaded ones as well. It is refused
  // for its version, a different way out of the loader.
  PutU16(tooNew, 34, 0x5000);
  const WideText firstPath = put("first.pdb", first), secondPath = put("second.pdb", secondBytes);
  const WideText damagedPath = put("damaged.pdb", damaged), tooNewPath = put("new.pdb", tooNew);

  CloseNetwork();
  ASSERT_TRUE(LoadNetworkFile(firstPath).ok());
  // The list points into the buffer here, which is the case the refused files below could disturb.
  EXPECT_TRUE(net.stationNames.ViewsUnits());
  EXPECT_EQ(names(), firstNames);
  // Repeated so that a refused load is also followed by another one, each of which needs a buffer
  // that is not the one in use.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(LoadNetworkFile(damagedPath).ok());
    EXPECT_FALSE(LoadNetworkFile(tooNewPath).ok());
    EXPECT_EQ(net.networkTitle, u"First");
    EXPECT_EQ(names(), firstNames) << "round " << round;
  }
  ASSERT_TRUE(LoadNetworkFile(secondPath).ok());
  // At an odd address the two-byte units cannot be read in place, so the list must hold its own
  // copy.
  EXPECT_FALSE(net.stationNames.ViewsUnits());
  EXPECT_EQ(names(), secondNames);
  EXPECT_FALSE(LoadNetworkFile(damagedPath).ok());
  EXPECT_EQ(names(), secondNames);
  for (int round = 0; round < 3; ++round) {  // each buffer in turn
    ASSERT_TRUE(LoadNetworkFile(firstPath).ok());
    EXPECT_EQ(names(), firstNames) << "round " << round;
    EXPECT_FALSE(LoadNetworkFile(damagedPath).ok());
    EXPECT_EQ(StationName(StationId{1}), u"Opéra") << "round " << round;
  }
  // The copy is made while the names still point into the buffer. Closing the network and loading
  // another file then takes that storage away, and the copy must still have the first names.
  const Network copy = net;
  CloseNetwork();
  ASSERT_TRUE(LoadNetworkFile(secondPath).ok());
  EXPECT_EQ(std::vector<WideText>(copy.stationNames.begin(), copy.stationNames.end()), firstNames);
  fs::remove_all(folder);
}

// The in-memory check that builders use as well as the loader.
class ValidateTest : public LoaderTest {
 protected:
  // A loaded SmallCity with its connections spread out: line 0 owns
  // connection 0, line 1 owns 2 and 3, connection 1 lies in the gap between
  // them and belongs to no line.
  Network Tables() {
    EXPECT_EQ(Load(Write(SmallCity())), 0);
    // A copy, so that tests can spoil it while the loaded network stays as it is.
    Network n = net;
    n.connections.resize(4);
    // All four get the same valid content. Positions 0 and 1 exist on every line, so a connection
    // stays valid whichever line's range it falls into.
    for (Connection& c : n.connections) c = Connection{LineId{1}, 0, 1, 6, StationId{3}, StationId{1}};
    n.lines[0].connFirst = 0;
    n.lines[0].connEnd = 1;
    n.lines[1].connFirst = 2;
    n.lines[1].connEnd = 4;
    // An empty range that starts right behind the last connection is allowed; it stands for a line
    // that owns none.
    n.lines[2].connFirst = n.lines[2].connEnd = 4;
    return n;
  }
};

TEST_F(ValidateTest, AcceptsWhatHoldsTogetherAndDerivesTheCounts) {
  Network n = Tables();
  // Impossible counts show that validation does not rely on them: it sets them from the sizes of
  // the tables, so a builder need not fill them in.
  n.lineCount = n.stationCount = n.connectionCount = n.siteCount = n.groupCount = 99;
  std::string problem;
  ASSERT_TRUE(ValidateNetwork(n, problem)) << problem;
  EXPECT_EQ(n.lineCount, 3);
  EXPECT_EQ(n.stationCount, 7);
  EXPECT_EQ(n.connectionCount, 4);
  EXPECT_EQ(n.siteCount, 2);
  EXPECT_EQ(n.groupCount, 2);
}

// Whether a line's texts and the place names end inside their pools must
// come out as measuring each text would say: random pools with few or many
// terminators, UTF-16 and narrow, offsets of either parity.
TEST_F(ValidateTest, TextEndsAgreeWithMeasuringTheText) {
  // The fixed seed gives the same pools on every run, so a failure can be repeated by its round
  // number.
  const Network tables = Tables();
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    Network n = tables;
    n.textsAreUtf16 = round % 2 == 0;
    const TextEncoding enc{n.textsAreUtf16, false};
    std::vector<uint8_t> pool(2 + random() % 40);
    // A byte is zero about once in two, three or four times, depending on the round. Frequent
    // zeros end most texts, rare ones often leave a text open at the end of the pool.
    for (uint8_t& b : pool) b = random() % (round % 3 + 2) == 0 ? 0 : uint8_t('a' + random() % 26);
    pool[0] = pool[1] = 0;  // the title ends
    // The offsets may reach past the pool: with 10 bytes, a name starts at 0 to 11 and a group
    // name at 1 to 11. The group never gets 0, because that value means the line has no group.
    const uint16_t name = uint16_t(random() % (pool.size() + 2)), group = uint16_t(1 + random() % (pool.size() + 1));
    n.textPool = pool;
    for (Line& line : n.lines) line.lowerDirectionOffset = line.higherDirectionOffset = line.noteOffset = 0;
    for (Line& line : n.lines) line.nameOffset = line.groupNameOffset = 0;
    n.lines[1].nameOffset = name;
    n.lines[2].groupNameOffset = group;
    n.siteNamePool = pool;
    // Enough places for the checks that take eight at a time, most without
    // a name, one or two with one.
    n.siteStations.assign(size_t(3 + random() % 20), int16_t(1));
    // 0xFFFF stands for a site without a name, so these entries are not looked up in the pool.
    n.siteNameOffsets.assign(n.siteStations.size(), 0xFFFF);
    // Often a terminator itself, the last of its parity among them: the
    // empty text there ends.
    uint16_t site = uint16_t(random() % (pool.size() + 2));
    if (random() % 2 == 0) {
      // Searches from the end for the last terminator. In UTF-16 it must be two zero bytes at the
      // parity of the offset drawn, because a text steps through the pool in units of two.
      for (size_t at = pool.size(); at-- > 0;)
        if (pool[at] == 0 && (!n.textsAreUtf16 || (at + 1 < pool.size() && pool[at + 1] == 0 && at % 2 == site % 2))) {
          site = uint16_t(at);
          break;
        }
    }
    const size_t siteIndex = random() % n.siteNameOffsets.size();
    n.siteNameOffsets[siteIndex] = site;
    n.siteNameOffsets[(siteIndex + 1) % n.siteNameOffsets.size()] = 0;  // the title's terminator: always ends
    // The rule to agree with: the offset must lie inside the pool and the text must end there. The
    // first test comes first so that no measuring starts outside the pool.
    auto measured = [&](uint16_t at, size_t& length) {
      return at < pool.size() && MeasureNetworkText(pool.data() + at, pool.data() + pool.size(), enc, length);
    };
    size_t length = 0;
    const bool nameOk = measured(name, length);
    // A group name also needs at least one character. The length includes the terminator, so an
    // empty text measures 2 bytes in UTF-16 or 1 in narrow texts and is refused.
    const bool groupOk = measured(group, length) && length > (n.textsAreUtf16 ? 2u : 1u);
    const bool siteOk = measured(site, length);
    std::string problem;
    const bool ok = ValidateNetwork(n, problem);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + problem);
    EXPECT_EQ(ok, nameOk && groupOk && siteOk);
    // Several texts can be wrong in one round, but one problem is named. The order of these
    // branches is the order of the checks: the line's name, the group name, then the places.
    if (!nameOk) {
      EXPECT_NE(problem.find("the name of line 1"), std::string::npos);
    } else if (!groupOk) {
      EXPECT_NE(problem.find("the group name of line 2"), std::string::npos);
    } else if (!siteOk) {
      EXPECT_NE(problem.find("place of interest"), std::string::npos);
    }
  }
}

// Connection 1 lies between the ranges and belongs to no line, yet its line and stations must be
// checked like those of the others. Such a connection has no owner, so its start position has no
// list to be compared with.
TEST_F(ValidateTest, RefusesEachFaultWhereverTheConnectionLies) {
  struct Case {
    const char* name;
    void (*damage)(Network&);
    const char* expected;  // a piece of the problem text
  } cases[] = {
      {"owned: missing line", [](Network& n) { n.connections[0].toLine = LineId{3}; }, "does not exist"},
      {"owned: missing target position", [](Network& n) { n.connections[2].toIndex = 3; }, "arrives at position"},
      {"owned: position the owner lacks", [](Network& n) { n.connections[3].fromIndex = 3; }, "leaves line 1"},
      {"owned: negative station", [](Network& n) { n.connections[0].fromStation = StationId{-1}; }, "joins stations"},
      {"gap: missing line", [](Network& n) { n.connections[1].toLine = LineId{200}; }, "connection 1 leads"},
      {"gap: station past the count", [](Network& n) { n.connections[1].toStation = StationId{7}; }, "connection 1 joins"},
      {"link: missing target position", [](Network& n) {
         n.lines[1].connEnd = 3;
         n.connections[3].toIndex = 200;
       }, "connection 3 arrives"},
      {"range past the connections", [](Network& n) { n.lines[2].connEnd = 5; }, "line 2 names connections"},
      {"ranges out of order", [](Network& n) {
         n.lines[1].connFirst = 3;
         n.lines[1].connEnd = 2;
       }, "line 1 names"},
      {"line name outside the pool", [](Network& n) { n.lines[0].nameOffset = uint16_t(n.textPool.size()); }, "name of line 0"},
      {"group name without a character", [](Network& n) {
         n.textPool.insert(n.textPool.end(), {0, 0});
         n.lines[2].groupNameOffset = uint16_t(n.textPool.size() - 2);
       }, "group name of line 2"},
      {"site at a missing station", [](Network& n) { n.siteStations[1] = 7; }, "place of interest 1"},
      {"one of many sites at a negative station", [](Network& n) {
         n.siteStations.assign(19, 2);
         n.siteNameOffsets.clear();
         n.siteStations[3] = -3;
       }, "place of interest 3 lies at station -3"},
      {"site names in a pool without an end", [](Network& n) {
         n.siteStations.assign(11, 2);
         n.siteNameOffsets.assign(11, 0xFFFF);
         n.siteNameOffsets[5] = 0;
         n.siteNamePool = std::vector<uint8_t>{'a', 'b', 'c', 'd'};
       }, "the name of place of interest 5"},
      {"one of many sites just past the stations", [](Network& n) {
         n.siteStations.assign(19, 6);
         n.siteNameOffsets.clear();
         n.siteStations[12] = 7;
       }, "place of interest 12 lies at station 7 of 7"},
      {"name lengths not matching the names", [](Network& n) { n.stationNameBytes.pop_back(); }, "name lengths"},
      {"too many stations", [](Network& n) {
         n.stationNames.resize(kMaxStations + 1, u"X");
         n.stationNameBytes.resize(kMaxStations + 1, 4);
       }, "3001 stations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one damage does not hide the next and the expected text belongs
    // to this fault alone.
    Network n = Tables();
    c.damage(n);
    std::string problem;
    EXPECT_FALSE(ValidateNetwork(n, problem));
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace ruvex
