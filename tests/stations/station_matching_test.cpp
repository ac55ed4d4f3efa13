/*
 * Tests how a typed station text becomes a station index, a contact result or a list of
 * candidates, and compares the indexed name lookup with plain comparison. SetStations loads names
 * into the global net, and ResolveStationText answers through its return value, the extra time,
 * the edited text and the global candidate arrays, which Candidates and CandidateTimes read back.
 * Since these globals outlive a test, the fixture prepares them before and resets them after, and
 * the table loops clear the candidates for each case. The final test feeds random names and
 * altered pieces of them to both kinds of lookup.
 */
#include "main/reset_state.h"
#include "stations/station_matching.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "network/network.h"
#include "platform/text_services.h"
#include "stations/station_match_index.h"

namespace ruvex {
namespace {

// Makes a text readable in failure messages: printable ASCII stays, every other UTF-16 unit
// becomes its hex code, so "é" as U+00E9 prints as <00E9>. A surrogate pair prints as two codes.
std::string Show(const std::u16string& s) {
  std::string out;
  // The longest result is six characters and the terminator, seven bytes, as a unit never needs
  // more than four hex digits.
  char buffer[8];
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      std::snprintf(buffer, sizeof buffer, "<%04X>", unsigned(c));
      out += buffer;
    }
  }
  return out;
}

// Replaces the whole network by one that has only these names, then drops the index so that the
// next lookup starts from them. The count, the names and the byte sizes must stay in step.
void SetStations(const std::vector<std::u16string>& names) {
  ResetNetwork();
  net.stationCount = int(names.size());
  net.stationNames.Assign(names);
  net.stationNameBytes.clear();
  // Two bytes for each UTF-16 unit and two more: "Harbour" has 7 units and gives 16.
  for (const auto& n : names) net.stationNameBytes.push_back(int32_t(n.size() * 2 + 2));
  ResetStationMatchIndex();
}

// Reads the candidates up to the first kNoStation, or to the end of the slots. Entries of an
// earlier call would show up here, so tests fill the array with kNoStation before they resolve a
// text.
std::vector<int> Candidates() {
  std::vector<int> out;
  for (int i = 0; i < kCandidateSlots && stationCandidates[size_t(i)] != kNoStation; ++i) out.push_back(stationCandidates[size_t(i)].value);
  return out;
}

// The times have no end mark of their own; the number of candidates decides how many of them
// count.
std::vector<int> CandidateTimes() {
  std::vector<int> out;
  for (size_t i = 0; i < Candidates().size(); ++i) out.push_back(candidateExtraTimes[i]);
  return out;
}

// A contact list held in memory. Rows are served in the order the test sets them, and Refresh only
// counts its calls, so a test can see that the resolver asked for current rows.
class FakeContacts : public ContactLabelSource {
 public:
  struct Row {
    std::u16string label, stationText;
  };
  std::vector<Row> rows;
  int refreshes = 0;
  void Refresh() override { ++refreshes; }
  int RowCount() override { return int(rows.size()); }
  WideText Label(int row) override { return rows[size_t(row)].label; }
  WideText StationText(int row) override { return rows[size_t(row)].stationText; }
};

// Each value is the index of its name in kStations, so both lists must change together. The order
// matters too: Harbourside stands before Harbour, so the piece "bour" finds Harbourside while the
// whole name "harbour" must still find Harbour.
enum Station { Harbourside, Harbour, StAnne, Opera, Central, Tokyo, Strasse, Cafe, Nobody };
const std::vector<std::u16string> kStations = {
    u"Harbourside", u"Harbour", u"St-Anne", u"Op\u00e9ra", u"Central",
    u"\uff34\uff4f\uff4b\uff59\uff4f", u"Stra\u00dfe", u"Cafe\u0301 Royal", u"Nobody (H)",
};

class StationMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStations(kStations);
    // The source is a member of the fixture, so this pointer is good only as long as the test
    // object lives.
    SetContactLabelSource(&contacts);
    stationCandidates.fill(kNoStation);
    candidateExtraTimes.fill(0);
  }
  void TearDown() override { ResetAllState(); }
  FakeContacts contacts;
};

