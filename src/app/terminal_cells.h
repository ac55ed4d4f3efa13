// The screen in character cells for the terminal: the display list of
// screen_image.h mapped at a fixed scale (one cell = the system font's
// average character width x its line height), with colours, bold, the
// caret as the cell cursor, and small images as one coloured glyph.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/screen_image.h"

namespace ruvex {

struct Cell {
  char32_t ch = U' ';
  Colour fg{0, 0, 0};
  Colour bg{255, 255, 255};
  bool bold = false;
  bool continuation = false;  // the right half of a double-width character
};

// Pixels per cell.
struct CellMetrics {
  int width = 1;
  int height = 1;
};
CellMetrics DeviceCellMetrics();

class CellGrid {
 public:
  CellGrid(int columns, int rows, Colour background);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  Cell& At(int column, int row) { return cells_[size_t(row) * size_t(columns_) + size_t(column)]; }
  const Cell& At(int column, int row) const { return cells_[size_t(row) * size_t(columns_) + size_t(column)]; }
  bool Inside(int column, int row) const { return column >= 0 && row >= 0 && column < columns_ && row < rows_; }
  // Writes a character of width 1 or 2, mending wide characters it cuts.
  void Put(int column, int row, char32_t ch, int width, Colour fg, Colour bg, bool bold);
  // A row as UTF-8 (each cell once; double-width characters once).
  std::string RowText(int row) const;

  // Where the caret of the focused field is, if one shows.
  std::optional<Point> cursor;

 private:
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
};

// The cells of a screen image: ceil(width / cell width) x ceil(height /
// cell height).
CellGrid RenderCells(const ScreenImage& image, CellMetrics metrics);

// Columns a character takes in a terminal: 0 (combining marks), 1, or 2
// (East Asian wide and full-width forms).
int CharacterColumns(char32_t ch);

// A small image (a row icon) as one glyph in its main colour: the bitmap's
// own symbol when it has one, else blank, a disc, a square outline, a
// track, a cross, or a block.
struct Glyph {
  char32_t ch = U' ';
  Colour colour;
};
Glyph ImageGlyph(const Bitmap& bitmap);

// The nearest colour of the xterm palette of 256 (an index 16..255: the
// colour cube and the grey ramp), and of the eight basic colours (0..7).
int Nearest256(Colour colour);
int Nearest8(Colour colour);

// Cell backgrounds of input fields.
inline constexpr Colour kCellField{228, 228, 228};
inline constexpr Colour kCellFocusedField{255, 246, 190};

}  // namespace ruvex
