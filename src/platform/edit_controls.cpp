// Edit fields: the edit control and the combo box with its drop-down list.
#include <algorithm>

#include "platform/arabic_shaping.h"
#include "platform/bidi.h"
#include "platform/case_fold.h"
#include "platform/controls.h"
#include "platform/device.h"

namespace ruvex {
namespace {

// Edit fields and combo boxes share the editing rules here, and ShowFieldLine turns a logical line
// into what is drawn, with its caret and selection. A selection is a pair of positions between
// characters, start never above end, and the caret is drawn at its end. Typing changes copies of
// the text and selection, stores both, and only then notifies the dialog, so a handler sees the
// finished state. Setters that take a text send the change notification only when it differs from
// the old one.
EditSelection Clamp(int start, int end, size_t length) {
  int n = int(length);
  // A negative end means the end of the text, so (0, -1) selects everything. This must precede the
  // clamping, which would turn it into 0.
  if (end < 0) end = n;
  start = std::clamp(start, 0, n);
  end = std::clamp(end, 0, n);
  if (end < start) std::swap(start, end);
  return {start, end};
}

// Typing a character: it replaces the selection. False when the limit
// refuses it.
bool TypeInto(WideText& text, EditSelection& selection, char16_t ch, size_t limit) {
  size_t removed = size_t(selection.end - selection.start);
  // A limit of 0 means none. Selected characters are taken off first, so a full field can be
  // overtyped: with limit 5 and 5 characters, 2 of them selected, the new size is 4 and passes;
  // without a selection it is 6 and is refused.
  if (limit != 0 && text.size() - removed + 1 > limit) return false;
  text.replace(size_t(selection.start), removed, 1, ch);
  selection.start = selection.end = selection.start + 1;
  return true;
}

// Left and Right move the caret (and collapse a selection).
bool MoveCaret(Key key, EditSelection& selection, size_t length) {
  if (key == Key::Left) {
    // A selection collapses to its near edge without a further step: Left on 2..5 goes to 2, and
    // Right goes to 5.
    int to = selection.start != selection.end ? selection.start : std::max(0, selection.start - 1);
    // Collapsing counts as a move, since the selection changes even where the caret does not.
    bool moved = to != selection.start || selection.start != selection.end;
    selection = {to, to};
    return moved;
  }
  if (key == Key::Right) {
    int to = selection.start != selection.end ? selection.end : std::min(int(length), selection.end + 1);
    bool moved = to != selection.end || selection.start != selection.end;
    selection = {to, to};
    return moved;
  }
  return false;
}

// Where the caret before logical character `at` stands among the
// characters of the visual line: at the start of the line (its right edge
// in a right-to-left paragraph), at the leading edge of that character (its
// right side when it reads right to left), or at the end of the last one.
int VisualCaret(const VisualLine& line, int at, bool paragraphRightToLeft) {
  const int n = int(line.visualOf.size());
  if (n == 0) return 0;
  if (at == 0) return paragraphRightToLeft ? n : 0;
  // Boundary v lies left of visual character v. For three right-to-left characters at visual
  // places 2, 1, 0, the caret before logical character 1 is at 1 + 1 = 2, and after the last one
  // it is at 0.
  if (at < n) return line.visualOf[size_t(at)] + (line.readsRightToLeft[size_t(at)] ? 1 : 0);
  return line.visualOf[size_t(n - 1)] + (line.readsRightToLeft[size_t(n - 1)] ? 0 : 1);
}

}  // namespace

ShownFieldLine ShowFieldLine(WideView line, EditSelection selection, bool rightToLeft) {
  ShownFieldLine shown;
  const int n = int(line.size());
  // The positions index the per-character tables below, so they are limited to this line first.
  const EditSelection s = Clamp(selection.start, selection.end, line.size());
  if (!rightToLeft) {
    shown.text = WideText(line);
    shown.selStart = s.start;
    shown.selEnd = s.end;
    shown.caret = s.end;
    return shown;
  }
  // A line that starts in Latin letters (a station name) reads as a
  // left-to-right paragraph, so that its signs stay where they were typed.
  const bool paragraphRightToLeft = FirstStrongIsRightToLeft(line);
  const VisualLine visual = VisualLineOf(line, paragraphRightToLeft);
  std::vector<int> shownAt;
  shown.text = ShapeArabicForDisplay(visual.text, shownAt);
  // Shaping can change the number of characters, so visual positions must be translated through
  // shownAt before they apply to the shown text.
  const int length = int(shown.text.size());
  // A boundary between visual characters, as a boundary in the shaped text.
  auto boundary = [&](int v) { return v >= n ? length : shownAt[size_t(v)]; };
  shown.caret = boundary(VisualCaret(visual, s.end, paragraphRightToLeft));
  if (s.start < s.end) {
    // Characters that adjoin in the text may be apart on screen. The smallest span that covers
    // them all is marked: visual places 0 and 4 mark 0 to 4, including whatever stands between.
    int first = n, last = -1;
    for (int i = s.start; i < s.end; ++i) {
      first = std::min(first, visual.visualOf[size_t(i)]);
      last = std::max(last, visual.visualOf[size_t(i)]);
    }
    shown.selStart = boundary(first);
    // One past the last selected character's own place, not the place of the next one: if both
    // were joined into one shaped character, the next one's place would leave it unmarked.
    shown.selEnd = shownAt[size_t(last)] + 1;
  } else {
    shown.selStart = shown.selEnd = shown.caret;
  }
  return shown;
}

void Edit::SetText(WideView text) {
  // Compared before storing. An equal text sends no notification, yet the selection and scroll
  // position still go back to the start.
  bool changed = text != this->text();
  SetTextQuiet(text);
  selection_ = {0, 0};
  firstLine_ = 0;
  if (changed) Notify(notify::kEditChange);
}

void Edit::SetTextAndSelection(WideView text, int start, int end) {
  bool changed = text != this->text();
  SetTextQuiet(text);
  selection_ = Clamp(start, end, this->text().size());
  firstLine_ = 0;
  if (changed) Notify(notify::kEditChange);
  else Changed();
}

void Edit::SetSelection(int start, int end) {
  selection_ = Clamp(start, end, text().size());
  Changed();
}

void Edit::CopySelection() const {
  // With nothing selected this puts an empty text on the clipboard, replacing what was there.
  SetClipboardText(WideView(text()).substr(size_t(selection_.start), size_t(selection_.end - selection_.start)));
}

int Edit::LineCount() const { return int(SplitLines(text()).size()); }

// Only whole lines count, but at least one: a height of 50 with lines of 16 gives 3. The inner
// limit prevents a division by zero.
int Edit::VisibleLineCount() const { return std::max(1, rect().height() / std::max(1, LineHeight())); }

bool Edit::HandleKey(Key key) {
  if (multiLine() && (key == Key::Up || key == Key::Down)) {
    // Scrolling stops when the last line reaches the bottom: 10 lines with 4 visible allow a first
    // line of 0 to 6. The caret does not move with it.
    int last = std::max(0, LineCount() - VisibleLineCount());
    int to = std::clamp(firstLine_ + (key == Key::Down ? 1 : -1), 0, last);
    if (to == firstLine_) return false;
    firstLine_ = to;
    Changed();
    return true;
  }
  if (MoveCaret(key, selection_, text().size())) {
    Changed();
    return true;
  }
  // Left and Right count as handled even when the caret is already at the end of the text.
  return key == Key::Left || key == Key::Right;
}

bool Edit::OnChar(char16_t ch) {
  if (readOnly()) return false;
  WideText t = text();
  EditSelection s = selection_;
  // A character refused by the limit still counts as handled, but nothing is stored or notified.
  if (!TypeInto(t, s, ch, limit_)) return true;
  SetTextQuiet(t);
  selection_ = s;
  Notify(notify::kEditChange);
  return true;
}

// The full height is kept as the drop height, because rect() reports just the closed field.
ComboBox::ComboBox(Dialog& dialog, const ControlTemplate& from, Rect rect)
    : Control(dialog, from, rect), dropHeight_(rect.height()) {}

int ComboBox::FieldHeight() const { return LineHeight() + 6; }

Rect ComboBox::rect() const { return {rect_.left, rect_.top, rect_.right, rect_.top + FieldHeight()}; }

void ComboBox::Move(Rect rect) {
  dropHeight_ = rect.height();
  Control::Move(rect);
}

void ComboBox::SetText(WideView text) {
  bool changed = text != this->text();
  SetTextQuiet(text);
  selection_ = {0, 0};
  if (changed) Notify(notify::kEditChange);
}

void ComboBox::SetTextAndSelection(WideView text, int start, int end) {
  bool changed = text != this->text();
  SetTextQuiet(text);
  selection_ = Clamp(start, end, this->text().size());
  if (changed) Notify(notify::kEditChange);
  else Changed();
}

void ComboBox::SetEditSelection(int start, int end) {
  selection_ = Clamp(start, end, text().size());
  Changed();
}

int ComboBox::AddString(WideView text) {
  // The sort style matters only here; InsertString passes its index on whatever the style.
  return InsertString(style() & style::kComboSort ? list_.SortedPosition(text) : -1, text);
}

int ComboBox::InsertString(int index, WideView text) {
  index = list_.Insert(index, text);
  Changed();
  return index;
}

bool ComboBox::DeleteString(int index) {
  if (!list_.Erase(index)) return false;
  Changed();
  return true;
}

void ComboBox::ResetContent() {
  // The field's text is left as it is; only the list is emptied.
  list_.Clear();
  Changed();
}

int ComboBox::FindStringExact(int start, WideView text) const {
  return list_.FindAfter(start, [&](const WideText& item) { return CompareFolded(item, text) == 0; });
}

void ComboBox::SetCurSel(int index) {
  // An index out of range means no selection, and the field then keeps its text.
  if (index < -1 || index >= Count()) index = -1;
  list_.curSel = index;
  if (index >= 0) {
    // Stored quietly, so a selection made by the program sends no notification; HandleKey sends
    // its own. The text is then fully selected, so the next typed character replaces it.
    SetTextQuiet(list_.items[size_t(index)]);
    selection_ = {0, int(text().size())};
  }
  Changed();
}

void ComboBox::ShowDropDown(bool show) {
  droppedDown_ = show;
  Changed();
}

bool ComboBox::HandleKey(Key key) {
  if (droppedDown_) {
    if (key == Key::Up || key == Key::Down) {
      // From no selection (-1) both Up and Down reach item 0. The inner limit keeps the bounds in
      // order when the list is empty.
      int to = std::clamp(list_.curSel + (key == Key::Down ? 1 : -1), 0, std::max(0, Count() - 1));
      if (Count() > 0 && to != list_.curSel) {
        SetCurSel(to);
        Notify(notify::kSelChange);
      }
      return true;
    }
    // Each step through the list has already been applied, so Back closes it without undoing the
    // choice.
    if (key == Key::Action || key == Key::Back) {
      ShowDropDown(false);
      return true;
    }
  }
  if (MoveCaret(key, selection_, text().size())) {
    Changed();
    return true;
  }
  return key == Key::Left || key == Key::Right;
}

bool ComboBox::OnChar(char16_t ch) {
  WideText t = text();
  EditSelection s = selection_;
  if (!TypeInto(t, s, ch, limit_)) return true;
  // The list's current selection is not touched here, so after typing it can name an item whose
  // text differs from the field.
  SetTextQuiet(t);
  selection_ = s;
  Notify(notify::kEditChange);
  return true;
}

}  // namespace ruvex
