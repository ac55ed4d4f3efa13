// Resolving a three-letter piece over 3000 station names: one collator
// comparison per window against the folded names.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "network/network.h"
#include "platform/text_services.h"
#include "stations/station_match_index.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

// Made-up names in the manner of a large city: syllables, accents,
// hyphens, saints and squares. The pieces "qzx" (rare letters) and "rgb"
// (common letters) occur only in the last one, so every name is scanned.
void MakeNetwork() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::vector<std::u16string> syllables = {
      u"bar", u"ton", u"mil", u"ver", u"sa", u"ché", u"lin", u"gare", u"mon", u"pa", u"rí", u"del",
      u"hof", u"stra", u"ße", u"ol", u"an", u"na", u"ré", u"pub", u"li", u"que", u"bor", u"go"};
  const std::vector<std::u16string> prefixes = {u"", u"", u"", u"St-", u"Place ", u"Porte de ", u"Gare "};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> syl(0, int(syllables.size()) - 1), pre(0, int(prefixes.size()) - 1),
      count(2, 5);
  ResetNetwork();
  for (int i = 0; i < kMaxStations - 1; ++i) {
    std::u16string name = prefixes[size_t(pre(rng))];
    for (int k = count(rng); k > 0; --k) name += syllables[size_t(syl(rng))];
    if (name[0] >= u'a' && name[0] <= u'z') name[0] = char16_t(name[0] - u'a' + u'A');
    net.stationNames.push_back(name);
  }
  net.stationNames.push_back(u"Pont Qzxély Rgbé");
  net.stationCount = kMaxStations;
  ResetStationMatchIndex();
}

const WideText kPieces[] = {u"qzx", u"rgb"};

void BM_PieceNaive(benchmark::State& state) {
  MakeNetwork();
  const WideText& piece = kPieces[state.range(0)];
  for (auto _ : state) {
    WideText key = CanonicalDecomposition(piece);
    int r = FindStationByNameNaive(piece, key);
    if (r != kMaxStations - 1) state.SkipWithError("wrong station");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PieceNaive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PieceResolve(benchmark::State& state) {
  MakeNetwork();
  const WideText& piece = kPieces[state.range(0)];
  for (auto _ : state) {
    WideText text = piece;
    int extraTime = 0;
    int r = ResolveStationText(text, extraTime);
    if (r != kMaxStations - 1) state.SkipWithError("wrong station");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PieceResolve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Folding all names once, as after a network load.
void BM_FoldNames(benchmark::State& state) {
  MakeNetwork();
  for (auto _ : state) {
    ResetStationMatchIndex();
    benchmark::DoNotOptimize(StationsComparedBySlices());
  }
}
BENCHMARK(BM_FoldNames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvex
