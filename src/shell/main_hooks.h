// Where the main dialog and the network file catalogue hand over to the
// station fields, the day and hour, the route dialog, the browsing dialogs,
// the contacts, the mail commands and the file exchange. Each of those
// registers its handlers here; an empty member does nothing (or, where
// said, the shell does a plain version of the step itself).
#pragma once
#include <functional>

#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

// The station field (1005 departure, 1006 arrival) that last received the
// focus; 1005 at start. The main dialog sets it when a field receives the
// focus, before it calls fieldFocused.
extern int focusedField;

// Which list the station chooser shows.
enum ChooserMode : int { FromHistory = 0, FromFullList = 1, FromMatchingList = 2 };

struct MainDialogHooks {
  // Station fields and station lists.
  std::function<void(Dialog& main, int field)> fieldFocused;  // 1005/1006 got the focus
  std::function<void(Dialog& main, int field)> fieldEdited;   // 1005/1006 text changed
  // Any notification of the matching list 1034 or the full list 1035
  // (selection changes, taps).
  std::function<void(Dialog& main, int list, int notification)> stationListNotified;
  // The station segment at the caret of a field. Empty: the shell applies
  // the ";" segment rule to the field's text and selection itself.
  std::function<WideText(Dialog& main, int field)> currentSegment;
  // The Action key: the chooser over focusedField in the mode computed by
  // the main dialog.
  std::function<void(Dialog& main, ChooserMode mode)> openStationChooser;
  // Empty: the shell moves the focus off the departure field, empties both
  // fields when asked, shows the start panel and writes the network title
  // into 1027.
  std::function<void(Dialog& main, bool clear)> resetStationFields;
  // After every route search that ran (called by the route request).
  std::function<void(Dialog& main)> updateFieldHistory;

  // Departure day and hour: the spinners 1010 and 1036, the start-up and
  // Clear reset, and the display after a network or language change.
  std::function<void(Dialog& main)> dayChosen;
  std::function<void(Dialog& main)> hourChosen;
  std::function<void(Dialog& main)> setTimeToNow;
  std::function<void(Dialog& main)> showDayHour;

  // Route dialog: Go (forward, 1005 -> 1006) and Back (return, 1006 -> 1005).
  std::function<void(Dialog& main, bool forward)> openRoute;
  // The route's own part of the Clear command, after the station fields.
  std::function<void(Dialog& main)> clearRoute;

  // Browsing dialogs and contacts.
  std::function<void(Dialog& main)> openLines;
  std::function<void(Dialog& main)> openPlaces;
  std::function<void(Dialog& main)> openContacts;
  // The whole text of the focused station field (at most 511 characters).
  std::function<void(Dialog& main, const WideText& text)> openDetails;

  // Mail: starts the e-mail program with the command line built by the
  // main dialog.
  std::function<void(const WideText& commandLine)> startMailProgram;

  // Steps of a network load that belong to other dialogs.
  std::function<void()> buildLineImages;
  std::function<void()> resetContactStations;
  std::function<void()> resetCurrentLine;

  // File exchange, from the catalogue (dialog 110, list 1021): the selected
  // row's file is GetListSelection(catalogue, 1021, ...).
  std::function<void(Dialog& catalogue)> updateNetworkFile;
  std::function<void(Dialog& catalogue)> updateAllNetworkFiles;
  std::function<void(Dialog& catalogue, const WideText& path)> beamNetworkFile;
  std::function<void(Dialog& catalogue)> receiveNetworkFile;
};

extern MainDialogHooks mainDialogHooks;

// What the main dialog, at the top of the program, offers the dialogs below
// it. The main dialog installs it while it initialises; until then every
// call does nothing.
struct MainDialogServices {
  Dialog* dialog = nullptr;  // the main dialog while it exists
  // Shows pane A (a control, or -1 for the start panel) and pane B (-1: none).
  std::function<void(Dialog& dialog, int paneA, int paneB)> showResultPane;
  // The station fields' reset (Clear, network opened, catalogue).
  std::function<void(Dialog& main, bool clear)> resetStationFields;
};
extern MainDialogServices mainDialogServices;

void ShowMainResultPane(Dialog& dialog, int paneA, int paneB);
// The reset on the main dialog, when there is one.
void ResetMainStationFields(bool clear);

// Tests: every hook empty, focusedField 1005.
void ResetMainDialogHooks();

}  // namespace ruvex