// The part runs from the first "[" to the first "]" after it: "a[b]c]d" gives "b" and "a[[b]c"
// gives "[b". Without such a pair the text comes back whole, while "[]" gives an empty part.
TEST(StationMatchingText, BracketedPart) {
  struct Case {
    const char16_t* text;
    const char16_t* part;
  };
  const Case cases[] = {
      {u"Home [Harbour]", u"Harbour"}, {u"Home [Harbour] x", u"Harbour"}, {u"a[b]c]d", u"b"},
      {u"a[[b]c", u"[b"},              {u"Harbour]", u"Harbour]"},        {u"[Harbour", u"[Harbour"},
      {u"]x[Opera", u"]x[Opera"},      {u"[]", u""},                      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(BracketedPart(c.text), c.part) << Show(c.text);
}

// A result of 0 or more is an index into the table. Trailing semicolons are removed from the
// caller's own text, but a lone ";" stays, which is why ";;" ends as ";".
TEST_F(StationMatching, ResolvesStationTexts) {
  struct Case {
    const char16_t* text;
    int result;
    // Six units per typed minute: "%5" gives 30 and "%50" gives 300. For a single station the
    // value is not capped at 255.
    int extraTime;
    std::vector<int> candidates;  // checked for lists
    // Times in a list are held to 0 to 255: "%43" would be 258 and becomes 255, and "%-5" becomes
    // 0.
    std::vector<int> times;
    const char16_t* textAfter;    // nullptr: unchanged
  };
  const int Several = SeveralStations;
  const Case cases[] = {
      {u"", NoStation, 0, {}, {}, nullptr},
      {u";", NoStation, 0, {}, {}, nullptr},
      {u";;", NoStation, 0, {}, {}, u";"},
      {u"Harbour;", Harbour, 0, {}, {}, u"Harbour"},
      {u"Harbour;;;", Harbour, 0, {}, {}, u"Harbour"},
      // Case, accents, punctuation, width.
      {u"HARBOUR", Harbour, 0, {}, {}, nullptr},
      {u"harbour", Harbour, 0, {}, {}, nullptr},  // whole name beats the earlier piece
      {u"H\u00e0rbour", Harbour, 0, {}, {}, nullptr},
      {u"st anne", StAnne, 0, {}, {}, nullptr},
      {u"STANNE", StAnne, 0, {}, {}, nullptr},
      {u"opera", Opera, 0, {}, {}, nullptr},
      {u"tokyo", Tokyo, 0, {}, {}, nullptr},
      {u"\uff2b\uff39\uff2f", Tokyo, 0, {}, {}, nullptr},  // full-width piece
      {u"strasse", Strasse, 0, {}, {}, nullptr},
      {u"cafe royal", Cafe, 0, {}, {}, nullptr},
      {u"cafe\u0301 r", Cafe, 0, {}, {}, nullptr},
      // The stored name is decomposed: a window of six holds "Cafe\u0301 "
      // only, so the precomposed typing finds nothing.
      {u"caf\u00e9 r", NoStation, 0, {}, {}, nullptr},
      // Pieces: the first station in the table with a matching window.
      {u"bours", Harbourside, 0, {}, {}, nullptr},
      {u"bour", Harbourside, 0, {}, {}, nullptr},
      {u"side", Harbourside, 0, {}, {}, nullptr},
      {u"ntr", Central, 0, {}, {}, nullptr},
      // The piece length counts the typed characters before decomposition:
      // four characters against windows of four.
      {u"p\u00e9ra", Opera, 0, {}, {}, nullptr},
      {u"xyz", NoStation, 0, {}, {}, nullptr},
      // Brackets.
      {u"Home [Harbour]", Harbour, 0, {}, {}, nullptr},
      {u"Home [Harbour] x", Harbour, 0, {}, {}, nullptr},
      {u"Harbour]", Harbour, 0, {}, {}, nullptr},
      {u"[Harbour", Harbour, 0, {}, {}, nullptr},
      {u"]x[Opera", NoStation, 0, {}, {}, nullptr},  // taken whole
      {u"Home []", NoStation, 0, {}, {}, nullptr},
      // Extra minutes.
      {u"Harbour%5", Harbour, 30, {}, {}, nullptr},
      {u"Harbour%x", Harbour, 0, {}, {}, nullptr},
      {u"Harbour%  7min", Harbour, 42, {}, {}, nullptr},
      {u"Harbour%+2", Harbour, 12, {}, {}, nullptr},
      {u"Harbour%50", Harbour, 300, {}, {}, nullptr},
      {u"Nowhere%5", NoStation, 0, {}, {}, nullptr},
      {u"%5", NoStation, 0, {}, {}, nullptr},  // no name: no station
      {u"Home [Opera%3] x", Opera, 18, {}, {}, nullptr},
      // Lists.
      {u"Harbour;Nowhere;Opera%2", Several, 0, {Harbour, Opera}, {0, 12}, nullptr},
      {u"Nowhere;Elsewhere", NoStation, 0, {}, {}, nullptr},
      {u";Central;;", Several, 0, {Central}, {0}, u";Central"},
      {u"[Harbour] x;Opera", Harbour, 0, {}, {}, nullptr},  // brackets first, then the list
      {u"Home [Harbour;Opera%1]", Several, 0, {Harbour, Opera}, {0, 6}, nullptr},
      {u"Harbour%43;Opera%-5", Several, 0, {Harbour, Opera}, {255, 0}, nullptr},
      // A label of no contact is a name: '@' and brackets count for nothing.
      {u"@Central", Central, 0, {}, {}, nullptr},
      {u"@Nobody(H)", Nobody, 0, {}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.text));
    stationCandidates.fill(kNoStation);
    // A fresh copy, because the call may shorten the text it is given; the comparison with
    // textAfter below relies on that.
    WideText text = c.text;
    // No case expects -99, so a path that returns without setting the time fails the test.
    int extraTime = -99;
    EXPECT_EQ(ResolveStationText(text, extraTime), c.result);
    EXPECT_EQ(extraTime, c.extraTime);
    EXPECT_EQ(text, c.textAfter ? WideText(c.textAfter) : WideText(c.text));
    if (c.result == SeveralStations || !c.candidates.empty()) {
      EXPECT_EQ(Candidates(), c.candidates);
      EXPECT_EQ(CandidateTimes(), c.times);
    }
  }
}

