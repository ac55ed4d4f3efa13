// The screen in character cells: the mapping of pixels to cells (texts by
// alignment, clipping, wide characters, selection and caret, fills, icons),
// the glyphs of small images, the colour palettes, and the demo dialog with
// its menu and message box as the terminal shows them.
#include "app/terminal_cells.h"

#include <gtest/gtest.h>

#include "../platform/ui_fixture.h"
#include "platform/device.h"
#include "platform/message_host.h"
#include "network/network.h"
#include "stations/line_images.h"
#include "screen_demo.h"

namespace ruvex {
namespace {

using namespace screen_demo;

constexpr CellMetrics kTen{10, 20};  // cell centres at x = 5, 15, ... and y = 10, 30, ...

// A text whose line has its middle at pixel row `middle`.
ScreenItem TextItem(WideView text, int x, int middle, Rect box, TextAlign align = TextAlign::Left) {
  ScreenItem item;
  item.kind = ScreenItem::Kind::Text;
  item.text = WideText(text);
  item.font = SystemFont();
  item.x = x;
  item.y = middle - FontLineHeight(item.font) / 2;
  item.rect = box;
  item.align = align;
  return item;
}

CellGrid Render(std::vector<ScreenItem> items) {
  ScreenImage image;
  image.width = 200;
  image.height = 100;
  image.background = screen_colour::kWindow;
  image.items = std::move(items);
  return RenderCells(image, kTen);
}

std::u32string Cells(const CellGrid& grid, int row, int from, int count) {
  std::u32string out;
  for (int c = from; c < from + count; ++c) out += grid.At(c, row).ch;
  return out;
}

TEST(TerminalCellsTest, TextsLandInCellsByTheirAlignment) {
  const Rect all{0, 0, 200, 100};
  struct Case {
    const char* what;
    ScreenItem item;
    int row;
    int column;
    std::u32string shown;
  } cases[] = {
      {"left at its pixel", TextItem(u"abc", 25, 50, all), 2, 3, U"abc"},
      {"left at a cell edge", TextItem(u"abc", 14, 50, all), 2, 1, U"abc"},
      {"row by the line's middle", TextItem(u"abc", 0, 41, all), 2, 0, U"abc"},
      {"centred in its box", TextItem(u"abcd", 0, 50, {100, 0, 200, 100}, TextAlign::Centre), 2, 13, U"abcd"},
      {"right in its box", TextItem(u"xy", 0, 50, {0, 0, 150, 100}, TextAlign::Right), 2, 13, U"xy"},
      {"longer than a centred box", TextItem(u"abcdef", 0, 50, {40, 0, 80, 100}, TextAlign::Centre), 2, 4, U"abcd  "},
      {"clipped to its box", TextItem(u"abcdefgh", 20, 50, {0, 0, 50, 100}), 2, 2, U"abc  "},
      {"wide characters", TextItem(u"東京", 0, 70, all), 3, 0, U"東 京"},
  };
  for (const Case& c : cases) {
    CellGrid grid = Render({c.item});
    EXPECT_EQ(Cells(grid, c.row, c.column, int(c.shown.size())), c.shown) << c.what;
    if (c.column > 0) {
      EXPECT_EQ(grid.At(c.column - 1, c.row).ch, U' ') << c.what;
    }
  }
  CellGrid wide = Render({TextItem(u"東京", 0, 70, all)});
  EXPECT_TRUE(wide.At(1, 3).continuation);
  EXPECT_EQ(wide.RowText(3).substr(0, 6), "東京");
}

TEST(TerminalCellsTest, ATextOutsideItsBoxIsNotShown) {
  CellGrid grid = Render({TextItem(u"hidden", 0, 50, {0, 60, 200, 100}), TextItem(u"gone", 0, 150, {0, 0, 200, 200})});
  for (int r = 0; r < grid.rows(); ++r) EXPECT_EQ(grid.RowText(r), std::string(20, ' '));
}

TEST(TerminalCellsTest, FillsColourTheCellsWhoseCentresTheyCover) {
  ScreenItem fill;
  fill.kind = ScreenItem::Kind::Fill;
  fill.rect = {10, 20, 30, 60};  // centres x 15, 25 and y 30, 50
  fill.colour = kRed;
  ScreenItem text = TextItem(u"abcd", 0, 30, {0, 0, 200, 100});
  CellGrid grid = Render({text, fill});
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      bool inside = (c == 1 || c == 2) && (r == 1 || r == 2);
      EXPECT_EQ(grid.At(c, r).bg == kRed, inside) << c << "," << r;
    }
  }
  EXPECT_EQ(Cells(grid, 1, 0, 4), U"a  d");  // the fill covers what was under it
}

