// The route description: the two itineraries of the last search turned into
// readable steps, each one a row of the route list and one line of the plain
// route text that is copied to the clipboard and handed to the calendar.
//
// The rows are kept here, in `routeRows`; the route dialog copies them into
// its list view (text, image, item value).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/fonts.h"
#include "platform/wide_text.h"
#include "stations/line_images.h"

namespace ruvex {

enum class RouteRowKind : uint8_t {
  Title = 0,             // title of a route; the empty separator before the second
  Statistics = 1,        // stations and connections; the time
  Station = 2,           // "At ", "Connect at ", "Get off at ", the limited-hours note
  TakeLine = 3,          // "Take " a line
  Direction = 4,         // "Direction" of one ride
  WalkTo = 5,            // "Walk to " a station or the arrival place
  DeparturePlace = 6,    // "At " a departure place
  DepartureContact = 7,  // "At " a departure contact
};

struct RouteRow {
  WideText text;
  RouteRowKind kind = RouteRowKind::Title;
  int image = 0;      // index into the shared line image list
  int32_t value = 0;  // the item value read by the route dialog's commands
  bool operator==(const RouteRow&) const = default;
};

// Images of the shared image list that the route rows use.
inline constexpr int kWalkImage = 0;
inline constexpr int kStationImage = 1;
inline constexpr int kTextImage = 2;
inline constexpr int kSiteImage = 3;
inline constexpr int kMarkedSiteImage = 5;
inline constexpr int kContactImage = 6;
inline constexpr int kFirstLineImage = 19;  // + LineNumber

// How the route list measures its rows: the list font and the width left for
// text. The shell sets them from its fonts and layout; `measure`, when set,
// replaces MeasureTextWidth on `font`.
struct RouteListLayout {
  FontHandle font = kNoFont;
  int textWidth = 120;
  std::function<int(WideView text)> measure;
};

// The description's state, owned here: the route list and the plain route
// text of the last description (the route request empties both before
// every search), how rows are measured, and what the previous row steers
// (the images of kinds 1 and 4).
struct RouteDescriptionState {
  std::vector<RouteRow> routeRows;
  WideText routeText;
  RouteListLayout routeListLayout;
  RouteRowKind previousKind = RouteRowKind::Title;
  int lastLineNumberShown = 0;
};
extern RouteDescriptionState routeDescriptionState;
inline std::vector<RouteRow>& routeRows = routeDescriptionState.routeRows;
inline WideText& routeText = routeDescriptionState.routeText;
inline RouteListLayout& routeListLayout = routeDescriptionState.routeListLayout;

// Empties the rows and the route text and forgets the previous row.
void ClearRouteDescription();
// Tests: the above, and the layout back to its start values.
void ResetRouteDescription();

// Makes the route search describe its results with DescribeItinerary.
void InstallRouteDescription();

// Appends the rows of slot 0 or 1 of the last search.
void DescribeItinerary(int slot);

// Appends `text` and "\r\n" to the route text and the row to the route list
// (wrapped to its width). `value` is the station, the line or the leg index
// (kind 4), or the value of a place row; `slotShown` enters kind-4 values.
void AddRouteRow(WideView text, RouteRowKind kind, int slotShown, int32_t value);

// Appends `text` to `list` as rows like `item` (its text is ignored), cut at
// spaces into pieces that fit the route list's text width.
void InsertWrappedRow(std::vector<RouteRow>& list, const RouteRow& item, WideView text);

// The pieces `text` is cut into for a list `width` pixels wide; `measure`
// gives the width of a text. A text that fits, or a width of 0 or less,
// gives one piece.
std::vector<WideText> WrapRowText(WideView text, int width, const std::function<int(WideView)>& measure);

// The "Direction" text of leg `leg` of slot `slot`, as its kind-4 row shows it.
WideText DirectionText(int slot, int leg);

// The first image after the line images: 19 + lineNumberCount.
int FirstFreeIcon();

}  // namespace ruvex
