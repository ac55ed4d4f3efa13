// Start-up and shut-down of the main dialog: the command line, the
// initialisation, the start-up timer that opens the remembered network once
// the start panel is painted, the panes, Clear, the catalogue and ShutDown.
#include "main/main_dialog.h"

#include <algorithm>
#include <cstdio>

#include "exchange/catalogue.h"
#include "network/network_loader.h"
#include "platform/case_fold.h"
#include "platform/ui_loop.h"
#include "network/service.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/network_opening.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {

// Brings the main dialog from creation to its start panel and takes it down again, with
// mainDialogState as the shared record through which free functions reach the dialog. OnInit
// publishes the dialog, parses the command line and calls InitMainDialog, which loads the settings
// and then picks a start: the catalogue when no path is known, an immediate load in silent mode,
// or a timer that loads later. The network hooks carry the loader's events back to the dialog
// while it exists. ShutDown must run before the dialog is gone.
MainDialogState mainDialogState;

namespace {

// Refers to a member of mainDialogState; ResetMainDialogState assigns into that same object, so
// this reference and the ones in the header stay valid.
CursorHandle& savedCursor = mainDialogState.savedCursor;

// A station field with its drop-down list, as the settings read and write it.
struct ComboField : StationFieldAccess {
  // The box may be null; the field then reads as an empty list and ignores writes, so the settings
  // code needs no check of its own.
  explicit ComboField(ComboBox* box) : box(box) {}
  int Count() override { return box ? box->Count() : 0; }
  WideText Entry(int index) override { return box ? box->ItemText(index) : WideText(); }
  void Append(const WideText& text) override {
    if (box) box->InsertString(-1, text);
  }
  void SetText(const WideText& text) override {
    if (box) box->SetTextAndSelection(text, int(text.size()), int(text.size()));
  }
  ComboBox* box;
};

void ShowItem(Dialog& dialog, int id, bool show) {
  if (Control* c = dialog.Item(id)) c->Show(show);
}

void Call(const std::function<void(Dialog&)>& hook, Dialog& dialog) {
  if (hook) hook(dialog);
}

}  // namespace

void ResetMainDialogState() {
  mainDialogState = {};
  mainDialogServices = {};
}

// The "-Message " comparison is exact, trailing space included, and text that matches neither
// option is taken as a network path.
void ParseCommandLine() {
  commandLinePath.clear();
  if (commandLine.empty()) return;
  if (commandLine == u"-Message ") {
    silentMode = true;
    return;
  }
  // Case is folded, so "-city=X" matches too. The path stays empty, which leaves the one from the
  // settings in force.
  if (commandLine.size() >= 6 && CompareFolded(WideView(commandLine).substr(0, 6), u"-CITY=") == 0) return;
  commandLinePath = commandLine;
}

bool MainDialog::OnInit() {
  handlerInstalled = false;
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, 1)) {
    EndDialog(kBackCommand);  // IDCANCEL
    return false;
  }
  mainMenuBar = softKeyBar();
  mainMenu = &softKeyBar()->menu();
  // Must be set before InitMainDialog: ClearRoute, OpenCatalogue and StartupTimer find the dialog
  // through this pointer, and with null ClearRoute would skip the station fields.
  mainDialog = this;
  mainDialogServices.dialog = this;
  mainDialogServices.showResultPane = ShowResultPane;
  mainDialogServices.resetStationFields = ResetStationFields;
  (void)ScreenHeight();
  ParseCommandLine();
  InitMainDialog(*this);
  // InitMainDialog can run the catalogue, and the dialog may have ended by the time it returns.
  if (ended()) return false;
  LayoutDialog(*this, QueryInputPanel());
  handlerInstalled = true;
  // The focus starts on the start picture, which takes no text: a printable
  // character typed there goes to the departure field, which takes the focus.
  if (Control* picture = Item(235)) {
    picture->SetCharHook([](Control& control, char16_t ch) {
      if (ch < u' ' || ch == u'\x7f') return false;
      Dialog& main = control.dialog();
      Control* departure = main.Item(1005);
      if (!departure || !departure->TakesFocus()) return false;
      main.SetFocus(departure);
      // SetFocus may not have taken effect; the character is then reported as unhandled instead of
      // going to a field without the focus.
      if (main.focus() != departure) return false;
      return departure->HandleChar(ch);
    });
  }
  Rect r = rect();
  Move({r.left, r.top, r.left + ScreenWidth(), r.top + ScreenHeight() - 52});
  Show(true);
  // The focus stays where the station-field reset put it (the start panel).
  return false;
}

