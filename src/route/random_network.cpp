// In-memory network building and random networks and queries (test and
// benchmark aid).
#include "route/random_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "network/service.h"

namespace ruvex {

// Returns the record's index, which Connect, Link and line() take. The line number starts out
// equal to that index; BuildRandomNetwork overwrites it so that several records can share one
// number.
int NetworkBuilder::AddLine(std::vector<int16_t> stations, uint8_t rideTime, uint8_t waitTime, uint8_t kindByte) {
  BuilderLine line;
  line.stations = std::move(stations);
  line.rideTime = rideTime;
  line.waitTime = waitTime;
  line.kindByte = kindByte;
  line.lineNumber = uint8_t(lines_.size());
  lines_.push_back(line);
  // Keeps connections_ as long as lines_, since both are read with the same index.
  connections_.emplace_back();
  return int(lines_.size()) - 1;
}

// Looks up both stations from the lines as they are now, so later changes to those positions do
// not reach the connection. The indices are not checked.
void NetworkBuilder::Connect(int fromLine, int fromIndex, int toLine, int toIndex, uint8_t walkTime) {
  ConnectStations(fromLine, fromIndex, toLine, toIndex, walkTime, lines_[size_t(fromLine)].stations[size_t(fromIndex)],
                  lines_[size_t(toLine)].stations[size_t(toIndex)]);
}

void NetworkBuilder::ConnectStations(int fromLine, int fromIndex, int toLine, int toIndex, uint8_t walkTime,
                                     int16_t fromStation, int16_t toStation) {
  Connection c;
  c.toLine = LineId(uint8_t(toLine));
  c.fromIndex = uint8_t(fromIndex);
  c.toIndex = uint8_t(toIndex);
  c.walkTime = walkTime;
  c.fromStation = StationId(fromStation);
  c.toStation = StationId(toStation);
  // Filed under the line it leaves from, which lets Install write each line's connections as one
  // unbroken run.
  connections_[size_t(fromLine)].push_back(c);
}

void NetworkBuilder::Link(int station, int toLine, int toIndex, uint8_t walkTime) {
  Connection c;
  c.toLine = LineId(uint8_t(toLine));
  // A link starts at a station and not at a position on a line, so 255 stands in the place of the
  // position.
  c.fromIndex = 255;
  c.toIndex = uint8_t(toIndex);
  c.walkTime = walkTime;
  c.fromStation = StationId(int16_t(station));
  c.toStation = StationId(lines_[size_t(toLine)].stations[size_t(toIndex)]);
  links_.push_back(c);
}

// Links count too, because Install puts them in the same table as the lines' connections.
size_t NetworkBuilder::connectionCount() const {
  size_t n = links_.size();
  for (const auto& list : connections_) n += list.size();
  return n;
}

// Replaces the global network with the builder's content and leaves the builder unchanged. The
// tables are filled first, then checked as a whole, and the line states are set last.
void NetworkBuilder::Install() const {
  ResetNetwork();
  // UTF-16 texts: an empty title (every line's name), station k named "S<k>".
  net.textsAreUtf16 = true;
  net.textPool.assign(2, 0);
  net.stationNames.clear();
  net.stationNameBytes.resize(size_t(stationCount_));
  for (int k = 0; k < stationCount_; ++k) {
    net.stationNames.push_back(FromUtf8("S" + std::to_string(k)));
    // Two bytes for each UTF-16 unit and two for the terminator: "S12" has 3 units and takes 8
    // bytes.
    net.stationNameBytes[size_t(k)] = int32_t(2 * net.stationNames[size_t(k)].size() + 2);
  }
  // The lines' table leaves new entries uncleared: each starts blank.
  net.lines.assign(lines_.size(), Line{});
  for (size_t k = 0; k < lines_.size(); ++k) {
    const BuilderLine& from = lines_[k];
    Line& line = net.lines[k];
    line.kind = LineKindFromByte(from.kindByte);
    line.lineNumber = from.lineNumber;
    line.rideTime = from.rideTime;
    line.waitTime = from.waitTime;
    line.serviceMask = from.serviceMask;
    line.stationCount = uint8_t(from.stations.size());
    // The copy runs before ValidateNetwork, so the stops must already fit the record's station
    // table, and their number the byte above.
    std::copy(from.stations.begin(), from.stations.end(), line.stations.begin());
    line.connFirst = int16_t(net.connections.size());
    net.connections.insert(net.connections.end(), connections_[k].begin(), connections_[k].end());
    line.connEnd = int16_t(net.connections.size());
  }
  // The links follow the last line's connEnd, so they fall in no line's range.
  net.connections.insert(net.connections.end(), links_.begin(), links_.end());
  net.properties.bytes[2] = changeLimit_;
  // The same check as a loaded file gets; a builder that makes a network
  // no file could hold is a fault of the test that uses it.
  std::string problem;
  if (!ValidateNetwork(net, problem)) {
    std::fprintf(stderr, "NetworkBuilder: the network does not hold together: %s\n", problem.c_str());
    std::abort();
  }
  net.lineStates.assign(lines_.size(), kLineOpen);
  // Takes the last record's number as the highest, so lines must be added with numbers that do not
  // fall. If the last is 41, the count is 42.
  net.lineNumberCount = lines_.empty() ? 0 : lines_.back().lineNumber + 1;
}

namespace {

// Stations numbered row by row on a square grid whose last row may be incomplete. With 500
// stations the side is 23, and station 50 lies at column 4, row 2.
struct Grid {
  int side;
  int stations;
  int X(int s) const { return s % side; }
  int Y(int s) const { return s / side; }
  int Distance(int a, int b) const { return std::max(std::abs(X(a) - X(b)), std::abs(Y(a) - Y(b))); }
  // A random station at most `radius` away from s, not in `avoid` if possible.
  int Near(Rng& rng, int s, int radius, const std::vector<int16_t>& avoid) const {
    int pick = s;
    for (int attempt = 0; attempt < 12; ++attempt) {
      const int x = X(s) + rng.Between(-radius, radius), y = Y(s) + rng.Between(-radius, radius);
      // The lower edge needs no test here: a row too far down gives a number past the last
      // station, which the next check rejects.
      if (x < 0 || y < 0 || x >= side) continue;
      const int t = y * side + x;
      if (t >= stations || t == s) continue;
      // Remembers a usable station even if it is to be avoided. After 12 failed attempts the last
      // such one is returned, or s itself if there was none.
      pick = t;
      if (std::find(avoid.begin(), avoid.end(), int16_t(t)) == avoid.end()) return t;
    }
    return pick;
  }
};

// Each stop is drawn near the one before it, avoiding those already on the line. A crowded
// neighbourhood can still repeat a station, so callers must not expect distinct stops. The start
// is always included.
std::vector<int16_t> Walk(Rng& rng, const Grid& grid, int start, int length, int radius) {
  std::vector<int16_t> stops{int16_t(start)};
  while (int(stops.size()) < length) stops.push_back(int16_t(grid.Near(rng, stops.back(), radius, stops)));
  return stops;
}

uint8_t TwoWayKind(Rng& rng) {
  static const std::vector<uint8_t> kinds{'a', 'b', 'm', 't', ' '};
  return rng.Pick(kinds);
}

uint8_t OneWayKind(Rng& rng) {
  static const std::vector<uint8_t> kinds{'A', 'M', '{', '}'};
  return rng.Pick(kinds);
}

}  // namespace

// Every random choice comes from the one generator seeded here, so adding, removing or moving a
// draw changes everything after it for the same seed. Lines come first, then the positions without
// a stop, the connections, the links and the service hours; closed lines are chosen after Install.
void BuildRandomNetwork(const RandomNetworkOptions& o, uint64_t seed) {
  Rng rng(seed);
  Grid grid{std::max(1, int(std::ceil(std::sqrt(double(o.stations))))), o.stations};
  NetworkBuilder builder(o.stations);
  builder.SetChangeLimit(uint8_t(o.changeLimit));
  std::vector<std::array<int, 3>> joins;           // fromLine, fromIndex, toLine

  // Counts public lines, not records: a main record, its reverse and its branch all get the same
  // number.
  int number = 0;
  for (int p = 0; p < o.publicLines && builder.lineCount() < kMaxLines; ++p, ++number) {
    const int length = rng.Between(o.minStops, o.maxStops);
    std::vector<int16_t> stops = Walk(rng, grid, rng.Below(o.stations), length, o.stepRadius);
    const uint8_t ride = rng.Pick(o.rideTimes), wait = rng.Pick(o.waitTimes);
    const bool oneWay = rng.Percent(o.oneWayPercent);
    const int main = builder.AddLine(stops, ride, wait, oneWay ? OneWayKind(rng) : TwoWayKind(rng));
    builder.line(main).lineNumber = uint8_t(number);
    // The way back is a record of its own with the stops reversed. The limit is tested again
    // before each extra record, because one public line can add three.
    if (oneWay && builder.lineCount() < kMaxLines) {
      std::vector<int16_t> back(stops.rbegin(), stops.rend());
      const int reverse = builder.AddLine(back, ride, rng.Pick(o.waitTimes), OneWayKind(rng));
      builder.line(reverse).lineNumber = uint8_t(number);
    }
    if (rng.Percent(o.branchPercent) && builder.lineCount() < kMaxLines && length > 2) {
      // The branch leaves from any stop but the last and begins at that same station, so its
      // position 0 and the main line's position at are one place. A line of 10 stops gets a branch
      // of at most 5.
      const int at = rng.Below(length - 1);
      std::vector<int16_t> branch = Walk(rng, grid, stops[size_t(at)], rng.Between(2, std::max(2, length / 2)),
                                         o.stepRadius);
      const int b = builder.AddLine(branch, ride, rng.Pick(o.waitTimes), rng.Percent(50) ? OneWayKind(rng)
                                                                                      : TwoWayKind(rng));
      builder.line(b).lineNumber = uint8_t(number);
      joins.push_back({main, at, b});
    }
  }

  // Positions without a stop (never carrying a connection: the joins'
  // positions stay stops, with the same draws made for them).
  auto joinsAt = [&](int k, int j) {
    // A join ties down two positions: the one on the main record and position 0 of the branch.
    return std::any_of(joins.begin(), joins.end(), [&](const auto& join) {
      return (join[0] == k && join[1] == j) || (join[2] == k && j == 0);
    });
  };
  for (int k = 0; k < builder.lineCount(); ++k) {
    auto& stations = builder.line(k).stations;
    // The first and last positions stay stops. Writing j + 1 on the left avoids subtracting from
    // an unsigned size.
    for (size_t j = 1; j + 1 < stations.size(); ++j)
      if (rng.Percent(o.nonStopPercent)) {
        // Two forms of an invalid station are mixed in, one below the range and one above it: with
        // 500 stations, -1 and 507. Both fail isStop below.
        const int16_t nonStop = rng.Percent(50) ? int16_t(-1) : int16_t(o.stations + 7);
        if (!joinsAt(k, int(j))) stations[j] = nonStop;
      }
  }
  auto isStop = [&](int s) { return s >= 0 && s < o.stations; };

  // Same-vehicle continuations from a main record into its branch.
  for (const auto& j : joins) {
    // Walking time 0 joins the two records at one station. These are added before the changes on
    // foot and without a limit test, so they come first in each line's list.
    builder.Connect(j[0], j[1], j[2], 0, 0);
    if (rng.Percent(50)) builder.Connect(j[2], 0, j[0], j[1], 0);
  }

  // Changes on foot where lines share a station, and short walks between
  // lines at neighbouring stations, in line and position order.
  std::vector<std::vector<std::pair<int, int>>> at(size_t(o.stations));
  // Lists for each station the lines and positions that stop there, so that the next loops need
  // not compare every pair of lines. It must run after the non-stops are set, or they would be
  // listed too.
  for (int k = 0; k < builder.lineCount(); ++k) {
    const auto& stations = builder.line(k).stations;
    for (size_t j = 0; j < stations.size(); ++j)
      if (isStop(stations[j])) at[size_t(stations[j])].push_back({k, int(j)});
  }
  // Keeps room for the links added later and 16 entries more: with 400 links, changes on foot stop
  // at 416 below the table's limit.
  const size_t cap = size_t(kMaxConnections) - size_t(o.links) - 16;
  for (int k = 0; k < builder.lineCount(); ++k) {
    const auto stations = builder.line(k).stations;
    for (size_t j = 0; j < stations.size(); ++j) {
      if (!isStop(stations[j])) continue;
      for (const auto& [line, pos] : at[size_t(stations[j])]) {
        // The random draw comes before the limit test, so the draws go on in the same way once the
        // limit is reached.
        if (line == k || !rng.Percent(o.connectionPercent) || builder.connectionCount() >= cap) continue;
        builder.Connect(k, int(j), line, pos, rng.Pick(o.walkTimes));
      }
      // With 0 percent the whole block is skipped and makes no draws.
      if (o.nearbyWalkPercent > 0) {
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) {
            const int x = grid.X(stations[j]) + dx, y = grid.Y(stations[j]) + dy;
            if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= grid.side) continue;
            const int other = y * grid.side + x;
            if (other >= o.stations) continue;
            for (const auto& [line, pos] : at[size_t(other)]) {
              if (line == k || !rng.Percent(o.nearbyWalkPercent) || builder.connectionCount() >= cap) continue;
              // Two units more than a drawn walking time, so a draw of 6 becomes 8 for a walk to a
              // neighbouring station.
              builder.ConnectStations(k, int(j), line, pos, uint8_t(rng.Pick(o.walkTimes) + 2), stations[j],
                                      int16_t(other));
            }
          }
      }
    }
  }

  for (int i = 0; i < o.links && builder.lineCount() > 0; ++i) {
    const int line = rng.Below(builder.lineCount());
    const auto& stations = builder.line(line).stations;
    const int pos = rng.Below(int(stations.size()));
    // A position without a stop uses up its turn, so fewer than o.links links may result.
    if (!isStop(stations[size_t(pos)])) continue;
    // Near falls back to the station itself when it finds no neighbour, so a link can start at the
    // very stop it leads to.
    const int from = grid.Near(rng, stations[size_t(pos)], 1, {});
    builder.Link(from, line, pos, uint8_t(rng.Pick(o.walkTimes) + rng.Below(3)));
  }

  for (int k = 0; k < builder.lineCount(); ++k) {
    if (!rng.Percent(o.limitedPercent)) continue;
    // Combining two draws with OR sets each bit about three times in four, so a limited line still
    // keeps most of its service bits.
    for (auto& hour : builder.line(k).serviceMask) hour = uint8_t(rng.Next() | rng.Next());
  }
  builder.Install();
  // Has to follow Install, which sets every line to open.
  for (int k = 0; k < net.lineCount; ++k)
    if (rng.Percent(o.closedPercent)) net.lineStates[size_t(k)] = kLineClosed;
}

