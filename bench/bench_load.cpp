// Loading the largest network the format allows, against a plain read of
// the same file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "network/network_loader.h"
#include "network/network_source.h"
#include "network/network_writer.h"

namespace ruvex {
namespace {

WideText Name(const char* prefix, int i) { return FromUtf8(std::string(prefix) + std::to_string(i)); }

// 3000 stations, 256 line records of 255 positions, about 32000
// connections, 50 groups, notes, direction labels and named sites.
NetworkSource LargestNetwork() {
  NetworkSource s;
  s.title = u"Largest network of the format";
  s.shortName = "Largest";
  for (int i = 0; i < 3000; ++i) s.stations.push_back(Name("Station Avenue-Longname ", i));
  for (int g = 0; g < 50; ++g) s.groups.push_back(Name(g % 2 ? "0Metro group " : "3Bus group ", g));
  std::mt19937 random(7);
  for (int k = 0; k < 256; ++k) {
    SourceLine line;
    line.name = Name("Line ", k);
    line.towardsStart = Name("Towards west end ", k);
    line.towardsEnd = Name("Towards east end ", k);
    line.note = Name("This line runs every few minutes, note ", k);
    line.group = k % 50;
    line.lineNumber = uint8_t(k / 2);
    line.red = uint8_t(k);
    for (int j = 0; j < 255; ++j) line.stations.push_back(int16_t((k * 97 + j * 13) % 3000));
    s.lines.push_back(line);
  }
  s.generateConnections = false;
  for (int i = 0; i < 32000; ++i) {
    SourceConnection c;
    c.fromLine = int(random() % 256);
    c.toLine = int(random() % 256);
    c.fromIndex = int(random() % 255);
    c.toIndex = int(random() % 255);
    c.walkTime = uint8_t(random() % 40);
    s.connections.push_back(c);
  }
  for (int i = 0; i < 700; ++i) s.sites.push_back(SourceSite{i * 4, Name("Museum of things, no entry fee ", i)});
  return s;
}

const std::string& LargestFile() {
  static std::string path;
  if (path.empty()) {
    std::string error;
    std::vector<uint8_t> bytes = WriteNetworkFile(LargestNetwork(), &error);
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot build the largest network: %s\n", error.c_str());
      std::abort();
    }
    path = (std::filesystem::temp_directory_path() / "ruvex-largest.pdb").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  return path;
}

void BM_PlainRead(benchmark::State& state) {
  const std::string& path = LargestFile();
  for (auto _ : state) {
    // One open and one read of the whole file into a buffer, as the loader does.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("short read");
    std::fclose(f);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

void BM_LoadNetworkFile(benchmark::State& state) {
  WideText path = FromUtf8(LargestFile());
  for (auto _ : state) {
    if (LoadNetworkFile(nullptr, path) != 0) state.SkipWithError("load failed");
    BuildDerivedTables(nullptr);
    benchmark::DoNotOptimize(net.stationNames.data());
  }
  state.counters["connections"] = net.connectionCount;
  state.counters["stations"] = net.stationCount;
  state.counters["lines"] = net.lineCount;
}
BENCHMARK(BM_LoadNetworkFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvex

