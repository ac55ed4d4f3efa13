// The platform tests and the cursor restore.
#include "shell/layout.h"

namespace ruvex {
namespace {

// Compares the system's major version and platform type with fixed pairs, so a device that reports
// another major version, such as 6, passes none of the four tests.
bool IsPlatform(WideView type, int major) { return SystemMajorVersion() == major && PlatformType() == type; }

}  // namespace

bool IsSmartphone2003() { return IsPlatform(u"SmartPhone", 4); }
bool IsSmartphone2005() { return IsPlatform(u"SmartPhone", 5); }
bool IsPocketPC2003() { return IsPlatform(u"PocketPC", 4); }
bool IsPocketPC2005() { return IsPlatform(u"PocketPC", 5); }

void RestoreCursor(CursorHandle saved) { SetCursor(saved != kNoCursor ? saved : kArrowCursor); }

}  // namespace ruvex
