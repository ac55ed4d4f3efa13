// The font cache: fontconfig's answers (file and face index for a family
// and weight) kept in a small file of ours, so that a start of the program
// that only draws in fonts it has drawn before need not read fontconfig's
// whole configuration; with them the advances of the printable ASCII
// characters in each face and size, the face's line metrics and the
// kerning of their pairs, so that measuring a text of them needs no font
// file to be opened nor glyph to be loaded and hinted. Each answer is trusted only while everything it
// was made from looks as it did then: the environment variables fontconfig
// reads, the configuration files and their folders, the font and cache
// folders, and the font files themselves (size and modification time). A
// file that is damaged, of another user, or out of date is not used; the
// caller then asks fontconfig again and writes the file anew.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ruvex {

// fontconfig's answer for a family and weight; an empty file: no match.
struct FontCacheAnswer {
  std::string family;  // the family asked for (UTF-8)
  int weight = 400;    // the weight asked for
  std::string file;
  int index = 0;
  int fileWeight = 0;         // fontconfig's weight of the file
  std::string matchedFamily;  // UTF-8
  bool named = false;         // the file belongs to the family asked for
};

// A path whose state an answer depends on, as it was when the answers
// were made.
struct FontCachePath {
  std::string path;
  char kind = 'm';  // 'f' regular file, 'd' folder, 'o' anything else, 'm' missing
  int64_t size = 0;
  int64_t mtimeNs = 0;
};

struct FontCacheEnv {
  std::string name;
  bool set = false;
  std::string value;
};

// FreeType's glyph index and advance (26.6 pixels) of characters in a face
// at a pixel size, synthetic bold or not.
struct FontCacheGlyph {
  uint32_t codePoint = 0;
  uint32_t glyph = 0;
  int64_t advance = 0;
};
struct FontCacheAdvances {
  std::string file;
  int index = 0;
  int pixels = 0;
  bool bold = false;
  int ascent = 0;   // the face's pixels above the baseline at that size
  int descent = 0;  // and below it
  std::vector<FontCacheGlyph> glyphs;
};

// FreeType's kerning (26.6 pixels) between characters in a face at a pixel
// size; pairs that are not listed have none.
struct FontCachePair {
  uint32_t left = 0;
  uint32_t right = 0;
  int64_t delta = 0;
};
struct FontCacheKerning {
  std::string file;
  int index = 0;
  int pixels = 0;
  std::vector<FontCachePair> pairs;
};

struct FontCacheContents {
  std::string build;  // what made the advances (the FreeType version); empty: none
  std::vector<FontCacheEnv> env;
  std::vector<FontCachePath> paths;
  std::vector<FontCacheAnswer> answers;
  std::vector<FontCacheAdvances> advances;
  std::vector<FontCacheKerning> kerning;
};

// The environment variables that change fontconfig's answers.
const std::vector<std::string>& FontCacheEnvNames();
// The state of the environment variables and of each path now.
std::vector<FontCacheEnv> CurrentFontCacheEnv();
FontCachePath CurrentFontCachePath(const std::string& path);

// The default file: $XDG_CACHE_HOME/ruvex/fonts.cache, else
// ~/.cache/ruvex/fonts.cache; empty when neither is known.
std::string DefaultFontCacheFile();

// Reads the file; false when it is missing, damaged, not the user's own
// (or writable by anyone), or out of date (any environment variable or path differs from now).
bool ReadFontCache(const std::string& file, FontCacheContents& contents);
// The file's text, and its parse (no check against now); for the reader
// and for tests.
std::string FormatFontCache(const FontCacheContents& contents);
bool ParseFontCache(const std::string& text, FontCacheContents& contents);
// Writes the file through the safe writer, making its folder when needed.
bool WriteFontCache(const std::string& file, const FontCacheContents& contents, std::string& error);

}  // namespace ruvex
