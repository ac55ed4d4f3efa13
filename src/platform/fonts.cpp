// Fonts on fontconfig and FreeType: fontconfig lists the families and finds
// the file for a face name and weight, FreeType loads that file at the pixel
// size and gives advances, kerning, line metrics and glyph coverage. A face
// is loaded once per (file, face index, pixel size) and shared by the fonts
// that use it. Without any usable font file, sizes are estimated.
// fontconfig's answers are kept in the font cache (font_cache.h): a start
// that finds all its answers there does not load fontconfig at all. The
// advances of printable ASCII in each face and size, the face's line
// metrics and the kerning of those characters are kept there too: a face
// they cover is opened by FreeType only when something else is asked of it
// (another character, drawing).
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <set>
#include <unordered_map>

#include "platform/font_cache.h"

namespace ruvex {
namespace {

constexpr FontHandle kSystemFont = 1;
constexpr int kSystemFontPixels = 12;
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr int kMaxPixels = 1000;
// Kerning pairs kept in the font cache in all (about 12 bytes each there).
constexpr size_t kMaxKeptKerningPairs = 20000;

// Charsets of the platform's font descriptions.
constexpr int kAnsiCharset = 0;
constexpr int kSymbolCharset = 2;
constexpr int kShiftJisCharset = 128;
constexpr int kHangulCharset = 129;
constexpr int kGb2312Charset = 134;
constexpr int kGreekCharset = 161;
constexpr int kHebrewCharset = 177;
constexpr int kArabicCharset = 178;
constexpr int kRussianCharset = 204;
constexpr int kThaiCharset = 222;

struct Face {
  FT_Face face = nullptr;  // null until opened, for a face the cache describes
  std::string file;
  int index = 0;
  int pixels = 0;
  bool openTried = false;
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
  // Advance in 26.6 pixels and glyph index per code point; the key carries
  // the synthetic-bold flag in bit 31.
  std::unordered_map<uint32_t, std::pair<FT_UInt, FT_Pos>> advances;
  // The kept kerning of printable ASCII pairs (left << 8 | right), used
  // while the face is not open; `keptKerning` false: none kept.
  bool keptKerning = false;
  std::unordered_map<uint32_t, FT_Pos> kerning;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

struct Font {
  FontDescription description;
  WideText faceName;
  std::string file;
  int pixels = kSystemFontPixels;
  bool embolden = false;  // bold asked for, the family has no bold file
  Face* face = nullptr;   // null: sizes are estimated
};

struct FontState {
  FcConfig* config = nullptr;
  bool configTried = false;
  FT_Library library = nullptr;
  bool libraryTried = false;
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<Face>> faces;
  std::map<FontHandle, Font> fonts;
  FontHandle nextHandle = kSystemFont + 1;
  int dpiY = 96;
  bool estimateNoted = false;
  int configLoads = 0;
  int fileOpens = 0;
  // The font cache: its file (chosen once), and its answers once read.
  bool cacheFileChosen = false;
  std::string cacheFile;
  bool cacheTried = false;
  FontCacheContents cache;
  bool cacheFresh = false;  // `cache` holds the stamp of now (no answers of an old file)
  bool cacheUnwritable = false;  // a write failed: nothing more is kept this run
  ~FontState() { Clear(); }
  void Clear() {
    cacheTried = false;
    cache = FontCacheContents{};
    cacheFresh = false;
    cacheUnwritable = false;
    fonts.clear();
    faces.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    libraryTried = false;
    if (config) FcConfigDestroy(config);
    config = nullptr;
    configTried = false;
    nextHandle = kSystemFont + 1;
    estimateNoted = false;
  }
};

FontState& State() {
  static FontState state;
  return state;
}

FcConfig* Config() {
  FontState& s = State();
  if (!s.configTried) {
    s.configTried = true;
    s.config = FcInitLoadConfigAndFonts();
    ++s.configLoads;
  }
  return s.config;
}

FT_Library Library() {
  FontState& s = State();
  if (!s.libraryTried) {
    s.libraryTried = true;
    if (FT_Init_FreeType(&s.library) != 0) s.library = nullptr;
  }
  return s.library;
}

void NoteEstimate() {
  FontState& s = State();
  if (s.estimateNoted) return;
  s.estimateNoted = true;
  std::fprintf(stderr, "ruvex: no font file could be loaded; text sizes are estimated\n");
}

// The charset the platform reports for a family, from the scripts its file
// covers: Latin first, as most fonts have it.
int CharsetOf(FcPattern* pattern) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) {
    return kAnsiCharset;
  }
  struct Probe {
    FcChar32 c;
    int charset;
  };
  static const Probe probes[] = {
      {0x0041, kAnsiCharset},    {0x0391, kGreekCharset},   {0x0410, kRussianCharset},
      {0x05D0, kHebrewCharset},  {0x0627, kArabicCharset},  {0x0E01, kThaiCharset},
      {0xAC00, kHangulCharset},  {0x3042, kShiftJisCharset}, {0x4E00, kGb2312Charset},
  };
  for (const Probe& p : probes) {
    if (FcCharSetHasChar(chars, p.c)) return p.charset;
  }
  return kSymbolCharset;
}

std::string Utf8Family(FcPattern* pattern, int index) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(pattern, FC_FAMILY, index, &family) != FcResultMatch || !family) {
    return {};
  }
  return reinterpret_cast<const char*>(family);
}

