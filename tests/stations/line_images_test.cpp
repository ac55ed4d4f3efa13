// The line images: the bytes of the coloured templates, the image list built
// after a load, the image of a line row by service and closure, and the
// stars of places of interest.
#include "stations/line_images.h"

#include <gtest/gtest.h>

#include "../network/fixture.h"
#include "network/network.h"
#include "network/service.h"
#include "shell/settings.h"

namespace ruvex {
namespace {

// Line 0 has two records of different colours, line 1 one; the second
// record of line 0 runs only on weekday mornings.
constexpr const char* kColoured = R"toml(
[network]
title = "Colours"

[[line]]
name = "Red"
ride = "1m"
colour = "#C81E28"
stations = ["A", "B", "C"]

[[line]]
id = "Red-2"
name = "Red"
ride = "1m"
colour = "#00FF00"
service = ["Mon-Fri 6-9"]
stations = ["C", "D"]

[[line]]
name = "Blue"
ride = "1m"
colour = [20, 90, 200]
stations = ["A", "E"]
)toml";

constexpr const char* kUncoloured = R"toml(
[network]
title = "Plain"

[[line]]
name = "One"
ride = "1m"
stations = ["A", "B"]
)toml";

class LineImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetNetwork();
    ResetLineImages();
    selectedDay = 0;
    selectedHour = 7;
  }
  void TearDown() override {
    ResetNetwork();
    ResetLineImages();
    siteFilter = u"No entry fee";
  }
};

// The pixel at (x, y) from the top of a 16 x 16 bottom-up bitmap file, as
// blue, green, red.
std::array<uint8_t, 3> PixelAt(const LineBitmapBytes& b, int x, int y) {
  const size_t p = 54 + size_t(15 - y) * 48 + size_t(x) * 3;
  return {b[p], b[p + 1], b[p + 2]};
}

