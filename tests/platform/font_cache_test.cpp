// The font cache: answers kept between starts spare fontconfig, and a
// damaged, foreign or out-of-date cache file costs only a fresh lookup that
// finds the same fonts as without any cache. The fonts come from a
// fontconfig configuration of the test's own (FONTCONFIG_FILE) over copies
// of the system's DejaVu Sans files.
#include "platform/font_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/fonts.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;

// Letters that DejaVu Sans kerns at the test's size.
constexpr char16_t kKerned[] = u"AVATAR To Wa";

// What the program sees of its fonts: the files, names, widths (of a text
// with kerned pairs too) and line heights.
struct Seen {
  std::string regularFile, boldFile;
  WideText regularName, boldName;
  int regularWidth = 0, boldWidth = 0;
  int kernedWidth = 0, boldKernedWidth = 0;
  int lineHeight = 0, boldLineHeight = 0;
  // The defaulted comparison covers every member, so one EXPECT_EQ of two Seen values compares a
  // whole start with another.
  bool operator==(const Seen&) const = default;
};

// googletest prints a failed comparison through this. The face names are not printed, so two
// values that differ in a name alone look the same in the message.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.regularFile << " " << s.regularWidth << " " << s.kernedWidth << " " << s.lineHeight << " / "
             << s.boldFile << " " << s.boldWidth << " " << s.boldKernedWidth << " " << s.boldLineHeight;
}

FontHandle Make(int weight) {
  FontDescription d;
  d.height = -14;
  d.weight = weight;
  d.faceName = u"DejaVu Sans";
  return CreateFontFromDescription(d);
}

