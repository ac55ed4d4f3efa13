// User-interface texts by number in the current language, and the one error box.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

using TextId = uint16_t;

struct TextEntry {
  TextId id;
  const char16_t* text;  // logical order, UTF-16
};

struct LanguageTable {
  const char16_t* name;  // the name offered in the preferences, e.g. u"French"
  const TextEntry* entries;
  size_t count;
};

// The forty languages in the order the preferences list offers them
// (English included, whose table is the resource table).
inline constexpr int kLanguageCount = 40;
extern const char16_t* const kLanguageNames[kLanguageCount];
// The table of a language other than English, or nullptr.
const LanguageTable* FindLanguageTable(WideView name);

// The current language; any name outside the list (or in other case) acts as English.
extern WideText currentLanguage;
// While true no error box is shown (command line "-Message ").
extern bool silentMode;

WideText GetText(TextId id);
// True for the languages whose texts GetText gives reversed (Hebrew and
// Arabic), so that they read right to left on a left-to-right screen.
bool IsRightToLeft();

// Every id the system asks for (the English resource ids and the fixed
// English words), ascending.
std::vector<TextId> AllTextIds();

// The English resource text of an id ("NULL" and missing ids give "").
WideText EnglishResourceText(TextId id);

// The error box: GetText(38), then GetText(headline) when it is not 0, then
// `format` with its one "%s" filled by `argument`. Other "%" sequences are
// shown as they stand.
void ShowError(TextId headline, WideView format, WideView argument);
// The message ShowError would show, without showing it.
WideText ErrorMessageText(TextId headline, WideView format, WideView argument);

}  // namespace ruvex
