// The display list of the screen and its painting onto a raster canvas.
#include "app/screen_image.h"

#include <algorithm>
#include <map>

#include "platform/arabic_shaping.h"
#include "platform/device.h"
#include "platform/dialog.h"
#include "platform/ui_loop.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

namespace sc = screen_colour;

constexpr int kFieldPadding = 3;   // text inside an edit field starts this far in
constexpr int kButtonWidth = 14;   // the drop-down button of a combo box
constexpr int kScrollBarWidth = 3;

// "&&" shows one "&"; a single "&" marks the next letter as a mnemonic and
// is not shown.
WideText ShownLabelText(WideView text) {
  WideText out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

// The lines of a text: broken at its line breaks, and at blanks where a
// line is wider than `width` (width <= 0: no wrapping). A word wider than
// the width keeps a line of its own.
// The words of a line in the other order ("a b c" gives "c b a").
WideText ReversedWords(WideView line) {
  std::vector<WideView> words;
  for (size_t start = 0;;) {
    size_t blank = line.find(u' ', start);
    words.push_back(line.substr(start, blank == WideView::npos ? WideView::npos : blank - start));
    if (blank == WideView::npos) break;
    start = blank + 1;
  }
  WideText out;
  for (size_t i = words.size(); i-- > 0;) {
    out += words[i];
    if (i > 0) out += u' ';
  }
  return out;
}

std::vector<WideText> WrapLines(FontHandle font, WideView text, int width,
                                int (*measure)(FontHandle, WideView) = MeasureTextWidth);

// WrapLines for a text in display order that reads right to left: reading
// starts with the rightmost word, so the first line takes the words from
// the right end. The words are wrapped in reversed order and each line is
// turned back.
std::vector<WideText> WrapLinesRightToLeft(FontHandle font, WideView text, int width,
                                           int (*measure)(FontHandle, WideView) = MeasureTextWidth) {
  std::vector<WideText> lines;
  for (WideView hard : SplitLines(text))
    for (const WideText& line : WrapLines(font, ReversedWords(hard), width, measure))
      lines.push_back(ReversedWords(line));
  return lines;
}

std::vector<WideText> WrapLines(FontHandle font, WideView text, int width,
                                int (*measure)(FontHandle, WideView)) {
  std::vector<WideText> lines;
  for (WideView hard : SplitLines(text)) {
    if (width <= 0 || measure(font, hard) <= width) {
      lines.emplace_back(hard);
    } else {
      WideText line;
      size_t i = 0;
      while (i < hard.size()) {
        size_t blank = hard.find(u' ', i);
        size_t end = blank == WideView::npos ? hard.size() : blank;
        WideText candidate = line.empty() ? WideText(hard.substr(i, end - i))
                                          : line + u' ' + WideText(hard.substr(i, end - i));
        if (!line.empty() && measure(font, candidate) > width) {
          lines.push_back(line);
          line = WideText(hard.substr(i, end - i));
        } else {
          line = candidate;
        }
        // A word wider than the box by itself (scripts written without
        // blanks) is broken after the last character that fits.
        while (line.size() > 1 && measure(font, line) > width) {
          size_t fit = 1;
          while (fit < line.size() && measure(font, WideView(line).substr(0, fit + 1)) <= width) ++fit;
          if (fit < line.size() && line[fit - 1] >= 0xD800 && line[fit - 1] <= 0xDBFF && fit > 1) --fit;
          lines.push_back(line.substr(0, fit));
          line.erase(0, fit);
        }
        i = end == hard.size() ? end : end + 1;
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// The width a pop-up gives a text: its width in pixels, or in the average
// character width when that is more, so that the text also fits when each
// character takes one terminal cell.
int PopUpTextWidth(FontHandle font, WideView text) {
  return std::max(MeasureTextWidth(font, text), int(text.size()) * DialogBaseUnits().x);
}

Rect Intersect(Rect a, Rect b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Bold copies of the fonts that bold texts use, for one composing or one
// painting.
class BoldFonts {
 public:
  ~BoldFonts() {
    for (auto& [from, bold] : made_)
      if (bold != from) DeleteFont(bold);
  }
  FontHandle Of(FontHandle font) {
    auto it = made_.find(font);
    if (it != made_.end()) return it->second;
    FontHandle bold = font;
    const FontDescription* d = FontDescriptionOf(font);
    if (d && d->weight < 700) {
      FontDescription copy = *d;
      copy.weight = 700;
      bold = CreateFontFromDescription(copy);
    }
    made_[font] = bold;
    return bold;
  }

 private:
  std::map<FontHandle, FontHandle> made_;
};

class Composer {
 public:
  // `rightToLeft`: the texts read right to left (Hebrew, Arabic), so rows
  // and labels stand at the right edge of their box (ReadingAlign).
  Composer(ScreenImage& image, bool rightToLeft) : image_(image), rightToLeft_(rightToLeft) {}

  bool rightToLeft() const { return rightToLeft_; }
  // The right edge a text aligned right in box ends at: the screen's edge
  // when the box runs past it, so that the text stays in view.
  int RightEdge(Rect box) const { return std::min(box.right, std::max(box.left, image_.width)); }
  // The alignment of a text that starts where reading starts: left and
  // right change places in a right-to-left language; centred stays.
  TextAlign ReadingAlign(TextAlign align) const {
    if (!rightToLeft_ || align == TextAlign::Centre) return align;
    return align == TextAlign::Left ? TextAlign::Right : TextAlign::Left;
  }

  void Fill(Rect r, Colour c) {
    ScreenItem item;
    item.kind = ScreenItem::Kind::Fill;
    item.rect = r;
    item.colour = c;
    Add(std::move(item));
  }
  void Frame(Rect r, Colour c) {
    ScreenItem item;
    item.kind = ScreenItem::Kind::Frame;
    item.rect = r;
    item.colour = c;
    Add(std::move(item));
  }
  void Field(Rect r, bool focused) {
    ScreenItem item;
    item.kind = ScreenItem::Kind::Field;
    item.rect = r;
    item.colour = focused ? sc::kHighlight : sc::kBorder;
    item.focused = focused;
    Add(std::move(item));
  }
  // A line of text with its top at y, aligned in box and clipped to it.
  // Its Arabic letters are drawn joined (ShapeArabicForDisplay), so the
  // item holds the forms the screen shows.
  ScreenItem& Text(WideView text, FontHandle font, Rect box, int y, Colour c, TextAlign align = TextAlign::Left,
                   bool bold = false, int x = -1) {
    return Line(ShapeArabicForDisplay(text), font, box, y, c, align, bold, x);
  }
  // The text of an edit field as ShowFieldLine gives it, with the caret and
  // the selection at their places in it.
  ScreenItem& TypedText(WideView text, FontHandle font, Rect box, int y, Colour c, int x) {
    return Line(WideText(text), font, box, y, c, TextAlign::Left, false, x);
  }
  void Icon(const Bitmap* bitmap, int x, int y) {
    if (!bitmap) return;
    ScreenItem item;
    item.kind = ScreenItem::Kind::Icon;
    item.rect = {x, y, x + bitmap->width, y + bitmap->height};
    item.bitmap = bitmap;
    Add(std::move(item));
  }
  // The number of items so far, and the rectangle of an item laid out
  // before the one it depends on.
  size_t Size() const { return image_.items.size(); }
  void SetRect(size_t index, Rect r) { image_.items[index].rect = r; }
  void Picture(const Bitmap* bitmap, Rect clip) {
    if (!bitmap) return;
    ScreenItem item;
    item.kind = ScreenItem::Kind::Picture;
    item.rect = Intersect(clip, {clip.left, clip.top, clip.left + bitmap->width, clip.top + bitmap->height});
    item.bitmap = bitmap;
    Add(std::move(item));
  }

 private:
  ScreenItem& Line(WideText text, FontHandle font, Rect box, int y, Colour c, TextAlign align, bool bold, int x) {
    ScreenItem item;
    item.kind = ScreenItem::Kind::Text;
    item.text = std::move(text);
    item.font = font;
    item.rect = box;
    item.y = y;
    item.colour = c;
    item.align = align;
    item.bold = bold;
    if (x >= 0 || align == TextAlign::Left) {
      item.x = x >= 0 ? x : box.left;
    } else {
      // Bold text is measured in the bold copy it is drawn in. A
      // right-aligned text ends at the screen's edge when its box runs past
      // it, so that it stays in view.
      int w = MeasureTextWidth(bold ? bold_.Of(font) : font, item.text);
      int right = std::min(box.right, std::max(box.left, image_.width));
      item.x = align == TextAlign::Centre ? box.left + (box.width() - w) / 2 : right - w;
    }
    return Add(std::move(item));
  }
  ScreenItem& Add(ScreenItem item) {
    image_.items.push_back(std::move(item));
    return image_.items.back();
  }
  ScreenImage& image_;
  bool rightToLeft_ = false;
  BoldFonts bold_;
};

Colour TextColourOf(const Control& c) {
  if (!c.enabled()) return sc::kGreyText;
  return c.textColour.value_or(sc::kText);
}

// A row of a list: the highlight of a selected row, and the text colour on it.
struct RowLook {
  bool highlighted = false;
  Colour back;
  Colour text;
};

RowLook SelectionLook(const Control& c, bool selected, Colour normalText) {
  if (!selected) return {false, sc::kWindow, normalText};
  if (c.HasFocus()) return {true, sc::kHighlight, sc::kHighlightText};
  return {true, sc::kInactiveHighlight, normalText};
}

// The text of an edit field or a combo box's field: one line, scrolled so
// that the caret shows, with the selection and the caret while focused.
// Right to left, the line is shown in display order and joined, standing
// at the right edge.
void FieldText(Composer& out, const Control& c, Rect box, WideView text, EditSelection selection) {
  FontHandle font = c.EffectiveFont();
  int lh = FontLineHeight(font);
  int y = box.top + std::max(0, (box.height() - lh) / 2);
  int x = box.left + 1;
  bool focused = c.HasFocus();
  const ShownFieldLine shown = ShowFieldLine(text, selection, out.rightToLeft());
  if (out.rightToLeft()) {
    const int right = out.RightEdge(box) - 2;
    x = right - MeasureTextWidth(font, shown.text);
    if (focused) {
      int caretX = x + MeasureTextWidth(font, WideView(shown.text).substr(0, size_t(shown.caret)));
      if (caretX < box.left + 1) x += box.left + 1 - caretX;
      if (caretX > right) x -= caretX - right;
    }
  } else if (focused) {
    int caretX = MeasureTextWidth(font, text.substr(0, size_t(selection.end)));
    if (caretX > box.width() - 3) x -= caretX - (box.width() - 3);
  }
  ScreenItem& item = out.TypedText(shown.text, font, box, y, TextColourOf(c), x);
  if (focused) {
    item.selStart = shown.selStart;
    item.selEnd = shown.selEnd;
    item.caret = shown.caret;
  }
}

// The width of a line of logical text as a right-to-left field shows it.
int MeasureShownRightToLeft(FontHandle font, WideView logical) {
  return MeasureTextWidth(font, ShowFieldLine(logical, {}, true).text);
}

// A read-only text of several lines (the about text, a network's
// description): each line from the first visible one, wrapped at blanks to
// the field's width, in display order when it reads right to left.
void ComposeReadOnlyText(Composer& out, const Edit& edit, Rect box, FontHandle font) {
  const int lh = FontLineHeight(font);
  const bool rightToLeft = out.rightToLeft();
  int y = box.top + 1, line = 0;
  for (WideView hard : SplitLines(edit.text())) {
    if (line++ >= edit.firstVisibleLine()) {
      const std::vector<WideText> wrapped = rightToLeft ? WrapLines(font, hard, box.width() - 2, MeasureShownRightToLeft)
                                                        : WrapLines(font, hard, box.width() - 2);
      for (const WideText& part : wrapped) {
        if (y >= box.bottom) return;
        const WideText shown = ShowFieldLine(part, {}, rightToLeft).text;
        const int x = rightToLeft ? out.RightEdge(box) - 2 - MeasureTextWidth(font, shown) : box.left + 1;
        out.TypedText(shown, font, box, y, TextColourOf(edit), x);
        y += lh;
      }
    }
  }
}

void ComposeEdit(Composer& out, const Edit& edit) {
  Rect r = edit.WindowRect();
  out.Field(r, edit.HasFocus());
  Rect box{r.left + kFieldPadding - 1, r.top + 1, r.right - kFieldPadding + 1, r.bottom - 1};
  if (!edit.multiLine()) {
    FieldText(out, edit, box, edit.text(), edit.selection());
    return;
  }
  FontHandle font = edit.EffectiveFont();
  int lh = FontLineHeight(font);
  if (edit.readOnly()) {
    ComposeReadOnlyText(out, edit, box, font);
    return;
  }
  // Lines split at the line breaks, from the first visible one.
  WideView text = edit.text();
  int line = 0;
  size_t start = 0;
  int y = box.top + 1;
  while (true) {
    size_t nl = text.find(u'\n', start);
    size_t end = nl == WideView::npos ? text.size() : nl;
    size_t shown = end > start && text[end - 1] == u'\r' ? end - 1 : end;
    if (line >= edit.firstVisibleLine()) {
      if (y >= box.bottom) break;
      EditSelection s = edit.selection();
      int a = std::clamp(s.start - int(start), 0, int(shown - start));
      int b = std::clamp(s.end - int(start), 0, int(shown - start));
      const ShownFieldLine lineShown = ShowFieldLine(text.substr(start, shown - start), {a, b}, out.rightToLeft());
      const int x = out.rightToLeft() ? out.RightEdge(box) - 2 - MeasureTextWidth(font, lineShown.text) : box.left + 1;
      ScreenItem& item = out.TypedText(lineShown.text, font, box, y, TextColourOf(edit), x);
      if (edit.HasFocus()) {
        item.selStart = lineShown.selStart;
        item.selEnd = lineShown.selEnd;
        if (s.end >= int(start) && s.end <= int(shown)) item.caret = lineShown.caret;
      }
      y += lh;
    }
    if (nl == WideView::npos) break;
    start = nl + 1;
    ++line;
  }
}

void ComposeLabel(Composer& out, const Control& label) {
  Rect r = label.WindowRect();
  if (label.backColour) out.Fill(r, *label.backColour);
  FontHandle font = label.EffectiveFont();
  int lh = FontLineHeight(font);
  TextAlign align = (label.style() & style::kLabelCentre)  ? TextAlign::Centre
                    : (label.style() & style::kLabelRight) ? TextAlign::Right
                                                           : TextAlign::Left;
  int y = r.top;
  const WideText shown = ShownLabelText(label.text());
  const std::vector<WideText> lines =
      out.rightToLeft() ? WrapLinesRightToLeft(font, shown, r.width()) : WrapLines(font, shown, r.width());
  for (const WideText& line : lines) {
    if (y >= r.bottom) break;
    out.Text(line, font, r, y, TextColourOf(label), out.ReadingAlign(align));
    y += lh;
  }
}

void ComposeCheckBox(Composer& out, const CheckBox& box) {
  Rect r = box.WindowRect();
  FontHandle font = box.EffectiveFont();
  int side = 11;
  int top = r.top + std::max(0, (r.height() - side) / 2);
  Rect square{r.left, top, r.left + side, top + side};
  out.Field(square, box.HasFocus());
  if (box.checked()) out.Text(u"✓", font, square, top + (side - FontLineHeight(font)) / 2, TextColourOf(box), TextAlign::Centre);
  int lh = FontLineHeight(font);
  out.Text(ShownLabelText(box.text()), font, {r.left + side + 4, r.top, r.right, r.bottom},
           r.top + std::max(0, (r.height() - lh) / 2), TextColourOf(box));
}

// Items of a plain list (a list box, an open drop-down): rows from the first
// that keeps the selected one in view.
void ListItems(Composer& out, const Control& c, Rect r, const std::vector<WideText>& texts, int selected) {
  FontHandle font = c.EffectiveFont();
  int ih = FontLineHeight(font) + 2;
  int visible = std::max(1, r.height() / ih);
  int top = selected >= visible ? selected - visible + 1 : 0;
  int y = r.top + 1;
  for (int i = top; i < int(texts.size()) && y < r.bottom; ++i, y += ih) {
    RowLook look = SelectionLook(c, i == selected, TextColourOf(c));
    Rect row = Intersect({r.left + 1, y, r.right - 1, y + ih}, r);
    if (look.highlighted) out.Fill(row, look.back);
    Rect inner{r.left + kFieldPadding, row.top, r.right - kFieldPadding, row.bottom};
    out.Text(texts[size_t(i)], font, Intersect(inner, r), y + 1, look.text, out.ReadingAlign(TextAlign::Left));
  }
}

std::vector<WideText> ComboTexts(const ComboBox& combo) {
  std::vector<WideText> texts;
  for (int i = 0; i < combo.Count(); ++i) texts.push_back(combo.ItemText(i));
  return texts;
}

void ComposeComboBox(Composer& out, const ComboBox& combo) {
  Rect r = combo.WindowRect();
  out.Field(r, combo.HasFocus());
  FontHandle font = combo.EffectiveFont();
  Rect button{r.right - kButtonWidth - 1, r.top + 1, r.right - 1, r.bottom - 1};
  out.Fill(button, sc::kButton);
  out.Text(u"▼", font, button, r.top + (r.height() - FontLineHeight(font)) / 2, TextColourOf(combo), TextAlign::Centre);
  FieldText(out, combo, {r.left + kFieldPadding - 1, r.top + 1, button.left - 1, r.bottom - 1}, combo.text(),
            combo.editSelection());
}

// The open drop-down list of a combo box, drawn above the other controls.
void ComposeDropDown(Composer& out, const ComboBox& combo) {
  Rect field = combo.WindowRect();
  int ih = FontLineHeight(combo.EffectiveFont()) + 2;
  int height = std::max(combo.dropHeight() - field.height(), ih + 2);
  Rect list{field.left, field.bottom, field.right, field.bottom + height};
  out.Fill(list, sc::kWindow);
  out.Frame(list, sc::kText);
  ListItems(out, combo, list, ComboTexts(combo), combo.curSel());
}

void ComposeListBox(Composer& out, const ListBox& box) {
  Rect r = box.WindowRect();
  std::vector<WideText> texts;
  for (int i = 0; i < box.Count(); ++i) texts.push_back(box.ItemText(i));
  out.Field(r, box.HasFocus());
  FontHandle font = box.EffectiveFont();
  int lh = FontLineHeight(font);
  UpDown* spinner = box.buddy();
  if (!spinner) {
    ListItems(out, box, r, texts, box.curSel());
    return;
  }
  // A spinner shows the selected item between its arrows.
  WideText current = box.curSel() >= 0 ? texts[size_t(box.curSel())] : WideText();
  Colour arrows = box.HasFocus() ? sc::kHighlight : sc::kGreyText;
  int y = r.top + std::max(0, (r.height() - lh) / 2);
  Rect inner{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
  if (spinner->horizontal()) {
    out.Text(u"◄", font, inner, y, arrows, TextAlign::Left);
    out.Text(u"►", font, inner, y, arrows, TextAlign::Right);
    int arrow = MeasureTextWidth(font, u"►") + 1;
    out.Text(current, font, {inner.left + arrow, inner.top, inner.right - arrow, inner.bottom}, y, TextColourOf(box),
             TextAlign::Centre);
  } else {
    out.Text(u"▲▼", font, inner, y, arrows, TextAlign::Right);
    int arrow = MeasureTextWidth(font, u"▲▼") + 2;
    out.Text(current, font, {inner.left, inner.top, inner.right - arrow, inner.bottom}, y, TextColourOf(box),
             TextAlign::Left, false, r.left + kFieldPadding);
  }
}

void ComposeUpDown(Composer& out, const UpDown& spinner) {
  if (spinner.attached()) return;  // its list box draws the arrows
  Rect r = spinner.WindowRect();
  out.Fill(r, sc::kButton);
  FontHandle font = spinner.EffectiveFont();
  out.Text(spinner.horizontal() ? u"◄►" : u"▲▼", font, r, r.top + (r.height() - FontLineHeight(font)) / 2,
           TextColourOf(spinner), TextAlign::Centre);
}

void ScrollBar(Composer& out, Rect r, int first, int shown, int total) {
  if (total <= shown || r.height() <= 0) return;
  Rect track{r.right - kScrollBarWidth, r.top, r.right, r.bottom};
  out.Fill(track, sc::kHeader);
  int top = r.top + int((long long)r.height() * first / total);
  int bottom = r.top + int((long long)r.height() * std::min(total, first + shown) / total);
  out.Fill({track.left, top, track.right, std::max(bottom, top + 2)}, sc::kBorder);
}

TextAlign AlignOf(ColumnAlign align) {
  switch (align) {
    case ColumnAlign::Centre: return TextAlign::Centre;
    case ColumnAlign::Right: return TextAlign::Right;
    default: return TextAlign::Left;
  }
}

void ComposeListView(Composer& out, const ListView& list) {
  Rect r = list.WindowRect();
  out.Fill(r, list.backColour.value_or(sc::kWindow));
  FontHandle font = list.EffectiveFont();
  int lh = FontLineHeight(font);
  // Column edges; without columns one column fills the list.
  std::vector<Rect> columns;
  std::vector<TextAlign> aligns;
  int x = r.left;
  for (int i = 0; i < list.ColumnCount(); ++i) {
    columns.push_back({x, r.top, x + list.Column(i).width, r.bottom});
    aligns.push_back(out.ReadingAlign(AlignOf(list.Column(i).align)));
    x += list.Column(i).width;
  }
  if (columns.empty()) {
    columns.push_back(r);
    aligns.push_back(out.ReadingAlign(TextAlign::Left));
  }
  int y = r.top;
  if (list.headerVisible() && list.ColumnCount() > 0) {
    int hh = list.HeaderHeight();
    out.Fill({r.left, y, r.right, y + hh}, sc::kHeader);
    for (size_t i = 0; i < columns.size(); ++i) {
      Rect cell = Intersect({columns[i].left + 3, y, columns[i].right - 3, y + hh}, r);
      out.Text(list.Column(int(i)).header, font, cell, y + (hh - lh) / 2, sc::kText, aligns[i]);
      out.Fill(Intersect({columns[i].right - 1, y + 2, columns[i].right, y + hh - 2}, r), sc::kBorder);
    }
    y += hh;
  }
  const ImageList* images = list.imageList();
  int rh = list.RowHeight();
  Rect rowsArea{r.left, y, r.right, r.bottom};
  for (int i = list.topRow(); i < list.RowCount() && y < r.bottom; ++i, y += rh) {
    const ListRow& row = list.Row(i);
    RowLook look = SelectionLook(list, row.selected(), TextColourOf(list));
    Rect rowRect = Intersect({r.left, y, r.right, y + rh}, rowsArea);
    if (look.highlighted) out.Fill(rowRect, look.back);
    int textY = y + (rh - lh) / 2;
    for (size_t col = 0; col < columns.size(); ++col) {
      CellColours custom;
      if (list.cellColours) custom = list.cellColours(i, int(col));
      Rect cell = Intersect({columns[col].left, y, columns[col].right, y + rh}, rowRect);
      if (custom.back && !look.highlighted) out.Fill(cell, *custom.back);
      int textLeft = columns[col].left + 3;
      if (col == 0 && images) {
        if (const Bitmap* icon = images->Image(row.image))
          out.Icon(icon, columns[col].left + 2, y + (rh - images->height()) / 2);
        textLeft = columns[col].left + 2 + images->width() + 3;
      }
      Colour colour = look.highlighted && list.HasFocus() ? look.text : custom.text.value_or(look.text);
      WideText text = col < row.cells.size() ? row.cells[col] : WideText();
      if (text.empty()) continue;
      out.Text(text, font, {textLeft, cell.top, cell.right - 3, cell.bottom}, textY, colour, aligns[col], row.bold());
    }
  }
  ScrollBar(out, rowsArea, list.topRow(), list.VisibleRowCount(), list.RowCount());
}

void ComposeTreeView(Composer& out, const TreeView& tree) {
  Rect r = tree.WindowRect();
  out.Fill(r, tree.backColour.value_or(sc::kWindow));
  FontHandle font = tree.EffectiveFont();
  int lh = FontLineHeight(font);
  int ih = tree.ItemHeight();
  int y = r.top;
  for (int i = tree.firstVisibleIndex(); i < tree.Count() && y < r.bottom; ++i, y += ih) {
    const TreeItem& item = tree.items()[size_t(i)];
    RowLook look = SelectionLook(tree, item.selected(), TextColourOf(tree));
    if (item.dropHighlighted()) look = {true, sc::kHighlight, sc::kHighlightText};
    // The item's text stands at the left edge, or at the right one when
    // the language reads right to left; the highlight hugs the text.
    Rect box{r.left + 4, y, out.rightToLeft() ? r.right - 4 : r.right - 1, y + ih};
    size_t highlightAt = 0;
    if (look.highlighted) {
      highlightAt = out.Size();
      out.Fill({}, look.back);
    }
    const ScreenItem& text = out.Text(item.text, font, box, y + (ih - lh) / 2, look.text,
                                      out.ReadingAlign(TextAlign::Left), item.bold());
    if (look.highlighted) {
      int w = MeasureTextWidth(font, text.text);
      out.SetRect(highlightAt, Intersect({text.x - 2, y, text.x + w + 2, y + ih}, r));
    }
  }
  ScrollBar(out, r, tree.firstVisibleIndex(), tree.VisibleCount(), tree.Count());
}

void ComposeControl(Composer& out, const Control& c) {
  switch (c.kind()) {
    case ControlKind::Label: ComposeLabel(out, c); return;
    case ControlKind::Picture:
      if (auto* p = dynamic_cast<const Picture*>(&c)) out.Picture(p->bitmap(), c.WindowRect());
      return;
    case ControlKind::Edit:
      if (auto* e = dynamic_cast<const Edit*>(&c)) ComposeEdit(out, *e);
      return;
    case ControlKind::CheckBox:
      if (auto* b = dynamic_cast<const CheckBox*>(&c)) ComposeCheckBox(out, *b);
      return;
    case ControlKind::ComboBox:
      if (auto* b = dynamic_cast<const ComboBox*>(&c)) ComposeComboBox(out, *b);
      return;
    case ControlKind::ListBox:
      if (auto* b = dynamic_cast<const ListBox*>(&c)) ComposeListBox(out, *b);
      return;
    case ControlKind::UpDown:
      if (auto* u = dynamic_cast<const UpDown*>(&c)) ComposeUpDown(out, *u);
      return;
    case ControlKind::ListView:
      if (auto* l = dynamic_cast<const ListView*>(&c)) ComposeListView(out, *l);
      return;
    case ControlKind::TreeView:
      if (auto* t = dynamic_cast<const TreeView*>(&c)) ComposeTreeView(out, *t);
      return;
  }
}

void ComposeDialog(Composer& out, const Dialog& dialog) {
  out.Fill(dialog.rect(), sc::kWindow);
  for (const auto& c : dialog.controls())
    if (c->IsVisible()) ComposeControl(out, *c);
  for (const auto& c : dialog.controls()) {
    auto* combo = dynamic_cast<const ComboBox*>(c.get());
    if (combo && combo->IsVisible() && combo->droppedDown()) ComposeDropDown(out, *combo);
  }
}

void ComposeSoftKeys(Composer& out, WideView left, bool leftEnabled, WideView right, bool rightEnabled) {
  int w = ScreenWidth(), h = ScreenHeight();
  Rect bar{0, h - kSoftKeyBarHeight, w, h};
  out.Fill(bar, sc::kBar);
  FontHandle font = SystemFont();
  int y = bar.top + (kSoftKeyBarHeight - FontLineHeight(font)) / 2;
  out.Text(left, font, {2, bar.top, w / 2 - 2, bar.bottom}, y, leftEnabled ? sc::kBarText : sc::kBarGreyText,
           TextAlign::Centre, true);
  out.Text(right, font, {w / 2 + 2, bar.top, w - 2, bar.bottom}, y, rightEnabled ? sc::kBarText : sc::kBarGreyText,
           TextAlign::Centre, true);
}

// One level of the open menu in a box; returns the rectangles of its items.
std::vector<Rect> ComposeMenuBox(Composer& out, const std::vector<MenuItem>& items, int highlight, bool dimHighlight,
                                 int left, int bottom, bool anchorRight) {
  FontHandle font = SystemFont();
  int lh = FontLineHeight(font);
  int ih = lh + 4, sep = 5;
  int arrow = MeasureTextWidth(font, u"►");
  int width = 40, height = 4;
  for (const MenuItem& item : items) {
    height += item.separator ? sep : ih;
    if (!item.separator) width = std::max(width, PopUpTextWidth(font, item.text) + 16 + (item.isPopup() ? arrow + 8 : 0));
  }
  int sw = ScreenWidth();
  width = std::min(width, sw - 4);
  if (anchorRight) left -= width;
  left = std::clamp(left, 2, std::max(2, sw - 2 - width));
  int top = std::max(kTitleBarHeight, bottom - height);
  Rect box{left, top, left + width, top + height};
  out.Fill(box, sc::kPopUp);
  out.Frame(box, sc::kText);
  std::vector<Rect> rects;
  int y = top + 2;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (item.separator) {
      out.Fill({left + 4, y + sep / 2, box.right - 4, y + sep / 2 + 1}, sc::kBorder);
      rects.push_back({left + 2, y, box.right - 2, y + sep});
      y += sep;
      continue;
    }
    Rect row{left + 2, y, box.right - 2, y + ih};
    rects.push_back(row);
    bool lit = int(i) == highlight;
    Colour text = !item.enabled ? sc::kGreyText : lit && !dimHighlight ? sc::kHighlightText : sc::kText;
    if (lit) out.Fill(row, dimHighlight ? sc::kInactiveHighlight : sc::kHighlight);
    Rect inner = out.rightToLeft() ? Rect{row.left + 4, row.top, row.right - 6, row.bottom}
                                   : Rect{row.left + 6, row.top, row.right - 4, row.bottom};
    out.Text(item.text, font, inner, y + 2, text, out.ReadingAlign(TextAlign::Left));
    // A pop-up's arrow stands at the end of reading and points that way.
    if (item.isPopup())
      out.Text(out.rightToLeft() ? u"◄" : u"►", font, inner, y + 2, text, out.ReadingAlign(TextAlign::Right));
    y += ih;
  }
  return rects;
}

void ComposeMenu(Composer& out, const Dialog& dialog) {
  const SoftKeyBar* bar = dialog.softKeyBar();
  const Dialog::MenuState& st = dialog.menuState();
  if (!bar || !st.open) return;
  const auto& items = bar->menu().items();
  bool fromRight = !bar->left().opensMenu;
  int bottom = ScreenHeight() - kSoftKeyBarHeight;
  int sw = ScreenWidth();
  bool popupOpen = st.popup >= 0 && st.popup < int(items.size());
  std::vector<Rect> rects =
      ComposeMenuBox(out, items, st.highlight, popupOpen, fromRight ? sw - 2 : 2, bottom, fromRight);
  if (!popupOpen) return;
  // The pop-up opens beside its item, toward the middle of the screen.
  const Rect& holder = rects[size_t(st.popup)];
  int anchor = fromRight ? holder.left + 2 : holder.right - 2;
  ComposeMenuBox(out, items[size_t(st.popup)].popup, st.popupHighlight, false, anchor, holder.bottom + 2, fromRight);
}

void ComposeMessageBox(Composer& out, const MessageRequest& request) {
  int w = ScreenWidth(), h = ScreenHeight();
  FontHandle font = SystemFont();
  int lh = FontLineHeight(font);
  int left = 8, width = std::max(40, w - 16);
  int captionHeight = lh + 6;
  int iconWidth = 22;
  const int textWidth = width - iconWidth - 10;
  std::vector<WideText> lines = out.rightToLeft() ? WrapLinesRightToLeft(font, request.text, textWidth, PopUpTextWidth)
                                                  : WrapLines(font, request.text, textWidth, PopUpTextWidth);
  int textHeight = std::max(int(lines.size()) * lh, 16);
  int height = captionHeight + 8 + textHeight + 8;
  int area = h - kTitleBarHeight - kSoftKeyBarHeight;
  int top = kTitleBarHeight + std::max(0, (area - height) / 2);
  Rect box{left, top, left + width, top + height};
  out.Fill(box, sc::kPopUp);
  out.Frame(box, sc::kText);
  Rect caption{box.left + 1, box.top + 1, box.right - 1, box.top + captionHeight};
  out.Fill(caption, sc::kHighlight);
  out.Text(request.caption, font, {caption.left + 4, caption.top, caption.right - 4, caption.bottom},
           caption.top + (captionHeight - lh) / 2, sc::kHighlightText, out.ReadingAlign(TextAlign::Left), true);
  const char16_t* glyph = u"✖";
  Colour glyphColour{200, 0, 0};
  switch (request.icon) {
    case MessageIcon::Error: break;
    case MessageIcon::Warning: glyph = u"⚠", glyphColour = {220, 140, 0}; break;
    case MessageIcon::Information: glyph = u"ℹ", glyphColour = {0, 90, 200}; break;
    case MessageIcon::Question: glyph = u"?", glyphColour = {0, 90, 200}; break;
  }
  int y = caption.bottom + 8;
  out.Text(glyph, font, {box.left + 6, y, box.left + iconWidth, y + lh}, y, glyphColour, TextAlign::Left, true);
  Rect textBox{box.left + iconWidth + 4, caption.bottom, box.right - 6, box.bottom - 4};
  for (const WideText& line : lines) {
    out.Text(line, font, textBox, y, sc::kText, out.ReadingAlign(TextAlign::Left));
    y += lh;
  }
}

// The image for drawing: 0xAARRGGBB pixels as RGBA bytes, the part inside clip.
void PaintBitmap(Canvas& canvas, const Bitmap& bitmap, Rect at) {
  int w = std::min(at.width(), bitmap.width), h = std::min(at.height(), bitmap.height);
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = bitmap.At(x, y);
      uint8_t* d = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      d[0] = uint8_t(p >> 16);
      d[1] = uint8_t(p >> 8);
      d[2] = uint8_t(p);
      d[3] = uint8_t(p >> 24);
    }
  }
  DrawImage(canvas, at.left, at.top, rgba.data(), w, h);
}

Rgba ToRgba(Colour c) { return {c.red, c.green, c.blue, 255}; }
PixelRect ToPixels(Rect r) { return {r.left, r.top, r.right, r.bottom}; }

void PaintText(Canvas& canvas, const ScreenItem& item, BoldFonts& bold) {
  FontHandle font = item.bold ? bold.Of(item.font) : item.font;
  int lh = FontLineHeight(font);
  PixelRect clip = ToPixels(item.rect);
  int n = int(item.text.size());
  int a = std::clamp(item.selStart, 0, n), b = std::clamp(item.selEnd, 0, n);
  WideView text = item.text;
  if (a < b) {
    int xa = item.x + MeasureTextWidth(font, text.substr(0, size_t(a)));
    int xb = item.x + MeasureTextWidth(font, text.substr(0, size_t(b)));
    PixelRect selected{std::max(clip.left, xa), std::max(clip.top, item.y), std::min(clip.right, xb),
                       std::min(clip.bottom, item.y + lh)};
    FillRect(canvas, selected, ToRgba(screen_colour::kHighlight));
    DrawTextLine(canvas, font, text, item.x, item.y, ToRgba(item.colour), {clip.left, clip.top, selected.left, clip.bottom});
    DrawTextLine(canvas, font, text, item.x, item.y, ToRgba(screen_colour::kHighlightText), selected);
    DrawTextLine(canvas, font, text, item.x, item.y, ToRgba(item.colour), {selected.right, clip.top, clip.right, clip.bottom});
  } else {
    DrawTextLine(canvas, font, text, item.x, item.y, ToRgba(item.colour), clip);
  }
  if (item.caret >= 0 && item.caret <= n) {
    int xc = item.x + MeasureTextWidth(font, text.substr(0, size_t(item.caret)));
    if (xc >= clip.left && xc < clip.right)
      FillRect(canvas, {xc, std::max(item.y, clip.top), xc + 1, std::min(item.y + lh, clip.bottom)},
               ToRgba(screen_colour::kText));
  }
}

}  // namespace

ScreenImage ComposeScreen() {
  ScreenImage image;
  image.width = ScreenWidth();
  image.height = ScreenHeight();
  image.background = sc::kWindow;
  Composer out(image, IsRightToLeft());
  Dialog* active = ActiveDialog();
  const MessageRequest* box = OpenMessageBox();

  out.Fill({0, 0, image.width, kTitleBarHeight}, sc::kBar);
  if (active) {
    FontHandle font = SystemFont();
    out.Text(active->caption(), font, {4, 0, image.width - 4, kTitleBarHeight},
             (kTitleBarHeight - FontLineHeight(font)) / 2, sc::kBarText, out.ReadingAlign(TextAlign::Left), true);
  }
  for (const UiLayer& layer : UiLayers())
    if (layer.dialog && layer.dialog->visible() && !layer.dialog->ended()) ComposeDialog(out, *layer.dialog);

  if (box) {
    bool yesNo = box->buttons == MessageButtons::YesNo;
    ComposeSoftKeys(out, yesNo ? u"Yes" : u"Ok", true, yesNo ? u"No" : u"", true);
  } else if (active && active->softKeyBar()) {
    const SoftKeyBar* bar = active->softKeyBar();
    ComposeSoftKeys(out, bar->left().text, bar->left().enabled, bar->right().text, bar->right().enabled);
  } else {
    ComposeSoftKeys(out, u"", false, u"", false);
  }
  if (active && !box && active->visible()) ComposeMenu(out, *active);
  for (const UiLayer& layer : UiLayers())
    if (layer.message) ComposeMessageBox(out, *layer.message);
  return image;
}

Canvas PaintScreen(const ScreenImage& image) {
  Canvas canvas = MakeCanvas(image.width, image.height, ToRgba(image.background));
  BoldFonts bold;
  for (const ScreenItem& item : image.items) {
    switch (item.kind) {
      case ScreenItem::Kind::Fill: FillRect(canvas, ToPixels(item.rect), ToRgba(item.colour)); break;
      case ScreenItem::Kind::Frame: FrameRect(canvas, ToPixels(item.rect), ToRgba(item.colour)); break;
      case ScreenItem::Kind::Field:
        FillRect(canvas, ToPixels(item.rect), ToRgba(sc::kWindow));
        FrameRect(canvas, ToPixels(item.rect), ToRgba(item.colour));
        break;
      case ScreenItem::Kind::Text: PaintText(canvas, item, bold); break;
      case ScreenItem::Kind::Icon:
      case ScreenItem::Kind::Picture:
        if (item.bitmap) PaintBitmap(canvas, *item.bitmap, item.rect);
        break;
    }
  }
  return canvas;
}

int WriteScreenPng(const std::string& path, std::string* error) {
  return WritePng(PaintScreen(ComposeScreen()), path, error);
}

}  // namespace ruvex
