// Station entry in the main dialog: the station fields with their lists,
// auto-fill, chooser and history, and the departure day and hour.
// InstallStationEntry hands their handlers to the main dialog.
#pragma once

namespace ruvex {

// Registers the handlers of the station fields, the station lists, the
// chooser, the field history and the day and hour spinners in
// mainDialogHooks.
void InstallStationEntry();

// Tests: the station entry's own state back to its start (the last
// auto-filled name forgotten).
void ResetStationEntry();

}  // namespace ruvex
