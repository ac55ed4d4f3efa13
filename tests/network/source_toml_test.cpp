// The TOML network source: what each key becomes, the messages for faulty
// sources, the bundled sample and the build command.
#include "network/network_source_toml.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/wait.h>

#include "fixture.h"
#include "network/network_file.h"
#include "network/network_writer.h"

namespace ruvex {
namespace {

using fixture::SourceFromToml;

// The expectations below rely on the order of entries here. Line records 0 to 3 are R-out, R-back,
// Blue and Loop; stations 0 to 4 are Alpha, Béta, Gamma, Delta and Epsilon. Moving or adding a
// line or a station name shifts these numbers.
const char* const kFullSource = R"toml(
[network]
title = "Testville"
short_name = "TV"
version = 0x4300
date = 2024-05-01
date_override = 2024-06-02
encoding = "padded"
pad_byte = 0x7F
charset = "Russian"
change_limit = 2
gps = true
announced_lines = 7
announced_stations = 9
description = """
Line one
Line two"""
database_type = "TstV"
creator = "Abcd"
database_attributes = 8

[connections]
walk = "2m30s"

[[group]]
name = "Metro"
icon = 0

[[group]]
name = "Bus"
icon = 3

[[line]]
id = "R-out"
name = "Red"
group = "Metro"
kind = "outward"
ride = "1m30s"
wait = 2
colour = "#FF8000"
towards_start = "to Alpha"
towards_end = "to Gamma"
note = "Note text"
service = ["Mon-Fri 5-24", "*** 0-1"]
stations = ["Alpha", "Béta", "-", "Gamma"]

[[line]]
id = "R-back"
name = "Red"
group = "Metro"
kind = "return"
ride = "90s"
stations = ["Gamma", "Alpha"]

[[line]]
name = "Blue"
group = "Bus"
kind = "C"
ride = 3
color = [1, 2, 3]
stations = ["Delta", "Béta", "Alpha", 4000]

[[line]]
name = "Loop"
number = 9
kind = "plain"
ride = "10s"
stations = ["Alpha", "Delta", "Alpha"]

[[connection]]
from = "*"
to = "Blue"
at = "Alpha"
walk = "5m"

[[connection]]
from = "Blue"
to = "R-out"
suppress = true

[[connection]]
from = "R-out"
to = "R-back"
continues = true

[[connection]]
from = "Loop"
to = "Blue"
from_station = "Delta"
to_position = 0

[[link]]
from = "Epsilon"
to = "Béta"
walk = "4m"

[[link]]
from = "Gamma"
to = "Delta"
walk = "30s"
both_ways = true

[[link]]
from = "Epsilon"
line = "Loop"
position = 1
walk = "1m"

[[site]]
station = "Gamma"
name = "Gamma Gardens (no entry fee)"

[[site]]
station = "Delta"
)toml";

TEST(SourceToml, ReadsEveryKey) {
  NetworkSource s = SourceFromToml(kFullSource);
  // Asserted before anything else because the checks below index the lines directly.
  ASSERT_EQ(4u, s.lines.size());
  EXPECT_EQ(u"Testville", s.title);
  EXPECT_EQ("TV", s.shortName);
  EXPECT_EQ(0x4300, s.version);
  uint32_t may1 = 0, june2 = 0;
  ASSERT_TRUE(StoredDateFromCalendar(2024, 5, 1, may1));
  ASSERT_TRUE(StoredDateFromCalendar(2024, 6, 2, june2));
  EXPECT_EQ(may1, s.headerDate);
  // The override is kept beside the header date instead of replacing it, so both days can be
  // checked.
  EXPECT_EQ(june2, s.propertiesDate);
  EXPECT_EQ('K', s.encodingMarker);
  EXPECT_EQ(0x7F, s.padByte);
  EXPECT_EQ(4, s.charsetIndex);
  EXPECT_EQ(2, s.changeLimit);
  EXPECT_EQ(1, s.hasServiceHours);  // a line has service hours
  EXPECT_EQ(1, s.hasColours);       // a line has a colour
  EXPECT_EQ(1, s.gps);
  // The announced counts are carried as given, not corrected: the source really has 4 lines and 5
  // stations.
  EXPECT_EQ(7, s.announcedLines.value_or(0));
  EXPECT_EQ(9, s.announcedStations.value_or(0));
  // TOML drops the line break right after the opening quotes, so the text starts with "Line one".
  EXPECT_EQ(u"Line one\nLine two", s.description);
  EXPECT_EQ((std::array<char, 4>{'T', 's', 't', 'V'}), s.databaseType);
  EXPECT_EQ((std::array<char, 4>{'A', 'b', 'c', 'd'}), s.creator);
  EXPECT_EQ(8, s.databaseAttributes);
  // Times are held in units of 10 seconds: 2m30s is 150 seconds, hence 15. Connections without a
  // walk of their own use this value, as the fourth [[connection]] shows.
  EXPECT_EQ(15, s.changeWalkTime);
  // The icon number becomes a digit in front of the group's name, so icon 3 and "Bus" give "3Bus".
  // The range of 0 to 9 for icons keeps this to one character.
  EXPECT_EQ((std::vector<WideText>{u"0Metro", u"3Bus"}), s.groups);

  // Stations in order of first appearance; "-" and raw numbers stay as given.
  EXPECT_EQ((std::vector<WideText>{u"Alpha", u"B\u00e9ta", u"Gamma", u"Delta", u"Epsilon"}), s.stations);
  const SourceLine& red = s.lines[0];
  EXPECT_EQ(u"Red", red.name);
  EXPECT_EQ(0, red.group);
  // The words for a line kind become single characters: outward is '{', return is '}' and plain is
  // a space. A kind given as one character, like Blue's "C", is taken as it stands.
  EXPECT_EQ('{', red.kind);
  EXPECT_EQ(0, red.lineNumber);
  EXPECT_EQ(9, red.rideTime);
  // A bare number means minutes: 2 minutes are 120 seconds, or 12 units. The ride of "1m30s" above
  // is 90 seconds, or 9 units.
  EXPECT_EQ(12, red.waitTime);
  EXPECT_EQ(255, red.red);
  EXPECT_EQ(128, red.green);
  EXPECT_EQ(0, red.blue);
  EXPECT_EQ(u"to Alpha", red.towardsStart);
  EXPECT_EQ(u"to Gamma", red.towardsEnd);
  EXPECT_EQ(u"Note text", red.note);
  // "-" becomes kNoStop but still takes up a position, so Gamma is station 2 at position 3. The
  // connection that continues from this line relies on that position.
  EXPECT_EQ((std::vector<int16_t>{0, 1, kNoStop, 2}), red.stations);
  // The two service entries are combined in one mask. "*** 0-1" sets bit 7, the eighth day, for
  // hour 0 only, because the end hour is not included. "Mon-Fri 5-24" sets bits 0 to 4, which is
  // 0x1F, for hours 5 to 23.
  EXPECT_EQ(0x80, red.serviceMask[0]);
  EXPECT_EQ(0x00, red.serviceMask[4]);
  EXPECT_EQ(0x00, red.serviceMask[1]);
  EXPECT_EQ(0x1F, red.serviceMask[5]);
  EXPECT_EQ(0x1F, red.serviceMask[23]);
  const SourceLine& back = s.lines[1];
  EXPECT_EQ('}', back.kind);
  EXPECT_EQ(0, back.lineNumber);  // same name as the record before: same public line
  EXPECT_EQ(9, back.rideTime);
  // A line without a service key runs at all hours; a line without a colour gets 0 for its colour
  // parts.
  EXPECT_EQ(FullServiceMask(), back.serviceMask);
  EXPECT_EQ(0, back.red);
  const SourceLine& blue = s.lines[2];
  // A new name gets the next public line number, while Loop below sets its own number, 9.
  EXPECT_EQ(1, blue.lineNumber);
  EXPECT_EQ(1, blue.group);
  EXPECT_EQ('C', blue.kind);
  EXPECT_EQ(18, blue.rideTime);
  EXPECT_EQ(1, blue.red);
  EXPECT_EQ(3, blue.blue);
  // A raw number in the station list is kept even where no station has it: 4000 is far beyond the
  // five names here.
  EXPECT_EQ((std::vector<int16_t>{3, 1, 0, 4000}), blue.stations);
  EXPECT_EQ(9, s.lines[3].lineNumber);
  EXPECT_EQ(' ', s.lines[3].kind);
  EXPECT_EQ(1, s.lines[3].rideTime);
  EXPECT_EQ(-1, s.lines[3].group);

  // The [[connection]] entries are split into two lists. Those with just lines and a station
  // become rules, in which -1 stands for any line or any station. Those that say "continues" or
  // name the ends of the change become single connections with exact positions.
  ASSERT_EQ(2u, s.rules.size());
  EXPECT_EQ(-1, s.rules[0].fromLine);
  EXPECT_EQ(2, s.rules[0].toLine);
  EXPECT_EQ(0, s.rules[0].station);
  EXPECT_FALSE(s.rules[0].suppress);
  EXPECT_EQ(30, s.rules[0].walkTime);
  EXPECT_EQ(2, s.rules[1].fromLine);
  EXPECT_EQ(0, s.rules[1].toLine);
  EXPECT_EQ(-1, s.rules[1].station);
  EXPECT_TRUE(s.rules[1].suppress);

  ASSERT_EQ(2u, s.connections.size());
  // The five numbers are from line, from position, to line, to position and walk. For the fourth
  // entry, Delta is found at position 1 of Loop, and to_position gives 0 on Blue, so the result
  // starts {3, 1, 2, 0}.
  auto same = [](const SourceConnection& c, std::array<int, 5> v) {
    return c.fromLine == v[0] && c.fromIndex == v[1] && c.toLine == v[2] && c.toIndex == v[3] && c.walkTime == v[4];
  };
  EXPECT_TRUE(same(s.connections[0], {0, 3, 1, 0, 0}));   // continues: last position to the first, same vehicle
  EXPECT_TRUE(same(s.connections[1], {3, 1, 2, 0, 15}));  // the default walk

  // Three walks come from two [[link]] entries, because both_ways adds the reverse of Gamma to
  // Delta. The third [[link]] names a line and a position instead of a target station, so it goes
  // to stationLinks.
  ASSERT_EQ(3u, s.walks.size());
  // Epsilon is on no line, yet a link may start there; it gets the next station number, 4. A
  // link's target must be served, as the error cases below show.
  EXPECT_EQ(4, s.walks[0].fromStation);
  EXPECT_EQ(1, s.walks[0].toStation);
  EXPECT_EQ(-1, s.walks[0].line);
  EXPECT_EQ(24, s.walks[0].walkTime);
  EXPECT_EQ(2, s.walks[1].fromStation);
  EXPECT_EQ(3, s.walks[1].toStation);
  EXPECT_EQ(3, s.walks[1].walkTime);
  EXPECT_EQ(3, s.walks[2].fromStation);  // both ways
  EXPECT_EQ(2, s.walks[2].toStation);
  EXPECT_EQ(3, s.walks[2].walkTime);
  ASSERT_EQ(1u, s.stationLinks.size());
  EXPECT_EQ(4, s.stationLinks[0].station);
  EXPECT_EQ(3, s.stationLinks[0].toLine);
  EXPECT_EQ(1, s.stationLinks[0].toIndex);
  EXPECT_EQ(6, s.stationLinks[0].walkTime);

  ASSERT_EQ(2u, s.sites.size());
  // Sites keep their source order here; sorting by station is seen only in the loaded network.
  EXPECT_EQ(2, s.sites[0].station);
  EXPECT_EQ(u"Gamma Gardens (no entry fee)", s.sites[0].name.value_or(u""));
  EXPECT_EQ(3, s.sites[1].station);
  EXPECT_FALSE(s.sites[1].name.has_value());
}

TEST(SourceToml, FlagsAndDefaults) {
  NetworkSource s = SourceFromToml(fixture::kTinyToml);
  EXPECT_EQ(u"Tiny", s.title);
  EXPECT_EQ("Tiny", s.shortName);  // the title when short enough
  // The version is stored as a signed 16-bit number, so the constant is cast to the same type
  // before comparing.
  EXPECT_EQ(int16_t(kDefaultFormatVersion), s.version);
  EXPECT_EQ('U', s.encodingMarker);
  EXPECT_EQ(0, s.hasServiceHours);
  EXPECT_EQ(0, s.hasColours);
  EXPECT_EQ(3, s.changeLimit);
  // 0 means that the source gives no override date.
  EXPECT_EQ(0u, s.propertiesDate);
  EXPECT_TRUE(s.generateConnections);
  EXPECT_EQ(kDefaultChangeWalk, s.changeWalkTime);
  EXPECT_EQ(1, s.lines[1].lineNumber);
  EXPECT_EQ(6, s.lines[1].waitTime);

  // Explicit flags win over what the lines suggest; raw numbers are accepted.
  s = SourceFromToml(R"(
[network]
title = "T"
service_hours = false
colours = false
encoding = 0
charset = 200
date = 3600
version = 0x4FFF
[connections]
generate = false
[[line]]
name = "A"
ride = 1
colour = "#010203"
service = []
stations = ["X"]
)");
  EXPECT_EQ(0, s.hasServiceHours);
  EXPECT_EQ(0, s.hasColours);
  EXPECT_EQ(0, s.encodingMarker);
  EXPECT_EQ(200, s.charsetIndex);
  EXPECT_EQ(3600u, s.headerDate);
  EXPECT_EQ(0x4FFF, s.version);
  EXPECT_FALSE(s.generateConnections);
  // An empty service list means no service at all, unlike a missing service key, which gives the
  // full mask.
  std::array<uint8_t, 24> never{};
  EXPECT_EQ(never, s.lines[0].serviceMask);
}

// A [stations] list fixes the station numbers instead of the order of first appearance. "Ex" is
// used first by the line but stays station 2, and "Why" keeps its number although no line stops
// there.
TEST(SourceToml, ExplicitStationList) {
  const char* source = R"(
[network]
title = "T"
[stations]
names = ["Zed", "Why", "Ex"]
[[line]]
name = "A"
ride = 1
stations = ["Ex", "Zed"]
)";
  NetworkSource s = SourceFromToml(source);
  EXPECT_EQ((std::vector<WideText>{u"Zed", u"Why", u"Ex"}), s.stations);
  EXPECT_EQ((std::vector<int16_t>{2, 0}), s.lines[0].stations);
}

