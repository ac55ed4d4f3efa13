// Importing transit feeds: the hand-written Harbour feed read back through
// the loader (stations, line records, kinds, times, service hours,
// connections), the options, zip files, broken feeds and the bounds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "exchange/gtfs_mapping.h"
#include "network/network.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "network/network_writer.h"
#include "gtfs_test_files.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using gtfs_test::TempFolder;
using gtfs_test::WriteText;
using gtfs_test::Clock;

const std::string kHarbour = std::string(RUVEX_TEST_DATA) + "/gtfs/harbour";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Imports a feed and loads the written file. Returns the refusal, or ""
// when the network was loaded.
std::string ImportAndLoad(const std::string& feed, const GtfsImportOptions& options = {},
                          GtfsImportReport* reportOut = nullptr) {
  NetworkSource source;
  GtfsImportReport report;
  std::string error;
  if (!ImportGtfsFeed(feed, options, source, report, error)) return error.empty() ? "refused without a reason" : error;
  std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
  if (bytes.empty()) return "writer: " + error;
  std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
  if (!file || !LoadNetworkBytes(*file, u"\\gtfs.pdb").ok()) return "the loader refused the file";
  if (reportOut) *reportOut = std::move(report);
  return "";
}

int StationNamed(const char16_t* name) {
  for (int s = 0; s < net.stationCount; ++s) {
    if (net.stationNames[size_t(s)] == name) return s;
  }
  return -1;
}

// The stops of a line record by name, in riding order, and the riding
// time in seconds between the first and each stop.
std::vector<std::u16string> StopNames(const Line& line) {
  std::vector<std::u16string> names;
  for (int j = 0; j < line.stationCount; ++j) {
    if (IsStop(line.stations[size_t(j)])) names.emplace_back(net.stationNames[size_t(line.stations[size_t(j)])]);
  }
  return names;
}
std::vector<int> StopSeconds(const Line& line) {
  std::vector<int> seconds;
  for (int j = 0; j < line.stationCount; ++j) {
    if (IsStop(line.stations[size_t(j)])) seconds.push_back(j * line.rideTime * 10);
  }
  return seconds;
}

const Connection* FindConnection(int fromLine, int toLine, const char16_t* station) {
  const Line& from = net.lines[size_t(fromLine)];
  for (int i = from.connFirst; i < from.connEnd; ++i) {
    const Connection& c = net.connections[size_t(i)];
    if (c.toLine.value == toLine && net.stationNames[size_t(c.fromStation.value)] == station) return &c;
  }
  return nullptr;
}

TEST(GtfsImport, HarbourFeedStationsAndLines) {
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(kHarbour, {}, &report));
  EXPECT_EQ(u"Harbour Transit", net.networkTitle);

  // Platforms fold into their station, the two Main St stops across the
  // road are one station, the two far-apart Parks are told apart by their
  // lines, the unserved depot is left out, and the characters that mean
  // something in a station text are replaced.
  std::set<std::u16string> names(net.stationNames.begin(), net.stationNames.end());
  EXPECT_EQ((std::set<std::u16string>{u"North", u"Central", u"Market", u"Park (R)", u"Park (L)", u"Main St", u"Airport",
                                      u"Old Town, East (Gate)", u"Harbour", u"Ferry Pier", u"Island \"Pearl\""}),
            names);

  ASSERT_EQ(6, net.lineCount);
  struct Expected {
    const char16_t* name;
    uint8_t kind;  // held LineKind
    uint8_t number;
    const char16_t* group;
    std::vector<std::u16string> stops;
    std::vector<int> seconds;  // scheduled riding time from the first stop
    uint8_t waitTime;
  };
  const Expected expected[] = {
      // the same stops both ways: one two-way record ('a')
      {u"R", 1, 0, u"0Subway", {u"North", u"Central", u"Market", u"Park (R)"}, {0, 120, 300, 540}, 30},
      // different stops each way: a one-way pair, outward then return
      {u"B", 0x80, 1, u"3Bus", {u"Central", u"Main St", u"Airport"}, {0, 360, 900}, 60},
      {u"B", 0xC0, 1, u"3Bus", {u"Airport", u"Old Town, East (Gate)", u"Main St", u"Central"}, {}, 60},
      // a loop run both ways: a circle line, its first station repeated at its end
      {u"L", 0, 2, u"3Bus", {u"Harbour", u"Park (L)", u"Market", u"Harbour"}, {0, 240, 480, 720}, 90},
      // a loop run one way only stays one-way
      {u"N", 'A', 3, u"3Bus", {u"North", u"Central", u"Harbour", u"North"}, {0, 300, 720, 1200}, 180},
      // no short name: the long name; two trips a day: the longest wait
      {u"Island Ferry", 1, 4, u"6Ferry", {u"Ferry Pier", u"Island \"Pearl\""}, {0, 900}, 255},
  };
  for (int k = 0; k < 6; ++k) {
    const Expected& e = expected[k];
    const Line& line = net.lines[size_t(k)];
    SCOPED_TRACE(k);
    EXPECT_EQ(e.name, LineName(LineId{uint8_t(k)}));
    EXPECT_EQ(e.kind, line.kind);
    EXPECT_EQ(e.number, line.lineNumber);
    EXPECT_EQ(e.group, PoolText(line.groupNameOffset));
    EXPECT_EQ(e.stops, StopNames(line));
    if (!e.seconds.empty()) {
      EXPECT_EQ(e.seconds, StopSeconds(line));
    }
    EXPECT_EQ(e.waitTime, line.waitTime);
  }
  // The hop of Blue's return trip whose time the feed leaves out is filled
  // in: the ride is modelled within one riding time of the timetable.
  std::vector<int> back = StopSeconds(net.lines[2]);
  EXPECT_NEAR(900, back.back(), net.lines[2].rideTime * 10);

  EXPECT_EQ(u"Red Line", LineNote(LineId{0}));
  EXPECT_EQ((std::array<uint8_t, 3>{255, 0, 0}), (std::array<uint8_t, 3>{net.lines[0].red, net.lines[0].green, net.lines[0].blue}));
  EXPECT_EQ(0, net.lines[3].red + net.lines[3].green + net.lines[3].blue);  // no colour given
  EXPECT_EQ(3, net.lines[4].red + net.lines[4].green + net.lines[4].blue);  // black stays a colour
  EXPECT_EQ(1, net.hasColours);
  EXPECT_EQ(1, net.hasServiceHours);
  EXPECT_TRUE(net.textsAreUtf16);
  CalendarDate date = NetworkCalendarDate(net.networkDate);
  EXPECT_EQ(2025, date.year);
  EXPECT_EQ(6, date.month);
  EXPECT_EQ(2, date.day);
  EXPECT_EQ(FeedDateText(report.week[0]), "2025-06-02");
  EXPECT_GE(net.properties.changeLimit(), 3);
}

