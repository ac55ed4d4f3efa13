// The language list in the order the preferences offer it, and the lookup
// of a language's table by its exact name.
#include <algorithm>
#include <iterator>

#include "texts/language_tables.h"

namespace ruvex {

constexpr const char16_t* kLanguageNames[kLanguageCount] = {
    u"Arabic",
    u"Basque",
    u"Bulgarian",
    u"Catalan",
    u"Chinese (Big5)",
    u"Chinese (GB)",
    u"Corsican",
    u"Croat",
    u"Czech",
    u"Danish",
    u"Dutch",
    u"English",
    u"Estonian",
    u"Filipino",
    u"Finnish",
    u"French",
    u"Georgian",
    u"German",
    u"Greek",
    u"Hebrew",
    u"Hungarian (Magyar)",
    u"Indonesian",
    u"Italian",
    u"Japanese",
    u"Korean",
    u"Macedonian",
    u"Malay (Bahasa Melayu)",
    u"Norwegian",
    u"Polish",
    u"Portuguese",
    u"Romanian",
    u"Russian",
    u"Serbian",
    u"Slovak",
    u"Slovenian",
    u"Spanish",
    u"Swedish",
    u"Thai",
    u"Turkish",
    u"Vietnamese",
};

namespace {

constexpr int kEnglish = 11;
static_assert(WideView(kLanguageNames[kEnglish]) == u"English");
// The lookup searches the names by halves.
static_assert([] {
  for (int i = 1; i < kLanguageCount; ++i)
    if (!(WideView(kLanguageNames[i - 1]) < WideView(kLanguageNames[i]))) return false;
  return true;
}());

// The tables in the order of the names, English left out.
const LanguageTable* const kTables[] = {
    &kArabicTexts,
    &kBasqueTexts,
    &kBulgarianTexts,
    &kCatalanTexts,
    &kChineseBig5Texts,
    &kChineseGbTexts,
    &kCorsicanTexts,
    &kCroatTexts,
    &kCzechTexts,
    &kDanishTexts,
    &kDutchTexts,
    &kEstonianTexts,
    &kFilipinoTexts,
    &kFinnishTexts,
    &kFrenchTexts,
    &kGeorgianTexts,
    &kGermanTexts,
    &kGreekTexts,
    &kHebrewTexts,
    &kHungarianTexts,
    &kIndonesianTexts,
    &kItalianTexts,
    &kJapaneseTexts,
    &kKoreanTexts,
    &kMacedonianTexts,
    &kMalayTexts,
    &kNorwegianTexts,
    &kPolishTexts,
    &kPortugueseTexts,
    &kRomanianTexts,
    &kRussianTexts,
    &kSerbianTexts,
    &kSlovakTexts,
    &kSlovenianTexts,
    &kSpanishTexts,
    &kSwedishTexts,
    &kThaiTexts,
    &kTurkishTexts,
    &kVietnameseTexts,
};

}  // namespace

// Every text asks for the current language's table, so the lookup reads a
// few names of one array and no table but the one it returns (a scan of
// the tables' own names touched the pages of all thirty-nine).
const LanguageTable* FindLanguageTable(WideView name) {
  const auto* begin = std::begin(kLanguageNames);
  const auto* end = std::end(kLanguageNames);
  const auto* at = std::lower_bound(begin, end, name, [](const char16_t* a, WideView b) { return WideView(a) < b; });
  if (at == end || WideView(*at) != name) return nullptr;
  const int index = int(at - begin);
  if (index == kEnglish) return nullptr;
  return kTables[index < kEnglish ? index : index - 1];
}

}  // namespace ruvex
