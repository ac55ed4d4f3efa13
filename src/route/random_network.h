// Test and benchmark aid, not used by the product: builds the loaded network's
// tables directly in memory (lines, connections, station links) and generates
// random networks and route queries from a seed.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "route/route_search.h"

namespace ruvex {

// A small deterministic generator (splitmix64), the same on every platform.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Percent(int p) { return Below(100) < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[size_t(Below(int(v.size())))]; }
};

struct BuilderLine {
  std::vector<int16_t> stations;
  uint8_t rideTime = 6;
  uint8_t waitTime = 12;
  uint8_t kindByte = 'a';  // as stored: a capital letter, '{' or '}' makes it one-way
  uint8_t lineNumber = 0;
  std::array<uint8_t, 24> serviceMask;
  BuilderLine() { serviceMask.fill(0xFF); }
};

class NetworkBuilder {
 public:
  explicit NetworkBuilder(int stationCount) : stationCount_(stationCount) {}
  // Returns the new line's index; its LineNumber is the index unless set.
  int AddLine(std::vector<int16_t> stations, uint8_t rideTime = 6, uint8_t waitTime = 12, uint8_t kindByte = 'a');
  BuilderLine& line(int k) { return lines_[size_t(k)]; }
  int lineCount() const { return int(lines_.size()); }
  int stationCount() const { return stationCount_; }
  // A connection leaving fromLine at fromIndex for toLine at toIndex; its
  // stations are taken from the two lines. Connections keep the order added.
  void Connect(int fromLine, int fromIndex, int toLine, int toIndex, uint8_t walkTime);
  // The same with explicit stations (a walk between two different stations).
  void ConnectStations(int fromLine, int fromIndex, int toLine, int toIndex, uint8_t walkTime, int16_t fromStation,
                       int16_t toStation);
  // A station link from `station` to position toIndex of toLine.
  void Link(int station, int toLine, int toIndex, uint8_t walkTime);
  void SetChangeLimit(uint8_t limit) { changeLimit_ = limit; }
  size_t connectionCount() const;
  // Replaces the loaded network: every line open, station k named "S<k>".
  void Install() const;

 private:
  int stationCount_;
  uint8_t changeLimit_ = 3;
  std::vector<BuilderLine> lines_;
  std::vector<std::vector<Connection>> connections_;  // per owning line
  std::vector<Connection> links_;
};

struct RandomNetworkOptions {
  int stations = 40;
  int publicLines = 6;  // each gives one or more line records
  int minStops = 3, maxStops = 12;
  int stepRadius = 2;           // lines run between stations this close on a square grid
  int changeLimit = 3;
  int oneWayPercent = 20;       // public lines run as two one-way records
  int branchPercent = 20;       // a public line gets a branch record joined by a same-vehicle continuation
  int connectionPercent = 100;  // share of shared-station position pairs that get a connection
  int nearbyWalkPercent = 5;    // share of close station pairs with a walking connection between lines
  int nonStopPercent = 3;       // positions without a stop
  int links = 6;                // station links
  int closedPercent = 5;        // lines closed by the user
  int limitedPercent = 20;      // lines with a partial service mask
  std::vector<uint8_t> rideTimes{2, 3, 6};
  std::vector<uint8_t> waitTimes{0, 3, 6};
  std::vector<uint8_t> walkTimes{1, 2, 3};
  std::vector<uint8_t> accessTimes{0, 2, 3, 6};
};

// Builds and installs a random network; same options and seed, same network.
void BuildRandomNetwork(const RandomNetworkOptions& options, uint64_t seed);

struct RandomQueryOptions {
  int placePercent = 15;      // endpoints with several candidate stations
  int samePlacePercent = 3;   // arrival equal to departure
  int maxCandidates = 5;
  std::vector<uint8_t> accessTimes{0, 2, 3, 6};
};

// Fills departureEndpoint, arrivalEndpoint, selectedDay and selectedHour.
void MakeRandomQuery(const RandomQueryOptions& options, Rng& rng);

// Options of the benchmark networks: a dense 500-station metro, a network at
// the file format's limits, and a crossing network (1000 to 3000 stations on
// a grid, line records as short-step random walks that cross each other
// everywhere, as bus networks and big cities have; up to 256 records).
RandomNetworkOptions DenseMetroOptions(int changeLimit);
RandomNetworkOptions FormatLimitOptions(int changeLimit);
RandomNetworkOptions CrossingOptions(int stations, int changeLimit);

}  // namespace ruvex
