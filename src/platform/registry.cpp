// The registry in memory and its export text file.
//
// File form:
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Ruvex\Ruvex]
//   "Language"="English"
//   "Option"=hex:00,00,00,00,00,00,00,00,03,48,00,00
//   "Count"=dword:0000002a
//
// Texts are written in UTF-8 (the original format used the ANSI code page),
// with "\\" and "\"" as the only escapes. A REG_SZ that the quoted form
// cannot hold exactly (control characters, an inner zero, a missing
// terminating zero, an unpaired surrogate) is written as hex(1): with its
// UTF-16 bytes; any other type as hex(N):. Long hex lines continue on the
// next line after a "\". Lines starting with ";" are comments.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "platform/ascii_text.h"
#include "platform/file_store.h"

namespace ruvex {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// This is 16 MiB. It limits both the settings file read by Load and the copy made by
// KeepDamagedFile.
constexpr size_t kMaxFileBytes = 16u << 20;

// When damaged is set, loaded is set too: the run goes on with keys that started empty, while the
// file on disk still holds the old content. FlushRegistry relies on damaged to know that it must
// set that file aside before writing.
struct RegistryState {
  std::vector<RegistryKeyImage> keys;
  bool loaded = false;
  bool damaged = false;
  bool damageReported = false;
  RegistryParseProblem problem;
  std::string fileOverride;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

// Key paths and value names compare without regard to (ASCII) case, as the
// platform's registry does.
bool SameName(WideView a, WideView b) {
  // This comparison and Folded must treat case alike. Otherwise the parser could store two entries
  // that the lookups here regard as one name.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// No control characters and no unpaired surrogates.
bool IsCleanName(WideView name) {
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    // An empty name passes, which is needed for the default value and for the root key itself.
    if (c < 0x20 || c == 0x7f) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      // The low half was checked together with its high half, so it is skipped. Visited on its own
      // it would be rejected as unpaired.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Builds the stored form of a REG_SZ: low byte first, then a two-byte zero at the end. The text
// "A" becomes 41 00 00 00.
std::vector<uint8_t> TextBytes(WideView text) {
  std::vector<uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The text of REG_SZ bytes when the quoted form holds them exactly.
bool QuotableText(const RegistryValueImage& value, WideText& text) {
  const std::vector<uint8_t>& d = value.data;
  if (value.type != kRegSz || d.size() < 2 || d.size() % 2 != 0) return false;
  text.clear();
  // The loop stops before the last two bytes, which must be the terminating zero. For 41 00 00 00
  // it takes just the "A". An inner zero is taken into the text, and IsCleanName then rejects it
  // as a control character. The text is filled even when the result is false.
  for (size_t i = 0; i + 2 < d.size(); i += 2) text += char16_t(d[i] | d[i + 1] << 8);
  if (d[d.size() - 2] != 0 || d[d.size() - 1] != 0) return false;
  return IsCleanName(text);
}

std::string Quoted(WideView text) {
  std::string out = "\"";
  // Escaping byte by byte works on UTF-8, because the bytes of a multi-byte character are all 0x80
  // or above and cannot equal a backslash or a quote. Line breaks have no escape, so the text has
  // to be clean beforehand.
  for (char c : ToUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

constexpr char kHex[] = "0123456789abcdef";

void AppendHexBytes(std::string& out, size_t lineStart, const std::vector<uint8_t>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
    // No comma follows the last byte, because ParseHexBytes rejects an empty item. Empty data adds
    // nothing and leaves a bare "hex:" form, which reads back as zero bytes.
    if (i + 1 == data.size()) break;
    out += ',';
    // A line is broken just after a comma, once it is longer than 74 characters. A continuation
    // line therefore holds 25 bytes: 2 + 25 * 3 = 77 characters and the backslash.
    if (out.size() - lineStart > 74) {
      out += "\\\n  ";
      // The new line starts at its two-space indent, which counts towards its length.
      lineStart = out.size() - 2;
    }
  }
}

// ---- parsing ----

struct Lines {
  std::string_view text;
  size_t at = 0;
  int number = 0;
  // Hands out one line without its line ending, LF or CRLF, and leaves its 1-based number in
  // `number`. A line break at the very end of the text does not produce an extra empty line.
  bool Next(std::string_view& line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    ++number;
    return true;
  }
};

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (b >= 'A' && b <= 'Z') b = char(b + 32);
    if (a != b) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at s[0] == '"'. On success `rest` is what follows
// the closing quote.
bool ParseQuoted(std::string_view s, std::string& out, std::string_view& rest, std::string& reason) {
  // Copies bytes until an unescaped quote. From "a\"b"=1 it takes a"b and leaves =1 in `rest`.
  out.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      rest = s.substr(i + 1);
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        reason = "unknown escape in a quoted text";
        return false;
      }
      // Stepping over the backslash takes the next character as it is, so an escaped quote does
      // not end the text.
      c = s[++i];
    }
    out += c;
  }
  reason = "unterminated quoted text";
  return false;
}

bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& out, std::string& reason) {
  out.clear();
  s = TrimAscii(s);
  // No bytes at all is a valid value of length zero.
  if (s.empty()) return true;
  size_t at = 0;
  while (true) {
    size_t comma = s.find(',', at);
    std::string_view token = TrimAscii(s.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    // One or two digits make a byte, so "0a, 5" gives 10 and 5. An empty item, as after a trailing
    // comma, is an error. Items are trimmed, which is why the indent of a continuation line does
    // no harm.
    if (token.empty() || token.size() > 2 || HexDigit(token[0]) < 0 ||
        (token.size() == 2 && HexDigit(token[1]) < 0)) {
      reason = "bad hex byte";
      return false;
    }
    out.push_back(uint8_t(token.size() == 1 ? HexDigit(token[0]) : HexDigit(token[0]) * 16 + HexDigit(token[1])));
    if (comma == std::string_view::npos) return true;
    at = comma + 1;
  }
}

// The result is false in every case, so a caller can record the fault and return in one statement.
bool Fail(RegistryParseProblem& problem, int line, std::string reason) {
  problem.line = line;
  problem.reason = std::move(reason);
  return false;
}

RegistryKeyImage& KeyFor(std::vector<RegistryKeyImage>& keys, WideView path) {
  for (RegistryKeyImage& key : keys)
    if (SameName(key.path, path)) return key;
  // Adding a key may move the whole vector, so a reference returned earlier is no longer valid
  // after this. Callers that keep a key keep its index.
  keys.push_back(RegistryKeyImage{WideText(path), {}});
  return keys.back();
}

void PutValue(RegistryKeyImage& key, RegistryValueImage value) {
  for (RegistryValueImage& v : key.values) {
    if (SameName(v.name, value.name)) {
      // An existing value keeps its place and the spelling of its name; just the type and the
      // bytes are replaced.
      v.type = value.type;
      v.data = std::move(value.data);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

// The keys and values met so far while a file is read, by their folded
// names, so that reading stays linear in the file's size.
WideText Folded(WideView name) {
  WideText folded(name);
  for (char16_t& c : folded) c = LowerAscii(c);
  return folded;
}

// Both maps hold positions instead of pointers, so they stay right when the vectors grow.
// values[i] belongs to keys[i], so an entry must be added to both together.
struct ParseIndex {
  std::unordered_map<WideText, size_t> keys;
  std::vector<std::unordered_map<WideText, size_t>> values;  // per key
};

RegistryKeyImage& IndexedKeyFor(std::vector<RegistryKeyImage>& keys, ParseIndex& index, WideView path) {
  // The current size is the position that a new key is about to take. If the path is already
  // known, the stored position is kept, and a section that appears twice in the file is merged
  // into one key.
  auto [at, added] = index.keys.try_emplace(Folded(path), keys.size());
  if (added) {
    keys.push_back(RegistryKeyImage{WideText(path), {}});
    index.values.emplace_back();
  }
  return keys[at->second];
}

void IndexedPutValue(RegistryKeyImage& key, std::unordered_map<WideText, size_t>& values, RegistryValueImage value) {
  // Works like PutValue but finds the name through the map. When a name is repeated under a key,
  // the later line wins and the first spelling stays.
  auto [at, added] = values.try_emplace(Folded(value.name), key.values.size());
  if (added) {
    key.values.push_back(std::move(value));
    return;
  }
  RegistryValueImage& v = key.values[at->second];
  v.type = value.type;
  v.data = std::move(value.data);
}

bool ParseValueLine(std::string_view line, Lines& lines, RegistryKeyImage& key,
                    std::unordered_map<WideText, size_t>& values, RegistryParseProblem& problem) {
  // Reading continuation lines moves lines.number on. Faults in the name or the form are reported
  // at this first line, and faults in the hex bytes at the last line read.
  const int first = lines.number;
  std::string reason;
  RegistryValueImage value;
  std::string_view rest;
  // The caller skips empty lines, so line[0] exists. After "@" the name stays empty, which marks
  // the default value; a quoted empty name gives the same.
  if (line[0] == '@') {
    rest = line.substr(1);
  } else if (line[0] == '"') {
    std::string name;
    if (!ParseQuoted(line, name, rest, reason)) return Fail(problem, first, reason);
    if (!DecodeUtf8(name, value.name)) return Fail(problem, first, "a value name is not UTF-8");
    if (!IsCleanName(value.name)) return Fail(problem, first, "control character in a value name");
  } else {
    return Fail(problem, first, "a key in brackets or a quoted value name expected");
  }
  rest = TrimAscii(rest);
  if (rest.empty() || rest[0] != '=') return Fail(problem, first, "\"=\" expected after the value name");
  rest = TrimAscii(rest.substr(1));

  if (!rest.empty() && rest[0] == '"') {
    std::string text;
    std::string_view after;
    if (!ParseQuoted(rest, text, after, reason)) return Fail(problem, first, reason);
    if (!TrimAscii(after).empty()) return Fail(problem, first, "text after the closing quote");
    WideText wide;
    if (!DecodeUtf8(text, wide)) return Fail(problem, first, "a text is not UTF-8");
    value.type = kRegSz;
    value.data = TextBytes(wide);
  } else if (StartsWithIgnoringCase(rest, "dword:")) {
    std::string_view digits = rest.substr(6);
    // All eight digits are required, so the shift below fills exactly 32 bits.
    if (digits.size() != 8) return Fail(problem, first, "a dword needs 8 hex digits");
    uint32_t v = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return Fail(problem, first, "a dword needs 8 hex digits");
      v = v << 4 | uint32_t(d);
    }
    value.type = kRegDword;
    // The bytes are stored low first: dword:0000002a is the number 42 and becomes 2a 00 00 00.
    value.data = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  } else if (StartsWithIgnoringCase(rest, "hex")) {
    std::string_view form = rest.substr(3);
    // Plain "hex:" means binary. A type in parentheses replaces this below, so hex(4) with four
    // bytes yields the same value as the dword form.
    value.type = kRegBinary;
    if (!form.empty() && form[0] == '(') {
      // In "(1)" the closing position is 2. A position of 2 to 9 allows one to eight digits, which
      // fit in a uint32_t without overflow.
      size_t close = form.find(')');
      if (close == std::string_view::npos || close < 2 || close > 9)
        return Fail(problem, first, "bad value type in hex(...)");
      uint32_t type = 0;
      for (char c : form.substr(1, close - 1)) {
        int d = HexDigit(c);
        if (d < 0) return Fail(problem, first, "bad value type in hex(...)");
        type = type << 4 | uint32_t(d);
      }
      value.type = type;
      form = form.substr(close + 1);
    }
    if (form.empty() || form[0] != ':') return Fail(problem, first, "\":\" expected after hex");
    // The text is copied because the bytes may be spread over several lines that have to be
    // joined.
    std::string bytes(form.substr(1));
    // A "\" at the end of the line continues the bytes on the next line;
    // the bytes grow at their end only, so a long value stays linear.
    while (true) {
      while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\t')) bytes.pop_back();
      if (bytes.empty() || bytes.back() != '\\') break;
      bytes.pop_back();
      std::string_view next;
      // Continuation lines come from the caller's own reader, so it resumes after the value. A
      // line taken here is not tested for being blank or a comment; it counts as bytes.
      if (!lines.Next(next)) return Fail(problem, lines.number, "the hex bytes continue past the end of the file");
      bytes += next;
    }
    if (!ParseHexBytes(bytes, value.data, reason)) return Fail(problem, lines.number, reason);
  } else {
    return Fail(problem, first, "unknown value form");
  }
  // The value is stored after all of it has been parsed, so a faulty line does not leave half a
  // value in the key.
  IndexedPutValue(key, values, std::move(value));
  return true;
}

// ---- the file ----

std::string ConfigHome() {
  // Relative XDG paths are to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  // An empty HOME counts as unset. Otherwise the path would start at the root directory.
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  return "/tmp";
}

// Ok covers a missing and a damaged file as well, both giving an empty registry. After CannotOpen
// the state is still not loaded, so the next call tries the file again.
enum class LoadResult { Ok, CannotOpen };

LoadResult Load() {
  RegistryState& s = State();
  // The file is read once. Later changes to it on disk go unnoticed until ResetRegistry clears
  // this flag.
  if (s.loaded) return LoadResult::Ok;
  const std::string path = RegistryFilePath();
  struct stat st {};
  // A missing file is the normal first run. Any other stat error goes on to the read, whose result
  // decides.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    s.keys.clear();
    s.loaded = true;
    return LoadResult::Ok;
  }
  // Only a regular file is read (a pipe or device there is never opened),
  // and no more of it than a settings file can need.
  std::vector<uint8_t> bytes;
  FileResult read = ReadHostFile(path, bytes, kMaxFileBytes);
  // A file over the limit is not an access error. It is handled below as damaged, so that a later
  // flush sets it aside instead of overwriting it.
  if (read != FileResult::Ok && read != FileResult::TooLarge) return LoadResult::CannotOpen;
  s.keys.clear();
  // This is set before parsing, so that a damaged file also counts as loaded and is not parsed
  // again at each key opened.
  s.loaded = true;
  RegistryParseProblem problem;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool good = read == FileResult::TooLarge ? Fail(problem, 1, "the file is too large")
                                           : ParseRegistryText(text, s.keys, problem);
  if (!good) {
    s.keys.clear();
    s.damaged = true;
    // Makes TakeRegistryDamage report this damage once, even if an earlier one had been reported.
    s.damageReported = false;
    s.problem = problem;
  }
  return LoadResult::Ok;
}

// Sets a damaged settings file aside under the first free name of
// FILE.damaged, FILE.damaged.2, ...: every damaged file is kept. The file
// is linked under the new name (never replacing one), else copied into a
// file created exclusively. False when no copy could be made.
bool KeepDamagedFile(const std::string& path, std::string& kept) {
  constexpr int kMaxCopies = 1000;
  std::vector<uint8_t> bytes;
  bool haveBytes = false;
  for (int n = 1; n <= kMaxCopies; ++n) {
    // The names run FILE.damaged, FILE.damaged.2, FILE.damaged.3 and so on, up to the limit.
    kept = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    // After the link, both names refer to the same file. The kept content therefore survives the
    // next save as long as WriteHostFile puts a new file at the path and does not write into the
    // old one.
    if (::link(path.c_str(), kept.c_str()) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return false;
    // No hard links here (or not for this file): an exclusive copy.
    if (!haveBytes) {
      // The bytes are read once and reused if further names turn out to be taken. A file over the
      // size limit is not copied, so without hard links it cannot be set aside.
      if (ReadHostFile(path, bytes, kMaxFileBytes) != FileResult::Ok) return false;
      haveBytes = true;
    }
    // O_EXCL makes the creation fail if the name has been taken since the link attempt, and the
    // loop then tries the next one. Mode 0600 lets just the owner read the copy.
    int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      // A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
      // interrupted call is repeated; any other failure leaves done short, which the check below
      // notices.
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += size_t(w);
    }
    // The copy must have reached the disk before it counts as made, because the caller goes on to
    // replace the original.
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when ok is already false; the other
    // way round the descriptor would stay open.
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(kept.c_str());
    return ok;
  }
  return false;
}

// Turns a handle into its key, or null if the handle holds no key or nothing is loaded. The
// pointer is for immediate use, since creating another key may move the keys. Keys are not removed
// one by one, so an index keeps its meaning until ResetRegistry.
RegistryKeyImage* KeyAt(RegistryKey key) {
  RegistryState& s = State();
  if (!s.loaded || key.index < 0 || size_t(key.index) >= s.keys.size()) return nullptr;
  return &s.keys[size_t(key.index)];
}

}  // namespace

bool ParseRegistryText(std::string_view text, std::vector<RegistryKeyImage>& keys,
                       RegistryParseProblem& problem) {
  keys.clear();
  // A UTF-8 byte order mark, as some editors add, is skipped; otherwise the header would not
  // match.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Lines lines{text};
  std::string_view line;
  if (!lines.Next(line) || TrimAscii(line) != kHeader) {
    keys.clear();
    return Fail(problem, 1, "the first line is not REGEDIT4");
  }
  // This pointer stays valid across the value lines because the vector grows just at a "[" line,
  // which sets it again.
  RegistryKeyImage* current = nullptr;
  size_t currentIndex = 0;
  ParseIndex index;
  while (lines.Next(line)) {
    line = TrimAscii(line);
    if (line.empty() || line[0] == ';') continue;
    bool good = true;
    if (line[0] == '[') {
      // This also catches a line holding just "[", for which the length minus 2 below would wrap
      // around.
      if (line.back() != ']') {
        good = Fail(problem, lines.number, "\"]\" missing at the end of the key");
      } else {
        std::string_view inner = line.substr(1, line.size() - 2);
        WideText path;
        // The root must be the whole name or be followed by a backslash, so HKEY_CURRENT_USERS is
        // refused. It has 17 characters: from HKEY_CURRENT_USER\Software the path is taken at 18
        // and is "Software". For the root alone, the start is limited to 17 and the path is empty.
        if (!StartsWithIgnoringCase(inner, kRoot) ||
            (inner.size() > kRoot.size() && inner[kRoot.size()] != '\\')) {
          good = Fail(problem, lines.number, "a key outside HKEY_CURRENT_USER");
        } else if (!DecodeUtf8(inner.substr(std::min(inner.size(), kRoot.size() + 1)), path)) {
          good = Fail(problem, lines.number, "a key name is not UTF-8");
        } else if (!IsCleanName(path)) {
          good = Fail(problem, lines.number, "control character in a key name");
        } else {
          current = &IndexedKeyFor(keys, index, path);
          currentIndex = size_t(current - keys.data());
        }
      }
    } else if (!current) {
      good = Fail(problem, lines.number, "a value before the first key");
    } else {
      good = ParseValueLine(line, lines, *current, index.values[currentIndex], problem);
    }
    if (!good) {
      // Keys read before the fault are dropped as well, so the caller gets the whole file or
      // nothing.
      keys.clear();
      return false;
    }
  }
  return true;
}

// Writes the form that ParseRegistryText reads, with keys and values in their stored order.
// Backslashes in a key path are written plain, since the parser does not unescape paths; those in
// names and texts are doubled.
std::string RegistryText(const std::vector<RegistryKeyImage>& keys) {
  std::string out(kHeader);
  out += "\n\n";
  for (const RegistryKeyImage& key : keys) {
    out += "[";
    out += kRoot;
    if (!key.path.empty()) out += "\\" + ToUtf8(key.path);
    out += "]\n";
    for (const RegistryValueImage& value : key.values) {
      // Taken before the name is written, so that the name counts when the hex bytes are wrapped.
      size_t lineStart = out.size();
      out += value.name.empty() ? std::string("@") : Quoted(value.name);
      out += "=";
      WideText text;
      // The most readable exact form is tried first. A dword whose data is not four bytes long
      // cannot use the dword form and falls through to hex(4):, which keeps its bytes as they are.
      if (QuotableText(value, text)) {
        out += Quoted(text);
      } else if (value.type == kRegDword && value.data.size() == 4) {
        uint32_t v = uint32_t(value.data[0]) | uint32_t(value.data[1]) << 8 |
                     uint32_t(value.data[2]) << 16 | uint32_t(value.data[3]) << 24;
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", v);
        out += digits;
      } else {
        if (value.type == kRegBinary) {
          out += "hex:";
        } else {
          char form[24];
          // The type is written in hexadecimal, as the parser reads it. With eight digits the text
          // and its ending zero take 15 characters, which fit.
          std::snprintf(form, sizeof form, "hex(%x):", value.type);
          out += form;
        }
        AppendHexBytes(out, lineStart, value.data);
      }
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

std::string RegistryFilePath() {
  const RegistryState& s = State();
  if (!s.fileOverride.empty()) return s.fileOverride;
  if (DeviceRootChosen()) return (fs::path(DeviceRoot()) / "registry.reg").string();
  return ConfigHome() + "/ruvex/registry.reg";
}

void SetRegistryFile(const std::string& hostPath) {
  // Drops the keys of the previous file, so that a later flush cannot write them into the new one.
  ResetRegistry();
  State().fileOverride = hostPath;
}

void ResetRegistry() {
  // The assignment below replaces the whole state, so the file choice has to be carried across it.
  std::string keep = State().fileOverride;
  State() = RegistryState{};
  State().fileOverride = keep;
}

// Becomes false again once FlushRegistry has written a new file.
bool RegistryFileDamaged() { return State().damaged; }

bool TakeRegistryDamage(RegistryParseProblem& problem) {
  RegistryState& s = State();
  if (!s.damaged || s.damageReported) return false;
  s.damageReported = true;
  problem = s.problem;
  return true;
}

RegistryResult OpenOrCreateKey(WideView path, RegistryKey& key) {
  // Set first, so that a failed open leaves the caller with a handle that holds no key.
  key.index = -1;
  if (!IsCleanName(path)) return RegistryResult::BadName;
  // Opening a key is what loads the file. The value functions do not load it; through KeyAt they
  // give CannotOpen until this has happened.
  if (Load() != LoadResult::Ok) return RegistryResult::CannotOpen;
  std::vector<RegistryKeyImage>& keys = State().keys;
  // A key created here exists in memory alone until FlushRegistry.
  RegistryKeyImage& found = KeyFor(keys, path);
  key.index = int(&found - keys.data());
  return RegistryResult::Ok;
}

RegistryResult QueryValue(RegistryKey key, WideView name, uint8_t* buffer, uint32_t& size, uint32_t* type) {
  RegistryKeyImage* k = KeyAt(key);
  if (!k) return RegistryResult::CannotOpen;
  for (const RegistryValueImage& v : k->values) {
    if (!SameName(v.name, name)) continue;
    if (type) *type = v.type;
    // size is both input and output, so the capacity is saved before it is overwritten. A 4-byte
    // value with a 2-byte buffer gives TooLong and size 4, and the caller can retry with enough
    // room. The type is set in that case too; for NotFound, both stay unchanged.
    const uint32_t capacity = size;
    size = uint32_t(v.data.size());
    if (v.data.size() > capacity) return RegistryResult::TooLong;
    // With no data the buffer is not touched, so it may be null when asking for an empty value.
    if (!v.data.empty()) std::copy(v.data.begin(), v.data.end(), buffer);
    return RegistryResult::Ok;
  }
  return RegistryResult::NotFound;
}

RegistryResult SetValue(RegistryKey key, WideView name, uint32_t type, const uint8_t* data, uint32_t size) {
  RegistryKeyImage* k = KeyAt(key);
  if (!k) return RegistryResult::CannotOpen;
  if (!IsCleanName(name)) return RegistryResult::BadName;
  // The bytes are copied, so the caller's buffer may go away afterwards. They are not checked
  // against the type: a REG_SZ without its ending zero is stored as given.
  RegistryValueImage value{WideText(name), type, std::vector<uint8_t>(data, data + size)};
  PutValue(*k, std::move(value));
  return RegistryResult::Ok;
}

RegistryResult DeleteValue(RegistryKey key, WideView name) {
  RegistryKeyImage* k = KeyAt(key);
  if (!k) return RegistryResult::CannotOpen;
  for (size_t i = 0; i < k->values.size(); ++i) {
    if (SameName(k->values[i].name, name)) {
      k->values.erase(k->values.begin() + std::ptrdiff_t(i));
      return RegistryResult::Ok;
    }
  }
  return RegistryResult::NotFound;
}

RegistryResult SetTextValue(RegistryKey key, WideView name, WideView text) {
  std::vector<uint8_t> bytes = TextBytes(text);
  // The size counts the terminating zero, so "ab" is stored as 6 bytes.
  return SetValue(key, name, kRegSz, bytes.data(), uint32_t(bytes.size()));
}

RegistryResult QueryTextValue(RegistryKey key, WideView name, size_t bufferChars, WideText& text) {
  // The capacity includes the zero: "ab" needs bufferChars of 3, and with 2 the query returns
  // TooLong. On a failure `text` keeps its old content.
  std::vector<uint8_t> buffer(bufferChars * 2);
  uint32_t size = uint32_t(buffer.size());
  RegistryResult r = QueryValue(key, name, buffer.data(), size);
  if (r != RegistryResult::Ok) return r;
  text.clear();
  // A single byte left over at the end of an odd-sized value is ignored. Without a zero the text
  // ends with the data.
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = char16_t(buffer[i] | buffer[i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return RegistryResult::Ok;
}

RegistryResult FlushRegistry() {
  // Loading first matters when no key has been opened yet. Without it, an empty registry would be
  // written over the existing settings, and damage would not be noticed.
  if (Load() != LoadResult::Ok) return RegistryResult::CannotOpen;
  RegistryState& s = State();
  const std::string path = RegistryFilePath();
  if (s.damaged) {
    // The damaged file is kept beside the new one for whoever wants to look
    // at it; when no copy can be made it stays in place and nothing is saved.
    std::string kept;
    if (!KeepDamagedFile(path, kept)) {
      struct stat st {};
      // KeepDamagedFile also fails when the file has gone. The save stops if something is still at
      // the path; with nothing there, nothing can be lost and it goes on.
      if (::lstat(path.c_str(), &st) == 0) return RegistryResult::DamagedKept;
    }
  }
  fs::path target = path;
  std::error_code ec;
  // The error code keeps this from throwing and is not examined; if the directory is still
  // missing, the write below fails and CannotSave is returned.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string text = RegistryText(s.keys);
  std::string error;
  if (!WriteHostFile(path, std::vector<uint8_t>(text.begin(), text.end()), error))
    return RegistryResult::CannotSave;
  // Cleared after a successful write. If the write fails, the flag stays, and the next flush sets
  // the file aside again before trying.
  s.damaged = false;
  return RegistryResult::Ok;
}

}  // namespace ruvex
