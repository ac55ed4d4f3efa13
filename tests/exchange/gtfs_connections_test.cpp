// The pieces of the import's connections against plain references: ride
// numbers against comparing the rides stop by stop, the hardest journey
// against shortest changes between every two records (Floyd-Warshall) on
// random networks; and the network file written with the connections the
// build made against the one the writer makes on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "exchange/gtfs_connections.h"
#include "exchange/gtfs_mapping.h"
#include "gtfs_test_files.h"
#include "network/network.h"
#include "network/network_writer.h"

namespace ruvex {
namespace {

using gtfs_test::TempFolder;
using gtfs_test::WriteText;

FlatLists<int> MakeLists(const std::vector<std::vector<int>>& lists) {
  FlatLists<int> flat;
  for (const std::vector<int>& l : lists) {
    flat.items.insert(flat.items.end(), l.begin(), l.end());
    flat.first.push_back(uint32_t(flat.items.size()));
  }
  return flat;
}

// The stations met riding record k from its stop u to its end (forward) or
// to its start.
std::vector<int> Ride(const std::vector<std::vector<int>>& records, size_t k, size_t u, bool forward) {
  const std::vector<int>& r = records[k];
  if (forward) return std::vector<int>(r.begin() + long(u), r.end());
  std::vector<int> ride(r.begin(), r.begin() + long(u) + 1);
  std::reverse(ride.begin(), ride.end());
  return ride;
}

TEST(GtfsConnections, RidesHaveOneNumberExactlyWhenTheyMeetTheSameStations) {
  std::mt19937 random(7001);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Few stations, so that rides meet alike often: records copied from
    // others, reversed, cut short, or on their own.
    const int stations = 2 + int(random() % 6);
    std::vector<std::vector<int>> records;
    for (int k = int(random() % 8); k >= 0; --k) {
      std::vector<int> r;
      if (!records.empty() && random() % 3 == 0) {
        r = records[random() % records.size()];
        if (random() % 2) std::reverse(r.begin(), r.end());
        if (r.size() > 1 && random() % 2) r.erase(r.begin(), r.begin() + long(random() % r.size()));
      } else {
        for (int i = int(random() % 7); i >= 0; --i) r.push_back(int(random() % unsigned(stations)));
      }
      records.push_back(r);
    }
    const FlatLists<int> flat = MakeLists(records);
    RideNumbers rides;
    NumberRides(flat, rides);
    ASSERT_EQ(flat.items.size(), rides.forward.size());
    ASSERT_EQ(flat.items.size(), rides.backward.size());
    struct Seen {
      std::vector<int> stations;
      uint32_t number;
    };
    std::vector<Seen> seen;
    for (size_t k = 0; k < records.size(); ++k) {
      for (size_t u = 0; u < records[k].size(); ++u) {
        for (bool forward : {true, false}) {
          const uint32_t number = (forward ? rides.forward : rides.backward)[flat.first[k] + u];
          const std::vector<int> ride = Ride(records, k, u, forward);
          EXPECT_NE(0u, number);  // only the empty ride is 0
          for (const Seen& s : seen) EXPECT_EQ(s.stations == ride, s.number == number);
          seen.push_back({ride, number});
        }
      }
    }
  }
}

// Whether a change from place f to place n can gain something, rule by rule.
bool ReferenceGains(const ChangePlaces& p, size_t f, size_t n) {
  if (p.line[n] == p.line[f]) return false;
  const bool through = p.previous[f] >= 0 && p.next[f] >= 0;
  if (through && ((p.previous[f] == p.previous[n] && p.next[f] == p.next[n]) ||
                  (p.previous[f] == p.next[n] && p.next[f] == p.previous[n])))
    return false;  // they run together through the station
  if ((p.flags[f] | p.flags[n]) & kPlaceCircle) return true;
  const bool fromTwoWay = p.flags[f] & kPlaceTwoWay, toTwoWay = p.flags[n] & kPlaceTwoWay;
  const bool last = p.flags[n] & kPlaceLastStop, first = p.flags[n] & kPlaceFirstStop;
  if (!fromTwoWay && (p.flags[f] & kPlaceFirstStop)) return false;
  if (!toTwoWay && last) return false;
  const bool coveredForward = p.forward[n] == p.forward[f] || (fromTwoWay && p.forward[n] == p.backward[f]);
  const bool coveredBackward = p.backward[n] == p.forward[f] || (fromTwoWay && p.backward[n] == p.backward[f]);
  return !(last || coveredForward) || (toTwoWay && !first && !coveredBackward);
}

// The changes weighed in blocks (with and without marks kept between
// counting and making them) against the rules one pair at a time, on
// random places with few distinct values, so that rides and neighbours
// often coincide.
TEST(GtfsConnections, ChangesWeighedInBlocksFollowTheRules) {
  std::mt19937 random(7003);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t count = 1 + random() % 150;
    ChangePlaces p;
    for (size_t n = 0; n < count + kPlaceBlock - 1; ++n) {
      p.line.push_back(int32_t(random() % 6));
      p.previous.push_back(int32_t(random() % 5) - 1);
      p.next.push_back(int32_t(random() % 5) - 1);
      p.forward.push_back(uint32_t(random() % 6));
      p.backward.push_back(uint32_t(random() % 6));
      p.flags.push_back(uint32_t(random() % 16));
    }
    std::vector<uint64_t> targets(count + kPlaceBlock);
    for (size_t n = 0; n < targets.size(); ++n) targets[n] = uint64_t(n) << 12;
    const size_t first = random() % count, end = first + 1 + random() % (count - first);
    const size_t from = random() % count;
    std::vector<uint64_t> expected;
    for (size_t n = first; n < end; ++n) {
      if (ReferenceGains(p, from, n)) expected.push_back(targets[n] | 7);
    }
    std::vector<uint8_t> marks((end - first + kPlaceBlock - 1) / kPlaceBlock * kPlaceBlock);
    EXPECT_EQ(expected.size(), CountGainfulChanges(p, from, first, end));
    EXPECT_EQ(expected.size(), CountGainfulChanges(p, from, first, end, marks.data()));
    for (const uint8_t* marked : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(marks.data())}) {
      std::vector<uint64_t> got(end - first);
      got.resize(AppendGainfulChanges(p, from, first, end, targets.data(), 7, got.data(), marked));
      EXPECT_EQ(expected, got) << (marked ? "with marks" : "without");
    }
  }
}

