// The font cache file: a line-based text, every string percent-encoded so
// that no byte of a path can break a line or a field:
//   ruvex-font-cache 2
//   env NAME -|=VALUE
//   path PATH KIND SIZE MTIME_NS
//   answer FAMILY WEIGHT FILE|- INDEX FILE_WEIGHT MATCHED_FAMILY NAMED
//   build TEXT
//   advances FILE INDEX PIXELS BOLD ASCENT DESCENT CODE_POINT:GLYPH:ADVANCE ...
//   kerning FILE INDEX PIXELS LEFT:RIGHT:DELTA ...
// Bounded in size and in entries; anything unexpected makes the whole file
// unusable.
#include "platform/font_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/file_store.h"

namespace ruvex {
namespace {

// Turns remembered font lookups and measurements into a text file and back, and accepts a stored
// copy only while the machine still looks as it did when it was recorded. FormatFontCache and
// ParseFontCache are a pair: a change to a field or its order must be made in both, along with the
// header. ReadFontCache checks the file's owner and mode, parses it, then compares the recorded
// environment and path states with the present ones. Failure in any of these steps leaves the
// contents empty, so callers get a whole cache or none.
constexpr const char* kHeader = "ruvex-font-cache 2";
// 1 << 20 is 1,048,576 bytes. The limit is applied when the file is read and again to the text
// handed to the parser.
constexpr uint64_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxPaths = 8192;
constexpr size_t kMaxAnswers = 512;
// Advances and kerning are each held to this count separately, so a file may carry 256 of both.
constexpr size_t kMaxAdvanceRecords = 256;
constexpr size_t kMaxGlyphsPerRecord = 1024;
constexpr size_t kMaxPairsPerRecord = 95 * 95;  // every pair of printable ASCII

// The bytes kept as they are run from 0x21 to 0x7E, apart from "%". Escaping the space keeps a
// field whole when Fields splits the line, and escaping "%" lets Decode take each one as the start
// of an escape.
std::string Encode(const std::string& text) {
  return PercentEncode(text, [](unsigned char c) { return c > 0x20 && c < 0x7f && c != '%'; });
}

// Lower-case digits give -1 too, so "%2F" decodes while "%2f" makes Decode fail.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(std::string_view field, std::string& out) {
  // Most fields hold no escape: one copy then.
  if (field.find('%') == std::string_view::npos) {
    out.assign(field);
    return true;
  }
  // Since `out` is built up piece by piece here, a failure further on can leave part of the text
  // in it; callers must drop the result when false comes back.
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // Both digits must lie inside the field: "%2" has size 2, and 0 + 2 >= 2 refuses it. "%20"
    // passes and gives 2 * 16 + 0 = 32, a space.
    if (i + 2 >= field.size()) return false;
    int high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return false;
    out += char(high * 16 + low);
    i += 2;
  }
  return true;
}

// A decimal number (an optional minus, then digits only) within [low, high].
bool Number(std::string_view field, int64_t low, int64_t high, int64_t& value) {
  // Twenty characters are enough for the longest 64-bit value, a minus and 19 digits.
  if (field.empty() || field.size() > 20 || field[0] == '+') return false;
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed);
  // Parsing must stop exactly at the end of the field, so "12x" is refused although from_chars
  // reads 12 from it. `value` is written only on success.
  if (error != std::errc() || end != field.data() + field.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// The fields of a line, split at each space (views into the line), into
// `fields`, which the caller keeps from line to line.
void Fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (size_t start = 0;;) {
    const size_t space = line.find(' ', start);
    // Two spaces in a row give an empty field, and an empty line gives one empty field, so f[0]
    // exists for ParseLine. After the last space the length comes out huge and substr cuts it at
    // the end of the line.
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) return;
    start = space + 1;
  }
}