// The result counts 10-second units in one byte, so the largest time is 255 units, or 2550
// seconds, which is 42m30s. "42m40s" would be 256 units, and "15s" is not a whole number of units;
// both are refused. "3" fails here because text needs a unit, although a bare TOML number is read
// as minutes.
TEST(SourceToml, Times) {
  struct Case {
    const char* text;
    bool ok;
    int units;
  };
  const Case cases[] = {
      {"2m", true, 12},     {"90s", true, 9},    {"1m30s", true, 9}, {"1m 30s", true, 9}, {"0s", true, 0},
      {"42m30s", true, 255}, {"2550s", true, 255}, {"42m40s", false, 0}, {"15s", false, 0}, {"", false, 0},
      {"m", false, 0},      {"3", false, 0},     {"2h", false, 0},   {"-1m", false, 0},   {"1.5m", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t units = 0;
    EXPECT_EQ(c.ok, ParseSourceTime(c.text, units));
    // The value is compared only after success; what a refused text leaves in units is not
    // checked.
    if (c.ok) {
      EXPECT_EQ(c.units, units);
    }
  }
}

// An entry is a list of days followed by one or more hours or hour ranges. Days are bits from
// Monday, bit 0, to "***", bit 7. "Mon-Wed,Fri" is 1 + 2 + 4 + 16 = 0x17, and "sun-***" is 0x40 +
// 0x80 = 0xC0, so case does not matter. Ranges that wrap round, such as "Fri-Mon", or that are
// empty, such as "6-6", are refused.
TEST(SourceToml, ServiceHours) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::pair<int, int>> set;  // (hour, bits) expected; other hours 0
  };
  const Case cases[] = {
      {"Mon-Fri 5-24", true, {{5, 0x1F}, {12, 0x1F}, {23, 0x1F}}},
      {"Sat,Sun 7-9 16-18", true, {{7, 0x60}, {8, 0x60}, {16, 0x60}, {17, 0x60}}},
      {"*** 0-1", true, {{0, 0x80}}},
      {"sun-*** 23", true, {{23, 0xC0}}},
      {"Mon-Wed,Fri 6,7", true, {{6, 0x17}, {7, 0x17}}},
      {"Mon-Fri", false, {}},
      {"Fri-Mon 5-6", false, {}},
      {"Xyz 5-6", false, {}},
      {"Mon 5-25", false, {}},
      {"Mon 6-6", false, {}},
      {"Mon 7-5", false, {}},
      {"Mon, 5-6", false, {}},
      {"Mon 5-x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from zero because the function adds its bits to the mask it is given.
    std::array<uint8_t, 24> mask{};
    EXPECT_EQ(c.ok, AddServiceHours(c.text, mask));
    if (!c.ok) continue;
    std::array<uint8_t, 24> expected{};
    for (auto [hour, bits] : c.set) expected[size_t(hour)] = uint8_t(bits);
    // The table lists just three hours of this entry, so the loop fills in the whole run from 5 to
    // 23, 24 being the excluded end.
    if (std::string(c.text) == "Mon-Fri 5-24") {
      for (int h = 5; h < 24; ++h) expected[size_t(h)] = 0x1F;
    }
    EXPECT_EQ(expected, mask);
  }
}