struct Journeys {
  int records = 0;
  std::vector<SourceConnection> connections;
  std::vector<RecordSet> stations;
};

// Fewest changes between every two records (a walk one, a run in the same
// vehicle none), then the hardest pair of stations.
HardestJourney ReferenceHardest(const Journeys& j) {
  const int L = j.records;
  std::vector<std::vector<int>> d(size_t(L), std::vector<int>(size_t(L), INT_MAX));
  for (int a = 0; a < L; ++a) d[size_t(a)][size_t(a)] = 0;
  for (const SourceConnection& c : j.connections) {
    int& x = d[size_t(c.fromLine)][size_t(c.toLine)];
    x = std::min(x, c.walkTime > 0 ? 1 : 0);
  }
  for (int m = 0; m < L; ++m) {
    for (int a = 0; a < L; ++a) {
      for (int b = 0; b < L; ++b) {
        if (d[size_t(a)][size_t(m)] != INT_MAX && d[size_t(m)][size_t(b)] != INT_MAX)
          d[size_t(a)][size_t(b)] = std::min(d[size_t(a)][size_t(b)], d[size_t(a)][size_t(m)] + d[size_t(m)][size_t(b)]);
      }
    }
  }
  auto has = [](const RecordSet& s, int k) { return (s[size_t(k) / 64] >> (k % 64) & 1) != 0; };
  HardestJourney h;
  for (const RecordSet& from : j.stations) {
    for (const RecordSet& to : j.stations) {
      int best = INT_MAX;
      for (int a = 0; a < L; ++a) {
        for (int b = 0; b < L; ++b) {
          if (has(from, a) && has(to, b)) best = std::min(best, d[size_t(a)][size_t(b)]);
        }
      }
      if (best == INT_MAX) {
        h.disconnected = true;
      } else {
        h.changes = std::max(h.changes, best);
      }
    }
  }
  return h;
}