// "A:B:C" as three numbers within their bounds.
bool Triple(std::string_view field, const int64_t (&low)[3], const int64_t (&high)[3], int64_t (&value)[3]) {
  // For "65:36:1024" the colons are at 2 and 5, giving 65, 36 and 1024. A further colon would stay
  // in the third part, where Number refuses it.
  const size_t first = field.find(':'), second = field.find(':', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  return Number(field.substr(0, first), low[0], high[0], value[0]) &&
         Number(field.substr(first + 1, second - first - 1), low[1], high[1], value[1]) &&
         Number(field.substr(second + 1), low[2], high[2], value[2]);
}

// FILE INDEX PIXELS at the start of an advances or kerning record.
bool FaceFields(const std::vector<std::string_view>& f, std::string& file, int& index, int& pixels) {
  int64_t a = 0, b = 0;
  // Reads f[1] to f[3] without checking the count, so callers must first make sure of at least
  // four fields.
  if (!Decode(f[1], file) || file.empty() || file[0] != '/') return false;
  if (!Number(f[2], 0, INT32_MAX, a) || !Number(f[3], 1, 100000, b)) return false;
  index = int(a);
  pixels = int(b);
  return true;
}

// Each record is built in a local and appended only when all its fields are valid. An unknown
// keyword or a wrong field count falls through to the final false, which makes ParseFontCache
// discard everything read so far.
bool ParseLine(const std::vector<std::string_view>& f, FontCacheContents& contents) {
  int64_t a = 0, b = 0, c = 0;
  if (f[0] == "env" && f.size() == 3) {
    FontCacheEnv env;
    if (!Decode(f[1], env.name) || env.name.empty()) return false;
    // "-" means the variable was not set, while "=" alone means it was set to an empty string.
    // SameAsNow treats the two as different.
    if (f[2] == "-") {
      env.set = false;
    } else if (!f[2].empty() && f[2][0] == '=' && Decode(f[2].substr(1), env.value)) {
      env.set = true;
    } else {
      return false;
    }
    contents.env.push_back(std::move(env));
    return true;
  }
  if (f[0] == "path" && f.size() == 5) {
    if (contents.paths.size() >= kMaxPaths) return false;
    FontCachePath path;
    if (!Decode(f[1], path.path) || path.path.empty() || path.path[0] != '/') return false;
    if (f[2].size() != 1 || std::string_view("fdom").find(f[2][0]) == std::string_view::npos) return false;
    path.kind = f[2][0];
    if (!Number(f[3], 0, INT64_MAX, a) || !Number(f[4], INT64_MIN + 1, INT64_MAX, b)) return false;
    path.size = a;
    path.mtimeNs = b;
    contents.paths.push_back(std::move(path));
    return true;
  }
  if (f[0] == "answer" && f.size() == 8) {
    if (contents.answers.size() >= kMaxAnswers) return false;
    FontCacheAnswer answer;
    if (!Decode(f[1], answer.family) || !Number(f[2], 1, 1000, a)) return false;
    answer.weight = int(a);
    // A real file must start with "/", so the "-" that stands for no file cannot be mistaken for
    // one.
    if (f[3] != "-" && (!Decode(f[3], answer.file) || answer.file.empty() || answer.file[0] != '/')) return false;
    if (!Number(f[4], 0, INT32_MAX, a) || !Number(f[5], 0, 1000, b) || !Number(f[7], 0, 1, c)) return false;
    if (!Decode(f[6], answer.matchedFamily)) return false;
    answer.index = int(a);
    answer.fileWeight = int(b);
    answer.named = c == 1;
    contents.answers.push_back(std::move(answer));
    return true;
  }
  if (f[0] == "build" && f.size() == 2) return Decode(f[1], contents.build);
  // The test for at least 7 fields has to come first: the sizes are unsigned, and f.size() - 7
  // would wrap on a shorter line.
  if (f[0] == "advances" && f.size() >= 7 && f.size() - 7 <= kMaxGlyphsPerRecord) {
    if (contents.advances.size() >= kMaxAdvanceRecords) return false;
    FontCacheAdvances record;
    if (!FaceFields(f, record.file, record.index, record.pixels)) return false;
    if (!Number(f[4], 0, 1, a) || !Number(f[5], -100000, 100000, b) || !Number(f[6], 0, 100000, c)) return false;
    record.bold = a == 1;
    record.ascent = int(b);
    record.descent = int(c);
    record.glyphs.reserve(f.size() - 7);
    for (size_t i = 7; i < f.size(); ++i) {
      int64_t v[3];
      // The bounds are the highest Unicode code point, the full range of the uint32_t glyph, and
      // 2^40 either way for the advance, so the casts below lose nothing.
      if (!Triple(f[i], {0, 0, -(int64_t(1) << 40)}, {0x10FFFF, UINT32_MAX, int64_t(1) << 40}, v)) return false;
      record.glyphs.push_back(FontCacheGlyph{uint32_t(v[0]), uint32_t(v[1]), v[2]});
    }
    contents.advances.push_back(std::move(record));
    return true;
  }
  if (f[0] == "kerning" && f.size() >= 4 && f.size() - 4 <= kMaxPairsPerRecord) {
    if (contents.kerning.size() >= kMaxAdvanceRecords) return false;
    FontCacheKerning record;
    if (!FaceFields(f, record.file, record.index, record.pixels)) return false;
    record.pairs.reserve(f.size() - 4);
    for (size_t i = 4; i < f.size(); ++i) {
      int64_t v[3];
      if (!Triple(f[i], {0, 0, -(int64_t(1) << 40)}, {0x10FFFF, 0x10FFFF, int64_t(1) << 40}, v)) return false;
      record.pairs.push_back(FontCachePair{uint32_t(v[0]), uint32_t(v[1]), v[2]});
    }
    contents.kerning.push_back(std::move(record));
    return true;
  }
  return false;
}

// The kind, size and modification time of `path` now, into `state` (whose
// path is left as it is).
void LookAt(const std::string& path, FontCachePath& state) {
  struct stat st {};
  // The state stays as the caller constructed it, so pass a fresh FontCachePath; an old one would
  // keep its earlier kind, size and time.
  if (::stat(path.c_str(), &st) != 0) return;  // missing
  state.kind = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : 'o';
  // Sizes count for regular files only; a folder is compared by its kind and modification time.
  state.size = state.kind == 'f' ? int64_t(st.st_size) : 0;
  state.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// True when `file` is among the regular files the stamp covers.
bool Watched(const FontCacheContents& contents, const std::string& file) {
  // Looks at the recorded kind, not at the disk. SameAsNow therefore calls this only after its
  // path loop has matched the records with the present state.
  for (const FontCachePath& kept : contents.paths)
    if (kept.path == file && kept.kind == 'f') return true;
  return false;
}

bool SameAsNow(const FontCacheContents& contents) {
  std::vector<FontCacheEnv> now = CurrentFontCacheEnv();
  // Variables are compared by position, so the order must be that of FontCacheEnvNames as well as
  // the values.
  if (contents.env.size() != now.size()) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    const FontCacheEnv& kept = contents.env[i];
    if (kept.name != now[i].name || kept.set != now[i].set || kept.value != now[i].value) return false;
  }
  // A path below a folder that is still missing is missing too: it needs
  // no look of its own.
  std::vector<std::string_view> missing;
  for (const FontCachePath& kept : contents.paths) {
    // The "/" after the prefix matters: with "/a/fonts" missing, "/a/fonts/x.ttf" is below it but
    // "/a/fonts2" is not. A folder recorded after its contents costs extra stat calls but does not
    // change the result.
    bool below = false;
    for (std::string_view folder : missing)
      below = below || (kept.path.size() > folder.size() && kept.path.compare(0, folder.size(), folder) == 0 &&
                        kept.path[folder.size()] == '/');
    if (below) {
      // A path recorded as present below a folder that is now missing makes the cache stale.
      if (kept.kind != 'm') return false;
      continue;
    }
    FontCachePath current;
    LookAt(kept.path, current);
    if (current.kind != kept.kind || current.size != kept.size || current.mtimeNs != kept.mtimeNs) return false;
    if (current.kind == 'm') missing.push_back(kept.path);
  }
  // Every font file named must be among the paths checked.
  for (const FontCacheAnswer& answer : contents.answers)
    if (!answer.file.empty() && !Watched(contents, answer.file)) return false;
  for (const FontCacheAdvances& record : contents.advances)
    if (!Watched(contents, record.file)) return false;
  for (const FontCacheKerning& record : contents.kerning)
    if (!Watched(contents, record.file)) return false;
  return true;
}

}  // namespace

