// Stations of a transit feed: platforms and boarding areas fold into their
// parent station, stops of one name that lie close together become one
// station, and every station gets a name that station texts can carry and
// that no other station shares.
#pragma once
#include <set>
#include <string_view>
#include <vector>

#include "exchange/gtfs_feed.h"
#include "platform/wide_text.h"

namespace ruvex {

struct FeedStationGroups {
  std::vector<int> stopGroup;  // per feed stop: its group, -1 when none of its stops is used
  std::vector<int> groupStop;  // per group: the stop that names it (a station or a stop without parent)
  int count() const { return int(groupStop.size()); }
};

// The topmost parent of a stop (the stop itself when it has none).
int RootStop(const GtfsFeed& feed, int stop);

// Groups the roots of the used stops. Roots of one name (compared as
// StationNameKey) within `mergeDistance` metres of each other, directly or
// through others, form one group; 0 merges nothing.
FeedStationGroups GroupFeedStations(const GtfsFeed& feed, const std::vector<bool>& stopUsed, double mergeDistance);

// A published name made fit for a station text: "[", "]", ";", "%" and "@"
// mean something there and are replaced, control characters become blanks,
// runs of blanks one blank, and a trailing "*" (which marks limited hours)
// is dropped.
WideText CleanStationName(std::string_view utf8);
// What station matching tells apart: letters and digits, case folded.
WideText StationNameKey(WideView name);

// Distinct names for stations that stand for the given stops. A name that
// two stations share gets, on each, the name of a route that serves only
// that one of them, else its stop code, else its stop id, in parentheses.
// `routeNames` per station: the names of the routes serving it, in order.
std::vector<WideText> DistinctStationNames(const GtfsFeed& feed, const std::vector<int>& stationStop,
                                           const std::vector<std::vector<WideText>>& routeNames);

}  // namespace ruvex
