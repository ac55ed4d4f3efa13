// UTF-8 and UTF-16 conversions for the host side, on ICU.
#include "platform/wide_text.h"

#include "platform/ascii_text.h"

#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace ruvex {

std::string ToUtf8(WideView text) {
  std::string out;
  icu::UnicodeString(false, text.data(), int32_t(text.size())).toUTF8String(out);
  return out;
}

std::string ToHostText(WideView text) {
  std::string utf8 = ToUtf8(text), out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out += utf8[i];
  }
  return out;
}

bool DecodeUtf8(std::string_view text, WideText& out) {
  out.clear();
  if (text.empty()) return true;
  // UTF-16 never needs more units than UTF-8 has bytes.
  out.resize(text.size());
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), int32_t(out.size()), &length, text.data(), int32_t(text.size()), &status);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  out.resize(size_t(length));
  return true;
}

bool IsValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = int32_t(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, UChar32(c));
  out.append(buffer, size_t(length));
}

WideText FromUtf8(std::string_view text) {
  if (IsAscii(text)) return WideText(text.begin(), text.end());  // unit by unit, as the converter would
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  return WideText(u.getBuffer(), size_t(u.length()));
}

std::vector<WideView> SplitLines(WideView text) {
  std::vector<WideView> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find(u'\n', start);
    WideView line = text.substr(start, nl == WideView::npos ? WideView::npos : nl - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == WideView::npos) return lines;
    start = nl + 1;
  }
}

}  // namespace ruvex