TEST(GtfsImport, HarbourServiceHours) {
  ASSERT_EQ("", ImportAndLoad(kHarbour));
  auto mask = [](int k) { return net.lines[size_t(k)].serviceMask; };
  auto onlyHours = [&](int k, std::map<int, uint8_t> hours) {
    for (int h = 0; h < 24; ++h) {
      uint8_t want = hours.count(h) ? hours[h] : 0;
      EXPECT_EQ(want, mask(k)[size_t(h)]) << "line " << k << " hour " << h;
    }
  };
  // Bit d = day d (0 Monday), bit 7 = any day. Red runs on weekdays at 7,
  // but calendar_dates takes Thursday 5 June away.
  onlyHours(0, {{7, 0x80 | 0x01 | 0x02 | 0x04 | 0x10}});
  onlyHours(1, {{8, 0x80 | 0x17}});
  onlyHours(2, {{8, 0x80 | 0x17}, {9, 0x80 | 0x17}});
  onlyHours(3, {{9, 0xFF}});
  // The night loop runs on Friday and Saturday at 23:30 and at "24:30",
  // which is half past midnight on Saturday and Sunday.
  onlyHours(4, {{23, 0x80 | 0x10 | 0x20}, {0, 0x80 | 0x20 | 0x40}});
  // The ferry runs at weekends, and on Wednesday 4 June as calendar_dates adds.
  onlyHours(5, {{10, 0x80 | 0x04 | 0x20 | 0x40}, {12, 0x80 | 0x04 | 0x20 | 0x40}});

  // Another week: no exceptions there.
  GtfsImportOptions options;
  ASSERT_TRUE(ParseFeedDate("20250612", options.weekDate.emplace()));
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(kHarbour, options, &report));
  EXPECT_EQ("2025-06-09", FeedDateText(report.week[0]));
  onlyHours(0, {{7, 0x80 | 0x1F}});
  onlyHours(5, {{10, 0x80 | 0x60}, {12, 0x80 | 0x60}});
}

