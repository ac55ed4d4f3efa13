// The platform's comparison of user texts, as lists sort names: by the
// rules of the user's locale (ICU's root rules), case-sensitive.
#pragma once
#include <string>

#include "platform/wide_text.h"

struct UCollator;  // ICU's

namespace ruvex {

// -1, 0 or 1.
int CompareStrings(WideView a, WideView b);

// The text's sort key: two keys compare as unsigned bytes (std::string's
// comparison) as CompareStrings compares their texts. For sorting many
// texts, where each text's key is made once instead of per comparison.
std::string StringSortKey(WideView text);

// Makes StringSortKey's keys on a collator of its own (a clone of the
// shared one), so that several threads can make keys side by side, each
// with its own maker.
class SortKeyMaker {
 public:
  SortKeyMaker();
  ~SortKeyMaker();
  SortKeyMaker(const SortKeyMaker&) = delete;
  SortKeyMaker& operator=(const SortKeyMaker&) = delete;
  std::string Key(WideView text) const;

 private:
  UCollator* collator_ = nullptr;
};

}  // namespace ruvex
