// The network files the importer writes, held to checksums of known-good
// output: the hand-written Harbour feed with several option sets, the slice
// of the Long Island Rail Road feed, and a generated feed of branches,
// short runs, expresses and both directions on shared trunks. Any change to
// the mapping that alters a single byte of these files shows up here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "exchange/gtfs_mapping.h"
#include "network/network_writer.h"
#include "gtfs_test_files.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using gtfs_test::TempFolder;
using gtfs_test::WriteText;
using gtfs_test::Clock;

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Six routes over a pool of 40 stops whose stop lists overlap (a trunk of
// shared stops), each run in both directions through the day at its own
// headway on weekdays and less often at weekends, with short runs, expresses
// and a few irregular gaps, so that pattern merging, two-way pairing,
// shared waiting times and the connections all have work to do.
void WriteBranchesFeed(const fs::path& folder) {
  std::minstd_rand random(20260921);
  std::string routes = "route_id,route_short_name,route_long_name,route_type,route_color\n";
  std::string trips = "route_id,service_id,trip_id,direction_id\n";
  std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
  std::string stops = "stop_id,stop_name,stop_lat,stop_lon\n";
  for (int s = 0; s < 40; ++s) {
    stops += "S" + std::to_string(s) + ",Stop " + std::to_string(s) + "," + std::to_string(40.0 + s * 0.01) + "," +
             std::to_string(-73.0 - (s % 7) * 0.01) + "\n";
  }
  int tripCount = 0;
  for (int r = 0; r < 6; ++r) {
    std::string id = "R" + std::to_string(r);
    routes += id + "," + id + ",Branch " + std::to_string(r) + "," + (r < 3 ? "1" : "3") + ",00" +
              std::to_string(r) + "0ff\n";
    // A trunk S0..S7 shared by routes 0-2, then a branch of their own.
    std::vector<int> line;
    if (r < 3) {
      for (int s = 0; s < 8; ++s) line.push_back(s);
      for (int s = 0; s < 6; ++s) line.push_back(8 + r * 6 + s);
    } else {
      for (int s = 0; s < 10; ++s) line.push_back((26 + (r - 3) * 4 + s * 3) % 40);
    }
    const int headway = 600 + r * 300;
    for (int service = 0; service < 2; ++service) {
      const int every = service == 0 ? headway : headway * 2;
      for (int start = 5 * 3600 + r * 97; start < 23 * 3600; start += every + int(random() % 3) * 60) {
        for (int direction = 0; direction < 2; ++direction) {
          std::vector<int> pattern = line;
          int variant = int(random() % 6);
          if (variant == 1) pattern.resize(pattern.size() - 3);                     // a short run
          if (variant == 2) pattern.erase(pattern.begin() + 2, pattern.begin() + 5);  // an express
          if (direction == 1) std::reverse(pattern.begin(), pattern.end());
          std::string trip = "T" + std::to_string(++tripCount);
          trips += id + "," + (service == 0 ? "WD" : "WE") + "," + trip + "," + std::to_string(direction) + "\n";
          int at = start + direction * 1500;
          for (size_t i = 0; i < pattern.size(); ++i) {
            int arrive = at;
            int depart = at + int(random() % 2) * 30;
            times += trip + "," + Clock(arrive) + "," + Clock(depart) + ",S" + std::to_string(pattern[i]) + "," +
                     std::to_string(i + 1) + "\n";
            at = depart + 90 + int(random() % 4) * 30 - (variant == 2 ? 30 : 0);
          }
        }
      }
    }
  }
  WriteText(folder / "routes.txt", routes);
  WriteText(folder / "trips.txt", trips);
  WriteText(folder / "stop_times.txt", times);
  WriteText(folder / "stops.txt", stops);
  WriteText(folder / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "WD,1,1,1,1,1,0,0,20250101,20251231\n"
            "WE,0,0,0,0,0,1,1,20250101,20251231\n");
  WriteText(folder / "transfers.txt",
            "from_stop_id,to_stop_id,transfer_type,min_transfer_time\n"
            "S3,S3,2,240\n"
            "S30,S31,2,300\n");
}

std::string ImportedChecksum(const std::string& feed, const GtfsImportOptions& options) {
  NetworkSource source;
  GtfsImportReport report;
  std::string error;
  if (!ImportGtfsFeed(feed, options, source, report, error)) return "refused: " + error;
  std::vector<uint8_t> bytes = WriteNetworkFile(source, &error);
  if (bytes.empty()) return "writer: " + error;
  return Hex(Fnv1a(bytes));
}

TEST(GtfsOutput, NetworkFilesAreByteIdenticalToKnownGoodOutput) {
  const std::string data = RUVEX_TEST_DATA;
  const fs::path generated =
      fs::temp_directory_path() / ("ruvex-gtfs-output-" + std::to_string(::getpid()));
  fs::remove_all(generated);
  fs::create_directories(generated);
  WriteBranchesFeed(generated);
  struct Case {
    const char* name;
    std::string feed;
    std::function<void(GtfsImportOptions&)> set;
    const char* checksum;
  };
  const Case cases[] = {
      {"harbour", data + "/gtfs/harbour", [](GtfsImportOptions&) {}, "05f7dbe05809df0d"},
      {"harbour, narrow texts", data + "/gtfs/harbour",
       [](GtfsImportOptions& o) {
         o.utf16 = false;
         o.codePage = "windows-1252";
       },
       "92b753f33706f500"},
      {"harbour, no merging, change time 5", data + "/gtfs/harbour",
       [](GtfsImportOptions& o) {
         o.mergeDistance = 0;
         o.changeSeconds = 300;
       },
       "42827a1708f45ed7"},
      {"harbour, rail and ferry", data + "/gtfs/harbour",
       [](GtfsImportOptions& o) { o.selection.routeTypes = {"subway", "ferry"}; }, "4111d107d0589a33"},
      {"lirr slice", data + "/gtfs/lirr-port-washington", [](GtfsImportOptions&) {}, "a985700bf4beb6d9"},
      {"lirr slice, min trips 40", data + "/gtfs/lirr-port-washington", [](GtfsImportOptions& o) { o.minTrips = 40; },
       "ccf02f53e97af34f"},
      {"branches", generated.string(), [](GtfsImportOptions&) {}, "571e876b0a9032c9"},
      {"branches, week of 2025-06-09", generated.string(),
       [](GtfsImportOptions& o) { o.weekDate = 20248; }, "2fa344fac589fca1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GtfsImportOptions options;
    c.set(options);
    EXPECT_EQ(c.checksum, ImportedChecksum(c.feed, options));
  }
  std::error_code ec;
  fs::remove_all(generated, ec);
}

}  // namespace
}  // namespace ruvex
