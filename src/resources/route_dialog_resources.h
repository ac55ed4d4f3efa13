// Resources of the route dialog: dialog 120 with its route list 1007, and
// the soft-key bar 124 with the Options menu 124.
#pragma once

namespace ruvex {

inline constexpr int kRouteDialogResource = 120;
inline constexpr int kRouteSoftKeyBar = 124;
inline constexpr int kRouteMenu = 124;
inline constexpr int kRouteList = 1007;

// Menu commands of the route dialog.
inline constexpr int kRouteCalendarCommand = 40021;
inline constexpr int kRouteCopyCommand = 40023;
inline constexpr int kRouteBackCommand = 40019;
inline constexpr int kRouteSelectCommand = 40030;
inline constexpr int kRouteDetailsCommand = 40022;
inline constexpr int kRouteCloseOpenCommand = 40020;

void RegisterRouteDialogResources();

}  // namespace ruvex
