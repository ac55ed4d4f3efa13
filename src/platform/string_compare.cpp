// One collator at tertiary strength (accents and case count), made on first
// use, and a clone of it for each key maker.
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

namespace {

// The sort key of `text` on collator `c`, or of the code units without one.
std::string SortKeyOn(const UCollator* c, WideView text) {
  std::string key;
  if (c) {
    key.resize(text.size() * 4 + 16);
    for (;;) {
      const int32_t length = ucol_getSortKey(c, text.data(), int32_t(text.size()),
                                             reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
      if (length <= 0) break;  // ICU failed: an empty key, as for the empty text
      if (size_t(length) <= key.size()) {
        key.resize(size_t(length) - 1);  // without the terminating zero, which no key holds inside
        return key;
      }
      key.resize(size_t(length));
    }
    key.clear();
    return key;
  }
  // Code units, high byte first: the byte order is the units' order.
  key.reserve(text.size() * 2);
  for (char16_t u : text) {
    key.push_back(char(u >> 8));
    key.push_back(char(u & 0xFF));
  }
  return key;
}

}  // namespace

std::string StringSortKey(WideView text) { return SortKeyOn(Collator(), text); }

SortKeyMaker::SortKeyMaker() {
  if (const UCollator* shared = Collator()) {
    UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
    collator_ = ucol_clone(shared, &status);
#else
    collator_ = ucol_safeClone(shared, nullptr, nullptr, &status);
#endif
    if (U_FAILURE(status) && collator_) {
      ucol_close(collator_);
      collator_ = nullptr;
    }
  }
}

SortKeyMaker::~SortKeyMaker() {
  if (collator_) ucol_close(collator_);
}

std::string SortKeyMaker::Key(WideView text) const {
  // Without a clone (no collator at all, or out of memory) the keys of the
  // shared path, which read the collator without changing it.
  return collator_ ? SortKeyOn(collator_, text) : StringSortKey(text);
}

}  // namespace ruvex
