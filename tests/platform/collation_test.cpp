#include "platform/collation.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ruvex {
namespace {

// Units in hex, for messages (texts may hold lone surrogates).
std::string Show(const std::u16string& s) {
  std::string out;
  char buffer[8];
  for (char16_t c : s) {
    std::snprintf(buffer, sizeof buffer, "%04X ", unsigned(c));
    out += buffer;
  }
  return out;
}

std::vector<uint32_t> Weights(const std::u16string& s) {
  std::vector<uint32_t> w;
  AppendCollationWeights(s.data(), int(s.size()), w);
  return w;
}

TEST(Collation, IgnoresCaseAccentsPunctuationSymbolsAndWidth) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  const Case cases[] = {
      {u"st anne", u"St-Anne", 0},
      {u"HARBOUR", u"harbour", 0},
      {u"H\u00e0rbour", u"Harbour", 0},         // precomposed accent
      {u"Ha\u0300rbour", u"Harbour", 0},        // combining accent
      {u"opera", u"Op\u00e9ra", 0},
      {u"\uff34\uff4f\uff4b\uff59\uff4f", u"tokyo", 0},  // full-width
      {u"\uff76", u"\u30ab", 0},                // half-width katakana
      {u"Saint.Anne's (Old)", u"saintannesold", 0},
      {u"A&B $ C\u00a9/\u20ac", u"abc", 0},     // symbols and currency signs
      {u"\u00b7", u"", 0},
      {u"Stra\u00dfe", u"strasse", 0},
      {u"a1b", u"ab", -1},                      // digits count (before letters)
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},
      {u"", u"a", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollateNames(c.a, -1, c.b, -1), c.expected) << Show(c.a) << " / " << Show(c.b);
    EXPECT_EQ(CollateNames(c.b, -1, c.a, -1), -c.expected) << Show(c.a) << " / " << Show(c.b);
    EXPECT_EQ(Weights(c.a) == Weights(c.b), c.expected == 0) << Show(c.a) << " / " << Show(c.b);
  }
  // Explicit lengths compare only the given units.
  EXPECT_EQ(CollateNames(u"Harbourside", 7, u"HARBOUR", -1), 0);
  EXPECT_EQ(CollateNames(u"Harbourside", 8, u"HARBOUR", 7), 1);
}

// Texts that mix letters with the characters whose collation is special:
// expansions, contractions, context rules, surrogates, compatibility forms.
const std::vector<std::u16string>& Atoms() {
  static const std::vector<std::u16string> atoms = {
      u"a", u"b", u"e", u"l", u"L", u"o", u"s", u"S", u"t", u"n", u"A", u"E",
      u" ", u"-", u".", u"'", u"(", u")", u"&", u"$", u"/", u"\u00b7", u"\u0387", u"\u00a0",
      u"\u00e9", u"\u0301", u"\u0308", u"\u0327", u"\u00f6", u"\u00c5", u"\u00df", u"\u00e6", u"\ufb01",
      u"\uff21", u"\uff45", u"\uff10", u"\uff0d", u"1", u"7",
      u"\u0438", u"\u0439", u"\u0306", u"\u043b", u"\u0141", u"\u03a9", u"\u03ac",
      u"\u0e40", u"\u0e01", u"\u0ec0", u"\u0e81", u"\u30ab", u"\u30fc", u"\u309d", u"\ud55c", u"\u1100", u"\u1161",
      u"\U0001D400", u"\U0001F600", std::u16string(1, char16_t(0xD800)), u"\u2163", u"\u2460", u"\u0149", u"\u01c5", u"\u0915", u"\u094d",
  };
  return atoms;
}

std::u16string RandomText(std::mt19937& rng, int maxAtoms) {
  const auto& atoms = Atoms();
  std::uniform_int_distribution<int> count(0, maxAtoms), pick(0, int(atoms.size()) - 1);
  std::u16string s;
  for (int i = count(rng); i > 0; --i) s += atoms[size_t(pick(rng))];
  return s;
}

// A variant of the text that often compares equal: case flipped, accents and
// punctuation added or dropped, ASCII letters made full-width.
std::u16string Variant(std::mt19937& rng, const std::u16string& s) {
  std::u16string out;
  std::uniform_int_distribution<int> roll(0, 9);
  for (char16_t c : s) {
    int r = roll(rng);
    if (r == 0 && c >= u'a' && c <= u'z') {
      out += char16_t(c - u'a' + u'A');
    } else if (r == 1 && c >= u'A' && c <= u'Z') {
      out += char16_t(c - u'A' + 0xFF21);
    } else if (r == 2) {
      out += c;
      out += u'-';
    } else if (r == 3 && (c == u'-' || c == u' ' || c == 0x0301)) {
      // dropped
    } else if (r == 4 && c == u'e') {
      out += u"\u00e9";
    } else {
      out += c;
    }
  }
  return out;
}

// The weights decide the comparison: equal weights exactly when the
// collator says equal.
TEST(Collation, WeightsAgreeWithComparison) {
  std::mt19937 rng(1234);
  int equal = 0;
  for (int i = 0; i < 20000; ++i) {
    std::u16string a = RandomText(rng, 6);
    std::u16string b = (i % 3 == 0) ? RandomText(rng, 6) : Variant(rng, a);
    bool same = CollateNames(a.data(), int(a.size()), b.data(), int(b.size())) == 0;
    equal += same;
    ASSERT_EQ(same, Weights(a) == Weights(b)) << Show(a) << " / " << Show(b);
  }
  EXPECT_GT(equal, 5000);
}

// For texts said to collate alone, the weights of every piece are the
// slice of the units' own weights.
TEST(Collation, PiecesOfTextsThatCollateAloneAreSlices) {
  std::mt19937 rng(99);
  int alone = 0, notAlone = 0;
  for (int i = 0; i < 3000; ++i) {
    std::u16string s = RandomText(rng, 8);
    if (!PiecesCollateAlone(s.data(), int(s.size()))) {
      ++notAlone;
      continue;
    }
    ++alone;
    std::vector<std::vector<uint32_t>> units;
    for (char16_t u : s) units.push_back(Weights(std::u16string(1, u)));
    for (size_t j = 0; j < s.size(); ++j) {
      std::vector<uint32_t> slice;
      for (size_t k = j; k < s.size(); ++k) {
        slice.insert(slice.end(), units[k].begin(), units[k].end());
        ASSERT_EQ(Weights(s.substr(j, k - j + 1)), slice) << Show(s) << " at " << j << ".." << k;
      }
    }
  }
  EXPECT_GT(alone, 500);
  EXPECT_GT(notAlone, 500);
  const char16_t contraction[] = u"\u0438\u0306";  // Cyrillic short i from its parts
  const char16_t context[] = u"l\u00b7";          // middle dot after l
  EXPECT_FALSE(PiecesCollateAlone(contraction, -1));
  EXPECT_FALSE(PiecesCollateAlone(context, -1));
  EXPECT_TRUE(PiecesCollateAlone(u"Saint-L\u00e9ger", -1));
}

}  // namespace
}  // namespace ruvex
