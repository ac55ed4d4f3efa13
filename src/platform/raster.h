// A raster canvas for screen images: an RGBA pixel buffer with filled and
// outlined rectangles, text lines in a font, small RGBA images, and PNG
// output. Every drawing is clipped to the canvas; text also to a rectangle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/wide_text.h"

namespace ruvex {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Pixels from (left, top) up to but not including (right, bottom).
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Rows top first, four bytes per pixel (red, green, blue, alpha; not
// premultiplied).
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

inline constexpr int kMaxCanvasSide = 16384;

// A canvas filled with the background; sides are clamped to 0..kMaxCanvasSide.
Canvas MakeCanvas(int width, int height, Rgba background);
// The pixel at (x, y); outside the canvas a transparent black.
Rgba PixelAt(const Canvas& canvas, int x, int y);

// Paints the rectangle; a colour with alpha below 255 is blended over.
void FillRect(Canvas& canvas, const PixelRect& rect, Rgba colour);
// Paints the border of the rectangle, `thickness` pixels wide inside it.
void FrameRect(Canvas& canvas, const PixelRect& rect, Rgba colour, int thickness = 1);

// Draws a single-line text with its line top at y and its start at x,
// anti-aliased, touching only pixels inside `clip`. Returns the width of the
// text (as MeasureTextWidth).
int DrawTextLine(Canvas& canvas, FontHandle font, WideView text, int x, int y, Rgba colour,
                 const PixelRect& clip);

// Blends an image of width x height RGBA pixels (rows top first) with its
// top left corner at (x, y).
void DrawImage(Canvas& canvas, int x, int y, const uint8_t* rgba, int width, int height);

// Writes the canvas as an 8-bit RGBA PNG file. Returns 1 when written, 0
// when not (an empty canvas or a file that cannot be written; `error`, when
// given, says why); a file that was there before is then left as it was.
int WritePng(const Canvas& canvas, const std::string& path, std::string* error = nullptr);

}  // namespace ruvex
