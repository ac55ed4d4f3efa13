// A plain implementation of the route search, written step by step without
// any acceleration, against which the product's search is checked. It reads
// the loaded network, the two endpoints and the selected day and hour like the
// product does, refreshes the line states the same way, and keeps its own work
// tables and slots.
#pragma once
#include <array>

#include "route/route_search.h"

namespace ruvex::reference {

struct Result {
  int code = 0;     // what FindRoutes returns
  int message = 0;  // 0 none, 12 departure not served, 13 arrival not served
  std::array<Itinerary, 2> slots;
  long extendCalls = 0;
};

Result FindRoutes();

}  // namespace ruvex::reference
