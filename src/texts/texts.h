// User-interface texts by number in the current language, and the one error box.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

using TextId = uint16_t;

// A text table as its source file writes it; only read at compile time,
// where PackTexts lays it out without pointers.
struct TextEntry {
  TextId id;
  const char16_t* text;  // logical order, UTF-16
};

// A language's texts without a pointer per text (so nothing for the loader
// to relocate at every start): the ids in order, and the texts one after
// another in `chars`, text i from starts[i] to its zero.
struct LanguageTable {
  const char16_t* name;  // the name offered in the preferences, e.g. u"French"
  const TextId* ids;
  const uint32_t* starts;  // count + 1 of them: the last one is the end
  const char16_t* chars;
  size_t count;
  TextId Id(size_t i) const { return ids[i]; }
  WideView Text(size_t i) const { return WideView(chars + starts[i], starts[i + 1] - starts[i] - 1); }
};

template <size_t N, size_t Chars>
struct PackedTexts {
  TextId ids[N] = {};
  uint32_t starts[N + 1] = {};
  char16_t chars[Chars] = {};
};

// The characters a table's texts take, each with its zero.
template <size_t N>
constexpr size_t PackedLength(const TextEntry (&entries)[N]) {
  size_t total = 0;
  for (const TextEntry& entry : entries) total += std::char_traits<char16_t>::length(entry.text) + 1;
  return total;
}

template <size_t Chars, size_t N>
constexpr PackedTexts<N, Chars> PackTexts(const TextEntry (&entries)[N]) {
  PackedTexts<N, Chars> packed;
  size_t at = 0;
  for (size_t i = 0; i < N; ++i) {
    packed.ids[i] = entries[i].id;
    packed.starts[i] = uint32_t(at);
    for (const char16_t* c = entries[i].text; *c; ++c) packed.chars[at++] = *c;
    packed.chars[at++] = u'\0';
  }
  packed.starts[N] = uint32_t(at);
  return packed;
}

template <size_t N, size_t Chars>
constexpr LanguageTable MakeLanguageTable(const char16_t* name, const PackedTexts<N, Chars>& packed) {
  return LanguageTable{name, packed.ids, packed.starts, packed.chars, N};
}

// The forty languages in the order the preferences list offers them
// (English included, whose table is the resource table).
inline constexpr int kLanguageCount = 40;
extern const char16_t* const kLanguageNames[kLanguageCount];
// The table of a language other than English, or nullptr.
const LanguageTable* FindLanguageTable(WideView name);

struct TextsState {
  // The current language; any name outside the list (or in other case)
  // acts as English.
  WideText currentLanguage = u"English";
  // While true no error box is shown (command line "-Message ").
  bool silentMode = false;
};
extern TextsState textsState;
inline WideText& currentLanguage = textsState.currentLanguage;
inline bool& silentMode = textsState.silentMode;

WideText GetText(TextId id);
// The text of an id in the current language as the table holds it, in
// logical order: GetText without the right-to-left reversal.
WideText GetLogicalText(TextId id);
// A line composed in logical order (texts of GetLogicalText joined with
// names and numbers) in display order: right to left through the
// bidirectional algorithm in Hebrew and Arabic, unchanged otherwise.
WideText DisplayText(WideView logical);
// A text as GetText gave it back in logical order (right to left only);
// any other text is taken to be in logical order already.
WideText LogicalOfShown(WideView shown);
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
// shown as they stand. In Hebrew and Arabic the pieces that came from
// GetText are put back into logical order, the message is composed, and
// each of its lines is put into display order (DisplayText).
void ShowError(TextId headline, WideView format, WideView argument);
// The message ShowError would show, without showing it.
WideText ErrorMessageText(TextId headline, WideView format, WideView argument);

}  // namespace ruvex
