// Written networks read back by the loader: every table the loader fills
// must hold what the source said, in every text encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "fixture.h"
#include "network/network.h"
#include "network/network_file.h"
#include "network/network_source_toml.h"
#include "network/network_summary.h"
#include "network/network_writer.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

// The loaded network lives in the global net, so it is reset before a test as well as after it.
// Narrow texts depend on the code page in force; windows-1252 holds the accented letters used
// below, such as é, in one byte.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetNetwork();
    SetAnsiCodePage("windows-1252");
  }
  void TearDown() override { ResetNetwork(); }
};

// Gives the form in which a loaded description is expected: a line feed or the character 0x1F
// becomes CR LF, and breaks that come before any other character are dropped. "\nA\nB" thus
// becomes "A", CR LF, "B".
WideText WithCrLf(const WideText& text) {
  WideText out;
  for (char16_t c : text) {
    if (c == u'\n' || c == 0x1F) {
      if (!out.empty()) out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Compares the loaded network with the source it was written from.
void ExpectLoadedAsWritten(const NetworkSource& s) {
  // The counts are asserted first because the loops below use them to index both sides. A failed
  // ASSERT leaves this function only, so the calling test still runs its remaining lines.
  ASSERT_EQ(int(s.lines.size()), net.lineCount);
  ASSERT_EQ(int(s.stations.size()), net.stationCount);
  EXPECT_EQ(s.title, net.networkTitle);
  EXPECT_EQ(FromUtf8(s.shortName), ShortNameText(net.shortName));
  EXPECT_EQ(s.version, net.version);
  // A stored properties date takes precedence over the header date; 0 means that there is none.
  EXPECT_EQ(s.propertiesDate ? s.propertiesDate : s.headerDate, net.networkDate);
  EXPECT_EQ(s.encodingMarker == 'U', net.textsAreUtf16);
  EXPECT_EQ(s.hasServiceHours, net.hasServiceHours);
  EXPECT_EQ(s.hasColours, net.hasColours);
  EXPECT_EQ(s.changeLimit, net.properties.changeLimit());
  EXPECT_EQ(s.charsetIndex, net.properties.charsetIndex());
  EXPECT_EQ(s.gps, net.properties.gps());
  EXPECT_EQ(WithCrLf(s.description), net.networkDescription);
  for (int n = 0; n < net.stationCount; ++n) EXPECT_EQ(s.stations[size_t(n)], net.stationNames[size_t(n)]) << n;

  // Collects group indexes in the order in which lines first use them, since that is the order
  // expected in the loaded group table. Lines in groups 1, 0, 1 give {1, 0}.
  std::vector<int> groupsSeen;
  for (int k = 0; k < net.lineCount; ++k) {
    SCOPED_TRACE(testing::Message() << "line " << k);
    const SourceLine& w = s.lines[size_t(k)];
    const Line& l = net.lines[size_t(k)];
    EXPECT_EQ(w.name, LineName(LineId(uint8_t(k))));
    // Offset 0 means that the line has no such text, so it is turned into an empty string without
    // a lookup in the pool.
    auto optionalText = [](uint16_t offset) { return offset == 0 ? WideText() : PoolText(offset); };
    EXPECT_EQ(w.towardsStart, optionalText(l.lowerDirectionOffset));
    EXPECT_EQ(w.towardsEnd, optionalText(l.higherDirectionOffset));
    EXPECT_EQ(!w.note.empty(), LineHasNote(LineId{uint8_t(k)}));
    if (!w.note.empty()) {
      EXPECT_EQ(w.note, LineNote(LineId{uint8_t(k)}));
    }
    if (w.group < 0) {
      EXPECT_EQ(0, l.groupNameOffset);
    } else {
      EXPECT_EQ(s.groups[size_t(w.group)], PoolText(l.groupNameOffset));
      if (std::find(groupsSeen.begin(), groupsSeen.end(), w.group) == groupsSeen.end()) groupsSeen.push_back(w.group);
    }
    EXPECT_EQ(LineKindFromByte(w.kind), l.kind);
    EXPECT_EQ(w.lineNumber, l.lineNumber);
    EXPECT_EQ(w.rideTime, l.rideTime);
    EXPECT_EQ(w.waitTime, l.waitTime);
    EXPECT_EQ(w.serviceMask, l.serviceMask);
    EXPECT_EQ(w.red, l.red);
    EXPECT_EQ(w.green, l.green);
    EXPECT_EQ(w.blue, l.blue);
    // Must stop on a mismatch, as the loop below reads the loaded positions up to the length of
    // the source list.
    ASSERT_EQ(w.stations.size(), size_t(l.stationCount));
    for (size_t j = 0; j < w.stations.size(); ++j) EXPECT_EQ(w.stations[j], l.stations[j]) << j;
  }
  // A group that no line uses is not counted here, so the loaded table may be shorter than the
  // source's group list.
  ASSERT_EQ(int(groupsSeen.size()), net.groupCount);
  for (int g = 0; g < net.groupCount; ++g)
    EXPECT_EQ(s.groups[size_t(groupsSeen[size_t(g)])], PoolText(uint16_t(net.groupNameOffsets[size_t(g)])));

  // The source holds rules, single connections and walks, not the finished table, so the expected
  // entries are computed from it. This checks that the table survives writing and loading, not
  // that the right connections were chosen.
  std::vector<WrittenConnection> connections;
  std::vector<int> first, end;
  std::string error;
  ASSERT_TRUE(BuildConnections(s, connections, first, end, error)) << error;
  ASSERT_EQ(int(connections.size()), net.connectionCount);
  for (int k = 0; k < net.lineCount; ++k) {
    EXPECT_EQ(first[size_t(k)], net.lines[size_t(k)].connFirst);
    EXPECT_EQ(end[size_t(k)], net.lines[size_t(k)].connEnd);
  }
  for (size_t c = 0; c < connections.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "connection " << c);
    const WrittenConnection& w = connections[c];
    const Connection& l = net.connections[c];
    EXPECT_EQ(w.toLine, l.toLine.value);
    EXPECT_EQ(w.fromIndex, l.fromIndex);
    EXPECT_EQ(w.toIndex, l.toIndex);
    EXPECT_EQ(w.walkTime, l.walkTime);
    EXPECT_EQ(w.fromStation, l.fromStation.value);
    EXPECT_EQ(w.toStation, l.toStation.value);
  }

  // Loaded sites are ordered by station number, whatever their order in the source. The stable
  // sort keeps several sites at one station in source order. In the encoding test Zoo (station 4)
  // is given before Gare (station 0), so Gare comes first here.
  std::vector<SourceSite> sites = s.sites;
  std::stable_sort(sites.begin(), sites.end(), [](const SourceSite& a, const SourceSite& b) { return a.station < b.station; });
  ASSERT_EQ(int(sites.size()), net.siteCount);
  // The table of site names is expected only if at least one site has a name.
  bool named = std::any_of(sites.begin(), sites.end(), [](const SourceSite& x) { return x.name.has_value(); });
  EXPECT_EQ(named, !net.siteNameOffsets.empty());
  for (size_t i = 0; i < sites.size(); ++i) {
    EXPECT_EQ(sites[i].station, net.siteStations[i]);
    // The source name is an optional, so an unnamed site matches an absent name but not an empty
    // one.
    EXPECT_EQ(sites[i].name, SiteName(int(i))) << i;
    EXPECT_EQ(16, net.stationSiteMark[size_t(sites[i].station)]);
  }
}

TEST_F(RoundTrip, SampleNetworkLoadsAsWritten) {
  NetworkSource source;
  std::string error;
  ASSERT_TRUE(ReadNetworkSourceFile(RUVEX_SAMPLE_SOURCE, source, error)) << error;
  std::ifstream in(RUVEX_SAMPLE_FILE, std::ios::binary);
  ASSERT_TRUE(in) << RUVEX_SAMPLE_FILE;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(fixture::LoadBytes(bytes));
  ExpectLoadedAsWritten(source);
  EXPECT_NE(std::u16string::npos, NetworkInfoText(net).find(u"\r\n\r\nLines: 12\r\n")) << ToUtf8(NetworkInfoText(net));
  EXPECT_EQ(12, net.lineNumberCount);
}

TEST_F(RoundTrip, EveryEncodingLoadsAsWritten) {
  // The accented letters here all exist in windows-1252, so the narrow encodings can carry them.
  // Optional parts occur both filled and left out: group, note, direction text, service hours and
  // site name.
  const char* base = R"toml(
[network]
title = "Dénia-sur-Mer"
short_name = "Denia"
date = 2023-02-28
date_override = 2023-03-01
charset = 3
gps = true
description = """
First line
Second line, Opéra"""

[[group]]
name = "Tramway"
icon = 2

[[line]]
id = "out"
name = "T1"
group = "Tramway"
kind = "outward"
ride = "1m"
towards_end = "Place Élysée"
note = "Änderung"
service = ["Mon-Fri 5-24", "*** 9-17"]
colour = "#336699"
stations = ["Gare", "Opéra", "-", "Place Élysée"]

[[line]]
id = "back"
name = "T1"
group = "Tramway"
kind = "return"
ride = "1m"
stations = ["Place Élysée", "Rue Haute", "Gare"]

[[line]]
name = "B2"
ride = "2m"
wait = "3m"
stations = ["Rue Haute", "Opéra", "Zoo"]

[[connection]]
from = "out"
to = "back"
continues = true

[[link]]
from = "Quai"
to = "Gare"
walk = "3m"

[[site]]
station = "Zoo"
name = "Zoo (no entry fee)"

[[site]]
station = "Gare"
)toml";
  for (const char* encoding : {"utf-16", "narrow", "padded"}) {
    SCOPED_TRACE(encoding);
    std::string toml = base;
    // Inserting before short_name keeps the two keys inside [network]; at the end of the text they
    // would belong to the last [[site]].
    toml.insert(toml.find("short_name"), std::string("encoding = \"") + encoding + "\"\npad_byte = 0x7F\n");
    NetworkSource source = fixture::SourceFromToml(toml);
    ASSERT_TRUE(fixture::LoadFixture(toml));
    ExpectLoadedAsWritten(source);
    EXPECT_EQ(std::string(encoding) == "padded", net.namesPadded);
    // "Opéra" is station 1 and has five characters. Narrow takes 5 + 1 = 6 bytes, padded one more,
    // and UTF-16 5 * 2 + 2 = 12.
    EXPECT_EQ(std::string(encoding) == "padded" ? 7 : std::string(encoding) == "narrow" ? 6 : 12,
              net.stationNameBytes[1]);  // "Opéra"
  }
}

TEST_F(RoundTrip, StoredDatesShowTheirCalendarDay) {
  // Every day the 32-bit date can hold comes back as the day it was made from.
  for (int year = 1970; year <= 2040; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        uint32_t stored = 0;
        // The loops also offer days such as 31 April, and days in 2040 beyond the date range. A
        // refused day is skipped without a failure, so this test does not show which days are
        // refused.
        if (!StoredDateFromCalendar(year, month, day, stored)) continue;
        CalendarDate back = NetworkCalendarDate(stored);
        // ASSERT stops at the first wrong day; the loops try 71 * 12 * 31 = 26412 combinations,
        // and a systematic fault would otherwise flood the output.
        ASSERT_EQ(year, back.year) << year << "-" << month << "-" << day;
        ASSERT_EQ(month, back.month) << year << "-" << month << "-" << day;
        ASSERT_EQ(day, back.day) << year << "-" << month << "-" << day;
      }
    }
  }
}

}  // namespace
}  // namespace ruvex
