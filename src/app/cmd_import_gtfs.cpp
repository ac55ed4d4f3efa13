// "ruvex import-gtfs FEED -o FILE [options]": builds a network file from a
// transit feed in GTFS form (a folder or a zip file).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/commands.h"
#include "platform/file_store.h"
#include "platform/heap_policy.h"
#include "app/gtfs_feed_args.h"
#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_mapping.h"
#include "network/network_writer.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

// Reads the arguments into one GtfsImportOptions, then runs three steps in a fixed order.
// ImportGtfsFeed fills the source, the report and the connections, WriteNetworkFile turns source
// and connections into bytes, and WriteHostFile stores them. The output path is first used in the
// last step, so a feed that does not import leaves an existing output file as it was. The figures
// are printed from the report after the file is written, and the verbose list pairs the report's
// records with the source's lines.
constexpr const char* kUsage =
    "import-gtfs FEED -o FILE [--route-type LIST] [--agency LIST] [--route LIST] [--exclude-route LIST]"
    " [--week DATE] [--title TEXT] [--change-time MINUTES] [--change-limit N] [--encoding utf16|ansi]"
    " [--codepage NAME] [--min-trips N] [--merge-distance METRES] [--max-unzipped MIB] [--verbose]";

// The whole text must be a number: strtod stops at the first character it cannot use, so "3x"
// fails on the end test and "" on the empty test. NaN fails both comparisons, and infinity lies
// outside finite bounds. value is overwritten even when the result is false, so callers use it
// only after true.
bool ParseNumber(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && value >= low && value <= high;
}

// Returns the exit status too, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "import-gtfs: %s\n", message.c_str());
  return 1;
}

// The codes are case-sensitive: 'a' and 'A' are different kinds.
const char* KindName(uint8_t kind) {
  switch (kind) {
    case 'a': return "two-way";
    case 'A': return "one-way";
    case ' ': return "circle";
    case '{': return "outward";
    case '}': return "return";
  }
  return "?";
}