int InitMainDialog(MainDialog& dialog) {
  currentLanguage = u"English";
  if (auto* hours = dialog.ItemAs<ListBox>(1036)) {
    // Emptied first so a second fill adds no duplicates; the rows are added in hour order, so hour
    // 7 is the eighth, "07:00".
    hours->ResetContent();
    for (int h = 0; h < 24; ++h) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "%02d:00", h);
      hours->AddString(FromUtf8(buffer));
    }
  }
  ComboField departure(dialog.ItemAs<ComboBox>(1005)), arrival(dialog.ItemAs<ComboBox>(1006));
  LoadSettings(departure, arrival);
  // Comes after LoadSettings so that a path from the command line wins over the remembered one.
  if (!commandLinePath.empty()) net.currentNetworkPath = commandLinePath;
  // Needs the font name from the settings, and has to precede the calls below that apply the fonts
  // to controls.
  BuildFonts();
  for (int id : {1034, 1035, 1015, 1007, 1020, 1019, 1002, 1028, 1008, 1009}) ApplyListFont(dialog, id);
  ApplyMainFont(dialog, 1005);
  ApplyMainFont(dialog, 1006);
  RefreshMainTexts(dialog);
  Call(mainDialogHooks.setTimeToNow, dialog);

  if (net.currentNetworkPath.empty()) {
    ClearRoute(dialog);
    OpenCatalogue();
  } else if (silentMode) {
    // A copy: a successful load replaces the network that holds the path.
    WideText path = net.currentNetworkPath;
    if (OpenNetworkShowingError(path, false) != 0) OpenCatalogue();
  } else {
    ClearRoute(dialog);
    // ClearRoute may have gone to the resetStationFields hook instead of the plain reset, so the
    // start panel is shown explicitly; StartupTimer waits for its picture.
    ShowResultPane(dialog, -1, -1);
    dialog.SetTimer(kStartupTimer, 10, StartupTimer);
  }
  return 1;
}

void StartupTimer() {
  MainDialog* dialog = mainDialog;
  if (!dialog) return;
  Control* picture = dialog->Item(235);
  // The timer keeps running here, so the next tick tries again until the picture is visible.
  if (!picture || !picture->IsVisible()) return;
  // Stopped before the load, so that no further tick can start a second one while the load or its
  // error message is up.
  dialog->KillTimer(kStartupTimer);
  WideText path = net.currentNetworkPath;  // the load replaces the network holding it
  if (OpenNetworkShowingError(path, false) != 0) {
    OpenCatalogue();
    return;
  }
  RestoreNetworkState();
  RestoreLastTrip(*dialog);
}

void RestoreLastTrip(Dialog& main) {
  // The history's first entry is the last departure, its second the last
  // arrival. Shown without an edit change: the start panel stays.
  const std::pair<int, int> fields[] = {{1005, 0}, {1006, 1}};
  for (auto [id, entry] : fields) {
    auto* box = main.ItemAs<ComboBox>(id);
    // Text already in the field is kept. A list with one entry can fill the departure (entry 0)
    // but not the arrival (entry 1).
    if (!box || box->Count() <= entry || !box->text().empty()) continue;
    box->SetCurSel(entry);
    const int end = int(box->text().size());
    box->SetEditSelection(end, end);
  }
}

// Hides the result panes first and then shows what is asked for, so a pane from an earlier call
// cannot remain. Place controls depend on siteCount and the day and hour controls on
// hasServiceHours, so it has to run again after a load.
void ShowResultPane(Dialog& dialog, int paneA, int paneB) {
  for (int id : {1008, 1009, 1028, 1002, 1020, 1019, 1007, 1034, 1035, 1015}) ShowItem(dialog, id, false);
  const bool sites = net.siteCount > 0;
  const bool hours = net.hasServiceHours != 0;
  ShowItem(dialog, 1012, sites);
  for (int id : {1010, 1036, 1089, 1088}) ShowItem(dialog, id, hours);
  if (paneA == -1) {
    for (int id : {235, 1027, 1026, 1030, 1025, 1033, 1037, 1032}) ShowItem(dialog, id, true);
    ShowItem(dialog, 1024, sites);
    ShowItem(dialog, 1031, sites);
    return;
  }
  for (int id : {235, 1027, 1024, 1031, 1026, 1030, 1025, 1033, 1037, 1032}) ShowItem(dialog, id, false);
  ShowItem(dialog, paneA, true);
  if (paneB != -1) ShowItem(dialog, paneB, true);
}