uint32_t Le32(const LineBitmapBytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(LineImagesTest, DiscTemplateIsAWhiteBitmapFileWithTheTealCircle) {
  const LineBitmapBytes& disc = DiscTemplate();
  EXPECT_EQ(disc[0], 'B');
  EXPECT_EQ(disc[1], 'M');
  EXPECT_EQ(Le32(disc, 2), 822u);
  EXPECT_EQ(Le32(disc, 10), 54u);  // no palette
  EXPECT_EQ(Le32(disc, 14), 40u);
  EXPECT_EQ(Le32(disc, 18), 16u);
  EXPECT_EQ(int32_t(Le32(disc, 22)), 16);  // bottom-up
  EXPECT_EQ(disc[28], 24);
  const int widths[8] = {4, 6, 8, 8, 8, 8, 6, 4};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inside = y >= 4 && y <= 11 && x >= 8 - widths[y - 4] / 2 && x < 8 + widths[y - 4] / 2;
      const std::array<uint8_t, 3> expected =
          inside ? std::array<uint8_t, 3>{0x80, 0x80, 0x00} : std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF};
      EXPECT_EQ(PixelAt(disc, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(LineImagesTest, TrackTemplateHasTwoLaddersSolidOnEveryOtherRow) {
  const LineBitmapBytes& track = TrackTemplate();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      bool inside = false;
      for (int ladder : {2, 10}) {
        if (x >= ladder && x <= ladder + 3) inside = y % 2 == 0 || x == ladder || x == ladder + 3;
      }
      EXPECT_EQ(PixelAt(track, x, y)[2] == 0x00, inside) << x << "," << y;
    }
  }
}

TEST_F(LineImagesTest, ColouringReplacesEveryPlaceholderByTheLinesBytes) {
  ASSERT_TRUE(fixture::LoadFixture(kColoured));
  ASSERT_EQ(net.hasColours, 1);
  // Public line 0 takes the colour of its first record, public line 1 that
  // of the first record from index 1 on whose number is at least 1.
  const struct {
    int line;
    std::array<uint8_t, 3> bgr;
  } cases[] = {{0, {0x28, 0x1E, 0xC8}}, {1, {200, 90, 20}}};
  for (const auto& c : cases) {
    const LineBitmapBytes& pattern = DiscTemplate();
    const LineBitmapBytes coloured = ColourLineBitmap(pattern, c.line);
    int replaced = 0;
    for (size_t i = 0; i < 54; ++i) EXPECT_EQ(coloured[i], pattern[i]) << "header byte " << i;
    for (size_t p = 54; p < coloured.size(); p += 3) {
      const bool placeholder = pattern[p] == 0x80 && pattern[p + 1] == 0x80 && pattern[p + 2] == 0x00;
      const std::array<uint8_t, 3> got{coloured[p], coloured[p + 1], coloured[p + 2]};
      if (placeholder) {
        ++replaced;
        EXPECT_EQ(got, c.bgr) << "line " << c.line << " byte " << p;
      } else {
        EXPECT_EQ(got, (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
      }
    }
    EXPECT_EQ(replaced, 4 + 6 + 8 * 4 + 6 + 4);
  }
}

TEST_F(LineImagesTest, WithoutLineColoursTheTemplatesStayTeal) {
  ASSERT_TRUE(fixture::LoadFixture(kUncoloured));
  EXPECT_EQ(ColourLineBitmap(DiscTemplate(), 0), DiscTemplate());
  EXPECT_EQ(ColourLineBitmap(TrackTemplate(), 0), TrackTemplate());
  BuildLineImages();
  const Bitmap* disc = lineImages.Image(kFirstDiscImage);
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->At(8, 8), 0xFF008080u);
}

TEST_F(LineImagesTest, TheListHoldsTheFixedPicturesThenADiscAndATrackPerPublicLine) {
  ASSERT_TRUE(fixture::LoadFixture(kColoured));
  BuildLineImages();
  ASSERT_EQ(net.lineNumberCount, 2);
  EXPECT_EQ(lineColourImagesEnd, 21);
  ASSERT_EQ(lineImages.Count(), 19 + 2 * 2);
  // White is the mask: the corners of a disc are transparent, its middle
  // has the line's colour; the track of line 1 follows the discs.
  const Bitmap* disc = lineImages.Image(kFirstDiscImage);
  EXPECT_EQ(disc->At(0, 0) >> 24, 0u);
  EXPECT_EQ(disc->At(8, 8), 0xFFC81E28u);
  const Bitmap* track = lineImages.Image(lineColourImagesEnd + 1);
  EXPECT_EQ(track->At(2, 0), 0xFF145AC8u);
  EXPECT_EQ(track->At(7, 0) >> 24, 0u);
  // The fixed pictures differ from each other, except the two blanks.
  for (int i = 0; i < kFixedImageCount; ++i) {
    for (int j = i + 1; j < kFixedImageCount; ++j) {
      if (!(i == kBlankImage && j == kSpareBlankImage)) {
        EXPECT_NE(lineImages.Image(i)->pixels, lineImages.Image(j)->pixels) << i << " " << j;
      }
    }
  }
  // A reload with fewer lines rebuilds the list.
  ASSERT_TRUE(fixture::LoadFixture(kUncoloured));
  BuildLineImages();
  EXPECT_EQ(lineImages.Count(), 19 + 2);
  EXPECT_EQ(lineColourImagesEnd, 20);
}

TEST_F(LineImagesTest, LineRowImageFollowsServiceAndClosures) {
  ASSERT_TRUE(fixture::LoadFixture(kColoured));
  const int disc = kFirstDiscImage;
  struct Case {
    const char* what;
    int hour;
    std::vector<uint8_t> states;  // per record
    int line;
    int image;
  };
  const Case cases[] = {
      {"all open, all running", 7, {1, 1, 1}, 0, disc},
      {"second record not running: the first decides", 12, {1, 1, 1}, 0, disc},
      {"first record closed, second running and open: the later record wins", 7, {0, 1, 1}, 0, disc},
      {"second record closed while the first runs: empty square", 12, {1, 0, 1}, 0, kClosedImage},
      {"both closed", 7, {0, 0, 1}, 0, kClosedImage},
      {"line 1 closed", 7, {1, 1, 0}, 1, kClosedImage},
      {"line 1 open", 7, {1, 1, 1}, 1, disc + 1},
  };
  for (const Case& c : cases) {
    selectedHour = uint8_t(c.hour);
    net.lineStates = c.states;
    EXPECT_EQ(LineRowImage(c.line).image, c.image) << c.what;
  }
  net.lineStates = {1, 1, 1};
  EXPECT_EQ(LineRowImage(0).next, 2);
  EXPECT_EQ(LineRowImage(1).next, 3);
  // A public line beyond the network has no disc.
  EXPECT_EQ(LineRowImage(7).image, kNotRunningImage);
}

TEST_F(LineImagesTest, ClosedLineWhoseFirstRecordDoesNotRunShowsTheCross) {
  ASSERT_TRUE(fixture::LoadFixture(R"toml(
[network]
title = "Night"

[[line]]
name = "N"
ride = "1m"
service = ["Mon-Sun 0-5"]
stations = ["A", "B"]
)toml"));
  selectedHour = 12;
  EXPECT_EQ(LineRowImage(0).image, kNotRunningImage);
  net.lineStates = {kLineClosed};
  EXPECT_EQ(LineRowImage(0).image, kNotRunningImage);
  selectedHour = 2;
  EXPECT_EQ(LineRowImage(0).image, kClosedImage);
}

TEST_F(LineImagesTest, SiteStarsFollowTheFilter) {
  ASSERT_TRUE(fixture::LoadFixture(R"toml(
[network]
title = "Sites"

[[line]]
name = "L"
ride = "1m"
stations = ["A", "B", "C"]

[[site]]
station = "A"
name = "Museum (no entry fee)"

[[site]]
station = "B"
name = "Museum"

[[site]]
station = "C"
)toml"));
  const struct {
    const char16_t* filter;
    int a, b, c;
  } cases[] = {{u"No entry fee", 5, 3, 3}, {u"", 5, 5, 3}, {u"MUSEUM", 5, 5, 3}, {u"zoo", 3, 3, 3}};
  for (const auto& c : cases) {
    siteFilter = c.filter;
    EXPECT_EQ(SiteImage(0, 3, 5), c.a);
    EXPECT_EQ(SiteImage(1, 3, 5), c.b);
    EXPECT_EQ(SiteImage(2, 3, 5), c.c);
    EXPECT_EQ(StationSiteImage(net.siteStations[1], 3, 5), c.b);
  }
  EXPECT_EQ(SiteImage(-1, 3, 5), 3);
  EXPECT_EQ(SiteImage(9, 3, 5), 3);
  EXPECT_EQ(StationSiteImage(-1, 3, 5), 3);
}

}  // namespace
}  // namespace ruvex
