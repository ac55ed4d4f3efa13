// The departure day and hour: `dayHour` (in the settings' option record:
// bits 0-2 the day, Monday 0 .. Sunday 6, 7 the "***" day; bits 3-7 the
// hour), shown in the day spinner 1010 (up-down 1089) and the hour spinner
// 1036 (up-down 1088) of the main dialog, and copied to selectedDay and
// selectedHour for the service tests.
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr int kDayList = 1010;
inline constexpr int kHourList = 1036;
inline constexpr int kDayNamesText = 32828;
inline constexpr int kDaysListed = 7;

inline int DayOf(uint8_t dayHour) { return dayHour & 7; }
inline int HourOf(uint8_t dayHour) { return dayHour >> 3; }
inline uint8_t PackDayHour(int day, int hour) { return uint8_t((hour & 31) << 3 | (day & 7)); }

// The three-character name of day 0..7 in the current language, cut from
// text 32828 (eight names, each followed by a blank). In the languages
// whose texts come reversed each name comes reversed too, in its own place.
WideText DayName(int day);
// "%02d:00".
WideText HourText(int hour);

// The day list's seven entries (Monday to Sunday) in the current language.
void FillDayList(Dialog& main);
// The hour list's 24 entries "00:00" .. "23:00".
void FillHourList(Dialog& main);

void ShowDayHour(Dialog& main);
// dayHour from the device's local time (Monday first), then shown.
void SetTimeToNow(Dialog& main);
void OnDayChosen(Dialog& main);
void OnHourChosen(Dialog& main);

}  // namespace ruvex