// Each test gets a folder, a configuration and a cache file of its own. They are reached through
// environment variables and the process-wide cache path, so TearDown has to put both back for the
// tests that follow in the same process.
class FontCacheTest : public ::testing::Test {
 protected:
  // The lookups of the system's files must come before FONTCONFIG_FILE is changed, because
  // afterwards only the copies can be found. The cache path is set last, once the folders and the
  // environment stand.
  void SetUp() override {
    // The system's files, found through the system's configuration.
    ResetFonts();
    SetFontCacheFile("");
    const std::string regular = FontFilePath(Make(400));
    const std::string bold = FontFilePath(Make(700));
    // Drops what was loaded under the system's configuration. The font state lasts from call to
    // call, and without this it could still answer after the switch.
    ResetFonts();
    ASSERT_FALSE(regular.empty());
    ASSERT_FALSE(bold.empty());
    // Where no bold file is installed, fontconfig would answer both weights with the nearest
    // match, the same file. The tests tell the faces apart by their files, so they need two.
    ASSERT_NE(regular, bold);

    // The process id keeps test processes that run at the same time apart. A folder left by an
    // earlier process with the same id is removed first.
    base_ = fs::temp_directory_path() / ("ruvex-font-cache-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "fonts");
    fs::create_directories(base_ / "config");
    fs::copy_file(regular, base_ / "fonts" / "DejaVuSans.ttf");
    fs::copy_file(bold, base_ / "fonts" / "DejaVuSans-Bold.ttf");
    config_ = (base_ / "config" / "fonts.conf").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it. It names one font folder, so no installed font can answer, and
    // fontconfig's own cache goes under the test's folder too.
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                           << "<dir>" << (base_ / "fonts").string() << "</dir>\n"
                           << "<cachedir>" << (base_ / "fccache").string() << "</cachedir>\n</fontconfig>\n";
    // The values are copied, since a later setenv may invalidate the pointer from getenv. An
    // optional left empty records that the variable was not set.
    if (const char* old = std::getenv("FONTCONFIG_FILE")) oldConfig_ = old;
    if (const char* old = std::getenv("LANG")) oldLang_ = old;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    ::setenv("FONTCONFIG_FILE", config_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base_ / "home-config").c_str(), 1);
    // The folders above the cache file are not made here. The first test therefore also needs the
    // writer of the cache to create them.
    cache_ = (base_ / "cache" / "ruvex" / "fonts.cache").string();
    SetFontCacheFile(cache_);
  }
  // The environment goes back before ResetFonts, so that the next load of fontconfig sees the old
  // configuration. The folder goes last, when nothing is configured to use it any more.
  void TearDown() override {
    Restore("FONTCONFIG_FILE", oldConfig_);
    Restore("LANG", oldLang_);
    Restore("XDG_CONFIG_HOME", oldConfigHome_);
    SetFontCacheFile(DefaultFontCacheFile());
    ResetFonts();
    fs::remove_all(base_);
  }
  // A variable that was unset is removed again and not set to an empty text. The two are different
  // states, and the cache format keeps them apart as well.
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // One start of the program: its fonts, and whether fontconfig was loaded.
  Seen Start(bool& askedFontconfig) {
    // The reset stands in for a new process: the answers below have to come from the cache file or
    // from fontconfig, not from memory.
    ResetFonts();
    // Counted after the reset and compared by difference, so it does not matter how many loads
    // went before.
    const int loads = FontconfigLoadCount();
    FontHandle regular = Make(400), bold = Make(700);
    // The values follow the order of the members of Seen, regular before bold in each pair. Two
    // swapped lines of the same type would compile and compare the wrong things.
    Seen seen{FontFilePath(regular),
              FontFilePath(bold),
              FontFaceName(regular),
              FontFaceName(bold),
              MeasureTextWidth(regular, u"Harbour Gate"),
              MeasureTextWidth(bold, u"Harbour Gate"),
              MeasureTextWidth(regular, kKerned),
              MeasureTextWidth(bold, kKerned),
              FontLineHeight(regular),
              FontLineHeight(bold)};
    // Read after all the measuring, because a lookup may be put off until a font is first used.
    askedFontconfig = FontconfigLoadCount() != loads;
    return seen;
  }
  // The same without any cache.
  Seen Fresh() {
    // Turns the cache off for one start and then on again, leaving the cache file as it was. The
    // out-of-date test depends on that: the start after Fresh must still meet the old file.
    SetFontCacheFile("");
    bool asked = false;
    Seen seen = Start(asked);
    SetFontCacheFile(cache_);
    return seen;
  }
  // A missing file gives an empty string, because the iterator over a stream that failed to open
  // is at its end at once.
  std::string CacheText() {
    std::ifstream in(cache_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Binary mode writes the bytes as given. Truncating a file that exists keeps its permission
  // bits, which ReadFontCache looks at too.
  void WriteCache(const std::string& text) {
    fs::create_directories(fs::path(cache_).parent_path());
    std::ofstream(cache_, std::ios::binary | std::ios::trunc) << text;
  }
  // Sets a time far from the present, so the change shows even where the file system's clock is
  // too coarse to tell two quick writes apart. ASSERT_EQ returns from this helper only; the
  // calling test runs on.
  static void SetMtime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  fs::path base_;
  std::string config_, cache_;
  std::optional<std::string> oldConfig_, oldLang_, oldConfigHome_;
};

// The start without a cache is the yardstick. The first start with one must ask fontconfig and
// write the file, and the second must give equal results without loading fontconfig or opening a
// font file.
TEST_F(FontCacheTest, TheNextStartTakesItsAnswersFromTheCacheAndSeesTheSameFonts) {
  const Seen fresh = Fresh();
  EXPECT_EQ(fresh.regularFile, (base_ / "fonts" / "DejaVuSans.ttf").string());
  EXPECT_EQ(fresh.boldFile, (base_ / "fonts" / "DejaVuSans-Bold.ttf").string());

  bool asked = false;
  EXPECT_EQ(Start(asked), fresh);
  EXPECT_TRUE(asked) << "no cache file yet";
  FontCacheContents contents;
  ASSERT_TRUE(ReadFontCache(cache_, contents)) << CacheText();
  // One answer for each of the two weights that Start asks for.
  EXPECT_GE(contents.answers.size(), 2u);
  // The advances of printable ASCII, for each face and size measured.
  ASSERT_FALSE(contents.advances.empty());
  // From the space, 0x20, up to but not including 0x7f: 127 - 32 = 95 glyphs.
  EXPECT_EQ(contents.advances[0].glyphs.size(), size_t(0x7f - 0x20));
  EXPECT_FALSE(contents.build.empty());

  const int opens = FontFileOpenCount();
  EXPECT_EQ(Start(asked), fresh);
  EXPECT_FALSE(asked) << "every answer was in the cache";
  EXPECT_EQ(FontFileOpenCount(), opens) << "the widths and heights were in the cache too";

  // The kerning counts: the kept pairs are not all zero.
  {
    ResetFonts();
    FontHandle regular = Make(400);
    int letters = 0;
    // A single letter has no neighbour to kern with, so this sum is the width without kerning. If
    // it equalled kernedWidth, the comparisons above could not show that the cache keeps the
    // pairs.
    for (char16_t c : std::u16string_view(kKerned)) letters += MeasureTextWidth(regular, std::u16string(1, c));
    EXPECT_NE(fresh.kernedWidth, letters);
  }
  // What the cache does not cover (another character, drawing) opens the
  // face, and gives what a start without any cache gives.
  const WideText accented = u"Gare de l\u2019\u00c9t\u00e9 AV";
  SetFontCacheFile("");
  ResetFonts();
  const int freshWidth = MeasureTextWidth(Make(400), accented);
  const TextMask freshMask = RenderTextMask(Make(700), u"AVATAR");
  SetFontCacheFile(cache_);
  ResetFonts();
  FontHandle regular = Make(400), bold = Make(700);
  // Counted once the handles exist but before anything is measured or drawn, so the opens seen
  // below come from the uncovered character and the drawing.
  const int before = FontFileOpenCount();
  EXPECT_EQ(MeasureTextWidth(regular, accented), freshWidth);
  const TextMask mask = RenderTextMask(bold, u"AVATAR");
  EXPECT_GT(FontFileOpenCount(), before);
  EXPECT_EQ(mask.width, freshMask.width);
  EXPECT_EQ(mask.baseline, freshMask.baseline);
  EXPECT_EQ(mask.coverage, freshMask.coverage);

  // A font asked for the first time is added; the others stay.
  ResetFonts();
  FontDescription mono;
  mono.height = -12;
  mono.faceName = u"No Such Family";
  const WideText fallback = FontFaceName(CreateFontFromDescription(mono));
  // The test's configuration holds a single family, so an unknown name can end nowhere else.
  EXPECT_EQ(fallback, u"DejaVu Sans");
  // Adding an answer must not push out the earlier ones: the two weights are still found without
  // fontconfig.
  EXPECT_EQ(Start(asked), fresh);
  EXPECT_FALSE(asked);
  ResetFonts();
  const int loads = FontconfigLoadCount();
  EXPECT_EQ(FontFaceName(CreateFontFromDescription(mono)), fallback);
  EXPECT_EQ(FontconfigLoadCount(), loads);
}

TEST_F(FontCacheTest, ADamagedOrForeignCacheFileCostsOnlyAFreshLookup) {
  const Seen fresh = Fresh();
  // Outside the folders the stamp covers, so that only FreeType can tell.
  fs::create_directories(base_ / "other");
  const std::string notAFont = (base_ / "other" / "notes.txt").string();
  std::ofstream(notAFont) << "not a font\n";
  bool asked = false;
  Start(asked);
  const std::string good = CacheText();
  ASSERT_FALSE(good.empty());
  // Taken after the file was written, so the recorded state matches and the stamp check finds
  // nothing wrong.
  const FontCachePath notAFontState = CurrentFontCachePath(notAFont);

  // A well-formed file whose answers name a file that is no font, with the
  // stamp of that file as it is now.
  FontCacheContents lying;
  ASSERT_TRUE(ParseFontCache(good, lying));
  for (FontCacheAnswer& answer : lying.answers) answer.file = notAFont;
  lying.paths.push_back(notAFontState);
  // Answers whose font file the stamp does not cover.
  FontCacheContents unwatched;
  ASSERT_TRUE(ParseFontCache(good, unwatched));
  // No path record is added for this file, unlike in the case above, so the answers point outside
  // what the stamp vouches for.
  for (FontCacheAnswer& answer : unwatched.answers) answer.file = "/nowhere/font.ttf";

  struct Case {
    const char* what;
    std::string text;
  };
  // Most cases append one bad line to a good file, and that line must cost the whole file. 1114112
  // is 0x110000, one past the last code point 0x10FFFF, and the long number does not fit in 64
  // bits.
  const Case cases[] = {
      {"empty", ""},
      {"binary garbage", std::string("\x00\xff\x13ruvex\n\x80", 9)},
      {"another version", "ruvex-font-cache 99\n" + good.substr(good.find('\n') + 1)},
      {"cut in the middle of a line", good.substr(0, good.size() - 7)},
      {"a number out of range", good + "answer X 400 - 99999999999999999999 80 X 1\n"},
      {"an unknown line", good + "answer\n"},
      {"a bad escape", good + "answer %G 400 - 0 80 X 1\n"},
      {"a relative path", good + "path fonts f 1 1\n"},
      {"advances without their glyph index", good + "advances /x.ttf 0 12 0 11 3 65:1000\n"},
      {"advances of a character beyond Unicode", good + "advances /x.ttf 0 12 0 11 3 1114112:3:640\n"},
      {"advances without the line metrics", good + "advances /x.ttf 0 12 0 65:3:640\n"},
      {"kerning without its delta", good + "kerning /x.ttf 0 12 65:86\n"},
      {"kerning of a character beyond Unicode", good + "kerning /x.ttf 0 12 65:1114112:-64\n"},
      {"answers naming a file that is no font", FormatFontCache(lying)},
      {"answers naming a file outside the stamp", FormatFontCache(unwatched)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCache(c.text);
    // The first start must see through the bad file and replace it; the second must be served by
    // the replacement. Each round thus ends with a good file, and no case depends on the one
    // before.
    EXPECT_EQ(Start(asked), fresh);
    EXPECT_TRUE(asked);
    // The file was replaced by a good one, which the next start uses.
    FontCacheContents contents;
    EXPECT_TRUE(ReadFontCache(cache_, contents)) << CacheText();
    EXPECT_EQ(Start(asked), fresh);
    EXPECT_FALSE(asked);
  }

  // Advances made by another FreeType are not used, whatever they say.
  FontCacheContents otherBuild;
  ASSERT_TRUE(ParseFontCache(good, otherBuild));
  ASSERT_FALSE(otherBuild.advances.empty());
  otherBuild.build = "freetype-0.0.0";
  // Every glyph gets the same large advance, 64 * 50 = 3200, so a width built from these records
  // could not match the fresh one. Only the results are checked here, not whether fontconfig was
  // asked.
  for (FontCacheAdvances& record : otherBuild.advances)
    for (FontCacheGlyph& glyph : record.glyphs) glyph.advance = 64 * 50;
  WriteCache(FormatFontCache(otherBuild));
  EXPECT_EQ(Start(asked), fresh);

  // A file that anyone may write is not trusted.
  ASSERT_EQ(::chmod(cache_.c_str(), 0666), 0);
  FontCacheContents contents;
  EXPECT_FALSE(ReadFontCache(cache_, contents));
  EXPECT_EQ(Start(asked), fresh);
  EXPECT_TRUE(asked);
}

// The changes pile up from case to case, in the order of the table. By the time the bold file is
// removed, the regular file already holds the bold face and LANG is still changed.
TEST_F(FontCacheTest, AnOutOfDateCacheIsAskedAgain) {
  bool asked = false;
  const fs::path regular = base_ / "fonts" / "DejaVuSans.ttf";
  const fs::path bold = base_ / "fonts" / "DejaVuSans-Bold.ttf";
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the configuration file changed", [&] { SetMtime(config_, 1000000000); }},
      {"a font folder changed", [&] { SetMtime((base_ / "fonts").string(), 1000000000); }},
      {"an environment variable changed", [&] { ::setenv("LANG", "de_DE.UTF-8", 1); }},
      {"the regular font file was replaced by the bold one",
       [&] {
         // Overwriting a file in place does not touch its folder's time, by which fontconfig
         // judges its own cache of the folder. So the folder's time is moved too, to a value other
         // than the 1000000000 set earlier.
         fs::copy_file(bold, regular, fs::copy_options::overwrite_existing);
         SetMtime(regular.string(), 1100000000);
         SetMtime((base_ / "fonts").string(), 1100000000);
       }},
      {"the bold font file was removed", [&] { fs::remove(bold); }},
      {"a user configuration appeared where no folder was",
       [&] {
         // The folder did not exist when the cache was written, so a stamp of existing paths alone
         // would miss it. The test's configuration does not include the user's, so the fonts stay
         // the same, yet the start must ask again.
         fs::create_directories(base_ / "home-config" / "fontconfig");
         std::ofstream(base_ / "home-config" / "fontconfig" / "fonts.conf") << "<fontconfig/>\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first start brings the cache up to date after the previous case and the second proves
    // that it is used. Without that proof, asking after the change would show nothing.
    Start(asked);  // the cache is up to date
    Start(asked);
    ASSERT_FALSE(asked);
    c.change();
    // Taken after the change, since some cases alter which fonts are found. The cached start has
    // to match the new state, not the old one.
    const Seen fresh = Fresh();
    EXPECT_EQ(Start(asked), fresh);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Start(asked), fresh);
    EXPECT_FALSE(asked) << "the cache was written anew";
  }
}

TEST(FontCacheFormat, StringsWithAnyBytesComeBackWhole) {
  FontCacheContents contents;
  // The values hold a space, a percent sign and a newline, which would break a line-based format
  // if written bare. A variable that is set but empty must also stay distinct from one that is not
  // set.
  contents.env = {{"HOME", true, "/home/a b%c\n"}, {"LANG", false, ""}, {"FC_LANG", true, ""}};
  contents.paths = {{"/fonts/with space/\xc3\xa9t\xc3\xa9.ttf", 'f', 123, -5}, {"/gone", 'm', 0, 0}};
  // The second answer has no file: a lookup that found nothing must survive the round trip as
  // well.
  contents.answers = {{"Family\tName", 700, "/fonts/with space/\xc3\xa9t\xc3\xa9.ttf", 2, 200, "Family", true},
                      {"Nothing", 400, "", 0, 80, "", false}};
  contents.advances = {{"/fonts/with space/\xc3\xa9t\xc3\xa9.ttf", 2, 14, true, 13, 4, {{65, 36, 640}, {86, 57, -1}}}};
  // A pair with a delta of 0 is kept too, and comes back as a pair of its own.
  contents.kerning = {{"/fonts/with space/\xc3\xa9t\xc3\xa9.ttf", 2, 14, {{65, 86, -64}, {84, 111, 0}}}};
  const std::string text = FormatFontCache(contents);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  FontCacheContents back;
  ASSERT_TRUE(ParseFontCache(text, back)) << text;
  ASSERT_EQ(back.env.size(), 3u);
  EXPECT_EQ(back.env[0].value, "/home/a b%c\n");
  EXPECT_FALSE(back.env[1].set);
  EXPECT_TRUE(back.env[2].set);
  EXPECT_EQ(back.env[2].value, "");
  ASSERT_EQ(back.paths.size(), 2u);
  EXPECT_EQ(back.paths[0].path, contents.paths[0].path);
  EXPECT_EQ(back.paths[0].mtimeNs, -5);
  ASSERT_EQ(back.answers.size(), 2u);
  EXPECT_EQ(back.answers[0].family, "Family\tName");
  EXPECT_EQ(back.answers[0].index, 2);
  EXPECT_TRUE(back.answers[0].named);
  EXPECT_EQ(back.answers[1].file, "");
  EXPECT_FALSE(back.answers[1].named);
  ASSERT_EQ(back.advances.size(), 1u);
  EXPECT_EQ(back.advances[0].file, contents.advances[0].file);
  EXPECT_TRUE(back.advances[0].bold);
  EXPECT_EQ(back.advances[0].ascent, 13);
  EXPECT_EQ(back.advances[0].descent, 4);
  ASSERT_EQ(back.advances[0].glyphs.size(), 2u);
  EXPECT_EQ(back.advances[0].glyphs[1].advance, -1);
  ASSERT_EQ(back.kerning.size(), 1u);
  EXPECT_EQ(back.kerning[0].pixels, 14);
  ASSERT_EQ(back.kerning[0].pairs.size(), 2u);
  EXPECT_EQ(back.kerning[0].pairs[0].right, 86u);
  EXPECT_EQ(back.kerning[0].pairs[0].delta, -64);
}

}  // namespace
}  // namespace ruvex
