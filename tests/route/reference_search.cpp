// The plain route search: each step as the rules state it, nothing skipped.
#include "reference_search.h"

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "network/service.h"

namespace ruvex::reference {
namespace {

// Up to two positions on a line where a route can start or end, each with its extra time. 255
// marks a free entry, and entry 0 is filled first, so loops may stop at the first 255.
struct Slots {
  int position[2];
  int extra[2];
};

// The record kept per station for the record test; 127 changes and time 0x7FFF stand for not
// reached yet.
struct Best {
  int changes;
  int time;
};

// Working data of one search, shared by all functions here, so two searches must not overlap. In
// slots, 0 is the fastest route and 1 the one with the fewest changes.
struct State {
  std::vector<Slots> boarding, alighting;
  std::vector<Best> best;
  // ExtendRoute goes down to depth 7 and writes the leg after it, so indices 0 to 8 must exist.
  Leg path[kMaxLegs];
  Itinerary slots[2];
  long extendCalls = 0;
  Options options;
};
State state;

int Lines() { return net.lineCount; }

bool StationOk(int s) { return s >= 0 && s < net.stationCount; }

// Guards the array accesses that follow. A negative fromCount leaves out the check of fromIndex,
// as for station links, which start at a station and not at a position on a line.
bool Usable(const Connection& c, int fromCount) {
  if (c.toLine.value >= Lines()) return false;
  if (c.toIndex >= net.lines[c.toLine.value].stationCount) return false;
  return fromCount < 0 || c.fromIndex < fromCount;
}

int ConnFirst(int line) {
  int v = net.lines[line].connFirst;
  if (v < 0) v = 0;
  if (v > net.connectionCount) v = net.connectionCount;
  return v;
}

// The limits are clamped to the table and the end is never below the start, so a bad range gives
// an empty loop.
int ConnEnd(int line) {
  int v = net.lines[line].connEnd;
  if (v < ConnFirst(line)) v = ConnFirst(line);
  if (v > net.connectionCount) v = net.connectionCount;
  return v;
}

// Station links are stored behind the connections of the last line.
int LinkStart() {
  if (Lines() == 0) return 0;
  int v = net.lines[Lines() - 1].connEnd;
  if (v < 0) v = 0;
  if (v > net.connectionCount) v = net.connectionCount;
  return v;
}

// Keeps two entries with small extra times, in no sorted order. When both are taken, extras {4, 7}
// with a new 3 become {4, 3}, and {5, 2} with a new 3 become {3, 2}. A tie with entry 1 replaces
// it if entry 0 is not larger; {4, 7} with a 9 stays as it is.
void Place(Slots& s, int p, int e) {
  if (s.position[0] == 255) {
    s.position[0] = p;
    s.extra[0] = e;
  } else if (s.position[1] == 255) {
    s.position[1] = p;
    s.extra[1] = e;
  } else if (e < s.extra[0]) {
    if (s.extra[1] > s.extra[0]) {
      s.position[1] = p;
      s.extra[1] = e;
    } else {
      s.position[0] = p;
      s.extra[0] = e;
    }
  } else if (e <= s.extra[1]) {
    s.position[1] = p;
    s.extra[1] = e;
  }
}

// Overwrites without comparing, so the last call for a station wins.
void SetBest(int station, int changes, int time) {
  if (StationOk(station)) state.best[station] = Best{changes, time};
}

// Clears both tables and fills them from the endpoint candidates found on each line. The result
// has bit 1 set if a boarding position was found and bit 2 if an alighting position was.
int PrepareLineEndpoints(bool servedOnly) {
  int flags = 0;
  for (int k = 0; k < Lines(); ++k) {
    state.boarding[k] = Slots{{255, 255}, {0, 0}};
    state.alighting[k] = Slots{{255, 255}, {0, 0}};
    // Refreshed before any skip, because the served test below and the later passes read
    // lineStates.
    RefreshLineState(LineId(uint8_t(k)));
    const Line& line = net.lines[k];
    if (line.stationCount < 2) continue;
    if (servedOnly && net.lineStates[k] < 2) continue;
    for (int j = 0; j < line.stationCount; ++j) {
      for (int c = 0; c < kEndpointCandidates; ++c) {
        const int s = departureEndpoint.stations[c].value;
        // A negative station ends the candidate list, while one beyond the network is merely
        // passed over. A station that stands twice on the line is placed at both positions.
        if (s < 0) break;
        if (s >= net.stationCount || s != line.stations[j]) continue;
        Place(state.boarding[k], j, departureEndpoint.extraTimes[c]);
        SetBest(s, 0, departureEndpoint.extraTimes[c]);
        flags |= 1;
      }
      for (int c = 0; c < kEndpointCandidates; ++c) {
        const int s = arrivalEndpoint.stations[c].value;
        if (s < 0) break;
        if (s >= net.stationCount || s != line.stations[j]) continue;
        Place(state.alighting[k], j, arrivalEndpoint.extraTimes[c]);
        flags |= 2;
      }
    }
  }
  return flags;
}

// Adds positions reached on foot from the endpoint station, with the same result bits. It applies
// only in mode -1 and to the first candidate, and uses free entries without pushing out any that
// are there.
int PrepareStationLinks(bool servedOnly) {
  int flags = 0;
  for (int i = LinkStart(); i < net.connectionCount; ++i) {
    const Connection& link = net.connections[i];
    if (!Usable(link, -1)) continue;
    const int to = link.toLine.value;
    if (servedOnly && net.lineStates[to] < 2) continue;
    if (departureEndpoint.mode == -1 && departureEndpoint.stations[0].value >= 0 &&
        departureEndpoint.stations[0].value == link.fromStation.value && state.boarding[to].position[1] == 255) {
      Slots& s = state.boarding[to];
      if (s.position[0] == 255) {
        s.position[0] = link.toIndex;
        s.extra[0] = link.walkTime;
      } else {
        s.position[1] = link.toIndex;
        s.extra[1] = link.walkTime;
      }
      SetBest(link.toStation.value, 0, link.walkTime);
      flags |= 1;
    }
    // For the arrival the link is read backwards: the route leaves the line at toIndex and walks
    // to fromStation.
    if (arrivalEndpoint.mode == -1 && arrivalEndpoint.stations[0].value >= 0 &&
        arrivalEndpoint.stations[0].value == link.fromStation.value && state.alighting[to].position[1] == 255) {
      Slots& s = state.alighting[to];
      if (s.position[0] == 255) {
        s.position[0] = link.toIndex;
        s.extra[0] = link.walkTime;
      } else {
        s.position[1] = link.toIndex;
        s.extra[1] = link.walkTime;
      }
      flags |= 2;
    }
  }
  return flags;
}

// Copies legs 0 to n only; legs behind lastLeg may be left over from an earlier route. The
// narrowing of the time relies on the limit its callers check.
void Take(Itinerary& slot, int c, int n, int t, int w) {
  for (int i = 0; i <= n; ++i) slot.legs[i] = state.path[i];
  slot.time = int16_t(t);
  slot.arrivalWalk = uint8_t(w);
  slot.changes = uint8_t(c);
  slot.lastLeg = uint8_t(n);
}

void RecordCandidate(int c, int n, int t, int w) {
  // Keeps 0x7FFF free, which FindRoutes reads as an empty slot.
  if (t > 32766) return;
  Itinerary& fewest = state.slots[1];
  // On a full tie the first route found stays in the fewest slot, while the fastest slot takes the
  // last one. The order in which candidates arrive therefore matters.
  if (c < fewest.changes || (c == fewest.changes && t < fewest.time)) Take(fewest, c, n, t, w);
  Itinerary& fastest = state.slots[0];
  if (t < fastest.time || (t == fastest.time && c <= fastest.changes)) Take(fastest, c, n, t, w);
}

// A change without a walk costs only the wait beyond the one already paid: from a wait of 3 to one
// of 5 adds 2, from 5 to 3 adds nothing.
int Excess(int newWait, int oldWait) { return newWait > oldWait ? newWait - oldWait : 0; }

// Depth-first step: the route has boarded path[d] at station s after c changes, and t already
// holds the wait for that line. The caller must have set the line and boardIndex of path[d].
void ExtendRoute(int s, int c, int d, int t) {
  if (state.options.walkBudget > 0 && state.extendCalls >= state.options.walkBudget) return;
  state.extendCalls++;
  const int R = state.path[d].line.value;
  const Line& lineR = net.lines[R];
  const int b = state.path[d].boardIndex;
  const bool oneWayR = IsOneWay(lineR.kind);

  // 1. Arrivals through one more connection.
  for (int i = ConnFirst(R); i < ConnEnd(R); ++i) {
    const Connection& conn = net.connections[i];
    if (!Usable(conn, lineR.stationCount)) continue;
    const int T = conn.toLine.value;
    const Line& lineT = net.lines[T];
    // In the walk over served lines the table is empty for unserved ones, so this also keeps those
    // out.
    if (state.alighting[T].position[0] == 255) continue;
    // Leaving at the station just boarded would make a leg without a ride.
    if (conn.fromStation.value == s) continue;
    state.path[d].alightIndex = conn.fromIndex;
    state.path[d + 1] = Leg{LineId(uint8_t(T)), conn.toIndex, 0, conn.walkTime};
    for (int e = 0; e < 2; ++e) {
      const int m = state.alighting[T].position[e];
      if (m == 255) break;
      state.path[d + 1].alightIndex = uint8_t(m);
      if (lineT.stations[m] == conn.toStation.value) continue;
      if (oneWayR && b > conn.fromIndex) continue;
      if (IsOneWay(lineT.kind) && conn.toIndex > m) continue;
      // With t = 3, a ride from 2 to 5 at 2 per stop, one from 4 to 1 at 3 per stop, extra 1 and
      // walk 2, the cost is 3 + 6 + 9 + 1 + 2 = 21. A wait of 4 makes it 25 with one more change.
      int cost = t + std::abs(conn.fromIndex - b) * lineR.rideTime + std::abs(m - conn.toIndex) * lineT.rideTime +
                 state.alighting[T].extra[e] + conn.walkTime;
      int changes = c;
      if (conn.walkTime > 0) {
        cost += lineT.waitTime;
        changes = c + 1;
      } else {
        cost += Excess(lineT.waitTime, lineR.waitTime);
      }
      RecordCandidate(changes, d + 1, cost, state.alighting[T].extra[e]);
    }
  }

  // 2. The depth bound.
  if (d > 6) return;

  // 3. Extensions.
  for (int j = ConnFirst(R); j < ConnEnd(R); ++j) {
    const Connection& conn = net.connections[j];
    if (!Usable(conn, lineR.stationCount)) continue;
    const int T = conn.toLine.value;
    const Line& lineT = net.lines[T];
    if (net.lineStates[T] < 2) continue;
    if (conn.fromStation.value == s) continue;
    if (oneWayR && b > conn.fromIndex) continue;
    int o = t + std::abs(conn.fromIndex - b) * lineR.rideTime;
    int next;
    if (conn.walkTime > 0) {
      // A walk is still allowed at the limit itself, so next can be one above it. Connections
      // without a walk are not counted as changes.
      if (c > net.properties.changeLimit()) continue;
      const int x = conn.fromStation.value;
      if (state.options.recordTest && StationOk(x)) {
        Best& B = state.best[x];
        // With a record of 1 change and time 20, arriving at 25 with 1 change is dropped, but with
        // 0 changes it goes on. Only a faster arrival replaces the record. The time compared is
        // that before the walk and the wait.
        if (o > B.time && c >= B.changes) continue;
        if (o < B.time) B = Best{c, o};
      }
      o += lineT.waitTime;
      next = c + 1;
    } else {
      o += Excess(lineT.waitTime, lineR.waitTime);
      next = c;
    }
    const int o2 = o + conn.walkTime;
    const Itinerary& fastest = state.slots[0];
    const Itinerary& fewest = state.slots[1];
    // Dropped only when it can improve neither slot. Equal times go on, because an equal route
    // found later may still take the fastest slot.
    if (o2 > fastest.time && (next > fewest.changes || (next == fewest.changes && o2 > fewest.time))) continue;
    state.path[d].alightIndex = conn.fromIndex;
    state.path[d + 1] = Leg{LineId(uint8_t(T)), conn.toIndex, 0, conn.walkTime};
    // The deeper call changes path only from d + 1 on, so the legs up to d hold for the next
    // connection in this loop.
    ExtendRoute(conn.toStation.value, next, d + 1, o2);
  }
}


// ---------------------------------------------------------------------------
// The same walk with the routes that can follow each leg remembered. What
// can follow a leg depends only on its line, boarding position and boarding
// station, the changes so far and the depth, so those routes are worked out
// once: per number k of further changes, the least further time and the
// first and the last route (in the walk's order) that take it. The first
// serves the FewestChanges slot, the last the Fastest slot, as in the walk.

constexpr int kFurther = 9;  // further changes 0 .. 8
// Far above a real time, yet small enough that adding a start time does not overflow an int.
constexpr int kNone = 1 << 28;

// One step of a remembered route: either the final change to an arrival entry, or a connection
// whose own completions continue the route.
struct Choice {
  bool arrival = false;
  int conn = 0;   // the connection taken
  int entry = 0;  // the alighting entry of an arrival
};

struct Completions {
  int time[kFurther];
  Choice first[kFurther], last[kFurther];
};

// Holds for one network state and one pair of endpoints, so FindRoutes must clear it. References
// to its values survive later insertions, which the functions below rely on.
std::unordered_map<uint64_t, Completions> memo;

const Completions& Complete(int R, int b, int s, int c, int d) {
  // Position, changes and depth get 8 bits each and the station 16; a wider value would run into
  // its neighbour. The cast of s keeps a negative number out of the upper bits.
  const uint64_t key = uint64_t(R) << 40 | uint64_t(b) << 32 | uint64_t(uint16_t(s)) << 16 | uint64_t(c) << 8 | uint64_t(d);
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  // Counts the cases worked out, not the lookups answered from the memo.
  state.extendCalls++;
  Completions out;
  for (int k = 0; k < kFurther; ++k) out.time[k] = kNone;
  // A better time resets both choices, an equal one moves only the last. Times 12, 10, 10 for A,
  // B, C leave first = B and last = C.
  auto offer = [&](int k, int time, Choice choice) {
    if (time < out.time[k]) {
      out.time[k] = time;
      out.first[k] = out.last[k] = choice;
    } else if (time == out.time[k]) {
      out.last[k] = choice;
    }
  };
  const Line& lineR = net.lines[R];
  const bool oneWayR = IsOneWay(lineR.kind);
  for (int i = ConnFirst(R); i < ConnEnd(R); ++i) {
    const Connection& conn = net.connections[i];
    if (!Usable(conn, lineR.stationCount)) continue;
    const int T = conn.toLine.value;
    const Line& lineT = net.lines[T];
    if (state.alighting[T].position[0] == 255 || conn.fromStation.value == s) continue;
    for (int e = 0; e < 2; ++e) {
      const int m = state.alighting[T].position[e];
      if (m == 255) break;
      if (lineT.stations[m] == conn.toStation.value) continue;
      if (oneWayR && b > conn.fromIndex) continue;
      if (IsOneWay(lineT.kind) && conn.toIndex > m) continue;
      const int onFoot = conn.walkTime > 0 ? 1 : 0;
      // Counted from the boarding at b, without the time spent before it, so that the result fits
      // each route that gets here.
      const int time = std::abs(conn.fromIndex - b) * lineR.rideTime + std::abs(m - conn.toIndex) * lineT.rideTime +
                       state.alighting[T].extra[e] + conn.walkTime +
                       (onFoot ? lineT.waitTime : Excess(lineT.waitTime, lineR.waitTime));
      offer(onFoot, time, Choice{true, i, e});
    }
  }
  if (d <= 6) {
    for (int j = ConnFirst(R); j < ConnEnd(R); ++j) {
      const Connection& conn = net.connections[j];
      if (!Usable(conn, lineR.stationCount)) continue;
      const int T = conn.toLine.value;
      const Line& lineT = net.lines[T];
      if (net.lineStates[T] < 2 || conn.fromStation.value == s || (oneWayR && b > conn.fromIndex)) continue;
      const int onFoot = conn.walkTime > 0 ? 1 : 0;
      if (onFoot && c > net.properties.changeLimit()) continue;
      const int time = std::abs(conn.fromIndex - b) * lineR.rideTime + conn.walkTime +
                       (onFoot ? lineT.waitTime : Excess(lineT.waitTime, lineR.waitTime));
      // The depth grows with each call, so the recursion ends. Neither the slots nor the station
      // records are consulted, since they depend on the route so far, which the key does not hold.
      const Completions& after = Complete(T, conn.toIndex, conn.toStation.value, c + onFoot, d + 1);
      for (int k = 0; k + onFoot < kFurther; ++k)
        if (after.time[k] < kNone) offer(k + onFoot, time + after.time[k], Choice{false, j, 0});
    }
  }
  return memo.emplace(key, out).first->second;
}

// Writes legs d + 1 .. of the remembered route with k further changes into
// state.path; returns the last leg and sets the arrival walk.
int FollowRoute(int R, int b, int s, int c, int d, int k, bool last, int& arrivalWalk) {
  // Needs a k whose time is below kNone; otherwise the choice is just its default.
  const Completions& here = Complete(R, b, s, c, d);
  const Choice& choice = last ? here.last[k] : here.first[k];
  const Connection& conn = net.connections[choice.conn];
  const int onFoot = conn.walkTime > 0 ? 1 : 0;
  state.path[d].alightIndex = conn.fromIndex;
  state.path[d + 1] = Leg{conn.toLine, conn.toIndex, 0, conn.walkTime};
  if (choice.arrival) {
    state.path[d + 1].alightIndex = uint8_t(state.alighting[conn.toLine.value].position[choice.entry]);
    arrivalWalk = state.alighting[conn.toLine.value].extra[choice.entry];
    return d + 1;
  }
  // A walk uses up one of the k changes. The same side, first or last, is followed all the way
  // down, so ties resolve as in the walk.
  return FollowRoute(conn.toLine.value, conn.toIndex, conn.toStation.value, c + onFoot, d + 1, k - onFoot, last,
                     arrivalWalk);
}

// The routes after boarding line b at position p, offered to the slots.
void OfferRemembered(int b, int p, int start) {
  // The caller has set path[0] up to its alightIndex, which FollowRoute completes.
  const Completions& after = Complete(b, p, net.lines[b].stations[p], 0, 0);
  for (int k = 0; k < kFurther; ++k) {
    // The same time limit as in RecordCandidate, tested on the whole time: start 10 plus a further
    // 25 counts as 35.
    if (after.time[k] >= kNone || start + after.time[k] > 32766) continue;
    const int t = start + after.time[k];
    int walk = 0;
    Itinerary& fastest = state.slots[0];
    // The comparisons match RecordCandidate, so the last of equal routes goes to the fastest slot
    // and the first of them to the other.
    if (t < fastest.time || (t == fastest.time && k <= fastest.changes)) {
      const int lastLeg = FollowRoute(b, p, net.lines[b].stations[p], 0, 0, k, true, walk);
      Take(fastest, k, lastLeg, t, walk);
    }
    Itinerary& fewest = state.slots[1];
    if (k < fewest.changes || (k == fewest.changes && t < fewest.time)) {
      const int lastLeg = FollowRoute(b, p, net.lines[b].stations[p], 0, 0, k, false, walk);
      Take(fewest, k, lastLeg, t, walk);
    }
  }
}

}  // namespace

// Searches in two passes: first routes without a ride on all lines, then rides on served lines
// only. Both write to the same two slots, which become the result.
Result FindRoutes(Options options) {
  EnsureLineStates();
  state.options = options;
  // These entries are zero, not 255, and become usable only when PrepareLineEndpoints has marked
  // them free.
  state.boarding.assign(Lines(), Slots{});
  state.alighting.assign(Lines(), Slots{});
  state.best.assign(net.stationCount, Best{127, 0x7FFF});
  state.extendCalls = 0;
  memo.clear();
  state.slots[0] = Itinerary{};
  state.slots[1] = Itinerary{};

  // The endpoints go first because they clear both tables; the links then take what is left.
  PrepareLineEndpoints(false);
  PrepareStationLinks(false);

  for (int k = 0; k < Lines(); ++k)
    for (int e = 0; e < 2; ++e) {
      if (state.boarding[k].position[e] == 255) break;
      for (int a = 0; a < 2; ++a) {
        if (state.alighting[k].position[a] == 255) break;
        // Start and end at the same position mean that nobody boards, so only the two extra times
        // count, without ride or wait.
        if (state.boarding[k].position[e] != state.alighting[k].position[a]) continue;
        const int p = state.boarding[k].position[e];
        state.path[0] = Leg{LineId(uint8_t(k)), uint8_t(p), uint8_t(p), uint8_t(state.boarding[k].extra[e])};
        RecordCandidate(0, 0, state.boarding[k].extra[e] + state.alighting[k].extra[a], state.alighting[k].extra[a]);
      }
    }

  // The first pass also wrote records through unserved lines, which must not influence the record
  // test.
  for (Best& b : state.best) b = Best{127, 0x7FFF};
  const int flags = PrepareLineEndpoints(true) | PrepareStationLinks(true);

  // Without both a boarding and an alighting position there is no ride to look for.
  if (flags == 3) {
    for (int b = 0; b < Lines(); ++b) {
      const Line& line = net.lines[b];
      for (int e = 0; e < 2; ++e) {
        const int p = state.boarding[b].position[e];
        if (p == 255) break;
        const int extra = state.boarding[b].extra[e];
        state.path[0] = Leg{LineId(uint8_t(b)), uint8_t(p), 0, uint8_t(extra)};
        for (int a = 0; a < 2; ++a) {
          const int q = state.alighting[b].position[a];
          if (q == 255) break;
          if (IsOneWay(line.kind) && q < p) continue;
          state.path[0].alightIndex = uint8_t(q);
          // From position 3 to 7 at 2 per stop, with extra 4, wait 5 and alighting extra 1, the
          // time is 8 + 4 + 5 + 1 = 18.
          RecordCandidate(0, 0, std::abs(q - p) * line.rideTime + extra + line.waitTime + state.alighting[b].extra[a],
                          state.alighting[b].extra[a]);
        }
        if (options.remember)
          OfferRemembered(b, p, extra + line.waitTime);
        else
          ExtendRoute(line.stations[p], 0, 0, extra + line.waitTime);
      }
    }
  }

  Result result;
  result.slots = {state.slots[0], state.slots[1]};
  result.extendCalls = state.extendCalls;
  // Only the plain walk obeys the budget; ExtendRoute stops counting once it is reached.
  result.gaveUp = !options.remember && options.walkBudget > 0 && state.extendCalls >= options.walkBudget;
  // With both slots empty, message 12 means no boarding position and 13 no alighting position on a
  // served line. If both exist the code is 1 even without a route, so the slots have to be looked
  // at too.
  if (state.slots[0].time == 0x7FFF) {
    if (!(flags & 1)) {
      result.code = 0;
      result.message = 12;
    } else if (!(flags & 2)) {
      result.code = 0;
      result.message = 13;
    } else {
      result.code = 1;
    }
  } else {
    result.code = 1;
  }
  return result;
}

}  // namespace ruvex::reference
