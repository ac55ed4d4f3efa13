// Starting a program of the device by its device path, the way the system
// starts "\Windows\poutlook.exe" or "\windows\tmail.exe": with one command
// line, not waited for.
#pragma once

#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

// Looks the program up in the device file store (ignoring case, as the
// device's file system does) and runs it with `commandLine` as its one
// argument. The program is executed directly, never through a shell, so
// nothing in the command line is interpreted. The started program is left
// to run on its own. True when it was started; false when there is no such
// program or it cannot be executed.
bool StartProgram(WideView devicePath, WideView commandLine);

// Starts a host program the same way: arguments[0] is a path, or a name
// looked up in PATH; the arguments are passed as they are, without a shell.
// With a non-empty `workingFolder` the program starts there. True when it
// was started.
bool StartHostProgram(const std::vector<std::string>& arguments, const std::string& workingFolder = {});
// The host path of a program in PATH (or of the path given, when it is an
// executable file); empty when there is none.
std::string FindHostProgram(const std::string& name);

}  // namespace ruvex
