// Hands the station fields and the day and hour to the main dialog.
#include "stations/station_entry.h"

#include "shell/main_hooks.h"
#include "stations/day_hour.h"
#include "stations/station_chooser.h"
#include "stations/station_fields.h"

namespace ruvex {

void InstallStationEntry() {
  MainDialogHooks& h = mainDialogHooks;
  h.fieldFocused = fields::OnFieldFocused;
  h.fieldEdited = fields::OnFieldEdited;
  h.stationListNotified = fields::OnStationListNotified;
  h.currentSegment = [](Dialog& main, int field) { return fields::CurrentSegment(main, field).text; };
  h.openStationChooser = [](Dialog& main, ChooserMode mode) {
    // The lists follow edits only; the caret may have moved to another
    // segment since, and the chooser lists what the segment at the caret shows.
    if (mode != FromHistory) fields::RefreshStationList(main, focusedField);
    OpenStationChooser(main, mode);
  };
  h.resetStationFields = fields::ResetStationFields;
  h.updateFieldHistory = fields::UpdateFieldHistory;
  h.dayChosen = OnDayChosen;
  h.hourChosen = OnHourChosen;
  h.setTimeToNow = SetTimeToNow;
  h.showDayHour = ShowDayHour;
}

void ResetStationEntry() { fields::ResetStationFieldState(); }

}  // namespace ruvex