// Fontconfig's best file for a family and weight; no file when none.
struct Match {
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  WideText family;    // the family name of the file that was asked for, else its first
  bool named = false;  // the file belongs to the family asked for
};

// fontconfig's own answer.
Match AskFontconfig(const std::string& family, int weight) {
  Match match;
  FcConfig* config = Config();
  if (!config) return match;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return match;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return match;
  FcChar8* file = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
    match.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(found, FC_INDEX, 0, &match.index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &match.weight);
    std::string first = Utf8Family(found, 0);
    std::string named;
    for (int i = 0;; ++i) {
      std::string name = Utf8Family(found, i);
      if (name.empty()) break;
      if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(name.c_str()),
                             reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
        named = name;
        break;
      }
    }
    match.named = !named.empty();
    match.family = FromUtf8(match.named ? named : first);
  }
  FcPatternDestroy(found);
  return match;
}


// The paths fontconfig's answers depend on: its configuration files and
// their folders, the font folders (each one below them too), its cache
// folders, and the places a user's configuration or fonts would go.
std::vector<std::string> WatchedPaths(FcConfig* config) {
  std::set<std::string> paths;
  auto add = [&paths](const std::string& path) {
    if (!path.empty() && path[0] == '/') paths.insert(path);
  };
  auto addList = [&add](FcStrList* list, bool withFolder) {
    if (!list) return;
    while (FcChar8* item = FcStrListNext(list)) {
      std::string path = reinterpret_cast<const char*>(item);
      add(path);
      if (withFolder && path.rfind('/') != std::string::npos && path.rfind('/') > 0)
        add(path.substr(0, path.rfind('/')));
    }
    FcStrListDone(list);
  };
  addList(FcConfigGetConfigFiles(config), true);
  addList(FcConfigGetFontDirs(config), false);
  addList(FcConfigGetCacheDirs(config), false);
  add("/etc/fonts");
  add("/etc/fonts/conf.d");
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string h = home && home[0] == '/' ? home : "";
  const std::string userConfig = configHome && configHome[0] == '/' ? configHome : h.empty() ? "" : h + "/.config";
  const std::string userData = dataHome && dataHome[0] == '/' ? dataHome : h.empty() ? "" : h + "/.local/share";
  if (!userConfig.empty()) {
    for (const char* tail : {"/fontconfig", "/fontconfig/conf.d", "/fontconfig/fonts.conf"}) add(userConfig + tail);
  }
  if (!userData.empty()) add(userData + "/fonts");
  if (!h.empty()) {
    for (const char* tail : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"}) add(h + tail);
  }
  return std::vector<std::string>(paths.begin(), paths.end());
}

// What the kept advances depend on besides the font file: FreeType's
// version and the glyph load flags.
const std::string& AdvancesBuild() {
  static const std::string build = "freetype-" + std::to_string(FREETYPE_MAJOR) + "." +
                                   std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH) +
                                   "-load-" + std::to_string(FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  return build;
}

// The cache's answers, read once per process (none when the file is not
// usable).
FontCacheContents& Cache() {
  FontState& s = State();
  if (!s.cacheFileChosen) {
    s.cacheFileChosen = true;
    s.cacheFile = DefaultFontCacheFile();
  }
  if (!s.cacheTried) {
    s.cacheTried = true;
    s.cacheFresh = ReadFontCache(s.cacheFile, s.cache);
    // Advances made by another FreeType, or with other load flags, are not used.
    if (s.cache.build != AdvancesBuild()) {
      s.cache.advances.clear();
      s.cache.build = AdvancesBuild();
    }
  }
  return s.cache;
}

// Forgets the cache's answers (one of them proved wrong); the next answers
// come from fontconfig and replace the file.
void DropCache() {
  FontState& s = State();
  Cache();
  s.cache = FontCacheContents{};
  s.cacheFresh = false;
}

// Writes the cache file; one that cannot be written only costs time, and
// is not tried again in this run.
void Store() {
  FontState& s = State();
  std::string error;
  if (!WriteFontCache(s.cacheFile, s.cache, error)) s.cacheUnwritable = true;
}

// Keeps fontconfig's answer in the cache file.
void Remember(const std::string& family, int weight, const Match& match) {
  FontState& s = State();
  FontCacheContents& cache = Cache();
  if (s.cacheFile.empty() || s.cacheUnwritable || !s.config) return;
  if (!s.cacheFresh) {
    // A new stamp, of now; the answers of an unusable file are not kept.
    cache = FontCacheContents{};
    cache.build = AdvancesBuild();
    cache.env = CurrentFontCacheEnv();
    for (const std::string& path : WatchedPaths(s.config)) cache.paths.push_back(CurrentFontCachePath(path));
    s.cacheFresh = true;
  }
  FontCacheAnswer answer;
  answer.family = family;
  answer.weight = weight;
  answer.file = match.file;
  answer.index = match.index;
  answer.fileWeight = match.weight;
  answer.matchedFamily = ToUtf8(match.family);
  answer.named = match.named;
  cache.answers.push_back(answer);
  if (!match.file.empty()) {
    bool watched = false;
    for (const FontCachePath& path : cache.paths) watched = watched || path.path == match.file;
    if (!watched) cache.paths.push_back(CurrentFontCachePath(match.file));
  }
  Store();
}

// fontconfig's best file for a family and weight, from the cache when it
// has the answer. `cached` tells where it came from.
Match MatchFamily(const std::string& family, int weight, bool& cached) {
  for (const FontCacheAnswer& answer : Cache().answers) {
    if (answer.family != family || answer.weight != weight) continue;
    cached = true;
    Match match;
    match.file = answer.file;
    match.index = answer.index;
    match.weight = answer.fileWeight;
    match.family = FromUtf8(answer.matchedFamily);
    match.named = answer.named;
    return match;
  }
  Match match = AskFontconfig(family, weight);
  Remember(family, weight, match);
  return match;
}

int Round26_6(FT_Pos value) { return int((value + 32) >> 6); }

bool PrintableAscii(uint32_t c) { return c >= 0x20 && c < 0x7F; }

// FreeType's face of a file at a pixel size; null when it cannot load it.
FT_Face OpenFace(const std::string& file, int index, int pixels) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  ++State().fileOpens;
  if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0 &&
      (face->num_fixed_sizes == 0 || FT_Select_Size(face, 0) != 0)) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