TEST(TerminalCellsTest, SelectionAndCaretOfAField) {
  ScreenItem hello = TextItem(u"hello", 0, 10, {0, 0, 60, 20});
  hello.selStart = 1;
  hello.selEnd = 3;
  hello.caret = 3;
  CellGrid grid = Render({hello});
  EXPECT_EQ(grid.At(0, 0).bg, screen_colour::kWindow);
  EXPECT_EQ(grid.At(1, 0).bg, screen_colour::kHighlight);
  EXPECT_EQ(grid.At(2, 0).fg, screen_colour::kHighlightText);
  EXPECT_EQ(grid.At(3, 0).bg, screen_colour::kWindow);
  ASSERT_TRUE(grid.cursor);
  EXPECT_EQ(*grid.cursor, (Point{3, 0}));

  // A caret past the end of the box scrolls the text by cells.
  ScreenItem longer = TextItem(u"abcdefghij", 0, 10, {0, 0, 60, 20});
  longer.caret = 10;
  grid = Render({longer});
  EXPECT_EQ(Cells(grid, 0, 0, 6), U"fghij ");
  EXPECT_EQ(*grid.cursor, (Point{5, 0}));
  // With the caret inside a field that scrolled in pixels, the cells start
  // at the box again.
  ScreenItem scrolled = TextItem(u"abcdefghij", -40, 10, {20, 0, 200, 20});
  scrolled.caret = 2;
  grid = Render({scrolled});
  EXPECT_EQ(Cells(grid, 0, 2, 3), U"abc");
  EXPECT_EQ(*grid.cursor, (Point{4, 0}));
}

TEST(TerminalCellsTest, IconsAndPictures) {
  ScreenItem disc;
  disc.kind = ScreenItem::Kind::Icon;
  Bitmap green = LineDisc(kGreen);
  ImageList list(16, 16);
  list.Add(green, Colour{255, 255, 255});
  disc.bitmap = list.Image(0);
  disc.rect = {20, 42, 36, 58};
  // A picture, red above and blue below: one row of half blocks.
  Bitmap picture;
  picture.width = 20;
  picture.height = 20;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) picture.pixels.push_back(y < 10 ? 0xFFC81E28u : 0xFF145AC8u);
  ScreenItem pic;
  pic.kind = ScreenItem::Kind::Picture;
  pic.bitmap = &picture;
  pic.rect = {100, 60, 120, 80};
  CellGrid grid = Render({disc, pic});
  EXPECT_EQ(grid.At(2, 2).ch, U'●');
  EXPECT_EQ(grid.At(2, 2).fg, kGreen);
  EXPECT_EQ(grid.At(2, 2).bg, screen_colour::kWindow);
  EXPECT_EQ(grid.At(10, 3).ch, U'▀');
  EXPECT_EQ(grid.At(10, 3).fg, kRed);
  EXPECT_EQ(grid.At(11, 3).bg, kBlue);
  EXPECT_EQ(grid.At(12, 3).ch, U' ');
}

Bitmap Drawn(std::function<bool(int x, int y)> ink, Colour colour) {
  Bitmap b;
  b.width = b.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      b.pixels.push_back(ink(x, y) ? 0xFF000000u | colour.red << 16 | colour.green << 8 | colour.blue : 0x00FFFFFFu);
  return b;
}

