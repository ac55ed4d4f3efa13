// The controls of a dialog: label, picture, edit, check box, combo box with
// an edit field and a drop-down list, list box (a spinner with an up-down
// buddy), up-down, list view and tree view. The Parts drive them through
// these classes; the front ends read their state to draw them.
//
// Rectangles are in pixels, in the client coordinates of the dialog;
// WindowRect gives screen coordinates. Every change of what a control shows
// counts a repaint while redrawing is on (paintCount); with redrawing off
// nothing is counted until Invalidate after it is switched on again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/fonts.h"
#include "platform/geometry.h"
#include "platform/string_list.h"
#include "platform/keys.h"
#include "platform/resource_registry.h"
#include "platform/wide_text.h"

namespace ruvex {

class Dialog;

class Control {
 public:
  Control(Dialog& dialog, const ControlTemplate& from, Rect rect);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int id() const { return id_; }
  ControlKind kind() const { return kind_; }
  uint32_t style() const { return style_; }
  Dialog& dialog() const { return dialog_; }

  // Window rectangle.
  virtual Rect rect() const { return rect_; }
  Rect WindowRect() const;  // screen coordinates
  virtual void Move(Rect rect);
  void SetPosition(int x, int y);  // keeps the size
  void SetSize(int width, int height);  // keeps the position

  bool visible() const { return visible_; }  // its own flag
  bool IsVisible() const;                     // its own flag and its dialog shown
  void Show(bool show);
  bool enabled() const { return enabled_; }
  void Enable(bool enable);
  bool HasFocus() const;
  // Whether Up/Down may move the focus onto it.
  bool TakesFocus() const;

  // The window text. Lists show their items; their text is kept all the same.
  const WideText& text() const { return text_; }
  WideText TextUpTo(size_t maxChars) const { return text_.substr(0, maxChars); }
  virtual void SetText(WideView text);

  // Font handle given to the control (kNoFont: none, the system font draws).
  FontHandle font() const { return font_; }
  void SetFont(FontHandle font);
  // The font that draws: the given one while it exists, else the system font.
  FontHandle EffectiveFont() const;
  int LineHeight() const;

  // Colours the dialog chose for the control (none: the defaults).
  std::optional<Colour> textColour;
  std::optional<Colour> backColour;
  void SetColours(std::optional<Colour> text, std::optional<Colour> back);

  void SetRedraw(bool on);
  bool redraw() const { return redraw_; }
  void Invalidate();
  int paintCount() const { return paintCount_; }

  // A subclass hook for characters (digit keys and typed text): returns true
  // when it consumed the character.
  using CharHook = std::function<bool(Control&, char16_t)>;
  void SetCharHook(CharHook hook) { charHook_ = std::move(hook); }

  // Input from the event loop; true when the control used it.
  virtual bool HandleKey(Key key);
  bool HandleChar(char16_t ch);

 protected:
  virtual bool OnChar(char16_t ch);
  // The height Move takes to keep the control as it is.
  virtual int MoveHeight() const { return rect().height(); }
  void Changed();
  void Notify(int code);
  void SetTextQuiet(WideView text);  // no notification

  Rect rect_;

 private:
  Dialog& dialog_;
  int id_;
  ControlKind kind_;
  uint32_t style_;
  WideText text_;
  bool visible_;
  bool enabled_;
  FontHandle font_ = kNoFont;
  bool redraw_ = true;
  bool pendingPaint_ = false;
  int paintCount_ = 0;
  CharHook charHook_;
};

class Label : public Control {
 public:
  using Control::Control;
};

class Picture : public Control {
 public:
  Picture(Dialog& dialog, const ControlTemplate& from, Rect rect);
  const Bitmap* bitmap() const { return bitmap_; }
  void SetBitmap(const Bitmap* bitmap);
  int bitmapResource() const { return resource_; }

 private:
  const Bitmap* bitmap_ = nullptr;
  int resource_ = 0;
};

class CheckBox : public Control {
 public:
  using Control::Control;
  bool checked() const { return checked_; }
  void SetChecked(bool checked);
  bool HandleKey(Key key) override;  // Left and Right toggle

