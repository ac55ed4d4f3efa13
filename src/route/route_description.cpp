// The route description: rows and route text from the two itineraries.
// Rows are composed in logical order (the route text keeps it); the rows
// shown are put into display order, which differs right to left.
#include "route/route_description.h"

#include <algorithm>
#include <string>

#include "network/network.h"
#include "route/route_request.h"
#include "route/route_search.h"
#include "network/service.h"
#include "shell/settings.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {

// Turns the itineraries of a finished search into list rows and plain route text.
// DescribeItinerary walks the legs of one itinerary and passes each sentence to AddRouteRow, which
// appends it to the route text, picks an image and hands it to InsertWrappedRow for cutting to the
// list's width. Both outputs grow by appending, so ClearRouteDescription has to run before a new
// description. Row order matters beyond reading: the images of some rows depend on the previous
// row's kind or on the line number last shown, both kept in this shared state.
RouteDescriptionState routeDescriptionState;

namespace {

// These references, like those in the header, are bound to the fields of the one state object.
// Resetting therefore has to assign to that object in place.
RouteRowKind& previousKind = routeDescriptionState.previousKind;
int& lastLineNumberShown = routeDescriptionState.lastLineNumberShown;

constexpr char16_t kCurrencySign = u'\u00A4';

WideText Number(int value) { return FromUtf8(std::to_string(value)); }

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The result is a view into the caller's text, so that text must outlive it. A text of white space
// alone gives an empty view.
WideView WithoutLeadingWhiteSpace(WideView text) {
  size_t start = 0;
  while (start < text.size() && IsWhiteSpace(text[start])) ++start;
  return text.substr(start);
}

// The name of a station number, empty for a position without a stop.
WideText NameOfStop(int16_t station) { return IsStop(station) ? WideText(StationName(StationId(station))) : WideText(); }

// Gives -1 for a position outside the line; StationImage answers a negative station with the plain
// station image.
int16_t StationAt(const Line& line, int position) {
  if (position < 0 || position >= line.stationCount) return -1;
  return line.stations[position];
}

// A trailing star in the stored station name is the mark for limited hours. The empty test has to
// come first because back() needs at least one character.
bool EndsWithStar(const WideText& name) { return !name.empty() && name.back() == u'*'; }

int Level(int line) { return KindLevel(net.lines[line].kind); }

// First and last real stations of a line (a line may begin or end with a
// position without a stop).
WideText FirstStopName(const Line& line) {
  for (int p = 0; p < line.stationCount; ++p)
    if (IsStop(line.stations[p])) return WideText(StationName(StationId(line.stations[p])));
  return {};
}
WideText LastStopName(const Line& line) {
  for (int p = line.stationCount - 1; p >= 0; --p)
    if (IsStop(line.stations[p])) return WideText(StationName(StationId(line.stations[p])));
  return {};
}

// On a circle line: the first real station at from, from + step, ... going
// round the line.
WideText CircleStopName(const Line& line, int from, int step) {
  const int count = line.stationCount;
  for (int k = 0; k < count; ++k) {
    // A remainder in C++ keeps the sign of the dividend, so count is added and the remainder taken
    // again. With count 9, position -1 gives -1, then 8, while position 9 gives 0.
    const int p = ((from + k * step) % count + count) % count;
    if (IsStop(line.stations[p])) return WideText(StationName(StationId(line.stations[p])));
  }
  return {};
}

// Decides whether the second route would only repeat the first. The comparison is symmetric, so it
// holds whichever route is shown first.
bool SameRoute(const Itinerary& a, const Itinerary& b) {
  if (a.lastLeg != b.lastLeg || a.changes != b.changes || a.time != b.time) return false;
  const bool aStays = a.legs[0].boardIndex == a.legs[0].alightIndex;
  const bool bStays = b.legs[0].boardIndex == b.legs[0].alightIndex;
  // Two routes that ride nowhere are equal whatever line their first leg names, since that line is
  // not shown.
  if (aStays && bStays) return true;
  for (int i = 0; i <= a.lastLeg && i < kMaxLegs; ++i) {
    const Leg& x = a.legs[i];
    const Leg& y = b.legs[i];
    if (x.line != y.line || x.boardIndex != y.boardIndex || x.alightIndex != y.alightIndex) return false;
  }
  return true;
}

// The station comes from a row value and may be negative or too large. The mark table is checked
// by its own size as well as by the station count before it is indexed.
int StationImage(int32_t station) {
  if (station < 0 || station >= net.stationCount || station >= int(net.stationSiteMark.size())) return kStationImage;
  if (net.stationSiteMark[station] != 16) return kStationImage;
  return StationSiteImage(station, kSiteImage, kMarkedSiteImage);
}

void AddStationRow(const WideText& text, int16_t station, int slotShown) {
  AddRouteRow(text, RouteRowKind::Station, slotShown, station);
}

// The note after a row naming a station with limited operating hours.
void AddLimitedHoursNote(int16_t station, int slotShown) {
  if (EndsWithStar(NameOfStop(station))) AddStationRow(GetLogicalText(text::kLimitedHours), station, slotShown);
}

// Builds the direction text for leg i from the line records that share its line number. The scans
// stop at the first record with another number, so the records of one line must stand next to each
// other in net.lines. Records out of service are passed over, but the ridden record itself is not
// tested.
WideText DirectionOf(const Itinerary& route, int i) {
  const Leg& leg = route.legs[i];
  const int n = leg.line.value;
  const Line& line = net.lines[n];
  const int board = leg.boardIndex;
  const int alight = leg.alightIndex;
  const uint8_t number = line.lineNumber;
  WideText text = GetLogicalText(text::kDirection);
  WideText separator;
  // Starts as the ridden record's kind and is passed through KindLevel at each comparison; the
  // scans below replace it with 31 or 0 as they go.
  int level = line.kind;
  const int count = line.stationCount;

  if (line.kind == 0 && count > 0 && line.stations[0] == line.stations[count - 1]) {
    // A circle: the next station and the one half-way round.
    int start = board;
    // When the previous leg has the same line number, the direction is told from where that leg
    // began. DescribeItinerary leaves out a leg that continues on the same vehicle, so its
    // boarding position would otherwise be lost.
    if (i > 0 && net.lines[route.legs[i - 1].line.value].lineNumber == number) start = route.legs[i - 1].boardIndex;
    const int step = alight > board ? 1 : -1;
    text += u" " + CircleStopName(line, start + step, step);
    // The index wraps once at the end of the line: with count 9 and start 6, half is 6 + 4 = 10,
    // which becomes 1.
    int half = start + count / 2;
    if (half >= count) half -= count;
    text += u"/ " + CircleStopName(line, half, step);
  } else if (alight > board && !IsOneWayBack(line.kind)) {
    // Towards higher positions: the termini of the branches in service that
    // follow this record.
    int r = n;
    for (int j = n + 1; j < net.lineCount && net.lines[j].lineNumber == number; ++j) {
      if (!IsLineInService(LineId(uint8_t(j))) || IsOneWayBack(net.lines[j].kind)) continue;
      // Record r is named only when the scan moves past it, because the next record decides
      // whether its terminus counts. The record left over at the end is handled after the loop.
      if (Level(r) >= Level(j) && Level(r) >= KindLevel(uint8_t(level))) {
        text += separator + u" " + LastStopName(net.lines[r]);
        separator = u"/";
      }
      // This must follow the test above, which still needs the old level. The reset below comes
      // last, so a record of level 0 leaves level at 0 and not at 31.
      if (KindLevel(uint8_t(level)) >= Level(j)) level = 31;
      // A record of level 0 starts the list afresh: the termini gathered so far are dropped,
      // including one added in this same pass, and the separator goes with them.
      if (Level(j) == 0) {
        text = GetLogicalText(text::kDirection);
        separator.clear();
        level = 0;
      }
      r = j;
    }
    if (Level(r) >= KindLevel(uint8_t(level))) text += separator + u" " + LastStopName(net.lines[r]);
  } else {
    // Towards lower positions (or staying, or the return half of a one-way
    // pair): the branches in service before this record.
    auto terminus = [](int r) {
      const Line& l = net.lines[r];
      // A one-way return record is ridden towards its higher positions, so its terminus is its
      // last stop. The other records in this scan are ridden downwards and end at their first
      // stop.
      return IsOneWayBack(l.kind) ? LastStopName(l) : FirstStopName(l);
    };
    int r = n;
    for (int j = n - 1; j >= 0 && net.lines[j].lineNumber == number; --j) {
      if (!IsLineInService(LineId(uint8_t(j))) || IsOneWayOut(net.lines[j].kind)) continue;
      if (Level(r) >= Level(j) && Level(r) >= KindLevel(uint8_t(level))) {
        text += separator + u" " + terminus(r);
        separator = u"/";
      }
      if (KindLevel(uint8_t(level)) >= Level(j)) level = 31;
      if (Level(j) == 0) {
        text = GetLogicalText(text::kDirection);
        separator.clear();
        level = 0;
      }
      r = j;
    }
    if (Level(r) >= KindLevel(uint8_t(level))) text += separator + u" " + terminus(r);
  }

  // The note follows the positions ridden, not the branch taken above, so a return record ridden
  // upwards gets the higher-direction note. An offset of 0 means there is no note.
  if (alight > board && line.higherDirectionOffset != 0)
    text += u" (" + PoolText(line.higherDirectionOffset) + u")";
  else if (alight <= board && line.lowerDirectionOffset != 0)
    text += u" (" + PoolText(line.lowerDirectionOffset) + u")";
  text += GetLogicalText(text::kAfterDirection);
  return text;
}

// Stations ridden (positions without a stop not counted) and the time of the
// route without its waits.
void Totals(const Itinerary& route, int& stations, int& time) {
  stations = 0;
  time = route.arrivalWalk;
  for (int i = 0; i <= route.lastLeg && i < kMaxLegs; ++i) {
    const Leg& leg = route.legs[i];
    const Line& line = net.lines[leg.line.value];
    const int low = std::min(leg.boardIndex, leg.alightIndex);
    const int high = std::max(leg.boardIndex, leg.alightIndex);
    // Counts the station of alighting but not that of boarding. Riding from position 2 to 6 past
    // one position without a stop gives 4 - 1 = 3 stations, while the time still covers 4 steps:
    // with a rideTime of 6 and a walkBefore of 3, that is 27.
    stations += high - low;
    for (int p = low + 1; p < high; ++p)
      if (!IsStop(StationAt(line, p))) --stations;
    time += (high - low) * line.rideTime + leg.walkBefore;
  }
}

}  // namespace

