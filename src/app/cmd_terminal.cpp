// "ruvex [--screen WxH]" with no command: the program's main dialog on the
// device, run in the terminal, on a screen of that size (default 176 x 220).
#include <cstdio>

#include "app/commands.h"
#include "app/screen_size.h"
#include "app/terminal_front_end.h"
#include "platform/device.h"
#include "platform/ui_loop.h"

namespace ruvex {
namespace {

// Sets the screen size from the options, then fetches the main dialog's runner and hands it to
// RunInTerminal. The size has to be set first, since the dialog runs inside that last call. Wrong
// arguments, a missing main dialog and a terminal that cannot be used all end with status 2.
int TerminalUsage() {
  std::fprintf(stderr, "usage: ruvex [--device-root DIR] [--screen WIDTHxHEIGHT]\n");
  return 2;
}

int RunTerminal(const CommandContext& context) {
  const auto& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    int w = 0, h = 0;
    // The count is tested before args[i + 1] is read. A missing or unreadable size falls through
    // to the usage text, and the extra step of i skips the size just used.
    if (args[i] == "--screen" && i + 1 < args.size() && ParseScreenSize(args[i + 1], w, h)) {
      SetScreenSize(w, h);
      ++i;
    } else {
      return TerminalUsage();
    }
  }
  const MainDialogRunner& runMain = GetMainDialogRunner();
  if (!runMain) {
    std::fprintf(stderr,
                 "ruvex: this build has no main dialog yet, so there is nothing to run in the terminal; "
                 "ruvex play --dialog N shows a dialog resource\n");
    return 2;
  }
  int result = 0;
  std::string error;
  // Set before the run, so code called from the dialog already finds it true.
  interactiveFrontEnd = true;
  if (!RunInTerminal(runMain, &result, &error)) {
    std::fprintf(stderr, "ruvex: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

RegisterCommand reg("", "[--screen WIDTHxHEIGHT]   (no command) runs the device in the terminal", RunTerminal,
                    "runs the telephone in the terminal",
                    "  --screen WIDTHxHEIGHT   the screen size in pixels (default 176x220)\n");

}  // namespace
}  // namespace ruvex
