// Small builders for the program's resource files: controls in dialog
// units, menu items, and bitmaps drawn from a few shapes.
#pragma once
#include <cstdint>

#include "platform/bitmaps.h"
#include "platform/resource_registry.h"

namespace ruvex::resource {

ControlTemplate Ctl(int id, ControlKind kind, int x, int y, int width, int height, uint32_t style = 0,
                    WideView text = u"", bool visible = true, bool enabled = true);
ControlTemplate Pic(int id, int bitmap, int x, int y, int width, int height);
ControlTemplate Hidden(ControlTemplate control, bool disabled = false);

MenuItemTemplate Item(int command, WideView text);
MenuItemTemplate Separator();

// A bitmap filled with one colour (0xAARRGGBB), and shapes drawn on it.
Bitmap Canvas(int width, int height, uint32_t colour);
void FillRect(Bitmap& bitmap, int left, int top, int right, int bottom, uint32_t colour);
void FillCircle(Bitmap& bitmap, int cx, int cy, int radius, uint32_t colour);
// A line of the given thickness between two points.
void DrawLine(Bitmap& bitmap, int x0, int y0, int x1, int y1, int thickness, uint32_t colour);

}  // namespace ruvex::resource
