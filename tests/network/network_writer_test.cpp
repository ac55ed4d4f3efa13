// The network file writer: container layout, records, text encodings,
// connection generation and the bounds it refuses.
#include "network/network_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>

#include "fixture.h"
#include "network/network.h"
#include "network/network_file.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

using fixture::AddLine;
using fixture::FileView;
using fixture::MakeSource;
using fixture::WriteOrFail;

// Gives the bytes the writer stores for a UTF-16 text: each code unit low byte first, then a
// two-byte terminator. "AB" becomes 41 00 42 00 00 00, so sizes compared against this result
// already include the terminator.
std::vector<uint8_t> Utf16(std::u16string_view text) {
  std::vector<uint8_t> out;
  for (char16_t u : text) {
    out.push_back(uint8_t(u));
    out.push_back(uint8_t(u >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Copies n bytes without a bounds check, so the caller must know that the range lies inside the
// file.
std::vector<uint8_t> Slice(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(NetworkWriter, HeaderAndDirectory) {
  NetworkSource source = MakeSource({"One", "Two"}, "Sample City");
  source.shortName = "SampleCity";
  source.version = 0x4205;
  ASSERT_TRUE(StoredDateFromCalendar(2024, 5, 1, source.headerDate));
  source.databaseType = {'A', 'B', 'C', 'D'};
  source.databaseAttributes = 0x0008;
  AddLine(source, "L1", {"One", "Two"});
  std::vector<uint8_t> bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  FileView file{bytes};

  EXPECT_EQ(0, std::memcmp(bytes.data(), "RVex", 4));
  // Short name: narrow, NUL-filled up to offset 32.
  EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "SampleCity", 10));
  // The name field spans bytes 4 to 31. "SampleCity" takes 10 of them, which leaves 14 to 31 to be
  // zero.
  for (int i = 14; i < 32; ++i) EXPECT_EQ(0, bytes[size_t(i)]) << i;
  EXPECT_EQ(0x0008, ReadU16(bytes.data() + 32));
  EXPECT_EQ(0x4205, ReadI16(bytes.data() + 34));
  EXPECT_EQ(source.headerDate, ReadU32(bytes.data() + 36));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 60, "ABCD", 4));
  EXPECT_EQ(8, ReadU16(bytes.data() + 76));

  // Records 0..6 follow the directory in order; record 7 is empty at the end.
  EXPECT_EQ(uint32_t(kDirectoryEnd), file.RecordOffset(0));
  // Neighbouring offsets may be equal because a record can be empty: with no connections, record 3
  // has size 0.
  for (int r = 1; r < kRecordCount; ++r) EXPECT_LE(file.RecordOffset(r - 1), file.RecordOffset(r)) << r;
  EXPECT_EQ(bytes.size(), file.RecordOffset(7));
  EXPECT_EQ(uint32_t(kPropertiesSize), file.RecordSize(1));
  // "Sample City" has 11 characters. With the terminator that is 12 units, or 24 bytes, at the
  // very start of the text pool.
  EXPECT_EQ(Utf16(u"Sample City"), Slice(file.Record(0), 24));
  // Record 2 is a two-byte count followed by 5 bytes per connection. Generated changes join two
  // different lines, so a single line yields none.
  EXPECT_EQ(2u + 5 * 0, file.RecordSize(2));  // one line: no connections
  EXPECT_EQ(0u, file.RecordSize(3));
  // Two bytes for the number of line records, a 46-byte header, then a two-byte station number for
  // each of the two positions: 52 bytes.
  EXPECT_EQ(2u + 46 + 2 * 2, file.RecordSize(4));
  EXPECT_EQ(2u, ReadU16(file.Record(5)));
  EXPECT_EQ(2u, file.RecordSize(6));  // no sites
}

TEST(NetworkWriter, PropertiesRecord) {
  NetworkSource source = MakeSource({"A", "B", "C"});
  source.encodingMarker = 'U';
  source.charsetIndex = 4;
  source.changeLimit = 3;
  source.hasServiceHours = 1;
  source.hasColours = 1;
  source.gps = 1;
  source.propertiesDate = 0x12345678;
  source.description = u"First\nSecond\x1f" u"Third";
  // The last argument is the line number. Two records share number 0 and one has number 1, so the
  // line count expected below is 2 although there are three records.
  AddLine(source, "L1", {"A", "B"}, 0);
  AddLine(source, "L1", {"B", "A"}, 0);
  AddLine(source, "L2", {"B", "C"}, 1);
  std::vector<uint8_t> bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  const uint8_t* p = FileView{bytes}.Record(1);
  EXPECT_EQ('U', p[0]);
  EXPECT_EQ(4, p[1]);
  EXPECT_EQ(3, p[2]);
  EXPECT_EQ(1, p[3]);
  EXPECT_EQ(1, p[7]);
  EXPECT_EQ(2, ReadU16(p + 8));   // distinct LineNumbers, not records
  EXPECT_EQ(3, ReadU16(p + 10));  // stations
  EXPECT_EQ(0x12345678u, ReadU32(p + 12));
  EXPECT_EQ(1, p[16]);
  for (int i : {4, 5, 6}) EXPECT_EQ(0, p[i]);
  // Bytes 17 to 35 stay zero. The description starts at 36, always at the same place in the
  // record.
  for (int i = 17; i < 36; ++i) EXPECT_EQ(0, p[i]);
  std::vector<uint8_t> description = Utf16(u"First\nSecond\x1f" u"Third");
  EXPECT_EQ(description, Slice(p + 36, description.size()));

  // Announced numbers replace the counts taken from the source, so 12 and 345 are written although
  // there are still two line numbers and three stations.
  source.announcedLines = 12;
  source.announcedStations = 345;
  bytes = WriteOrFail(source);
  // The pointer has to be taken again, because the assignment to bytes replaced the contents that
  // the old one pointed into.
  p = FileView{bytes}.Record(1);
  EXPECT_EQ(12, ReadU16(p + 8));
  EXPECT_EQ(345, ReadU16(p + 10));
}

TEST(NetworkWriter, LineRecordsAndTextPool) {
  NetworkSource source = MakeSource({"X", "Y", "Z"}, "Pool");
  source.groups = {u"0Metro", u"3Pool"};  // a group whose text equals the title's rest is still its own text
  source.groups.push_back(u"Pool");
  SourceLine& first = AddLine(source, "Red", {"X", "-", "Y"}, 4);
  first.towardsStart = u"to X";
  first.towardsEnd = u"to Y";
  first.note = u"Closed in August";
  // Group 2 is the text "Pool", the same as the title. It is the case that the offset check
  // further down depends on.
  first.group = 2;
  first.kind = '{';
  first.rideTime = 9;
  first.waitTime = 12;
  // The mask has one byte per hour and starts out with all bits set, so it is cleared before two
  // hours are given their own values.
  first.serviceMask.fill(0);
  first.serviceMask[5] = 0x1F;
  first.serviceMask[23] = 0x80;
  first.red = 200;
  first.green = 10;
  first.blue = 30;
  SourceLine& second = AddLine(source, "Red", {"Y", "Z"}, 4);
  second.kind = '}';
  second.group = 0;
  std::vector<uint8_t> bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  FileView file{bytes};
  const uint8_t* pool = file.Record(0);

  EXPECT_EQ(2, ReadU16(file.Record(4)));
  // Offsets used with h count from the start of this line's record. The 46 header bytes come first
  // and the station numbers follow.
  const uint8_t* h = bytes.data() + file.LineOffset(0);
  // Reads a pool text back by joining byte pairs, low byte first, until a pair is zero. Testing
  // both bytes together matters, since a Latin character has a zero high byte: 'P' is 50 00.
  auto poolText = [&](uint16_t offset) {
    std::u16string out;
    for (const uint8_t* q = pool + offset; q[0] | q[1]; q += 2) out.push_back(char16_t(q[0] | q[1] << 8));
    return out;
  };
  EXPECT_EQ(u"Pool", poolText(0));
  EXPECT_EQ(u"Red", poolText(ReadU16(h + 0)));
  EXPECT_EQ(u"to X", poolText(ReadU16(h + 2)));
  EXPECT_EQ(u"to Y", poolText(ReadU16(h + 4)));
  EXPECT_EQ(u"Closed in August", poolText(ReadU16(h + 6)));
  // Offset 0 is where the title lies, and in a line header it also means that there is no text.
  // Sharing the title's copy would therefore make the line look as if it had no group.
  EXPECT_NE(0, ReadU16(h + 8)) << "a group text equal to the title must not take offset 0 (none)";
  EXPECT_EQ(u"Pool", poolText(ReadU16(h + 8)));
  EXPECT_EQ('{', h[10]);
  EXPECT_EQ(4, h[11]);
  EXPECT_EQ(9, h[12]);
  EXPECT_EQ(12, h[13]);
  EXPECT_EQ(0x1F, h[14 + 5]);
  EXPECT_EQ(0x80, h[14 + 23]);
  EXPECT_EQ(0, h[14 + 6]);
  // The count includes the position without a stop: X, the gap and Y make 3.
  EXPECT_EQ(3, h[38]);
  EXPECT_EQ(200, h[39]);
  EXPECT_EQ(10, h[40]);
  EXPECT_EQ(30, h[41]);
  EXPECT_EQ(0, ReadI16(h + 46));
  EXPECT_EQ(-1, ReadI16(h + 48));  // position without a stop
  EXPECT_EQ(1, ReadI16(h + 50));

  // The second record follows the first one's stations; identical names share
  // their text, empty labels and notes are 0.
  const uint8_t* h2 = bytes.data() + file.LineOffset(1);
  // Line records are packed without padding: 46 header bytes and three two-byte station numbers
  // put the second record 52 bytes after the first.
  EXPECT_EQ(h + 46 + 6, h2);
  EXPECT_EQ(ReadU16(h + 0), ReadU16(h2 + 0));
  EXPECT_EQ(0, ReadU16(h2 + 2));
  EXPECT_EQ(0, ReadU16(h2 + 4));
  EXPECT_EQ(0, ReadU16(h2 + 6));
  EXPECT_EQ(u"0Metro", poolText(ReadU16(h2 + 8)));
  EXPECT_EQ('}', h2[10]);
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(0xFF, h2[14 + hour]) << "default service runs always";
  // Station numbers end the record, which ends record 4.
  EXPECT_EQ(file.RecordOffset(5), file.LineOffset(1) + 46 + 4);
  // Text pool size: title, three groups, Red, two labels and a note, each once.
  size_t expected = 0;
  // "Pool" is listed twice because the group's text is kept apart from the title, and "3Pool"
  // counts although no line refers to it. With terminators the texts have 54 units, so the record
  // takes 108 bytes.
  for (auto t : {u"Pool", u"0Metro", u"3Pool", u"Pool", u"Red", u"to X", u"to Y", u"Closed in August"})
    expected += 2 * (std::u16string_view(t).size() + 1);
  EXPECT_EQ(expected, file.RecordSize(0));
}

// One marker and pad byte with the exact bytes they must produce. The pad byte shows up only after
// station names and only with marker 'K', as the two vectors let one compare.
struct EncodingCase {
  uint8_t marker;
  uint8_t pad;
  std::vector<uint8_t> stations;  // record 5 after its count
  std::vector<uint8_t> title;     // record 0
};

TEST(NetworkWriter, TextEncodings) {
  // The stations are "Été" and "AB" and the title is "Opéra". 'U' takes two bytes per character.
  // '0', 0 and 'K' take one, and 'K' also puts the pad byte after the NUL of each station name,
  // even when that byte is 0, but not after the title.
  const std::vector<EncodingCase> cases = {
      {'U', 0, {0xC9, 0, 't', 0, 0xE9, 0, 0, 0, 'A', 0, 'B', 0, 0, 0}, {'O', 0, 'p', 0, 0xE9, 0, 'r', 0, 'a', 0, 0, 0}},
      {'0', 0, {0xC9, 't', 0xE9, 0, 'A', 'B', 0}, {'O', 'p', 0xE9, 'r', 'a', 0}},
      {0, 0, {0xC9, 't', 0xE9, 0, 'A', 'B', 0}, {'O', 'p', 0xE9, 'r', 'a', 0}},
      {'K', 0x7F, {0xC9, 't', 0xE9, 0, 0x7F, 'A', 'B', 0, 0x7F}, {'O', 'p', 0xE9, 'r', 'a', 0}},
      {'K', 0, {0xC9, 't', 0xE9, 0, 0, 'A', 'B', 0, 0}, {'O', 'p', 0xE9, 'r', 'a', 0}},
  };
  // The narrow cases expect É as C9 and é as E9, which holds in this code page. With another one
  // the comparisons below would mean nothing, so the test stops here.
  ASSERT_EQ("windows-1252", AnsiCodePage());
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "marker " << int(c.marker) << " pad " << int(c.pad));
    // The names are UTF-8 spelled as byte escapes: C3 89 is É and C3 A9 is é, so the result does
    // not depend on the source file's encoding.
    NetworkSource source = MakeSource({"\xC3\x89t\xC3\xA9", "AB"}, "Op\xC3\xA9ra");
    source.shortName = "Opera";
    source.encodingMarker = c.marker;
    source.padByte = c.pad;
    std::vector<uint8_t> bytes = WriteOrFail(source);
    ASSERT_FALSE(bytes.empty());
    FileView file{bytes};
    EXPECT_EQ(c.marker, file.Record(1)[0]);
    EXPECT_EQ(2, ReadU16(file.Record(5)));
    // Skips the two-byte station count, so the rest of the record is compared in full and a stray
    // byte at its end would show.
    EXPECT_EQ(c.stations, Slice(file.Record(5) + 2, file.RecordSize(5) - 2));
    EXPECT_EQ(c.title, Slice(file.Record(0), file.RecordSize(0)));
  }
}