 protected:
  bool OnChar(char16_t ch) override;  // a blank toggles

 private:
  void Toggle();
  bool checked_ = false;
};

// The text and selection of an edit field; the caret is at selEnd.
struct EditSelection {
  int start = 0;
  int end = 0;
  bool operator==(const EditSelection&) const = default;
};

// One line of an edit field as the screen shows it. The field holds its
// text, caret and selection in logical order (as typed); right to left, the
// line is put into display order (ubidi, as a paragraph of the direction of
// its first strong character, right to left without one) and its Arabic
// letters joined, and
// the selection and the caret are carried to where they show: characters
// [selStart, selEnd) of `text` are highlighted and the caret stands before
// character `caret`. A selection whose characters stand apart on the screen
// (a word of the other direction inside it) is shown as the span that holds
// them all. Left to right, the line stands as typed.
struct ShownFieldLine {
  WideText text;
  int selStart = 0;
  int selEnd = 0;
  int caret = 0;
};
ShownFieldLine ShowFieldLine(WideView line, EditSelection selection, bool rightToLeft);

class Edit : public Control {
 public:
  using Control::Control;
  void SetText(WideView text) override;  // selection (0, 0); reports kEditChange when it changed
  // Sets the text and the selection, then reports kEditChange when the text
  // changed: the handler sees the caret where it ends up.
  void SetTextAndSelection(WideView text, int start, int end);
  EditSelection selection() const { return selection_; }
  void SetSelection(int start, int end);  // clamped; -1 as end means the end of the text
  void SelectAll() { SetSelection(0, -1); }
  // Longest text the keys may produce; 0: no limit.
  size_t limit() const { return limit_; }
  void SetLimit(size_t characters) { limit_ = characters; }
  bool multiLine() const { return (style() & style::kEditMultiLine) != 0; }
  bool readOnly() const { return (style() & style::kEditReadOnly) != 0; }
  // Copies the selected characters to the clipboard.
  void CopySelection() const;
  // Multi-line: the first line shown (lines split at "\r\n").
  int firstVisibleLine() const { return firstLine_; }
  int LineCount() const;
  int VisibleLineCount() const;
  bool HandleKey(Key key) override;

 protected:
  bool OnChar(char16_t ch) override;

 private:
  EditSelection selection_;
  size_t limit_ = 0;
  int firstLine_ = 0;
};

// A combo box with an edit field and a drop-down list. Its window rectangle
// is the closed field; the height given to Move or SetSize is the height of
// the open drop-down list.
class ComboBox : public Control {
 public:
  ComboBox(Dialog& dialog, const ControlTemplate& from, Rect rect);
  Rect rect() const override;
  void Move(Rect rect) override;
  int dropHeight() const { return dropHeight_; }
  int FieldHeight() const;

  // The edit field.
  void SetText(WideView text) override;  // selection (0, 0); reports kEditChange when it changed
  // Sets the text and the selection, then reports kEditChange when the text
  // changed: the handler sees the caret where it ends up.
  void SetTextAndSelection(WideView text, int start, int end);
  EditSelection editSelection() const { return selection_; }
  void SetEditSelection(int start, int end);
  size_t limit() const { return limit_; }
  void SetLimit(size_t characters) { limit_ = characters; }

  // The list. AddString keeps a sorted list sorted (style kComboSort) and
  // appends otherwise; InsertString never sorts (-1 appends).
  int AddString(WideView text);
  int InsertString(int index, WideView text);
  bool DeleteString(int index);
  void ResetContent();
  int Count() const { return list_.Count(); }
  const WideText& ItemText(int index) const { return list_.items.at(size_t(index)); }
  // The first item after `start` (-1: from the first) equal to text without
  // regard to case, wrapping around; -1 when none.
  int FindStringExact(int start, WideView text) const;
  int curSel() const { return list_.curSel; }
  // Selects an item (-1: none) and shows its text in the field, without
  // reporting a change.
  void SetCurSel(int index);