// The face open, for what the kept metrics do not cover; false when
// FreeType cannot load it (only a file changed behind the cache's stamp).
bool Opened(Face& face) {
  if (!face.face && !face.openTried) {
    face.openTried = true;
    face.face = OpenFace(face.file, face.index, face.pixels);
  }
  return face.face != nullptr;
}

// The shared face of a file at a pixel size, opened now; null when FreeType
// cannot load it.
Face* LoadFace(const std::string& file, int index, int pixels) {
  FontState& s = State();
  auto key = std::make_tuple(file, index, pixels);
  auto it = s.faces.find(key);
  if (it != s.faces.end()) return it->second.get();
  std::unique_ptr<Face> loaded;
  if (FT_Face face = OpenFace(file, index, pixels)) {
    loaded = std::make_unique<Face>();
    loaded->face = face;
    loaded->file = file;
    loaded->index = index;
    loaded->pixels = pixels;
    loaded->openTried = true;
    loaded->ascent = int((face->size->metrics.ascender + 63) >> 6);
    loaded->descent = int((-face->size->metrics.descender + 63) >> 6);
    if (loaded->descent < 0) loaded->descent = 0;
  }
  // A failure is remembered as null.
  return s.faces.emplace(key, std::move(loaded)).first->second.get();
}

// The shared face of a file at a pixel size as the cache describes it (its
// line metrics and kerning), not opened; null when the cache has no such
// face.
Face* KeptFace(const std::string& file, int index, int pixels) {
  FontState& s = State();
  auto key = std::make_tuple(file, index, pixels);
  if (s.faces.count(key) || s.cacheFile.empty()) return nullptr;
  const FontCacheContents& cache = Cache();
  const FontCacheAdvances* metrics = nullptr;
  for (const FontCacheAdvances& record : cache.advances)
    if (record.file == file && record.index == index && record.pixels == pixels) metrics = &record;
  const FontCacheKerning* kerning = nullptr;
  for (const FontCacheKerning& record : cache.kerning)
    if (record.file == file && record.index == index && record.pixels == pixels) kerning = &record;
  if (!metrics || !kerning) return nullptr;
  auto kept = std::make_unique<Face>();
  kept->file = file;
  kept->index = index;
  kept->pixels = pixels;
  kept->ascent = metrics->ascent;
  kept->descent = metrics->descent;
  kept->keptKerning = true;
  for (const FontCachePair& pair : kerning->pairs)
    if (PrintableAscii(pair.left) && PrintableAscii(pair.right))
      kept->kerning[pair.left << 8 | pair.right] = FT_Pos(pair.delta);
  return s.faces.emplace(key, std::move(kept)).first->second.get();
}