void ResetStationFields(Dialog& main, bool clear) {
  if (mainDialogHooks.resetStationFields) {
    mainDialogHooks.resetStationFields(main, clear);
    return;
  }
  // Moves the focus to the start picture, whose character hook sends the next printable character
  // back to the departure field.
  if (focusedField == 1005) main.SetFocus(235);
  if (clear) {
    SetFittedText(main, 1005, u"");
    SetFittedText(main, 1006, u"");
  }
  ShowResultPane(main, -1, -1);
  SetFittedText(main, 1027, net.networkTitle);
}

void ClearRoute(Dialog& dialog) {
  // The reset goes to mainDialog, not to the dialog passed in, and is skipped while there is none.
  if (mainDialog) ResetStationFields(*mainDialog, true);
  if (options.flags & ClearResetsTime) Call(mainDialogHooks.setTimeToNow, dialog);
  Call(mainDialogHooks.clearRoute, dialog);
}

int OpenCatalogue() {
  CatalogueDialog catalogue;
  int result = RunDialog(catalogue, mainDialog);
  if (result == 1 && mainDialog) ClearRoute(*mainDialog);
  return result;
}

void ShutDown() {
  for (FontHandle* font : {&mainFont, &boldFont, &listFont}) {
    // Each handle is set to kNoFont after deletion, so a repeated call does not delete a font
    // twice.
    if (*font != kNoFont) DeleteFont(*font);
    *font = kNoFont;
  }
  ComboField arrival(mainDialog ? mainDialog->ItemAs<ComboBox>(1006) : nullptr);
  SaveSettings(arrival);
  // Closed last, so that SaveSettings can still read the loaded network.
  CloseNetwork();
}

void InstallMainDialogNetworkHooks() {
  // There is one slot for the saved cursor, so waits must not nest: a second beginWait would
  // overwrite it with the wait cursor.
  networkHooks.beginWait = [] { savedCursor = SetCursor(kWaitCursor); };
  networkHooks.endWait = [] { RestoreCursor(savedCursor); };
  networkHooks.setSummaryStatics = [](const WideText& lines, const WideText& stations, const WideText& sites,
                                      uint32_t networkDate) {
    if (!mainDialog) return;
    // A named local, because the table below holds pointers to the texts until the loop ends.
    const WideText date = NetworkDateText(networkDate);
    const std::pair<int, const WideText*> statics[] = {{1030, &lines}, {1033, &stations}, {1031, &sites},
                                                        {1032, &date}};
    for (auto [id, text] : statics)
      if (Control* c = mainDialog->Item(id)) c->SetText(*text);
  };
  networkHooks.redrawMainDialog = [] {
    if (mainDialog) mainDialog->Invalidate(true);
  };
  networkHooks.resetStationFields = [](bool clear) {
    if (mainDialog) ResetStationFields(*mainDialog, clear);
  };
  networkHooks.buildLineImages = [] {
    if (mainDialogHooks.buildLineImages) mainDialogHooks.buildLineImages();
  };
  networkHooks.clearRoute = [] {
    if (mainDialog) ClearRoute(*mainDialog);
  };
  networkHooks.refreshMainTexts = [] {
    if (mainDialog) RefreshMainTexts(*mainDialog);
  };
  networkHooks.resetContactStations = [] {
    if (mainDialogHooks.resetContactStations) mainDialogHooks.resetContactStations();
  };
  networkHooks.resetCurrentLine = [] {
    if (mainDialogHooks.resetCurrentLine) mainDialogHooks.resetCurrentLine();
  };
  networkHooks.storedDayHour = [] { return options.dayHour; };
}

}  // namespace ruvex
