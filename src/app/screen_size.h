// "WIDTHxHEIGHT" as the terminal's --screen and the script player's screen
// command take it: two whole numbers of 1 to 4096 pixels.
#pragma once
#include <string_view>

#include "platform/ascii_text.h"

namespace ruvex {

inline bool ParseScreenSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  int w = 0, h = 0;
  if (!ParseWholeNumber(text.substr(0, x), w) || !ParseWholeNumber(text.substr(x + 1), h)) return false;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace ruvex