// Em height in pixels for a description: negative heights are the character
// height; positive ones the cell height (ascent + descent) of the face.
int PixelsFor(int height, const std::string& file, int index) {
  if (height == 0) return kSystemFontPixels;
  int64_t h = height;
  if (h < 0) return int(std::min<int64_t>(-h, kMaxPixels));
  if (h > kMaxPixels) h = kMaxPixels;
  if (!file.empty() && Library()) {
    FT_Face face = nullptr;
    ++State().fileOpens;
    if (FT_New_Face(Library(), file.c_str(), index, &face) == 0) {
      int64_t cell = int64_t(face->ascender) - face->descender;
      int64_t em = face->units_per_EM;
      FT_Done_Face(face);
      if (cell > 0 && em > 0) return int(std::clamp<int64_t>((h * em + cell / 2) / cell, 1, kMaxPixels));
    }
  }
  return int(std::clamp<int64_t>((h * 5 + 3) / 6, 1, kMaxPixels));
}

std::pair<FT_UInt, FT_Pos> Advance(const Font& font, uint32_t c);
FT_Pos FaceKerning(Face& face, FT_UInt left, FT_UInt right);

// The kerning of every pair of printable ASCII in the font's face, for the
// cache (only the pairs that have any).
FontCacheKerning MeasureKerning(const Font& font, const std::string& file, int index) {
  FontCacheKerning record{file, index, font.pixels, {}};
  for (uint32_t left = 0x20; left < 0x7F; ++left) {
    for (uint32_t right = 0x20; right < 0x7F; ++right) {
      const FT_Pos delta = FaceKerning(*font.face, Advance(font, left).first, Advance(font, right).first);
      if (delta != 0) record.pairs.push_back(FontCachePair{left, right, int64_t(delta)});
    }
  }
  return record;
}