  bool droppedDown() const { return droppedDown_; }
  void ShowDropDown(bool show);
  bool HandleKey(Key key) override;

 protected:
  bool OnChar(char16_t ch) override;
  int MoveHeight() const override { return dropHeight_; }

 private:
  StringList list_;
  bool droppedDown_ = false;
  int dropHeight_ = 0;
  EditSelection selection_;
  size_t limit_ = 0;
};

class UpDown;

// A list box; with an up-down control right after it (its buddy) it is a
// spinner: the arrows of the up-down's direction step the selection,
// wrapping around when the up-down has style kUpDownWrap.
class ListBox : public Control {
 public:
  using Control::Control;
  int AddString(WideView text);  // sorted with style kListBoxSort
  int InsertString(int index, WideView text);
  bool DeleteString(int index);
  void ResetContent();
  int Count() const { return list_.Count(); }
  const WideText& ItemText(int index) const { return list_.items.at(size_t(index)); }
  // The first item after `start` (-1: from the first) that begins with
  // prefix without regard to case, wrapping around; -1 when none.
  int FindString(int start, WideView prefix) const;
  int SelectString(int start, WideView prefix);
  int curSel() const { return list_.curSel; }
  void SetCurSel(int index);  // no notification
  UpDown* buddy() const;
  bool HandleKey(Key key) override;

 private:
  StringList list_;
};

class UpDown : public Control {
 public:
  using Control::Control;
  bool wraps() const { return (style() & style::kUpDownWrap) != 0; }
  bool horizontal() const { return (style() & style::kUpDownHorizontal) != 0; }
  // The control before it in creation order.
  Control* buddy() const;
  // A list box before it makes a spinner with it: the list box draws the
  // arrows inside its own field.
  bool attached() const;
  // Attached with no size of its own, it lies where its arrows are drawn:
  // over its list box.
  Rect rect() const override;
};

// Row states, as flags of ListRow::state and TreeItem::state.
namespace item_state {
inline constexpr uint32_t kFocused = 0x1;
inline constexpr uint32_t kSelected = 0x2;
inline constexpr uint32_t kDropHighlighted = 0x8;
inline constexpr uint32_t kBold = 0x10;
}  // namespace item_state

enum class ColumnAlign { Left, Centre, Right };

struct ListColumn {
  WideText header;
  int width = 0;
  ColumnAlign align = ColumnAlign::Left;
};

struct ListRow {
  std::vector<WideText> cells;  // cell 0 is the row's text
  int image = -1;               // index in the list's image list, -1 none
  int32_t value = 0;            // the row's item value
  uint32_t state = 0;           // item_state flags
  // A record the row owns; destroyed with the row.
  std::shared_ptr<void> record;

  const WideText& text() const;
  bool selected() const { return (state & item_state::kSelected) != 0; }
  bool bold() const { return (state & item_state::kBold) != 0; }
};

struct CellColours {
  std::optional<Colour> text;
  std::optional<Colour> back;
};

// A list view in report form with single selection.
class ListView : public Control {
 public:
  ListView(Dialog& dialog, const ControlTemplate& from, Rect rect);

  // Columns.
  int InsertColumn(int index, WideView header, int width, ColumnAlign align = ColumnAlign::Left);
  bool DeleteColumn(int index);
  void DeleteAllColumns();
  int ColumnCount() const { return int(columns_.size()); }
  const ListColumn& Column(int index) const { return columns_.at(size_t(index)); }
  bool SetColumnWidth(int index, int width);
  bool SetColumnHeader(int index, WideView header);
  bool headerVisible() const { return headerVisible_; }
  void ShowHeader(bool show);

  // Rows. InsertRow clamps the index (-1 or past the end: append) and
  // returns the row's index; a selected row clears the other selections.
  int InsertRow(int index, ListRow row);
  int AppendRow(ListRow row) { return InsertRow(-1, std::move(row)); }
  bool DeleteRow(int index);
  void DeleteAllRows();
  int RowCount() const { return int(rows_.size()); }
  const ListRow& Row(int index) const { return rows_.at(size_t(index)); }
  const std::vector<ListRow>& rows() const { return rows_; }
  bool SetCellText(int row, int column, WideView text);
  WideText CellText(int row, int column) const;
  bool SetRowImage(int row, int image);
  bool SetRowValue(int row, int32_t value);
  // Sets the state bits of mask to those of state; selecting clears the
  // selection of every other row, focusing moves the focus.
  bool SetRowState(int row, uint32_t state, uint32_t mask);