TEST(GtfsConnections, HardestJourneyMatchesShortestChangesBetweenAllRecords) {
  std::mt19937 random(7002);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Journeys j;
    // Mostly small networks; some with records in every word of the sets.
    j.records = round % 10 == 9 ? 150 + int(random() % 107) : 1 + int(random() % 12);
    const int shape = int(random() % 3);  // sparse, a chain with a few shortcuts, or dense
    const int links = shape == 0 ? int(random() % unsigned(j.records + 1)) : shape == 1 ? j.records : j.records * 3;
    for (int n = 0; n < links; ++n) {
      SourceConnection c;
      c.fromLine = shape == 1 ? n : int(random() % unsigned(j.records));
      c.toLine = shape == 1 ? (n + 1) % j.records : int(random() % unsigned(j.records));
      c.walkTime = random() % 4 == 0 ? 0 : uint8_t(1 + random() % 30);
      j.connections.push_back(c);
    }
    if (shape == 1) {  // a few shortcuts on the chain
      for (int n = 0; n < 3; ++n) j.connections.push_back({int(random() % unsigned(j.records)), 0,
                                                           int(random() % unsigned(j.records)), 0, uint8_t(random() % 2)});
    }
    const int stations = 1 + int(random() % 20);
    for (int s = 0; s < stations; ++s) {
      RecordSet set{};
      // Now and then a station no record serves.
      for (int n = random() % 12 == 0 ? 0 : 1 + int(random() % 3); n > 0; --n) {
        const int k = int(random() % unsigned(j.records));
        set[size_t(k) / 64] |= uint64_t(1) << (k % 64);
      }
      j.stations.push_back(set);
    }
    const HardestJourney expected = ReferenceHardest(j);
    const HardestJourney got = FindHardestJourney(j.records, j.connections, j.stations);
    EXPECT_EQ(expected.changes, got.changes);
    EXPECT_EQ(expected.disconnected, got.disconnected);
  }
  // No stations at all, and none linked.
  EXPECT_EQ(-1, FindHardestJourney(0, {}, {}).changes);
  EXPECT_FALSE(FindHardestJourney(0, {}, {}).disconnected);
}

std::string WriteBoth(const std::string& feed, const GtfsImportOptions& options, std::vector<uint8_t>& bytes) {
  NetworkSource source;
  GtfsImportReport report;
  BuiltConnections built;
  std::string error;
  if (!ImportGtfsFeed(feed, options, source, report, error, &built)) return "refused: " + error;
  bytes = WriteNetworkFile(source, built, &error);
  if (bytes.empty()) return "writer with the build's connections: " + error;
  if (bytes != WriteNetworkFile(source, &error)) return "the writer on its own writes another file";
  if (report.connections + report.stationLinks != int(built.list.size())) return "the report counts others";
  // The changes needed, as the build found them, from the source's connections.
  std::vector<RecordSet> stationRecords(source.stations.size(), RecordSet{});
  for (size_t k = 0; k < source.lines.size(); ++k) {
    for (int16_t x : source.lines[k].stations) {
      if (x >= 0) stationRecords[size_t(x)][k / 64] |= uint64_t(1) << (k % 64);
    }
  }
  const HardestJourney hardest = FindHardestJourney(int(source.lines.size()), source.connections, stationRecords);
  if (hardest.changes != report.neededChanges) return "the build found " + std::to_string(report.neededChanges) +
                                                      " changes needed, the connections " + std::to_string(hardest.changes);
  // Without the stored connections asked for, they are only counted.
  NetworkSource counted;
  GtfsImportReport countedReport;
  if (!ImportGtfsFeed(feed, options, counted, countedReport, error)) return "refused when only counting: " + error;
  if (countedReport.connections != report.connections || countedReport.stationLinks != report.stationLinks)
    return "counted without storing: " + std::to_string(countedReport.connections) + " + " +
           std::to_string(countedReport.stationLinks) + ", stored " + std::to_string(report.connections) + " + " +
           std::to_string(report.stationLinks);
  if (WriteNetworkFile(counted, &error) != bytes) return "the source built without storing writes another file";
  return "";
}