TEST(NetworkWriter, NarrowTextsFollowTheCodePage) {
  // One station with three Cyrillic letters, which windows-1252 does not have. The source names no
  // code page here, so the device's own is used.
  NetworkSource source = MakeSource({"\xD0\x9C\xD0\xB8\xD1\x80"}, "City");  // "Мир"
  source.encodingMarker = '0';
  std::string error;
  // A refused write returns an empty vector and puts the reason in error. The message has to name
  // both the code page and the station, so that the text at fault can be found.
  EXPECT_TRUE(WriteNetworkFile(source, &error).empty());
  EXPECT_NE(std::string::npos, error.find("cannot be written in the code page windows-1252")) << error;
  EXPECT_NE(std::string::npos, error.find("station 0")) << error;

  source.codePage = "windows-1251";
  std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  // With windows-1251 each letter fits in one byte: CC, E8, F0 and the terminator. The 2 skips the
  // station count.
  EXPECT_EQ((std::vector<uint8_t>{0xCC, 0xE8, 0xF0, 0}), Slice(FileView{bytes}.Record(5) + 2, 4));
  EXPECT_EQ("windows-1252", AnsiCodePage()) << "the device code page is restored after the write";

  source.codePage = "no-such-page";
  EXPECT_TRUE(WriteNetworkFile(source, &error).empty());
  EXPECT_NE(std::string::npos, error.find("unknown code page")) << error;
  // The device code page must be unchanged after a refused write as well, not just after a
  // successful one.
  EXPECT_EQ("windows-1252", AnsiCodePage());

  // UTF-16 carries every character.
  source.codePage.clear();
  // The same name that was refused above is now accepted, with no code page given.
  source.encodingMarker = 'U';
  EXPECT_FALSE(WriteNetworkFile(source, &error).empty()) << error;
}

