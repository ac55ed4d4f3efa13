// Station name keys against ICU's own reading of letters, digits and case
// folding, over every ASCII character and names that mix ASCII with other
// scripts and characters outside the basic plane.
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <string>

#include "exchange/gtfs_stations.h"

namespace ruvex {
namespace {

WideText ReferenceKey(WideView name) {
  WideText key;
  for (size_t i = 0; i < name.size();) {
    UChar32 c;
    U16_NEXT(name.data(), i, name.size(), c);
    if (!u_isalnum(c)) continue;
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char16_t units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, c);
    key.append(units, size_t(n));
  }
  return key;
}

TEST(GtfsStations, NameKeysFoldAsIcuDoes) {
  for (char16_t c = 0; c < 0x80; ++c) {
    const WideText alone(1, c), inside = u"\u00C0" + WideText(1, c) + u"b\u0130";
    EXPECT_EQ(ReferenceKey(alone), StationNameKey(alone)) << int(c);
    EXPECT_EQ(ReferenceKey(inside), StationNameKey(inside)) << int(c);
  }
  const WideText names[] = {
      u"Jamaica",  u"ATLANTIC TERMINAL", u"St. Albans - 205th St", u"Stra\u00DFe Nord", u"\u0130stanbul 3",
      u"\u039A\u03B7\u03C6\u03B9\u03C3\u03B9\u03AC", u"Caf\u00E9 (Main) #2", u"\U0001D400\U0001D7CE x", u"",
  };
  for (const WideText& name : names) EXPECT_EQ(ReferenceKey(name), StationNameKey(name)) << ToUtf8(name);
}

// The same cleaning whether a name is ASCII or not (ASCII names take a
// shorter way to UTF-16).
TEST(GtfsStations, NamesAreCleanedAlikeInAsciiAndBeyond) {
  struct Case {
    const char* name;
    const char16_t* clean;
  };
  const Case cases[] = {
      {"Main [North]", u"Main (North)"},
      {"A;B", u"A,B"},
      {"5% off", u"5 pct off"},
      {"Hall@Park", u"Hall at Park"},
      {"Tab\there  and\x01 there", u"Tab here and there"},
      {"Limited *", u"Limited"},
      {"  ", u""},
      {"Caf\xC3\xA9 [1]; 5%", u"Caf\u00E9 (1), 5 pct"},
      {"\xE2\x80\x83" "Em space @ end *", u"\u2003Em space at end"},
      {"Bad \xFF byte", u"Bad \uFFFD byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideText(c.clean), CleanStationName(c.name)) << c.name;
}

// Stations that share a name: told apart by a route that serves one alone,
// else by a stop code of its own, else by the stop id; names that still
// match are numbered; names that match nothing stay as they are.
TEST(GtfsStations, SharedNamesAreToldApart) {
  GtfsFeed feed;
  auto stop = [&](const char* id, const char* code, const char* name) {
    GtfsStop s;
    s.id = id;
    s.code = code;
    s.name = name;
    feed.stops.push_back(s);
  };
  stop("m1", "", "Main St");
  stop("m2", "", "MAIN ST.");
  stop("p1", "P", "Park");
  stop("p2", "Q", "Park");
  stop("o1", "X", "Oak");
  stop("o2", "X", "Oak");
  stop("u", "", "Union");
  stop("e1", "", "Elm (2)");
  stop("e2", "", "Elm");
  stop("e3", "", "Elm");
  const std::vector<int> stationStop = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::vector<WideText>> routes = {
      {u"A", u"B"}, {u"A", u"C"}, {u"A"}, {u"A"}, {u"A"}, {u"A"}, {u"A"}, {u"2"}, {u"2"}, {u"A"},
  };
  const std::vector<WideText> expected = {
      u"Main St (B)", u"MAIN ST. (C)", u"Park (P)", u"Park (Q)", u"Oak (o1)", u"Oak (o2)",
      u"Union",       u"Elm (2)",      u"Elm (2) 2", u"Elm (A)",
  };
  EXPECT_EQ(expected, DistinctStationNames(feed, stationStop, routes));
}

}  // namespace
}  // namespace ruvex
