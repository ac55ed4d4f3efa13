// The station-name collator: ICU's English (United States) rules at primary
// strength with shifted alternates and the variable range raised to take in
// spaces, punctuation, symbols and currency signs. Primary strength ignores
// accents (secondary), case and width (tertiary); the shifted variable range
// ignores punctuation and symbols.
#include "platform/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>
#include <string>
#include <memory>

namespace ruvex {
namespace {

// Weights at or below this one never count as variable (U+FFFE and the
// reserved low range), as in ICU's own comparison.
constexpr uint32_t kMergeSeparatorPrimary = 0x02000000;

struct Collation {
  UCollator* collator = nullptr;
  UCollationElements* elements = nullptr;
  uint32_t variableTop = 0;
  // Units whose weights may depend on their neighbours.
  std::bitset<0x10000> starters, continuations, prefixed;
  bool ready = false;

  Collation() {
    UErrorCode status = U_ZERO_ERROR;
    collator = ucol_open("en_US", &status);
    if (U_FAILURE(status)) {
      collator = nullptr;
      return;
    }
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_PRIMARY, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
    ucol_setMaxVariable(collator, UCOL_REORDER_CODE_CURRENCY, &status);
    variableTop = ucol_getVariableTop(collator, &status);
    static const UChar kEmpty[1] = {0};
    elements = ucol_openElements(collator, kEmpty, 0, &status);
    if (U_FAILURE(status)) {
      Close();
      return;
    }
    MarkContextualUnits();
  }
  ~Collation() { Close(); }

  void Close() {
    if (elements) ucol_closeElements(elements);
    if (collator) ucol_close(collator);
    elements = nullptr;
    collator = nullptr;
  }

  // The units that start a contraction, the units that continue one, and
  // the units with a rule on the units before them. Prefix rules come as
  // prefix + unit strings: the set with them minus the set without them.
  void MarkContextualUnits() {
    std::vector<std::u16string> contractions, withPrefixes;
    if (!ContractionStrings(false, contractions) || !ContractionStrings(true, withPrefixes)) {
      ready = false;  // nothing is known to be safe
      return;
    }
    for (const std::u16string& s : contractions) {
      starters.set(s[0]);
      for (size_t k = 1; k < s.size(); ++k) continuations.set(s[k]);
    }
    std::sort(contractions.begin(), contractions.end());
    for (const std::u16string& s : withPrefixes) {
      if (!std::binary_search(contractions.begin(), contractions.end(), s)) prefixed.set(s.back());
    }
    ready = true;
  }

  bool ContractionStrings(bool addPrefixes, std::vector<std::u16string>& out) {
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, set, nullptr, addPrefixes, &status);
    bool ok = U_SUCCESS(status);
    int32_t items = ok ? uset_getItemCount(set) : 0;
    std::vector<UChar> buffer(256);
    for (int32_t i = 0; i < items && ok; ++i) {
      UChar32 start = 0, end = 0;
      status = U_ZERO_ERROR;
      int32_t length = uset_getItem(set, i, &start, &end, buffer.data(), int32_t(buffer.size()), &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(size_t(length) + 1);
        status = U_ZERO_ERROR;
        length = uset_getItem(set, i, &start, &end, buffer.data(), int32_t(buffer.size()), &status);
      }
      if (U_FAILURE(status)) {
        ok = false;
      } else if (length > 0) {
        out.emplace_back(buffer.data(), size_t(length));
      } else {
        // A lone code point: nothing is known about its context.
        for (UChar32 c = start; c <= end && c < 0x10000; ++c) {
          starters.set(size_t(c));
          continuations.set(size_t(c));
          prefixed.set(size_t(c));
        }
      }
    }
    uset_close(set);
    return ok;
  }
};

Collation& TheCollation() {
  static Collation collation;
  return collation;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int Length(const char16_t* text, int length) {
  if (length >= 0) return length;
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

int CollateNames(const char16_t* a, int lengthA, const char16_t* b, int lengthB) {
  Collation& c = TheCollation();
  if (!c.collator) {
    // Without collation data the comparison falls back to the code units,
    // consistently with AppendCollationWeights.
    std::u16string_view x(a, size_t(Length(a, lengthA))), y(b, size_t(Length(b, lengthB)));
    return Sign(x.compare(y));
  }
  UCollationResult r = ucol_strcoll(c.collator, a, lengthA, b, lengthB);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

void AppendCollationWeights(const char16_t* text, int length, std::vector<uint32_t>& out) {
  Collation& c = TheCollation();
  length = Length(text, length);
  if (!c.collator) {
    out.insert(out.end(), text, text + length);
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  ucol_setText(c.elements, text, length, &status);
  if (U_FAILURE(status)) return;
  // The iterator hands out each 64-bit element as two 32-bit halves: the
  // high primary half first, then (marked as continuation) the low half.
  uint32_t primary = 0;
  bool pending = false;
  auto flush = [&] {
    if (pending && primary != 0 && !(primary > kMergeSeparatorPrimary && primary <= c.variableTop)) {
      out.push_back(primary);
    }
    pending = false;
  };
  for (;;) {
    int32_t element = ucol_next(c.elements, &status);
    if (U_FAILURE(status) || element == UCOL_NULLORDER) break;
    uint32_t e = uint32_t(element);
    if ((e & 0xC0) == 0xC0 && pending) {
      primary |= e >> 16;
      continue;
    }
    flush();
    primary = e & 0xFFFF0000u;
    pending = true;
  }
  flush();
}

bool PiecesCollateAlone(const char16_t* text, int length) {
  const Collation& c = TheCollation();
  if (!c.collator) return true;  // code units are weights of their own
  if (!c.ready) return false;
  length = Length(text, length);
  for (int i = 0; i < length; ++i) {
    char16_t u = text[i];
    if (u == 0 || U16_IS_SURROGATE(u)) return false;
    if (i > 0 && c.prefixed.test(u)) return false;
    // A contraction forms with the next unit, or skips over combining marks
    // after the starter.
    if (c.starters.test(u) && i + 1 < length &&
        (c.continuations.test(text[i + 1]) || u_getCombiningClass(text[i + 1]) != 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace ruvex
