// Folded station names and the two lookup passes of the resolver.
#include "stations/station_match_index.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "network/network.h"
#include "platform/collation.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

struct FoldedName {
  uint32_t weightsBegin = 0;  // weights of the whole name, computed on the whole name
  uint32_t weightsCount = 0;
  // When `alone`: length + 1 offsets into those weights, one per unit
  // boundary, so that the weights of units [j, j + n) are
  // [starts[j], starts[j + n]).
  uint32_t startsBegin = 0;
  uint32_t length = 0;
  bool alone = false;
  // One bit per weight of the name (hashed): a key with a weight outside it
  // cannot equal any slice.
  uint64_t signature = 0;
};

struct StationMatchIndex {
  bool built = false;
  std::vector<WideText> names;  // the names the index was folded from
  std::vector<FoldedName> folded;
  std::vector<uint32_t> weights;
  std::vector<uint32_t> starts;
};

StationMatchIndex& MatchIndex() {
  static StationMatchIndex index;
  return index;
}

uint64_t Signature(const uint32_t* weights, size_t count) {
  uint64_t bits = 0;
  for (size_t i = 0; i < count; ++i) bits |= uint64_t(1) << ((weights[i] * 2654435761u) >> 26);
  return bits;
}

bool SameText(WideView a, WideView b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

int StationTotal() { return std::min<int>(net.stationCount, int(net.stationNames.size())); }

// Weights of one unit on its own; the same for every name, so kept across loads.
const std::vector<uint32_t>& UnitWeights(char16_t unit) {
  static std::unordered_map<char16_t, std::vector<uint32_t>> cache;
  auto found = cache.find(unit);
  if (found != cache.end()) return found->second;
  std::vector<uint32_t> w;
  AppendCollationWeights(&unit, 1, w);
  return cache.emplace(unit, std::move(w)).first->second;
}

void FoldName(StationMatchIndex& index, const WideText& name) {
  FoldedName f;
  f.length = uint32_t(name.size());
  f.weightsBegin = uint32_t(index.weights.size());
  AppendCollationWeights(name.data(), int(name.size()), index.weights);
  f.weightsCount = uint32_t(index.weights.size()) - f.weightsBegin;
  f.alone = PiecesCollateAlone(name.data(), int(name.size()));
  if (f.alone) {
    // Offsets from the units' own weights; they must add up to the weights
    // of the whole name, else the name keeps the window comparison.
    f.startsBegin = uint32_t(index.starts.size());
    const uint32_t* whole = index.weights.data() + f.weightsBegin;
    uint32_t at = 0;
    for (char16_t unit : name) {
      index.starts.push_back(at);
      const std::vector<uint32_t>& w = UnitWeights(unit);
      if (at + w.size() > f.weightsCount || !std::equal(w.begin(), w.end(), whole + at)) {
        f.alone = false;
        break;
      }
      at += uint32_t(w.size());
    }
    if (f.alone && at != f.weightsCount) f.alone = false;
    if (f.alone) {
      index.starts.push_back(at);
      f.signature = Signature(whole, f.weightsCount);
    } else {
      index.starts.resize(f.startsBegin);
    }
  }
  index.folded.push_back(f);
}

// The index of the loaded network, folded again when the names changed.
// With a station, only that station's entry needs to be current (each entry
// depends on its own name only).
const StationMatchIndex& CurrentIndex(int station = -1) {
  StationMatchIndex& index = MatchIndex();
  int total = StationTotal();
  bool fresh = index.built && int(index.names.size()) == total;
  if (fresh && station >= 0) {
    fresh = station >= total || SameText(index.names[size_t(station)], net.stationNames[size_t(station)]);
  } else if (fresh) {
    fresh = std::equal(index.names.begin(), index.names.end(), net.stationNames.begin(), SameText);
  }
  if (fresh) return index;
  index = StationMatchIndex{};
  index.names.assign(net.stationNames.begin(), net.stationNames.begin() + total);
  index.folded.reserve(size_t(total));
  for (const WideText& name : index.names) FoldName(index, name);
  index.built = true;
  return index;
}

bool NameEquals(const StationMatchIndex& index, int station, const StationKey& key) {
  const FoldedName& f = index.folded[size_t(station)];
  return f.weightsCount == key.weights.size() &&
         std::equal(key.weights.begin(), key.weights.end(), index.weights.begin() + f.weightsBegin);
}

bool NameHasPiece(const StationMatchIndex& index, int station, const StationKey& key, int n) {
  const FoldedName& f = index.folded[size_t(station)];
  if (n < 0 || f.length < uint32_t(n)) return false;
  int last = int(f.length) - n;
  if (!f.alone) {
    const char16_t* name = index.names[size_t(station)].data();
    const int keyLength = int(key.text.size());
    for (int j = 0; j <= last; ++j) {
      if (CompareStationNames(key.text.data(), keyLength, name + j, n) == 0) return true;
    }
    return false;
  }
  const uint32_t m = uint32_t(key.weights.size());
  if (m > f.weightsCount || (key.signature & f.signature) != key.signature) return false;
  const uint32_t* s = index.starts.data() + f.startsBegin;
  const uint32_t* w = index.weights.data() + f.weightsBegin;
  const uint32_t* k = key.weights.data();
  for (int j = 0; j <= last; ++j) {
    if (s[j + n] - s[j] != m) continue;
    const uint32_t* piece = w + s[j];
    uint32_t i = 0;
    while (i < m && piece[i] == k[i]) ++i;
    if (i == m) return true;
  }
  return false;
}

}  // namespace

