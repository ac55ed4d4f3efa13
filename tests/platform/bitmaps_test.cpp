// Bitmap files decoded for image lists: row order, colours, the mask
// colour, and files that are refused.
#include "platform/bitmaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvex {
namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Least significant byte first, as BMP headers need: 822 (0x336) becomes 36 03 00 00. The caller
  // must leave room for four bytes at the offset.
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 16 x 16, 24-bit bottom-up file of 822 bytes, white, with the pixel at
// (x, y) from the top in the colour given.
std::vector<uint8_t> Bmp16(int x, int y, uint8_t r, uint8_t g, uint8_t b, int height = 16) {
  std::vector<uint8_t> f(822, 0xFF);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, 822);
  Put32(f, 6, 0);
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, 16);
  // A height of -16 wraps to 0xFFFFFFF0, the two's complement form that marks a top-down file.
  Put32(f, 22, uint32_t(height));
  f[26] = 1;
  f[27] = 0;
  f[28] = 24;
  f[29] = 0;
  Put32(f, 30, 0);
  for (size_t i = 34; i < 54; ++i) f[i] = 0;
  // With a positive height the bottom row is stored first, so y = 1 lands in stored row 14; with a
  // negative one it stays in row 1.
  int row = height > 0 ? 15 - y : y;
  // A row takes 16 * 3 = 48 bytes, already a multiple of four, so no padding is needed. Pixel (3,
  // 1) bottom-up starts at 54 + 14 * 48 + 9 = 735.
  size_t p = 54 + size_t(row) * 48 + size_t(x) * 3;
  f[p] = b;
  f[p + 1] = g;
  f[p + 2] = r;
  return f;
}

TEST(BitmapsTest, DecodesBothRowOrders) {
  for (int height : {16, -16}) {
    auto bitmap = DecodeBmp(Bmp16(3, 1, 0, 128, 128, height));
    ASSERT_TRUE(bitmap.has_value()) << height;
    EXPECT_EQ(bitmap->width, 16);
    EXPECT_EQ(bitmap->height, 16);
    EXPECT_EQ(bitmap->At(3, 1), 0xFF008080u) << height;
    // Row 14 mirrors row 1, so a decoder that ignored the sign of the height would show the colour
    // here.
    EXPECT_EQ(bitmap->At(3, 14), 0xFFFFFFFFu) << height;
  }
}

TEST(BitmapsTest, RefusesFilesThatDoNotHoldTogether) {
  std::vector<uint8_t> good = Bmp16(0, 0, 1, 2, 3);
  std::vector<uint8_t> shortFile(good.begin(), good.end() - 1);
  std::vector<uint8_t> badMagic = good;
  badMagic[0] = 'X';
  std::vector<uint8_t> eightBit = good;
  eightBit[28] = 8;
  std::vector<uint8_t> offsetOutside = good;
  Put32(offsetOutside, 10, 5000);
  for (const auto& bytes : {shortFile, badMagic, eightBit, offsetOutside}) EXPECT_FALSE(DecodeBmp(bytes).has_value());
}

TEST(BitmapsTest, ImageListMasksOneColourAndKeepsItsSize) {
  ImageList list(16, 16);
  auto bitmap = DecodeBmp(Bmp16(5, 5, 255, 0, 0));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(list.Add(*bitmap, Colour{255, 255, 255}), 0);
  EXPECT_EQ(list.Image(0)->At(0, 0) >> 24, 0u);  // white is transparent
  EXPECT_EQ(list.Image(0)->At(5, 5), 0xFFFF0000u);
  EXPECT_EQ(list.Add(*bitmap, std::nullopt), 1);
  EXPECT_EQ(list.Image(1)->At(0, 0), 0xFFFFFFFFu);
  Bitmap small;
  small.width = small.height = 8;
  small.pixels.resize(64);
  // An image of another size is refused with -1 and takes no index, so the count stays at 2.
  EXPECT_EQ(list.Add(small, std::nullopt), -1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Image(2), nullptr);
}

}  // namespace
}  // namespace ruvex