const std::vector<std::string>& FontCacheEnvNames() {
  // Adding, removing or reordering a name makes existing cache files fail the comparison in
  // SameAsNow, so they are no longer used.
  static const std::vector<std::string> names = {
      "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",   "XDG_CONFIG_HOME", "XDG_DATA_HOME",
      "XDG_CACHE_HOME",  "FC_LANG",         "LC_ALL",             "LC_CTYPE", "LANG"};
  return names;
}

std::vector<FontCacheEnv> CurrentFontCacheEnv() {
  std::vector<FontCacheEnv> env;
  for (const std::string& name : FontCacheEnvNames()) {
    const char* value = std::getenv(name.c_str());
    env.push_back(FontCacheEnv{name, value != nullptr, value ? value : ""});
  }
  return env;
}

// Uses the same LookAt as the later check, so an unchanged path compares equal.
FontCachePath CurrentFontCachePath(const std::string& path) {
  FontCachePath state;
  state.path = path;
  LookAt(path, state);
  return state;
}

std::string DefaultFontCacheFile() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative or empty value is passed over and HOME is tried next. With neither usable the
  // result is empty, which both ReadFontCache and WriteFontCache refuse.
  if (cache && cache[0] == '/') return std::string(cache) + "/ruvex/fonts.cache";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/ruvex/fonts.cache";
  return {};
}

