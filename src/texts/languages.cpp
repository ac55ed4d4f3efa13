// The language list in the order the preferences offer it, and the lookup
// of a language's table by its exact name.
#include <cstring>

#include "texts/language_tables.h"

namespace ruvex {

const char16_t* const kLanguageNames[kLanguageCount] = {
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

const LanguageTable* FindLanguageTable(WideView name) {
  for (const LanguageTable* table : kTables)
    if (name == table->name) return table;
  return nullptr;
}

}  // namespace ruvex
