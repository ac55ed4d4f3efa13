// The line images: the fixed pictures drawn here, the coloured discs and
// tracks made from their 822-byte templates, the line-row image and the
// place-of-interest stars.
#include "stations/line_images.h"

#include <unicode/uchar.h>

#include <optional>

#include "network/network.h"
#include "network/service.h"
#include "resources/template_helpers.h"
#include "shell/settings.h"

namespace ruvex {

// Pictures are found by position: the fixed ones, the group pictures, one disc per public line,
// then one track per public line.
ImageList lineImages{16, 16};
// One past the last disc, which is also where the tracks begin: the disc of public line n is at
// kFirstDiscImage + n, its track at lineColourImagesEnd + n.
int lineColourImagesEnd = kFirstDiscImage;
ImageList trackImages{16, 17};

namespace {

using resource::Canvas;
using resource::DrawLine;
using resource::FillCircle;
using resource::FillRect;

// Pixels are 0xAARRGGBB, here with full alpha.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFD01818u;
constexpr uint32_t kBlue = 0xFF1840C8u;
constexpr uint32_t kTeal = 0xFF008080u;
constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kDark = 0xFF303030u;
constexpr uint32_t kBrown = 0xFF8A5A2Au;
constexpr Colour kMaskWhite{255, 255, 255};

Bitmap Blank(int height = 16) { return Canvas(16, height, kWhite); }

// Drops points outside the picture instead of writing past the pixel array. Pixels lie row by row
// from the top: (10, 5) in a 16-wide picture is index 90.
void Put(Bitmap& b, int x, int y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < b.width && y < b.height) b.pixels[size_t(y) * size_t(b.width) + size_t(x)] = colour;
}

Bitmap WithSymbol(Bitmap b, char32_t symbol) {
  b.symbol = symbol;
  return b;
}

// A five-pointed star: the points on a circle of radius 7, joined in the
// star's order, then the middle filled.
Bitmap Star(uint32_t colour) {
  Bitmap b = Blank();
  const int px[5] = {8, 14, 12, 4, 2};
  const int py[5] = {1, 6, 14, 14, 6};
  // Each stroke skips one point of the outline, the first going from (8, 1) to (12, 14); the final
  // 0 closes the star.
  const int order[6] = {0, 2, 4, 1, 3, 0};
  for (int i = 0; i < 5; ++i) DrawLine(b, px[order[i]], py[order[i]], px[order[i + 1]], py[order[i + 1]], 2, colour);
  FillCircle(b, 8, 9, 3, colour);
  return WithSymbol(b, U'★');
}

Bitmap Footprint() {
  Bitmap b = Blank();
  // Two soles, one ahead of the other, each with its toes.
  FillRect(b, 2, 7, 6, 14, kBlue);
  FillRect(b, 3, 5, 6, 7, kBlue);
  FillRect(b, 9, 3, 13, 10, kBlue);
  FillRect(b, 10, 1, 13, 3, kBlue);
  return WithSymbol(b, U'»');
}

Bitmap StationBar() {
  Bitmap b = Blank();
  FillRect(b, 2, 5, 14, 11, kRed);
  // FillRect leaves out its right and bottom edge, so the bar's last column is 13 and its last row
  // 10. Whitening the four corner pixels rounds it.
  for (int corner : {2, 13}) {
    Put(b, corner, 5, kWhite);
    Put(b, corner, 10, kWhite);
  }
  return WithSymbol(b, U'▬');
}

Bitmap TieTrack() {
  Bitmap b = Blank();
  // Ties two pixels wide with a gap of one, at x = 1, 4, 7, 10 and 13. The rails are drawn
  // afterwards so that they run unbroken across them.
  for (int x = 1; x < 15; x += 3) FillRect(b, x, 4, x + 2, 12, kRed);
  FillRect(b, 0, 6, 16, 7, kDark);
  FillRect(b, 0, 9, 16, 10, kDark);
  return WithSymbol(b, U'═');
}

Bitmap ContactCard() {
  Bitmap b = Blank();
  FillRect(b, 1, 3, 15, 13, kBrown);
  FillRect(b, 2, 4, 14, 12, 0xFFF2E6C8u);
  FillCircle(b, 5, 7, 2, kBrown);
  FillRect(b, 8, 6, 13, 7, kBrown);
  FillRect(b, 8, 9, 13, 10, kBrown);
  return WithSymbol(b, U'▭');
}

Bitmap EmptySquare() {
  Bitmap b = Blank();
  FillRect(b, 3, 3, 13, 13, kBlue);
  FillRect(b, 5, 5, 11, 11, kWhite);
  return WithSymbol(b, U'□');
}

Bitmap Cross() {
  Bitmap b = Blank();
  DrawLine(b, 3, 3, 12, 12, 2, kRed);
  DrawLine(b, 12, 3, 3, 12, 2, kRed);
  return WithSymbol(b, U'✕');
}

Bitmap House() {
  Bitmap b = Blank();
  // The roof widens by one pixel on both sides per row, from 2 pixels at y = 2 to 12 at y = 7, one
  // more on either side than the walls below.
  for (int y = 2; y < 8; ++y) FillRect(b, 8 - (y - 1), y, 8 + (y - 1), y + 1, kRed);
  FillRect(b, 3, 8, 13, 15, kBrown);
  FillRect(b, 7, 10, 9, 15, kWhite);
  return WithSymbol(b, U'⌂');
}

Bitmap Office() {
  Bitmap b = Blank();
  FillRect(b, 3, 1, 13, 16, kGrey);
  for (int y = 3; y < 14; y += 3)
    for (int x = 5; x < 12; x += 3) FillRect(b, x, y, x + 2, y + 2, 0xFFBFD8F0u);
  return WithSymbol(b, U'▥');
}

// The group pictures, digit 0 .. 6.
Bitmap GroupPicture(int digit, int height) {
  Bitmap b = Blank(height);
  switch (digit) {
    case 0:  // subway car, seen from the front
      FillRect(b, 3, 1, 13, 13, kBlue);
      FillRect(b, 5, 3, 11, 7, kWhite);
      Put(b, 5, 10, kWhite), Put(b, 10, 10, kWhite);
      FillRect(b, 4, 13, 6, 15, kDark), FillRect(b, 10, 13, 12, 15, kDark);
      break;
    case 1:  // locomotive
      FillRect(b, 1, 6, 12, 12, kDark);
      FillRect(b, 9, 2, 14, 12, kDark);
      FillRect(b, 10, 3, 13, 6, kWhite);
      FillRect(b, 3, 3, 5, 6, kDark);
      FillCircle(b, 4, 13, 2, kGrey), FillCircle(b, 11, 13, 2, kGrey);
      break;
    case 2:  // tram under its wire
      DrawLine(b, 8, 0, 8, 3, 1, kDark);
      FillRect(b, 2, 3, 14, 13, kRed);
      FillRect(b, 3, 5, 7, 8, kWhite), FillRect(b, 9, 5, 13, 8, kWhite);
      FillRect(b, 3, 13, 5, 15, kDark), FillRect(b, 11, 13, 13, 15, kDark);
      break;
    case 3:  // bus
      FillRect(b, 1, 3, 15, 12, 0xFFE0A000u);
      FillRect(b, 2, 4, 14, 7, kWhite);
      FillCircle(b, 4, 12, 2, kDark), FillCircle(b, 12, 12, 2, kDark);
      break;
    case 4:  // trolleybus with its two poles
      DrawLine(b, 4, 0, 7, 4, 1, kDark), DrawLine(b, 8, 0, 11, 4, 1, kDark);
      FillRect(b, 1, 4, 15, 12, 0xFF109040u);
      FillRect(b, 2, 5, 14, 8, kWhite);
      FillCircle(b, 4, 12, 2, kDark), FillCircle(b, 12, 12, 2, kDark);
      break;
    case 5:  // cable car hanging from its rope
      DrawLine(b, 0, 2, 15, 0, 1, kDark);
      DrawLine(b, 8, 1, 8, 5, 1, kDark);
      FillRect(b, 3, 5, 13, 14, kRed);
      FillRect(b, 4, 7, 12, 10, kWhite);
      break;
    default:  // boat on the water
      FillRect(b, 7, 2, 8, 9, kDark);
      for (int y = 3; y < 9; ++y) FillRect(b, 8, y, 8 + (y - 2), y + 1, 0xFFC0C0C0u);
      for (int y = 9; y < 13; ++y) FillRect(b, 1 + (y - 9), y, 15 - (y - 9), y + 1, kBrown);
      FillRect(b, 0, 14, 16, 15, kBlue);
      break;
  }
  b.symbol = U'■';
  return b;
}

// Writes a little-endian number into a bitmap file's header.
void Le(LineBitmapBytes& b, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A white 16 x 16 bitmap file whose placeholder pixels `ink` says.
template <class Ink>
LineBitmapBytes MakeTemplate(Ink ink) {
  // The file is a 54-byte header and 16 rows of 48 bytes, 54 + 768 = 822. A row of 48 bytes is
  // already a multiple of four, so no padding is needed.
  LineBitmapBytes b{};
  b[0] = 'B', b[1] = 'M';
  Le(b, 2, kLineBitmapSize, 4);
  Le(b, 10, 54, 4);
  Le(b, 14, 40, 4);
  Le(b, 18, 16, 4);
  Le(b, 22, 16, 4);  // positive: bottom-up
  Le(b, 26, 1, 2);
  Le(b, 28, 24, 2);
  Le(b, 34, 768, 4);
  for (int y = 0; y < 16; ++y) {
    // Picture row 0 is stored last, at 54 + 15 * 48 = 774, and row 15 first, at 54.
    const size_t row = 54 + size_t(15 - y) * 48;  // bottom-up
    for (int x = 0; x < 16; ++x) {
      const size_t p = row + size_t(x) * 3;
      const bool placeholder = ink(x, y);
      // ColourLineBitmap recognises a placeholder pixel by this 0x80 in its first byte; the white
      // pixels and the header must not contain that value.
      b[p] = placeholder ? 0x80 : 0xFF;      // blue
      b[p + 1] = placeholder ? 0x80 : 0xFF;  // green
      b[p + 2] = placeholder ? 0x00 : 0xFF;  // red
    }
  }
  return b;
}

// The colour record of public line n: the first record from index n on
// whose LineNumber is at least n.
std::optional<Colour> PublicLineColour(int n) {
  // With LineNumbers 0, 0, 1, 1, 2 and n = 1 the search starts at record 1, passes it and takes
  // record 2. If no record has number n, the next higher one supplies the colour.
  for (int k = n < 0 ? 0 : n; k < net.lineCount; ++k)
    if (net.lines[k].lineNumber >= n) return Colour{net.lines[k].red, net.lines[k].green, net.lines[k].blue};
  return std::nullopt;
}

// Maps one UTF-16 unit at a time, so the length never changes and characters stored as surrogate
// pairs stay as they are.
WideText UpperCase(WideView text) {
  WideText out(text);
  for (char16_t& c : out) c = char16_t(u_toupper(c));
  return out;
}

// A failed decode still yields a picture, because a skipped one would shift the index of every
// image added after it.
Bitmap DecodeOrBlank(const LineBitmapBytes& bytes) {
  std::optional<Bitmap> b = DecodeBmp(bytes);
  return b ? *b : Blank();
}

}  // namespace

const LineBitmapBytes& DiscTemplate() {
  // Built on the first call and kept, so the returned reference stays valid. The disc covers rows
  // 4 to 11, centred between columns 7 and 8: width 4 in row 4 gives x = 6 to 9.
  static const LineBitmapBytes bytes = MakeTemplate([](int x, int y) {
    static const int widths[8] = {4, 6, 8, 8, 8, 8, 6, 4};
    if (y < 4 || y > 11) return false;
    const int half = widths[y - 4] / 2;
    return x >= 8 - half && x < 8 + half;
  });
  return bytes;
}

const LineBitmapBytes& TrackTemplate() {
  static const LineBitmapBytes bytes = MakeTemplate([](int x, int y) {
    // Two ladders, at columns 2 to 5 and 10 to 13. Even rows are full rungs, odd rows have only
    // the two outer rails.
    for (int ladder : {2, 10}) {
      if (x < ladder || x > ladder + 3) continue;
      return y % 2 == 0 || x == ladder || x == ladder + 3;
    }
    return false;
  });
  return bytes;
}

// Works on a copy, so the shared template keeps its placeholders for the next line. Without
// network colours, or without a record for the line, the copy comes back in the placeholder
// colour.
LineBitmapBytes ColourLineBitmap(const LineBitmapBytes& pattern, int publicLine) {
  LineBitmapBytes b = pattern;
  if (net.hasColours != 1) return b;
  const std::optional<Colour> colour = PublicLineColour(publicLine);
  if (!colour) return b;
  // The scan may start in the header because the templates have no 0x80 there. For red 200, green
  // 16, blue 32 the bytes 80 80 00 become 20 10 C8.
  for (size_t i = 0; i + 3 <= b.size(); ++i) {
    if (b[i] != 0x80) continue;
    b[i] = colour->blue;
    b[i + 1] = colour->green;
    b[i + 2] = colour->red;
    // Steps over the pixel just written; otherwise a green or red of 0x80 in the line's own colour
    // would be taken for another placeholder.
    i += 2;
  }
  return b;
}

// Takes line count and colours from `net` as they are now, so it has to run again when another
// network is opened. With 5 public lines the discs take kFirstDiscImage to kFirstDiscImage + 4 and
// the tracks the next five places.
void BuildLineImages() {
  lineColourImagesEnd = kFirstDiscImage + net.lineNumberCount;
  lineImages = ImageList(16, 16);
  // The order here fixes the image numbers used elsewhere; a picture inserted in the middle
  // renumbers those after it.
  const Bitmap fixed[kFirstGroupImage] = {
      Footprint(),   StationBar(), WithSymbol(Blank(), U' '), Star(kTeal), TieTrack(), Star(kRed),
      ContactCard(), EmptySquare(), Cross(),                  WithSymbol(Blank(), U' '), House(), Office()};
  for (const Bitmap& b : fixed) lineImages.Add(b, kMaskWhite);
  for (int digit = 0; digit < kGroupPictureCount; ++digit) lineImages.Add(GroupPicture(digit, 16), kMaskWhite);
  for (int n = 0; n < net.lineNumberCount; ++n) {
    Bitmap disc = DecodeOrBlank(ColourLineBitmap(DiscTemplate(), n));
    disc.symbol = U'●';
    lineImages.Add(disc, kMaskWhite);
  }
  for (int n = 0; n < net.lineNumberCount; ++n) {
    Bitmap track = DecodeOrBlank(ColourLineBitmap(TrackTemplate(), n));
    track.symbol = U'‖';
    lineImages.Add(track, kMaskWhite);
  }
}

// Empties the whole list, fixed pictures included, until BuildLineImages fills it again.
void ResetLineImages() {
  lineImages = ImageList(16, 16);
  lineColourImagesEnd = kFirstDiscImage;
}

// Walks the records that share public line n and picks one image for the row. With LineNumbers 0,
// 0, 1, 1, 2 and n = 1, first is 2 and next becomes 4. This relies on the records being in
// ascending LineNumber order.
LineRowImageResult LineRowImage(int n) {
  LineRowImageResult result;
  int k = n < 0 ? 0 : n;
  while (k < net.lineCount && net.lines[k].lineNumber < n) ++k;
  const int first = k;
  enum { None, Runs, Closed } status = None;
  for (; k < net.lineCount && net.lines[k].lineNumber <= n; ++k) {
    if (IsLineInService(LineId(uint8_t(k)))) status = Runs;
    // Within one record closed overrides in service; across records the last one that sets a
    // status decides.
    if (size_t(k) < net.lineStates.size() && net.lineStates[k] == kLineClosed) status = Closed;
  }
  // Set before the early return, so the caller can go on to the following line even when this one
  // gets no image.
  result.next = k;
  // A LineNumber beyond the announced public lines has no disc.
  if (n < 0 || n >= net.lineNumberCount) return result;
  // A closed line shows the closed image if its first record is in service, otherwise the
  // not-running one. With no status at all the result keeps its default image.
  if (status == Runs) result.image = kFirstDiscImage + n;
  else if (status == Closed)
    result.image = first < net.lineCount && IsLineInService(LineId(uint8_t(first))) ? kClosedImage : kNotRunningImage;
  return result;
}

int SiteImage(int site, int plain, int marked) {
  if (site < 0 || net.siteNameOffsets.empty() || site >= int(net.siteNameOffsets.size())) return plain;
  const std::optional<WideText> name = SiteName(site);
  if (!name) return plain;
  // Both sides are upper-cased, so the filter "muse" marks "Museum". An empty filter is found in
  // any name and marks every named site.
  return UpperCase(*name).find(UpperCase(siteFilter)) != WideText::npos ? marked : plain;
}

int StationSiteImage(int station, int plain, int marked) {
  // The first site listed for the station decides; further sites at the same station are not
  // looked at.
  for (int i = 0; i < net.siteCount && i < int(net.siteStations.size()); ++i)
    if (net.siteStations[size_t(i)] == station) return SiteImage(i, plain, marked);
  return plain;
}

void BuildTrackImages() {
  trackImages = ImageList(16, 17);
  // The track runs down the middle, columns 7 and 8.
  auto track = [](int top, int bottom) {
    Bitmap b = Blank(17);
    FillRect(b, 7, top, 9, bottom, kBlue);
    return b;
  };
  auto arrowDownRight = [](Bitmap& b) {
    FillRect(b, 12, 4, 13, 11, kDark);
    // The head grows upwards from its tip: 1 pixel in row 10, 3 in row 9, 5 in row 8. arrowUpLeft
    // mirrors this, with its tip in row 6.
    for (int i = 0; i < 3; ++i) FillRect(b, 12 - i, 10 - i, 13 + i, 11 - i, kDark);
  };
  auto arrowUpLeft = [](Bitmap& b) {
    FillRect(b, 3, 6, 4, 13, kDark);
    for (int i = 0; i < 3; ++i) FillRect(b, 3 - i, 6 + i, 4 + i, 7 + i, kDark);
  };
  auto square = [](Bitmap b) {
    // Drawn on a copy, so the same base picture can be listed both with and without the square.
    FillRect(b, 6, 6, 10, 10, kRed);
    return b;
  };
  auto disc = [&](bool first) {
    // The first stop's track runs from the disc to the bottom edge, the last stop's from the top
    // edge to the disc.
    Bitmap b = first ? track(8, 17) : track(0, 9);
    FillCircle(b, 8, 8, 5, kBlue);
    return b;
  };
  Bitmap down = track(0, 17);
  arrowDownRight(down);
  Bitmap both = track(0, 17);
  arrowDownRight(both);
  arrowUpLeft(both);
  Bitmap up = track(0, 17);
  arrowUpLeft(up);
  // Positions matter here as well: up to index 9 the plain picture is even and its variant with
  // the square follows at the odd index; the blank is 10.
  const std::pair<Bitmap, char32_t> pictures[] = {
      {down, U'↓'},        {square(down), U'⇓'}, {both, U'↕'},
      {square(both), U'⇕'}, {up, U'↑'},           {square(up), U'⇑'},
      {disc(true), U'●'},   {square(disc(true)), U'◉'},
      {disc(false), U'●'},  {square(disc(false)), U'◉'},
      {Blank(17), U' '}};
  for (const auto& [b, symbol] : pictures) trackImages.Add(WithSymbol(b, symbol), kMaskWhite);
  for (int digit = 0; digit < kGroupPictureCount; ++digit) trackImages.Add(GroupPicture(digit, 17), kMaskWhite);
  Bitmap house = House();
  // House draws 16 rows, but this list holds 17. Height and pixel array grow together, and the 16
  // pixels appended at the end form a white bottom row.
  house.height = 17;
  house.pixels.resize(16 * 17, kWhite);
  Bitmap office = Office();
  office.height = 17;
  office.pixels.resize(16 * 17, kWhite);
  trackImages.Add(house, kMaskWhite);
  trackImages.Add(office, kMaskWhite);
}

}  // namespace ruvex
