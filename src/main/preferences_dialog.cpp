// The preferences dialog: filled from the settings when it opens, written
// back to them (and the fonts and main texts rebuilt) when confirmed.
#include "main/preferences_dialog.h"

#include "platform/fonts.h"
#include "platform/ui_loop.h"
#include "texts/control_texts.h"
#include "shell/layout.h"
#include "main/main_dialog.h"
#include "shell/settings.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Shows the settings in a dialog and writes them back on confirmation. OnInit fills the controls
// from the globals; edits stay in the controls until Confirm copies them out, so cancelling
// changes nothing. This table ties each check box to its option flag and serves both directions,
// so a new option needs an entry here to be shown and stored.
struct OptionBox {
  int control;
  OptionFlag flag;
};
constexpr OptionBox kOptionBoxes[] = {
    {1042, ShowStatistics}, {1043, ClearResetsTime}, {1044, StationAutoFill}, {1045, FewestChangesFirst}};

WideText SelectedText(const ListBox* list) {
  if (!list || list->curSel() < 0) return {};
  return list->ItemText(list->curSel());
}

}  // namespace

bool PreferencesDialog::OnInit() {
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, 1085)) return false;
  softKeyBar()->SetButtonText(40008, GetText(text::kCancel));
  softKeyBar()->SetButtonText(40011, GetText(text::kOk));
  LayoutDialog(*this, QueryInputPanel());
  ApplyDialogFont(*this);
  auto* fonts = ItemAs<ListBox>(1048);
  if (fonts) {
    fonts->ResetContent();
    // Families without a face name are left out, since the row's text is what Confirm stores as
    // the font name.
    for (const FontFamily& family : EnumerateFontFamilies())
      if (!family.faceName.empty()) fonts->AddString(family.faceName);
  }
  SetControlText(*this, 1042, text::kRoutesWithStatistics);
  SetControlText(*this, 1043, text::kClearResetsTime);
  SetControlText(*this, 1049, text::kPlacesOfInterest);
  if (auto* filter = ItemAs<Edit>(1046)) {
    filter->SetLimit(kSiteFilterMax);
    filter->SetText(siteFilter);
    filter->SetColours(Colour{255, 0, 0}, std::nullopt);
  }
  for (const OptionBox& box : kOptionBoxes)
    if (auto* check = ItemAs<CheckBox>(box.control)) check->SetChecked((options.flags & box.flag) != 0);
  SetControlText(*this, 1044, text::kStationAutoFill);
  SetControlText(*this, 1045, text::kFewestConnections);
  FillLanguageList(*this);
  // The list box's prefix search, started after the first entry.
  if (fonts) fonts->SelectString(0, fontName);
  if (auto* languages = ItemAs<ListBox>(1014)) languages->SelectString(0, currentLanguage);
  LayoutDialog(*this, QueryInputPanel());
  return true;
}

void PreferencesDialog::Confirm() {
  // Built from zero, so an option whose box is unticked or absent ends up off. With 1042 and 1044
  // ticked the result is ShowStatistics | StationAutoFill.
  uint8_t flags = 0;
  for (const OptionBox& box : kOptionBoxes)
    if (auto* check = ItemAs<CheckBox>(box.control); check && check->checked()) flags |= box.flag;
  options.flags = flags;
  quitFlag = 0;
  // With no row selected the present font name stays; the language below is kept in the same way.
  if (auto* fonts = ItemAs<ListBox>(1048); fonts && fonts->curSel() >= 0) fontName = SelectedText(fonts);
  if (WideText language = SelectedText(ItemAs<ListBox>(1014)); !language.empty()) currentLanguage = language;
  if (Control* filter = Item(1046)) siteFilter = filter->TextUpTo(kSiteFilterMax);
  // Has to follow the new font name, just as RefreshMainTexts has to follow the new language.
  BuildFonts();
  if (mainDialog) RefreshMainTexts(*mainDialog);
  EndDialog(1);
}

bool PreferencesDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
    case 40011:
      Confirm();
      return true;
    case 40008:
      EndDialog(40008);
      return true;
    case kBackCommand:
      // The back key edits the site filter whichever control has the focus; cancelling has its own
      // command, 40008.
      DeleteCharBeforeCaret(*this, 1046);
      return true;
    default:
      return false;
  }
}

int OpenPreferences() {
  PreferencesDialog dialog;
  return RunDialog(dialog, mainDialog);
}

}  // namespace ruvex
