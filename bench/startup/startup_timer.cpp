// Times whole processes side by side: every round runs each command once, in
// turn, so a busy machine slows all of them alike. Prints the median, the
// 99th percentile and the maximum wall time of each command in ms, then the
// ratios of its median, 99th percentile and maximum to the first command's
// and the difference of their 99th percentiles.
//
//   ruvex_startup_timer ROUNDS NAME [<FILE] [VAR=VALUE]... PROGRAM ARGS... ;; NAME ...
//
// A "<FILE" word right after the name feeds FILE to the command's standard
// input; VAR=VALUE words before the program set environment variables for
// that command alone (an older program with a cache of its own, say);
// standard output goes to /dev/null. A command that exits non-zero
// stops the run, so that a broken command is not timed as a fast one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::string input;  // empty: /dev/null
  std::vector<std::string> env;  // the environment with the command's own variables
  std::vector<std::string> argv;
  std::vector<double> ms;
};

bool RunOnce(Command& c) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, c.input.empty() ? "/dev/null" : c.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : c.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (std::string& e : c.env) env.push_back(e.data());
  env.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "%s: cannot start %s\n", c.name.c_str(), argv[0]);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: exit status %d\n", c.name.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
  }
  c.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  return true;
}

// The value below which the share `q` of the sorted samples lies (nearest rank).
double Quantile(const std::vector<double>& sorted, double q) {
  size_t rank = size_t(q * double(sorted.size()) + 0.999999);
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ruvex_startup_timer ROUNDS NAME [<FILE] PROGRAM ARGS... [;; NAME ...]\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<Command> commands(1);
  for (int i = 2; i < argc; ++i) {
    std::string word = argv[i];
    Command& c = commands.back();
    if (word == ";;") {
      commands.emplace_back();
    } else if (c.name.empty()) {
      c.name = word;
    } else if (c.argv.empty() && c.input.empty() && c.env.empty() && word.size() > 1 && word[0] == '<') {
      c.input = word.substr(1);
    } else if (c.argv.empty() && word.find('=') != std::string::npos && word[0] != '=' && word[0] != '/' &&
               word[0] != '.') {
      c.env.push_back(word);
    } else {
      c.argv.push_back(word);
    }
  }
  for (Command& c : commands) {
    if (c.argv.empty()) {
      std::fprintf(stderr, "ruvex_startup_timer: command %s has no program\n", c.name.c_str());
      return 2;
    }
    // The inherited environment, less the variables the command sets, then those.
    std::vector<std::string> own = std::move(c.env);
    c.env.clear();
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& o : own) replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
      if (!replaced) c.env.push_back(entry);
    }
    c.env.insert(c.env.end(), own.begin(), own.end());
  }
  // A few untimed rounds bring the files and libraries into the page cache.
  for (int warm = 0; warm < 3; ++warm)
    for (Command& c : commands)
      if (!RunOnce(c)) return 1;
  for (Command& c : commands) c.ms.clear();
  for (int r = 0; r < rounds; ++r)
    for (Command& c : commands)
      if (!RunOnce(c)) return 1;

  std::printf("%-24s %9s %9s %9s %13s %10s %10s %14s\n", "command", "median", "p99", "max", "median/first",
              "p99/first", "max/first", "p99-first p99");
  double firstMedian = 0, firstP99 = 0, firstMax = 0;
  for (size_t k = 0; k < commands.size(); ++k) {
    std::vector<double> s = commands[k].ms;
    std::sort(s.begin(), s.end());
    const double median = Quantile(s, 0.5), p99 = Quantile(s, 0.99), max = s.back();
    if (k == 0) {
      firstMedian = median;
      firstP99 = p99;
      firstMax = max;
    }
    std::printf("%-24s %9.2f %9.2f %9.2f %13.2f %10.2f %10.2f %14.2f\n", commands[k].name.c_str(), median, p99, max,
                median / firstMedian, p99 / firstP99, max / firstMax, p99 - firstP99);
  }
  return 0;
}