  // Selection and focus. SelectRow(-1) clears the selection.
  int SelectedRow() const;
  int FocusedRow() const;
  void SelectRow(int row);  // selects and focuses the row (no scrolling)

  // Scrolling.
  int topRow() const { return topRow_; }
  void SetTopRow(int row);
  void EnsureVisible(int row);
  int RowHeight() const;
  int HeaderHeight() const;
  int VisibleRowCount() const;

  // A stable sort: rows that compare equal keep their order; selection,
  // focus and records travel with the rows.
  using RowCompare = std::function<int(const ListRow& a, const ListRow& b)>;
  void SortRows(const RowCompare& compare);

  const ImageList* imageList() const { return images_; }
  void SetImageList(const ImageList* images);

  // Custom drawing of cells: asked by the front ends for every cell.
  std::function<CellColours(int row, int column)> cellColours;

  bool HandleKey(Key key) override;  // Up and Down move the selection

 private:
  void ClampTop();
  std::vector<ListColumn> columns_;
  std::vector<ListRow> rows_;
  int topRow_ = 0;
  bool headerVisible_ = true;
  const ImageList* images_ = nullptr;
};

using TreeItemHandle = intptr_t;  // 0 is no item
inline constexpr TreeItemHandle kNoTreeItem = 0;

struct TreeItem {
  TreeItemHandle handle = kNoTreeItem;
  WideText text;
  uint32_t state = 0;  // item_state flags
  intptr_t value = 0;
  bool selected() const { return (state & item_state::kSelected) != 0; }
  bool bold() const { return (state & item_state::kBold) != 0; }
  bool dropHighlighted() const { return (state & item_state::kDropHighlighted) != 0; }
};

// A tree view of root items.
class TreeView : public Control {
 public:
  using Control::Control;
  // Appends a root item; returns its handle (never 0, never reused).
  TreeItemHandle InsertRoot(WideView text, uint32_t state, uint32_t stateMask, intptr_t value = 0);
  bool DeleteItem(TreeItemHandle item);
  void DeleteAll();
  int Count() const { return int(items_.size()); }
  const std::vector<TreeItem>& items() const { return items_; }
  const TreeItem* Item(TreeItemHandle item) const;
  int IndexOf(TreeItemHandle item) const;  // -1 when not in the tree
  TreeItemHandle ItemAt(int index) const;
  bool SetItemState(TreeItemHandle item, uint32_t state, uint32_t mask);

  TreeItemHandle Selected() const;
  // Selects the item (0: none) and scrolls it into view.
  void Select(TreeItemHandle item);
  TreeItemHandle DropHighlighted() const;
  void SetDropHighlight(TreeItemHandle item);

  // Scrolling: the first visible item, kept so that the last page is full.
  TreeItemHandle FirstVisible() const;
  void SetFirstVisible(TreeItemHandle item);
  TreeItemHandle NextVisible(TreeItemHandle item) const;  // 0 past the last shown item
  void EnsureVisible(TreeItemHandle item);
  int ItemHeight() const;
  int VisibleCount() const;
  // The item's rectangle in the control's client coordinates; nothing when
  // it is not on the visible page.
  std::optional<Rect> ItemRect(TreeItemHandle item) const;
  // The visible item under a point of the control's client area, or 0.
  TreeItemHandle HitTest(Point point) const;
  int firstVisibleIndex() const { return top_; }

  bool HandleKey(Key key) override;  // Up and Down move the selection

 private:
  void ClampTop();
  std::vector<TreeItem> items_;
  TreeItemHandle nextHandle_ = 1;
  int top_ = 0;
};

}  // namespace ruvex
