// The screen as a PNG image: the demo dialog drawn at the device's pixel
// size with its texts, the selected row, the line-colour icons and the bars;
// and the script player's screenshot command.
#include "app/screen_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "../platform/ui_fixture.h"
#include "app/script_player.h"
#include "platform/device.h"
#include "platform/message_host.h"
#include "screen_demo.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

using namespace screen_demo;

struct Png {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  Colour At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
};

std::optional<Png> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Png png;
  png.width = int(image.width);
  png.height = int(image.height);
  png.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return std::nullopt;
  return png;
}

const ScreenItem* FindText(const ScreenImage& image, WideView text) {
  for (const ScreenItem& item : image.items)
    if (item.kind == ScreenItem::Kind::Text && item.text == text) return &item;
  return nullptr;
}

// The icon drawn on the same line as a text.
const ScreenItem* IconBeside(const ScreenImage& image, const ScreenItem& text) {
  int middle = text.y + FontLineHeight(text.font) / 2;
  for (const ScreenItem& item : image.items)
    if (item.kind == ScreenItem::Kind::Icon && item.rect.top <= middle && middle < item.rect.bottom) return &item;
  return nullptr;
}

// Pixels of the text's line that are not the colour given.
int PixelsUnlike(const Png& png, const ScreenItem& text, Colour colour) {
  int n = 0;
  int right = text.x + MeasureTextWidth(text.font, text.text);
  for (int y = text.y; y < text.y + FontLineHeight(text.font); ++y)
    for (int x = text.x; x < right; ++x) n += !(png.At(x, y) == colour);
  return n;
}

class ScreenImageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterDemo();
    SetScreenSize(240, 320);
    SetMessageHandler([](const MessageRequest& r) { return RunMessageBox(r); });
    // Tests run in parallel processes: each gets a file of its own.
    path = (std::filesystem::path(testing::TempDir()) /
            ("ruvex_screen_" + std::to_string(::getpid()) + ".png")).string();
    std::remove(path.c_str());
  }
  void TearDown() override {
    std::remove(path.c_str());
    UiTest::TearDown();
  }
  void Run(StepSource& steps) {
    SetEventSource(&steps);
    DemoDialog demo;
    RunDialog(demo, nullptr);
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(steps.rejections.empty()) << steps.rejections.front();
  }
  std::string path;
};

TEST_F(ScreenImageTest, PngShowsTextsTheSelectedRowAndLineColourIcons) {
  StepSource steps;
  steps.Check([&] {
    ASSERT_EQ(WriteScreenPng(path), 1);
    std::optional<Png> png = ReadPng(path);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 240);
    EXPECT_EQ(png->height, 320);
    ScreenImage image = ComposeScreen();
    const ScreenItem* harbour = FindText(image, u"Harbour Line");
    const ScreenItem* coast = FindText(image, u"Coast Line");  // selected, bold, in the focused list
    const ScreenItem* river = FindText(image, u"River Tram");
    ASSERT_TRUE(harbour && coast && river);
    EXPECT_TRUE(coast->bold);
    EXPECT_FALSE(harbour->bold);

    // Dark ink on white for a plain row; on the highlight, white ink and the
    // highlight colour across the row up to the list's right edge.
    EXPECT_GT(PixelsUnlike(*png, *harbour, screen_colour::kWindow), 20);
    int coastMiddle = coast->y + FontLineHeight(coast->font) / 2;
    EXPECT_EQ(png->At(236, coastMiddle), screen_colour::kHighlight);
    EXPECT_EQ(png->At(130, coastMiddle), screen_colour::kHighlight);
    EXPECT_GT(PixelsUnlike(*png, *coast, screen_colour::kHighlight), 20);
    EXPECT_EQ(png->At(236, harbour->y + 2), screen_colour::kWindow);

    // The icons: a disc and a track in the colours of the lines; what the
    // mask leaves shows the row under it.
    const ScreenItem* red = IconBeside(image, *harbour);
    const ScreenItem* green = IconBeside(image, *coast);
    const ScreenItem* blue = IconBeside(image, *river);
    ASSERT_TRUE(red && green && blue);
    EXPECT_EQ(png->At(red->rect.left + 8, red->rect.top + 8), kRed);
    EXPECT_EQ(png->At(red->rect.left, red->rect.top), screen_colour::kWindow);
    EXPECT_EQ(png->At(green->rect.left + 7, green->rect.top + 7), kGreen);
    EXPECT_EQ(png->At(green->rect.left, green->rect.top), screen_colour::kHighlight);
    EXPECT_EQ(png->At(blue->rect.left + 2, blue->rect.top), kBlue);
    EXPECT_EQ(png->At(blue->rect.left + 7, blue->rect.top), screen_colour::kWindow);
    EXPECT_GE(harbour->x, red->rect.right);

    // The title and soft-key bars, with their texts.
    EXPECT_EQ(png->At(200, 5), screen_colour::kBar);
    EXPECT_EQ(png->At(120, 316), screen_colour::kBar);
    const ScreenItem* ok = FindText(image, u"Ok");
    const ScreenItem* options = FindText(image, u"Options");
    ASSERT_TRUE(ok && options);
    EXPECT_LT(ok->x, 120);
    EXPECT_GT(options->x, 120);
    EXPECT_GT(PixelsUnlike(*png, *options, screen_colour::kBar), 10);
  });
  Run(steps);
}

