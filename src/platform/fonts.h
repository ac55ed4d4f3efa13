// Fonts of the device: the installed families (fontconfig), fonts created
// from a description, and text widths measured with FreeType on the matched
// font file (DejaVu Sans when nothing matches). Font handles are small
// numbers; 0 is no font.
#pragma once
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

using FontHandle = int;
inline constexpr FontHandle kNoFont = 0;

struct FontDescription {
  int height = 0;          // negative: character height in pixels; positive: cell height
  int weight = 400;        // 400 normal, 700 bold
  int charset = 0;
  int pitchAndFamily = 0;  // 0x20 = the swiss family
  WideText faceName;
};

struct FontFamily {
  WideText faceName;
  int charset = 0;
};

// The installed font families, in the order fontconfig lists them.
std::vector<FontFamily> EnumerateFontFamilies();

// The system font (DejaVu Sans, 12 pixels): always exists.
FontHandle SystemFont();
FontHandle CreateFontFromDescription(const FontDescription& description);
void DeleteFont(FontHandle font);  // the system font is never deleted
const FontDescription* FontDescriptionOf(FontHandle font);
// The face name of a font (the system font's is "DejaVu Sans").
WideText FontFaceName(FontHandle font);
// The font file the face name matched, for drawing.
std::string FontFilePath(FontHandle font);

// Width in pixels of a single-line text drawn in the font (kNoFont = system font).
int MeasureTextWidth(FontHandle font, WideView text);
// Line height in pixels.
int FontLineHeight(FontHandle font);

// The coverage (0 transparent .. 255 full ink) of a single-line text, for
// drawing. Column `originX` is where the text starts (glyphs may reach left
// of it), row 0 the top of the line, `baseline` the row of the baseline.
struct TextMask {
  int width = 0;
  int height = 0;
  int originX = 0;
  int baseline = 0;
  std::vector<unsigned char> coverage;  // width * height, rows top first
};
TextMask RenderTextMask(FontHandle font, WideView text);

// False when no font file could be found or loaded: widths and heights are
// then estimated (0.6 x the pixel height per character) and texts are drawn
// as boxes.
bool FontFilesAvailable();

// Deletes every font (the system font too), forgets the font configuration
// and the font cache's answers (the next use reads them again) and sets the
// dots per inch back to 96. For shut-down and tests.
void ResetFonts();

// The font cache file (platform/font_cache.h) that keeps fontconfig's
// answers between runs; by default DefaultFontCacheFile(). Empty: no cache.
void SetFontCacheFile(const std::string& file);
// How many times fontconfig's configuration has been loaded in this process.
int FontconfigLoadCount();
// How many times FreeType has been asked to open a font file in this process.
int FontFileOpenCount();

// Vertical dots per inch of the screen (a device setting; default 96).
int ScreenDpiY();
void SetScreenDpiY(int dpi);

}  // namespace ruvex
