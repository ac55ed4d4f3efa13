/*
 * Checks the drawing calls and the PNG writer by looking at pixels of small canvases. The drawing
 * tests start from a canvas of one known colour, draw, and then compare single pixels or count
 * those that no longer match the background. The fixture supplies a font and a scratch directory;
 * the PNG written there is decoded with libpng, so the writer is not judged by its own code.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ruvex {
namespace {

namespace fs = std::filesystem;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};

class RasterTest : public ::testing::Test {
 protected:
  // Fonts are reset before the handle is made and again after its last use, so tests do not share
  // them. The process id keeps the directories of test processes running at once apart.
  void SetUp() override {
    ResetFonts();
    dir_ = fs::temp_directory_path() / ("ruvex-raster-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    FontDescription d;
    d.height = -14;
    d.weight = 400;
    d.faceName = u"DejaVu Sans";
    font_ = CreateFontFromDescription(d);
  }
  void TearDown() override {
    ResetFonts();
    fs::remove_all(dir_);
  }

  // Compares whole Rgba values, so a faint antialiased pixel counts as much as a solid one. Right
  // and bottom are exclusive: {0, 0, 3, 30} covers columns 0 to 2.
  static int CountDiffering(const Canvas& canvas, const PixelRect& r, Rgba background) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) count += !(PixelAt(canvas, x, y) == background);
    }
    return count;
  }

  fs::path dir_;
  FontHandle font_ = kNoFont;
};

TEST_F(RasterTest, PngReadsBackWithTheSizeAndTheText) {
  Canvas canvas = MakeCanvas(120, 30, kWhite);
  int width = DrawTextLine(canvas, font_, u"Harbour", 4, 6, kBlack, {0, 0, 120, 30});
  EXPECT_EQ(width, MeasureTextWidth(font_, u"Harbour"));
  std::string path = (dir_ / "shot.png").string();
  ASSERT_EQ(WritePng(canvas, path), 1);
  EXPECT_FALSE(fs::exists(path + ".partial"));

  png_image image{};
  // libpng needs the version before the first call, which then fills in width and height. The
  // format must be set before PNG_IMAGE_SIZE, which takes the bytes per pixel from it: 120 * 30 *
  // 4 = 14400.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 120u);
  EXPECT_EQ(image.height, 30u);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(pixels, canvas.pixels);

  // Some pixel of the text is dark, the corner away from it is background.
  int darkest = 255;
  for (size_t i = 0; i < pixels.size(); i += 4) darkest = std::min<int>(darkest, pixels[i]);
  EXPECT_LT(darkest, 64);
  EXPECT_EQ(pixels[(size_t(29) * 120 + 119) * 4], 255);
  // Ink stays within the text's extent.
  EXPECT_EQ(CountDiffering(canvas, {0, 0, 3, 30}, kWhite), 0);
  EXPECT_EQ(CountDiffering(canvas, {4 + width + 2, 0, 120, 30}, kWhite), 0);
  // Ink is sought from y 6 down for one line height: the y given to DrawTextLine is the top of the
  // line, not its baseline.
  EXPECT_GT(CountDiffering(canvas, {4, 6, 4 + width, 6 + FontLineHeight(font_)}, kWhite), 20);
}

TEST_F(RasterTest, TextIsClippedToItsRectangle) {
  const Canvas blank = MakeCanvas(100, 40, kWhite);
  Canvas full = blank;
  DrawTextLine(full, font_, u"Connect at Opera", 2, 10, kBlack, {0, 0, 100, 40});
  Canvas clipped = blank;
  const PixelRect clip{20, 14, 50, 22};
  DrawTextLine(clipped, font_, u"Connect at Opera", 2, 10, kBlack, clip);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      // Inside the clip each pixel must equal the unclipped drawing, so clipping may not shift or
      // re-blend the glyphs.
      ASSERT_EQ(PixelAt(clipped, x, y), inside ? PixelAt(full, x, y) : kWhite) << x << "," << y;
    }
  }
  // Without this the loop would also pass if no ink fell inside the clip.
  EXPECT_GT(CountDiffering(clipped, clip, kWhite), 0);

  // Text running off the canvas on every side draws what is on it.
  Canvas edge = blank;
  DrawTextLine(edge, font_, u"Walk to Harbour Square and beyond", -30, -5, kBlack, {-100, -100, 500, 500});
  DrawTextLine(edge, font_, u"Walk", 90, 35, kBlack, {-100, -100, 500, 500});
  EXPECT_GT(CountDiffering(edge, {0, 0, 100, 40}, kWhite), 0);
  // An empty or inverted clip draws nothing.
  Canvas none = blank;
  DrawTextLine(none, font_, u"Opera", 2, 10, kBlack, {50, 0, 20, 40});
  EXPECT_EQ(none.pixels, blank.pixels);
}

TEST_F(RasterTest, RectanglesFillFrameAndBlend) {
  Canvas canvas = MakeCanvas(20, 20, kWhite);
  // Edges 12 and 10 are exclusive and the 2-pixel border grows inwards: its sides are columns 2,
  // 3, 10 and 11, its top and bottom rows 3, 4, 8 and 9, which leaves columns 4 to 9 of rows 5 to
  // 7 white.
  FrameRect(canvas, {2, 3, 12, 10}, kRed, 2);
  struct Probe {
    int x, y;
    Rgba expected;
  };
  const Probe frame[] = {
      {2, 3, kRed},   {11, 9, kRed},   {3, 4, kRed},     {10, 8, kRed},   {6, 3, kRed},
      {4, 5, kWhite}, {9, 7, kWhite},  {1, 3, kWhite},   {12, 3, kWhite}, {2, 10, kWhite},
  };
  for (const Probe& p : frame) EXPECT_EQ(PixelAt(canvas, p.x, p.y), p.expected) << p.x << "," << p.y;

  // Half-transparent black over white gives mid grey; rectangles are clipped.
  FillRect(canvas, {15, -5, 40, 5}, {0, 0, 0, 128});
  // 255 * (255 - 128) / 255 = 127 for each colour; the alpha stays 255 because the canvas was
  // opaque.
  EXPECT_EQ(PixelAt(canvas, 19, 0), (Rgba{127, 127, 127, 255}));
  EXPECT_EQ(PixelAt(canvas, 14, 0), kWhite);
  EXPECT_EQ(PixelAt(canvas, 15, 5), kWhite);
  EXPECT_EQ(PixelAt(canvas, 20, 0), (Rgba{0, 0, 0, 0}));  // outside

  // Colour over a transparent canvas keeps its own colour.
  Canvas clear = MakeCanvas(2, 1, {0, 0, 0, 0});
  FillRect(clear, {0, 0, 1, 1}, {200, 100, 50, 128});
  // Weighting the colour by its alpha alone would store about 100, 50, 25 here.
  EXPECT_EQ(PixelAt(clear, 0, 0), (Rgba{200, 100, 50, 128}));
  EXPECT_EQ(PixelAt(clear, 1, 0), (Rgba{0, 0, 0, 0}));
}

TEST_F(RasterTest, ImagesBlendByTheirAlphaAndAreClipped) {
  Canvas canvas = MakeCanvas(10, 10, kWhite);
  // 2 x 2: opaque red, transparent, half blue, opaque green.
  const uint8_t image[] = {255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 128, 0, 255, 0, 255};
  DrawImage(canvas, 3, 4, image, 2, 2);
  EXPECT_EQ(PixelAt(canvas, 3, 4), kRed);
  EXPECT_EQ(PixelAt(canvas, 4, 4), kWhite);
  EXPECT_EQ(PixelAt(canvas, 3, 5), (Rgba{127, 127, 255, 255}));
  EXPECT_EQ(PixelAt(canvas, 4, 5), (Rgba{0, 255, 0, 255}));
  // Partly off the canvas: only the green corner lands, at (0, 0).
  DrawImage(canvas, -1, -1, image, 2, 2);
  EXPECT_EQ(PixelAt(canvas, 0, 0), (Rgba{0, 255, 0, 255}));
  // Three from the first image, whose transparent pixel left (4, 4) white, plus the one at (0, 0).
  EXPECT_EQ(CountDiffering(canvas, {0, 0, 10, 10}, kWhite), 4);
  DrawImage(canvas, 9, 9, image, 2, 2);
  EXPECT_EQ(PixelAt(canvas, 9, 9), kRed);
}

TEST_F(RasterTest, PngRefusalsLeaveFilesAlone) {
  std::string path = (dir_ / "kept.png").string();
  std::ofstream(path) << "previous";
  EXPECT_EQ(WritePng(Canvas{}, path), 0);
  EXPECT_EQ(WritePng(MakeCanvas(0, 5, kWhite), path), 0);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
  EXPECT_EQ(WritePng(MakeCanvas(4, 4, kWhite), (dir_ / "no-such-dir" / "x.png").string()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "no-such-dir"));
  // A negative side makes an empty canvas.
  Canvas big = MakeCanvas(-3, 1, kWhite);
  EXPECT_EQ(big.width, 0);
  EXPECT_TRUE(big.pixels.empty());
}

}  // namespace
}  // namespace ruvex
