// The device around the dialogs: screen size, platform type and version, the
// local clock, the clipboard, the mouse cursor and the input panel. All of it
// is settable so that tests and the script player can stage any device.
#pragma once
#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "platform/wide_text.h"

namespace ruvex {

// Heights of the shell's title bar (top) and soft-key bar (bottom).
inline constexpr int kTitleBarHeight = 26;
inline constexpr int kSoftKeyBarHeight = 26;

// Screen size in pixels; default 176 x 220.
int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);

// The system's platform type text (at most 255 characters are read) and its
// major version. Default "SmartPhone", 5.
WideText PlatformType();
int SystemMajorVersion();
void SetPlatform(WideView type, int majorVersion);

// The device's local date and time.
struct LocalTime {
  int year = 0;
  int month = 0;      // 1..12
  int day = 0;        // 1..31
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// The host's clock, unless a time was set: then the set time plus the
// milliseconds of device time that have passed since (AdvanceDeviceTime).
LocalTime DeviceLocalTime();
// Fails (returns false) on an invalid date or time.
bool SetDeviceLocalTime(int year, int month, int day, int hour, int minute, int second);
void ClearDeviceLocalTime();

// Milliseconds of device time since the last reset. Time only moves when
// AdvanceDeviceTime is called (the event loop does so for timers).
int64_t DeviceTickCount();
void AdvanceDeviceTime(int64_t milliseconds);

// The clipboard holds one text.
void SetClipboardText(WideView text);
WideText ClipboardText();

// Mouse cursors. SetCursor returns the previous one.
using CursorHandle = int;
inline constexpr CursorHandle kNoCursor = 0;
inline constexpr CursorHandle kArrowCursor = 1;
inline constexpr CursorHandle kWaitCursor = 2;
CursorHandle SetCursor(CursorHandle cursor);
CursorHandle CurrentCursor();

// The input panel (soft keyboard); a keypad telephone has none shown.
struct InputPanelInfo {
  bool visible = false;
  Rect visibleDesktop;  // the part of the screen the panel leaves free
  Rect inputArea;       // where the panel sits (empty when not shown)
};
InputPanelInfo QueryInputPanel();

// The dirty state of the whole screen: InvalidateScreen marks it, Validate
// clears it; front ends may use it to redraw.
void InvalidateScreen();
void ValidateScreen();
bool ScreenInvalid();

// Tests: every device setting back to its default, the clock to the host's,
// the device time to 0, the clipboard empty, the cursor the arrow.
void ResetDevice();

}  // namespace ruvex
