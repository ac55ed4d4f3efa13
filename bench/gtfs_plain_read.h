// The plain read that the transit feed benchmarks measure against: every
// table of the feed read and split into fields as views by the CSV reader,
// on one thread, nothing more; and the percentile the benchmarks report.
#pragma once
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/gtfs_csv.h"
#include "exchange/gtfs_feed_files.h"
#include "exchange/gtfs_mapping.h"

namespace ruvex::bench {

inline constexpr const char* kFeedFiles[] = {"agency.txt",      "routes.txt",    "trips.txt",
                                             "stop_times.txt",  "stops.txt",     "calendar.txt",
                                             "calendar_dates.txt", "frequencies.txt", "transfers.txt",
                                             "feed_info.txt"};

// The number of fields read, so that the work cannot be left out.
inline size_t PlainCsvRead(const std::string& path) {
  FeedFiles files;
  std::string error;
  FileBytes bytes;
  if (!files.Open(path, error)) return 0;
  size_t fields = 0;
  std::vector<std::string_view> row;
  for (const char* name : kFeedFiles) {
    if (!files.Has(name) || !files.Read(name, bytes, error)) continue;
    CsvReader reader(name, bytes.view());
    if (!reader.ReadHeader(error)) continue;
    while (reader.Next(row, error)) fields += row.size();
  }
  return fields;
}

// The value at `fraction` (0.5 the median, 1 the maximum) of the values.
inline double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Each build step's time per round: call Round() after each round's build,
// then Report() for each step's first round, median, 99th percentile and
// maximum ("step_waits_first_us", "step_waits_us", ...).
class BuildStepRounds {
 public:
  void Round() {
    std::array<double, kGtfsBuildSteps> now = gtfsBuildStepTimes.micros;
    for (unsigned s = 0; s < kGtfsBuildSteps; ++s) rounds_[s].push_back(now[s] - last_[s]);
    last_ = now;
  }
  template <typename Counters>
  void Report(Counters& counters) const {
    for (unsigned s = 0; s < kGtfsBuildSteps; ++s) {
      if (rounds_[s].empty()) return;
      const std::string name = std::string("step_") + GtfsBuildStepName(GtfsBuildStep(s));
      counters[name + "_first_us"] = rounds_[s].front();
      counters[name + "_us"] = Percentile(rounds_[s], 0.5);
      counters[name + "_p99_us"] = Percentile(rounds_[s], 0.99);
      counters[name + "_max_us"] = Percentile(rounds_[s], 1.0);
    }
  }

 private:
  std::array<double, kGtfsBuildSteps> last_ = gtfsBuildStepTimes.micros;
  std::array<std::vector<double>, kGtfsBuildSteps> rounds_;
};

}  // namespace ruvex::bench