TEST(NetworkWriter, SitesWithAndWithoutNames) {
  NetworkSource source = MakeSource({"S0", "S1", "S2", "S3"});
  AddLine(source, "L", {"S0", "S1", "S2", "S3"});
  // Given in descending order on purpose; the file holds the stations in ascending order.
  source.sites = {{3, std::nullopt}, {1, std::nullopt}};
  std::vector<uint8_t> bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  FileView file{bytes};
  // Nameless: the count and the ascending stations, ending with the file.
  EXPECT_EQ((std::vector<uint8_t>{0, 2, 0, 1, 0, 3}), Slice(file.Record(6), file.RecordSize(6)));
  // Two bytes for the count and two for each of the two stations make 6, and nothing follows them.
  EXPECT_EQ(bytes.size(), file.RecordOffset(6) + 6);

  // One name is enough to add the offset table, and places without a name then need an entry too.
  // Station 0 and station 3 share the text "Tower".
  source.sites = {{3, u"Tower"}, {1, std::nullopt}, {2, u"Park"}, {0, u"Tower"}};
  bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  FileView named{bytes};
  // Numbers in this record have the high byte first, unlike the other records. Name offsets count
  // from the end of the table: "Tower" is at 0 and fills 12 bytes, so "Park" is at 12, and station
  // 3 points back to 0.
  std::vector<uint8_t> expected = {0, 4, 0, 0, 0, 1, 0, 2, 0, 3,  // stations ascending
                                   0, 0, 0xFF, 0xFF, 0, 12, 0, 0}; // name offsets; 0xFFFF = no name
  std::vector<uint8_t> tower = Utf16(u"Tower"), park = Utf16(u"Park");
  expected.insert(expected.end(), tower.begin(), tower.end());
  expected.insert(expected.end(), park.begin(), park.end());
  EXPECT_EQ(expected, Slice(named.Record(6), named.RecordSize(6)));
  EXPECT_EQ(bytes.size(), named.RecordOffset(6) + expected.size());
}

// The connections of a written file as (owner, fromIndex, toLine, toIndex,
// walk, fromStation, toStation); owner -1 = station link.
using Stored = std::tuple<int, int, int, int, int, int, int>;
// Joins what the file keeps in three places: the ranges in the line headers tell the owner, record
// 2 holds positions and walking time, and record 3 holds the two stations.
std::vector<Stored> StoredConnections(const std::vector<uint8_t>& bytes) {
  FileView file{bytes};
  int n = ReadU16(file.Record(2));
  int lines = ReadU16(file.Record(4));
  // Connections start without an owner. Those that no line's range covers keep -1, and that is how
  // station links are recognised.
  std::vector<int> owner(size_t(n), -1);
  for (int k = 0; k < lines; ++k) {
    const uint8_t* h = bytes.data() + file.LineOffset(k);
    // The range is half-open: the number at 42 is the first connection of the line, the one at 44
    // is one past its last.
    for (int c = ReadI16(h + 42); c < ReadI16(h + 44); ++c) owner[size_t(c)] = k;
  }
  std::vector<Stored> out;
  for (int c = 0; c < n; ++c) {
    // A connection takes 5 bytes in record 2 and 4 in record 3, under the same number in both. In
    // record 2 the target line (byte 1) comes before the starting position (byte 2), so the tuple
    // swaps them.
    const uint8_t* a = file.Record(2) + 2 + 5 * c;
    const uint8_t* b = file.Record(3) + 4 * c;
    out.emplace_back(owner[size_t(c)], a[2], a[1], a[3], a[4], ReadI16(b), ReadI16(b + 2));
  }
  return out;
}

