// Reading a settings file of many values at start-up, as the first key
// opened reads it: the time must grow in line with the number of values
// (the complexity line of the output says how it grows).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/registry.h"

namespace ruvex {
namespace {

// A settings file of `values` distinct values in one key, the case the
// reader handles worst when each value is looked up among the earlier ones;
// every tenth value is a hex value continued over lines.
struct SettingsFiles {
  std::map<int, std::string> paths;
  ~SettingsFiles() {
    for (auto& [values, path] : paths) std::remove(path.c_str());
  }
};

const std::string& SettingsFile(int values) {
  static SettingsFiles files;
  std::string& path = files.paths[values];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() /
            ("ruvex-bench-registry-" + std::to_string(::getpid()) + "-" + std::to_string(values) + ".reg"))
               .string();
    std::ofstream out(path, std::ios::binary);
    out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n";
    for (int i = 0; i < values; ++i) {
      if (i % 10 == 0)
        out << "\"Value " << i << "\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
            << "  17,18,19,1a,1b,1c,1d,1e,1f,20\n";
      else
        out << "\"Value " << i << "\"=\"Station number " << i << "\"\n";
    }
  }
  return path;
}

void BM_RegistryStartupRead(benchmark::State& state) {
  const int values = int(state.range(0));
  SetRegistryFile(SettingsFile(values));
  for (auto _ : state) {
    ResetRegistry();
    RegistryKey key;
    if (OpenOrCreateKey(u"Software\\Ruvex\\Ruvex", key) != RegistryResult::Ok || RegistryFileDamaged()) {
      state.SkipWithError("the settings file was not read");
      break;
    }
    benchmark::DoNotOptimize(key);
  }
  state.SetComplexityN(values);
  state.counters["values"] = values;
  SetRegistryFile("");
}
BENCHMARK(BM_RegistryStartupRead)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace ruvex
