// "ruvex gtfs-accuracy FEED NETWORK [options]": how well a network imported
// from a transit feed routes. For random pairs of stations it compares the
// fastest time of the route search at a day and hour with the expected
// journey time that the feed's timetable gives in that hour, and prints the
// median and 90th-percentile ratio and the pairs furthest off.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/gtfs_feed_args.h"
#include "exchange/gtfs_accuracy.h"
#include "exchange/gtfs_feed.h"
#include "network/network.h"
#include "network/network_loader.h"
#include "shell/network_opening.h"
#include "platform/wide_text.h"

namespace ruvex {
namespace {

// Serves both as the registered synopsis and after "usage: ruvex " in Usage(), so it starts with
// the command's name and leaves the program's out.
constexpr const char* kUsage =
    "gtfs-accuracy FEED NETWORK [--date YYYY-MM-DD] [--hour H] [--pairs N] [--seed S] [--worst N] [--list]"
    " [--route-type LIST] [--agency LIST] [--route LIST] [--exclude-route LIST] [--change-time MINUTES]"
    " [--min-trips N] [--merge-distance METRES] [--max-unzipped MIB]";

// Status 1 is for a run that fails on its files or its measurement; a wrong command line gives 2
// through Usage().
int Fail(const std::string& message) {
  std::fprintf(stderr, "gtfs-accuracy: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "gtfs-accuracy: %s\nusage: ruvex %s\n", problem.c_str(), kUsage);
  return 2;
}

// Accepts digits only, so a sign, a space or an empty text is refused, and value is left alone on
// failure. The limit of ten characters bounds the sum at 9999999999 before the range check, yet
// still admits the largest seed, 4294967295.
bool ParseWhole(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text.size() > 10) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

std::string Minutes(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f min", seconds / 60);
  return text;
}

// Works in stages that each end the run on failure: the command line, the network, the feed, then
// the measurement. The report is printed only after all of them succeed.
int GtfsAccuracy(const CommandContext& context) {
  std::string feedPath, networkPath;
  AccuracyOptions options;
  long worst = 5;
  bool list = false;
  const auto& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string problem;
    // Zero leaves the word to the checks below, a negative result is a usage error explained in
    // problem, and a positive one means the word was taken as a feed selection option.
    if (int read = ReadFeedSelectionOption(args, i, options.import, problem); read != 0) {
      if (read < 0) return Usage(problem);
      continue;
    }
    if (arg == "--list") {
      list = true;
    } else if (arg == "--date" || arg == "--hour" || arg == "--pairs" || arg == "--seed" || arg == "--worst") {
      if (i + 1 >= args.size()) return Usage(arg + " needs a value");
      // Steps past the value so that the loop does not read it again as an option or a path. A
      // value with a leading dash gets here too, and ParseWhole then refuses it: "--hour -1" is a
      // usage error.
      const std::string& v = args[++i];
      long number = 0;
      if (arg == "--date") {
        int day;
        if (!ParseFeedDate(v, day)) return Usage("--date needs a date (YYYY-MM-DD or YYYYMMDD), not " + v);
        options.date = day;
      } else if (arg == "--hour") {
        if (!ParseWhole(v, 0, 23, number)) return Usage("H is 0 to 23, not " + v);
        options.hour = int(number);
      } else if (arg == "--pairs") {
        if (!ParseWhole(v, 1, 1000000, number)) return Usage("--pairs needs a number from 1 to 1000000, not " + v);
        options.pairs = int(number);
      } else if (arg == "--seed") {
        // The upper bound is the largest uint32_t, so the cast below loses nothing.
        if (!ParseWhole(v, 0, 4294967295L, number)) return Usage("--seed needs a whole number, not " + v);
        options.seed = uint32_t(number);
      } else {
        if (!ParseWhole(v, 0, 1000, number)) return Usage("--worst needs a number from 0 to 1000, not " + v);
        worst = number;
      }
    } else if (!arg.empty() && arg[0] != '-' && feedPath.empty()) {
      // The order of the two paths matters: the first is the feed, the second the network, and a
      // third falls through to the usage error.
      feedPath = arg;
    } else if (!arg.empty() && arg[0] != '-' && networkPath.empty()) {
      networkPath = arg;
    } else {
      return Usage("unexpected " + arg);
    }
  }
  if (feedPath.empty() || networkPath.empty()) return Usage("give the feed and the network file");

  LoadStatus status;
  // The network has to be loaded before the measurement and the printing: neither
  // MeasureGtfsAccuracy nor StationName is handed one. A non-empty message counts as already
  // shown, so only a bare problem is printed here.
  if (OpenNetworkShowingError(FromUtf8(networkPath), false, &status) != 0) {
    if (!status.message.empty()) return 1;
    return Fail(networkPath + ": " + status.problem);
  }
  FeedFiles files;
  GtfsFeed feed;
  std::vector<std::string> warnings;
  std::string error;
  // The feed is loaded only if the files opened; whichever step fails, its reason is in error.
  if (!files.Open(feedPath, error, options.import.maxUnzippedBytes) || !LoadGtfsFeed(files, options.import.selection, feed, warnings, error))
    return Fail(feedPath + ": " + error);
  AccuracyReport report;
  if (!MeasureGtfsAccuracy(feed, options, report, error)) return Fail(feedPath + ": " + error);

  // The weekday is used as an index, so WeekdayOfDay must count from 0 for Monday to 6 for Sunday.
  // The date printed is the one in the report, which holds also when no --date was given. Hour 23
  // prints as "23:00 to 24:00".
  static const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  std::printf("%s against %s: %s %s, %02d:00 to %02d:00\n", networkPath.c_str(), feedPath.c_str(),
              kDays[WeekdayOfDay(report.dayNumber)], FeedDateText(report.dayNumber).c_str(), options.hour,
              options.hour + 1);
  std::printf("stations: %d of the network found in the feed, %d not\n", report.stationsMapped,
              report.stationsUnmapped);
  std::printf("route: the time of the fastest route that ruvex route finds for that day and hour, with its "
              "rides, waits and changes (the \"Time about\" of the route text leaves the waits out)\n");
  std::printf("timetable: the expected journey time for a rider who comes to the departure station at a random "
              "moment of the hour (the average over the hour of the earliest arrival less the moment)\n");
  std::printf("pairs: %zu drawn, %d compared; %d without a route, %d without a timetable journey, %d without either\n",
              report.pairs.size(), report.compared, report.routeUnreachable, report.timetableUnreachable,
              report.bothUnreachable);
  // With no pair compared there is no ratio to summarise, and the line is left out.
  if (report.compared > 0)
    std::printf("ratio route / timetable: median %.3f, 90th percentile %.3f\n", report.median, report.p90);

  auto name = [](int station) { return ToUtf8(StationName(StationId(int16_t(station)))); };
  // Negative seconds stand for a pair without a route or without a timetable journey.
  auto time = [](double seconds) { return seconds < 0 ? std::string("none") : Minutes(seconds); };
  if (list) {
    std::printf("every pair:\n");
    for (const AccuracyPair& p : report.pairs) {
      std::printf("  %s -> %s: route %s, timetable %s", name(p.from).c_str(), name(p.to).c_str(),
                  time(p.routeSeconds).c_str(), time(p.timetableSeconds).c_str());
      // A ratio above zero marks a compared pair; the others are listed without one.
      if (p.ratio > 0) std::printf(", ratio %.3f", p.ratio);
      std::printf("\n");
    }
  }
  // Holds pointers into report.pairs, so the report must not change while they are in use.
  // Dropping ratios of zero or less also keeps the logarithm below defined.
  std::vector<const AccuracyPair*> compared;
  for (const AccuracyPair& p : report.pairs) {
    if (p.ratio > 0) compared.push_back(&p);
  }
  // The logarithm treats too slow and too fast alike: ratios 2.0 and 0.5 both give 0.693, and 0.4
  // gives 0.916 and so ranks ahead of 2.0. Pairs equally far off keep their order in the report.
  std::stable_sort(compared.begin(), compared.end(), [](const AccuracyPair* a, const AccuracyPair* b) {
    return std::fabs(std::log(a->ratio)) > std::fabs(std::log(b->ratio));
  });
  // The cast is sound because worst is 5 or a parsed number from 0 to 1000. The list is only ever
  // shortened, and --worst 0 empties it, which drops the heading as well.
  if (compared.size() > size_t(worst)) compared.resize(size_t(worst));
  if (!compared.empty()) std::printf("furthest off:\n");
  for (const AccuracyPair* p : compared) {
    std::printf("  %s -> %s: route %s, timetable %s, ratio %.3f\n", name(p->from).c_str(), name(p->to).c_str(),
                Minutes(p->routeSeconds).c_str(), Minutes(p->timetableSeconds).c_str(), p->ratio);
  }
  // Output may still sit in the buffer, so a failed write, to a full disk for instance, can show
  // up only at this flush; it then turns the status into 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

static RegisterCommand reg(
    "gtfs-accuracy", kUsage, GtfsAccuracy,
    "compares the fastest routes of an imported network with the feed's timetable for random station pairs",
    "  FEED NETWORK             the GTFS feed (folder or zip) and the network imported from it\n"
    "  --date DATE              the day of the trips (YYYY-MM-DD or YYYYMMDD)\n"
    "  --hour H                 the hour of departure, 0 to 23\n"
    "  --pairs N                the number of random station pairs\n"
    "  --seed S                 the seed of the random pairs\n"
    "  --worst N                lists the N pairs furthest from the timetable\n"
    "  --list                   lists every pair\n"
    "  --route-type LIST        only routes of these types, as for import-gtfs\n"
    "  --agency LIST            only routes of these agencies\n"
    "  --route LIST             only these routes\n"
    "  --exclude-route LIST     leaves these routes out\n"
    "  --change-time MINUTES    the change time where transfers.txt gives none (default 3)\n"
    "  --min-trips N            leaves out stop patterns that run fewer than N times a week\n"
    "  --merge-distance METRES  stops of one name this close are one station (default 200)\n"
    "  --max-unzipped MIB       what may be inflated from a zip file, in MiB (default 256)\n"
    "see docs/gtfs-accuracy.md\n");

}  // namespace ruvex