// 25 entries are typed, Central and Opera in turn. Repeated stations are not merged, and entries
// beyond kMaxCandidates are dropped without changing the result.
TEST_F(StationMatching, ListKeepsTheFirstNineteenStations) {
  WideText text;
  for (int i = 0; i < 25; ++i) text += (i % 2 ? u"Opera%1;" : u"Central;");
  int extraTime = 0;
  EXPECT_EQ(ResolveStationText(text, extraTime), SeveralStations);
  ASSERT_EQ(Candidates().size(), size_t(kMaxCandidates));
  // The slot after the last candidate must still hold the end mark, or a reader that stops at
  // kNoStation would run on.
  EXPECT_EQ(stationCandidates[kMaxCandidates], kNoStation);
  for (int i = 0; i < kMaxCandidates; ++i) {
    EXPECT_EQ(stationCandidates[size_t(i)].value, i % 2 ? Opera : Central);
    EXPECT_EQ(candidateExtraTimes[size_t(i)], i % 2 ? 6 : 0);
  }
}

// A contact label resolves through the station text of its row, and the result is
// ContactResultBase minus the row number, so "@Acme(H)" in row 1 gives ContactResultBase - 1.
// Inside a list the contact's stations are put in at its place: "@Acme(H);Opera" gives Harbour,
// Central, Opera. A label whose text is itself ends as NoStation instead of resolving forever.
TEST_F(StationMatching, ContactLabels) {
  contacts.rows = {
      {u"@Anna Berg(B)", u"Opera%3"},
      {u"@Acme(H)", u"Harbour;Central%1;"},
      {u"@Loop(O)", u"@Loop(O)"},  // names itself
      {u"@Ghost(H)", u"Nowhere"},
      {u"@Anna Berg(B)", u"Central"},  // same label later: never reached
  };
  struct Case {
    const char16_t* text;
    int result;
    std::vector<int> candidates;
    std::vector<int> times;
  };
  const Case cases[] = {
      {u"@Anna Berg(B)", ContactResultBase - 0, {Opera}, {18}},
      {u"@Acme(H);", ContactResultBase - 1, {Harbour, Central}, {0, 6}},
      {u"@Loop(O)", NoStation, {}, {}},
      {u"@Ghost(H)", NoStation, {}, {}},
      {u"Central;@Anna Berg(B);Nowhere", SeveralStations, {Central, Opera}, {0, 18}},
      {u"@Acme(H);Opera", SeveralStations, {Harbour, Central, Opera}, {0, 6, 0}},
      {u"@anna berg(b)", NoStation, {}, {}},  // labels match case-sensitively; no such name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.text));
    stationCandidates.fill(kNoStation);
    int before = contacts.refreshes;
    WideText text = c.text;
    int extraTime = -99;
    EXPECT_EQ(ResolveStationText(text, extraTime), c.result);
    // The time of a contact's station is found beside the candidate, not here: "Opera%3" gives 18
    // in candidateExtraTimes and leaves this at 0.
    EXPECT_EQ(extraTime, 0);
    EXPECT_GT(contacts.refreshes, before);
    // After NoStation the candidate arrays are not checked, so callers should not count on their
    // content.
    if (c.result != NoStation) {
      EXPECT_EQ(Candidates(), c.candidates);
      EXPECT_EQ(CandidateTimes(), c.times);
    }
  }
}

