// The route search's compact view of the loaded network: per line its
// riding and waiting times and its usable connections in their order (kept
// from query to query while the lines and connections stay the same), the
// places where a leg can begin (line, boarding position, boarding station),
// and per query the lines in service and the connections that can end a
// route. Also the lower bounds the search prunes with.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "network/network.h"

namespace ruvex::search {

inline constexpr int32_t kUnreachable = 1 << 28;

// A usable connection as the search reads it.
struct Hop {
  uint8_t toLine, fromIndex, toIndex, walk;
  uint8_t addedWait;  // the target's wait on foot, its excess over this line's wait otherwise
  int16_t fromStation, toStation;
  int32_t entry;  // where the leg it starts begins
  // The query's lower bounds at its target position (time, changes on foot,
  // connections), copied here so that the search reads them in order.
  int32_t restTime;
  uint8_t restChanges, restHops;
};

struct LineInfo {
  int32_t node = 0;  // the entry (and bound node) of position 0
  uint8_t ride = 0, wait = 0, count = 0;
  bool oneWay = false;
  const int16_t* stations = nullptr;
  uint32_t hopBegin = 0, hopEnd = 0;      // its connections in `hops`
  uint32_t arrivalBegin = 0, arrivalEnd = 0;  // those that can end a route, in `arrivals`
};

// Where a leg begins: one per line position with the line's own station
// (numbered like the positions), then one per other station a connection
// names as its target at a position.
struct Entry {
  uint8_t line, index;
  int16_t station;
};

// Networks up to this size (line positions plus usable connections) are
// searched without the bound passes: there the three passes cost more than
// the partial routes they save. On the bundled sample (about 400) the
// passes took twice as long as the whole search without them; on a
// 48-station dense metro (about 1500) they already paid, a third off the
// 99th percentile, and on dense 500-station metros (about 12 000) they cut
// the search tenfold.
inline constexpr int kUnboundedNetworkSize = 1000;
// The size in force: tests set -1 to have every network's queries bounded.
extern int unboundedNetworkSize;

struct Tables {
  std::array<LineInfo, kMaxLines> lines;
  int lineCount = 0;
  std::vector<Hop> hops;
  std::vector<Entry> entries;
  int positions = 0;  // the entries that are line positions
  // Whether the queries compute lower bounds; without them every bound is 0.
  bool bounded = false;
  // The line positions of every station, in line and position order: those
  // of station s are stationPositions[stationStart[s] .. stationStart[s + 1]].
  std::vector<int32_t> stationStart, stationPositions;
  // Per query.
  std::vector<uint32_t> arrivals;  // indices into `hops`
  std::array<uint8_t, kMaxLines> inService{};
  int changeLimit = 0;
  // Incoming connections of every position (indices into `hops`), for the
  // backward bound passes: those into position v at inStart[v] ..
  // inStart[v + 1].
  std::vector<int32_t> inStart;
  std::vector<uint32_t> in;
  std::vector<uint32_t> hopFrom;  // the position each hop leaves
  // Lower bounds at every position for a leg boarded there: the time still
  // to come before the arrival, the changes on foot and the connections.
  std::vector<int32_t> boundTime, boundChanges, boundHops;
  size_t Bytes() const;
};
extern Tables tables;

// Builds the per-network tables when the lines or connections changed since
// the last query.
void EnsureNetworkTables();
// The per-query tables (from the line states and the alighting slots).
void PrepareQueryTables();
// The three lower bounds of the query.
void ComputeBounds();

// Adds the time until the object ends to a phase total (in milliseconds)
// when phases are timed; reads no clock otherwise.
class PhaseTimer {
 public:
  explicit PhaseTimer(double& total);
  ~PhaseTimer() {
    if (total_) *total_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  double* total_;
  std::chrono::steady_clock::time_point start_;
};

int LineTotal();
int ConnectionTotal();
// A connection the search may follow: its target line and positions exist.
// fromLineCount is the station count of the owning line, or -1 for a link.
bool ConnectionUsable(const Connection& c, int fromLineCount);

}  // namespace ruvex::search