namespace {

void RandomEndpoint(const RandomQueryOptions& o, Rng& rng, RouteEndpoint& endpoint) {
  endpoint.Clear();
  // Without stations there is nothing to draw from, and the endpoint stays cleared.
  if (net.stationCount <= 0) return;
  if (!rng.Percent(o.placePercent)) {
    endpoint.stations[0] = StationId(int16_t(rng.Below(net.stationCount)));
    return;
  }
  // Half of the places get mode 0, the others a mode from 10 to 14.
  endpoint.mode = int16_t(rng.Percent(50) ? 0 : 10 + rng.Below(5));
  // At least two candidates, and no more than the endpoint's arrays hold, whatever maxCandidates
  // says.
  const int count = rng.Between(2, std::max(2, std::min(o.maxCandidates, kEndpointCandidates)));
  const int center = rng.Below(net.stationCount);
  for (int k = 0; k < count; ++k) {
    // Mostly stations close in number (often on the same lines), sometimes repeated.
    const int s = std::clamp(center + rng.Between(-6, 6), 0, net.stationCount - 1);
    endpoint.stations[size_t(k)] = StationId(int16_t(s));
    endpoint.extraTimes[size_t(k)] = rng.Pick(o.accessTimes);
  }
}

}  // namespace

// Writes the global endpoints, day and hour. The generator belongs to the caller and moves on, so
// repeated calls give a series of different queries.
void MakeRandomQuery(const RandomQueryOptions& o, Rng& rng) {
  RandomEndpoint(o, rng, departureEndpoint);
  if (rng.Percent(o.samePlacePercent))
    arrivalEndpoint = departureEndpoint;
  else
    RandomEndpoint(o, rng, arrivalEndpoint);
  selectedDay = uint8_t(rng.Below(8));
  selectedHour = uint8_t(rng.Below(24));
}

