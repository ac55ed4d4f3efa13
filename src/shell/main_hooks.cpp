// The hand-over points of the main dialog.
#include "shell/main_hooks.h"

namespace ruvex {

int focusedField = 1005;
MainDialogHooks mainDialogHooks;

void ResetMainDialogHooks() {
  mainDialogHooks = MainDialogHooks();
  focusedField = 1005;
}

}  // namespace ruvex
