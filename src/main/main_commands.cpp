// The command handler of the main dialog, its soft-key and menu texts in
// the current language, and the rules that grey the menu items.
#include <algorithm>

#include "network/network.h"
#include "main/about_dialog.h"
#include "shell/layout.h"
#include "main/main_dialog.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "main/preferences_dialog.h"
#include "shell/product.h"
#include "shell/settings.h"
#include "texts/text_ids.h"
#include "texts/texts.h"
#include "stations/day_hour.h"

namespace ruvex {
namespace {

// The station segment around the caret of a field: from after the ";"
// before the caret to the next ";" or the end.
WideText CaretSegment(Dialog& main, int field) {
  auto* box = main.ItemAs<ComboBox>(field);
  if (!box) return {};
  WideText text = box->TextUpTo(512);
  int size = int(text.size());
  // The clamp keeps both ends inside the text just read, so the indexing below holds even when the
  // field's selection reaches further.
  int start = std::clamp(box->editSelection().start, 0, size);
  int end = std::clamp(box->editSelection().end, 0, size);
  // A selection that ends before it starts collapses to its start.
  if (end < start) end = start;
  while (start > 1 && text[size_t(start - 1)] != u';') --start;
  // The loop above stops at 1 without testing the first character, so the first segment is
  // completed here: "Main" with the caret at 4 walks back to 1 and then takes 0. In "A;Bc" with
  // the caret at 4 the walk stops at 2, after the separator, and the result is "Bc".
  if (start == 1) start = 0;
  while (end < size && text[size_t(end)] != u';') ++end;
  return text.substr(size_t(start), size_t(end - start)).substr(0, 255);
}

// Nothing inside the text is escaped, so a caller must not pass one that contains a quotation
// mark.
WideText Quoted(WideView text) { return u"\"" + WideText(text) + u"\""; }

void StartMail(const WideText& commandLine) {
  if (mainDialogHooks.startMailProgram) mainDialogHooks.startMailProgram(commandLine);
}

// A hook may be unset; the command then has no effect, yet OnCommand still reports it as handled.
template <class Hook>
void CallWithMain(const Hook& hook, Dialog& main) {
  if (hook) hook(main);
}

}  // namespace

// The empty segment is tested first, so it gives the history even with autoFill on. Without
// autoFill, "Ha" (2) opens the full list and "Har" (3) the matching one; with autoFill both open
// the full list.
int ChooserModeFor(size_t segmentLength, bool autoFill) {
  if (segmentLength == 0) return FromHistory;
  if (segmentLength <= 2 || autoFill) return FromFullList;
  return FromMatchingList;
}

WideText CommentsMailCommandLine() {
  return u"-to " + Quoted(kCommentsAddress) + u"  -subject " + Quoted(u"Comments on Ruvex for MS Smartphone") +
         u" -a";
}

WideText SubscribeMailCommandLine() {
  return u"-to " + Quoted(kSubscribeAddress) + u" -cc \"\" -bcc \"\" -subject " +
         Quoted(u"Just send this email to suscribe") + u" -a";
}

// Reads the language and net as they stand at the call, so it has to run again after either
// changes; the preferences and the network hooks do that.
void RefreshMainTexts(Dialog& main) {
  SoftKeyBar* bar = main.softKeyBar();
  if (bar) {
    bar->SetButtonText(4, GetText(text::kOptions));
    bar->SetButtonText(3, GetText(text::kGo));
  }
  if (main.ItemAs<ListBox>(1010)) {
    FillDayList(main);  // the day names of the current language, reversed ones included
    if (mainDialogHooks.showDayHour) mainDialogHooks.showDayHour(main);
  }
  // The day list above does not depend on the soft-key bar; everything from here on is skipped
  // without one, the contact columns included.
  if (!bar) return;
  Menu& menu = bar->menu();
  const bool network = !net.networkTitle.empty();
  menu.EnableItem(40009, net.siteCount > 0);
  for (int command : {40022, 40029, 40007, 40008, 40002}) menu.EnableItem(command, network);
  menu.EnableItem(40001, net.lineCount > 0);  // every loaded network has a line
  // Pairs of menu command and text id. The two numbers often differ, so an item's text cannot be
  // looked up by its command: 40009 takes text 32831, while 40022 takes 40022.
  const std::pair<int, TextId> texts[] = {{40009, 32831}, {40022, 40022}, {40029, 40029}, {40007, 40007},
                                          {40008, 40008}, {40002, 32821}, {40005, 32819}, {40012, 32839},
                                          {5, 2}};
  for (auto [command, id] : texts) SetMenuItemText(menu, command, id);
  SetMenuItemTextTo(menu, 40001, net.networkTitle);
  SetMenuItemText(menu, 40004, text::kSubscribe);
  SetMenuItemText(menu, 32849, text::kSendComments);
  SetMenuItemText(menu, 32818, text::kAbout);
  bar->Redraw();
  // A list with fewer than three columns is left as it is, because the headers are set by column
  // index.
  if (auto* contacts = main.ItemAs<ListView>(1002); contacts && contacts->ColumnCount() >= 3) {
    contacts->SetColumnHeader(0, GetText(text::kLastNameColumn));
    contacts->SetColumnHeader(1, GetText(text::kFirstNameColumn));
    contacts->SetColumnHeader(2, GetText(text::kStationColumn));
  }
}

bool MainDialog::OnCommand(int id, int notification) {
  // Stays closed until OnInit has finished filling and laying out the dialog, so notifications
  // raised by that work do not reach the hooks.
  if (!handlerInstalled) return false;
  Dialog& main = *this;
  if (id == 1005 || id == 1006) {
    if (notification == notify::kSetFocus) {
      // Remembered beyond the loss of focus: the chooser, the back key and command 40022 later act
      // on this field.
      focusedField = id;
      if (mainDialogHooks.fieldFocused) mainDialogHooks.fieldFocused(main, id);
      return true;
    }
    if (notification == notify::kEditChange) {
      if (mainDialogHooks.fieldEdited) mainDialogHooks.fieldEdited(main, id);
      return true;
    }
    return false;
  }
  if (id == 1010) {
    CallWithMain(mainDialogHooks.dayChosen, main);
    return true;
  }
  if (id == 1036) {
    CallWithMain(mainDialogHooks.hourChosen, main);
    return true;
  }
  if (id == 1034 || id == 1035) {
    if (!mainDialogHooks.stationListNotified) return false;
    mainDialogHooks.stationListNotified(main, id, notification);
    return true;
  }
  // Below this point an id counts as a command, so a control's notification that carries the same
  // id must not pass.
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand: {
      // The hook's answer replaces CaretSegment when it is set; the length of the segment then
      // picks the chooser mode.
      WideText segment = mainDialogHooks.currentSegment ? mainDialogHooks.currentSegment(main, focusedField)
                                                        : CaretSegment(main, focusedField);
      auto mode = ChooserMode(ChooserModeFor(segment.size(), (options.flags & StationAutoFill) != 0));
      if (mainDialogHooks.openStationChooser) mainDialogHooks.openStationChooser(main, mode);
      return true;
    }
    case kBackCommand:
      DeleteCharBeforeCaret(main, focusedField);
      return true;
    case 3:
      if (mainDialogHooks.openRoute) mainDialogHooks.openRoute(main, true);
      return true;
    case 40029:
      if (mainDialogHooks.openRoute) mainDialogHooks.openRoute(main, false);
      return true;
    case 5:
      OpenPreferences();
      return true;
    case 32818:
      OpenAbout();
      return true;
    case 40001:
      OpenNetworkInfo();
      return true;
    case 32849:
      StartMail(CommentsMailCommandLine());
      return true;
    case 40004:
      StartMail(SubscribeMailCommandLine());
      return true;
    case 40002:
      CallWithMain(mainDialogHooks.openLines, main);
      return true;
    case 40005:
      OpenCatalogue();
      return true;
    case 40007:
      ClearRoute(main);
      return true;
    case 40008:
      CallWithMain(mainDialogHooks.openContacts, main);
      return true;
    case 40009:
      CallWithMain(mainDialogHooks.openPlaces, main);
      return true;
    case 40012:
      // ShutDown has to come before EndDialog, because it reads the arrival field through
      // mainDialog to save the settings.
      ShutDown();
      EndDialog(0);
      return true;
    case 40022:
      if (mainDialogHooks.openDetails) {
        Control* field = Item(focusedField);
        mainDialogHooks.openDetails(main, field ? field->TextUpTo(511) : WideText());
      }
      return true;
    default:
      return false;
  }
}

}  // namespace ruvex
