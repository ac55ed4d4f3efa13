// The language tables (which ids each defines and the shape of its texts) and
// the lookup mechanism: fallback, reversal, fixed words and the error box.
#include "texts/texts.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/message_host.h"
#include "texts/language_tables.h"

namespace ruvex {
namespace {

using IdSet = std::set<TextId>;

IdSet Range(TextId first, TextId last) {
  IdSet ids;
  for (unsigned id = first; id <= last; ++id) ids.insert(static_cast<TextId>(id));
  return ids;
}

IdSet Union(std::initializer_list<IdSet> parts) {
  IdSet all;
  for (const IdSet& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// The ids that nearly every language defines.
const IdSet kCommon = Union({
    {2, 4, 5, 6, 8},
    Range(9, 28),
    {36, 37, 38, 41, 49, 32812, 32813, 32814, 32815, 32818, 32819, 32821, 32822, 32824, 32825,
     32828, 32831},
    Range(32832, 32836),
    {32839},
    Range(32840, 32843),
    {32845, 32847, 32848, 40007, 40008, 40013, 40014, 40017},
    Range(40020, 40024),
    {40026, 40027, 40029},
});

struct LanguageIds {
  const char16_t* name;
  IdSet without;  // ids of the common set the language leaves to English
  IdSet extra;    // ids it defines beyond the common set
};

const LanguageIds kLanguageIds[] = {
    {u"Arabic", {41, 32815, 32843}, {}},
    {u"Basque", {32847, 32848}, {}},
    {u"Bulgarian", {}, {32844, 40015}},
    {u"Catalan", {41, 32840}, {}},
    {u"Chinese (Big5)", {}, {32844}},
    {u"Chinese (GB)", {}, {32844}},
    {u"Corsican",
     Union({{6, 32841, 32845, 32847, 32848, 40007, 40008, 40013, 40014, 40017},
            Range(40020, 40024),
            {40026, 40027, 40029}}),
     {}},
    {u"Croat", {41}, {}},
    {u"Czech", {41, 32841, 32847}, {}},
    {u"Danish", {41}, {}},
    {u"Dutch", {41, 32842, 40022}, {}},
    {u"Estonian", {}, {32844}},
    {u"Filipino", {8, 20, 38, 32815, 32819, 32821, 32839, 32842}, {}},
    {u"Finnish", {41}, {}},
    {u"French", {32815, 32841, 32843}, {32844}},
    {u"Georgian",
     {32815, 32841, 32843, 40007, 40013, 40014, 40017, 40020, 40022, 40023, 40029},
     {32844}},
    {u"German", {}, {40015}},
    {u"Greek", {28, 41, 49, 32833}, {32844}},
    {u"Hebrew", {41}, {}},
    {u"Hungarian (Magyar)", {}, {32844}},
    {u"Indonesian", {38, 32847, 32848}, {}},
    {u"Italian", {41, 32841, 32842, 32843, 32847, 32848}, {}},
    {u"Japanese", {41, 32847, 32848}, {}},
    {u"Korean", {41, 32847, 32848}, {}},
    {u"Macedonian", {32815, 32841, 32843}, {32844}},
    {u"Malay (Bahasa Melayu)", {32847}, {}},
    {u"Norwegian", {32841, 32847}, {}},
    {u"Polish", {41, 32847}, {}},
    {u"Portuguese", {41, 32813, 32814, 32847}, {}},
    {u"Romanian", {32847, 32848}, {}},
    {u"Russian", {6, 41, 32847}, {}},
    {u"Serbian", {32815, 32841, 32843}, {32844}},
    {u"Slovak", {32847}, {}},
    {u"Slovenian", {}, {}},
    {u"Spanish", {41, 32841, 32847, 32848}, {}},
    {u"Swedish", {41}, {}},
    {u"Thai", {41}, {}},
    {u"Turkish", {41}, {}},
    {u"Vietnamese", {}, {32844}},
};

IdSet ExpectedIds(const LanguageIds& language) {
  IdSet ids;
  for (TextId id : kCommon)
    if (!language.without.count(id)) ids.insert(id);
  ids.insert(language.extra.begin(), language.extra.end());
  return ids;
}

const IdSet kEmptyTexts = {36, 32812, 32832, 32833, 32834, 32835, 32836};
// Prefixes and suffixes that route rows are built from by concatenation.
const IdSet kJoinedTexts = {16, 17, 21, 22, 23, 24, 28};
// The statistics row: stations, text 26, connections, text 27. A language
// may put a label before the second number and leave 27 empty, and writes
// its counters with or without a blank after the number.
constexpr TextId kStationsText = 26, kConnectionsText = 27;
const IdSet kSoftKeys = {6, 32822, 32847, 32848};

size_t CountOf(WideView text, WideView part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != WideView::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

std::string Utf8(WideView text) { return ToUtf8(text); }

// Keeps the language and the silent flag of one test from leaking into the next.
class TextsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    currentLanguage = u"English";
    silentMode = false;
    SetMessageHandler({});
  }
};

void PrintTo(const LanguageIds& language, std::ostream* out) { *out << Utf8(language.name); }

class LanguageTableTest : public ::testing::TestWithParam<LanguageIds> {};

TEST_P(LanguageTableTest, DefinesExactlyItsIdsWithWellFormedTexts) {
  const LanguageIds& language = GetParam();
  const LanguageTable* table = FindLanguageTable(language.name);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(WideView(table->name), WideView(language.name));

  IdSet defined;
  for (size_t i = 0; i < table->count; ++i) {
    if (i > 0) {
      EXPECT_LT(table->Id(i - 1), table->Id(i)) << "ids out of order or repeated";
    }
    defined.insert(table->Id(i));
  }
  const IdSet expected = ExpectedIds(language);
  std::vector<TextId> missing, unexpected;
  std::set_difference(expected.begin(), expected.end(), defined.begin(), defined.end(),
                      std::back_inserter(missing));
  std::set_difference(defined.begin(), defined.end(), expected.begin(), expected.end(),
                      std::back_inserter(unexpected));
  EXPECT_EQ(missing, std::vector<TextId>{}) << "ids the table should define";
  EXPECT_EQ(unexpected, std::vector<TextId>{}) << "ids the table should leave to English";

  for (size_t i = 0; i < table->count; ++i) {
    const TextId id = table->Id(i);
    const WideView text = table->Text(i);
    const WideText english = EnglishResourceText(id);
    SCOPED_TRACE("id " + std::to_string(id) + ": " + Utf8(text));
    EXPECT_EQ(CountOf(text, u"%s"), CountOf(english, u"%s"));
    EXPECT_EQ(CountOf(text, u"%"), CountOf(text, u"%s")) << "a '%' that is not a placeholder";
    EXPECT_EQ(CountOf(text, u"\r\n"), CountOf(english, u"\r\n"));
    EXPECT_EQ(CountOf(text, u"\r"), CountOf(text, u"\r\n")) << "a lone line-break character";
    EXPECT_EQ(CountOf(text, u"\n"), CountOf(text, u"\r\n")) << "a lone line-break character";
    if (kEmptyTexts.count(id)) {
      EXPECT_TRUE(text.empty());
    } else if (id != kConnectionsText) {
      EXPECT_FALSE(text.empty());
    }
    // Japanese and Korean write a number and its unit without a blank.
    const bool unitTouchesNumber = (id == 24 || id == 28) && (WideView(language.name) == u"Japanese" ||
                                                              WideView(language.name) == u"Korean");
    if (kJoinedTexts.count(id) && !text.empty() && !unitTouchesNumber) {
      EXPECT_EQ(text.front() == u' ', english.front() == u' ') << "leading blank";
      EXPECT_EQ(text.back() == u' ', english.back() == u' ') << "trailing blank";
    }
    if (kSoftKeys.count(id)) {
      EXPECT_LE(text.size(), 10u) << "too long for a soft key";
    }
    if (id == 41) {
      EXPECT_NE(text.find(u"<ruvex>station</ruvex>"), WideView::npos);
    }
    if (id == 32828) {
      ASSERT_EQ(text.size(), 32u);
      for (size_t day = 0; day < 8; ++day) {
        EXPECT_NE(text[4 * day], u' ') << "day " << day << " starts with a blank";
        EXPECT_EQ(text[4 * day + 3], u' ') << "day " << day << " not followed by one blank";
      }
      EXPECT_EQ(text.substr(28), u"*** ");
    }
  }
  // The statistics row reads as one line for every count: no blank at
  // either end, none doubled, and the numbers kept apart.
  WideText stations, connections;
  for (size_t i = 0; i < table->count; ++i) {
    if (table->Id(i) == kStationsText) stations = table->Text(i);
    if (table->Id(i) == kConnectionsText) connections = table->Text(i);
  }
  if (!defined.count(kStationsText)) return;
  EXPECT_FALSE(stations.empty());
  // A word with its plural ending in brackets ("station(s)") reads wrong
  // for every count; the count texts say it without.
  for (const WideText& text : {stations, connections}) {
    for (size_t at = text.find(u'('); at != WideText::npos && at > 0; at = text.find(u'(', at + 1))
      EXPECT_FALSE(u_isalpha(text[at - 1])) << Utf8(text);
  }
  for (const char16_t* n : {u"0", u"1", u"3", u"5", u"12"}) {
    const WideText row = WideText(n) + stations + u"2" + connections;
    SCOPED_TRACE(Utf8(row));
    EXPECT_NE(row.back(), u' ');
    EXPECT_EQ(row.find(u"  "), WideText::npos);
    EXPECT_EQ(row.find(WideText(n) + u"2"), WideText::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageTableTest, ::testing::ValuesIn(kLanguageIds),
                         [](const ::testing::TestParamInfo<LanguageIds>& info) {
                           std::string name;
                           for (char c : Utf8(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(LanguageList, EveryNameButEnglishHasItsTableAndItsExpectedIds) {
  EXPECT_EQ(std::size(kLanguageIds) + 1, static_cast<size_t>(kLanguageCount));
  EXPECT_EQ(FindLanguageTable(u"English"), nullptr);
  size_t next = 0;
  for (const char16_t* name : kLanguageNames) {
    if (WideView(name) == u"English") continue;
    ASSERT_LT(next, std::size(kLanguageIds));
    EXPECT_EQ(WideView(name), WideView(kLanguageIds[next].name));
    EXPECT_NE(FindLanguageTable(name), nullptr) << Utf8(name);
    ++next;
  }
}

TEST(LanguageList, LookupGivesTheTableOfThatExactName) {
  for (const char16_t* name : kLanguageNames) {
    const LanguageTable* table = FindLanguageTable(name);
    if (WideView(name) == u"English") continue;
    ASSERT_NE(table, nullptr) << Utf8(name);
    EXPECT_EQ(WideView(table->name), WideView(name));
  }
  // Near misses on both sides of the names, and before the first and after the last.
  for (WideView name : {WideView(u""), WideView(u"A"), WideView(u"Chinese"), WideView(u"Chinese (GB) "),
                        WideView(u"english"), WideView(u"Englis"), WideView(u"Englishh"), WideView(u"Zulu"),
                        WideView(u"French\0", 7)})
    EXPECT_EQ(FindLanguageTable(name), nullptr) << Utf8(name);
}

TEST(LanguageList, AllTextIdsAreTheIdsOfTheEnglishTable) {
  const IdSet expected = Union({
      {2, 4, 5, 6, 7, 8},
      Range(9, 28),
      {36, 37, 38},
      Range(41, 51),
      Range(32812, 32815),
      {32818, 32819},
      Range(32821, 32825),
      {32828},
      Range(32831, 32836),
      Range(32839, 32845),
      {32847, 32848, 40007, 40008, 40013, 40014, 40015, 40017},
      Range(40020, 40024),
      {40026, 40027, 40029},
  });
  const std::vector<TextId> ids = AllTextIds();
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(IdSet(ids.begin(), ids.end()), expected);
  EXPECT_EQ(ids.size(), expected.size()) << "an id listed twice";
}

TEST_F(TextsTest, EnglishFixedWordsNullAndUnknownIds) {
  EXPECT_EQ(GetText(40008), u"Contacts");
  EXPECT_EQ(EnglishResourceText(40008), u"Cancel");
  EXPECT_EQ(GetText(40007), u"Clear");
  EXPECT_EQ(GetText(40027), u"Update All");
  EXPECT_EQ(GetText(32848), u"Cancel");
  EXPECT_EQ(GetText(36), u"");
  EXPECT_EQ(GetText(32812), u"");
  EXPECT_EQ(GetText(40), u"");
  EXPECT_EQ(GetText(0), u"");
  EXPECT_EQ(GetText(65535), u"");
  EXPECT_EQ(GetText(32823), u"Ruvex 5.63");
}

TEST_F(TextsTest, EmptyTextsAndUnknownIdsInEveryLanguage) {
  for (const char16_t* name : kLanguageNames) {
    currentLanguage = name;
    SCOPED_TRACE(Utf8(name));
    for (TextId id : kEmptyTexts) EXPECT_EQ(GetText(id), u"") << id;
    EXPECT_EQ(GetText(40), u"");
    EXPECT_EQ(GetText(32823), u"Ruvex 5.63");
    EXPECT_EQ(GetText(45), EnglishResourceText(45));  // the authors' names are never translated
  }
}

TEST_F(TextsTest, OtherLanguagesUseTheirTableAndFallBackToEnglish) {
  currentLanguage = u"Spanish";
  EXPECT_EQ(GetText(6), u"Ir");
  EXPECT_EQ(GetText(32848), u"Cancel");  // not in the Spanish table
  EXPECT_EQ(GetText(42), u"Could not save the network");
  currentLanguage = u"Russian";
  EXPECT_EQ(GetText(6), u"Go");
  EXPECT_EQ(GetText(32847), u"Ok");
  EXPECT_EQ(GetText(40008), u"Контакты");  // the table's word, not the fixed English one
  currentLanguage = u"Serbian";
  EXPECT_EQ(GetText(32844), u"КБ");
  EXPECT_EQ(GetText(32815), u"Station");
}

TEST_F(TextsTest, NamesOutsideTheListOrInOtherCaseGiveEnglish) {
  for (const char16_t* name : {u"english", u"spanish", u"SPANISH", u"Spanish ", u"Klingon", u""}) {
    currentLanguage = name;
    SCOPED_TRACE(Utf8(name));
    EXPECT_EQ(GetText(2), u"Preferences");
    EXPECT_EQ(GetText(40008), u"Contacts");
    EXPECT_EQ(GetText(32815), u"Station");
  }
  currentLanguage = u"arabic";
  EXPECT_EQ(GetText(32815), u"Station");  // no reversal either
}

// Whatever Arabic and Hebrew define, their texts come reversed except for the
// ids that keep their order; English fallbacks are reversed as well.
TEST_F(TextsTest, RightToLeftLanguagesReverseAllButTheFixedIds) {
  for (const char16_t* name : {u"Arabic", u"Hebrew"}) {
    currentLanguage = name;
    SCOPED_TRACE(Utf8(name));
    const LanguageTable* table = FindLanguageTable(name);
    ASSERT_NE(table, nullptr);
    auto own = [&](TextId id) -> WideText {
      for (size_t i = 0; i < table->count; ++i)
        if (table->Id(i) == id) return WideText(table->Text(i));
      return EnglishResourceText(id);
    };
    for (TextId id : {TextId{2}, TextId{11}, TextId{38}, TextId{32828}}) {
      WideText reversed = own(id);
      std::reverse(reversed.begin(), reversed.end());
      EXPECT_EQ(GetText(id), reversed) << id;
    }
    for (TextId id : {TextId{17}, TextId{18}, TextId{45}, TextId{48}, TextId{32832}, TextId{32844}})
      EXPECT_EQ(GetText(id), own(id)) << id;
    EXPECT_EQ(GetText(32823), u"Ruvex 5.63");
  }
  currentLanguage = u"Arabic";
  EXPECT_EQ(GetText(32815), u"noitatS");
  // Arabic defines 40008 itself: its own word comes back reversed, not the fixed English one.
  WideText contacts(FindLanguageTable(u"Arabic")->Text(0));
  for (size_t i = 0; i < FindLanguageTable(u"Arabic")->count; ++i)
    if (FindLanguageTable(u"Arabic")->Id(i) == 40008) contacts = FindLanguageTable(u"Arabic")->Text(i);
  std::reverse(contacts.begin(), contacts.end());
  EXPECT_EQ(GetText(40008), contacts);
  EXPECT_NE(GetText(40008), u"stcatnoC");
}

TEST_F(TextsTest, ErrorMessageLines) {
  EXPECT_EQ(ErrorMessageText(0, u"Could not open registry", u""), u"Error\r\nCould not open registry");
  EXPECT_EQ(ErrorMessageText(10, u"[%s]", u"Harbourton.pdb"),
            u"Error\r\nThe path could not be computed\r\n[Harbourton.pdb]");
  // Only "%s" is a placeholder; every other "%" stays as it stands.
  EXPECT_EQ(ErrorMessageText(0, u"%d items %n 100% of %s", u"x"), u"Error\r\n%d items %n 100% of x");
  EXPECT_EQ(ErrorMessageText(0, u"%d%n", u"ignored"), u"Error\r\n%d%n");
  // The argument is inserted as it is, even when it holds "%s" itself.
  EXPECT_EQ(ErrorMessageText(0, u"<%s>", u"%s%d"), u"Error\r\n<%s%d>");
  currentLanguage = u"Russian";
  EXPECT_EQ(ErrorMessageText(11, u"", u""), u"Ошибка\r\nСтанция %s\r\nнеизвестна\r\n");
  EXPECT_EQ(ErrorMessageText(0, GetText(37), GetText(12)),
            u"Ошибка\r\nВы не ввели\r\nстанцию отправления");
}

TEST_F(TextsTest, RightToLeftFormatsComeBackReversedAndAreStillFilled) {
  currentLanguage = u"Arabic";
  const WideText message = ErrorMessageText(0, GetText(11), u"ABC");
  EXPECT_NE(message.find(u"ABC"), WideText::npos);
  EXPECT_EQ(message.find(u"s%"), WideText::npos);
  EXPECT_EQ(message.rfind(GetText(38), 0), 0u);
}

// Right to left, a message is composed in logical order and each line put
// into display order: the lines keep their order and a name or number reads
// in its place. The visual forms are written as they stand on the screen.
TEST_F(TextsTest, RightToLeftMessagesKeepTheirLinesAndReadNamesInPlace) {
  const struct {
    const char16_t* language;
    TextId headline, format, argumentText;  // argumentText 0: the name below
    const char16_t* name;
    const char16_t* shown;
  } cases[] = {
      {u"Hebrew", 0, 11, 0, u"Kings Cross", u"האיגש\r\n:תרכומ אל הנחת\r\nKings Cross"},
      {u"Hebrew", 0, 37, 12, u"", u"האיגש\r\nתנזה אל\r\nאצומ תנחת"},
      {u"Arabic", 10, 9, 13, u"", u"أطخ\r\nراسملا باسح رذعت\r\nةددحملا ةرتفلا يف ةقلغم لوصولا ةطحم"},
      {u"Arabic", 0, 11, 0, u"Westmoor 12", u"أطخ\r\n:ةفورعم ريغ ةطحم\r\nWestmoor 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.language) + " " + std::to_string(c.format));
    currentLanguage = c.language;
    const WideText argument = c.argumentText ? GetText(c.argumentText) : WideText(c.name);
    EXPECT_EQ(ErrorMessageText(c.headline, GetText(c.format), argument), WideText(c.shown));
  }
}

// Text 11 takes the field's text, any station name: the name stands apart
// from the words around it, never glued into a compound or behind an
// article or particle.
TEST_F(TextsTest, UnknownStationTextTakesAnyName) {
  for (const char16_t* language : kLanguageNames) {
    SCOPED_TRACE(ToUtf8(language));
    currentLanguage = language;
    const WideText text = GetLogicalText(11);
    const size_t at = text.find(u"%s");
    ASSERT_NE(at, WideText::npos);
    if (at > 0) EXPECT_FALSE(u_isalpha(text[at - 1])) << "glued before the name";
    if (at + 2 < text.size()) EXPECT_FALSE(u_isalpha(text[at + 2])) << "glued after the name";
  }
}

TEST_F(TextsTest, ShowErrorShowsOneErrorBoxUnlessSilent) {
  std::vector<MessageRequest> shown;
  SetMessageHandler([&](const MessageRequest& request) {
    shown.push_back(request);
    return MessageAnswer::Ok;
  });
  ShowError(10, u"[%s]", u"a.pdb");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Error\r\nThe path could not be computed\r\n[a.pdb]");
  EXPECT_EQ(shown[0].caption, u"");
  EXPECT_EQ(shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);

  silentMode = true;
  ShowError(0, u"Could not open registry", u"");
  ShowError(10, u"%d", u"");
  EXPECT_EQ(shown.size(), 1u);
  silentMode = false;
  ShowError(0, u"Could not open registry", u"");
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace ruvex
