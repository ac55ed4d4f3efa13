// The three user fonts (main, bold, list) made from the chosen font family,
// and how the dialogs hand them to their controls.
#include <algorithm>

#include "network/network.h"
#include "platform/ui_loop.h"
#include "shell/layout.h"
#include "shell/settings.h"

namespace ruvex {
namespace {

bool Excluded(const Dialog& dialog, const Control& control) {
  static constexpr int kMainDialogOwn[] = {1010, 1027, 1009, 1008, 1036};
  static constexpr int kAnyDialog[] = {1040, 1004, 1021, 1010};
  int id = control.id();
  if (&dialog == MainWindow() && std::ranges::find(kMainDialogOwn, id) != std::end(kMainDialogOwn)) return true;
  return std::ranges::find(kAnyDialog, id) != std::end(kAnyDialog);
}

// The dialog, then each of its controls but the excluded ones, then the
// dialog once more. (Controls have no children of their own here.)
void GiveFontToTree(Dialog& dialog, FontHandle font) {
  dialog.SetFont(font);
  for (const auto& control : dialog.controls())
    if (!Excluded(dialog, *control)) control->SetFont(font);
  dialog.SetFont(font);
}

void GiveFont(Dialog& dialog, int controlId, FontHandle font) {
  if (controlId == 0) {
    dialog.SetFont(font);
  } else if (Control* c = dialog.Item(controlId)) {
    c->SetFont(font);
  }
}

}  // namespace

void ApplyDialogFont(Dialog& dialog) {
  if (mainFont == kNoFont) return;
  GiveFontToTree(dialog, mainFont);
}

void ApplyListFont(Dialog& dialog, int controlId) {
  if (listFont != kNoFont) GiveFont(dialog, controlId, listFont);
}

void ApplyMainFont(Dialog& dialog, int controlId) {
  if (listFont != kNoFont) GiveFont(dialog, controlId, mainFont);
}

// The platform also sets text and background colours in a device context
// of the control here, which it releases at once: that leaves no trace on
// the control, so only the font is given.
void ApplyBoldFont(Dialog& dialog, int controlId) {
  if (boldFont != kNoFont) GiveFont(dialog, controlId, boldFont);
}

void BuildFonts() {
  mainFont = SystemFont();
  if (fontName.empty()) {
    fontName = FontFaceName(SystemFont());
  } else {
    FontDescription description;
    description.weight = 400;
    description.height = ScreenWidth() > 200 ? -14 : -11 * ScreenDpiY() / 72;
    description.pitchAndFamily = 0x20;
    description.faceName = fontName;
    for (const FontFamily& family : EnumerateFontFamilies()) {
      if (family.faceName == fontName) {
        description.charset = family.charset;
        break;
      }
    }
    DeleteFont(mainFont);  // the system font, which is never deleted
    mainFont = CreateFontFromDescription(description);
    DeleteFont(boldFont);
    description.weight = 700;
    boldFont = CreateFontFromDescription(description);
    DeleteFont(listFont);
    description.weight = 400;
    listFont = CreateFontFromDescription(description);
    if (mainFont != kNoFont)
      if (Dialog* active = ActiveDialog()) GiveFontToTree(*active, mainFont);
  }
  if (Dialog* main = MainWindow()) {
    if (main->Item(1027)) SetFittedText(*main, 1027, net.networkTitle);
    ApplyBoldFont(*main, 1008);
  }
}

}  // namespace ruvex
