// The main dialog (dialog 103): the two station fields, the start panel
// with the network title and summary, the station lists, the day and hour
// spinners; its start-up, its commands and menu, and the orderly shut-down.
#pragma once

#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr int kMainDialog = 103;
inline constexpr int kStartupTimer = 157;

struct MainDialog : public Dialog {
  MainDialog() : Dialog(kMainDialog) {}
  // The creation steps: shell, soft-key bar, command line, InitMainDialog,
  // layout; ends with 2 (IDCANCEL) when the shell or the soft keys fail.
  bool OnInit() override;
  // The command handler; it takes the commands once the initialisation has
  // handed over to it.
  bool OnCommand(int id, int notification) override;
  bool handlerInstalled = false;
};

struct MainDialogState {
  MainDialog* dialog = nullptr;  // the main dialog while it exists
  SoftKeyBar* menuBar = nullptr;
  Menu* menu = nullptr;
  // The command line of this run and what ParseCommandLine took from it.
  WideText commandLine;
  WideText commandLinePath;  // a network file named on the command line
  CursorHandle savedCursor = kNoCursor;  // the cursor before a load's wait cursor
};
extern MainDialogState mainDialogState;
inline MainDialog*& mainDialog = mainDialogState.dialog;
inline SoftKeyBar*& mainMenuBar = mainDialogState.menuBar;
inline Menu*& mainMenu = mainDialogState.menu;
inline WideText& commandLine = mainDialogState.commandLine;
inline WideText& commandLinePath = mainDialogState.commandLinePath;

void ParseCommandLine();
int InitMainDialog(MainDialog& dialog);
void StartupTimer();
// The last run's departure and arrival (the first two history entries) back
// in the empty station fields, the caret at their end.
void RestoreLastTrip(Dialog& main);
// Pane A: a control, or -1 for the start panel; pane B: a second control
// or -1.
void ShowResultPane(Dialog& dialog, int paneA, int paneB);
// The Clear command.
void ClearRoute(Dialog& dialog);
// The catalogue over the main dialog; after OK the route is cleared.
int OpenCatalogue();
void ShutDown();

// The station fields' reset (Clear, network opened, catalogue): the
// station-field hook when set, else the plain reset of the shell.
void ResetStationFields(Dialog& main, bool clear);
// Soft keys, menu texts and grey states, day names, contact columns.
void RefreshMainTexts(Dialog& main);
// The chooser mode of a segment of the given length.
int ChooserModeFor(size_t segmentLength, bool autoFill);

// The command lines of the two mail items.
WideText CommentsMailCommandLine();
WideText SubscribeMailCommandLine();

// Connects the network loader's hooks to the main dialog.
void InstallMainDialogNetworkHooks();
// Tests: the main dialog's globals back to their start values.
void ResetMainDialogState();

}  // namespace ruvex
