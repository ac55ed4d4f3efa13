// Resources of the browsing dialogs: the lines browser 114, the places of
// interest 118, the station details 122 and the stations of a line 123,
// with their soft-key bars 1086 and 1087 and the menus of their Options key.
#pragma once

namespace ruvex {

inline constexpr int kLinesDialog = 114;
inline constexpr int kLinesList = 1020;
inline constexpr int kLinesSoftKeyBar = 1086;
inline constexpr int kLinesDetailsCommand = 40016;
inline constexpr int kLinesCloseOpenCommand = 40015;

inline constexpr int kPlacesDialog = 118;
inline constexpr int kPlacesList = 1019;

inline constexpr int kDetailsDialog = 122;
inline constexpr int kDetailsTitle = 1009;
inline constexpr int kDetailsList = 1015;

inline constexpr int kLineStationsDialog = 123;
inline constexpr int kLineStationsList = 1028;

// The header static of the ride details and of the stations of a line.
inline constexpr int kLineHeader = 1008;

// The soft-key bar and menu shared by the places, the details and the
// stations of a line.
inline constexpr int kBrowseSoftKeyBar = 1087;
inline constexpr int kBrowseSelectCommand = 40017;
inline constexpr int kBrowseDetailsCommand = 40018;
inline constexpr int kBrowseCloseOpenCommand = 40020;
inline constexpr int kBrowseBackCommand = 40019;

void RegisterBrowseResources();

}  // namespace ruvex
