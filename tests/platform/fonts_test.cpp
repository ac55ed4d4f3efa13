/*
 * Checks how font descriptions become files, names, widths, line heights and drawn masks, using
 * the fonts installed on the system. Tests create handles from descriptions and mostly compare one
 * measurement with another, since exact pixel widths depend on the font files. The handles and the
 * screen resolution are state of the whole process, so the fixture resets them around each test. A
 * second fixture points fontconfig at a configuration without fonts, where sizes are estimated and
 * exact numbers can be expected. It must change the environment before the reset, so that the next
 * lookup reads the new configuration.
 */
#include "platform/fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace ruvex {
namespace {

namespace fs = std::filesystem;

// The reset before a test drops what other tests of the process left behind; the one after it
// drops this test's handles and resolution.
class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFonts(); }
  void TearDown() override { ResetFonts(); }

  static FontHandle Make(const char16_t* face, int height, int weight = 400, int charset = 0) {
    FontDescription d;
    d.height = height;
    d.weight = weight;
    d.charset = charset;
    d.pitchAndFamily = 0x20;
    d.faceName = face;
    return CreateFontFromDescription(d);
  }
};

TEST_F(FontsTest, FamiliesListDejaVuSansOnceWithTheLatinCharset) {
  std::vector<FontFamily> families = EnumerateFontFamilies();
  std::set<WideText> names;
  for (const FontFamily& f : families) {
    // The insertion reports false when the name is already in the set, which is how a family
    // listed twice shows.
    EXPECT_TRUE(names.insert(f.faceName).second) << ToUtf8(f.faceName) << " listed twice";
  }
  auto it = std::find_if(families.begin(), families.end(),
                         [](const FontFamily& f) { return f.faceName == u"DejaVu Sans"; });
  // Stops the test here if the family is missing, because the next line reads through the
  // iterator.
  ASSERT_NE(it, families.end());
  EXPECT_EQ(it->charset, 0);
}

TEST_F(FontsTest, SystemFontIsDejaVuSansAndSurvivesDeletion) {
  FontHandle system = SystemFont();
  ASSERT_NE(system, kNoFont);
  EXPECT_EQ(FontFaceName(system), u"DejaVu Sans");
  // The folder differs between systems, so only the file name is looked for. The bold file's name,
  // DejaVuSans-Bold.ttf, does not contain this text.
  EXPECT_NE(FontFilePath(system).find("DejaVuSans.ttf"), std::string::npos) << FontFilePath(system);
  ASSERT_NE(FontDescriptionOf(system), nullptr);
  EXPECT_EQ(FontDescriptionOf(system)->height, -12);
  int width = MeasureTextWidth(system, u"Harbour");
  EXPECT_GT(width, 0);
  // Deleting the system font must have no effect, as it is what measuring falls back on for a
  // missing or deleted font.
  DeleteFont(system);
  EXPECT_NE(FontDescriptionOf(system), nullptr);
  EXPECT_EQ(MeasureTextWidth(system, u"Harbour"), width);
  // No font at all measures with the system font.
  EXPECT_EQ(MeasureTextWidth(kNoFont, u"Harbour"), width);
}

TEST_F(FontsTest, UnknownFaceKeepsCharsetZeroAndMeasuresWithTheFallbackFace) {
  const WideText unknown = u"Nonesuch Grotesk";
  // What the font builder does: the charset comes from the family of that name.
  int charset = 0;
  // No family has this name, so the loop leaves the charset at 0.
  for (const FontFamily& f : EnumerateFontFamilies()) {
    if (f.faceName == unknown) charset = f.charset;
  }
  FontHandle font = Make(unknown.c_str(), -14, 400, charset);
  FontHandle dejavu = Make(u"DejaVu Sans", -14);
  ASSERT_NE(font, kNoFont);
  ASSERT_NE(FontDescriptionOf(font), nullptr);
  EXPECT_EQ(FontDescriptionOf(font)->charset, 0);
  // The description keeps the name that was asked for, while FontFaceName gives the family that
  // was found in its place.
  EXPECT_EQ(FontDescriptionOf(font)->faceName, unknown);
  EXPECT_EQ(FontFaceName(font), u"DejaVu Sans");
  EXPECT_EQ(FontFilePath(font), FontFilePath(dejavu));
  EXPECT_GT(MeasureTextWidth(font, u"Get off at Opera"), 0);
  EXPECT_EQ(MeasureTextWidth(font, u"Get off at Opera"), MeasureTextWidth(dejavu, u"Get off at Opera"));
}