TEST_F(StationMatching, IndexFollowsTheLoadedNames) {
  WideText text = u"harbour";
  int extraTime = 0;
  // This lookup comes first so that an index for the old names may already exist when the names
  // change below.
  EXPECT_EQ(ResolveStationText(text, extraTime), Harbour);
  // Names replaced without a reset: the index notices.
  SetStations({u"Airport", u"Harbour Gate"});
  net.stationNames.Set(0, u"Harbour");
  EXPECT_EQ(ResolveStationText(text, extraTime), 0);
  // With no whole name left to match, "harbour" is found as the first seven units of "Harbour
  // Gate", station 1.
  net.stationNames.Set(0, u"Dock");
  EXPECT_EQ(ResolveStationText(text, extraTime), 1);
  // Only the count shrinks; the name of station 1 is still stored but must no longer be found.
  net.stationCount = 1;
  EXPECT_EQ(ResolveStationText(text, extraTime), NoStation);
  ResetNetwork();
  EXPECT_EQ(ResolveStationText(text, extraTime), NoStation);
}

// A key whose decomposition overflows its 500 units is compared as typed,
// not cut short, so a long name still resolves.
TEST_F(StationMatching, LongTextIsComparedAsTyped) {
  WideText name = u"Long";
  // 4 + 260 = 264 units as typed, but each "é" decomposes into two, giving 4 + 520 = 524, past the
  // limit of 500.
  for (int i = 0; i < 260; ++i) name += u"\u00e9";
  SetStations({u"Other", name});
  WideText text = name;
  int extraTime = 0;
  EXPECT_GT(CanonicalDecomposition(text).size(), size_t(500));
  EXPECT_EQ(ResolveStationText(text, extraTime), 1);
  // The same name in capitals and without accents stays at 264 units when decomposed, so this key
  // keeps within the limit and must still match.
  WideText typed = u"LONG";
  for (int i = 0; i < 260; ++i) typed += u"e";
  EXPECT_EQ(ResolveStationText(typed, extraTime), 1);
}

TEST(StationMatchingCompare, LengthsAndTerminators) {
  const char16_t name[] = u"Harbourside";
  // A length of -1 reads up to the terminator, while 7 cuts "Harbourside" down to "Harbour". That
  // makes the names equal here; against the full name the shorter one sorts first.
  EXPECT_EQ(CompareStationNames(u"HARBOUR", -1, name, 7), 0);
  EXPECT_EQ(CompareStationNames(u"HARBOUR", -1, name, -1), -1);
  EXPECT_EQ(CompareStationNames(name, -1, u"harbour-side", -1), 0);
  EXPECT_EQ(CompareStationNames(u"e\u0301", -1, u"E", -1), 0);
  EXPECT_EQ(CompareStationNames(u"\u00e9", -1, u"e\u0301", -1), 0);
}

// The indexed lookup must give exactly what one comparison per window gives.
const std::vector<std::u16string>& Atoms() {
  // Plain letters are mixed with punctuation, combining marks, ligatures, full-width forms,
  // several scripts and surrogate pairs, so that random names often hold units that compare as
  // equal, join their neighbours or count for nothing.
  static const std::vector<std::u16string> atoms = {
      u"a", u"r", u"e", u"l", u"L", u"o", u"s", u"S", u"t", u"n", u"A", u"E", u"i",
      u" ", u"-", u".", u"'", u"(", u")", u"&", u"$", u"/", u"\u00b7", u"\u00a0",
      u"\u00e9", u"\u0301", u"\u0308", u"\u0327", u"\u00f6", u"\u00c5", u"\u00df", u"\u00e6", u"\ufb01",
      u"\uff21", u"\uff45", u"\uff53", u"\uff0d", u"1",
      u"\u0438", u"\u0439", u"\u0306", u"\u043b", u"\u0141",
      u"\u0e40", u"\u0e01", u"\u30ab", u"\u30fc", u"\ud55c", u"\u1100", u"\u1161",
      u"\U0001D400", u"\U0001D41E", u"\u2163", u"\u0149",
  };
  return atoms;
}

std::u16string RandomName(std::mt19937& rng) {
  const auto& atoms = Atoms();
  // At least one atom, so a name is never empty; the test below needs this for its range from 0 to
  // size - 1.
  std::uniform_int_distribution<int> count(1, 14), pick(0, int(atoms.size()) - 1);
  std::u16string s;
  for (int i = count(rng); i > 0; --i) s += atoms[size_t(pick(rng))];
  return s;
}

