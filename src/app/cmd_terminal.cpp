// "ruvex" with no command: the program's main dialog on the device, run in
// the terminal.
#include <cstdio>

#include "app/commands.h"
#include "app/terminal_front_end.h"
#include "platform/ui_loop.h"

namespace ruvex {
namespace {

int RunTerminal(const CommandContext& context) {
  if (!context.args.empty()) {
    std::fprintf(stderr, "usage: ruvex [--device-root DIR] (no command: the device in the terminal)\n");
    return 2;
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
  if (!RunInTerminal(runMain, &result, &error)) {
    std::fprintf(stderr, "ruvex: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

RegisterCommand reg("", "   (no command) runs the device in the terminal", RunTerminal);

}  // namespace
}  // namespace ruvex
