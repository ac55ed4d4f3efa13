// The station-name collator: ICU's English (United States) rules at primary
// strength with shifted alternates and the variable range raised to take in
// spaces, punctuation, symbols and currency signs. Primary strength ignores
// accents (secondary), case and width (tertiary); the shifted variable range
// ignores punctuation and symbols.
//
// The collator opens on the first comparison; the units that may depend on
// their neighbours are read on the first question about them, from what the
// build found (see collation_units.h). The weights of a text of units from
// the build's table are that table's, unit by unit; other texts go through
// ICU's element iterator, opened on first need.
#include "platform/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/utf16.h>

#include <string>

#include "platform/collation_units.h"

namespace ruvex {
namespace {

// Weights at or below this one never count as variable (U+FFFE and the
// reserved low range), as in ICU's own comparison.
constexpr uint32_t kMergeSeparatorPrimary = 0x02000000;

struct Collation {
  UCollator* collator = nullptr;
  UCollationElements* elements = nullptr;
  uint32_t variableTop = 0;
  ContextualUnits units;
  bool unitsRead = false;
  bool ready = false;  // the units are known

  bool elementsTried = false;
  bool tableRead = false;
  const BuiltUnitWeights* table = nullptr;  // null: no usable table

  Collation() {
    collator = OpenStationNameCollator();
    if (!collator) return;
    UErrorCode status = U_ZERO_ERROR;
    variableTop = ucol_getVariableTop(collator, &status);
  }

  // The element iterator computes the collator's largest expansions when it
  // opens, which is why it opens only for a text the table cannot give.
  UCollationElements* Elements() {
    if (!elementsTried) {
      elementsTried = true;
      UErrorCode status = U_ZERO_ERROR;
      static const UChar kEmpty[1] = {0};
      elements = ucol_openElements(collator, kEmpty, 0, &status);
      if (U_FAILURE(status)) {
        if (elements) ucol_closeElements(elements);
        elements = nullptr;
      }
    }
    return elements;
  }

  const BuiltUnitWeights* Table() {
    if (!tableRead) {
      tableRead = true;
      table = BuiltWeightTable();
    }
    return table;
  }
  ~Collation() { Close(); }

  void Close() {
    if (elements) ucol_closeElements(elements);
    if (collator) ucol_close(collator);
    elements = nullptr;
    collator = nullptr;
  }

  const ContextualUnits& Units() {
    if (!unitsRead) {
      unitsRead = true;
      ready = BuiltContextualUnits(units) || FindContextualUnits(collator, units);
    }
    return units;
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

void AppendIteratedCollationWeights(const char16_t* text, int length, std::vector<uint32_t>& out) {
  Collation& c = TheCollation();
  length = Length(text, length);
  if (!c.collator) {
    out.insert(out.end(), text, text + length);
    return;
  }
  UCollationElements* elements = c.Elements();
  if (!elements) {
    // Only when ICU runs out of memory: the code units keep equal texts equal.
    out.insert(out.end(), text, text + length);
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  ucol_setText(elements, text, length, &status);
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
    int32_t element = ucol_next(elements, &status);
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

void AppendCollationWeights(const char16_t* text, int length, std::vector<uint32_t>& out) {
  Collation& c = TheCollation();
  length = Length(text, length);
  const BuiltUnitWeights* table = c.collator ? c.Table() : nullptr;
  if (table) {
    // Units below the table's end that no contraction or prefix rule
    // involves have weights of their own, whatever surrounds them.
    bool fromTable = true;
    for (int i = 0; i < length && fromTable; ++i) {
      const char16_t u = text[i];
      fromTable = u != 0 && u < table->end && table->simple[u];
    }
    if (fromTable) {
      for (int i = 0; i < length; ++i) {
        const char16_t u = text[i];
        out.insert(out.end(), table->weights + table->begin[u], table->weights + table->begin[u + 1]);
      }
      return;
    }
  }
  AppendIteratedCollationWeights(text, length, out);
}

bool PiecesCollateAlone(const char16_t* text, int length) {
  Collation& c = TheCollation();
  if (!c.collator) return true;  // code units are weights of their own
  const ContextualUnits& units = c.Units();
  if (!c.ready) return false;
  length = Length(text, length);
  for (int i = 0; i < length; ++i) {
    char16_t u = text[i];
    if (u == 0 || U16_IS_SURROGATE(u)) return false;
    if (i > 0 && units.prefixed.test(u)) return false;
    // A contraction forms with the next unit, or skips over combining marks
    // after the starter.
    if (units.starters.test(u) && i + 1 < length &&
        (units.continuations.test(text[i + 1]) || u_getCombiningClass(text[i + 1]) != 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace ruvex
