// Loading the largest network the format allows, against a plain read of
// the same file's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// One open and one read of the whole file, as plainly as the system
// allows: open, fstat, read. The buffer is not cleared first (clearing is
// no part of reading, and the loader's buffer is not cleared either), and
// no stdio buffering sits in between. With `kept` the buffer is the one of
// the previous read, as the loader's are in warm loads; without, it is
// fresh, as the loader's are after CloseNetwork.
void PlainRead(const std::string& path, benchmark::State& state, std::unique_ptr<uint8_t[]>* kept = nullptr,
               size_t* keptSize = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    state.SkipWithError("cannot open the file");
    if (fd >= 0) ::close(fd);
    return;
  }
  const size_t size = size_t(st.st_size);
  std::unique_ptr<uint8_t[]> fresh;
  if (!kept || *keptSize < size) {
    fresh = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (kept) {
      *kept = std::move(fresh);
      *keptSize = size;
    }
  }
  uint8_t* const buffer = kept ? kept->get() : fresh.get();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  if (done != size) state.SkipWithError("short read");
  benchmark::DoNotOptimize(buffer);
}

// Opening a network as the program does: the load, then the derived tables.
void Load(const WideText& path, benchmark::State& state) {
  if (!LoadNetworkFile(path).ok()) state.SkipWithError("load failed");
  BuildDerivedTables();
  benchmark::DoNotOptimize(net.stationNames[0].data());
}

