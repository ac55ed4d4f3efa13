// The small text operations on ASCII that settings, sources, scripts and
// command lines share: trimming blanks, lower case, numbers read whole, and
// percent escapes.
#pragma once
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace ruvex {

// Plain ASCII, as ids, numbers and most names are: UTF-8 as it stands, and
// one UTF-16 unit a byte.
inline bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

inline bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Without blanks (space, tab, CR, LF, VT, FF) at either end.
inline std::string_view TrimAscii(std::string_view text) {
  while (!text.empty() && IsAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// A decimal integer that is the whole text (an optional "-" for signed
// types, no blanks, no "+"), within the type's range.
template <class Integer>
bool ParseWholeNumber(std::string_view text, Integer& value) {
  if (text.empty()) return false;
  Integer parsed{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

// Every byte that `plain` does not keep written as "%XX" (upper-case hex).
template <class Plain>
std::string PercentEncode(std::string_view text, Plain plain) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (plain(c)) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace ruvex
