// Case folding on ICU.
#include "platform/case_fold.h"

#include <unicode/unistr.h>

namespace ruvex {

WideText FoldCase(WideView text) {
  // False tells ICU the view need not end in a zero; the string borrows the caller's units, and
  // foldCase copies them before it writes.
  icu::UnicodeString u(false, text.data(), int32_t(text.size()));
  u.foldCase();
  return WideText(u.getBuffer(), size_t(u.length()));
}

int CompareFolded(WideView a, WideView b) { return FoldCase(a).compare(FoldCase(b)); }

bool StartsWithFolded(WideView text, WideView prefix) {
  return FoldCase(text).starts_with(FoldCase(prefix));
}

}  // namespace ruvex
