// One collator at tertiary strength (accents and case count), made on first use.
#include "platform/string_compare.h"

#include <unicode/ucol.h>

#include <memory>

namespace ruvex {
namespace {

UCollator* Collator() {
  static std::unique_ptr<UCollator, void (*)(UCollator*)> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    if (U_FAILURE(status)) c = nullptr;
    if (c) ucol_setStrength(c, UCOL_TERTIARY);
    return std::unique_ptr<UCollator, void (*)(UCollator*)>(c, [](UCollator* p) {
      if (p) ucol_close(p);
    });
  }();
  return collator.get();
}

}  // namespace

int CompareStrings(WideView a, WideView b) {
  if (UCollator* c = Collator()) {
    UCollationResult r = ucol_strcoll(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace ruvex
