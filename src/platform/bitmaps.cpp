// Decoding of uncompressed device-independent bitmaps, and image lists.
#include "platform/bitmaps.h"

#include <cstdlib>

namespace ruvex {
namespace {

// Decodes 24- and 32-bit uncompressed BMP files into opaque 0xAARRGGBB pixels, top row first, and
// keeps images of one size in a list. DecodeBmp checks header and data size before it reads a
// pixel. ImageList::Add stores a copy, in which pixels of the mask colour become transparent.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

std::optional<Bitmap> DecodeBmp(std::span<const uint8_t> bytes) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the fixed offsets below
  // stay inside.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  uint32_t dataOffset = Le32(bytes, 10);
  uint32_t headerSize = Le32(bytes, 14);
  if (headerSize < 40) return std::nullopt;
  int32_t width = int32_t(Le32(bytes, 18));
  int32_t height = int32_t(Le32(bytes, 22));
  uint16_t bits = Le16(bytes, 28);
  uint32_t compression = Le32(bytes, 30);
  if (width <= 0 || height == 0 || width > 4096 || std::abs(height) > 4096) return std::nullopt;
  if ((bits != 24 && bits != 32) || compression != 0) return std::nullopt;
  bool bottomUp = height > 0;
  int rows = std::abs(height);
  // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes and are stored in 12.
  size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t(3);
  // The offset is tested first, as the unsigned subtraction would otherwise wrap.
  if (dataOffset > bytes.size() || (bytes.size() - dataOffset) / stride < size_t(rows)) return std::nullopt;
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = rows;
  bitmap.pixels.resize(size_t(width) * size_t(rows));
  for (int y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first: with 3 rows, y = 0 reads stored row 2.
    size_t row = dataOffset + size_t(bottomUp ? rows - 1 - y : y) * stride;
    for (int x = 0; x < width; ++x) {
      size_t p = row + size_t(x) * (bits / 8);
      uint32_t blue = bytes[p], green = bytes[p + 1], red = bytes[p + 2];
      bitmap.pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  return bitmap;
}

int ImageList::Add(const Bitmap& bitmap, std::optional<Colour> maskColour) {
  if (bitmap.width != width_ || bitmap.height != height_) return -1;
  Bitmap copy = bitmap;
  if (maskColour) {
    uint32_t key = uint32_t(maskColour->red) << 16 | uint32_t(maskColour->green) << 8 | maskColour->blue;
    // Alpha is left out of the comparison, and only alpha is cleared.
    for (uint32_t& p : copy.pixels)
      if ((p & 0xFFFFFFu) == key) p &= 0xFFFFFFu;
  }
  images_.push_back(std::move(copy));
  return int(images_.size()) - 1;
}

const Bitmap* ImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &images_[size_t(index)];
}

}  // namespace ruvex
