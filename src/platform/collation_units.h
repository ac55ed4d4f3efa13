// The units of the station-name collator whose weights may depend on their
// neighbours: those that start a contraction, those that continue one, and
// those with a rule on the units before them. Finding them walks every
// contraction and prefix rule of the collator, which costs more than the
// rest of a command-line run; the build finds them once (tools/
// collation_units_gen.cpp) and the program reads the result, finding them
// again only when it runs on another ICU version than it was built with.
#pragma once
#include <bitset>
#include <cstdint>

struct UCollator;

namespace ruvex {

struct ContextualUnits {
  std::bitset<0x10000> starters, continuations, prefixed;
};

// Opens the station-name collator (English (United States), primary
// strength, shifted alternates, variable range up to the currency signs);
// nullptr when ICU has no collation data. Close with ucol_close.
UCollator* OpenStationNameCollator();

// Fills `units` from the collator's rules; false when ICU could not list
// them (nothing is then known to be safe).
bool FindContextualUnits(const UCollator* collator, ContextualUnits& units);

// The units as the build found them, for the ICU version it had: false when
// this process runs on another version (or the build found none).
bool BuiltContextualUnits(ContextualUnits& units);

// The weights (see AppendCollationWeights) of every unit below `end` taken
// alone, as the build computed them. `simple[u]` says that unit u starts no
// contraction, has no prefix rule and is no combining mark: in a text of
// simple units no contraction can form (a unit that only continues one
// needs its starter), so it has the weights of its units one after the
// other. The
// weights of unit u are weights[begin[u]] .. weights[begin[u + 1] - 1].
struct BuiltUnitWeights {
  char16_t end = 0;
  const uint8_t* simple = nullptr;
  const uint16_t* begin = nullptr;
  const uint32_t* weights = nullptr;
};
// Units covered by the table: Latin, IPA, Greek, Cyrillic and Armenian.
inline constexpr char16_t kBuiltWeightUnits = 0x0590;
// The build's table, or null when this process runs on another ICU version.
const BuiltUnitWeights* BuiltWeightTable();

}  // namespace ruvex