TEST(GtfsImport, HarbourConnections) {
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(kHarbour, {}, &report));
  // At Central transfers.txt gives two minutes between the platforms. Blue
  // starts its outward run there and ends its return run there: one can
  // change onto the outward run and off the return run, not the other way.
  const Connection* onto = FindConnection(0, 1, u"Central");
  ASSERT_NE(nullptr, onto);
  EXPECT_EQ(12, onto->walkTime);
  const Connection* off = FindConnection(2, 0, u"Central");
  ASSERT_NE(nullptr, off);
  EXPECT_EQ(12, off->walkTime);
  EXPECT_EQ(nullptr, FindConnection(1, 0, u"Central"));
  EXPECT_EQ(nullptr, FindConnection(0, 2, u"Central"));
  // Elsewhere the default change time of three minutes.
  const Connection* market = FindConnection(0, 3, u"Market");
  ASSERT_NE(nullptr, market);
  EXPECT_EQ(18, market->walkTime);
  ASSERT_NE(nullptr, FindConnection(4, 0, u"North"));
  // Harbour and Ferry Pier are different stations that transfers.txt links.
  const Line& ferry = net.lines[5];
  for (int k : {3, 4}) {
    const Line& from = net.lines[size_t(k)];
    bool found = false;
    for (int i = from.connFirst; i < from.connEnd; ++i) {
      const Connection& c = net.connections[size_t(i)];
      if (c.toLine.value == 5 && net.stationNames[size_t(c.fromStation.value)] == u"Harbour") {
        EXPECT_EQ(u"Ferry Pier", net.stationNames[size_t(ferry.stations[c.toIndex])]);
        EXPECT_EQ(24, c.walkTime);
        found = true;
      }
    }
    EXPECT_TRUE(found) << k;
  }
  // Station links let a journey start at Harbour on the ferry, or at Ferry
  // Pier on the two loops.
  std::multiset<std::pair<std::u16string, int>> links;
  for (int i = net.lines[size_t(net.lineCount - 1)].connEnd; i < net.connectionCount; ++i) {
    const Connection& c = net.connections[size_t(i)];
    EXPECT_EQ(255, c.fromIndex);
    EXPECT_EQ(24, c.walkTime);
    links.insert({WideText(net.stationNames[size_t(c.fromStation.value)]), c.toLine.value});
  }
  EXPECT_EQ((std::multiset<std::pair<std::u16string, int>>{
                {u"Harbour", 5}, {u"Ferry Pier", 3}, {u"Ferry Pier", 3}, {u"Ferry Pier", 4}}),
            links);
  // The circle runs on from its last position to its first, both ways, in
  // the same vehicle; the one-way loop only forwards.
  auto selfLinks = [](int k) {
    std::set<std::pair<int, int>> out;
    const Line& line = net.lines[size_t(k)];
    for (int i = line.connFirst; i < line.connEnd; ++i) {
      const Connection& c = net.connections[size_t(i)];
      if (c.toLine.value == k) {
        EXPECT_EQ(0, c.walkTime);
        out.insert({c.fromIndex, c.toIndex});
      }
    }
    return out;
  };
  int circleEnd = net.lines[3].stationCount - 1, nightEnd = net.lines[4].stationCount - 1;
  EXPECT_EQ((std::set<std::pair<int, int>>{{0, circleEnd}, {circleEnd, 0}}), selfLinks(3));
  EXPECT_EQ((std::set<std::pair<int, int>>{{nightEnd, 0}}), selfLinks(4));
  EXPECT_EQ(net.connectionCount, report.connections + report.stationLinks);
}

TEST(GtfsImport, SelectionEncodingAndTitle) {
  GtfsImportOptions options;
  options.selection.routeTypes = {"bus"};
  options.selection.excludedRoutes = {"N"};
  options.utf16 = false;
  options.title = "Harbour buses";
  options.changeLimit = 1;
  ASSERT_EQ("", ImportAndLoad(kHarbour, options));
  EXPECT_FALSE(net.textsAreUtf16);
  EXPECT_EQ(u"Harbour buses", net.networkTitle);
  EXPECT_EQ(1, net.properties.changeLimit());
  ASSERT_EQ(3, net.lineCount);
  EXPECT_EQ(u"B", LineName(LineId{0}));
  EXPECT_EQ(u"L", LineName(LineId{2}));
  EXPECT_NE(-1, StationNamed(u"Old Town, East (Gate)"));
  // With the Red line left out only one Park is served: no qualifier.
  EXPECT_NE(-1, StationNamed(u"Park"));
  EXPECT_EQ(-1, StationNamed(u"North"));

  options = {};
  options.selection.routes = {"Island Ferry"};
  options.selection.agencies = {"Harbour Transit"};
  ASSERT_EQ("", ImportAndLoad(kHarbour, options));
  EXPECT_EQ(1, net.lineCount);
  EXPECT_EQ(2, net.stationCount);
}

// Adds every file of a folder to a zip file, inside the folder `inner`
// ("" = at the top).
void ZipFolder(const fs::path& folder, const fs::path& zipPath, const std::string& inner) {
  int code = 0;
  zip_t* zip = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(nullptr, zip);
  for (const auto& entry : fs::directory_iterator(folder)) {
    zip_source_t* src = zip_source_file(zip, entry.path().c_str(), 0, -1);
    ASSERT_NE(nullptr, src);
    std::string name = (inner.empty() ? "" : inner + "/") + entry.path().filename().string();
    ASSERT_GE(zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(0, zip_close(zip));
}

TEST(GtfsImport, ZipFilesGiveTheSameNetwork) {
  TempFolder temp;
  auto build = [](const std::string& feed) {
    NetworkSource source;
    GtfsImportReport report;
    std::string error;
    EXPECT_TRUE(ImportGtfsFeed(feed, {}, source, report, error)) << error;
    return WriteNetworkFile(source, &error);
  };
  std::vector<uint8_t> fromFolder = build(kHarbour);
  ASSERT_FALSE(fromFolder.empty());
  for (const char* inner : {"", "harbour-2025"}) {
    fs::path zipPath = temp.path / (std::string("feed") + inner + ".zip");
    ZipFolder(kHarbour, zipPath, inner);
    EXPECT_EQ(fromFolder, build(zipPath.string())) << inner;
  }
  // Not a zip file, and no such path.
  WriteText(temp.path / "junk.zip", "PK\x03\x04 this is not a zip file");
  EXPECT_NE(std::string::npos, ImportAndLoad((temp.path / "junk.zip").string()).find("not a readable zip file"));
  EXPECT_NE(std::string::npos, ImportAndLoad((temp.path / "none").string()).find("no such folder or zip file"));
}

// A zip file written byte by byte: each entry stored as given, or, for a
// deflated one, its compressed bytes and the sizes and checksum it states.
struct ZipEntry {
  std::string name;
  uint16_t method = 0;  // 0 stored, 8 deflated
  std::string data;     // as stored in the archive
  uint32_t crc = 0;
  uint64_t size = 0;    // inflated
};
void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  std::string out, directory;
  auto put = [](std::string& to, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to.push_back(char(value >> (8 * i) & 0xFF));
  };
  for (const ZipEntry& e : entries) {
    const uint64_t offset = out.size();
    for (std::string* to : {&out, &directory}) {
      const bool central = to == &directory;
      put(*to, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) put(*to, 20, 2);  // made by
      put(*to, 20, 2);                // needed to extract
      put(*to, 0, 2);                 // flags
      put(*to, e.method, 2);
      put(*to, 0, 2);                 // time
      put(*to, 0x21, 2);              // 1980-01-01
      put(*to, e.crc, 4);
      put(*to, e.data.size(), 4);
      put(*to, e.size, 4);
      put(*to, e.name.size(), 2);
      put(*to, 0, 2);  // extra
      if (central) {
        put(*to, 0, 2);  // comment
        put(*to, 0, 2);  // disk
        put(*to, 0, 2);  // internal attributes
        put(*to, 0, 4);  // external attributes
        put(*to, offset, 4);
      }
      *to += e.name;
    }
    out += e.data;
  }
  const uint64_t directoryOffset = out.size();
  out += directory;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, directory.size(), 4);
  put(out, directoryOffset, 4);
  put(out, 0, 2);
  WriteText(path, out);
}