// The base of the two option sets below: a value changed here also reaches them wherever they do
// not set their own.
RandomNetworkOptions DenseMetroOptions(int changeLimit) {
  RandomNetworkOptions o;
  o.stations = 500;
  o.publicLines = 42;
  o.minStops = 25;
  o.maxStops = 55;
  o.stepRadius = 3;
  o.changeLimit = changeLimit;
  o.links = 60;
  o.closedPercent = 0;
  o.limitedPercent = 10;
  o.nonStopPercent = 1;
  o.nearbyWalkPercent = 2;
  o.rideTimes = {9, 12, 15, 18};
  o.waitTimes = {12, 18, 24, 30};
  o.walkTimes = {6, 12, 18};
  return o;
}

// Keeps the dense network's times and percentages except for those set here.
RandomNetworkOptions FormatLimitOptions(int changeLimit) {
  RandomNetworkOptions o = DenseMetroOptions(changeLimit);
  o.stations = 3000;
  o.publicLines = 400;  // capped at 256 line records
  o.minStops = 20;
  o.maxStops = 60;
  o.stepRadius = 4;
  o.links = 400;
  o.connectionPercent = 72;  // some 25000 connections
  return o;
}

RandomNetworkOptions CrossingOptions(int stations, int changeLimit) {
  RandomNetworkOptions o = DenseMetroOptions(changeLimit);
  // At least two stations, and no more than the network can hold.
  o.stations = std::clamp(stations, 2, kMaxStations);
  o.publicLines = 200;  // one-way pairs and branches take it to 256 records
  o.minStops = 30;
  o.maxStops = 80;
  // Lines move only between adjacent grid points, so long lines cross at many stations and give
  // many possible changes.
  o.stepRadius = 1;
  o.oneWayPercent = 25;
  o.branchPercent = 15;
  o.links = 200;
  o.connectionPercent = 100;  // up to the connection table's limit
  o.nearbyWalkPercent = 3;
  o.rideTimes = {6, 9, 12};
  o.waitTimes = {6, 12, 18, 24};
  o.walkTimes = {3, 6, 12};
  return o;
}

}  // namespace ruvex