TEST(NetworkWriter, GeneratesConnectionsAtSharedStations) {
  // Stations: A0 B1 C2 D3 E4. Line 0: A B C; line 1: D B E B (B twice);
  // line 2: C - E.
  NetworkSource source = MakeSource({"A", "B", "C", "D", "E"});
  // Differs from no default visible in the other tests; it is set here so that the walking times
  // below follow from this test alone.
  source.changeWalkTime = 18;
  AddLine(source, "L0", {"A", "B", "C"});
  AddLine(source, "L1", {"D", "B", "E", "B"});
  AddLine(source, "L2", {"C", "-", "E"});
  std::vector<uint8_t> bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  const std::vector<Stored> expected = {
      {0, 1, 1, 1, 18, 1, 1}, {0, 1, 1, 3, 18, 1, 1}, {0, 2, 2, 0, 18, 2, 2},  // line 0
      {1, 1, 0, 1, 18, 1, 1}, {1, 2, 2, 2, 18, 4, 4}, {1, 3, 0, 1, 18, 1, 1},  // line 1
      {2, 0, 0, 2, 18, 2, 2}, {2, 2, 1, 2, 18, 4, 4},                          // line 2
  };
  EXPECT_EQ(expected, StoredConnections(bytes));
  // connFirst / connEnd of each line.
  FileView file{bytes};
  // The ranges adjoin: 0 to 3, 3 to 6 and 6 to 8 cover the eight connections without a gap.
  EXPECT_EQ(0, ReadI16(bytes.data() + file.LineOffset(0) + 42));
  EXPECT_EQ(3, ReadI16(bytes.data() + file.LineOffset(0) + 44));
  EXPECT_EQ(3, ReadI16(bytes.data() + file.LineOffset(1) + 42));
  EXPECT_EQ(6, ReadI16(bytes.data() + file.LineOffset(1) + 44));
  EXPECT_EQ(6, ReadI16(bytes.data() + file.LineOffset(2) + 42));
  EXPECT_EQ(8, ReadI16(bytes.data() + file.LineOffset(2) + 44));

  // No connections or walks were given by hand, so nothing is left once the generated ones are
  // switched off.
  source.generateConnections = false;
  EXPECT_TRUE(StoredConnections(WriteOrFail(source)).empty());
}

TEST(NetworkWriter, ConnectionRulesExplicitConnectionsAndLinks) {
  NetworkSource source = MakeSource({"A", "B", "C", "D", "E", "F"});
  AddLine(source, "L0", {"A", "B", "C"});
  AddLine(source, "L1", {"D", "B", "C"});
  AddLine(source, "L2", {"C", "E"});
  // Every change at B takes 30; then nothing from L1 to L0; then L1 -> L0 at C
  // again with 6. Later rules win.
  source.rules.push_back(ConnectionRule{-1, -1, 1, false, 30});
  // A rule has a direction: L0 to L1 at B stays, with 30, while L1 to L0 disappears at B. It has
  // to stand before the next rule, which would otherwise be undone at C.
  source.rules.push_back(ConnectionRule{1, 0, -1, true, 0});
  source.rules.push_back(ConnectionRule{1, 0, 2, false, 6});
  // The end of L0 runs on as L2 (same vehicle) replacing the generated change,
  // and a continuation from L2's end to L1's start is added.
  source.connections.push_back(SourceConnection{0, 2, 2, 0, 0});
  // The two ends may be different stations: L2 ends at E (4) and L1 starts at D (3). Such a
  // connection is never generated, so this one is added and replaces nothing.
  source.connections.push_back(SourceConnection{2, 1, 1, 0, 0});
  // A walk from F (no line) to every position at C, one to E on L2 only, and
  // a link given by position.
  source.walks.push_back(SourceWalk{5, 2, -1, 24});
  // The third field limits the walk to one line record; -1 in the walk above means any line. C is
  // at L0 position 2, L1 position 2 and L2 position 0, so that walk becomes three links and this
  // one a single link.
  source.walks.push_back(SourceWalk{5, 4, 2, 12});
  source.stationLinks.push_back(SourceStationLink{0, 1, 0, 7});
  std::vector<uint8_t> bytes = WriteOrFail(source);
  ASSERT_FALSE(bytes.empty());
  // Links have no starting position and carry 255 there. They follow the line connections, first
  // the walks in the order given, then the links given by position.
  const std::vector<Stored> expected = {
      {0, 1, 1, 1, 30, 1, 1}, {0, 2, 1, 2, 18, 2, 2}, {0, 2, 2, 0, 0, 2, 2},  // L0
      {1, 2, 0, 2, 6, 2, 2},  {1, 2, 2, 0, 18, 2, 2},                         // L1
      {2, 0, 0, 2, 18, 2, 2}, {2, 0, 1, 2, 18, 2, 2}, {2, 1, 1, 0, 0, 4, 3},  // L2
      {-1, 255, 0, 2, 24, 5, 2}, {-1, 255, 1, 2, 24, 5, 2}, {-1, 255, 2, 0, 24, 5, 2},  // walk F -> C
      {-1, 255, 2, 1, 12, 5, 4},                                                        // walk F -> E on L2
      {-1, 255, 1, 0, 7, 0, 3},                                                         // link A -> L1 pos 0
  };
  EXPECT_EQ(expected, StoredConnections(bytes));
  // Station links lie after the last line's connEnd.
  FileView file{bytes};
  // The lines own 3 + 2 + 3 = 8 connections. The five links after them bring the total in record 2
  // to 13.
  EXPECT_EQ(8, ReadI16(bytes.data() + file.LineOffset(2) + 44));
  EXPECT_EQ(13, ReadU16(file.Record(2)));
}

