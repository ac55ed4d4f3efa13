// The picture of the device's screen: the open layers (dialogs with their
// controls, the title and soft-key bars, the open menu, message boxes)
// laid out once as a display list of rectangles, texts and images in screen
// pixels. The PNG writer paints the list with the real fonts; the terminal
// maps it to character cells (terminal_cells.h).
#pragma once
#include <string>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/fonts.h"
#include "platform/geometry.h"
#include "platform/raster.h"
#include "platform/wide_text.h"

namespace ruvex {

enum class TextAlign { Left, Centre, Right };

struct ScreenItem {
  enum class Kind {
    Fill,     // rect painted with colour
    Frame,    // a one-pixel border of rect in colour (not shown in cells)
    Field,    // an input field: white with a border in colour; `focused`
    Text,     // one line of text
    Icon,     // a small image of an image list, at rect (its size)
    Picture,  // a picture control's bitmap, clipped to rect
  };
  Kind kind = Kind::Fill;
  Rect rect;  // the area; for texts the box they align in and are clipped to
  Colour colour;
  bool focused = false;

  // Texts: the line, its font, whether it is drawn bold, where it starts
  // (x, the top of the line y), and how it aligns in rect (x is where the
  // pixels put it; cells align again by their own widths).
  WideText text;
  FontHandle font = kNoFont;
  bool bold = false;
  int x = 0;
  int y = 0;
  TextAlign align = TextAlign::Left;
  // A selected part [selStart, selEnd) drawn in the highlight colours, and
  // the caret before character `caret` (-1: none), both in UTF-16 units.
  int selStart = 0;
  int selEnd = 0;
  int caret = -1;

  const Bitmap* bitmap = nullptr;  // icons and pictures
};

struct ScreenImage {
  int width = 0;
  int height = 0;
  Colour background;
  std::vector<ScreenItem> items;  // painted in order
};

// Colours of the screen.
namespace screen_colour {
inline constexpr Colour kWindow{255, 255, 255};
inline constexpr Colour kText{0, 0, 0};
inline constexpr Colour kGreyText{128, 128, 128};
inline constexpr Colour kHighlight{0, 70, 160};
inline constexpr Colour kHighlightText{255, 255, 255};
inline constexpr Colour kInactiveHighlight{200, 200, 200};
inline constexpr Colour kBar{40, 52, 76};  // title and soft-key bars
inline constexpr Colour kBarText{255, 255, 255};
inline constexpr Colour kBarGreyText{140, 150, 165};
inline constexpr Colour kHeader{225, 225, 225};
inline constexpr Colour kBorder{120, 120, 120};
inline constexpr Colour kButton{210, 210, 210};
inline constexpr Colour kPopUp{236, 240, 248};  // menus and message boxes
}  // namespace screen_colour

// Lays out the screen as it is now: every shown dialog from the bottom up,
// the bars and the menu of the active one, and the message boxes above.
ScreenImage ComposeScreen();

// Paints a display list onto a canvas of its size.
Canvas PaintScreen(const ScreenImage& image);

// The current screen as a PNG file of the device's pixel size: 1 when
// written, 0 when not (the file is then left as it was).
int WriteScreenPng(const std::string& path, std::string* error = nullptr);

}  // namespace ruvex
