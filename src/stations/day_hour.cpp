// The departure day and hour spinners.
#include "stations/day_hour.h"

#include <cstdio>

#include "platform/controls.h"
#include "platform/device.h"
#include "network/service.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

ListBox* List(Dialog& main, int id) { return main.ItemAs<ListBox>(id); }

// Changes the stored byte and its two unpacked copies together, so the service tests agree with
// the settings. Day 2 and hour 9 pack to 9 << 3 | 2 = 74.
void SetDayHour(int day, int hour) {
  options.dayHour = PackDayHour(day, hour);
  selectedDay = uint8_t(day);
  selectedHour = uint8_t(hour);
}

}  // namespace

WideText DayName(int day) {
  if (day < 0 || day > 7) return {};
  const WideText names = GetText(kDayNamesText);
  size_t at = size_t(4 * day);
  if (IsRightToLeft()) {
    // The whole text came reversed: day d's characters, 4d .. 4d+2 of the
    // text as written, now stand at length-3-4d .. length-1-4d, reversed.
    if (names.size() < at + 3) return {};
    // In a reversed text of 32 characters, day 1 has at = 4 and moves to 32 - 3 - 4 = 25.
    at = names.size() - 3 - at;
  }
  // A text too short for this day gives an empty name; substr would throw on a start beyond the
  // end.
  if (at >= names.size()) return {};
  return names.substr(at, 3);
}

WideText HourText(int hour) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:00", hour);
  return FromUtf8(buffer);
}

void FillDayList(Dialog& main) {
  ListBox* days = List(main, kDayList);
  if (!days) return;
  days->ResetContent();
  // Added in day order, so a list index is the day number; OnDayChosen relies on that.
  for (int d = 0; d < kDaysListed; ++d) days->AddString(DayName(d));
}

void FillHourList(Dialog& main) {
  ListBox* hours = List(main, kHourList);
  if (!hours) return;
  hours->ResetContent();
  for (int h = 0; h < 24; ++h) hours->AddString(HourText(h));
}

// Works from options.dayHour alone and refreshes selectedDay and selectedHour from it, so it also
// serves after the record was changed elsewhere.
void ShowDayHour(Dialog& main) {
  const int day = DayOf(options.dayHour);
  const int hour = HourOf(options.dayHour);
  const WideText hourText = HourText(hour);
  SetFittedText(main, kHourList, hourText);
  if (ListBox* hours = List(main, kHourList)) hours->SelectString(-1, hourText);
  const WideText name = DayName(day);
  selectedDay = uint8_t(day);
  selectedHour = uint8_t(hour);
  SetFittedText(main, kDayList, name);
  // Day 7 ("***") is not listed: the selection stays as it was.
  if (ListBox* days = List(main, kDayList); days && !name.empty()) days->SelectString(-1, name);
}

void SetTimeToNow(Dialog& main) {
  LocalTime now = DeviceLocalTime();
  // Turns a Sunday-first day number into a Monday-first one: Sunday 0 becomes 6, Monday 1 becomes
  // 0.
  SetDayHour((now.dayOfWeek + 6) % 7, now.hour);
  ShowDayHour(main);
}

void OnDayChosen(Dialog& main) {
  ListBox* days = List(main, kDayList);
  if (!days) return;
  const int chosen = days->curSel();
  // A negative index means no selection. An unchanged day ends here too, so nothing is rewritten.
  if (chosen < 0 || chosen == DayOf(options.dayHour)) return;
  SetDayHour(chosen, HourOf(options.dayHour));
  SetFittedText(main, kDayList, DayName(chosen));
  days->SetCurSel(chosen);
}

void OnHourChosen(Dialog& main) {
  ListBox* hours = List(main, kHourList);
  if (!hours) return;
  const int chosen = hours->curSel();
  // The upper bound matters because PackDayHour keeps only five bits of the hour: 32 would be
  // stored as 0.
  if (chosen < 0 || chosen > 23 || chosen == HourOf(options.dayHour)) return;
  SetDayHour(DayOf(options.dayHour), chosen);
  SetFittedText(main, kHourList, HourText(chosen));
  hours->SetCurSel(chosen);
}

}  // namespace ruvex