// One faulty source with the position and the part of the message expected for it. Lines and
// columns count from 1. A null toml marks a source too long to write out, which the test loop
// builds.
struct BadSource {
  const char* what;
  const char* toml;
  int line;
  int column;  // 0 = not checked
  const char* message;
};

const char* const kHead = "[network]\ntitle = \"T\"\n";  // lines 1 and 2

// A message points at the value at fault, at the key if the key is unknown, or at the table's
// header line if something is missing. In stations = ["X", ""] the empty name starts at column 18,
// and that is the column reported.
TEST(SourceToml, ErrorsNameLineColumnAndFault) {
  // Several numbers sit right beyond a limit. A ride of 43 minutes is 258 units, more than a byte
  // holds, while 42 minutes would be 252. Multiplied by 6, the ride 3074457345618258603 is 2 more
  // than 2^64, so a wrapped product would look like a valid 2 units. The version limits 16896 and
  // 20479 are 0x4200 and 0x4FFF, with 0x41FF and 0x5000 as their neighbours.
  const BadSource cases[] = {
      {"syntax", "[network]\ntitle = \"T\"\nx = = 1\n", 3, 0, ""},
      {"no network", "[[line]]\nname = \"A\"\n", 1, 1, "the [network] table is missing"},
      {"no title", "[network]\nversion = 1\n", 1, 0, "[network] needs a title"},
      {"unknown key", "[network]\ntitle = \"T\"\ncolour = true\n", 3, 1, "unknown key \"colour\" in [network]"},
      {"unknown table", "[network]\ntitle = \"T\"\n[lines]\n", 3, 0, "unknown key \"lines\""},
      {"short name", "[network]\ntitle = \"T\"\nshort_name = \"abcdefghijklmnopqrstuvwxyz0123\"\n", 3, 14,
       "longer than 27 characters"},
      {"bad date", "[network]\ntitle = \"T\"\ndate = 1969-12-31\n", 3, 8, "between 1970-01-01 and 2040-02-06"},
      {"date kind", "[network]\ntitle = \"T\"\ndate = \"May\"\n", 3, 8, "must be a date"},
      {"encoding", "[network]\ntitle = \"T\"\nencoding = \"latin\"\n", 3, 12, "the encoding \"latin\" is not known"},
      {"charset", "[network]\ntitle = \"T\"\ncharset = \"Klingon\"\n", 3, 11, "character set \"Klingon\""},
      {"change limit", "[network]\ntitle = \"T\"\nchange_limit = 300\n", 3, 16, "between 0 and 255"},
      {"description", "[network]\ntitle = \"T\"\ndescription = 5\n", 3, 15, "must be a string"},
      {"type", "[network]\ntitle = \"T\"\ndatabase_type = \"ABCDE\"\n", 3, 17, "at most four characters"},
      {"line name", "[network]\ntitle = \"T\"\n[[line]]\nride = 1\nstations = []\n", 3, 1, "[[line]] needs a name"},
      {"no ride", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nstations = []\n", 3, 1, "needs a riding time"},
      {"ride", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = \"25s\"\nstations = []\n", 5, 8,
       "\"25s\" is not a time"},
      {"ride too long", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 43\nstations = []\n", 5, 8,
       "out of range"},
      // Huge numbers are refused before any arithmetic on them.
      {"ride overflowing", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 3074457345618258603\nstations = []\n",
       5, 8, "out of range"},
      {"ride at the largest integer",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 9223372036854775807\nstations = []\n", 5, 8,
       "out of range"},
      {"wait negative", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nwait = -9223372036854775807\n", 6,
       8, "out of range"},
      // Only a version the loader reads, and a code page narrow texts fit.
      {"version -1", "[network]\ntitle = \"T\"\nversion = -1\n", 3, 11, "between 16896 and 20479"},
      {"version too old", "[network]\ntitle = \"T\"\nversion = 0x41FF\n", 3, 11, "between 16896 and 20479"},
      {"version too new", "[network]\ntitle = \"T\"\nversion = 0x5000\n", 3, 11, "between 16896 and 20479"},
      {"UTF-16 code page", "[network]\ntitle = \"T\"\nencoding = \"narrow\"\ncodepage = \"UTF-16LE\"\n", 4, 12,
       "not a narrow code page"},
      {"UTF-32 code page", "[network]\ntitle = \"T\"\ncodepage = \"UTF-32\"\n", 3, 12, "not a narrow code page"},
      {"unknown code page", "[network]\ntitle = \"T\"\ncodepage = \"no-such-page\"\n", 3, 12, "unknown"},
      {"no stations", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\n", 3, 1, "needs its stations"},
      {"kind", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nkind = \"ab\"\nstations = []\n", 6, 8,
       "the line kind \"ab\" is not known"},
      {"colour", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\ncolour = \"red\"\nstations = []\n", 6,
       10, "\"#RRGGBB\""},
      {"colour part",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\ncolour = [1, 256, 3]\nstations = []\n", 6, 14,
       "between 0 and 255"},
      {"service", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nservice = [\"Mon 5-6\", \"Mo 5-6\"]\n",
       6, 23, "the service entry \"Mo 5-6\""},
      {"group", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\ngroup = \"Metro\"\nstations = []\n", 6, 9,
       "the group \"Metro\" is not defined"},
      {"group twice", "[network]\ntitle = \"T\"\n[[group]]\nname = \"M\"\n[[group]]\nname = \"M\"\n", 6, 8,
       "the group \"M\" is given twice"},
      {"icon", "[network]\ntitle = \"T\"\n[[group]]\nname = \"M\"\nicon = 10\n", 5, 8, "between 0 and 9"},
      {"station name", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\", \"\"]\n", 6, 18,
       "must not be empty"},
      {"256 positions", nullptr, 6, 12, "at most 255 positions, this one has 256"},
      {"line number", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nnumber = 256\nstations = []\n", 6,
       10, "between 0 and 255"},
      {"line id twice",
       "[network]\ntitle = \"T\"\n[[line]]\nid = \"x\"\nname = \"A\"\nride = 1\nstations = []\n"
       "[[line]]\nid = \"x\"\nname = \"B\"\nride = 1\nstations = []\n",
       9, 6, "the line id \"x\" is given twice"},
      {"unlisted station",
       "[network]\ntitle = \"T\"\n[stations]\nnames = [\"X\"]\n[[line]]\nname = \"A\"\nride = 1\n"
       "stations = [\"X\", \"Y\"]\n",
       8, 18, "the station \"Y\" is not in the [stations] list"},
      {"station listed twice", "[network]\ntitle = \"T\"\n[stations]\nnames = [\"X\", \"X\"]\n", 4, 15, "listed twice"},
      {"unknown line",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[connection]]\nfrom = \"Q\"\nto = \"A\"\nwalk = 1\n",
       8, 8, "no line is called \"Q\""},
      {"ambiguous line",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n[[connection]]\nfrom = \"A\"\nto = \"*\"\nwalk = 1\n",
       12, 8, "2 line records are called \"A\"; give them distinct ids"},
      {"rule at an unknown station",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[connection]]\nat = \"Xx\"\nwalk = 1\n",
       8, 6, "no line stops at \"Xx\""},
      {"rule without walk",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n[[connection]]\nfrom = \"A\"\n",
       7, 1, "needs a walking time"},
      {"suppress with walk",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[connection]]\nfrom = \"A\"\nsuppress = true\nwalk = 1\n",
       10, 8, "a suppressed connection has no walking time"},
      {"any line in an added connection",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[connection]]\nfrom = \"*\"\nto = \"A\"\ncontinues = true\n",
       8, 8, "no line is called \"*\""},
      {"position out of range",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\", \"Y\"]\n"
       "[[connection]]\nfrom = \"A\"\nto = \"A\"\nfrom_position = 2\nto_position = 0\n",
       10, 17, "between 0 and 1"},
      {"line not at station",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\", \"Y\"]\n"
       "[[line]]\nname = \"B\"\nride = 1\nstations = [\"Z\"]\n"
       "[[connection]]\nfrom = \"A\"\nto = \"B\"\nfrom_station = \"X\"\nto_station = \"X\"\n",
       15, 14, "the line \"B\" does not stop at \"X\""},
      {"link without walk",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n[[link]]\nfrom = \"X\"\n", 7,
       1, "needs a walking time"},
      {"link to unserved station",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[link]]\nfrom = \"X\"\nto = \"W\"\nwalk = 1\n",
       9, 6, "no line stops at \"W\""},
      {"link both ways to unserved station",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[link]]\nfrom = \"W\"\nto = \"X\"\nwalk = 1\nboth_ways = true\n",
       8, 8, "no line stops at \"W\""},
      {"link position without line",
       "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = 1\nstations = [\"X\"]\n"
       "[[link]]\nfrom = \"W\"\nposition = 0\nwalk = 1\n",
       9, 12, "needs its line"},
      {"site without station", "[network]\ntitle = \"T\"\n[[site]]\nname = \"Zoo\"\n", 3, 1, "needs its station"},
      {"site name", "[network]\ntitle = \"T\"\n[[site]]\nstation = \"X\"\nname = 3\n", 5, 8, "must be a string"},
      {"long description", nullptr, 3, 15, "the description has 1000 characters; at most 999 fit"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.what);
    std::string toml = c.toml ? c.toml : "";
    // The long sources are picked by the text in what, so renaming such a case means changing this
    // comparison too; otherwise an empty source is read and the expected message does not appear.
    if (std::string(c.what) == "256 positions") {
      toml = std::string(kHead) + "[[line]]\nname = \"A\"\nride = 1\n" + "stations = [";
      for (int i = 0; i < 256; ++i) toml += (i ? ", \"S" : "\"S") + std::to_string(i) + "\"";
      toml += "]\n";
    } else if (std::string(c.what) == "long description") {
      toml = std::string(kHead) + "description = \"" + std::string(1000, 'x') + "\"\n";
    }
    NetworkSource source;
    std::string error;
    EXPECT_FALSE(ReadNetworkSource(toml, "bad.toml", source, error));
    std::string prefix = "bad.toml:" + std::to_string(c.line) + ":";
    // Without a column to check, the prefix ends after the line number and its colon, and whatever
    // column follows is accepted.
    if (c.column) prefix += std::to_string(c.column) + ": ";
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // message begins with the prefix.
    EXPECT_EQ(0u, error.rfind(prefix, 0)) << error;
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    EXPECT_TRUE(source.lines.empty() && source.stations.empty()) << "a refused source leaves nothing half read";
  }
}