// The advances of printable ASCII in the font's face and size: taken from
// the cache when it has them, else measured now and kept there (with the
// face's line metrics and, once per face and size, its kerning).
void KeepAdvances(const Font& font, const std::string& file, int index) {
  FontState& s = State();
  if (!font.face || s.cacheFile.empty()) return;
  FontCacheContents& cache = Cache();
  auto& advances = font.face->advances;
  const uint32_t boldBit = font.embolden ? 0x80000000u : 0;
  for (const FontCacheAdvances& record : cache.advances) {
    if (record.file != file || record.index != index || record.pixels != font.pixels || record.bold != font.embolden)
      continue;
    for (const FontCacheGlyph& g : record.glyphs)
      advances.emplace((g.codePoint & 0x7FFFFFFF) | boldBit, std::make_pair(FT_UInt(g.glyph), FT_Pos(g.advance)));
    return;
  }
  if (!s.cacheFresh || s.cacheUnwritable) return;  // no stamp of now to keep them under, or no file
  if (!Opened(*font.face)) return;
  FontCacheAdvances record{file, index, font.pixels, font.embolden, font.face->ascent, font.face->descent, {}};
  for (uint32_t c = 0x20; c < 0x7F; ++c) {
    auto [glyph, advance] = Advance(font, c);
    record.glyphs.push_back(FontCacheGlyph{c, glyph, advance});
  }
  cache.advances.push_back(std::move(record));
  bool kerningKept = false;
  size_t pairs = 0;
  for (const FontCacheKerning& kept : cache.kerning) {
    kerningKept = kerningKept || (kept.file == file && kept.index == index && kept.pixels == font.pixels);
    pairs += kept.pairs.size();
  }
  if (!kerningKept) {
    // Kept only while the file stays well within what its reader accepts
    // (a face without kept kerning is opened when it measures).
    FontCacheKerning kerning = MeasureKerning(font, file, index);
    if (pairs + kerning.pairs.size() <= kMaxKeptKerningPairs) cache.kerning.push_back(std::move(kerning));
  }
  Store();
}

Font MakeFont(const FontDescription& description, bool retried = false) {
  Font font;
  font.description = description;
  std::string family = ToUtf8(description.faceName);
  int weight = description.weight <= 0 ? 400 : std::min(description.weight, 1000);
  bool cached = false;
  Match match = family.empty() ? Match{} : MatchFamily(family, weight, cached);
  if (!match.named) {
    Match fallback = MatchFamily(kFallbackFamily, weight, cached);
    if (!fallback.file.empty()) match = fallback;
  }
  font.faceName = match.file.empty() ? description.faceName : match.family;
  font.pixels = PixelsFor(description.height, match.file, match.index);
  if (!match.file.empty()) {
    font.face = KeptFace(match.file, match.index, font.pixels);
    if (!font.face) font.face = LoadFace(match.file, match.index, font.pixels);
    if (font.face) font.file = match.file;
  }
  // A cached answer whose file FreeType cannot load is a wrong answer:
  // fontconfig is asked again.
  if (cached && !retried && !match.file.empty() && !font.face) {
    DropCache();
    return MakeFont(description, true);
  }
  font.embolden = weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD;
  if (!font.face) NoteEstimate();
  KeepAdvances(font, match.file, match.index);
  return font;
}

const Font& SystemFontRecord() {
  FontState& s = State();
  auto it = s.fonts.find(kSystemFont);
  if (it == s.fonts.end()) {
    FontDescription d;
    d.height = -kSystemFontPixels;
    d.weight = 400;
    d.pitchAndFamily = 0x20;
    d.faceName = u"DejaVu Sans";
    it = s.fonts.emplace(kSystemFont, MakeFont(d)).first;
    it->second.faceName = d.faceName;
  }
  return it->second;
}

// The live font of a handle; 0 and handles of deleted fonts give null.
const Font* Find(FontHandle handle) {
  if (handle == kSystemFont) return &SystemFontRecord();
  auto& fonts = State().fonts;
  auto it = fonts.find(handle);
  return it == fonts.end() ? nullptr : &it->second;
}

// Measuring and drawing use the system font for a handle that is no font.
const Font& FontForDrawing(FontHandle handle) {
  const Font* font = Find(handle);
  return font ? *font : SystemFontRecord();
}

// Decodes UTF-16 to code points; a lone surrogate becomes U+FFFD.
template <typename Visit>
void ForEachCodePoint(WideView text, Visit visit) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    visit(c);
  }
}

bool LoadGlyph(const Font& font, FT_UInt glyph) {
  if (!Opened(*font.face)) return false;
  FT_Face face = font.face->face;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 &&
      FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) {
    return false;
  }
  if (font.embolden) FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