// Limits are not applied here: contents beyond the parser's size or count limits still format, but
// the text is refused when read back.
std::string FormatFontCache(const FontCacheContents& contents) {
  std::ostringstream out;
  out << kHeader << "\n";
  for (const FontCacheEnv& env : contents.env)
    out << "env " << Encode(env.name) << " " << (env.set ? "=" + Encode(env.value) : std::string("-")) << "\n";
  for (const FontCachePath& path : contents.paths)
    out << "path " << Encode(path.path) << " " << path.kind << " " << path.size << " " << path.mtimeNs << "\n";
  for (const FontCacheAnswer& a : contents.answers) {
    // An empty matched family leaves two spaces in a row, which Fields reads as an empty field, so
    // the line still has its 8 fields.
    out << "answer " << Encode(a.family) << " " << a.weight << " " << (a.file.empty() ? "-" : Encode(a.file)) << " "
        << a.index << " " << a.fileWeight << " " << Encode(a.matchedFamily) << " " << (a.named ? 1 : 0) << "\n";
  }
  if (!contents.build.empty()) out << "build " << Encode(contents.build) << "\n";
  for (const FontCacheAdvances& r : contents.advances) {
    out << "advances " << Encode(r.file) << " " << r.index << " " << r.pixels << " " << (r.bold ? 1 : 0) << " "
        << r.ascent << " " << r.descent;
    for (const FontCacheGlyph& g : r.glyphs) out << " " << g.codePoint << ":" << g.glyph << ":" << g.advance;
    out << "\n";
  }
  for (const FontCacheKerning& r : contents.kerning) {
    out << "kerning " << Encode(r.file) << " " << r.index << " " << r.pixels;
    for (const FontCachePair& p : r.pairs) out << " " << p.left << ":" << p.right << ":" << p.delta;
    out << "\n";
  }
  return out.str();
}

bool ParseFontCache(const std::string& text, FontCacheContents& contents) {
  contents = FontCacheContents{};
  // Requiring a final newline refuses a file cut off in mid-line, and means the search for a line
  // end below always finds one.
  if (text.size() > kMaxFileBytes || text.empty() || text.back() != '\n') return false;
  size_t start = 0;
  bool first = true;
  std::vector<std::string_view> fields;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    Fields(line, fields);
    if (!ParseLine(fields, contents)) {
      contents = FontCacheContents{};
      return false;
    }
  }
  return !first;
}

bool ReadFontCache(const std::string& file, FontCacheContents& contents) {
  contents = FontCacheContents{};
  if (file.empty()) return false;
  // Only the user's own file, that not everyone may write.
  struct stat st {};
  // lstat does not follow links, so a link at this path is refused even when it leads to a regular
  // file.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & S_IWOTH) != 0) {
    return false;
  }
  std::vector<uint8_t> bytes;
  if (ReadHostFile(file, bytes, kMaxFileBytes) != FileResult::Ok) return false;
  // Parsing comes first because SameAsNow needs the recorded environment and paths.
  if (!ParseFontCache(std::string(bytes.begin(), bytes.end()), contents) || !SameAsNow(contents)) {
    contents = FontCacheContents{};
    return false;
  }
  return true;
}

bool WriteFontCache(const std::string& file, const FontCacheContents& contents, std::string& error) {
  if (file.empty()) {
    error = "no font cache file";
    return false;
  }
  // The folder, and the one above it (~/.cache), made for the user alone.
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string folder = file.substr(0, slash);
    // For "/home/u/.cache/ruvex/fonts.cache" this makes "/home/u/.cache", then "ruvex" in it;
    // anything higher must exist already. The mkdir results are ignored because the folders
    // usually exist, and a folder that is really missing shows up as a failure of WriteHostFile.
    const size_t up = folder.rfind('/');
    if (up != std::string::npos && up > 0) ::mkdir(folder.substr(0, up).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
  }
  const std::string text = FormatFontCache(contents);
  return WriteHostFile(file, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace ruvex
