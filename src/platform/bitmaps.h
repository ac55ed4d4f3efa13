// Bitmaps and image lists: pictures of picture controls and the small
// images of list rows. Pixels are 0xAARRGGBB; alpha 0 is transparent.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/geometry.h"

namespace ruvex {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row by row from the top, width * height
  // The character a screen of character cells shows for the picture; 0: the
  // screen guesses one from the pixels.
  char32_t symbol = 0;

  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decodes a device-independent bitmap file (24 or 32 bits per pixel, no
// compression, bottom-up or top-down). Nothing on a malformed file.
std::optional<Bitmap> DecodeBmp(std::span<const uint8_t> bytes);

// A list of equally sized images, addressed by index.
class ImageList {
 public:
  ImageList(int width, int height) : width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  int Count() const { return int(images_.size()); }
  // Adds a bitmap of the list's size (others are refused: -1); pixels of the
  // mask colour become transparent. Returns the new image's index.
  int Add(const Bitmap& bitmap, std::optional<Colour> maskColour);
  const Bitmap* Image(int index) const;

 private:
  int width_;
  int height_;
  std::vector<Bitmap> images_;
};

}  // namespace ruvex