// Nothing has been parsed yet, so the message has the path alone, without a line or column.
TEST(SourceToml, MissingFileIsReported) {
  NetworkSource source;
  std::string error;
  EXPECT_FALSE(ReadNetworkSourceFile("/nonexistent/dir/x.toml", source, error));
  EXPECT_EQ("/nonexistent/dir/x.toml: cannot open the file", error);
}

TEST(SourceToml, TinyFixtureBuilds) {
  std::vector<uint8_t> bytes = fixture::BuildFixture(fixture::kTinyToml);
  // Stops here if building failed, since the view below reads records from these bytes.
  ASSERT_FALSE(bytes.empty());
  fixture::FileView file{bytes};
  EXPECT_EQ(2, ReadU16(file.Record(4)));
  EXPECT_EQ(5, ReadU16(file.Record(5)));
  EXPECT_EQ(2, ReadU16(file.Record(2)));  // one change each way at Centre
}

// ---- the bundled sample ----

TEST(SampleNetwork, HasTheFeaturesItShowsOff) {
  NetworkSource s;
  std::string error;
  ASSERT_TRUE(ReadNetworkSourceFile(RUVEX_SAMPLE_SOURCE, s, error)) << error;
  EXPECT_EQ(u"Harbourton", s.title);
  EXPECT_EQ(3, s.changeLimit);
  EXPECT_EQ(1, s.hasServiceHours);
  EXPECT_EQ(1, s.hasColours);
  EXPECT_GE(s.stations.size(), 80u);
  EXPECT_LE(s.stations.size(), 150u);
  std::set<int> numbers;
  for (const SourceLine& line : s.lines) numbers.insert(line.lineNumber);
  EXPECT_GE(numbers.size(), 8u);
  EXPECT_LE(numbers.size(), 12u);
  // In a set of numbers that cannot be negative, the size equals the largest plus one only if none
  // is left out. {0, 1, 3} has size 3 but would need 4.
  EXPECT_EQ(numbers.size(), size_t(*numbers.rbegin() + 1)) << "public line numbers run 0, 1, 2, ...";
  EXPECT_EQ((std::vector<WideText>{u"0Metro", u"2Tram", u"3Bus"}), s.groups);

  // Each flag is set once some line shows the feature. Their conditions describe what the sample
  // must keep when it is edited, not which line has to provide it.
  bool oneWayPair = false, circle = false, branches = false, notSunday = false, night = false;
  for (size_t k = 0; k < s.lines.size(); ++k) {
    const SourceLine& line = s.lines[k];
    // Compares neighbouring records of one public line, so pairs and branches count only if they
    // stand next to each other in the source. The size check comes first to keep k + 1 within the
    // list.
    if (k + 1 < s.lines.size() && s.lines[k + 1].lineNumber == line.lineNumber) {
      const SourceLine& next = s.lines[k + 1];
      if (line.kind == '{' && next.kind == '}' && line.stations.front() == next.stations.back() &&
          line.stations.back() == next.stations.front())
        oneWayPair = true;
      // A branch is two records of the same kind that start at the same station and end at
      // different ones.
      if (line.kind == next.kind && line.stations[0] == next.stations[0] && line.stations.back() != next.stations.back())
        branches = true;
    }
    if (line.kind == ' ' && line.stations.front() == line.stations.back()) circle = true;
    bool sunday = false, weekday = false;
    for (uint8_t hour : line.serviceMask) {
      // Bit 6 is Sunday and bit 0 is Monday, so "weekday" is judged by Monday alone. The loop
      // collects both over all 24 hours.
      sunday = sunday || (hour & 0x40);
      weekday = weekday || (hour & 0x01);
    }
    if (weekday && !sunday) notSunday = true;
    // A night line is one that runs on Monday at 2:00 but not at noon.
    if ((line.serviceMask[2] & 0x01) && !(line.serviceMask[12] & 0x01)) night = true;
  }
  EXPECT_TRUE(oneWayPair);
  EXPECT_TRUE(circle);
  EXPECT_TRUE(branches);
  EXPECT_TRUE(notSunday);
  EXPECT_TRUE(night);

  int noEntryFee = 0;
  for (const SourceSite& site : s.sites)
    if (site.name && site.name->find(u"no entry fee") != WideText::npos) ++noEntryFee;
  EXPECT_GE(noEntryFee, 2);
  bool accent = false, hyphen = false, limited = false;
  for (const WideText& name : s.stations) {
    accent = accent || name == u"Op\u00e9ra";
    hyphen = hyphen || name == u"St-Anne";
    // Taking the last character needs a name that is not empty; the reader refuses empty station
    // names, so this holds here.
    limited = limited || name.back() == u'*';
  }
  EXPECT_TRUE(accent && hyphen && limited);
  EXPECT_FALSE(s.walks.empty());
  EXPECT_NE(std::u16string::npos, s.description.find(u'\n'));

  // The source is written again in memory and must match the built file byte for byte. This needs
  // the writer to give the same bytes for the same source, and a file left from an older source
  // makes the test fail.
  std::vector<uint8_t> bytes = WriteNetworkFile(s, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  // The build tree's copy was made by `ruvex build` from the same source.
  std::ifstream built(RUVEX_SAMPLE_FILE, std::ios::binary);
  ASSERT_TRUE(built) << RUVEX_SAMPLE_FILE;
  std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, onDisk);
}