TEST_F(ScreenImageTest, MenuAndMessageBoxArePaintedAboveTheDialog) {
  StepSource steps;
  Canvas before, menu, box;
  steps.Check([&] { before = PaintScreen(ComposeScreen()); })
      .Event(UiEvent::KeyPress(Key::SoftRight))
      .Check([&] {
        ScreenImage image = ComposeScreen();
        menu = PaintScreen(image);
        const ScreenItem* exit = FindText(image, u"Exit");
        const ScreenItem* never = FindText(image, u"Never");
        ASSERT_TRUE(exit && never);
        EXPECT_EQ(never->colour, screen_colour::kGreyText);  // greyed item
        EXPECT_LE(exit->y + FontLineHeight(exit->font), 320 - kSoftKeyBarHeight);
        EXPECT_GT(exit->x, 120);  // the menu of the right soft key opens on the right
      })
      .Event(UiEvent::KeyPress(Key::Back))
      .Event(UiEvent::ChooseMenu(u"Delete"))
      .Check([&] {
        ScreenImage image = ComposeScreen();
        box = PaintScreen(image);
        EXPECT_TRUE(FindText(image, u"Do you want to delete"));
        EXPECT_TRUE(FindText(image, u"\"Coast Line\" ?"));
        EXPECT_TRUE(FindText(image, u"Yes"));
        EXPECT_TRUE(FindText(image, u"No"));
        EXPECT_FALSE(FindText(image, u"Options"));  // the box's answers are on the soft keys
      })
      .Event(UiEvent::AnswerBox(MessageAnswer::Yes))
      .Check([&] {
        ScreenImage image = ComposeScreen();
        EXPECT_FALSE(FindText(image, u"Coast Line"));
        EXPECT_TRUE(FindText(image, u"Options"));
      });
  Run(steps);
  ASSERT_EQ(before.width, 240);
  ASSERT_EQ(before.pixels.size(), menu.pixels.size());
  EXPECT_NE(before.pixels, menu.pixels);
  EXPECT_NE(before.pixels, box.pixels);
}

// The width a text is drawn in: a bold one in a bold copy of its font.
int DrawnWidth(const ScreenItem& item) {
  const FontDescription* d = FontDescriptionOf(item.font);
  if (!item.bold || !d || d->weight >= 700) return MeasureTextWidth(item.font, item.text);
  FontDescription copy = *d;
  copy.weight = 700;
  FontHandle bold = CreateFontFromDescription(copy);
  const int width = MeasureTextWidth(bold, item.text);
  DeleteFont(bold);
  return width;
}

