// The route request: the texts of the two station fields resolved to a
// departure and an arrival, the route search run between them and its
// description kept for the route dialog; and the route dialog's text
// commands (copy to the clipboard, hand to the calendar).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/wide_text.h"
#include "route/route_search.h"

namespace ruvex {

// Which field is the departure: forward = field 1005 to field 1006, return =
// field 1006 to field 1005.
inline constexpr int32_t kRouteForward = -4;
inline constexpr int32_t kRouteReturn = -3;
extern int32_t routeMode;

// The route dialog's Back: the other direction (forward after return, return
// after anything else).
int32_t RouteModeAfterBack(int32_t mode);
// The route dialog's Select puts the station into this field (1005 forward,
// 1006 otherwise); the new route then runs forward.
int SelectTargetField(int32_t mode);

// Characters a field text is read with (the buffer holds 512 with its end).
inline constexpr size_t kRouteFieldChars = 511;

// The departure and arrival texts of the last request as the station
// resolver left them (trailing ";" removed); the description shows a place
// by these texts.
extern WideText routeDepartureText;
extern WideText routeArrivalText;

// The route text holder of the main dialog: the route text of the last
// successful computation, kept for Copy and Calendar.
extern WideText heldRouteText;

// A program started by path with a command line, not waited for.
struct ProgramLaunch {
  WideText path;
  WideText commandLine;
  bool operator==(const ProgramLaunch&) const = default;
};

// Steps that reach the dialogs and the platform; empty ones do nothing.
struct RouteRequestHooks {
  // After a successful computation: show the route list and select its row 0.
  std::function<void()> showRoute;
  // After every search, successful or not: the station fields' history.
  std::function<void()> updateFieldHistory;
  std::function<void(const WideText& text)> copyToClipboard;
  std::function<void(const ProgramLaunch& launch)> startProgram;
};
extern RouteRequestHooks routeRequestHooks;

// Tests: forward mode, empty texts and holder, no hooks.
void ResetRouteRequest();

// Computes and describes the routes between the texts of station fields 1005
// and 1006 in the direction `mode` says. 1 when the search completed, 0
// after a message (empty or unknown station, or the search's own).
int RequestRoute(WideView field1005Text, WideView field1006Text, int32_t mode);

// Shows the message of a search that could not run to its end, in the one
// error box; nothing when it did.
void ShowRouteSearchProblem(const RouteSearchStatus& status);

// What Copy puts on the clipboard: the held route text, every row ended by
// "\r\n".
const WideText& RouteClipboardText();
void CopyRouteText();

// The calendar program and its command line; the route reaches it through
// the clipboard.
ProgramLaunch CalendarLaunch();
void OpenCalendar();

}  // namespace ruvex