int ImportGtfs(const CommandContext& context) {
  std::string feedPath, output;
  GtfsImportOptions options;
  bool verbose = false;
  const auto& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the argument after the option and moves i onto it, so the loop's own step lands on the
    // next option: with "-o net --verbose", i goes from 0 to 1 here and then to 2. A value may
    // itself start with '-'. At the end of the arguments out stays unchanged.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v, problem;
    double number;
    // The feed selection options are tried first: 0 means the argument is not one of them and the
    // chain below looks at it, a negative result brings its reason in problem, and a positive one
    // needs nothing more.
    if (int read = ReadFeedSelectionOption(args, i, options, problem); read != 0) {
      if (read < 0) return Fail(problem);
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "-o") {
      if (!value(output)) return Fail("-o needs a file name");
    } else if (arg == "--week") {
      int day;
      if (!value(v) || !ParseFeedDate(v, day)) return Fail("--week needs a date (YYYYMMDD or YYYY-MM-DD)");
      options.weekDate = day;
    } else if (arg == "--title") {
      if (!value(options.title) || options.title.empty()) return Fail("--title needs a text");
    } else if (arg == "--change-limit") {
      // The range test comes before the conversion, so int(number) cannot overflow; 2.5 becomes 2,
      // differs from it and is refused.
      if (!value(v) || !ParseNumber(v, 0, 255, number) || number != int(number))
        return Fail("--change-limit needs a whole number from 0 to 255");
      options.changeLimit = int(number);
    } else if (arg == "--encoding") {
      if (!value(v) || (v != "utf16" && v != "ansi")) return Fail("--encoding is utf16 or ansi");
      options.utf16 = v == "utf16";
    } else if (arg == "--codepage") {
      if (!value(options.codePage)) return Fail("--codepage needs a code page name");
    } else if (feedPath.empty() && !arg.empty() && arg[0] != '-') {
      // Only the first bare argument is the feed; a second one gets the usage text, as an unknown
      // option does.
      feedPath = arg;
    } else {
      std::fprintf(stderr, "usage: ruvex %s\n", kUsage);
      return 1;
    }
  }
  if (feedPath.empty() || output.empty()) {
    std::fprintf(stderr, "usage: ruvex %s\n", kUsage);
    return 1;
  }
  // Tested after the loop so that the two options may come in either order.
  if (!options.codePage.empty() && options.utf16) return Fail("--codepage goes with --encoding ansi");

  // The import's large buffers follow one another (the files' bytes, the
  // stop times, the connections, the file written): freed ones are reused,
  // where each would otherwise be fresh pages mapped for it alone.
  KeepFreedMemoryInHeap();
  NetworkSource source;
  GtfsImportReport report;
  BuiltConnections connections;  // made once, by the build that counts them
  std::string error;
  bool ok = ImportGtfsFeed(feedPath, options, source, report, error, &connections);
  // Printed before ok is tested, so a failed import still shows the warnings that led up to it.
  for (const std::string& w : report.warnings) std::fprintf(stderr, "import-gtfs: warning: %s\n", w.c_str());
  if (!ok) return Fail(feedPath + ": " + error);
  std::vector<uint8_t> bytes = WriteNetworkFile(source, connections, &error);
  // An empty result is the writer's sign of failure; the reason is then in error.
  if (bytes.empty()) return Fail(feedPath + ": " + error);
  if (!WriteHostFile(output, bytes, error)) return Fail(error);

  std::printf("%s: %d stations, %d line records of %d lines, %d connections, %d station links\n", output.c_str(),
              report.stations, report.lineRecords, report.routes, report.connections, report.stationLinks);
  std::printf("week %s to %s: %d trip runs in %d stop patterns; change limit %d (hardest journey: %d changes)\n",
              FeedDateText(report.week[0]).c_str(), FeedDateText(report.week[6]).c_str(), report.tripsInWeek,
              report.patterns, report.changeLimit, report.neededChanges);
  // Without deviations there is no average, and the division below would be by zero.
  if (!report.rideDeviations.empty()) {
    std::vector<int32_t> d = report.rideDeviations;
    std::sort(d.begin(), d.end());
    double sum = 0;
    for (int32_t x : d) sum += x;
    // The index size * 95 / 100 stays below size for a list that is not empty: 200 rides take
    // element 190 of the sorted values, 20 rides take element 19, the largest, and a single ride
    // takes element 0.
    std::printf("riding times against the timetable: %.0f s off on average, %d s or less for 95%% of rides\n",
                sum / double(d.size()), d[d.size() * 95 / 100]);
  }
  if (verbose) {
    for (size_t k = 0; k < source.lines.size(); ++k) {
      const SourceLine& line = source.lines[k];
      const GtfsRecordInfo& info = report.records[k];
      int scheduled = 0, worst = 0;
      // Written as i + 1 < size because size - 1 would wrap round for an empty list.
      // scheduledHops[i] belongs to the ride from stop i to stop i + 1, so it needs one entry
      // fewer than there are stops.
      for (size_t i = 0; i + 1 < info.stopPositions.size(); ++i) {
        scheduled += info.scheduledHops[i];
        // Both times are counted from the first stop, so early and late hops can cancel out. With
        // positions 0, 2, 5 and a ride time of 6, the model gives 120 s and 300 s; scheduled hops
        // of 100 s and 210 s add up to 100 s and 310 s, so worst is 20.
        int modelled = (info.stopPositions[i + 1] - info.stopPositions[0]) * line.rideTime * 10;
        worst = std::max(worst, std::abs(modelled - scheduled));
      }
      // front() and back() need a line with at least one station; their values are indexes into
      // source.stations.
      std::printf("%3zu %-24s %-8s %3d stops %3zu positions ride %3d wait %3d runs %4d: %s - %s, off by %d s at most\n",
                  k, ToUtf8(line.name).c_str(), KindName(line.kind), info.stops, line.stations.size(), line.rideTime,
                  line.waitTime, info.trips, ToUtf8(source.stations[size_t(line.stations.front())]).c_str(),
                  ToUtf8(source.stations[size_t(line.stations.back())]).c_str(), worst);
    }
  }
  return 0;
}

RegisterCommand reg("import-gtfs", kUsage, ImportGtfs, "turns a GTFS feed (folder or zip) into a network file",
                    "  -o FILE                  the network file to write\n"
                    "  --route-type LIST        only routes of these types (numbers or subway, rail, tram, bus, ...)\n"
                    "  --agency LIST            only routes of these agencies\n"
                    "  --route LIST             only these routes\n"
                    "  --exclude-route LIST     leaves these routes out\n"
                    "  --week DATE              the week holding DATE gives the service days and hours\n"
                    "  --title TEXT             the network's title\n"
                    "  --change-time MINUTES    the change time where transfers.txt gives none (default 3)\n"
                    "  --change-limit N         the route search's change limit\n"
                    "  --encoding utf16|ansi    UTF-16 texts (default) or narrow texts in a code page\n"
                    "  --codepage NAME          with --encoding ansi: the code page of the texts\n"
                    "  --min-trips N            leaves out stop patterns that run fewer than N times a week\n"
                    "  --merge-distance METRES  stops of one name this close are one station (default 200)\n"
                    "  --max-unzipped MIB       what may be inflated from a zip file, in MiB (default 256)\n"
                    "  --verbose                lists every line record\n"
                    "lists are comma-separated; see docs/import-gtfs.md\n");

}  // namespace
}  // namespace ruvex