TEST(TerminalCellsTest, GlyphsOfSmallImages) {
  struct Case {
    const char* what;
    Bitmap bitmap;
    char32_t glyph;
  } cases[] = {
      {"disc", LineDisc(kRed), U'●'},
      {"track", LineTrack(kBlue), U'‖'},
      {"blank", Drawn([](int, int) { return false; }, kRed), U' '},
      {"white only", Drawn([](int, int) { return true; }, {255, 255, 255}), U' '},
      {"cross", Drawn([](int x, int y) { return x >= 2 && x <= 13 && (x == y || x == 15 - y); }, kRed), U'✕'},
      {"empty square",
       Drawn([](int x, int y) { return x >= 2 && x <= 13 && y >= 2 && y <= 13 && (x == 2 || x == 13 || y == 2 || y == 13); },
             kBlue),
       U'□'},
      {"block", Drawn([](int x, int y) { return x >= 3 && x <= 12 && y >= 3 && y <= 12; }, kGreen), U'■'},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageGlyph(c.bitmap).ch, c.glyph) << c.what;
  EXPECT_EQ(ImageGlyph(LineDisc(kRed)).colour, kRed);
  // The main colour is the most frequent one that is not white.
  Bitmap two = Drawn([](int x, int) { return x < 10; }, kGreen);
  for (int y = 0; y < 16; ++y) two.pixels[size_t(y) * 16 + 12] = 0xFFC81E28u;
  EXPECT_EQ(ImageGlyph(two).colour, kGreen);
}

// The program's row pictures name their glyphs: the terminal shows them
// with those, in the picture's colour, whatever their shape suggests.
TEST(TerminalCellsTest, GlyphsOfTheLineImages) {
  ResetNetwork();
  BuildLineImages();
  const struct {
    int image;
    char32_t glyph;
    Colour colour;
  } cases[] = {{kFootprintImage, U'»', {24, 64, 200}},   {kTealStarImage, U'★', {0, 128, 128}},
               {kRedStarImage, U'★', {208, 24, 24}},     {kClosedImage, U'□', {24, 64, 200}},
               {kNotRunningImage, U'✕', {208, 24, 24}}, {kStationBarImage, U'▬', {208, 24, 24}}};
  for (const auto& c : cases) {
    const Glyph glyph = ImageGlyph(*lineImages.Image(c.image));
    EXPECT_EQ(glyph.ch, c.glyph) << c.image;
    EXPECT_EQ(glyph.colour, c.colour) << c.image;
  }
  BuildTrackImages();
  const std::pair<int, char32_t> track[] = {{kTrackDownImage, U'↓'}, {kTrackUpImage + 1, U'⇑'},
                                            {kTrackBothImage, U'↕'}, {kTrackFirstImage + 1, U'◉'}};
  for (const auto& [image, ch] : track) EXPECT_EQ(ImageGlyph(*trackImages.Image(image)).ch, ch) << image;
  ResetLineImages();
}

TEST(TerminalCellsTest, NearestPaletteColours) {
  struct Case {
    Colour colour;
    int palette;
    int basic;
  } cases[] = {
      {{0, 0, 0}, 16, 0},          {{255, 255, 255}, 231, 7},   {{255, 0, 0}, 196, 1},
      {{0, 0, 255}, 21, 4},        {{128, 128, 128}, 244, 7},   {{0, 135, 95}, 29, 2},
      {{200, 30, 40}, 160, 1},     {{8, 8, 8}, 232, 0},         {{238, 238, 238}, 255, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Nearest256(c.colour), c.palette) << int(c.colour.red) << "," << int(c.colour.green);
    EXPECT_EQ(Nearest8(c.colour), c.basic) << int(c.colour.red) << "," << int(c.colour.green);
  }
}

// The demo dialog on a 240 x 320 screen at the device's cell size.
class DemoCellsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterDemo();
    SetScreenSize(240, 320);
    SetMessageHandler([](const MessageRequest& r) { return RunMessageBox(r); });
  }
  void Run(StepSource& steps) {
    SetEventSource(&steps);
    DemoDialog demo;
    RunDialog(demo, nullptr);
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(steps.rejections.empty()) << steps.rejections.front();
  }
  static CellGrid Screen() { return RenderCells(ComposeScreen(), DeviceCellMetrics()); }
  // Row and column (in cells, counting double-width characters as two) of
  // the first row showing the text; {-1, -1} when none does.
  static Point Find(const CellGrid& grid, const std::u32string& text) {
    for (int r = 0; r < grid.rows(); ++r) {
      std::u32string row;
      for (int c = 0; c < grid.columns(); ++c) row += grid.At(c, r).ch;
      size_t at = row.find(text);
      if (at != std::u32string::npos) return {int(at), r};
    }
    return {-1, -1};
  }
};

