// Mapping the display list to character cells.
#include "app/terminal_cells.h"

#include <algorithm>
#include <map>

#include "platform/dialog.h"

namespace ruvex {
namespace {

// Turns a display list in pixels into a grid of character cells. RenderCells sizes the grid and
// paints the items in order, so later ones cover earlier ones; each kind is reduced to cells by
// its own helper and written through CellGrid::Put, which keeps double-width characters whole. A
// cell belongs to an area when its centre lies inside, so neighbouring areas do not claim the same
// cell. Division rounds down even below zero, because items may start left of or above the screen.
// The palette functions at the end turn colours into terminal colour numbers and work
// independently of the grid.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The first cell whose centre lies at or after pixel p.
int CellFrom(int p, int size) { return FloorDiv(p - size / 2 + size - 1, size); }

// Empty when end is not greater than first. With cells 8 pixels wide, the range 3 to 20 gives
// cells 0 and 1: their centres 4 and 12 lie inside, while 20, the centre of cell 2, does not.
struct CellSpan {
  int first = 0;
  int end = 0;  // exclusive
};

// The cells whose centres lie inside [from, to).
CellSpan Cells(int from, int to, int size) { return {CellFrom(from, size), CellFrom(to, size)}; }

// unitIndex receives the UTF-16 position where each code point starts, so that caret and
// selection, counted in units, can be compared with it. The pair D83D DE00 becomes the one code
// point 1F600.
std::u32string CodePoints(WideView text, std::vector<int>* unitIndex) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (unitIndex) unitIndex->push_back(int(i));
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Half of a surrogate pair has no valid UTF-8 form, so the replacement character takes its
      // place.
      c = 0xFFFD;
    }
    // Control characters would act on a terminal instead of showing, so each becomes a blank.
    if (c < 0x20 || c == 0x7F) c = U' ';
    out += c;
  }
  return out;
}

bool IsBoldFont(FontHandle font) {
  const FontDescription* d = FontDescriptionOf(font);
  return d && d->weight >= 700;
}

void RenderText(CellGrid& grid, const ScreenItem& item, CellMetrics m) {
  int lh = FontLineHeight(item.font);
  // The line's vertical centre picks the row: y 20 with a line height of 16 gives 28, which is row
  // 1 of cells 16 high. A line whose centre is outside its box is dropped whole.
  int centre = item.y + lh / 2;
  if (centre < item.rect.top || centre >= item.rect.bottom) return;
  int row = FloorDiv(centre, m.height);
  if (row < 0 || row >= grid.rows()) return;
  CellSpan span = Cells(item.rect.left, item.rect.right, m.width);
  span.first = std::max(span.first, 0);
  span.end = std::min(span.end, grid.columns());
  if (span.end <= span.first) return;

  std::vector<int> units;
  std::u32string chars = CodePoints(item.text, &units);
  std::vector<int> widths;
  int total = 0;
  for (char32_t c : chars) {
    widths.push_back(CharacterColumns(c));
    total += widths.back();
  }
  int start;
  // Centred and right-aligned text is placed anew by its width in cells: 4 columns in a span of 0
  // to 10 start at 3. Left-aligned text takes the cell edge nearest to x.
  switch (item.align) {
    case TextAlign::Centre: start = span.first + (span.end - span.first - total) / 2; break;
    case TextAlign::Right: start = span.end - total; break;
    default: start = FloorDiv(item.x + m.width / 2, m.width); break;
  }
  // Text too wide for its box then shows its beginning. Plain left-aligned text may start before
  // the span and loses the characters there.
  if (item.align != TextAlign::Left || item.caret >= 0) start = std::max(start, span.first);
  // A field scrolls by its own cells so that the caret shows.
  int caretColumn = -1;
  if (item.caret >= 0) {
    int before = 0;
    for (size_t i = 0; i < chars.size() && units[i] < item.caret; ++i) before += widths[i];
    caretColumn = start + before;
    // The caret needs a column of its own within the span. At column 12 with the span ending at
    // 10, the text moves left by 3 and the caret lands on 9.
    if (caretColumn >= span.end) {
      start -= caretColumn - span.end + 1;
      caretColumn = span.end - 1;
    }
  }
  bool bold = item.bold || IsBoldFont(item.font);
  int column = start;
  for (size_t i = 0; i < chars.size(); ++i) {
    int w = widths[i];
    if (w == 0) continue;
    if (column >= span.end) break;
    // A wide character that only half fits is left out, but its columns still count, so the
    // characters after it keep their places.
    if (column >= span.first && column + w <= span.end) {
      bool selected = units[i] >= item.selStart && units[i] < item.selEnd;
      // The background already in the cell is kept, so text stands on whatever fill was painted
      // before it.
      Colour bg = grid.At(column, row).bg;
      grid.Put(column, row, chars[i], w, selected ? screen_colour::kHighlightText : item.colour,
               selected ? screen_colour::kHighlight : bg, bold);
    }
    column += w;
  }
  if (caretColumn >= span.first && caretColumn < span.end) grid.cursor = Point{caretColumn, row};
}

