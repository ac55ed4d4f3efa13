// End to end through the command line: `ruvex route --batch` as a separate
// process on the bundled sample (or $RUVEX_BENCH_NETWORK), one query written
// and its JSON answer read back at a time. Counters: median, 99th percentile
// and maximum round trip per query, and start_ms, the time from starting the
// process to the first answer (start-up, loading and one query). The
// in-process figures of the same file are the "file/fast" line of the route
// benchmark. RUVEX_BENCH_QUERIES sets the number of queries (default 400).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "network/network.h"
#include "network/network_loader.h"
#include "route/random_network.h"

namespace ruvex {
namespace {

#if defined(RUVEX_BINARY) && defined(RUVEX_SAMPLE_FILE)

struct BatchProcess {
  pid_t pid = -1;
  FILE* in = nullptr;   // the process's standard input
  FILE* out = nullptr;  // its standard output

  bool Start(const std::string& network) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execl(RUVEX_BINARY, RUVEX_BINARY, "route", "--network", network.c_str(), "--day", "2", "--hour", "9",
            "--batch", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in = fdopen(toChild[1], "w");
    out = fdopen(fromChild[0], "r");
    return in && out;
  }
  bool Ask(const std::string& line, std::string& answer) {
    if (std::fputs(line.c_str(), in) < 0 || std::fflush(in) != 0) return false;
    answer.clear();
    for (int c; (c = std::fgetc(out)) != EOF;) {
      if (c == '\n') return true;
      answer += char(c);
    }
    return false;
  }
  ~BatchProcess() {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

void BatchEndToEnd(benchmark::State& state, const std::string& file) {
  const char* count = std::getenv("RUVEX_BENCH_QUERIES");
  const int queries = count && *count ? std::max(1, std::atoi(count)) : 400;
  if (!LoadNetworkFile(FromUtf8(file)).ok()) {
    state.SkipWithError("the network file does not load");
    return;
  }
  std::vector<std::string> names;
  for (WideView name : net.stationNames) names.push_back(ToUtf8(name));
  Rng rng(80);
  std::vector<std::string> lines;
  for (int i = 0; i < queries; ++i)
    lines.push_back(names[size_t(rng.Below(int(names.size())))] + "\t" + names[size_t(rng.Below(int(names.size())))] +
                    "\n");
  std::vector<double> ms;
  double startMs = 0;
  int errors = 0;
  for (auto _ : state) {
    ms.clear();
    errors = 0;
    const auto begin = std::chrono::steady_clock::now();
    BatchProcess process;
    if (!process.Start(file)) {
      state.SkipWithError("cannot start ruvex");
      return;
    }
    std::string answer;
    for (const std::string& line : lines) {
      const auto start = std::chrono::steady_clock::now();
      if (!process.Ask(line, answer)) {
        state.SkipWithError("ruvex route --batch stopped answering");
        return;
      }
      const auto end = std::chrono::steady_clock::now();
      if (ms.empty()) startMs = std::chrono::duration<double, std::milli>(end - begin).count();
      ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      if (answer.rfind("{\"error\":", 0) == 0) ++errors;
    }
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double f) { return ms[std::min(ms.size() - 1, size_t(f * double(ms.size())))]; };
  state.counters["queries"] = double(ms.size());
  state.counters["errors"] = errors;
  state.counters["start_ms"] = startMs;
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
}

void RegisterBatch() {
  std::string file = RUVEX_SAMPLE_FILE;
  if (const char* path = std::getenv("RUVEX_BENCH_NETWORK"); path && *path) file = path;
  benchmark::RegisterBenchmark("file/batch_process", [file](benchmark::State& state) {
    BatchEndToEnd(state, file);
  })->Iterations(1)->Unit(benchmark::kMillisecond);
}

const int registered = (RegisterBatch(), 0);

#endif

}  // namespace
}  // namespace ruvex
