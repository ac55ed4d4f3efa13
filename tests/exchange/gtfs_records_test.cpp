// Line records of an import: the same network and report whether the routes
// and records are worked out on one thread or shared out over many, and a
// record that cannot be placed refused with the records before it kept.
#include <gtest/gtest.h>
#include <sched.h>

#include <random>
#include <string>
#include <vector>

#include "exchange/gtfs_mapping.h"
#include "gtfs_test_files.h"

namespace ruvex {
namespace {

using gtfs_test::Clock;
using gtfs_test::TempFolder;
using gtfs_test::WriteText;

// Routes of many stop patterns (all stops, short runs, expresses that skip
// stops, both ways), each run a few times a day with times that vary from
// run to run: enough stops that the build shares out its routes and
// records.
void WriteManyPatternsFeed(const std::filesystem::path& folder) {
  std::mt19937 random(7);
  std::string routes = "route_id,route_short_name,route_type\n";
  std::string trips = "route_id,service_id,trip_id,direction_id\n";
  std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
  std::string stops = "stop_id,stop_name\n";
  int tripCount = 0;
  for (int r = 0; r < 10; ++r) {
    const std::string route = "r" + std::to_string(r);
    routes += route + "," + route + ",2\n";
    const int length = 12 + r * 2;
    for (int i = 0; i < length; ++i) stops += route + "s" + std::to_string(i) + ",Stop " + std::to_string(r * 100 + i) + "\n";
    for (int pattern = 0; pattern < 8 + r; ++pattern) {
      // Which stops this pattern serves: a stretch, with some skipped.
      const int first = int(random() % 4), last = length - 1 - int(random() % 4);
      std::vector<int> served;
      for (int i = first; i <= last; ++i) {
        if (i == first || i == last || random() % 5 != 0 || pattern % 3 == 0) served.push_back(i);
      }
      for (int run = 0; run < 6 + int(random() % 20); ++run) {
        const int direction = int(random() % 2);
        const std::string trip = "t" + std::to_string(++tripCount);
        trips += route + ",WD," + trip + "," + std::to_string(direction) + "\n";
        int t = 5 * 3600 + run * 1500 + int(random() % 600);
        for (size_t k = 0; k < served.size(); ++k) {
          const int stop = direction == 0 ? served[k] : served[served.size() - 1 - k];
          if (k > 0) t += 90 + int(random() % 4) * 30;
          times += trip + "," + Clock(t) + "," + Clock(t + 20) + "," + route + "s" + std::to_string(stop) + "," +
                   std::to_string(k + 1) + "\n";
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
            "WD,1,1,1,1,1,1,0,20250101,20251231\n");
}

struct Built {
  bool ok = false;
  std::string error;
  NetworkSource source;
  GtfsImportReport report;
};

Built Import(const std::string& path) {
  Built b;
  b.ok = ImportGtfsFeed(path, {}, b.source, b.report, b.error);
  return b;
}

TEST(GtfsRecords, OneThreadBuildsTheSameNetworkAsMany) {
  cpu_set_t all;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core only";
  TempFolder temp;
  WriteManyPatternsFeed(temp.path);
  const Built many = Import(temp.path.string());
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  const Built alone = Import(temp.path.string());
  ASSERT_EQ(0, sched_setaffinity(0, sizeof all, &all));
  ASSERT_TRUE(many.ok) << many.error;
  ASSERT_TRUE(alone.ok) << alone.error;
  ASSERT_GT(many.report.patterns, 100);
  ASSERT_GT(many.source.lines.size(), 30u);
  ASSERT_EQ(alone.source.lines.size(), many.source.lines.size());
  for (size_t k = 0; k < many.source.lines.size(); ++k) {
    SCOPED_TRACE(k);
    const SourceLine& x = many.source.lines[k];
    const SourceLine& y = alone.source.lines[k];
    EXPECT_EQ(y.stations, x.stations);
    EXPECT_EQ(y.name, x.name);
    EXPECT_EQ(y.kind, x.kind);
    EXPECT_EQ(y.lineNumber, x.lineNumber);
    EXPECT_EQ(y.group, x.group);
    EXPECT_EQ(y.rideTime, x.rideTime);
    EXPECT_EQ(y.waitTime, x.waitTime);
    EXPECT_EQ(y.serviceMask, x.serviceMask);
    const GtfsRecordInfo& p = many.report.records[k];
    const GtfsRecordInfo& q = alone.report.records[k];
    EXPECT_EQ(q.route, p.route);
    EXPECT_EQ(q.trips, p.trips);
    EXPECT_EQ(q.stopPositions, p.stopPositions);
    EXPECT_EQ(q.scheduledHops, p.scheduledHops);
    EXPECT_EQ(q.headwaySeconds, p.headwaySeconds);
  }
  EXPECT_EQ(alone.report.rideDeviations, many.report.rideDeviations);
  EXPECT_EQ(alone.report.warnings, many.report.warnings);
  EXPECT_EQ(alone.report.patterns, many.report.patterns);
  EXPECT_EQ(alone.report.stations, many.report.stations);
}

// Route "z" rides a week from its second stop to its third: no riding time
// fits that in one record. The records before it are kept in the report,
// with their riding times' deviations, and none after it.
TEST(GtfsRecords, ARecordThatDoesNotFitIsRefusedAfterThoseBeforeIt) {
  struct Case {
    const char* name;
    std::string routes;
    size_t records, deviations;
  };
  const Case cases[] = {
      {"first", "route_id,route_short_name,route_type\nz,z,3\na,a,3\n", 0, 0},
      {"after another", "route_id,route_short_name,route_type\na,a,3\nz,z,3\n", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    WriteText(temp.path / "routes.txt", c.routes);
    WriteText(temp.path / "trips.txt", "route_id,service_id,trip_id\na,WD,t1\nz,WD,t2\na,WD,t3\n");
    WriteText(temp.path / "stop_times.txt",
              "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
              "t1,08:00:00,08:00:00,a1,1\nt1,08:02:00,08:02:00,a2,2\n"
              "t3,09:00:00,09:00:00,a1,1\nt3,09:03:00,09:03:00,a2,2\n"
              "t2,08:00:00,08:00:00,z1,1\nt2,08:02:00,08:02:00,z2,2\nt2,190:00:00,190:00:00,z3,3\n");
    WriteText(temp.path / "stops.txt", "stop_id,stop_name\na1,A1\na2,A2\nz1,Z1\nz2,Z2\nz3,Z3\n");
    WriteText(temp.path / "calendar.txt",
              "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
              "WD,1,1,1,1,1,0,0,20250101,20251231\n");
    const Built b = Import(temp.path.string());
    EXPECT_FALSE(b.ok);
    EXPECT_EQ("route \"z\": a stop pattern takes too long to fit in one line record", b.error);
    EXPECT_EQ(c.records, b.report.records.size());
    EXPECT_EQ(c.deviations, b.report.rideDeviations.size());
  }
}

}  // namespace
}  // namespace ruvex
