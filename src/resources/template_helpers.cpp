// Builders shared by the resource files.
#include "resources/template_helpers.h"

#include <algorithm>
#include <cstdlib>

namespace ruvex::resource {

// The text is copied into the template, so the caller's view need only last for the call.
ControlTemplate Ctl(int id, ControlKind kind, int x, int y, int width, int height, uint32_t style, WideView text,
                    bool visible, bool enabled) {
  ControlTemplate t;
  t.id = id;
  t.kind = kind;
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = height;
  t.style = style;
  t.text = WideText(text);
  t.visible = visible;
  t.enabled = enabled;
  return t;
}

// The id belongs to the control and the bitmap number to the picture it shows; several callers
// pass -1 as the id.
ControlTemplate Pic(int id, int bitmap, int x, int y, int width, int height) {
  ControlTemplate t = Ctl(id, ControlKind::Picture, x, y, width, height);
  t.bitmap = bitmap;
  return t;
}

// Works on its own copy. With disabled false the enabled state stays as it came in; it is not
// switched on.
ControlTemplate Hidden(ControlTemplate control, bool disabled) {
  control.visible = false;
  if (disabled) control.enabled = false;
  return control;
}

MenuItemTemplate Item(int command, WideView text) {
  MenuItemTemplate item;
  item.command = command;
  item.text = WideText(text);
  return item;
}

MenuItemTemplate Separator() {
  MenuItemTemplate item;
  item.separator = true;
  return item;
}

Bitmap Canvas(int width, int height, uint32_t colour) {
  Bitmap b;
  b.width = width;
  b.height = height;
  // Both sizes must not be negative, since they are converted to size_t before they are
  // multiplied.
  b.pixels.assign(size_t(width) * size_t(height), colour);
  return b;
}

// The rectangle is clipped to the bitmap first, so one that is partly outside is cut and one that
// is empty or wholly outside draws nothing. Pixels are replaced, alpha included, without blending.
void FillRect(Bitmap& b, int left, int top, int right, int bottom, uint32_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, b.width);
  bottom = std::min(bottom, b.height);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) b.pixels[size_t(y) * size_t(b.width) + size_t(x)] = colour;
}

// A pixel belongs to the disc when its squared distance from the centre is at most r squared:
// radius 2 gives rows of 1, 3, 5, 3 and 1 pixels. Each pixel is checked against the bitmap's
// edges.
void FillCircle(Bitmap& b, int cx, int cy, int r, uint32_t colour) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 && x < b.width && y < b.height)
        b.pixels[size_t(y) * size_t(b.width) + size_t(x)] = colour;
}

// Stamps a square at every step along the longer axis, both ends included, so the line has no
// gaps. Thickness 3 covers one pixel on either side of the centre, thickness 2 the centre and the
// one before it. When both ends are equal there are no steps, and the tests below avoid dividing
// by zero.
void DrawLine(Bitmap& b, int x0, int y0, int x1, int y1, int thickness, uint32_t colour) {
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  int half = thickness / 2;
  for (int i = 0; i <= steps; ++i) {
    int x = steps ? x0 + (x1 - x0) * i / steps : x0;
    int y = steps ? y0 + (y1 - y0) * i / steps : y0;
    FillRect(b, x - half, y - half, x - half + thickness, y - half + thickness, colour);
  }
}

}  // namespace ruvex::resource