// ---- ruvex build ----

class BuildCommand : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and object address together make the directory name, so test processes running
    // side by side do not share files, and TearDown can delete the whole directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("ruvex_build_test_" + std::to_string(::getpid()) + "_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the real program through the shell and returns its exit code, or -1 if it did not exit
  // normally, for instance when a signal ended it. std::system gives back only a status, so the
  // error output goes to a file that is read afterwards. The arguments reach the shell as written
  // and must be valid shell words.
  int Run(const std::string& arguments, std::string& errors) {
    std::string errFile = (dir_ / "stderr.txt").string();
    std::string command = std::string(RUVEX_BINARY) + " build " + arguments + " 2>" + errFile;
    int status = std::system(command.c_str());
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    errors = text.str();
    // The status from std::system also encodes how the process ended, so the exit code has to be
    // taken out of it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  std::filesystem::path dir_;
};

TEST_F(BuildCommand, WritesTheFile) {
  WriteText(dir_ / "tiny.toml", fixture::kTinyToml);
  std::string errors;
  std::string out = (dir_ / "Tiny.pdb").string();
  ASSERT_EQ(0, Run((dir_ / "tiny.toml").string() + " -o " + out, errors)) << errors;
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command must give the same bytes as the fixture built inside the test process.
  EXPECT_EQ(fixture::BuildFixture(fixture::kTinyToml), bytes);
  // No file of this name may be left beside the finished output after a successful run.
  EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

// Four runs fail in different places: reading the source, writing it, opening it, and checking the
// arguments. The first three name the same existing output file, which must come through
// unchanged.
TEST_F(BuildCommand, ErrorsLeaveTheOldFile) {
  std::string out = (dir_ / "Old.pdb").string();
  WriteText(out, "old contents");
  WriteText(dir_ / "bad.toml", "[network]\ntitle = \"T\"\n[[line]]\nname = \"A\"\nride = \"7s\"\nstations = []\n");
  std::string errors;
  EXPECT_EQ(1, Run((dir_ / "bad.toml").string() + " -o " + out, errors));
  EXPECT_NE(std::string::npos, errors.find("bad.toml:5:8: the riding time \"7s\" is not a time")) << errors;
  // Beyond what the file can carry: found by the writer, named with the source file.
  WriteText(dir_ / "narrow.toml", "[network]\ntitle = \"T\"\nencoding = \"narrow\"\n[[line]]\nname = \"A\"\n"
                                  "ride = 1\nstations = [\"\xD0\x9C\xD0\xB8\xD1\x80\"]\n");
  EXPECT_EQ(1, Run((dir_ / "narrow.toml").string() + " -o " + out, errors));
  // The Cyrillic name is valid in the source, so reading succeeds and the writer is the one to
  // refuse it. The message therefore names the station by number and text and has no line or
  // column.
  EXPECT_NE(std::string::npos, errors.find("narrow.toml: station 0 \"\xD0\x9C\xD0\xB8\xD1\x80\"")) << errors;
  EXPECT_NE(std::string::npos, errors.find("cannot be written in the code page")) << errors;
  EXPECT_EQ(1, Run((dir_ / "missing.toml").string() + " -o " + out, errors));
  EXPECT_NE(std::string::npos, errors.find("missing.toml: cannot open the file")) << errors;
  // Without -o there is nowhere to write, and the usage line is expected instead of a message
  // about the bad source.
  EXPECT_EQ(1, Run((dir_ / "bad.toml").string(), errors));
  EXPECT_NE(std::string::npos, errors.find("usage: ruvex build SOURCE -o FILE")) << errors;
  // Read after the last run, so this one check covers all the failures above.
  std::ifstream in(out);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("old contents", kept);
}

}  // namespace
}  // namespace ruvex