TEST(NetworkWriter, CircleLineConnectsAtBothEnds) {
  NetworkSource source = MakeSource({"Hub", "P", "Q"});
  // Hub is both the first and the last stop, so it is served at positions 0 and 3.
  AddLine(source, "Circle", {"Hub", "P", "Q", "Hub"}).kind = ' ';
  AddLine(source, "Spoke", {"Hub", "Q"});
  std::vector<uint8_t> bytes = WriteOrFail(source);
  // Both Hub positions count as separate stops: the spoke gets a change to 0 and one to 3, and the
  // circle one from each. No change is made between the circle's own two ends.
  const std::vector<Stored> expected = {
      {0, 0, 1, 0, 18, 0, 0}, {0, 2, 1, 1, 18, 2, 2}, {0, 3, 1, 0, 18, 0, 0},
      {1, 0, 0, 0, 18, 0, 0}, {1, 0, 0, 3, 18, 0, 0}, {1, 1, 0, 2, 18, 2, 2},
  };
  EXPECT_EQ(expected, StoredConnections(bytes));
}

// A source that breaks one bound and a part of the message it must cause. The change is a plain
// function pointer, so the lambdas used for it cannot capture anything.
struct RefusedCase {
  const char* name;
  void (*make)(NetworkSource&);
  const char* message;
};