// Where a text stands in the part of its box on the screen: at the left
// edge, at the right edge, or neither.
enum class Edge { Left, Right, Neither };
Edge EdgeOf(const ScreenItem& item) {
  int width = DrawnWidth(item);
  if (item.x == item.rect.left) return Edge::Left;
  if (item.x + width == std::min(item.rect.right, ScreenWidth())) return Edge::Right;
  return Edge::Neither;
}

TEST_F(ScreenImageTest, RightToLeftLanguagesPutRowsLabelsMenusAndMessagesAtTheRightEdge) {
  const struct {
    const char16_t* language;
    Edge edge;
  } cases[] = {{u"English", Edge::Left}, {u"Hebrew", Edge::Right}, {u"Arabic", Edge::Right}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.language));
    currentLanguage = c.language;
    StepSource steps;
    auto at = [&](const ScreenImage& image, WideView text) {
      const ScreenItem* item = FindText(image, text);
      EXPECT_TRUE(item) << ToUtf8(text);
      return item ? EdgeOf(*item) : Edge::Neither;
    };
    steps.Check([&] {
           ASSERT_EQ(WriteScreenPng(path), 1);
           std::optional<Png> png = ReadPng(path);
           ASSERT_TRUE(png);
           ScreenImage image = ComposeScreen();
           EXPECT_EQ(at(image, u"Harbour Line"), c.edge);  // a list view row
           EXPECT_EQ(at(image, u"North Quay"), c.edge);    // a tree item
           EXPECT_EQ(at(image, u"From"), c.edge);          // a label
           EXPECT_EQ(at(image, u"Ruvex demo"), c.edge);    // the title
           // The ink of the row is where the item says: the last pixels of
           // the row's box are blank left to right and inked right to left.
           const ScreenItem* harbour = FindText(image, u"Harbour Line");
           ASSERT_TRUE(harbour);
           int ink = 0;
           for (int y = harbour->y; y < harbour->y + FontLineHeight(harbour->font); ++y)
             for (int x = harbour->rect.right - 8; x < harbour->rect.right; ++x)
               ink += !(png->At(x, y) == screen_colour::kWindow);
           if (c.edge == Edge::Right) EXPECT_GT(ink, 3);
           else EXPECT_EQ(ink, 0);
         })
        .Event(UiEvent::KeyPress(Key::SoftRight))
        .Check([&] {
          ScreenImage image = ComposeScreen();
          EXPECT_EQ(at(image, u"Exit"), c.edge);
          EXPECT_EQ(at(image, u"Sort"), c.edge);
          // The pop-up's arrow stands at the other end and points the way
          // the text reads.
          const bool rtl = c.edge == Edge::Right;
          const ScreenItem* arrow = FindText(image, rtl ? u"◄" : u"►");
          ASSERT_TRUE(arrow);
          EXPECT_EQ(EdgeOf(*arrow), rtl ? Edge::Left : Edge::Right);
        })
        .Event(UiEvent::KeyPress(Key::Back))
        .Event(UiEvent::ChooseMenu(u"Delete"))
        .Check([&] {
          ScreenImage image = ComposeScreen();
          EXPECT_EQ(at(image, u"Do you want to delete"), c.edge);
          EXPECT_EQ(at(image, u"\"Coast Line\" ?"), c.edge);
        })
        .Event(UiEvent::AnswerBox(MessageAnswer::No));
    Run(steps);
  }
  currentLanguage = u"English";
}

