// GetText and the error box: texts by number in the current language, with
// English fallback and the right-to-left reversal of Hebrew and Arabic.
#include "texts/texts.h"

#include <algorithm>

#include "platform/bidi.h"
#include "platform/message_host.h"
#include "texts/english_strings.h"

namespace ruvex {

TextsState textsState;

namespace {

struct FixedWord {
  TextId id;
  const char16_t* text;
};
// Words that the lookup fixes in English, ahead of the resource table.
constexpr FixedWord kFixedWords[] = {
    {40007, u"Clear"},  {40008, u"Contacts"}, {40017, u"Select"},  {40020, u"Close/Open"},
    {40021, u"Calendar"}, {40022, u"Details"}, {40023, u"Copy"},   {40024, u"Delete"},
    {40026, u"Update"}, {40027, u"Update All"}, {40029, u"Back"},
};

// Ids that keep their order in right-to-left languages.
constexpr TextId kNeverReversed[] = {17, 18, 45, 46, 47, 48, 32811, 32832, 32844};

WideText EnglishText(TextId id) {
  for (const FixedWord& word : kFixedWords)
    if (word.id == id) return word.text;
  return EnglishResourceText(id);
}

}  // namespace

bool IsRightToLeft() { return currentLanguage == u"Hebrew" || currentLanguage == u"Arabic"; }

WideText EnglishResourceText(TextId id) {
  for (size_t i = 0; i < kEnglishStringCount; ++i) {
    if (kEnglishStrings[i].id == id) {
      WideView text = kEnglishStrings[i].text;
      if (text == u"NULL") return {};
      return WideText(text);
    }
  }
  return {};
}

std::vector<TextId> AllTextIds() {
  std::vector<TextId> ids;
  for (size_t i = 0; i < kEnglishStringCount; ++i) ids.push_back(kEnglishStrings[i].id);
  for (const FixedWord& word : kFixedWords) ids.push_back(word.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

WideText GetLogicalText(TextId id) {
  if (id == 32823) return u"Ruvex 5.63";
  const LanguageTable* table = FindLanguageTable(currentLanguage);
  if (table) {
    for (size_t i = 0; i < table->count; ++i)
      if (table->Id(i) == id) return WideText(table->Text(i));
  }
  return EnglishText(id);
}

bool KeepsItsOrder(TextId id) {
  return std::find(std::begin(kNeverReversed), std::end(kNeverReversed), id) != std::end(kNeverReversed);
}

WideText GetText(TextId id) {
  if (id == 32823) return GetLogicalText(id);  // the version, in every language as it is
  WideText text = GetLogicalText(id);
  if (IsRightToLeft() && !KeepsItsOrder(id)) std::reverse(text.begin(), text.end());
  return text;
}

WideText DisplayText(WideView logical) {
  if (!IsRightToLeft()) return WideText(logical);
  return VisualOrder(logical, true);
}

WideText LogicalOfShown(WideView shown) {
  if (!IsRightToLeft()) return WideText(shown);
  for (TextId id : AllTextIds())
    if (id != 32823 && !KeepsItsOrder(id) && GetText(id) == shown) return GetLogicalText(id);
  return WideText(shown);
}

WideText ErrorMessageText(TextId headline, WideView format, WideView argument) {
  const bool rightToLeft = IsRightToLeft();
  // Right to left, the message is composed in logical order and then put
  // into display order line by line: texts that came reversed from GetText
  // are turned back first, so that names and numbers inside them read right.
  WideText pattern = rightToLeft ? LogicalOfShown(format) : WideText(format);
  WideText filler = rightToLeft ? LogicalOfShown(argument) : WideText(argument);
  if (rightToLeft) {
    // A reversed format that is none of the program's texts holds its
    // placeholder as "s%".
    for (size_t at = pattern.find(u"s%"); at != WideText::npos; at = pattern.find(u"s%", at + 2))
      pattern.replace(at, 2, u"%s");
  }
  // Only the first "%s" is filled; every other "%" is shown as it stands.
  WideText filled = pattern;
  if (size_t at = pattern.find(u"%s"); at != WideText::npos) filled.replace(at, 2, filler);
  WideText message = GetLogicalText(38);
  if (headline != 0) message += u"\r\n" + GetLogicalText(headline);
  message += u"\r\n" + filled;
  return rightToLeft ? VisualOrder(message, true) : message;
}

void ShowError(TextId headline, WideView format, WideView argument) {
  WideText message = ErrorMessageText(headline, format, argument);
  if (silentMode) return;
  MessageRequest request;
  request.text = message;
  request.icon = MessageIcon::Error;
  ShowMessageBox(request);
}

}  // namespace ruvex
