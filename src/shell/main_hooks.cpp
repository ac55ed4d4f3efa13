// The hand-over points of the main dialog.
#include "shell/main_hooks.h"

namespace ruvex {

// Defines the shared hand-over objects and forwards two calls through them, testing each
// std::function first because calling an empty one throws std::bad_function_call.
int focusedField = 1005;
MainDialogHooks mainDialogHooks;
MainDialogServices mainDialogServices;

void ShowMainResultPane(Dialog& dialog, int paneA, int paneB) {
  if (mainDialogServices.showResultPane) mainDialogServices.showResultPane(dialog, paneA, paneB);
}

void ResetMainStationFields(bool clear) {
  if (mainDialogServices.dialog && mainDialogServices.resetStationFields)
    mainDialogServices.resetStationFields(*mainDialogServices.dialog, clear);
}

// mainDialogServices is left alone, with its dialog pointer and handlers.
void ResetMainDialogHooks() {
  mainDialogHooks = MainDialogHooks();
  focusedField = 1005;
}

}  // namespace ruvex