ZipEntry Stored(const std::string& name, const std::string& text) {
  ZipEntry e;
  e.name = name;
  e.data = text;
  e.size = text.size();
  e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
  return e;
}

// `copies` times the same mebibyte of stop_times rows, deflated once and
// repeated: a few kilobytes in the archive, a gibibyte inflated.
ZipEntry Bomb(const std::string& name, int copies) {
  const std::string row = "T1,08:00:00,08:00:00,STOP0001,1\n";  // 32 bytes
  std::string chunk;
  while (chunk.size() < (size_t(1) << 20)) chunk += row;
  z_stream z{};
  EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
  std::string block(chunk.size(), '\0'), final(64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(chunk.data());
  z.avail_in = uInt(chunk.size());
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = uInt(block.size());
  EXPECT_EQ(Z_OK, deflate(&z, Z_FULL_FLUSH));  // byte-aligned, no reference to what came before
  block.resize(block.size() - z.avail_out);
  z.next_out = reinterpret_cast<Bytef*>(final.data());
  z.avail_out = uInt(final.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  final.resize(final.size() - z.avail_out);
  deflateEnd(&z);
  ZipEntry e;
  e.name = name;
  e.method = 8;
  const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
  uLong crc = 0;
  for (int i = 0; i < copies; ++i) {
    e.data += block;
    crc = crc32_combine(crc, chunkCrc, z_off_t(chunk.size()));
  }
  e.data += final;
  e.crc = uint32_t(crc);
  e.size = uint64_t(copies) * chunk.size();
  return e;
}

long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A small zip file that inflates to a gibibyte is refused from what it
// states, before anything is inflated; the cap counts every file of the
// feed and follows the option.
TEST(GtfsImport, ZipFilesInflateOnlyUpToTheLimit) {
  TempFolder temp;
  std::vector<ZipEntry> entries;
  for (const auto& entry : fs::directory_iterator(kHarbour)) {
    std::string name = entry.path().filename().string();
    if (name != "stop_times.txt") entries.push_back(Stored(name, ReadText(entry.path())));
  }
  entries.push_back(Bomb("stop_times.txt", 1024));
  const fs::path bomb = temp.path / "bomb.zip";
  WriteZip(bomb, entries);
  EXPECT_LT(fs::file_size(bomb), uintmax_t(4) << 20);
  const long before = MaxResidentKilobytes();
  std::string error = ImportAndLoad(bomb.string());
  EXPECT_NE(std::string::npos, error.find("stop_times.txt: the zip file inflates to more than 256 MiB")) << error;
  EXPECT_NE(std::string::npos, error.find("--max-unzipped")) << error;
  EXPECT_LT(MaxResidentKilobytes() - before, 64 * 1024);  // nothing near the gibibyte was held

  // The Harbour feed with two mebibytes of blank lines after its stop
  // times: taken under the default cap, refused under one of two mebibytes
  // (the other files count too).
  entries.pop_back();
  std::string stopTimes = ReadText(fs::path(kHarbour) / "stop_times.txt");
  stopTimes.append(size_t(2) << 20, '\n');
  entries.push_back(Stored("stop_times.txt", stopTimes));
  WriteZip(temp.path / "harbour.zip", entries);
  EXPECT_EQ("", ImportAndLoad((temp.path / "harbour.zip").string()));
  GtfsImportOptions small;
  small.maxUnzippedBytes = uint64_t(2) << 20;
  error = ImportAndLoad((temp.path / "harbour.zip").string(), small);
  EXPECT_NE(std::string::npos, error.find("stop_times.txt: the zip file inflates to more than 2 MiB")) << error;
}

// Broken feeds: a copy of the Harbour feed with one change each.
TEST(GtfsImport, BrokenFeedsAreRefusedWithFileLineAndField) {
  struct Case {
    const char* file;
    std::function<std::string(std::string)> edit;  // returns "" to remove the file
    std::string expected;
  };
  auto replace = [](std::string from, std::string to) {
    return [from, to](std::string text) {
      size_t at = text.find(from);
      EXPECT_NE(std::string::npos, at) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
      return text;
    };
  };
  auto remove = [](std::string) { return std::string(); };
  const Case cases[] = {
      {"stops.txt", remove, "stops.txt: the file is missing from the feed"},
      {"stop_times.txt", remove, "stop_times.txt: the file is missing from the feed"},
      {"trips.txt", replace("trip_id,route_id,service_id", "trip_id,route_id,service"),
       "trips.txt line 1: the field service_id is missing"},
      {"stop_times.txt", replace("R0_0,07:02:00", "R0_0,07:6x:00"),
       "stop_times.txt line 3, field arrival_time: \"07:6x:00\" is not a time (HH:MM:SS)"},
      {"stop_times.txt", replace("R0_0,07:05:00,07:05:00,MKT", "R0_0,07:05:00,07:05:00,MARKET"),
       "stop_times.txt line 4, field stop_id: stops.txt has no stop \"MARKET\""},
      {"stop_times.txt", replace("R0_0,07:00:00,07:00:00,NTH", "R0_0,,,NTH"),
       "stop_times.txt line 2, field arrival_time: the first stop of trip \"R0_0\" needs a time"},
      {"stop_times.txt", replace("R0_0,07:02:00,07:02:00,CEN1,2", "R0_0,07:02:00,07:02:00,CEN1,1"),
       "field stop_sequence: trip \"R0_0\" has stop_sequence 1 twice"},
      {"stop_times.txt", replace("R0_0,07:02:00,07:02:00,CEN1", "R0_0,07:02:00,07:02:00,CEN"),
       "stop_times.txt line 3, field stop_id: the stop \"CEN\" is a station (location_type 1)"},
      {"trips.txt", replace("R0_0,R,", "R0_0,X,"), "trips.txt line 2, field route_id: routes.txt has no route \"X\""},
      {"trips.txt", replace("R0_0,R,WD", "R0_0,R,HOLIDAY"),
       "trips.txt line 2, field service_id: neither calendar.txt nor calendar_dates.txt has the service \"HOLIDAY\""},
      {"trips.txt", replace("R0_0,R,WD,0", "R0_0,R,WD,2"), "trips.txt line 2, field direction_id: \"2\" is neither 0 nor 1"},
      {"trips.txt", replace("R1_0,", "R0_0,"), "trips.txt line 3, field trip_id: the trip \"R0_0\" is given twice"},
      {"routes.txt", replace("Red Line,1,", "Red Line,metro,"),
       "routes.txt line 2, field route_type: \"metro\" is not a route type"},
      {"routes.txt", replace("0000ff", "blue"),
       "routes.txt line 3, field route_color: \"blue\" is not a colour (six hexadecimal digits)"},
      {"routes.txt", replace("F,HT,,Island Ferry", "F,HT,,"),
       "routes.txt line 6, field route_short_name: the route needs a short or a long name"},
      {"stops.txt", replace("MKT,3,Market", "NTH,3,Market"), "stops.txt line 6, field stop_id: the stop \"NTH\" is given twice"},
      {"stops.txt", replace("0,CEN\n", "0,CENTRE\n"), "stops.txt line 4, field parent_station: there is no stop \"CENTRE\""},
      {"stops.txt", replace("MKT,3,Market", "MKT,3,"), "stops.txt line 6, field stop_name: the value is missing"},
      {"stops.txt", replace("MKT,3,Market", "MKT,3,M\xE4rkt"), "stops.txt line 6, field stop_name: the text is not UTF-8"},
      {"stops.txt", replace("Market,51.5050", "Market,north"), "stops.txt line 6, field stop_lat: \"north\" is not a latitude"},
      {"stops.txt", replace("UNUSED,11,Depot", "UNUSED,11,\"Depot"), "stops.txt line 17: a quoted field is not closed"},
      // The quoted name on line 13 seems to close it: the stops between
      // would vanish into one name.
      {"stops.txt", replace("MKT,3,Market", "MKT,3,\"Market"),
       "stops.txt line 6: a quoted field is not closed (its quote runs on to line 13)"},
      {"calendar.txt", replace("WE,0,0,0,0,0,1,1,20250601", "WE,0,0,0,0,0,1,1,2025061"),
       "calendar.txt line 3, field start_date: \"2025061\" is not a date (YYYYMMDD)"},
      {"calendar.txt", replace("WE,0,0,0,0,0,1,1", "WE,0,0,0,0,0,yes,1"),
       "calendar.txt line 3, field saturday: \"yes\" is neither 0 nor 1"},
      {"calendar_dates.txt", replace("WD,20250605,2", "WD,20250605,3"),
       "calendar_dates.txt line 3, field exception_type: \"3\" is neither 1 (added) nor 2 (removed)"},
      {"calendar.txt", [](std::string) { return std::string("service_id,monday\n"); },
       "calendar.txt line 1: the field tuesday is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempFolder temp;
    for (const auto& entry : fs::directory_iterator(kHarbour)) fs::copy(entry.path(), temp.path / entry.path().filename());
    std::string text = c.edit(ReadText(temp.path / c.file));
    if (text.empty()) {
      fs::remove(temp.path / c.file);
    } else {
      WriteText(temp.path / c.file, text);
    }
    std::string error = ImportAndLoad(temp.path.string());
    EXPECT_NE(std::string::npos, error.find(c.expected)) << error;
  }
  // Without either calendar file no trip has service days.
  TempFolder temp;
  for (const auto& entry : fs::directory_iterator(kHarbour)) fs::copy(entry.path(), temp.path / entry.path().filename());
  fs::remove(temp.path / "calendar.txt");
  fs::remove(temp.path / "calendar_dates.txt");
  EXPECT_NE(std::string::npos, ImportAndLoad(temp.path.string()).find("neither calendar.txt nor calendar_dates.txt"));
}

TEST(GtfsImport, SelectionsThatTakeNothingAreRefused) {
  struct Case {
    std::function<void(GtfsSelection&)> set;
    std::string expected;
  };
  const Case cases[] = {
      {[](GtfsSelection& s) { s.routes = {"R", "Z9"}; }, "--route Z9: the feed has no route of this id or name"},
      {[](GtfsSelection& s) { s.routeTypes = {"tram"}; }, "--route-type tram: no route of the feed has this type"},
      {[](GtfsSelection& s) { s.agencies = {"Other"}; }, "--agency Other: no route of the feed belongs to this agency"},
      {[](GtfsSelection& s) { s.excludedRoutes = {"Q"}; }, "--exclude-route Q: the feed has no route of this id or name"},
      {[](GtfsSelection& s) { s.routes = {"R"}; s.excludedRoutes = {"R"}; }, "the selection takes none of the feed's routes"},
  };
  for (const Case& c : cases) {
    GtfsImportOptions options;
    c.set(options.selection);
    std::string error = ImportAndLoad(kHarbour, options);
    EXPECT_NE(std::string::npos, error.find(c.expected)) << error;
  }
}

// Feeds made up for the bounds: `routes` routes, each a trip run every
// weekday at 8:00 along its stops, two minutes apart.
struct MadeFeed {
  std::string routes = "route_id,route_short_name,route_type\n";
  std::string trips = "route_id,service_id,trip_id\n";
  std::string stopTimes = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
  std::set<std::string> stops;
  int tripCount = 0;

  void AddTrip(const std::string& route, const std::vector<std::string>& stopIds, int secondsApart = 120,
               int start = 8 * 3600) {
    if (routes.find("\n" + route + ",") == std::string::npos) routes += route + "," + route + ",3\n";
    std::string trip = "t" + std::to_string(++tripCount);
    trips += route + ",WD," + trip + "\n";
    for (size_t i = 0; i < stopIds.size(); ++i) {
      int s = start + int(i) * secondsApart;
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
      stopTimes += trip + "," + time + "," + time + "," + stopIds[i] + "," + std::to_string(i + 1) + "\n";
      stops.insert(stopIds[i]);
    }
  }
  void Write(const fs::path& folder) const {
    WriteText(folder / "routes.txt", routes);
    WriteText(folder / "trips.txt", trips);
    WriteText(folder / "stop_times.txt", stopTimes);
    std::string s = "stop_id,stop_name\n";
    for (const std::string& id : stops) s += id + ",Stop " + id + "\n";
    WriteText(folder / "stops.txt", s);
    WriteText(folder / "calendar.txt",
              "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
              "WD,1,1,1,1,1,0,0,20250101,20251231\n");
  }
};

std::string Id(const std::string& prefix, int n) { return prefix + std::to_string(n); }

// A rider at stops that two hourly branches share, half an hour apart,
// waits for whichever comes first: both records wait a quarter of an hour,
// a line that shares nothing half an hour.
TEST(GtfsImport, RecordsSharingStopsWaitForTheServiceTheyShare) {
  TempFolder temp;
  MadeFeed feed;
  for (int h = 6; h <= 21; ++h) {
    feed.AddTrip("A", {"t1", "t2", "t3", "t4", "a1"}, 120, h * 3600);
    feed.AddTrip("B", {"t1", "t2", "t3", "t4", "b1"}, 120, h * 3600 + 1800);
    feed.AddTrip("C", {"c1", "c2", "c3"}, 120, h * 3600);
  }
  feed.Write(temp.path);
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(temp.path.string(), {}, &report));
  ASSERT_EQ(3, net.lineCount);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const bool alone = LineName(LineId{uint8_t(k)}) == u"C";
    EXPECT_EQ(alone ? 180 : 90, net.lines[size_t(k)].waitTime);
    EXPECT_EQ(alone ? 3600 : 1800, report.records[size_t(k)].headwaySeconds);
  }
}

// A line that runs once a week has no headway: the longest wait (255
// units), and none in the report.
TEST(GtfsImport, ALineRunOnceAWeekWaitsTheLongest) {
  TempFolder temp;
  MadeFeed feed;
  feed.AddTrip("A", {"a1", "a2", "a3"}, 120, 8 * 3600);
  feed.AddTrip("B", {"b1", "b2"}, 120, 8 * 3600);
  feed.AddTrip("B", {"b1", "b2"}, 120, 9 * 3600);
  feed.Write(temp.path);
  WriteText(temp.path / "trips.txt", "route_id,service_id,trip_id\nA,MO,t1\nB,WD,t2\nB,WD,t3\n");
  WriteText(temp.path / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "MO,1,0,0,0,0,0,0,20250101,20251231\n"
            "WD,1,1,1,1,1,0,0,20250101,20251231\n");
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(temp.path.string(), {}, &report));
  ASSERT_EQ(2, net.lineCount);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const bool once = LineName(LineId{uint8_t(k)}) == u"A";
    EXPECT_EQ(once ? 255 : 180, net.lines[size_t(k)].waitTime);
    EXPECT_EQ(once ? 0 : 3600, report.records[size_t(k)].headwaySeconds);
  }
}