// Leaves the layout alone, so the font and width set by the shell stay in force for the next
// description.
void ClearRouteDescription() {
  routeRows.clear();
  routeText.clear();
  previousKind = RouteRowKind::Title;
  lastLineNumberShown = 0;
}

void ResetRouteDescription() { routeDescriptionState = {}; }

void InstallRouteDescription() { describeItinerary = DescribeItinerary; }

// Direction images begin here, one per line number, directly after the line images. They move when
// lineNumberCount changes, so the shared image list has to be laid out to match.
int FirstFreeIcon() { return kFirstLineImage + net.lineNumberCount; }

// Cuts greedily: it finds the longest prefix that fits, then goes back to a space. Each pass
// removes at least one character, so the loop ends even when a single character is wider than the
// list. The pieces are copies and do not depend on the text passed in.
std::vector<WideText> WrapRowText(WideView text, int width, const std::function<int(WideView)>& measure) {
  std::vector<WideText> pieces;
  // An empty text that measures no wider than the list still gives one empty piece, which is how
  // the blank separator row comes about.
  if (width <= 0 || measure(text) <= width) {
    pieces.emplace_back(text);
    return pieces;
  }
  WideView rest = text;
  while (!rest.empty()) {
    if (measure(rest) <= width) {
      pieces.emplace_back(rest);
      break;
    }
    // The most leading characters that still fit the list's width (at
    // least one, never splitting a surrogate pair): a piece never runs past
    // the edge of the list.
    size_t n = 1;
    if (n < rest.size() && rest[0] >= 0xD800 && rest[0] <= 0xDBFF) ++n;
    while (n < rest.size()) {
      size_t next = n + 1;
      if (rest[n] >= 0xD800 && rest[n] <= 0xDBFF && next < rest.size()) ++next;
      if (measure(rest.substr(0, next)) > width) break;
      n = next;
    }
    // Cut before the last space among the characters 1 .. n.
    size_t cut = n;
    // The search starts at the character just after the fitting prefix, so a word ending exactly
    // at the edge stays whole. In "Take line five" with 9 characters fitting, the space at 9 gives
    // "Take line"; with 8 fitting, the search goes back to 4 and gives "Take". Without a space the
    // cut stays at n, inside the word. Stopping at 1 rules out an empty piece and keeps the
    // unsigned counter from wrapping.
    for (size_t k = std::min(n, rest.size() - 1); k >= 1; --k) {
      if (rest[k] == u' ') {
        cut = k;
        break;
      }
    }
    pieces.emplace_back(rest.substr(0, cut));
    // Spaces at the cut are dropped so that the next piece starts with a word; trailing spaces of
    // the text vanish here as well.
    rest = WithoutLeadingWhiteSpace(rest.substr(cut));
  }
  return pieces;
}

