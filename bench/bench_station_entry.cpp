// One key stroke in a station field of the main dialog on a network of 3000
// stations: the typed character, its edit change, and the station list
// brought up to date (the full list scrolled, the matching list rebuilt, or
// the name completed), with auto-fill off and on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "network/network.h"
#include "platform/controls.h"
#include "main/main_dialog.h"
#include "resources/program_resources.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "stations/station_entry.h"
#include "stations/station_fields.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

// Made-up names in the manner of a large city, in ascending order as the
// network files keep them. The last one holds the rare piece "qzx".
void MakeNetwork() {
  const std::vector<std::u16string> syllables = {
      u"bar", u"ton", u"mil", u"ver", u"sa", u"ché", u"lin", u"gare", u"mon", u"pa", u"rí", u"del",
      u"hof", u"stra", u"ße", u"ol", u"an", u"na", u"ré", u"pub", u"li", u"que", u"bor", u"go"};
  const std::vector<std::u16string> prefixes = {u"", u"", u"", u"St-", u"Place ", u"Porte de ", u"Gare "};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> syl(0, int(syllables.size()) - 1), pre(0, int(prefixes.size()) - 1),
      count(2, 5);
  std::vector<WideText> names;
  while (int(names.size()) < kMaxStations - 1) {
    std::u16string name = prefixes[size_t(pre(rng))];
    for (int k = count(rng); k > 0; --k) name += syllables[size_t(syl(rng))];
    if (name[0] >= u'a' && name[0] <= u'z') name[0] = char16_t(name[0] - u'a' + u'A');
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const WideText& a, const WideText& b) {
    return CompareStationNames(a.data(), int(a.size()), b.data(), int(b.size())) < 0;
  });
  names.push_back(u"Zone Qzxély");
  ResetNetwork();
  net.stationNames.Assign(names);
  net.stationCount = int(names.size());
  net.stationSiteMark.assign(names.size(), 0);
  for (size_t s = 0; s < names.size(); s += 7) net.stationSiteMark[s] = 16;
  net.stationTreeItem.assign(names.size(), 0);
  ResetStationMatchIndex();
}

// The main dialog made from its template, its handler taking commands, the
// station entry installed and the full list filled by a first focus.
struct Bench {
  MainDialog dialog;
  ComboBox* field = nullptr;
  Bench() {
    RegisterProgramResources();
    MakeNetwork();
    ResetMainDialogHooks();
    InstallStationEntry();
    dialog.Create(nullptr);
    dialog.handlerInstalled = true;
    field = dialog.ItemAs<ComboBox>(1005);
    dialog.SetFocus(field);
  }
  ~Bench() {
    dialog.Destroy();
    ResetMainDialogHooks();
    ResetStationEntry();
  }
  // The field holds `before` with the caret at its end (not measured).
  void Prepare(const std::u16string& before) {
    fields::ResetStationFieldState();
    field->SetTextAndSelection(before, int(before.size()), int(before.size()));
  }
};

// Arguments: the text already typed, the next character, auto-fill.
void KeyStroke(benchmark::State& state, const std::u16string& before, char16_t typed, bool autoFill) {
  Bench bench;
  options.flags = uint8_t(autoFill ? StationAutoFill : 0);
  int shown = 0;
  size_t fieldLength = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Prepare(before);
    state.ResumeTiming();
    bench.field->HandleChar(typed);
    state.PauseTiming();
    auto* matching = bench.dialog.ItemAs<TreeView>(fields::kMatchingList);
    shown = matching->visible() ? matching->Count() : -1;
    fieldLength = bench.field->text().size();
    state.ResumeTiming();
  }
  state.counters["matches"] = shown;  // -1: the full list shows
  state.counters["field"] = double(fieldLength);  // longer than typed: completed
  options = OptionRecord{};
}

// Auto-fill off: two letters scroll the full list, three rebuild the
// matching list (many matches, or one found after scanning every name).
BENCHMARK_CAPTURE(KeyStroke, off_second_letter, u"b", u'a', false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyStroke, off_third_letter_many, u"ve", u'r', false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyStroke, off_third_letter_rare, u"qz", u'x', false)->Unit(benchmark::kMillisecond);
// Auto-fill on: the third letter completes a name (found early, or late in
// the table), or scans every name without finding one.
BENCHMARK_CAPTURE(KeyStroke, on_third_letter_completes, u"Ba", u'r', true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyStroke, on_third_letter_completes_late, u"St", u'-', true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyStroke, on_no_name_begins, u"Zz", u'z', true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvex
