// The name lookup of the station resolver: a whole-name pass over all
// stations, then a piece pass that compares the key with every window of n
// characters of every name. The indexed lookup folds each name of the loaded
// network once into its collation weights, so that a window is compared by
// slicing those weights instead of running the collator; names whose weights
// depend on context (contractions, surrogates) keep the window-by-window
// comparison. The naive lookup is the reference the indexed one must equal.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

// A comparison key with its weights computed once.
struct StationKey {
  WideText text;
  std::vector<uint32_t> weights;
  uint64_t signature = 0;  // hashed set of the weights
};
StationKey MakeStationKey(WideView key);

// First station whose name equals `part` exactly or compares equal to the
// whole key; else the first station with a window of part.size() characters
// that compares equal to the key; else -1.
int FindStationByName(WideView part, WideView key);
int FindStationByNameNaive(WideView part, WideView key);

// The two tests of the passes for one station of the loaded network.
bool StationNameEquals(int station, const StationKey& key);
bool StationNameHasPiece(int station, const StationKey& key, int pieceLength);

// How many names of the loaded network the piece pass compares by slicing
// their weights (the others by the collator, window by window).
int StationsComparedBySlices();

}  // namespace ruvex