void ResetStationMatchIndex() { MatchIndex() = StationMatchIndex{}; }

StationKey MakeStationKey(WideView key) {
  StationKey k;
  k.text = WideText(key);
  AppendCollationWeights(k.text.data(), int(k.text.size()), k.weights);
  k.signature = Signature(k.weights.data(), k.weights.size());
  return k;
}

int FindStationByName(WideView part, WideView key) {
  const StationMatchIndex& index = CurrentIndex();
  const StationKey k = MakeStationKey(key);
  const int total = int(index.names.size());
  for (int s = 0; s < total; ++s) {
    if (index.names[size_t(s)] == part || NameEquals(index, s, k)) return s;
  }
  const int n = int(part.size());
  for (int s = 0; s < total; ++s) {
    if (NameHasPiece(index, s, k, n)) return s;
  }
  return NoStation;
}

int FindStationByNameNaive(WideView part, WideView key) {
  const int total = StationTotal();
  const int keyLength = int(key.size());
  for (int s = 0; s < total; ++s) {
    const WideView name = net.stationNames[size_t(s)];
    if (name == part || CompareStationNames(key.data(), keyLength, name.data(), int(name.size())) == 0) return s;
  }
  const int n = int(part.size());
  for (int s = 0; s < total; ++s) {
    const WideView name = net.stationNames[size_t(s)];
    for (int j = 0; j + n <= int(name.size()); ++j) {
      if (CompareStationNames(key.data(), keyLength, name.data() + j, n) == 0) return s;
    }
  }
  return NoStation;
}

bool StationNameEquals(int station, const StationKey& key) {
  const StationMatchIndex& index = CurrentIndex(station);
  return station >= 0 && station < int(index.folded.size()) && NameEquals(index, station, key);
}

bool StationNameHasPiece(int station, const StationKey& key, int pieceLength) {
  const StationMatchIndex& index = CurrentIndex(station);
  return station >= 0 && station < int(index.folded.size()) && NameHasPiece(index, station, key, pieceLength);
}

int StationsComparedBySlices() {
  const StationMatchIndex& index = CurrentIndex();
  return int(std::count_if(index.folded.begin(), index.folded.end(), [](const FoldedName& f) { return f.alone; }));
}

}  // namespace ruvex