// The file written with the connections the build made is the one the
// writer makes from the source on its own: on real feeds, with walks
// between stations, loops, and in-seat transfers that replace changes (made
// after the others, out of stored order); and the changes the build found
// needed are those the source's connections need.
TEST(GtfsConnections, FilesWrittenWithTheBuildsConnectionsAreTheWritersOwn) {
  const std::string data = RUVEX_TEST_DATA;
  std::vector<uint8_t> bytes;
  EXPECT_EQ("", WriteBoth(data + "/gtfs/harbour", {}, bytes));
  GtfsImportOptions noMerging;
  noMerging.mergeDistance = 0;
  EXPECT_EQ("", WriteBoth(data + "/gtfs/harbour", noMerging, bytes));
  EXPECT_EQ("", WriteBoth(data + "/gtfs/lirr-port-washington", {}, bytes));

  // Three routes through a shared stop m; route a runs on as route b there
  // (in seat), and route c is a loop.
  TempFolder temp;
  WriteText(temp.path / "routes.txt", "route_id,route_short_name,route_type\na,A,3\nb,B,3\nc,C,3\n");
  WriteText(temp.path / "stops.txt", "stop_id,stop_name\np,P\nm,M\nq,Q\nr,R\ns,S\n");
  WriteText(temp.path / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "WD,1,1,1,1,1,1,1,20250101,20251231\n");
  WriteText(temp.path / "trips.txt", "route_id,service_id,trip_id\na,WD,ta\nb,WD,tb\nc,WD,tc\n");
  WriteText(temp.path / "stop_times.txt",
            "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
            "ta,08:00:00,08:00:00,p,1\nta,08:05:00,08:05:00,m,2\n"
            "tb,08:06:00,08:06:00,m,1\ntb,08:10:00,08:10:00,q,2\n"
            "tc,09:00:00,09:00:00,m,1\ntc,09:04:00,09:04:00,r,2\ntc,09:08:00,09:08:00,s,3\ntc,09:12:00,09:12:00,m,4\n");
  WriteText(temp.path / "transfers.txt",
            "from_stop_id,to_stop_id,transfer_type,min_transfer_time,from_trip_id,to_trip_id\n"
            "m,m,4,,ta,tb\n"
            "q,s,2,300,,\n");
  EXPECT_EQ("", WriteBoth(temp.path.string(), {}, bytes));
}

// Route a runs on as route b at m (in seat), and route c leaves from b's end
// y: from x to z needs one change, not two; and so the build finds it.
TEST(GtfsConnections, RunningOnInTheSameVehicleCostsNoChange) {
  TempFolder temp;
  WriteText(temp.path / "routes.txt", "route_id,route_short_name,route_type\na,A,3\nb,B,3\nc,C,3\n");
  WriteText(temp.path / "stops.txt", "stop_id,stop_name\nx,X\nm,M\ny,Y\nz,Z\n");
  WriteText(temp.path / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "WD,1,1,1,1,1,1,1,20250101,20251231\n");
  WriteText(temp.path / "trips.txt", "route_id,service_id,trip_id\na,WD,ta\nb,WD,tb\nc,WD,tc\n");
  WriteText(temp.path / "stop_times.txt",
            "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
            "ta,08:00:00,08:00:00,x,1\nta,08:05:00,08:05:00,m,2\n"
            "tb,08:06:00,08:06:00,m,1\ntb,08:10:00,08:10:00,y,2\n"
            "tc,08:15:00,08:15:00,y,1\ntc,08:20:00,08:20:00,z,2\n");
  WriteText(temp.path / "transfers.txt",
            "from_stop_id,to_stop_id,transfer_type,min_transfer_time,from_trip_id,to_trip_id\nm,m,4,,ta,tb\n");
  std::vector<uint8_t> bytes;
  EXPECT_EQ("", WriteBoth(temp.path.string(), {}, bytes));
  NetworkSource source;
  GtfsImportReport report;
  std::string error;
  ASSERT_TRUE(ImportGtfsFeed(temp.path.string(), {}, source, report, error)) << error;
  EXPECT_EQ(1, report.neededChanges);
}

