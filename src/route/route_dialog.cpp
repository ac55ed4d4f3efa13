// The route dialog and its commands.
#include "route/route_dialog.h"

#include <algorithm>

#include "network/network.h"
#include "platform/device.h"
#include "platform/process.h"
#include "platform/ui_loop.h"
#include "resources/route_dialog_resources.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "network/service.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {

// Each RouteDialog instance computes one route as it opens and serves commands on the resulting
// rows. OnInit calls RequestRoute, which comes back through routeRequestHooks.showRoute while
// computingDialog is set, so ShowRoute fills the list before OnInit returns. Commands that alter
// the query change routeMode, a station field or a line's state and then end the dialog with
// reopen_ set; OpenRouteDialog builds a fresh instance that computes again. InstallRouteDialog has
// to run before all this, because it supplies the hooks that join the two sides.
RouteDialogHooks routeDialogHooks;

namespace {

// The route dialog whose route is being computed: the route request's hooks
// fill its list.
RouteDialog* computingDialog = nullptr;
Dialog* computingMain = nullptr;

// Space a list row keeps beside its text: the small icon and the margins
// around it and the text.
constexpr int kDefaultIconWidth = 16;
constexpr int kRowMargins = 8;

// A missing control reads as empty text, which RequestRoute reports as no station entered.
WideText FieldText(Dialog& main, int field) {
  const Control* c = main.Item(field);
  return c ? c->text() : WideText();
}

// Callers narrow a row's value to int16_t only after this test, so a negative value, meaning no
// station, does not become a StationId.
bool IsStation(int32_t value) { return value >= 0 && value < net.stationCount; }

}  // namespace

// The border between lines and rides is asked for on every call, since it comes from
// FirstFreeIcon. If that gave 40, image 39 would be a Line and 40 a Ride, while 2 or -1 would fall
// through to Text.
RouteRowRole RouteRowRoleOfImage(int image) {
  if (image == kWalkImage || image == kStationImage || image == kSiteImage || image == kMarkedSiteImage)
    return RouteRowRole::Station;
  const int lineImagesEnd = FirstFreeIcon();
  if (image >= kFirstLineImage && image < lineImagesEnd) return RouteRowRole::Line;
  if (image >= lineImagesEnd) return RouteRowRole::Ride;
  return RouteRowRole::Text;
}

RouteDialog::RouteDialog(Dialog& main) : Dialog(kRouteDialogResource), main_(main) {}

bool RouteDialog::OnInit() {
  // Without the bar the code below must not run, as it dereferences softKeyBar(). No route is
  // computed then.
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, kRouteSoftKeyBar)) return true;
  LayoutDialog(*this);
  auto* list = ItemAs<ListView>(kRouteList);
  if (list) {
    list->DeleteAllColumns();
    list->DeleteAllRows();
    list->InsertColumn(0, u"", ScreenWidth(), ColumnAlign::Left);
  }
  ApplyDialogFont(*this);

  SoftKeyBar& bar = *softKeyBar();
  bar.SetButtonText(40011, GetText(text::kOk));
  bar.SetButtonText(4, GetText(text::kOptions));
  Menu& menu = bar.menu();
  SetMenuItemText(menu, kRouteCalendarCommand, text::kCalendar);
  SetMenuItemText(menu, kRouteCopyCommand, text::kCopy);
  SetMenuItemText(menu, kRouteBackCommand, text::kBack);
  SetMenuItemText(menu, kRouteSelectCommand, text::kSelect);
  SetMenuItemText(menu, kRouteDetailsCommand, text::kDetails);
  SetMenuItemText(menu, kRouteCloseOpenCommand, text::kCloseOpen);
  bar.Redraw();

  // The description wraps its rows to the list's text width, measured with
  // the font the list is drawn in: the bold font it gets below, when the
  // user's fonts exist.
  if (list) {
    const ImageList* images = routeDialogHooks.lineImages ? routeDialogHooks.lineImages() : nullptr;
    const int iconWidth = images ? images->width() : kDefaultIconWidth;
    routeListLayout.font = boldFont != kNoFont ? boldFont : list->EffectiveFont();
    // A column wider than the list is cut at the list's edge.
    const int shown = std::min(list->Column(0).width, list->rect().width());
    // With 240 shown and icons 16 wide, the text gets 240 - 16 - 8 = 216. This has to be set
    // before RequestRoute, which builds the rows.
    routeListLayout.textWidth = shown - iconWidth - kRowMargins;
  }

  // The former pointers are put back rather than nulled, so a computation nested in another
  // returns the hooks to the outer dialog. They must not outlive this call, because the dialog is
  // a local of OpenRouteDialog.
  RouteDialog* outerDialog = computingDialog;
  Dialog* outerMain = computingMain;
  computingDialog = this;
  computingMain = &main_;
  const int result = RequestRoute(FieldText(main_, 1005), FieldText(main_, 1006), routeMode);
  computingDialog = outerDialog;
  computingMain = outerMain;

  // reopen_ is still false here, so OpenRouteDialog leaves its loop instead of repeating the
  // failed request.
  if (result != 1) {
    EndDialog(1);
    return true;
  }
  if (list && routeDialogHooks.lineImages) list->SetImageList(routeDialogHooks.lineImages());
  ApplyBoldFont(*this, kRouteList);
  return true;
}