TEST_F(DemoCellsTest, DialogControlsAndBars) {
  StepSource steps;
  steps.Check([] {
    CellGrid grid = Screen();
    CellMetrics m = DeviceCellMetrics();
    EXPECT_EQ(grid.columns(), (240 + m.width - 1) / m.width);
    EXPECT_EQ(grid.rows(), (320 + m.height - 1) / m.height);
    EXPECT_EQ(Find(grid, U"Ruvex demo").y, 0);
    EXPECT_EQ(grid.At(0, 0).bg, screen_colour::kBar);

    Point harbour = Find(grid, U"Harbour Line"), coast = Find(grid, U"Coast Line"), river = Find(grid, U"River Tram");
    ASSERT_GE(harbour.y, 0);
    EXPECT_LT(harbour.y, coast.y);
    EXPECT_LT(coast.y, river.y);
    EXPECT_EQ(harbour.x, coast.x);
    // The selected row in the focused list: highlighted, white, bold.
    const Cell& c = grid.At(coast.x, coast.y);
    EXPECT_EQ(c.bg, screen_colour::kHighlight);
    EXPECT_EQ(c.fg, screen_colour::kHighlightText);
    EXPECT_TRUE(c.bold);
    EXPECT_EQ(grid.At(grid.columns() - 2, coast.y).bg, screen_colour::kHighlight);
    EXPECT_FALSE(grid.At(harbour.x, harbour.y).bold);
    EXPECT_EQ(grid.At(harbour.x, harbour.y).bg, screen_colour::kWindow);
    // Each row's icon in its line's colour, in the icon column before the text.
    struct Icon {
      Point at;
      char32_t glyph;
      Colour colour;
    } icons[] = {{harbour, U'●', kRed}, {coast, U'●', kGreen}, {river, U'‖', kBlue}};
    for (const Icon& icon : icons) {
      const Cell& cell = grid.At(0, icon.at.y);
      EXPECT_EQ(cell.ch, icon.glyph) << icon.at.y;
      EXPECT_EQ(cell.fg, icon.colour) << icon.at.y;
    }
    // Right-aligned minutes end where their column header ends.
    Point min = Find(grid, U"Min"), twelve = Find(grid, U"12 ");
    ASSERT_GE(min.y, 0);
    EXPECT_EQ(twelve.y, harbour.y);
    EXPECT_EQ(min.x + 3, twelve.x + 2);
    // Label texts show "&&" as "&" and drop the mnemonic mark.
    EXPECT_GE(Find(grid, U"✓ Stations & lines").y, 0);
    // The spinner shows its item between its arrows; the combo its text and button.
    Point wed = Find(grid, U"Wed");
    EXPECT_EQ(Find(grid, U"◄").y, wed.y);
    EXPECT_EQ(Find(grid, U"►").y, wed.y);
    Point opera = Find(grid, U"Opéra");
    EXPECT_EQ(Find(grid, U"▼").y, opera.y);
    EXPECT_EQ(Find(grid, U"From").y, opera.y);
    EXPECT_EQ(grid.At(opera.x, opera.y).bg, kCellField);
    EXPECT_GT(Find(grid, U"North Quay").y, wed.y);
    // The soft keys at the bottom, left and right.
    Point ok = Find(grid, U"Ok"), options = Find(grid, U"Options");
    EXPECT_GE(ok.y, grid.rows() - 2);
    EXPECT_EQ(options.y, ok.y);
    EXPECT_LT(ok.x, grid.columns() / 2);
    EXPECT_GT(options.x, grid.columns() / 2);
    EXPECT_EQ(grid.At(ok.x, ok.y).bg, screen_colour::kBar);
    EXPECT_FALSE(grid.cursor);  // no field has the focus
  });
  Run(steps);
}

