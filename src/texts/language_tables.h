// The text tables of the thirty-nine languages besides English, one file each.
#pragma once

#include "texts/texts.h"

namespace ruvex {

// Gives the language lookup the addresses of tables defined elsewhere: FindLanguageTable picks one
// by position, and GetLogicalText scans it for a text id. Without extern, a namespace-scope const
// would be private to each source file.
extern const LanguageTable kArabicTexts;
extern const LanguageTable kBasqueTexts;
extern const LanguageTable kBulgarianTexts;
extern const LanguageTable kCatalanTexts;
extern const LanguageTable kChineseBig5Texts;
extern const LanguageTable kChineseGbTexts;
extern const LanguageTable kCorsicanTexts;
extern const LanguageTable kCroatTexts;
extern const LanguageTable kCzechTexts;
extern const LanguageTable kDanishTexts;
extern const LanguageTable kDutchTexts;
// English has no table, so name positions after 11 drop by one: Estonian is name 12 but table 11.
extern const LanguageTable kEstonianTexts;
extern const LanguageTable kFilipinoTexts;
extern const LanguageTable kFinnishTexts;
extern const LanguageTable kFrenchTexts;
extern const LanguageTable kGeorgianTexts;
extern const LanguageTable kGermanTexts;
extern const LanguageTable kGreekTexts;
// Texts stay in logical order here, as in the Arabic table; GetText does the reversing.
extern const LanguageTable kHebrewTexts;
extern const LanguageTable kHungarianTexts;
extern const LanguageTable kIndonesianTexts;
extern const LanguageTable kItalianTexts;
extern const LanguageTable kJapaneseTexts;
extern const LanguageTable kKoreanTexts;
extern const LanguageTable kMacedonianTexts;
extern const LanguageTable kMalayTexts;
extern const LanguageTable kNorwegianTexts;
extern const LanguageTable kPolishTexts;
extern const LanguageTable kPortugueseTexts;
extern const LanguageTable kRomanianTexts;
extern const LanguageTable kRussianTexts;
extern const LanguageTable kSerbianTexts;
extern const LanguageTable kSlovakTexts;
extern const LanguageTable kSlovenianTexts;
extern const LanguageTable kSpanishTexts;
extern const LanguageTable kSwedishTexts;
extern const LanguageTable kThaiTexts;
extern const LanguageTable kTurkishTexts;
// Name 39, table 38. Names and tables pair by position alone, so a new language must enter both
// arrays at matching places.
extern const LanguageTable kVietnameseTexts;

}  // namespace ruvex