void InsertWrappedRow(std::vector<RouteRow>& list, const RouteRow& item, WideView text) {
  std::function<int(WideView)> measure = routeListLayout.measure;
  if (!measure) {
    const FontHandle font = routeListLayout.font;
    measure = [font](WideView t) { return MeasureTextWidth(font, t); };
  }
  // Wrapped in logical order, so that a right-to-left row breaks after the
  // words it reads first; each piece then goes into display order.
  for (WideText& piece : WrapRowText(text, routeListLayout.textWidth, measure)) {
    // Every piece keeps the kind, image and value of the whole row, so a command reads the same
    // value from whichever piece is chosen.
    RouteRow row = item;
    row.text = DisplayText(piece);
    list.push_back(std::move(row));
  }
}

void AddRouteRow(WideView text, RouteRowKind kind, int slotShown, int32_t value) {
  // The route text receives the full sentence before any trimming or wrapping, so its lines do not
  // depend on the width of the list.
  routeText += text;
  routeText += u"\r\n";

  WideView shown = WithoutLeadingWhiteSpace(text);
  RouteRow item;
  item.kind = kind;
  switch (kind) {
    case RouteRowKind::Title:
      // Only the title itself, without the signs around it.
      shown = shown.size() > 4 ? shown.substr(2, shown.size() - 4) : WideView();
      item.image = kTextImage;
      item.value = 0;
      break;
    case RouteRowKind::Statistics:
      // Reads the kind of the row before this one, which is why previousKind is updated only at
      // the end of the function.
      item.image = previousKind == RouteRowKind::Station ? FirstFreeIcon() : kTextImage;
      item.value = 0;
      break;
    case RouteRowKind::Station:
      item.image = StationImage(value);
      item.value = value;
      break;
    case RouteRowKind::TakeLine:
      // Remembered for the Direction row that follows, which carries a leg index and not a line. A
      // value outside the lines keeps the previous number.
      if (value >= 0 && value < net.lineCount) lastLineNumberShown = net.lines[value].lineNumber;
      item.image = kFirstLineImage + lastLineNumberShown;
      item.value = value;
      break;
    case RouteRowKind::Direction:
      // Needs the TakeLine row of the same ride to have been added first. With 14 line numbers and
      // line number 3, the line image is 19 + 3 = 22 and the direction image 19 + 14 + 3 = 36.
      item.image = FirstFreeIcon() + lastLineNumberShown;
      // Packs the slot into the top bit of a byte and the leg into the lower seven: slot 1 and leg
      // 2 give 130.
      item.value = (slotShown * 128 + value) % 256;
      break;
    case RouteRowKind::WalkTo:
      item.image = kWalkImage;
      item.value = value;
      break;
    case RouteRowKind::DeparturePlace:
      item.image = kTextImage;
      item.value = value;
      break;
    case RouteRowKind::DepartureContact:
      item.image = kContactImage;
      item.value = value;
      break;
  }
  InsertWrappedRow(routeRows, item, shown);
  previousKind = kind;
}