// A network with exactly as many connections and station links as fit
// before its in-seat transfers: 181 routes through one hub (each changes to
// every other there), 93 walks (a connection and a station link each) and
// a loop. The in-seat transfer at the hub replaces a change, so the network
// still fits, and the vehicle runs on there.
TEST(GtfsConnections, InSeatTransfersReplaceChangesAtTheBound) {
  TempFolder temp;
  const int routes = 181, walks = 93;
  ASSERT_EQ(kMaxConnections, routes * (routes - 1) + 2 * walks + 1);
  std::string routeText = "route_id,route_short_name,route_type\nc,C,3\n", stops = "stop_id,stop_name\nH,Hub\nc1,C1\nc2,C2\n";
  std::string trips = "route_id,service_id,trip_id\nc,WD,tc\n";
  std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                      "tc,09:00:00,09:00:00,c1,1\ntc,09:05:00,09:05:00,c2,2\ntc,09:10:00,09:10:00,c1,3\n";
  std::string transfers = "from_stop_id,to_stop_id,transfer_type,min_transfer_time,from_trip_id,to_trip_id\n"
                          "H,H,4,,t0,t1\n";
  for (int r = 0; r < routes; ++r) {
    const std::string n = std::to_string(r);
    routeText += "r" + n + ",R" + n + ",3\n";
    stops += "a" + n + ",A" + n + "\nb" + n + ",B" + n + "\n";
    trips += "r" + n + ",WD,t" + n + "\n";
    times += "t" + n + ",08:00:00,08:00:00,a" + n + ",1\nt" + n + ",08:05:00,08:05:00,H,2\nt" + n +
             ",08:10:00,08:10:00,b" + n + ",3\n";
    if (r < walks) transfers += "a" + n + ",a" + std::to_string(r + 1) + ",2,120,,\n";
  }
  WriteText(temp.path / "routes.txt", routeText);
  WriteText(temp.path / "stops.txt", stops);
  WriteText(temp.path / "trips.txt", trips);
  WriteText(temp.path / "stop_times.txt", times);
  WriteText(temp.path / "transfers.txt", transfers);
  WriteText(temp.path / "calendar.txt",
            "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
            "WD,1,1,1,1,1,1,1,20250101,20251231\n");
  NetworkSource source;
  GtfsImportReport report;
  BuiltConnections built;
  std::string error;
  ASSERT_TRUE(ImportGtfsFeed(temp.path.string(), {}, source, report, error, &built)) << error;
  EXPECT_EQ(kMaxConnections, report.connections + report.stationLinks);
  EXPECT_EQ(walks, report.stationLinks);
  {  // counted alike when they are not stored
    NetworkSource counted;
    GtfsImportReport countedReport;
    ASSERT_TRUE(ImportGtfsFeed(temp.path.string(), {}, counted, countedReport, error)) << error;
    EXPECT_EQ(report.connections, countedReport.connections);
    EXPECT_EQ(report.stationLinks, countedReport.stationLinks);
  }
  int first = -1, second = -1;  // the records of routes r0 and r1
  for (size_t k = 0; k < source.lines.size(); ++k) {
    if (source.lines[k].name == u"R0") first = int(k);
    if (source.lines[k].name == u"R1") second = int(k);
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  int runsOn = 0, changes = 0;
  for (int n = built.lineFirst[size_t(first)]; n < built.lineEnd[size_t(first)]; ++n) {
    const WrittenConnection& c = built.list[size_t(n)];
    if (c.toLine != second || c.fromStation != c.toStation) continue;  // not at the hub (a walk)
    ++(c.walkTime == 0 ? runsOn : changes);
  }
  EXPECT_EQ(1, runsOn);
  EXPECT_EQ(0, changes);
}

}  // namespace
}  // namespace ruvex