void BM_PlainRead(benchmark::State& state) {
  const std::string& path = LargestFile();
  for (auto _ : state) PlainRead(path, state);
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

void BM_LoadNetworkFile(benchmark::State& state) {
  WideText path = FromUtf8(LargestFile());
  for (auto _ : state) Load(path, state);
  state.counters["connections"] = net.connectionCount;
  state.counters["stations"] = net.stationCount;
  state.counters["lines"] = net.lineCount;
}
BENCHMARK(BM_LoadNetworkFile)->Unit(benchmark::kMicrosecond);

// Page faults (minor and major) and involuntary context switches of this
// thread so far, to tell what the slow iterations ran into.
struct Disturbance {
  long faults = 0, switches = 0;
  static Disturbance Now() {
    struct rusage u {};
    ::getrusage(RUSAGE_THREAD, &u);
    return Disturbance{u.ru_minflt + u.ru_majflt, u.ru_nivcsw};
  }
  Disturbance operator-(const Disturbance& o) const { return Disturbance{faults - o.faults, switches - o.switches}; }
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The plain read and the load of the same file side by side, one pair per
// iteration, the first pair included: median, 99th percentile and maximum
// of each, their ratios, and where the load's time goes by phase. With
// `cold`, every load starts after CloseNetwork, so no storage of an earlier
// load can be reused.
void LoadAgainstPlainRead(benchmark::State& state, bool cold) {
  const std::string& file = LargestFile();
  const WideText path = FromUtf8(file);
  CloseNetwork();
  loadPhaseTimes = {};
  std::vector<double> reads, loads;
  std::vector<Disturbance> readCosts, loadCosts;
  // Each phase's time in each load, for medians that the stalls do not move.
  std::vector<LoadPhaseTimes> phases;
  std::unique_ptr<uint8_t[]> keptRead;  // the plain read's buffer in warm rounds
  size_t keptReadSize = 0;
  using Clock = std::chrono::steady_clock;
  auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      CloseNetwork();
      state.ResumeTiming();
    }
    const Disturbance before = Disturbance::Now();
    const auto t0 = Clock::now();
    PlainRead(file, state, cold ? nullptr : &keptRead, &keptReadSize);
    const auto t1 = Clock::now();
    const Disturbance between = Disturbance::Now();
    const LoadPhaseTimes phasesBefore = loadPhaseTimes;
    const auto t2 = Clock::now();
    Load(path, state);
    const auto t3 = Clock::now();
    phases.push_back(LoadPhaseTimes{loadPhaseTimes.read - phasesBefore.read, loadPhaseTimes.header - phasesBefore.header,
                                    loadPhaseTimes.records - phasesBefore.records,
                                    loadPhaseTimes.validate - phasesBefore.validate,
                                    loadPhaseTimes.summary - phasesBefore.summary, 1});
    const Disturbance after = Disturbance::Now();
    reads.push_back(micros(t1 - t0));
    loads.push_back(micros(t3 - t2));
    readCosts.push_back(between - before);
    loadCosts.push_back(after - between);
  }
  if (reads.empty()) return;
  // The rounds that fill fresh storage: the loader keeps two sets (the
  // loaded network's and the next load's, read buffer included) and uses
  // them in turn, so in warm rounds the second load, too, is the first one
  // into its set; in cold rounds only the first meets memory new to the
  // process (later ones get back what CloseNetwork freed).
  const size_t fills = std::min(reads.size(), size_t(cold ? 1 : 2));
  // What the slowest iterations after those (at or above their 99th
  // percentile) met against the others: page faults and involuntary
  // context switches per read and per load, means of each group, and the
  // rounds that faulted at all.
  auto tail = [&](const std::vector<double>& allTimes, const std::vector<Disturbance>& costs, const char* name) {
    const std::vector<double> times(allTimes.begin() + std::ptrdiff_t(fills), allTimes.end());
    if (times.empty()) return;
    const double p99 = Percentile(times, 0.99);
    Disturbance slow{}, rest{};
    int slowCount = 0, restCount = 0, faulted = 0;
    for (size_t i = 0; i < times.size(); ++i) {
      const Disturbance& cost = costs[fills + i];
      Disturbance& sum = times[i] >= p99 ? slow : rest;
      (times[i] >= p99 ? slowCount : restCount)++;
      sum.faults += cost.faults;
      sum.switches += cost.switches;
      faulted += cost.faults > 0;
    }
    const std::string n(name);
    state.counters[n + "_faults_tail"] = double(slow.faults) / std::max(1, slowCount);
    state.counters[n + "_faults_rest"] = double(rest.faults) / std::max(1, restCount);
    state.counters[n + "_csw_tail"] = double(slow.switches) / std::max(1, slowCount);
    state.counters[n + "_csw_rest"] = double(rest.switches) / std::max(1, restCount);
    state.counters[n + "_fault_rounds"] = faulted;
  };
  tail(reads, readCosts, "read");
  tail(loads, loadCosts, "load");
  const double readMedian = Percentile(reads, 0.5), loadMedian = Percentile(loads, 0.5);
  state.counters["read_med_us"] = readMedian;
  state.counters["read_p99_us"] = Percentile(reads, 0.99);
  state.counters["read_max_us"] = Percentile(reads, 1.0);
  state.counters["load_med_us"] = loadMedian;
  state.counters["load_p99_us"] = Percentile(loads, 0.99);
  state.counters["load_max_us"] = Percentile(loads, 1.0);
  state.counters["ratio_med"] = loadMedian / readMedian;
  state.counters["ratio_p99"] = Percentile(loads, 0.99) / Percentile(reads, 0.99);
  state.counters["ratio_max"] = Percentile(loads, 1.0) / Percentile(reads, 1.0);
  // Median of each phase, and the load's own work (all but its read) at
  // the median and the 99th percentile.
  auto phaseMedian = [&](double LoadPhaseTimes::*phase) {
    std::vector<double> v;
    for (const LoadPhaseTimes& p : phases) v.push_back(p.*phase);
    return Percentile(v, 0.5);
  };
  state.counters["ph_read_us"] = phaseMedian(&LoadPhaseTimes::read);
  state.counters["ph_header_us"] = phaseMedian(&LoadPhaseTimes::header);
  state.counters["ph_records_us"] = phaseMedian(&LoadPhaseTimes::records);
  state.counters["ph_validate_us"] = phaseMedian(&LoadPhaseTimes::validate);
  state.counters["ph_summary_us"] = phaseMedian(&LoadPhaseTimes::summary);
  std::vector<double> own;
  for (size_t i = 0; i < loads.size(); ++i) own.push_back(loads[i] - phases[i].read);
  state.counters["own_med_us"] = Percentile(own, 0.5);
  state.counters["own_p99_us"] = Percentile(own, 0.99);
  // The first pair alone, phase by phase: it fills fresh storage (in warm
  // rounds the second load does too, shown below), and the medians above
  // hide it.
  const LoadPhaseTimes& first = phases[0];
  state.counters["first_read_us"] = reads[0];
  state.counters["first_load_us"] = loads[0];
  state.counters["first_ph_read_us"] = first.read;
  state.counters["first_ph_header_us"] = first.header;
  state.counters["first_ph_records_us"] = first.records;
  state.counters["first_ph_validate_us"] = first.validate;
  state.counters["first_ph_summary_us"] = first.summary;
  state.counters["first_derived_us"] = loads[0] - first.read - first.header - first.records - first.validate - first.summary;
  state.counters["first_read_faults"] = double(readCosts[0].faults);
  state.counters["first_load_faults"] = double(loadCosts[0].faults);
  if (!cold && loads.size() > 1) {
    state.counters["second_read_us"] = reads[1];
    state.counters["second_read_faults"] = double(readCosts[1].faults);
    state.counters["second_load_us"] = loads[1];
    state.counters["second_load_faults"] = double(loadCosts[1].faults);
  }
}

void BM_LoadAgainstPlainRead(benchmark::State& state) { LoadAgainstPlainRead(state, false); }
BENCHMARK(BM_LoadAgainstPlainRead)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_LoadAgainstPlainReadCold(benchmark::State& state) { LoadAgainstPlainRead(state, true); }
BENCHMARK(BM_LoadAgainstPlainReadCold)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace ruvex

