// The device's settings and services, held in one state that tests reset.
#include "platform/device.h"

#include <chrono>
#include <ctime>

namespace ruvex {
namespace {

// The functions here read or change one process-wide record whose initializers are the device's
// defaults. Device time is a plain counter, and a set clock is kept as a pair: the chosen local
// time in seconds and the counter's value at that moment. DeviceLocalTime adds the counter's
// progress to that pair, or asks the host when no time is set.
struct DeviceState {
  int screenWidth = 176;
  int screenHeight = 220;
  WideText platformType = u"SmartPhone";
  int majorVersion = 5;
  bool timeSet = false;
  int64_t setSeconds = 0;  // seconds since 1970-01-01 of the set local time
  int64_t tickAtSet = 0;
  int64_t tick = 0;
  WideText clipboard;
  CursorHandle cursor = kArrowCursor;
  bool screenInvalid = false;
};

DeviceState& State() {
  static DeviceState state;
  return state;
}

LocalTime FromDays(int64_t seconds) {
  using namespace std::chrono;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a step down: -1 gives day 0 and rest
  // -1, corrected to day -1 and 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  sys_days day{std::chrono::days(days)};
  year_month_day ymd{day};
  LocalTime t;
  t.year = int(ymd.year());
  t.month = int(unsigned(ymd.month()));
  t.day = int(unsigned(ymd.day()));
  t.dayOfWeek = int(weekday(day).c_encoding());
  t.hour = int(rest / 3600);
  t.minute = int(rest / 60 % 60);
  t.second = int(rest % 60);
  return t;
}

}  // namespace

int ScreenWidth() { return State().screenWidth; }
int ScreenHeight() { return State().screenHeight; }
void SetScreenSize(int width, int height) {
  State().screenWidth = width;
  State().screenHeight = height;
}

// The cut happens on reading; the stored text keeps its full length.
WideText PlatformType() { return State().platformType.substr(0, 255); }
int SystemMajorVersion() { return State().majorVersion; }
void SetPlatform(WideView type, int majorVersion) {
  State().platformType = WideText(type);
  State().majorVersion = majorVersion;
}

LocalTime DeviceLocalTime() {
  DeviceState& s = State();
  // The whole difference is divided each time, so fractions of a second are not lost between
  // calls: 1999 ms after setting adds 1 second, 2000 ms adds 2.
  if (s.timeSet) return FromDays(s.setSeconds + (s.tick - s.tickAtSet) / 1000);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.dayOfWeek = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  return t;
}

bool SetDeviceLocalTime(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)),
                     std::chrono::day(unsigned(day))};
  // ok() checks the day against the month's length, so 29 February passes only in a leap year. A
  // refusal leaves an earlier set time in force.
  if (!ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  DeviceState& s = State();
  s.setSeconds = int64_t(sys_days(ymd).time_since_epoch().count()) * 86400 + hour * 3600 +
                 minute * 60 + second;
  // The counter is remembered, not reset, so DeviceTickCount runs on undisturbed when the clock is
  // set.
  s.tickAtSet = s.tick;
  s.timeSet = true;
  return true;
}

void ClearDeviceLocalTime() { State().timeSet = false; }

int64_t DeviceTickCount() { return State().tick; }
void AdvanceDeviceTime(int64_t milliseconds) {
  // Zero and negative steps are ignored; only ResetDevice takes the counter back.
  if (milliseconds > 0) State().tick += milliseconds;
}

void SetClipboardText(WideView text) { State().clipboard = WideText(text); }
WideText ClipboardText() { return State().clipboard; }

CursorHandle SetCursor(CursorHandle cursor) {
  CursorHandle previous = State().cursor;
  State().cursor = cursor;
  return previous;
}
CursorHandle CurrentCursor() { return State().cursor; }

InputPanelInfo QueryInputPanel() {
  InputPanelInfo info;
  info.visibleDesktop = {0, kTitleBarHeight, ScreenWidth(), ScreenHeight() - kSoftKeyBarHeight};
  return info;
}

void InvalidateScreen() { State().screenInvalid = true; }
void ValidateScreen() { State().screenInvalid = false; }
bool ScreenInvalid() { return State().screenInvalid; }

// Assigning a fresh record also resets fields added later, as long as they have initializers.
void ResetDevice() { State() = DeviceState(); }

}  // namespace ruvex