TEST_F(ScreenImageTest, AWrappedMessageLineStartsWhereItsLanguageReads) {
  // The about box's one line needs several lines on this screen. Left to
  // right they follow each other from the top; right to left the top line
  // holds the words at the right end of the line, where reading starts.
  const WideText text = u"Ruvex, a route calculator for city networks.";
  for (const char16_t* language : {u"English", u"Hebrew"}) {
    SCOPED_TRACE(ToUtf8(language));
    currentLanguage = language;
    const bool rtl = IsRightToLeft();
    StepSource steps;
    steps.Event(UiEvent::ChooseMenu(u"About")).Check([&] {
      ScreenImage image = ComposeScreen();
      std::vector<const ScreenItem*> lines;  // the box's text lines, top first
      for (const ScreenItem& item : image.items)
        if (item.kind == ScreenItem::Kind::Text && !item.text.empty() && text.find(item.text) != WideText::npos)
          lines.push_back(&item);
      ASSERT_GE(lines.size(), 2u);
      WideText joined;
      for (size_t i = 0; i < lines.size(); ++i) {
        const ScreenItem& line = *lines[rtl ? lines.size() - 1 - i : i];
        if (!joined.empty()) joined += u' ';
        joined += line.text;
        EXPECT_LE(MeasureTextWidth(line.font, line.text), line.rect.width());
      }
      EXPECT_EQ(joined, text);
      EXPECT_NE(lines.front()->text.find(rtl ? u"networks." : u"Ruvex,"), WideText::npos);
    });
    steps.Event(UiEvent::AnswerBox(MessageAnswer::Ok));
    Run(steps);
  }
  currentLanguage = u"English";
}

TEST_F(ScreenImageTest, ArabicLettersAreDrawnJoinedInLabelsAndFields) {
  currentLanguage = u"Arabic";
  StepSource steps;
  steps.Check([&] {
    // The label holds "محطة" in display order, as the texts give it; the
    // field holds it as typed, in logical order.
    ActiveDialog()->Item(kFrom)->SetText(u"ةطحم");
    ActiveDialog()->Item(kEdit)->SetText(u"محطة");
    ScreenImage image = ComposeScreen();
    const WideText joined = u"\uFE94\uFEC4\uFEA4\uFEE3";
    const ScreenItem* label = FindText(image, joined);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->rect, ActiveDialog()->Item(kFrom)->WindowRect());
    const ScreenItem* field = nullptr;
    for (const ScreenItem& item : image.items)
      if (item.kind == ScreenItem::Kind::Text && item.text == joined && &item != label) field = &item;
    ASSERT_TRUE(field);
    EXPECT_TRUE(ActiveDialog()->Item(kEdit)->WindowRect().Contains(Point{field->x, field->y}));
    EXPECT_EQ(ActiveDialog()->Item(kEdit)->text(), u"محطة");
    // The joined forms have glyphs in the font: the label is inked.
    Canvas canvas = PaintScreen(image);
    int ink = 0;
    for (int y = label->y; y < label->y + FontLineHeight(label->font); ++y)
      for (int x = std::max(label->x, label->rect.left); x < label->rect.right; ++x) {
        const uint8_t* p = &canvas.pixels[(size_t(y) * size_t(canvas.width) + size_t(x)) * 4];
        ink += p[0] < 128;
      }
    EXPECT_GT(ink, 10);
  });
  Run(steps);
  currentLanguage = u"English";
}