TEST(NetworkWriter, RefusesSourcesBeyondTheFormat) {
  const RefusedCase cases[] = {
      {"257 line records",
       [](NetworkSource& s) {
         // One more than a single byte can number: a connection stores its target line in one
         // byte, which reaches from 0 to 255.
         for (int i = 0; i < 257; ++i) AddLine(s, "L", {"A", "B"}, 0);
       },
       "257 line records; at most 256"},
      {"3001 stations",
       [](NetworkSource& s) {
         // The source already has two stations, so counting from 2 to 3000 adds 2999 and makes
         // 3001.
         for (int i = 2; i < 3001; ++i) s.stations.push_back(u"S" + FromUtf8(std::to_string(i)));
       },
       "3001 stations; at most 3000"},
      {"51 groups",
       [](NetworkSource& s) {
         for (int i = 0; i < 51; ++i) {
           s.groups.push_back(u"0G" + FromUtf8(std::to_string(i)));
           // The new group is used by a line at once, so the number of groups is the thing refused
           // and not a group without a line.
           AddLine(s, "L", {"A", "B"}).group = i;
         }
       },
       "51 groups; at most 50"},
      {"256 positions",
       [](NetworkSource& s) { AddLine(s, "Long", {}).stations.assign(256, 0); },
       "256 positions; at most 255"},
      {"32768 connections",
       [](NetworkSource& s) {
         AddLine(s, "L", {"A", "B"});
         // A single line generates no changes, so the links alone make up the number. 32767 is
         // also the largest value that the signed 16-bit ranges in the line headers can hold.
         for (int i = 0; i < 32768; ++i) s.stationLinks.push_back(SourceStationLink{0, 0, 1, 6});
       },
       "32768 connections and station links; at most 32767"},
      {"text pool",
       [](NetworkSource& s) {
         // With 200 lines that all serve A and B, the generated changes would number 200 * 199 * 2
         // = 79600 and pass the connection limit, hiding the text pool message that this case is
         // after.
         s.generateConnections = false;
         // The names have 181 to 183 characters and all differ, so none can be shared. At two
         // bytes per character, with terminators, they need 73380 bytes, more than a 16-bit offset
         // can reach.
         for (int i = 0; i < 200; ++i) AddLine(s, std::string(180, 'a') + std::to_string(i), {"A", "B"});
       },
       "more than 65535 bytes"},
      {"description",
       [](NetworkSource& s) { s.description = WideText(1000, u'x'); },
       "the description needs 2002 bytes; at most 2000"},
      {"short name", [](NetworkSource& s) { s.shortName = std::string(28, 'n'); }, "longer than 27 bytes"},
      {"group index", [](NetworkSource& s) { AddLine(s, "L", {"A", "B"}).group = 0; }, "refers to group 0"},
      {"connection position",
       [](NetworkSource& s) {
         // L has positions 0 and 1, so 2 is the first index past its end.
         AddLine(s, "L", {"A", "B"});
         AddLine(s, "M", {"B", "A"});
         s.connections.push_back(SourceConnection{0, 2, 1, 0, 0});
       },
       "position 2 of line record 0 \"L\", which has 2 positions"},
      {"connection line",
       [](NetworkSource& s) {
         // Only line record 0 exists. The target line is invalid before its position can be looked
         // at.
         AddLine(s, "L", {"A", "B"});
         s.connections.push_back(SourceConnection{0, 0, 3, 0, 0});
       },
       "refers to line record 3"},
      {"walk to an unserved station",
       [](NetworkSource& s) {
         // C becomes station 2 and exists, but no line stops there. A walk is stored as links to
         // line positions, so there would be nothing to link to.
         AddLine(s, "L", {"A", "B"});
         s.stations.push_back(u"C");
         s.walks.push_back(SourceWalk{0, 2, -1, 6});
       },
       "where no line stops"},
      {"site station", [](NetworkSource& s) { s.sites.push_back({7, std::nullopt}); }, "place 0 lies at station 7"},
      {"empty station name", [](NetworkSource& s) { s.stations.push_back(u""); }, "has no name"},
      {"NUL in a text", [](NetworkSource& s) { s.title = WideText(u"a\0b", 3); }, "NUL"},
      {"version -1", [](NetworkSource& s) { s.version = -1; }, "the format version -1 is not one the program reads"},
      {"version too new", [](NetworkSource& s) { s.version = 0x5000; }, "not one the program reads"},
      {"long station name",
       [](NetworkSource& s) {
         // Two bytes per character make 512 characters too long; in a narrow encoding the same
         // name would fit.
         s.encodingMarker = 'U';
         s.stations[1] = WideText(512, u'n');  // 1026 bytes with its terminator
       },
       "station 1 \"nnn"},
      {"long place name",
       [](NetworkSource& s) {
         // One byte per character: 1024 characters and the terminator need 1025 bytes, one too
         // many.
         s.encodingMarker = '0';
         s.sites.push_back({0, WideText(1024, u'p')});
       },
       "the name needs more than 1024 bytes"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new source for each case, so that no earlier change can be the reason for a refusal.
    NetworkSource source = MakeSource({"A", "B"});
    c.make(source);
    std::string error;
    EXPECT_TRUE(WriteNetworkFile(source, &error).empty());
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
  }
}

TEST(NetworkWriter, AcceptsSourcesAtTheBounds) {
  NetworkSource source = MakeSource({"A", "B"});
  for (int i = 0; i < 256; ++i) AddLine(source, "L", {"A", "B"}, 0);
  // Replaces the two positions of the first line with 255, the most that are allowed. They all
  // stop at station 0.
  source.lines[0].stations.assign(255, 0);
  // The longest names: 511 UTF-16 units and the terminator fill 1024 bytes.
  source.encodingMarker = 'U';
  // Names 0 and 1 replace the two stations from MakeSource and the others are appended, which
  // gives exactly 3000. At 1024 bytes each, the names alone take 3,072,000 bytes.
  for (int i = 0; i < 3000; ++i) {
    WideText name = u"S" + FromUtf8(std::to_string(i));
    // Fills the name up to 511 units. The number stays at the front, so the names remain distinct.
    name.resize(511, u'x');
    if (i < 2)
      source.stations[size_t(i)] = name;
    else
      source.stations.push_back(name);
  }
  for (int i = 0; i < 50; ++i) {
    source.groups.push_back(u"0G" + FromUtf8(std::to_string(i)));
    source.lines[size_t(i)].group = i;
  }
  // 999 characters and the terminator are 1000 units, which fill the 2000 bytes of the description
  // exactly.
  source.description = WideText(999, u'x');
  source.shortName = std::string(27, 'n');
  // The links below use up the whole allowance of 32767, so a single generated change would be
  // refused.
  source.generateConnections = false;
  for (int i = 0; i < 32767; ++i) source.stationLinks.push_back(SourceStationLink{0, 1, 1, 6});
  std::string error;
  std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  FileView file{bytes};
  EXPECT_EQ(256, ReadU16(file.Record(4)));
  EXPECT_EQ(3000, ReadU16(file.Record(5)));
  EXPECT_EQ(32767, ReadU16(file.Record(2)));
  EXPECT_EQ(255, bytes[file.LineOffset(0) + 38]);
  // The description block starts at byte 36 of the record, and its last unit lies at bytes 1998
  // and 1999 of the block.
  EXPECT_EQ(0, file.Record(1)[36 + 1998]);  // the description's terminator ends the block
  EXPECT_EQ(0, file.Record(1)[36 + 1999]);
  // Even this file stays within the size the readers accept.
  EXPECT_LE(bytes.size(), kMaxNetworkFileBytes);
  // The source is large enough for the limit above to be a real test; a small file would pass it
  // whatever the writer did.
  EXPECT_GT(bytes.size(), kMaxNetworkFileBytes / 2);
}

TEST(NetworkWriter, StoredDateFromCalendar) {
  struct Case {
    int y, m, d;
    bool ok;
    uint32_t stored;
  };
  // Dates are seconds from a fixed value for 1 January 1970, with 86400 for each day. 1 March 1970
  // is day 31 + 28 = 59. 6 February 2040 gives 4294940400, which is 26895 below the 32-bit
  // maximum, so the next day no longer fits.
  const Case cases[] = {
      {1970, 1, 1, true, 2082841200u},
      {1970, 3, 1, true, 2082841200u + 59 * 86400u},
      {1972, 2, 29, true, 2082841200u + (365 + 365 + 59) * 86400u},
      {1972, 3, 1, true, 2082841200u + (365 + 365 + 60) * 86400u},
      {2024, 5, 1, true, 2082841200u + 19844u * 86400u},
      {2040, 2, 6, true, 2082841200u + 25603u * 86400u},
      {2040, 2, 7, false, 0},  // beyond 32 bits
      {1973, 2, 29, false, 0},
      {1969, 12, 31, false, 0},
      {2000, 13, 1, false, 0},
      {2000, 4, 31, false, 0},
      {2000, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    uint32_t stored = 0;
    EXPECT_EQ(c.ok, StoredDateFromCalendar(c.y, c.m, c.d, stored));
    // For a refused date only the return value is checked; what is left in stored is not part of
    // the test.
    if (c.ok) {
      EXPECT_EQ(c.stored, stored);
    }
  }
}

// The stored order of connections against a plain stable sort: each line's
// connections by fromIndex, toLine and toIndex, of one key only the last
// given (generated ones come before those given), then the walks expanded
// in line and position order. Random sources, small ones and ones whose
// lines and positions are too many for the keys to pack into 32 bits.
TEST(NetworkWriter, ConnectionOrderMatchesAPlainStableSort) {
  using Fields = std::tuple<int, int, int, int, int, int, int>;
  // Turns a connection into a tuple of its seven fields, so that whole lists can be compared with
  // one check.
  auto fields = [](const WrittenConnection& c) {
    return Fields{c.owner, c.fromIndex, c.toLine, c.toIndex, c.walkTime, c.fromStation, c.toStation};
  };
  // The fixed seed makes a failing round come out the same on the next run.
  std::mt19937 random(20261225);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every tenth round, from 9 to 299, is a wide one: 30 of the 300.
    const bool wide = round % 10 == 9;
    NetworkSource source;
    const int stations = wide ? 1500 : 2 + int(random() % 30);
    for (int x = 0; x < stations; ++x) source.stations.push_back(u"S" + std::u16string(1, char16_t(u'A' + x % 26)));
    const int lines = wide ? 300 : 1 + int(random() % 12);
    for (int k = 0; k < lines; ++k) {
      SourceLine line;
      // Wide rounds have 250 to 309 positions on 300 lines, more than a file can hold.
      // BuildConnections is called directly here and must still put them in order.
      const int positions = wide ? 250 + int(random() % 60) : 1 + int(random() % 8);
      // About one position in six has no stop. The condition is evaluated first, so a station is
      // drawn only when one is needed.
      for (int j = 0; j < positions; ++j) line.stations.push_back(random() % 6 ? int16_t(random() % unsigned(stations)) : kNoStop);
      source.lines.push_back(line);
    }
    source.generateConnections = !wide && random() % 2;  // generated ones on a wide source would be too many
    source.changeWalkTime = 7;
    // Picks from all positions of a line, including those without a stop, so a given connection
    // may start or end at one.
    auto anyPosition = [&](int& line, int& index) {
      line = int(random() % unsigned(lines));
      index = int(random() % source.lines[size_t(line)].stations.size());
    };
    const int given = int(random() % 60);
    for (int n = 0; n < given; ++n) {
      SourceConnection c;
      anyPosition(c.fromLine, c.fromIndex);
      anyPosition(c.toLine, c.toIndex);
      // The first connection has no predecessor to copy, which is why n is tested first. The
      // walking time is drawn afterwards, so the repeated key usually carries a different one.
      if (n > 0 && random() % 4 == 0) {  // a key given twice: the later one stays
        c.fromLine = source.connections.back().fromLine;
        c.fromIndex = source.connections.back().fromIndex;
        c.toLine = source.connections.back().toLine;
        c.toIndex = source.connections.back().toIndex;
      }
      c.walkTime = uint8_t(random() % 200);
      source.connections.push_back(c);
    }
    // Walks to stations that some line serves.
    for (int n = int(random() % 4); n-- > 0;) {
      const SourceLine& line = source.lines[random() % unsigned(lines)];
      // Taking the target from a line's own positions makes sure that it is served. If a position
      // without a stop is drawn, the walk is left out, so a round may have fewer walks than it
      // drew.
      const int16_t to = line.stations[random() % line.stations.size()];
      if (to != kNoStop) source.walks.push_back({int(random() % unsigned(stations)), to, -1, uint8_t(random() % 50)});
    }

    // The plain reading.
    // Keys in full: toLine and the indexes as ints, not as the bytes stored.
    struct Given {
      WrittenConnection c;
      std::tuple<int, int, int, int> key;
    };
    std::vector<Given> all;
    // Builds the expected record, cut down to bytes where the result holds bytes, and looks up
    // both stations from the positions.
    auto make = [&](int a, int i, int b, int j, uint8_t walk) {
      WrittenConnection c;
      c.owner = a;
      c.fromIndex = uint8_t(i);
      c.toLine = uint8_t(b);
      c.toIndex = uint8_t(j);
      c.walkTime = walk;
      c.fromStation = source.lines[size_t(a)].stations[size_t(i)];
      c.toStation = source.lines[size_t(b)].stations[size_t(j)];
      all.push_back({c, {a, i, b, j}});
    };
    // Tries all pairs of positions at a station, which is slow but easy to check by eye. The order
    // it produces them in does not matter, since the sort follows and no two of them have the same
    // key.
    if (source.generateConnections) {
      for (int x = 0; x < stations; ++x) {
        for (int a = 0; a < lines; ++a) {
          for (size_t i = 0; i < source.lines[size_t(a)].stations.size(); ++i) {
            if (source.lines[size_t(a)].stations[i] != x) continue;
            for (int b = 0; b < lines; ++b) {
              for (size_t j = 0; j < source.lines[size_t(b)].stations.size(); ++j) {
                // A line is never joined with itself, even where it stops twice at the station.
                // The 7 is the source's changeWalkTime set above.
                if (a != b && source.lines[size_t(b)].stations[j] == x) make(a, int(i), b, int(j), 7);
              }
            }
          }
        }
      }
    }
    // The given ones have to be appended after the generated ones: the stable sort keeps that
    // order among equal keys, and this is what lets a given connection win.
    for (const SourceConnection& c : source.connections) make(c.fromLine, c.fromIndex, c.toLine, c.toIndex, c.walkTime);
    auto key = [](const Given& g) { return g.key; };
    std::stable_sort(all.begin(), all.end(), [&](const Given& x, const Given& y) { return key(x) < key(y); });
    std::vector<Fields> expected;
    std::vector<int> expectedEnd(size_t(lines), 0);
    for (size_t k = 0; k < all.size(); ++k) {
      // Skips an entry while the next one has the same key, so the last of a run remains. A
      // generated 7 followed by given times 40 and 55 leaves 55.
      if (k + 1 < all.size() && key(all[k + 1]) == key(all[k])) continue;
      expected.push_back(fields(all[k].c));
      // Overwritten with each connection of the line, so in the end it is one past the line's
      // last.
      expectedEnd[size_t(all[k].c.owner)] = int(expected.size());
    }
    // A line without connections still has 0 here and takes over the end of the line before it: 3,
    // 0, 5 becomes 3, 3, 5. Its range is then empty but in the right place.
    for (int k = 1; k < lines; ++k) expectedEnd[size_t(k)] = std::max(expectedEnd[size_t(k)], expectedEnd[size_t(k) - 1]);
    for (const SourceWalk& w : source.walks) {
      for (int k = 0; k < lines; ++k) {
        for (size_t j = 0; j < source.lines[size_t(k)].stations.size(); ++j) {
          if (source.lines[size_t(k)].stations[j] != w.toStation) continue;
          // Walks are appended after the line ends were recorded, so they lie in no line's range.
          // Line and position are cut to a byte as in the stored form.
          expected.push_back({-1, 255, int(uint8_t(k)), int(uint8_t(j)), w.walkTime, w.fromStation, w.toStation});
        }
      }
    }

    std::vector<WrittenConnection> out;
    std::vector<int> lineFirst, lineEnd;
    std::string error;
    ASSERT_TRUE(BuildConnections(source, out, lineFirst, lineEnd, error)) << error;
    std::vector<Fields> got;
    for (const WrittenConnection& c : out) got.push_back(fields(c));
    EXPECT_EQ(expected, got);
    EXPECT_EQ(expectedEnd, lineEnd);
    // Each line must begin where the one before it ends, including lines that own nothing.
    for (int k = 1; k < lines; ++k) EXPECT_EQ(lineEnd[size_t(k) - 1], lineFirst[size_t(k)]);
  }
}

// Connections given mostly in stored order, as the transit import gives
// them: all in key order, or in key order up to a point and then a few out
// of it, keys given twice on both sides of that point (the later stays),
// against a plain stable sort of the given ones. Then the file written with
// connections built before is the writer's own, and connections that do not
// fit the source's lines are refused.
TEST(NetworkWriter, ConnectionsGivenInStoredOrderAndBuiltBefore) {
  using Fields = std::tuple<int, int, int, int, int, int, int>;
  auto fields = [](const WrittenConnection& c) {
    return Fields{c.owner, c.fromIndex, c.toLine, c.toIndex, c.walkTime, c.fromStation, c.toStation};
  };
  // The order of connections and also their identity: two with the same four numbers are the same
  // connection, whatever their walking times.
  auto key = [](const SourceConnection& c) { return std::tuple{c.fromLine, c.fromIndex, c.toLine, c.toIndex}; };
  std::mt19937 random(20261226);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    NetworkSource source;
    const int stations = 2 + int(random() % 20);
    for (int x = 0; x < stations; ++x) source.stations.push_back(u"S" + std::u16string(1, char16_t(u'A' + x)));
    const int lines = 1 + int(random() % 10);
    for (int k = 0; k < lines; ++k) {
      SourceLine line;
      // Unlike in the test above, all positions have a stop here.
      for (int j = 1 + int(random() % 8); j > 0; --j) line.stations.push_back(int16_t(random() % unsigned(stations)));
      source.lines.push_back(line);
    }
    source.generateConnections = false;
    for (int n = int(random() % 50); n > 0; --n) {
      SourceConnection c;
      c.fromLine = int(random() % unsigned(lines));
      c.fromIndex = int(random() % source.lines[size_t(c.fromLine)].stations.size());
      c.toLine = int(random() % unsigned(lines));
      c.toIndex = int(random() % source.lines[size_t(c.toLine)].stations.size());
      c.walkTime = uint8_t(random() % 200);
      source.connections.push_back(c);
    }
    // A stable sort, so that connections with equal keys stay in the order they were drawn and the
    // last one drawn is still the one that counts.
    std::stable_sort(source.connections.begin(), source.connections.end(),
                     [&](const SourceConnection& x, const SourceConnection& y) { return key(x) < key(y); });
    // A tail out of order: some repeat keys of the sorted part (and so
    // replace them), some are new.
    const size_t sorted = source.connections.size();
    // Every third round has no tail and is in order throughout. The others add one to six
    // connections after the sorted part.
    for (int n = round % 3 == 0 ? 0 : 1 + int(random() % 6); n > 0; --n) {
      SourceConnection c = sorted && random() % 2 ? source.connections[random() % sorted] : source.connections.empty()
                               ? SourceConnection{0, 0, 0, 0, 1} : source.connections[random() % source.connections.size()];
      if (random() % 3 == 0) c.toIndex = int(random() % source.lines[size_t(c.toLine)].stations.size());
      // The sorted part has times from 0 to 199 and the tail from 200 to 249, so the result shows
      // which of two equal keys was kept.
      c.walkTime = uint8_t(200 + random() % 50);
      source.connections.push_back(c);
    }
    std::vector<SourceConnection> all = source.connections;
    std::stable_sort(all.begin(), all.end(), [&](const SourceConnection& x, const SourceConnection& y) { return key(x) < key(y); });
    std::vector<Fields> expected;
    for (size_t n = 0; n < all.size(); ++n) {
      if (n + 1 < all.size() && key(all[n + 1]) == key(all[n])) continue;
      const SourceConnection& c = all[n];
      expected.push_back({c.fromLine, c.fromIndex, c.toLine, c.toIndex, c.walkTime,
                          source.lines[size_t(c.fromLine)].stations[size_t(c.fromIndex)],
                          source.lines[size_t(c.toLine)].stations[size_t(c.toIndex)]});
    }
    BuiltConnections built;
    std::string error;
    ASSERT_TRUE(BuildConnections(source, built.list, built.lineFirst, built.lineEnd, error)) << error;
    std::vector<Fields> got;
    for (const WrittenConnection& c : built.list) got.push_back(fields(c));
    EXPECT_EQ(expected, got);
    for (int k = 0; k < lines; ++k) {
      // The range of a line must hold connections of that line and no others.
      for (int n = built.lineFirst[size_t(k)]; n < built.lineEnd[size_t(k)]; ++n) EXPECT_EQ(k, built.list[size_t(n)].owner);
    }
    // Handing over connections built earlier must not change a byte of the file.
    EXPECT_EQ(WriteNetworkFile(source), WriteNetworkFile(source, built));
  }

  NetworkSource source = MakeSource({"A", "B", "C"});
  AddLine(source, "One", {"A", "B"});
  AddLine(source, "Two", {"B", "C"});
  BuiltConnections built;
  std::string error;
  ASSERT_TRUE(BuildConnections(source, built.list, built.lineFirst, built.lineEnd, error)) << error;
  // The lines meet at B, position 1 of "One" and position 0 of "Two", which gives one change in
  // each direction. The ranges are 0 to 1 and 1 to 2.
  ASSERT_EQ(2u, built.list.size());
  // The unchanged connections have to be accepted first; otherwise the refusals below could have
  // another cause.
  ASSERT_FALSE(WriteNetworkFile(source, built).empty());
  struct Case {
    const char* name;
    void (*spoil)(BuiltConnections&);
  };
  // Each case breaks one thing. A start of 2 for the second line leaves connection 1 in no range,
  // an end of 3 passes the list's two entries, and both lines and positions are numbered 0 and 1,
  // so 2 does not exist.
  const Case cases[] = {
      {"a line missing", [](BuiltConnections& b) { b.lineFirst.pop_back(); }},
      {"ranges apart", [](BuiltConnections& b) { b.lineFirst[1] = 2; }},
      {"a range past the end", [](BuiltConnections& b) { b.lineEnd[1] = 3; }},
      {"to a line that does not exist", [](BuiltConnections& b) { b.list[0].toLine = 2; }},
      {"to a position that does not exist", [](BuiltConnections& b) { b.list[1].toIndex = 2; }},
      {"from a position that does not exist", [](BuiltConnections& b) { b.list[0].fromIndex = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, so that one case's damage does not carry over to the next.
    BuiltConnections spoilt = built;
    c.spoil(spoilt);
    EXPECT_TRUE(WriteNetworkFile(source, spoilt, &error).empty());
    EXPECT_EQ("the connections given do not fit the network's lines", error);
  }
}

}  // namespace
}  // namespace ruvex