// Takes the index into itineraries without applying the FewestChangesFirst swap. The slot stored
// in a Direction row is already the swapped one and can be passed as it is.
WideText DirectionText(int slot, int leg) { return DirectionOf(itineraries[slot], leg); }

void DescribeItinerary(int slot) {
  if (slot == 1) {
    AddRouteRow(u"", RouteRowKind::Title, 1, 0);
    // The separator is already added at this point, so a blank row ends the list when both routes
    // are the same.
    if (SameRoute(itineraries[0], itineraries[1])) return;
  }
  // From here on slot only says which route comes first. The title and the row values use
  // shownSlot, so they refer to the itinerary actually described.
  const int shownSlot = (options.flags & FewestChangesFirst) ? 1 - slot : slot;
  const Itinerary& route = itineraries[shownSlot];
  if (!route.found()) return;

  WideText title;
  title += kCurrencySign;
  title += u" " + GetLogicalText(shownSlot == 0 ? text::kShortestRoute : text::kFewestConnections) + u" ";
  title += kCurrencySign;
  AddRouteRow(title, RouteRowKind::Title, shownSlot, 0);

  int stations = 0, time = 0;
  Totals(route, stations, time);
  if (options.flags & ShowStatistics) {
    WideText text = GetLogicalText(text::kStatisticsLead);
    text += Number(stations) + GetLogicalText(text::kStationsCount) + Number(route.changes) + GetLogicalText(text::kConnectionsCount);
    AddRouteRow(text, RouteRowKind::Statistics, shownSlot, 0);
  }
  // The time is in steps of ten seconds and is rounded to the nearest minute by adding half a
  // minute first: 20 gives 230 / 60 = 3, and 21 gives 240 / 60 = 4. Multiplying before dividing
  // keeps the precision.
  AddRouteRow(GetLogicalText(text::kTimeAbout) + Number((time + 3) * 10 / 60) + GetLogicalText(text::kMinutes), RouteRowKind::Statistics, shownSlot, 0);

  const RouteEndpoint& from = departureEndpoint;
  const RouteEndpoint& to = arrivalEndpoint;
  const bool fromPlace = from.mode >= 0;
  const bool toPlace = to.mode >= 0;
  if (!fromPlace) {
    AddStationRow(GetLogicalText(text::kAt) + NameOfStop(from.stations[0].value) + GetLogicalText(text::kAfterAt), from.stations[0].value, shownSlot);
  } else if (!routeDepartureText.empty() && routeDepartureText[0] == u'@') {
    AddRouteRow(GetLogicalText(text::kAt) + routeDepartureText, RouteRowKind::DepartureContact, shownSlot,
                from.mode == 0 ? -4 : -from.mode);
  } else {
    AddRouteRow(GetLogicalText(text::kAt) + routeDepartureText, RouteRowKind::DeparturePlace, shownSlot, -from.mode);
  }

  const Leg& first = route.legs[0];
  // Boarding and alighting at the same position means that no line is taken; the rows then go
  // straight from the departure to a walk.
  const bool ridesSomewhere = first.boardIndex != first.alightIndex;
  const Leg& last = route.legs[route.lastLeg];
  if (ridesSomewhere) {
    const int16_t boardStation = StationAt(net.lines[first.line.value], first.boardIndex);
    // A walk comes first when the departure is a place, or when the route boards at another
    // station than the one asked for.
    if (fromPlace || boardStation != from.stations[0].value)
      AddRouteRow(GetLogicalText(text::kWalkTo) + NameOfStop(boardStation) + GetLogicalText(text::kAfterWalkTo), RouteRowKind::WalkTo, shownSlot,
                  boardStation);
    AddLimitedHoursNote(boardStation, shownSlot);

    for (int i = 0; i <= route.lastLeg; ++i) {
      const bool hasNext = i < route.lastLeg;
      // The same vehicle runs on: the next record describes the ride.
      if (hasNext && route.legs[i + 1].walkBefore == 0) continue;
      const Leg& leg = route.legs[i];
      const Line& line = net.lines[leg.line.value];
      AddRouteRow(GetLogicalText(text::kTake) + LineName(leg.line) + GetLogicalText(text::kAfterTake), RouteRowKind::TakeLine, shownSlot, leg.line.value);
      AddRouteRow(DirectionOf(route, i), RouteRowKind::Direction, shownSlot, i);
      const int16_t alightStation = StationAt(line, leg.alightIndex);
      if (hasNext)
        AddStationRow(GetLogicalText(text::kConnectAt) + NameOfStop(alightStation) + GetLogicalText(text::kAfterConnectAt), alightStation, shownSlot);
      else
        AddStationRow(GetLogicalText(text::kGetOffAt) + NameOfStop(alightStation) + GetLogicalText(text::kAfterGetOffAt), alightStation, shownSlot);
      AddLimitedHoursNote(alightStation, shownSlot);
      if (hasNext) {
        const Leg& next = route.legs[i + 1];
        const int16_t nextBoard = StationAt(net.lines[next.line.value], next.boardIndex);
        // Changing lines within one station needs no walking row, even though the change itself
        // takes time.
        if (nextBoard != alightStation)
          AddRouteRow(GetLogicalText(text::kWalkTo) + NameOfStop(nextBoard) + GetLogicalText(text::kAfterWalkTo), RouteRowKind::WalkTo, shownSlot,
                      nextBoard);
      }
    }
  }

  const int16_t endStation = StationAt(net.lines[last.line.value], last.alightIndex);
  if (toPlace) {
    // WalkTo rows carry either a station number or a negative value for a place. Mode 0 is given
    // -3 because its plain negation would be 0, which is also a valid station number.
    AddRouteRow(GetLogicalText(text::kWalkTo) + routeArrivalText + GetLogicalText(text::kAfterWalkTo), RouteRowKind::WalkTo, shownSlot,
                to.mode == 0 ? -3 : -to.mode);
  } else if (!(to.stations[0].value == endStation && ridesSomewhere)) {
    AddRouteRow(GetLogicalText(text::kWalkTo) + NameOfStop(to.stations[0].value) + GetLogicalText(text::kAfterWalkTo), RouteRowKind::WalkTo, shownSlot,
                to.stations[0].value);
  }
}

}  // namespace ruvex
