// Text services of the device, on ICU: the ANSI code page for narrow texts,
// canonical decomposition and the user's short date format.
#pragma once
#include <cstdint>
#include <string>

#include "platform/wide_text.h"

namespace ruvex {

// The device's ANSI code page (default "windows-1252"). Returns false and
// keeps the previous one when ICU does not know the name or the code page
// is not narrow.
bool SetAnsiCodePage(const std::string& name);
// Whether ICU knows the code page and its characters can take one byte
// (so a 0 byte can end a text): false for UTF-16 and UTF-32.
bool IsNarrowCodePage(const std::string& name);
const std::string& AnsiCodePage();

// Narrow text in the ANSI code page to UTF-16; bytes the code page does not
// map become U+FFFD.
WideText AnsiToWide(const char* bytes, size_t length);
// UTF-16 to the ANSI code page; unmappable characters become "?".
std::string WideToAnsi(WideView text);

// Canonical decomposition (NFD).
WideText CanonicalDecomposition(WideView text);

// The locale of the user's date format (default: the host's locale).
void SetDateLocale(const std::string& localeName);
// Year, month (1-12) and day formatted as the user's short date.
WideText ShortDateText(int year, int month, int day);

}  // namespace ruvex
