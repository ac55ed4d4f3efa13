// Control operations many dialogs share: fitted texts, the selected row of
// a list view, and the Back key in an edit field.
#include <algorithm>

#include "shell/layout.h"

namespace ruvex {
namespace {

void ReplaceAll(WideText& text, WideView from, WideView to) {
  for (size_t at = text.find(from); at != WideText::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Pads a centred title line with blanks, alternately at the end and at the
// start, until it is at least as wide as the screen. The control's device
// context measures with the system font.
void PadToScreen(WideText& text) {
  const int W = ScreenWidth();
  FontHandle font = SystemFont();
  int width = MeasureTextWidth(font, text);
  bool atEnd = true;
  while (width < W) {
    if (atEnd) text.push_back(u' ');
    else text.insert(text.begin(), u' ');
    atEnd = !atEnd;
    int wider = MeasureTextWidth(font, text);
    if (wider <= width) break;  // a blank without width would never get there
    width = wider;
  }
  if (!text.empty() && text.front() == u' ') text.erase(0, 1);
}

}  // namespace

void SetFittedText(Dialog& dialog, int controlId, WideView given) {
  if (controlId == 1008 || controlId == 1010 || controlId == 1027 || controlId == 1036)
    ApplyBoldFont(dialog, controlId);
  WideText text(given);
  if ((controlId == 1005 || controlId == 1006) && !text.empty() && text.back() != u';') text.push_back(u';');
  if (controlId == 1008) {
    PadToScreen(text);
    ReplaceAll(text, u" & ", u" && ");
  }
  if (controlId == 1009) ReplaceAll(text, u" & ", u" && ");
  Control* c = dialog.Item(controlId);
  if (!c) return;
  // A station field the program writes keeps the caret at the end, where
  // the user's typing goes on.
  const int end = int(text.size());
  if (auto* combo = dynamic_cast<ComboBox*>(c); combo && (controlId == 1005 || controlId == 1006))
    combo->SetTextAndSelection(text, end, end);
  else
    c->SetText(text);
}

int32_t GetListSelection(const ListView& list, int* index, int* image, WideText* text) {
  int row = list.SelectedRow();
  if (row < 0) {
    if (index) *index = -1;
    return 0;
  }
  const ListRow& r = list.Row(row);
  if (index) *index = row;
  if (image) *image = r.image;
  if (text) *text = r.text().substr(0, 255);
  return r.value;
}

int32_t GetListSelection(Dialog& dialog, int listId, int* index, int* image, WideText* text) {
  const ListView* list = dialog.ItemAs<ListView>(listId);
  if (!list) {
    if (index) *index = -1;
    return 0;
  }
  return GetListSelection(*list, index, image, text);
}

// Works on the whole text: a field longer than 255 characters keeps its
// tail instead of being cut.
void DeleteCharBeforeCaret(Dialog& dialog, int controlId) {
  Control* control = dialog.Item(controlId);
  auto* edit = dynamic_cast<Edit*>(control);
  auto* combo = dynamic_cast<ComboBox*>(control);
  if (!edit && !combo) return;
  WideText text = control->text();
  EditSelection sel = edit ? edit->selection() : combo->editSelection();
  int start = std::min(sel.start, int(text.size()));
  int end = std::min(sel.end, int(text.size()));
  int caret;
  if (start == end) {
    if (start == 0) return;
    text.erase(size_t(start - 1), 1);
    caret = start - 1;
  } else {
    text.erase(size_t(start), size_t(end - start));
    caret = start;
  }
  // The caret is in place before the change is reported, so that the
  // station fields look at the segment that was edited.
  if (edit) edit->SetTextAndSelection(text, caret, caret);
  else combo->SetTextAndSelection(text, caret, caret);
}

}  // namespace ruvex