void RouteDialog::ShowRoute() {
  auto* list = ItemAs<ListView>(kRouteList);
  if (list) {
    // Drawing stays off while the rows go in and must be switched on again before Invalidate, so
    // that the list is painted with the complete route.
    list->SetRedraw(false);
    list->DeleteAllRows();
    for (const RouteRow& row : routeRows) {
      ListRow item;
      item.cells = {row.text};
      item.image = row.image;
      item.value = row.value;
      list->AppendRow(std::move(item));
    }
    list->SetRedraw(true);
    list->Invalidate();
  }
  ShowMainResultPane(*this, kRouteList, -1);
  SetFittedText(main_, 1023, routeText);
  if (list && list->RowCount() > 0) list->SelectRow(0);
}

// All three row commands start disabled and the selected row's role switches some back on. With no
// selection or a Text row they stay disabled.
void RouteDialog::OnMenuPopup(Menu& menu) {
  menu.EnableItem(kRouteSelectCommand, false);
  menu.EnableItem(kRouteDetailsCommand, false);
  menu.EnableItem(kRouteCloseOpenCommand, false);
  int index = -1;
  int image = -1;
  GetListSelection(*this, kRouteList, &index, &image, nullptr);
  if (index < 0) return;
  switch (RouteRowRoleOfImage(image)) {
    case RouteRowRole::Station:
      menu.EnableItem(kRouteDetailsCommand, true);
      menu.EnableItem(kRouteSelectCommand, true);
      break;
    case RouteRowRole::Line:
      menu.EnableItem(kRouteDetailsCommand, true);
      menu.EnableItem(kRouteCloseOpenCommand, true);
      break;
    case RouteRowRole::Ride:
      menu.EnableItem(kRouteDetailsCommand, true);
      break;
    case RouteRowRole::Text:
      break;
  }
}

// The 1 is not seen by OpenRouteDialog's caller, as the loop goes on to the next instance.
void RouteDialog::EndAndReopen() {
  reopen_ = true;
  EndDialog(1);
}

