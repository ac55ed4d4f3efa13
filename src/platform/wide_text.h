// WideText: the UTF-16 string value that carries every text of the system.
#pragma once
#include <string>
#include <string_view>

namespace ruvex {

using WideText = std::u16string;
using WideView = std::u16string_view;

// UTF-8 <-> UTF-16 for the host side (terminal, files, command line).
std::string ToUtf8(WideView text);
WideText FromUtf8(std::string_view text);
// UTF-8 for a host terminal or file: the device's "\r\n" line breaks become "\n".
std::string ToHostText(WideView text);

}  // namespace ruvex