TEST_F(DemoCellsTest, CaretOfTheFocusedFieldIsTheCursor) {
  StepSource steps;
  steps.Event(UiEvent::KeyPress(Key::Up))
      .Event(UiEvent::KeyPress(Key::Up))  // past the first row: the focus moves to the edit field
      .Check([] {
        CellGrid grid = Screen();
        Point text = Find(grid, U"Gare du Nord");
        ASSERT_TRUE(grid.cursor);
        EXPECT_EQ(*grid.cursor, text);  // the caret is before the first character
        EXPECT_EQ(grid.At(text.x, text.y).bg, kCellFocusedField);
      })
      .Event(UiEvent::Character(u'É'))
      .Event(UiEvent::KeyPress(Key::Right))
      .Check([] {
        CellGrid grid = Screen();
        Point text = Find(grid, U"ÉGare du Nord");
        ASSERT_GE(text.y, 0);
        EXPECT_EQ(*grid.cursor, (Point{text.x + 2, text.y}));
      });
  Run(steps);
}

TEST_F(DemoCellsTest, MenuWithItsPopUpAndAMessageBox) {
  StepSource steps;
  steps.Event(UiEvent::KeyPress(Key::SoftRight))
      .Check([] {
        CellGrid grid = Screen();
        Point sort = Find(grid, U"Sort"), del = Find(grid, U"Delete"), never = Find(grid, U"Never"),
              exit = Find(grid, U"Exit");
        ASSERT_GE(sort.y, 0);
        EXPECT_LT(sort.y, del.y);
        EXPECT_LT(del.y, never.y);
        EXPECT_LT(never.y, exit.y);
        EXPECT_LT(exit.y, Find(grid, U"Options").y);
        EXPECT_EQ(grid.RowText(sort.y).find("►"), grid.RowText(sort.y).rfind("►"));
        EXPECT_GT(grid.RowText(sort.y).find("►"), grid.RowText(sort.y).find("Sort"));  // "Sort" opens a pop-up
        EXPECT_EQ(grid.At(sort.x, sort.y).bg, screen_colour::kHighlight);
        EXPECT_EQ(grid.At(never.x, never.y).fg, screen_colour::kGreyText);
        EXPECT_EQ(Find(grid, U"By name").y, -1);
      })
      .Event(UiEvent::KeyPress(Key::Right))
      .Check([] {
        CellGrid grid = Screen();
        Point byName = Find(grid, U"By name"), byValue = Find(grid, U"By value"), sort = Find(grid, U"Sort");
        ASSERT_GE(byName.y, 0);
        EXPECT_EQ(byValue.y, byName.y + 1);
        EXPECT_LT(byName.x, sort.x);  // beside the menu, toward the middle
        EXPECT_EQ(grid.At(byName.x, byName.y).bg, screen_colour::kHighlight);
        EXPECT_EQ(grid.At(sort.x, sort.y).bg, screen_colour::kInactiveHighlight);
      })
      .Event(UiEvent::KeyPress(Key::Back))
      .Event(UiEvent::KeyPress(Key::Back))
      .Event(UiEvent::ChooseMenu(u"Delete"))
      .Check([] {
        CellGrid grid = Screen();
        Point ask = Find(grid, U"Do you want to delete"), name = Find(grid, U"\"Coast Line\" ?");
        ASSERT_GE(ask.y, 0);
        EXPECT_EQ(name.y, ask.y + 1);
        EXPECT_EQ(name.x, ask.x);
        EXPECT_EQ(Find(grid, U"⚠").y, ask.y);
        EXPECT_LT(Find(grid, U"Ruvex ").y, ask.y);  // the caption above the text
        Point yes = Find(grid, U"Yes"), no = Find(grid, U"No ");
        EXPECT_GE(yes.y, grid.rows() - 2);
        EXPECT_EQ(no.y, yes.y);
        EXPECT_LT(yes.x, no.x);
      });
  Run(steps);
}

}  // namespace
}  // namespace ruvex