// Glyph index and advance (26.6) of a code point.
std::pair<FT_UInt, FT_Pos> Advance(const Font& font, uint32_t c) {
  uint32_t key = (c & 0x7FFFFFFF) | (font.embolden ? 0x80000000u : 0);
  auto& cache = font.face->advances;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FT_UInt glyph = 0;
  FT_Pos advance = 0;
  if (Opened(*font.face)) {
    glyph = FT_Get_Char_Index(font.face->face, c);
    if (LoadGlyph(font, glyph)) advance = font.face->face->glyph->advance.x;
  }
  return cache.emplace(key, std::make_pair(glyph, advance)).first->second;
}

// FreeType's kerning between two glyphs of the open face.
FT_Pos FaceKerning(Face& face, FT_UInt left, FT_UInt right) {
  if (left == 0 || right == 0 || !Opened(face) || !FT_HAS_KERNING(face.face)) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face.face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return delta.x;
}

// The kerning between two characters (and their glyphs): the kept one while
// the face is not open and both are printable ASCII.
FT_Pos Kerning(const Font& font, uint32_t leftChar, FT_UInt left, uint32_t rightChar, FT_UInt right) {
  Face& face = *font.face;
  if (left == 0 || right == 0) return 0;
  if (!face.face && face.keptKerning && PrintableAscii(leftChar) && PrintableAscii(rightChar)) {
    auto it = face.kerning.find(leftChar << 8 | rightChar);
    return it == face.kerning.end() ? 0 : it->second;
  }
  return FaceKerning(face, left, right);
}

int EstimatedAdvance(int pixels) { return (pixels * 3 + 2) / 5; }
int EstimatedLineHeight(int pixels) { return (pixels * 6 + 2) / 5; }

}  // namespace

