// The trips of the week as the import takes them: stops without times
// filled in between the timed ones, stops where nobody boards or alights
// passed by, and a trip whose times go back left out with its line named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/gtfs_mapping.h"
#include "gtfs_test_files.h"

namespace ruvex {
namespace {

using gtfs_test::TempFolder;
using gtfs_test::WriteText;

TEST(GtfsTrips, UntimedStopsAreFilledInPassedStopsSkippedAndBackwardTripsLeftOut) {
  TempFolder folder;
  WriteText(folder.path / "routes.txt", "route_id,route_short_name,route_type\nR,R,3\n");
  WriteText(folder.path / "stops.txt", "stop_id,stop_name\nA,Alpha\nB,Bravo\nC,Charlie\nD,Delta\n");
  WriteText(folder.path / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "WD,1,1,1,1,1,0,0,20250101,20251231\n");
  WriteText(folder.path / "trips.txt",
            "route_id,service_id,trip_id,direction_id\nR,WD,T1,0\nR,WD,T2,0\nR,WD,T3,0\nR,WD,T4,0\n");
  WriteText(folder.path / "stop_times.txt",
            "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,drop_off_type\n"
            "T1,08:00:00,08:00:00,A,1,0,0\n"
            "T1,08:05:00,08:06:00,B,2,0,0\n"
            "T1,08:10:00,08:10:00,C,3,0,0\n"
            "T1,08:20:00,08:20:00,D,4,0,0\n"
            // C untimed: halfway between leaving B and reaching D.
            "T2,09:00:00,09:00:00,A,1,0,0\n"
            "T2,09:05:00,09:06:00,B,2,0,0\n"
            "T2,,,C,3,0,0\n"
            "T2,09:20:00,09:20:00,D,4,0,0\n"
            // B passed by: the trip stops at A, C and D.
            "T3,10:00:00,10:00:00,A,1,0,0\n"
            "T3,10:05:00,10:05:00,B,2,1,1\n"
            "T3,10:10:00,10:10:00,C,3,0,0\n"
            "T3,10:20:00,10:20:00,D,4,0,0\n"
            // Reaches C before it leaves B.
            "T4,11:00:00,11:00:00,A,1,0,0\n"
            "T4,11:05:00,11:06:00,B,2,0,0\n"
            "T4,11:04:00,11:10:00,C,3,0,0\n"
            "T4,11:20:00,11:20:00,D,4,0,0\n");
  NetworkSource source;
  GtfsImportReport report;
  std::string error;
  ASSERT_TRUE(ImportGtfsFeed(folder.path.string(), {}, source, report, error)) << error;
  EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(),
                      "stop_times.txt line 16: trip \"T4\" arrives before it left the stop before; the trip is left out"),
            report.warnings.end());
  EXPECT_EQ(15, report.tripsInWeek);  // three trips on five weekdays
  EXPECT_EQ(2, report.patterns);      // A B C D, and A C D riding on it
  ASSERT_EQ(1u, report.records.size());
  // Hops between the stops' mean times: A-B from T1 and T2 (330 s), B-C
  // from T1 (270) and T2 (450, C at 09:13), C-D from T1 (600), T2 (420)
  // and T3 (600).
  EXPECT_EQ((std::vector<int>{330, 360, 600}), report.records[0].scheduledHops);
  // Each ride after the first stop of each trip, T4 none.
  EXPECT_EQ(3u + 3u + 2u, report.rideDeviations.size());
}

}  // namespace
}  // namespace ruvex
