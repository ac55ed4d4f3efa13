// UTF-8 and UTF-16 conversions for the host side, on ICU.
#include "platform/wide_text.h"

#include <unicode/unistr.h>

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

WideText FromUtf8(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  return WideText(u.getBuffer(), size_t(u.length()));
}

}  // namespace ruvex
