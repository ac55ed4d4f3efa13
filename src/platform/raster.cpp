// The raster canvas: straight-alpha RGBA blending, text from the coverage
// masks of the font layer, PNG output encoded with libpng and written by the
// file store's writer.
#include "platform/raster.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/file_store.h"

namespace ruvex {
namespace {

// Blends the colour over one pixel with coverage 0..255 on top of its alpha.
void Blend(Canvas& canvas, int x, int y, Rgba colour, int coverage) {
  // The product is rounded to the nearest step of 255, so alpha 128 at coverage 128 gives (16384 +
  // 127) / 255 = 64.
  int alpha = (colour.a * coverage + 127) / 255;
  if (alpha == 0) return;
  // Nothing here checks x and y. The callers clip to the canvas first, and a position outside it
  // would index beyond the buffer.
  uint8_t* p = &canvas.pixels[(size_t(y) * canvas.width + x) * 4];
  if (alpha == 255) {
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = 255;
    return;
  }
  int targetAlpha = p[3];
  // The result's alpha is the colour's alpha plus the target's remaining share. With 128 over 128,
  // the share is (128 * 127 + 127) / 255 = 64 and the sum is 192.
  int outAlpha = alpha + (targetAlpha * (255 - alpha) + 127) / 255;
  if (outAlpha == 0) return;
  // The target shows through by its own alpha times what the colour leaves.
  int targetWeight = (targetAlpha * (255 - alpha) + 127) / 255;
  auto over = [&](int source, int target) {
    // The two weights add up to outAlpha, so the quotient stays within 0..255. With weights 128
    // and 64, source 200 over target 100 gives (25600 + 6400 + 96) / 192 = 167. Dividing by
    // outAlpha keeps the stored colour unpremultiplied.
    return uint8_t((source * alpha + target * targetWeight + outAlpha / 2) / outAlpha);
  };
  p[0] = over(colour.r, p[0]);
  p[1] = over(colour.g, p[1]);
  p[2] = over(colour.b, p[2]);
  p[3] = uint8_t(std::min(outAlpha, 255));
}

// The part of the rectangle on the canvas.
PixelRect OnCanvas(const Canvas& canvas, const PixelRect& rect) {
  // A rectangle wholly outside comes back with its edges crossed, for example left 20 and right 10
  // on a canvas 10 wide. The drawing loops then run zero times, so callers need no separate test.
  return {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, canvas.width),
          std::min(rect.bottom, canvas.height)};
}

}  // namespace

Canvas MakeCanvas(int width, int height, Rgba background) {
  Canvas canvas;
  // A negative side becomes 0 and leaves an empty buffer, on which the drawing functions do
  // nothing because their clipping admits no pixel.
  canvas.width = std::clamp(width, 0, kMaxCanvasSide);
  canvas.height = std::clamp(height, 0, kMaxCanvasSide);
  canvas.pixels.resize(size_t(canvas.width) * canvas.height * 4);
  for (size_t i = 0; i < canvas.pixels.size(); i += 4) {
    canvas.pixels[i] = background.r;
    canvas.pixels[i + 1] = background.g;
    canvas.pixels[i + 2] = background.b;
    canvas.pixels[i + 3] = background.a;
  }
  return canvas;
}

Rgba PixelAt(const Canvas& canvas, int x, int y) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return {0, 0, 0, 0};
  const uint8_t* p = &canvas.pixels[(size_t(y) * canvas.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void FillRect(Canvas& canvas, const PixelRect& rect, Rgba colour) {
  PixelRect r = OnCanvas(canvas, rect);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) Blend(canvas, x, y, colour, 255);
  }
}

void FrameRect(Canvas& canvas, const PixelRect& rect, Rgba colour, int thickness) {
  if (thickness <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  // The border is at most half the shorter side, rounded up, so the strips stay inside the
  // rectangle. A rectangle 5 wide and 9 high with thickness 4 gets min(4, 3, 5) = 3.
  int t = std::min({thickness, (rect.right - rect.left + 1) / 2, (rect.bottom - rect.top + 1) / 2});
  FillRect(canvas, {rect.left, rect.top, rect.right, rect.top + t}, colour);
  FillRect(canvas, {rect.left, rect.bottom - t, rect.right, rect.bottom}, colour);
  // The side strips skip the rows of the top and bottom strips. Covering those rows again would
  // blend a translucent colour there a second time.
  FillRect(canvas, {rect.left, rect.top + t, rect.left + t, rect.bottom - t}, colour);
  FillRect(canvas, {rect.right - t, rect.top + t, rect.right, rect.bottom - t}, colour);
}

int DrawTextLine(Canvas& canvas, FontHandle font, WideView text, int x, int y, Rgba colour,
                 const PixelRect& clip) {
  TextMask mask = RenderTextMask(font, text);
  PixelRect r = OnCanvas(canvas, clip);
  // The mask is shifted so that its column originX lands on x. The sums are 64-bit because extreme
  // coordinates would overflow an int before the clip test could reject them.
  int64_t left = int64_t(x) - mask.originX;
  for (int row = 0; row < mask.height; ++row) {
    int64_t py = int64_t(y) + row;
    if (py < r.top || py >= r.bottom) continue;
    for (int col = 0; col < mask.width; ++col) {
      int64_t px = left + col;
      if (px < r.left || px >= r.right) continue;
      int coverage = mask.coverage[size_t(row) * mask.width + col];
      if (coverage) Blend(canvas, int(px), int(py), colour, coverage);
    }
  }
  // The width is that of the whole text, however much of it was clipped away.
  return MeasureTextWidth(font, text);
}

void DrawImage(Canvas& canvas, int x, int y, const uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) {
    int64_t py = int64_t(y) + row;
    if (py < 0 || py >= canvas.height) continue;
    for (int col = 0; col < width; ++col) {
      int64_t px = int64_t(x) + col;
      if (px < 0 || px >= canvas.width) continue;
      const uint8_t* s = rgba + (size_t(row) * width + col) * 4;
      // The image's own alpha is passed as the coverage of an opaque colour. Since (255 * a + 127)
      // / 255 is a, it reaches the blend unchanged.
      Blend(canvas, int(px), int(py), {s[0], s[1], s[2], 255}, s[3]);
    }
  }
}

int WritePng(const Canvas& canvas, const std::string& path, std::string* error) {
  std::string ignored;
  // Messages go through one reference, so the code below need not test whether the caller passed a
  // string. It is cleared first, so a success leaves no old text in it.
  std::string& why = error ? *error : ignored;
  why.clear();
  if (canvas.width <= 0 || canvas.height <= 0 || path.empty()) {
    why = path.empty() ? "no file name given" : path + ": the screen is empty";
    return 0;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(canvas.width);
  image.height = png_uint_32(canvas.height);
  image.format = PNG_FORMAT_RGBA;
  // Encoded in memory first, then handed to the one file writer.
  png_alloc_size_t size = 0;
  // With no buffer, libpng just reports the size needed. The row stride of 0 means tightly packed
  // rows, which is how Canvas stores them.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, canvas.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    why = path + ": the image cannot be encoded";
    return 0;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, canvas.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    why = path + ": the image cannot be encoded";
    return 0;
  }
  // The second call sets size to the number of bytes really written, and the buffer is cut to that
  // before it goes to the file.
  bytes.resize(size);
  return WriteHostFile(path, bytes, why) ? 1 : 0;
}

}  // namespace ruvex
