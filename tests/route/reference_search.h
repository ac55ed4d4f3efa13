// A plain implementation of the route search, written step by step without
// any acceleration, against which the product's search is checked. It reads
// the loaded network, the two endpoints and the selected day and hour like the
// product does, refreshes the line states the same way, and keeps its own work
// tables and slots.
//
// Without the record test it walks every route the rules allow (exponential
// on large networks): the judge of the product's answer. With it, a change
// on foot at a station is cut when an earlier branch left a line there
// sooner with no more changes, as the search once did; that answer can miss
// the best route, and the product's answer is never worse.
#pragma once
#include <array>

#include "route/route_search.h"

namespace ruvex::reference {

struct Result {
  int code = 0;     // what FindRoutes returns
  int message = 0;  // 0 none, 12 departure not served, 13 arrival not served
  std::array<Itinerary, 2> slots;
  long extendCalls = 0;
  bool gaveUp = false;  // the walk passed its budget; the slots are incomplete
};

struct Options {
  bool recordTest = false;
  // Without the record test: work out the routes that can follow a leg once
  // per line, boarding position and station, changes and depth, instead of
  // walking them again for every way of reaching it. The same answer, in
  // affordable time on networks of hundreds or thousands of stations.
  bool remember = false;
  // Without remembering: stop the walk after this many extension steps (0:
  // never) and report that it gave up.
  long walkBudget = 0;
};

Result FindRoutes(Options options = {});

}  // namespace ruvex::reference