// Typed variants of a piece: case, width, accents and punctuation changed.
std::u16string Typed(std::mt19937& rng, const std::u16string& s) {
  std::u16string out;
  // Rolls 6 to 11 keep the unit, as does a lower roll whose condition does not fit. Work goes unit
  // by unit, so an added hyphen can split a surrogate pair, and a piece made only of dropped units
  // comes out empty.
  std::uniform_int_distribution<int> roll(0, 11);
  for (char16_t c : s) {
    int r = roll(rng);
    if (r == 0 && c >= u'a' && c <= u'z') {
      out += char16_t(c - u'a' + u'A');
    } else if (r == 1 && c >= u'A' && c <= u'Z') {
      out += char16_t(c - u'A' + u'a');
    } else if (r == 2 && c >= u'a' && c <= u'z') {
      out += char16_t(c - u'a' + 0xFF41);
    } else if (r == 3 && (c == u'-' || c == u' ' || c == 0x0301 || c == 0x00B7)) {
      // dropped
    } else if (r == 4 && c == u'e') {
      out += u"\u00e9";
    } else if (r == 5) {
      out += c;
      out += u"-";
    } else {
      out += c;
    }
  }
  return out;
}

// The slow reference: compares the key with every window of n units. A name of 5 units with n = 3
// has windows at 0, 1 and 2. If n exceeds the name there is no window and no match; if n is 0 the
// windows are empty.
bool NaivePiece(const std::u16string& name, const std::u16string& key, int n) {
  for (int j = 0; j + n <= int(name.size()); ++j) {
    if (CompareStationNames(key.data(), int(key.size()), name.data() + j, n) == 0) return true;
  }
  return false;
}

TEST(StationMatchIndex, SameResultsAsWindowByWindowComparison) {
  // The fixed seed repeats the same names with a given standard library, but the distributions may
  // draw differently in another one.
  std::mt19937 rng(2024);
  int sliced = 0, total = 0, pieceMatches = 0, lookups = 0, found = 0;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 150; ++i) names.push_back(RandomName(rng));
    SetStations(names);
    sliced += StationsComparedBySlices();
    total += int(names.size());
    std::uniform_int_distribution<int> pickName(0, int(names.size()) - 1);
    for (int k = 0; k < 100; ++k) {
      // A piece of a name (possibly cutting a surrogate pair or an accent
      // from its letter), as typed, or a random text.
      const std::u16string& source = names[size_t(pickName(rng))];
      std::uniform_int_distribution<int> from(0, int(source.size()) - 1);
      int begin = from(rng);
      // The length stops at the end of the name: from the last unit only a piece of 1 can be
      // taken.
      std::uniform_int_distribution<int> length(1, int(source.size()) - begin);
      std::u16string part = (k % 5 == 4) ? RandomName(rng) : Typed(rng, source.substr(size_t(begin), size_t(length(rng))));
      // Odd rounds pass the decomposed key and even ones the text as typed, since a lookup must
      // agree with the reference for both.
      std::u16string key = (k % 2) ? CanonicalDecomposition(part) : part;
      ++lookups;
      int expected = FindStationByNameNaive(part, key);
      // Index 0 is a station, so the test is for 0 or more rather than for nonzero.
      found += expected >= 0;
      ASSERT_EQ(FindStationByName(part, key), expected) << Show(part);
      const StationKey folded = MakeStationKey(key);
      std::uniform_int_distribution<int> width(0, 8);
      // Every third key gets a window width unrelated to its length, including 0; the others use
      // the typed length before decomposition, as a piece search does.
      const int n = (k % 3 == 0) ? width(rng) : int(part.size());
      for (int s = 0; s < int(names.size()); ++s) {
        bool naive = NaivePiece(names[size_t(s)], key, n);
        pieceMatches += naive;
        ASSERT_EQ(StationNameHasPiece(s, folded, n), naive) << Show(names[size_t(s)]) << " / " << Show(part) << " n=" << n;
        ASSERT_EQ(StationNameEquals(s, folded),
                  CompareStationNames(key.data(), int(key.size()), names[size_t(s)].data(), int(names[size_t(s)].size())) == 0);
      }
    }
  }
  // Both kinds of names and plenty of matches took part.
  EXPECT_GT(sliced, total / 3);
  // The 20 rounds make 3000 names. More than 1000 but not all of them must be compared by slices,
  // otherwise one of the two ways would hardly be tested.
  EXPECT_LT(sliced, total);
  EXPECT_GT(pieceMatches, 3000);
  EXPECT_GT(found, lookups / 2);
  // This test has no fixture to clean up after it, so it empties the shared network and index
  // itself.
  ResetNetwork();
  ResetStationMatchIndex();
}

}  // namespace
}  // namespace ruvex
