// The font cache file: a line-based text, every string percent-encoded so
// that no byte of a path can break a line or a field:
//   ruvex-font-cache 1
//   env NAME -|=VALUE
//   path PATH KIND SIZE MTIME_NS
//   answer FAMILY WEIGHT FILE|- INDEX FILE_WEIGHT MATCHED_FAMILY NAMED
//   build TEXT
//   advances FILE INDEX PIXELS BOLD CODE_POINT:GLYPH:ADVANCE ...
// Bounded in size and in entries; anything unexpected makes the whole file
// unusable.
#include "platform/font_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/ascii_text.h"
#include "platform/file_store.h"

namespace ruvex {
namespace {

constexpr const char* kHeader = "ruvex-font-cache 1";
constexpr uint64_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxPaths = 8192;
constexpr size_t kMaxAnswers = 512;
constexpr size_t kMaxAdvanceRecords = 256;
constexpr size_t kMaxGlyphsPerRecord = 1024;

std::string Encode(const std::string& text) {
  return PercentEncode(text, [](unsigned char c) { return c > 0x20 && c < 0x7f && c != '%'; });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(const std::string& field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return false;
    int high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return false;
    out += char(high * 16 + low);
    i += 2;
  }
  return true;
}

bool Number(const std::string& field, int64_t low, int64_t high, int64_t& value) {
  if (field.empty() || field.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(field.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : line) {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

bool ParseLine(const std::vector<std::string>& f, FontCacheContents& contents) {
  int64_t a = 0, b = 0, c = 0;
  if (f[0] == "env" && f.size() == 3) {
    FontCacheEnv env;
    if (!Decode(f[1], env.name) || env.name.empty()) return false;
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
    if (f[2].size() != 1 || std::string("fdom").find(f[2][0]) == std::string::npos) return false;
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
  if (f[0] == "advances" && f.size() >= 5 && f.size() - 5 <= kMaxGlyphsPerRecord) {
    if (contents.advances.size() >= kMaxAdvanceRecords) return false;
    FontCacheAdvances record;
    if (!Decode(f[1], record.file) || record.file.empty() || record.file[0] != '/') return false;
    if (!Number(f[2], 0, INT32_MAX, a) || !Number(f[3], 1, 100000, b) || !Number(f[4], 0, 1, c)) return false;
    record.index = int(a);
    record.pixels = int(b);
    record.bold = c == 1;
    for (size_t i = 5; i < f.size(); ++i) {
      const size_t first = f[i].find(':'), second = f[i].find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) return false;
      int64_t codePoint = 0, glyph = 0, advance = 0;
      if (!Number(f[i].substr(0, first), 0, 0x10FFFF, codePoint) ||
          !Number(f[i].substr(first + 1, second - first - 1), 0, UINT32_MAX, glyph) ||
          !Number(f[i].substr(second + 1), -(int64_t(1) << 40), int64_t(1) << 40, advance)) {
        return false;
      }
      record.glyphs.push_back(FontCacheGlyph{uint32_t(codePoint), uint32_t(glyph), advance});
    }
    contents.advances.push_back(std::move(record));
    return true;
  }
  return false;
}

// True when `file` is among the regular files the stamp covers.
bool Watched(const FontCacheContents& contents, const std::string& file) {
  for (const FontCachePath& kept : contents.paths)
    if (kept.path == file && kept.kind == 'f') return true;
  return false;
}

bool SameAsNow(const FontCacheContents& contents) {
  std::vector<FontCacheEnv> now = CurrentFontCacheEnv();
  if (contents.env.size() != now.size()) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    const FontCacheEnv& kept = contents.env[i];
    if (kept.name != now[i].name || kept.set != now[i].set || kept.value != now[i].value) return false;
  }
  for (const FontCachePath& kept : contents.paths) {
    FontCachePath current = CurrentFontCachePath(kept.path);
    if (current.kind != kept.kind || current.size != kept.size || current.mtimeNs != kept.mtimeNs) return false;
  }
  // Every font file named must be among the paths checked.
  for (const FontCacheAnswer& answer : contents.answers)
    if (!answer.file.empty() && !Watched(contents, answer.file)) return false;
  for (const FontCacheAdvances& record : contents.advances)
    if (!Watched(contents, record.file)) return false;
  return true;
}

}  // namespace

const std::vector<std::string>& FontCacheEnvNames() {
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

FontCachePath CurrentFontCachePath(const std::string& path) {
  FontCachePath state;
  state.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return state;  // missing
  state.kind = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : 'o';
  state.size = state.kind == 'f' ? int64_t(st.st_size) : 0;
  state.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return state;
}

std::string DefaultFontCacheFile() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/ruvex/fonts.cache";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/ruvex/fonts.cache";
  return {};
}

std::string FormatFontCache(const FontCacheContents& contents) {
  std::ostringstream out;
  out << kHeader << "\n";
  for (const FontCacheEnv& env : contents.env)
    out << "env " << Encode(env.name) << " " << (env.set ? "=" + Encode(env.value) : std::string("-")) << "\n";
  for (const FontCachePath& path : contents.paths)
    out << "path " << Encode(path.path) << " " << path.kind << " " << path.size << " " << path.mtimeNs << "\n";
  for (const FontCacheAnswer& a : contents.answers) {
    out << "answer " << Encode(a.family) << " " << a.weight << " " << (a.file.empty() ? "-" : Encode(a.file)) << " "
        << a.index << " " << a.fileWeight << " " << Encode(a.matchedFamily) << " " << (a.named ? 1 : 0) << "\n";
  }
  if (!contents.build.empty()) out << "build " << Encode(contents.build) << "\n";
  for (const FontCacheAdvances& r : contents.advances) {
    out << "advances " << Encode(r.file) << " " << r.index << " " << r.pixels << " " << (r.bold ? 1 : 0);
    for (const FontCacheGlyph& g : r.glyphs) out << " " << g.codePoint << ":" << g.glyph << ":" << g.advance;
    out << "\n";
  }
  return out.str();
}

bool ParseFontCache(const std::string& text, FontCacheContents& contents) {
  contents = FontCacheContents{};
  if (text.size() > kMaxFileBytes || text.empty() || text.back() != '\n') return false;
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    if (!ParseLine(Fields(line), contents)) {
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
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & S_IWOTH) != 0) {
    return false;
  }
  std::vector<uint8_t> bytes;
  if (ReadHostFile(file, bytes, kMaxFileBytes) != FileResult::Ok) return false;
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
    const size_t up = folder.rfind('/');
    if (up != std::string::npos && up > 0) ::mkdir(folder.substr(0, up).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
  }
  const std::string text = FormatFontCache(contents);
  return WriteHostFile(file, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace ruvex