void RenderFill(CellGrid& grid, Rect r, Colour colour, CellMetrics m) {
  CellSpan cols = Cells(r.left, r.right, m.width), rows = Cells(r.top, r.bottom, m.height);
  for (int row = std::max(rows.first, 0); row < std::min(rows.end, grid.rows()); ++row)
    for (int col = std::max(cols.first, 0); col < std::min(cols.end, grid.columns()); ++col)
      grid.Put(col, row, U' ', 1, colour, colour, false);
}

// The average colour of the opaque pixels of a part of the bitmap, or the
// fallback where none is opaque.
Colour Average(const Bitmap& bitmap, int left, int top, int right, int bottom, Colour fallback) {
  // Pixels less than half opaque do not count. The area may reach beyond the bitmap, as border
  // cells of a picture do, and is clipped to it.
  long long r = 0, g = 0, b = 0, n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, bitmap.height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, bitmap.width); ++x) {
      uint32_t p = bitmap.At(x, y);
      if ((p >> 24) < 128) continue;
      r += (p >> 16) & 0xFF;
      g += (p >> 8) & 0xFF;
      b += p & 0xFF;
      ++n;
    }
  }
  if (n == 0) return fallback;
  return {uint8_t(r / n), uint8_t(g / n), uint8_t(b / n)};
}

// A picture in half-height blocks: the upper half of each cell in the
// foreground, the lower in the background.
void RenderPicture(CellGrid& grid, const ScreenItem& item, CellMetrics m) {
  CellSpan cols = Cells(item.rect.left, item.rect.right, m.width), rows = Cells(item.rect.top, item.rect.bottom, m.height);
  for (int row = std::max(rows.first, 0); row < std::min(rows.end, grid.rows()); ++row) {
    for (int col = std::max(cols.first, 0); col < std::min(cols.end, grid.columns()); ++col) {
      // The cell's position relative to the picture, which is drawn unscaled from the corner of
      // its rect. It can be negative where a cell begins before the picture.
      int x0 = col * m.width - item.rect.left, y0 = row * m.height - item.rect.top;
      int mid = y0 + m.height / 2;
      Colour under = grid.At(col, row).bg;
      Colour top = Average(*item.bitmap, x0, y0, x0 + m.width, mid, under);
      Colour bottom = Average(*item.bitmap, x0, mid, x0 + m.width, y0 + m.height, under);
      grid.Put(col, row, U'▀', 1, top, bottom, false);
    }
  }
}

bool NearWhite(uint32_t p) { return ((p >> 16) & 0xFF) >= 235 && ((p >> 8) & 0xFF) >= 235 && (p & 0xFF) >= 235; }

}  // namespace

CellMetrics DeviceCellMetrics() {
  BaseUnits u = DialogBaseUnits();
  return {std::max(1, u.x), std::max(1, u.y)};
}

// Negative sizes become 0. The factors are widened before multiplying so that the product is not
// formed in int.
CellGrid::CellGrid(int columns, int rows, Colour background)
    : columns_(std::max(0, columns)), rows_(std::max(0, rows)) {
  Cell blank;
  blank.bg = background;
  cells_.assign(size_t(columns_) * size_t(rows_), blank);
}