bool RouteDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
    case kRouteDetailsCommand:
      ShowRowDetails(id);
      return true;
    case 40011:
      EndDialog(1);
      return true;
    // The command's own id becomes the result, so the caller can tell these from an end with 1.
    case kBackCommand:
    case 40008:
      EndDialog(id);
      return true;
    case kRouteBackCommand:
      routeMode = RouteModeAfterBack(routeMode);
      EndAndReopen();
      return true;
    case kRouteSelectCommand: {
      int index = -1;
      int image = -1;
      const int32_t value = GetListSelection(*this, kRouteList, &index, &image, nullptr);
      if (index < 0 || RouteRowRoleOfImage(image) != RouteRowRole::Station || !IsStation(value)) return true;
      // SelectTargetField needs the mode the shown route was computed with, so it runs before
      // routeMode is set to forward. After a return trip the station goes into 1006, otherwise
      // into 1005.
      SetFittedText(main_, SelectTargetField(routeMode), StationName(StationId(int16_t(value))));
      routeMode = kRouteForward;
      EndAndReopen();
      return true;
    }
    case kRouteCloseOpenCommand: {
      int index = -1;
      int image = -1;
      const int32_t value = GetListSelection(*this, kRouteList, &index, &image, nullptr);
      if (index < 0 || RouteRowRoleOfImage(image) != RouteRowRole::Line || value < 0 || value >= net.lineCount)
        return true;
      ToggleLineNumber(LineId(uint8_t(value)));
      EndAndReopen();
      return true;
    }
    case kRouteCopyCommand:
      CopyRouteText();
      return true;
    case kRouteCalendarCommand:
      OpenCalendar();
      return true;
  }
  return false;
}

// Ride and line details wait in afterClose_ until this dialog has closed, while station details
// open at once with this dialog as their parent. A missing hook leaves the dialog open and
// unchanged.
void RouteDialog::ShowRowDetails(int command) {
  int index = -1;
  int image = -1;
  const int32_t value = GetListSelection(*this, kRouteList, &index, &image, nullptr);
  if (index < 0) return;
  Dialog* main = &main_;
  switch (RouteRowRoleOfImage(image)) {
    case RouteRowRole::Ride:
      if (!routeDialogHooks.showRideDetails) return;
      EndDialog(command);
      // The lambda holds the main dialog and a copy of the row's value, so it needs nothing from
      // the closed list.
      afterClose_ = [main, value] { routeDialogHooks.showRideDetails(*main, value); };
      return;
    case RouteRowRole::Line:
      if (!routeDialogHooks.showLineStations) return;
      EndDialog(command);
      afterClose_ = [main, value] { routeDialogHooks.showLineStations(*main, value); };
      return;
    case RouteRowRole::Station:
      if (!IsStation(value) || !routeDialogHooks.showStationDetails) return;
      EndDialog(1);
      routeDialogHooks.showStationDetails(*this, WideText(StationName(StationId(int16_t(value)))));
      return;
    case RouteRowRole::Text:
      return;
  }
}

// afterClose is called while the instance that owns the function still exists, and before the
// decision to reopen.
int OpenRouteDialog(Dialog& main) {
  for (;;) {
    RouteDialog dialog(main);
    const int result = RunDialog(dialog, &main);
    if (dialog.afterClose()) dialog.afterClose()();
    if (!dialog.reopen()) return result;
  }
}

// The unused parameter matches the clearRoute hook this is assigned to.
void ClearRouteList(Dialog&) { ClearRouteDescription(); }

void InstallRouteDialog() {
  mainDialogHooks.openRoute = [](Dialog& main, bool forward) {
    // The direction is set before the dialog opens because OnInit passes routeMode to
    // RequestRoute.
    routeMode = forward ? kRouteForward : kRouteReturn;
    OpenRouteDialog(main);
  };
  mainDialogHooks.clearRoute = ClearRouteList;

  routeRequestHooks.showRoute = [] {
    // computingDialog is null outside OnInit's computation, so a request made from elsewhere fills
    // no list.
    if (computingDialog) computingDialog->ShowRoute();
  };
  routeRequestHooks.updateFieldHistory = [] {
    if (computingMain && mainDialogHooks.updateFieldHistory) mainDialogHooks.updateFieldHistory(*computingMain);
  };
  // Copy takes the whole text of the main dialog's route text holder, as
  // the device copies a selection; without the holder the held text itself.
  routeRequestHooks.copyToClipboard = [](const WideText& text) {
    Dialog* main = MainWindow();
    if (auto* holder = main ? main->ItemAs<Edit>(1023) : nullptr) {
      holder->SelectAll();
      holder->CopySelection();
    } else {
      SetClipboardText(text);
    }
  };
  // The calendar is started without looking at the result.
  routeRequestHooks.startProgram = [](const ProgramLaunch& launch) {
    (void)StartProgram(launch.path, launch.commandLine);
  };
}

}  // namespace ruvex