TEST(GtfsImport, FeedsBeyondTheBoundsSayWhichBoundAndWhatNarrowsIt) {
  struct Case {
    const char* name;
    std::function<void(MadeFeed&)> make;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"stations",
       [](MadeFeed& f) {
         for (int r = 0; r < 13; ++r) {
           std::vector<std::string> ids;
           for (int i = 0; i < 240; ++i) ids.push_back(Id("s", r * 1000 + i));
           f.AddTrip(Id("r", r), ids, 30);
         }
       },
       {"needs 3120 stations; at most 3000 fit", "--route-type", "--route"}},
      {"line records",
       [](MadeFeed& f) {
         for (int r = 0; r < 300; ++r) f.AddTrip(Id("r", r), {Id("a", r), Id("b", r)});
       },
       {"needs 300 line records", "at most 256 fit", "--route", "--min-trips"}},
      {"positions",
       [](MadeFeed& f) {
         std::vector<std::string> ids;
         for (int i = 0; i < 256; ++i) ids.push_back(Id("s", i));
         f.AddTrip("long", ids, 30);
       },
       {"route \"long\" has a stop pattern of 256 stops", "at most 255 positions", "--exclude-route long"}},
      {"connections",
       [](MadeFeed& f) {
         for (int r = 0; r < 200; ++r) f.AddTrip(Id("r", r), {Id("a", r), "hub", Id("b", r)});
       },
       {"39800 connections", "at most 32767 fit", "--route-type"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    MadeFeed feed;
    c.make(feed);
    feed.Write(temp.path);
    std::string error = ImportAndLoad(temp.path.string());
    for (const std::string& part : c.expected) EXPECT_NE(std::string::npos, error.find(part)) << error;
  }
}

// 128 routes over the same 255 stations, each in an order of its own, run
// eight times: millions of changes, refused from their count before the
// waiting times (which took minutes on such a feed) and without keeping
// them.
TEST(GtfsImport, FeedsFarBeyondTheConnectionBoundAreRefusedEarly) {
  TempFolder temp;
  MadeFeed feed;
  int route = 0;
  for (int step = 1; route < 128; ++step) {
    if (step % 3 == 0 || step % 5 == 0 || step % 17 == 0) continue;  // orders that visit every station
    std::vector<std::string> ids;
    for (int i = 0; i < 255; ++i) ids.push_back(Id("s", i * step % 255));
    for (int k = 0; k < 8; ++k) feed.AddTrip(Id("r", route), ids, 60, 6 * 3600 + k * 1800);
    ++route;
  }
  feed.Write(temp.path);
  const auto start = std::chrono::steady_clock::now();
  const long before = MaxResidentKilobytes();
  std::string error = ImportAndLoad(temp.path.string());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NE(std::string::npos, error.find("connections and station links; at most 32767 fit")) << error;
  EXPECT_NE(std::string::npos, error.find("--route-type")) << error;
  // Generous bounds against unbounded work: the refusal takes well under a
  // second in an optimised build.
  EXPECT_LT(seconds, 60.0);
  EXPECT_LT(MaxResidentKilobytes() - before, 256 * 1024);
}

TEST(GtfsImport, ExpressesShareRecordsOnlyWhenTheRecordsWouldNotFit) {
  // A stopping pattern of 21 stops and faster patterns that skip some.
  auto make = [](int expresses) {
    MadeFeed feed;
    std::vector<std::string> all;
    for (int i = 0; i <= 20; ++i) all.push_back(Id("s", i));
    feed.AddTrip("line", all, 120);
    int made = 0;
    for (int a = 1; a < 20 && made < expresses; ++a) {
      for (int b = a + 1; b < 20 && made < expresses; ++b, ++made) {
        std::vector<std::string> ids;
        for (int i = 0; i <= 20; ++i) {
          if (i != a && i != b) ids.push_back(all[size_t(i)]);
        }
        feed.AddTrip("line", ids, 60);
      }
    }
    return feed;
  };
  {
    TempFolder temp;
    make(3).Write(temp.path);
    ASSERT_EQ("", ImportAndLoad(temp.path.string()));
    EXPECT_EQ(4, net.lineCount);
    EXPECT_EQ(21, net.stationCount);
  }
  // 171 expresses that skip two stops each would need more connections
  // than fit.
  TempFolder temp;
  make(171).Write(temp.path);
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(temp.path.string(), {}, &report));
  EXPECT_EQ(1, net.lineCount);
  bool warned = false;
  for (const std::string& w : report.warnings) warned = warned || w.find("faster stop patterns ride on") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST(GtfsImport, ChangeLimitFollowsTheJourneysTheFeedNeeds) {
  // A chain of eight routes: from one end to the other takes seven changes.
  TempFolder temp;
  MadeFeed feed;
  for (int r = 0; r < 8; ++r) feed.AddTrip(Id("r", r), {Id("x", r), Id("x", r + 1)});
  feed.Write(temp.path);
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(temp.path.string(), {}, &report));
  EXPECT_EQ(7, report.neededChanges);
  EXPECT_EQ(5, net.properties.changeLimit());  // a search at limit 5 finds routes of up to 7 changes

  // The same chain where the vehicle runs on at two of the junctions (in
  // seat): those count no change.
  TempFolder inSeat;
  feed.Write(inSeat.path);
  WriteText(inSeat.path / "transfers.txt",
            "from_stop_id,to_stop_id,transfer_type,from_trip_id,to_trip_id\n"
            "x3,x3,4,t3,t4\n"
            "x6,x6,4,t6,t7\n");
  ASSERT_EQ("", ImportAndLoad(inSeat.path.string(), {}, &report));
  EXPECT_EQ(5, report.neededChanges);
  EXPECT_EQ(3, net.properties.changeLimit());

  TempFolder small;
  MadeFeed two;
  for (int r = 0; r < 2; ++r) two.AddTrip(Id("r", r), {Id("x", r), Id("x", r + 1)});
  two.Write(small.path);
  ASSERT_EQ("", ImportAndLoad(small.path.string(), {}, &report));
  EXPECT_EQ(1, report.neededChanges);
  EXPECT_EQ(3, net.properties.changeLimit());
}

