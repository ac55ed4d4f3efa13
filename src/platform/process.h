// Starting a program of the device by its device path, the way the system
// starts "\Windows\poutlook.exe" or "\windows\tmail.exe": with one command
// line, not waited for.
#pragma once

#include "platform/wide_text.h"

namespace ruvex {

// Looks the program up in the device file store (ignoring case, as the
// device's file system does) and runs it with `commandLine` as its one
// argument. The program is executed directly, never through a shell, so
// nothing in the command line is interpreted. The started program is left
// to run on its own. True when it was started; false when there is no such
// program or it cannot be executed.
bool StartProgram(WideView devicePath, WideView commandLine);

}  // namespace ruvex
