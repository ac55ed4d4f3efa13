// WideText: the UTF-16 string value that carries every text of the system.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

using WideText = std::u16string;
using WideView = std::u16string_view;

// UTF-8 <-> UTF-16 for the host side (terminal, files, command line).
std::string ToUtf8(WideView text);
WideText FromUtf8(std::string_view text);
// Strict UTF-8 to UTF-16: false on any malformed, overlong, surrogate or
// out-of-range sequence (then `out` is empty). FromUtf8 instead replaces
// what it cannot read with U+FFFD.
bool DecodeUtf8(std::string_view text, WideText& out);
// True when the bytes are well-formed UTF-8 (the same rules as DecodeUtf8).
bool IsValidUtf8(std::string_view text);
// Appends one code point in UTF-8 (a surrogate or a value beyond U+10FFFF
// appends U+FFFD).
void AppendUtf8(std::string& out, char32_t c);
// UTF-8 for a host terminal or file: the device's "\r\n" line breaks become "\n".
std::string ToHostText(WideView text);
// The lines of a text, split at "\n" and without the "\r" before it or at
// the end; a text without breaks is one line, an empty text one empty line.
std::vector<WideView> SplitLines(WideView text);

}  // namespace ruvex