// A slice of a real published feed: the Port Washington Branch of the Long
// Island Rail Road, with its stopping and its express trains.
TEST(GtfsImport, RealFeedSliceRidesCloseToTheTimetable) {
  GtfsImportReport report;
  ASSERT_EQ("", ImportAndLoad(std::string(RUVEX_TEST_DATA) + "/gtfs/lirr-port-washington", {}, &report));
  EXPECT_EQ(u"Long Island Rail Road", net.networkTitle);
  EXPECT_EQ(15, net.stationCount);
  EXPECT_NE(-1, StationNamed(u"Penn Station"));
  EXPECT_NE(-1, StationNamed(u"Port Washington"));
  ASSERT_GE(net.lineCount, 2);
  int stopping = -1, express = -1;
  for (int k = 0; k < net.lineCount; ++k) {
    const Line& line = net.lines[size_t(k)];
    EXPECT_EQ(0, line.lineNumber);
    EXPECT_EQ(u"Port Washington Branch", LineName(LineId{uint8_t(k)}));
    EXPECT_EQ(u"1Rail", PoolText(line.groupNameOffset));
    EXPECT_EQ((std::array<uint8_t, 3>{0xC6, 0x0C, 0x30}), (std::array<uint8_t, 3>{line.red, line.green, line.blue}));
    std::vector<std::u16string> stops = StopNames(line);
    if (stops.front() == u"Penn Station" && stops.back() == u"Port Washington") {
      if (line.kind == 1 && stopping < 0) stopping = k;
      if (IsOneWay(line.kind) && express < 0) express = k;
    }
  }
  ASSERT_GE(stopping, 0);
  ASSERT_GE(express, 0);
  // Weekday trains in the morning peak, stopping trains at weekends too.
  EXPECT_EQ(0x1F, net.lines[size_t(stopping)].serviceMask[8] & 0x1F);
  EXPECT_NE(0, net.lines[size_t(stopping)].serviceMask[12] & 0x60);
  EXPECT_EQ(0, net.lines[size_t(express)].serviceMask[12] & 0x60);  // no express at weekends
  auto whole = [](int k) { return StopSeconds(net.lines[size_t(k)]).back(); };
  EXPECT_LT(whole(express), whole(stopping));

  // Every stop of every record sits within one riding time of its
  // typical scheduled time, and the trips of the week ride close to their
  // own timetable.
  for (size_t k = 0; k < report.records.size(); ++k) {
    const GtfsRecordInfo& info = report.records[k];
    int scheduled = 0;
    for (size_t i = 1; i < info.stopPositions.size(); ++i) {
      scheduled += info.scheduledHops[i - 1];
      int modelled = info.stopPositions[i] * net.lines[k].rideTime * 10;
      EXPECT_LE(std::abs(modelled - scheduled), net.lines[k].rideTime * 10) << k << " " << i;
    }
  }
  std::vector<int32_t> d = report.rideDeviations;
  ASSERT_FALSE(d.empty());
  std::sort(d.begin(), d.end());
  double sum = 0;
  for (int32_t x : d) sum += x;
  EXPECT_LE(sum / double(d.size()), 60.0);
  EXPECT_LE(d[d.size() * 95 / 100], 180);
}

}  // namespace
}  // namespace ruvex