// Width must be 1 or 2; RenderText skips characters of width 0 before coming here. A wide
// character in the last column has no room for its second half and becomes a blank.
void CellGrid::Put(int column, int row, char32_t ch, int width, Colour fg, Colour bg, bool bold) {
  if (!Inside(column, row)) return;
  if (width == 2 && column + 1 >= columns_) {
    ch = U' ';
    width = 1;
  }
  auto clear = [&](int c) {
    Cell& cell = At(c, row);
    cell.ch = U' ';
    cell.continuation = false;
  };
  // Cutting a wide character in two leaves blanks of both halves.
  if (At(column, row).continuation && column > 0) clear(column - 1);
  // The cell after the written ones may be the second half of a character whose first half is
  // being overwritten, so it is blanked too.
  int last = column + width - 1;
  if (last + 1 < columns_ && At(last + 1, row).continuation) clear(last + 1);
  Cell& cell = At(column, row);
  cell.ch = ch;
  cell.fg = fg;
  cell.bg = bg;
  cell.bold = bold;
  cell.continuation = false;
  if (width == 2) {
    Cell& tail = At(column + 1, row);
    tail.ch = U' ';
    tail.fg = fg;
    tail.bg = bg;
    tail.bold = bold;
    tail.continuation = true;
  }
}

// Second halves are skipped because the wide character already fills both columns; the text can
// thus have fewer characters than the grid has columns.
std::string CellGrid::RowText(int row) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  for (int c = 0; c < columns_; ++c) {
    const Cell& cell = At(c, row);
    if (!cell.continuation) AppendUtf8(out, cell.ch);
  }
  return out;
}

// Sizes round up so that a partly covered edge still gets a cell: 240 pixels at 7 a cell give 35
// columns. The metrics are raised to at least 1 because they are divisors.
CellGrid RenderCells(const ScreenImage& image, CellMetrics m) {
  m.width = std::max(1, m.width);
  m.height = std::max(1, m.height);
  CellGrid grid((image.width + m.width - 1) / m.width, (image.height + m.height - 1) / m.height, image.background);
  for (const ScreenItem& item : image.items) {
    switch (item.kind) {
      case ScreenItem::Kind::Fill: RenderFill(grid, item.rect, item.colour, m); break;
      case ScreenItem::Kind::Frame: break;  // too thin for cells
      case ScreenItem::Kind::Field:
        RenderFill(grid, item.rect, item.focused ? kCellFocusedField : kCellField, m);
        break;
      case ScreenItem::Kind::Text: RenderText(grid, item, m); break;
      case ScreenItem::Kind::Icon: {
        if (!item.bitmap) break;
        Glyph glyph = ImageGlyph(*item.bitmap);
        // A blank glyph is not written, since it would erase what is already in the cell.
        if (glyph.ch == U' ') break;
        int col = FloorDiv(item.rect.left + m.width / 2, m.width);
        int row = FloorDiv(item.rect.top + item.rect.height() / 2, m.height);
        if (grid.Inside(col, row)) grid.Put(col, row, glyph.ch, 1, glyph.colour, grid.At(col, row).bg, false);
        break;
      }
      case ScreenItem::Kind::Picture:
        if (item.bitmap) RenderPicture(grid, item, m);
        break;
    }
  }
  return grid;
}

// U+0301 takes 0 columns, U+4E2D takes 2 and a plain letter 1. The zero-width ranges are tested
// first.
int CharacterColumns(char32_t c) {
  if (c == 0) return 0;
  // Combining marks.
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
      (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) ||
      (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x200B && c <= 0x200F) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xFE20 && c <= 0xFE2F))
    return 0;
  // East Asian wide and full-width.
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}