// Typing a right-to-left word, a Latin name and digits into a field, then
// moving the caret back and typing there: the field holds the text, the
// caret and the selection as typed, and shows the line in display order at
// the field's right edge with the caret where the next letter goes.
TEST_F(ScreenImageTest, RightToLeftFieldsShowTypedTextInDisplayOrderAndStoreItAsTyped) {
  struct Case {
    const char16_t* language;
    const char16_t* typed;      // then eight presses of Left, then "New "
    const char16_t* shown;      // the line drawn once typed, caret at `caret`
    int caret;
    const char16_t* stored;     // the text after "New " went in
    const char16_t* shownAfter;
    int caretAfter;
  } cases[] = {
      {u"Hebrew", u"תחנה Kings 12", u"Kings 12 הנחת", 8, u"תחנה New Kings 12", u"New Kings 12 הנחת", 4},
      {u"Arabic", u"محطة Kings 12", u"Kings 12 \uFE94\uFEC4\uFEA4\uFEE3", 8, u"محطة New Kings 12",
       u"New Kings 12 \uFE94\uFEC4\uFEA4\uFEE3", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.language));
    currentLanguage = c.language;
    StepSource steps;
    auto drawnField = [](const ScreenImage& image) -> const ScreenItem* {
      const Rect field = ActiveDialog()->Item(kEdit)->WindowRect();
      for (const ScreenItem& item : image.items)
        if (item.kind == ScreenItem::Kind::Text && item.caret >= 0 && field.Contains(Point{item.rect.left, item.y}))
          return &item;
      return nullptr;
    };
    steps.Check([] {
      ActiveDialog()->Item(kEdit)->SetText(u"");
      ActiveDialog()->SetFocus(kEdit);
    });
    for (const char16_t* ch = c.typed; *ch; ++ch) steps.Event(UiEvent::Character(*ch));
    steps.Check([&] {
      const auto* edit = static_cast<const Edit*>(ActiveDialog()->Item(kEdit));
      EXPECT_EQ(ToUtf8(edit->text()), ToUtf8(c.typed));
      const int end = int(WideView(c.typed).size());
      EXPECT_EQ(edit->selection(), (EditSelection{end, end}));
      ScreenImage image = ComposeScreen();
      const ScreenItem* item = drawnField(image);
      ASSERT_TRUE(item);
      EXPECT_EQ(ToUtf8(item->text), ToUtf8(c.shown));
      EXPECT_EQ(item->caret, c.caret);
      // It reads from the right: the line ends near the field's right edge.
      const int right = item->x + MeasureTextWidth(item->font, item->text);
      EXPECT_LE(right, edit->WindowRect().right);
      EXPECT_GE(right, edit->WindowRect().right - 6);
    });
    for (int i = 0; i < 8; ++i) steps.Event(UiEvent::KeyPress(Key::Left));
    for (char16_t ch : WideView(u"New ")) steps.Event(UiEvent::Character(ch));
    steps.Check([&] {
      const auto* edit = static_cast<const Edit*>(ActiveDialog()->Item(kEdit));
      EXPECT_EQ(ToUtf8(edit->text()), ToUtf8(c.stored));
      EXPECT_EQ(edit->selection(), (EditSelection{9, 9}));
      ScreenImage image = ComposeScreen();
      const ScreenItem* item = drawnField(image);
      ASSERT_TRUE(item);
      EXPECT_EQ(ToUtf8(item->text), ToUtf8(c.shownAfter));
      EXPECT_EQ(item->caret, c.caretAfter);
    });
    Run(steps);
  }
  currentLanguage = u"English";
}

TEST_F(ScreenImageTest, ScreenshotCommandOfTheScriptPlayer) {
  std::string second = path + ".menu.png";
  std::string script = "screen 240x320\nscreenshot " + path + "\npress right-soft\nscreenshot " + second +
                       "\nscreenshot /nonexistent-folder/screen.png\nprint\n";
  std::istringstream in(script);
  std::ostringstream out;
  ScriptPlayer player(in, out);
  int status = player.Play([] {
    DemoDialog demo;
    return RunDialog(demo, nullptr);
  });
  EXPECT_EQ(status, 1);
  ASSERT_TRUE(player.error());
  EXPECT_EQ(player.error()->line, 5);
  EXPECT_EQ(player.error()->message.rfind("screenshot could not write /nonexistent-folder/screen.png: ", 0), 0u)
      << player.error()->message;
  EXPECT_TRUE(out.str().empty());  // the lines after the failure did not run
  std::optional<Png> first = ReadPng(path), menu = ReadPng(second);
  ASSERT_TRUE(first && menu);
  EXPECT_EQ(first->width, 240);
  EXPECT_EQ(menu->height, 320);
  EXPECT_NE(first->rgba, menu->rgba);
  std::remove(second.c_str());
}

TEST_F(ScreenImageTest, ScreenshotWantsAFile) {
  std::istringstream in("screenshot\n");
  std::ostringstream out;
  ScriptPlayer player(in, out);
  EXPECT_EQ(player.Play([] {
    DemoDialog demo;
    return RunDialog(demo, nullptr);
  }), 1);
  ASSERT_TRUE(player.error());
  EXPECT_NE(player.error()->message.find("unknown command or wrong arguments"), std::string::npos);
}

}  // namespace
}  // namespace ruvex