std::vector<FontFamily> EnumerateFontFamilies() {
  std::vector<FontFamily> families;
  FcConfig* config = Config();
  if (!config) return families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  if (set) {
    std::map<std::string, bool> seen;
    for (int i = 0; i < set->nfont; ++i) {
      int charset = CharsetOf(set->fonts[i]);
      for (int k = 0;; ++k) {
        std::string name = Utf8Family(set->fonts[i], k);
        if (name.empty()) break;
        if (seen.emplace(name, true).second) families.push_back({FromUtf8(name), charset});
      }
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return families;
}

FontHandle SystemFont() {
  SystemFontRecord();
  return kSystemFont;
}

FontHandle CreateFontFromDescription(const FontDescription& description) {
  FontState& s = State();
  FontHandle handle = s.nextHandle++;
  s.fonts.emplace(handle, MakeFont(description));
  return handle;
}

void DeleteFont(FontHandle font) {
  if (font == kSystemFont) return;
  State().fonts.erase(font);
}

const FontDescription* FontDescriptionOf(FontHandle font) {
  const Font* f = Find(font);
  return f ? &f->description : nullptr;
}

WideText FontFaceName(FontHandle font) {
  const Font* f = Find(font);
  return f ? f->faceName : WideText();
}

std::string FontFilePath(FontHandle font) {
  const Font* f = Find(font);
  return f ? f->file : std::string();
}

int MeasureTextWidth(FontHandle handle, WideView text) {
  const Font& font = FontForDrawing(handle);
  if (!font.face) {
    int64_t count = 0;
    ForEachCodePoint(text, [&](uint32_t) { ++count; });
    return int(std::min<int64_t>(count * EstimatedAdvance(font.pixels), INT32_MAX));
  }
  FT_Pos total = 0;
  FT_UInt previous = 0;
  uint32_t previousChar = 0;
  ForEachCodePoint(text, [&](uint32_t c) {
    auto [glyph, advance] = Advance(font, c);
    total += Kerning(font, previousChar, previous, c, glyph) + advance;
    previous = glyph;
    previousChar = c;
  });
  return std::max(0, Round26_6(total));
}

int FontLineHeight(FontHandle handle) {
  const Font& font = FontForDrawing(handle);
  if (!font.face) return EstimatedLineHeight(font.pixels);
  return font.face->ascent + font.face->descent;
}

TextMask RenderTextMask(FontHandle handle, WideView text) {
  const Font& font = FontForDrawing(handle);
  TextMask mask;
  if (!font.face) {
    // Estimated sizes: a hollow box per visible character.
    int advance = EstimatedAdvance(font.pixels);
    mask.height = EstimatedLineHeight(font.pixels);
    mask.baseline = font.pixels;
    std::vector<uint32_t> chars;
    ForEachCodePoint(text, [&](uint32_t c) { chars.push_back(c); });
    mask.width = int(chars.size()) * advance;
    mask.coverage.assign(size_t(mask.width) * mask.height, 0);
    int top = mask.baseline - (font.pixels * 7 + 5) / 10;
    for (size_t i = 0; i < chars.size(); ++i) {
      if (chars[i] <= 0x20 || advance < 3) continue;
      int left = int(i) * advance + 1, right = int(i + 1) * advance - 2;
      for (int y = std::max(top, 0); y < mask.baseline && y < mask.height; ++y) {
        for (int x = left; x <= right; ++x) {
          if (y == top || y == mask.baseline - 1 || x == left || x == right) {
            mask.coverage[size_t(y) * mask.width + x] = 255;
          }
        }
      }
    }
    return mask;
  }

  struct Piece {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<unsigned char> coverage;
  };
  std::vector<Piece> pieces;
  Opened(*font.face);  // drawing needs the glyphs
  FT_Face face = font.face->face;
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  uint32_t previousChar = 0;
  int minX = 0, maxX = 0;
  ForEachCodePoint(text, [&](uint32_t c) {
    auto [glyph, advance] = Advance(font, c);
    pen += Kerning(font, previousChar, previous, c, glyph);
    previous = glyph;
    previousChar = c;
    int penX = Round26_6(pen);
    pen += advance;
    if (!LoadGlyph(font, glyph) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return;
    Piece piece;
    piece.x = penX + face->glyph->bitmap_left;
    piece.y = font.face->ascent - face->glyph->bitmap_top;
    piece.width = int(bitmap.width);
    piece.height = int(bitmap.rows);
    piece.coverage.resize(size_t(piece.width) * piece.height);
    for (int row = 0; row < piece.height; ++row) {
      const unsigned char* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
      for (int col = 0; col < piece.width; ++col) {
        unsigned char value = 0;
        switch (bitmap.pixel_mode) {
          case FT_PIXEL_MODE_GRAY:
            value = bitmap.num_grays > 1 && bitmap.num_grays != 256
                        ? (unsigned char)(line[col] * 255 / (bitmap.num_grays - 1))
                        : line[col];
            break;
          case FT_PIXEL_MODE_MONO:
            value = (line[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            break;
          case FT_PIXEL_MODE_BGRA:
            value = line[col * 4 + 3];
            break;
          default:
            break;
        }
        piece.coverage[size_t(row) * piece.width + col] = value;
      }
    }
    minX = std::min(minX, piece.x);
    maxX = std::max(maxX, piece.x + piece.width);
    pieces.push_back(std::move(piece));
  });
  maxX = std::max(maxX, Round26_6(pen));
  mask.originX = -minX;
  mask.width = maxX - minX;
  mask.height = font.face->ascent + font.face->descent;
  mask.baseline = font.face->ascent;
  mask.coverage.assign(size_t(mask.width) * mask.height, 0);
  for (const Piece& piece : pieces) {
    for (int row = 0; row < piece.height; ++row) {
      int y = piece.y + row;
      if (y < 0 || y >= mask.height) continue;  // ink outside the line is cut
      for (int col = 0; col < piece.width; ++col) {
        unsigned char& cell = mask.coverage[size_t(y) * mask.width + (piece.x + col + mask.originX)];
        cell = std::max(cell, piece.coverage[size_t(row) * piece.width + col]);
      }
    }
  }
  return mask;
}

bool FontFilesAvailable() { return SystemFontRecord().face != nullptr; }

void SetFontCacheFile(const std::string& file) {
  FontState& s = State();
  s.cacheFileChosen = true;
  s.cacheFile = file;
  s.cacheTried = false;
  s.cache = FontCacheContents{};
  s.cacheFresh = false;
  s.cacheUnwritable = false;
}

int FontconfigLoadCount() { return State().configLoads; }

int FontFileOpenCount() { return State().fileOpens; }

void ResetFonts() {
  State().Clear();
  State().dpiY = 96;
}

int ScreenDpiY() { return State().dpiY; }

void SetScreenDpiY(int dpi) {
  if (dpi > 0 && dpi <= 2400) State().dpiY = dpi;
}

}  // namespace ruvex
