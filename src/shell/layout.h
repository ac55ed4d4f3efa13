// Screen layout, fonts and the small control operations that the dialogs
// share: adapting a dialog laid out in dialog units to the screen, the
// three user fonts, fitted control texts, the selected row of a list, the
// Back key in an edit field, the platform tests and the cursor.
#pragma once
#include <cstdint>

#include "platform/device.h"
#include "platform/dialog.h"
#include "platform/fonts.h"

namespace ruvex {

struct LayoutState {
  // The user's fonts; all kNoFont at start. boldFont and listFont exist
  // only once BuildFonts ran with a non-empty fontName.
  FontHandle mainFont = kNoFont;
  FontHandle boldFont = kNoFont;
  FontHandle listFont = kNoFont;
  // The width station details wrap their texts to: 120 at start, then the
  // screen width minus 48 once a dialog was laid out.
  int wrapWidth = 120;
};
extern LayoutState layoutState;
inline FontHandle& mainFont = layoutState.mainFont;
inline FontHandle& boldFont = layoutState.boldFont;
inline FontHandle& listFont = layoutState.listFont;
inline int& wrapWidth = layoutState.wrapWidth;

// Tests: the fonts forgotten (not deleted), wrapWidth 120.
void ResetLayoutState();

// Adapts a dialog to screens 220, 240 or 320 pixels high; others keep the
// resource layout. On the 220-pixel screen every control is then kept
// inside the screen. The input panel does not change the rules.
void LayoutDialog(Dialog& dialog, const InputPanelInfo& inputPanel);
void LayoutDialog(Dialog& dialog);

// (Re)creates the three fonts from fontName and gives mainFont to the
// active window.
void BuildFonts();
// mainFont to the dialog and its controls, except the excluded ones.
void ApplyDialogFont(Dialog& dialog);
// listFont, mainFont or boldFont to one control (id 0: the dialog itself),
// when the font exists (for ApplyMainFont: when listFont exists).
void ApplyListFont(Dialog& dialog, int controlId);
void ApplyMainFont(Dialog& dialog, int controlId);
void ApplyBoldFont(Dialog& dialog, int controlId);

// Sets a control's text with the rules of the station fields (";"), the
// centred title line 1008 (padded to the screen width) and the labels that
// show "&" (" & " doubled).
void SetFittedText(Dialog& dialog, int controlId, WideView text);

// The first selected row of a list view: its item value; index, image and
// first-column text (at most 255 characters) through the pointers that are
// not null. Without a selected row: index -1, result 0, the rest untouched.
int32_t GetListSelection(Dialog& dialog, int listId, int* index, int* image, WideText* text);
int32_t GetListSelection(const ListView& list, int* index, int* image, WideText* text);

// The Back key in an edit field or a combo box's field: deletes the
// selection, or else the character before the caret.
void DeleteCharBeforeCaret(Dialog& dialog, int controlId);

// Each true on one platform only.
bool IsSmartphone2003();
bool IsSmartphone2005();
bool IsPocketPC2003();
bool IsPocketPC2005();

// Sets the cursor back to a saved one (the arrow when none was saved).
void RestoreCursor(CursorHandle saved);

}  // namespace ruvex