// Ink means pixels at least half opaque and not nearly white. The glyph takes the most frequent
// ink colour, and its shape is judged from the box around the ink. A bitmap with no ink or too few
// pixels gives the default glyph.
Glyph ImageGlyph(const Bitmap& bitmap) {
  int w = bitmap.width, h = bitmap.height;
  if (w <= 0 || h <= 0 || bitmap.pixels.size() < size_t(w) * size_t(h)) return {};
  auto ink = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    uint32_t p = bitmap.At(x, y);
    return (p >> 24) >= 128 && !NearWhite(p);
  };
  std::map<uint32_t, int> counts;
  int left = w, top = h, right = -1, bottom = -1, inked = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!ink(x, y)) continue;
      ++counts[bitmap.At(x, y) & 0xFFFFFFu];
      ++inked;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (inked == 0) return {};
  uint32_t main = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  Glyph glyph;
  glyph.colour = {uint8_t(main >> 16), uint8_t(main >> 8), uint8_t(main)};
  int bw = right - left + 1, bh = bottom - top + 1;
  int cx = left + bw / 2, cy = top + bh / 2;
  // With an even width or height the middle falls between pixels, so the four around it are tried.
  // Ink in the middle but in no corner suggests a disc.
  bool centre = ink(cx, cy) || ink(cx - 1, cy) || ink(cx, cy - 1) || ink(cx - 1, cy - 1);
  bool corners = ink(left, top) || ink(right, top) || ink(left, bottom) || ink(right, bottom);
  int rowsInked = 0, topRow = 0, bottomRow = 0;
  for (int y = 0; y < h; ++y) {
    bool any = false;
    for (int x = 0; x < w; ++x) any = any || ink(x, y);
    rowsInked += any;
  }
  for (int x = left; x <= right; ++x) {
    topRow += ink(x, top);
    bottomRow += ink(x, bottom);
  }
  int diagonal = 0;
  int n = std::min(bw, bh);
  for (int i = 0; i < n; ++i) {
    // The neighbouring pixel counts too, so slightly uneven strokes still match. In an 8 by 8 box,
    // a cross needs both diagonals inked in at least 6 of the 8 steps and fewer than 32 inked
    // pixels.
    bool main1 = ink(left + i, top + i) || ink(left + i + 1, top + i);
    bool anti = ink(right - i, top + i) || ink(right - i - 1, top + i);
    diagonal += main1 && anti;
  }
  // A picture that names its own character keeps it; the shape is guessed
  // only for the others.
  if (bitmap.symbol != 0) glyph.ch = bitmap.symbol;
  else if (centre && !corners) glyph.ch = U'●';
  else if (centre && corners && diagonal * 10 >= n * 7 && inked * 2 < bw * bh) glyph.ch = U'✕';
  else if (!centre && topRow * 10 >= bw * 6 && bottomRow * 10 >= bw * 6 && bh >= 4) glyph.ch = U'□';
  else if (!centre && rowsInked == h) glyph.ch = U'‖';
  else glyph.ch = U'■';
  return glyph;
}

// Compares the nearest colour of the 6 by 6 by 6 cube with the nearest step of the grey ramp, and
// a tie goes to the cube. Grey 128 is 7 away from cube level 135 in each channel, but ramp step 12
// is exactly 128, so the result is 244.
int Nearest256(Colour c) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  auto nearestLevel = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    return best;
  };
  auto distance = [&](int r, int g, int b) {
    int dr = r - c.red, dg = g - c.green, db = b - c.blue;
    return dr * dr + dg * dg + db * db;
  };
  int r = nearestLevel(c.red), g = nearestLevel(c.green), b = nearestLevel(c.blue);
  int cube = distance(levels[r], levels[g], levels[b]);
  int average = (c.red + c.green + c.blue) / 3;
  int grey = std::clamp((average - 8 + 5) / 10, 0, 23);
  int level = 8 + 10 * grey;
  if (distance(level, level, level) < cube) return 232 + grey;
  return 16 + 36 * r + 6 * g + b;
}

int Nearest8(Colour c) {
  // Greys become black or white: the basic colours have no grey.
  int high = std::max({c.red, c.green, c.blue}), low = std::min({c.red, c.green, c.blue});
  // A spread below 48 counts as grey and is split by weighted brightness: {40, 52, 76} has spread
  // 36 and brightness 50, so it becomes 0, black.
  if (high - low < 48) return (c.red * 3 + c.green * 6 + c.blue) / 10 < 100 ? 0 : 7;
  static const Colour basic[8] = {{0, 0, 0},     {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                  {0, 0, 238},   {205, 0, 205}, {0, 205, 205}, {229, 229, 229}};
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 8; ++i) {
    int dr = basic[i].red - c.red, dg = basic[i].green - c.green, db = basic[i].blue - c.blue;
    int d = dr * dr + dg * dg + db * db;
    // On a tie the earlier colour stays. {0, 70, 160} is nearest to {0, 0, 238}, with a squared
    // distance of 10984, and gives 4.
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

}  // namespace ruvex