TEST_F(FontsTest, FaceNamesAndWeightsPickTheirFiles) {
  struct Case {
    const char16_t* face;
    int weight;
    const char* file;  // file name the match ends with
    const char16_t* faceName;
  };
  // The rows cover a name in lower case, an unknown name and an empty one. The unknown name at 700
  // shows that the fallback still honours the weight. The leading slash makes the whole file name
  // count, not just its end.
  const Case cases[] = {
      {u"DejaVu Sans", 400, "/DejaVuSans.ttf", u"DejaVu Sans"},
      {u"DejaVu Sans", 700, "/DejaVuSans-Bold.ttf", u"DejaVu Sans"},
      {u"dejavu sans mono", 400, "/DejaVuSansMono.ttf", u"DejaVu Sans Mono"},
      {u"DejaVu Serif", 700, "/DejaVuSerif-Bold.ttf", u"DejaVu Serif"},
      {u"Nonesuch Grotesk", 700, "/DejaVuSans-Bold.ttf", u"DejaVu Sans"},
      {u"", 400, "/DejaVuSans.ttf", u"DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.face) + " " + std::to_string(c.weight));
    FontHandle font = Make(c.face, -14, c.weight);
    std::string path = FontFilePath(font);
    // A path shorter than the expected name would make the unsigned subtraction below wrap round
    // and substr throw.
    ASSERT_GE(path.size(), std::string(c.file).size()) << path;
    EXPECT_EQ(path.substr(path.size() - std::string(c.file).size()), c.file) << path;
    EXPECT_EQ(FontFaceName(font), c.faceName);
    EXPECT_EQ(FontDescriptionOf(font)->weight, c.weight);
  }
}

TEST_F(FontsTest, WidthsGrowWithTheTextAndTheWeight) {
  FontHandle normal = Make(u"DejaVu Sans", -14, 400);
  FontHandle bold = Make(u"DejaVu Sans", -14, 700);
  EXPECT_EQ(MeasureTextWidth(normal, u""), 0);
  EXPECT_EQ(MeasureTextWidth(bold, u""), 0);
  // Each text begins with the one before it, so its width must be strictly larger.
  const char16_t* texts[] = {u"T", u"Take", u"Take line", u"Take line 4 Direction", u"Take line 4 Direction Harbour Square"};
  int previousNormal = 0, previousBold = 0;
  for (const char16_t* t : texts) {
    SCOPED_TRACE(ToUtf8(t));
    int n = MeasureTextWidth(normal, t), b = MeasureTextWidth(bold, t);
    EXPECT_GT(n, previousNormal);
    EXPECT_GT(b, previousBold);
    // Equality is allowed for each text, since widths are whole pixels and a short text may round
    // to the same number in both weights. The strict check follows the loop, on the longest text.
    EXPECT_GE(b, n);
    previousNormal = n;
    previousBold = b;
  }
  EXPECT_GT(previousBold, previousNormal);  // the bold face is wider over a row
}

TEST_F(FontsTest, KerningTightensPairs) {
  // A large size, so that the kerning of the pair amounts to whole pixels and does not vanish in
  // rounding.
  FontHandle font = Make(u"DejaVu Sans", -40);
  int a = MeasureTextWidth(font, u"A"), v = MeasureTextWidth(font, u"V");
  EXPECT_LT(MeasureTextWidth(font, u"AV"), a + v);
  // Pairs without kerning add up.
  EXPECT_EQ(MeasureTextWidth(font, u"ll"), 2 * MeasureTextWidth(font, u"l"));
}

TEST_F(FontsTest, HeightsChooseTheSize) {
  FontHandle large = Make(u"DejaVu Sans", -14);
  FontHandle small = Make(u"DejaVu Sans", -11);
  EXPECT_GT(MeasureTextWidth(large, u"Connect at Opera"), MeasureTextWidth(small, u"Connect at Opera"));
  EXPECT_GT(FontLineHeight(large), FontLineHeight(small));
  EXPECT_GE(FontLineHeight(large), 14);
  // A positive height is the whole cell, a negative one the character height.
  FontHandle cell = Make(u"DejaVu Sans", 20);
  EXPECT_NEAR(FontLineHeight(cell), 20, 1);
  // The same number gives a taller line when negative: 20 pixels then measure the characters
  // alone, and the line adds its extra room on top.
  EXPECT_LT(FontLineHeight(cell), FontLineHeight(Make(u"DejaVu Sans", -20)));
  // Absurd heights are bounded instead of overflowing.
  FontHandle huge = Make(u"DejaVu Sans", -2147483647 - 1);
  EXPECT_GT(FontLineHeight(huge), 0);
  EXPECT_LT(FontLineHeight(huge), 2000);
}

TEST_F(FontsTest, DeletedFontsAreGoneAndMeasureAsTheSystemFont) {
  FontHandle font = Make(u"DejaVu Serif", -30, 700);
  // Two handles from equal descriptions are distinct, so deleting one must leave the other alone.
  FontHandle other = Make(u"DejaVu Serif", -30, 700);
  EXPECT_NE(font, other);
  // Measured before the deletion, as the yardstick for the other handle at the end.
  int width = MeasureTextWidth(font, u"Opera");
  DeleteFont(font);
  EXPECT_EQ(FontDescriptionOf(font), nullptr);
  EXPECT_EQ(FontFaceName(font), u"");
  EXPECT_EQ(FontFilePath(font), "");
  EXPECT_EQ(MeasureTextWidth(font, u"Opera"), MeasureTextWidth(SystemFont(), u"Opera"));
  // The face shared with the other font stays usable.
  EXPECT_EQ(MeasureTextWidth(other, u"Opera"), width);
}

TEST_F(FontsTest, TextMaskHasInkOnlyForVisibleText) {
  FontHandle font = Make(u"DejaVu Sans", -14);
  TextMask blank = RenderTextMask(font, u"   ");
  EXPECT_EQ(blank.width, MeasureTextWidth(font, u"   "));
  EXPECT_EQ(blank.height, FontLineHeight(font));
  EXPECT_TRUE(std::all_of(blank.coverage.begin(), blank.coverage.end(), [](int c) { return c == 0; }));
  TextMask text = RenderTextMask(font, u"Opera");
  ASSERT_EQ(text.coverage.size(), size_t(text.width) * text.height);
  // The mask may be wider than the measured text, because ink can reach past the last advance.
  EXPECT_GE(text.width, MeasureTextWidth(font, u"Opera"));
  EXPECT_GT(text.baseline, 0);
  EXPECT_LT(text.baseline, text.height);
  EXPECT_TRUE(std::any_of(text.coverage.begin(), text.coverage.end(), [](int c) { return c == 255; }));
  // Anti-aliased: some edge pixels are partly covered.
  EXPECT_TRUE(std::any_of(text.coverage.begin(), text.coverage.end(), [](int c) { return c > 0 && c < 255; }));
  EXPECT_TRUE(RenderTextMask(font, u"").coverage.empty());
}

TEST_F(FontsTest, SurrogatesCountAsOneCharacter) {
  FontHandle font = Make(u"DejaVu Sans", -14);
  // A pair is one glyph (missing here: the empty-box glyph), a lone half too.
  const WideText pair = u"\U0010FFFD";
  const WideText lone = u"\xD834";
  const int notdef = MeasureTextWidth(font, u"\uE000");  // private use: no glyph either
  // Guards the next check. If the missing glyph were as wide as two replacement characters, a pair
  // wrongly measured as two lone halves would pass unnoticed.
  ASSERT_NE(notdef, 2 * MeasureTextWidth(font, u"\uFFFD"));
  EXPECT_EQ(MeasureTextWidth(font, pair), notdef);
  EXPECT_GT(MeasureTextWidth(font, lone), 0);
  // A lone half counts as U+FFFD, and the letter after it is still measured as a letter of its
  // own.
  EXPECT_EQ(MeasureTextWidth(font, lone + u"a"), MeasureTextWidth(font, u"\uFFFDa"));
}

TEST_F(FontsTest, DotsPerInchRejectsNonsense) {
  EXPECT_EQ(ScreenDpiY(), 96);
  SetScreenDpiY(131);
  EXPECT_EQ(ScreenDpiY(), 131);
  // Zero and negative values are ignored, so the last good value stays until ResetFonts brings
  // back 96.
  SetScreenDpiY(0);
  SetScreenDpiY(-96);
  EXPECT_EQ(ScreenDpiY(), 131);
  ResetFonts();
  EXPECT_EQ(ScreenDpiY(), 96);
}

// With a font configuration that has no fonts, sizes are estimated.
class FontsWithoutFilesTest : public FontsTest {
 protected:
  // The configuration names no font folder, so fontconfig finds nothing. The reset comes after
  // setenv; the other way round, a configuration loaded in between could stay in use.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ruvex-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" << (dir_ / "cache").string()
                                       << "</cachedir>\n</fontconfig>\n";
    if (const char* previous = std::getenv("FONTCONFIG_FILE")) previous_ = previous;
    ::setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
    ResetFonts();
  }
  // The variable goes back before the reset, so that the next test loads the real configuration.
  // The folder is removed last.
  void TearDown() override {
    if (previous_) {
      ::setenv("FONTCONFIG_FILE", previous_->c_str(), 1);
    } else {
      ::unsetenv("FONTCONFIG_FILE");
    }
    ResetFonts();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<std::string> previous_;
};

TEST_F(FontsWithoutFilesTest, WidthsAreEstimatedFromThePixelHeight) {
  EXPECT_TRUE(EnumerateFontFamilies().empty());
  FontHandle font = Make(u"DejaVu Sans", -14);
  EXPECT_FALSE(FontFilesAvailable());
  EXPECT_EQ(FontFilePath(font), "");
  EXPECT_EQ(FontFaceName(font), u"DejaVu Sans");
  EXPECT_EQ(FontFaceName(SystemFont()), u"DejaVu Sans");
  // 0.6 x 14 = 8.4: eight pixels a character; a surrogate pair is one.
  EXPECT_EQ(MeasureTextWidth(font, u""), 0);
  // Each character is rounded before adding: 3 x 8 = 24, where rounding the sum 25.2 would give
  // 25.
  EXPECT_EQ(MeasureTextWidth(font, u"abc"), 24);
  EXPECT_EQ(MeasureTextWidth(font, u"a\U0001D11E"), 16);
  // 0.6 x 11 = 6.6 becomes 7, so the estimate rounds to the nearest pixel: 3 x 7 = 21.
  EXPECT_EQ(MeasureTextWidth(Make(u"DejaVu Sans", -11), u"abc"), 21);
  EXPECT_GT(FontLineHeight(font), FontLineHeight(Make(u"DejaVu Sans", -11)));
  // Drawing still shows something: a box per visible character.
  TextMask mask = RenderTextMask(font, u"a b");
  EXPECT_EQ(mask.width, 24);
  ASSERT_EQ(mask.coverage.size(), size_t(mask.width) * mask.height);
  // Looks through all rows for a covered pixel in the columns from "from" up to but not including
  // "to". The coverage is stored row by row, so a pixel is at y * width + x.
  auto inkInColumns = [&](int from, int to) {
    for (int y = 0; y < mask.height; ++y) {
      for (int x = from; x < to; ++x) {
        if (mask.coverage[size_t(y) * mask.width + x]) return true;
      }
    }
    return false;
  };
  // At eight pixels a character, "a" has columns 0 to 7, the space 8 to 15 and "b" 16 to 23. The
  // space must stay blank.
  EXPECT_TRUE(inkInColumns(0, 8));
  EXPECT_FALSE(inkInColumns(8, 16));
  EXPECT_TRUE(inkInColumns(16, 24));
}

}  // namespace
}  // namespace ruvex
