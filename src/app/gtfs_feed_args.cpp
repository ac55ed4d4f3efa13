// The feed selection options of the GTFS commands.
#include "app/gtfs_feed_args.h"

#include <cstdlib>

namespace ruvex {
namespace {

// Turns feed options into import settings, one option and its value per call.
// ReadFeedSelectionOption first decides whether the argument is its own, then takes the value and
// either splits it into a selection list or checks it as a number. A number counts only when
// strtod consumes the whole text and the value lies within the limits, so "5x" is refused.
// Settings are changed only after their value has passed.
bool ParseNumber(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && value >= low && value <= high;
}

}  // namespace

// Items are appended, so an option given twice adds to its list. "3,,700" gives "3" and "700".
void SplitList(const std::string& text, std::vector<std::string>& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
}

int ReadFeedSelectionOption(const std::vector<std::string>& args, size_t& i, GtfsImportOptions& options,
                            std::string& error) {
  const std::string& arg = args[i];
  const bool list = arg == "--route-type" || arg == "--agency" || arg == "--route" || arg == "--exclude-route";
  const char* const kMinTrips = "--min-trips needs a whole number of at least 1";
  const char* const kChangeTime = "--change-time needs minutes from 0.1 to 42.5";
  const char* const kMergeDistance = "--merge-distance needs metres from 0 to 10000";
  const char* const kMaxUnzipped = "--max-unzipped needs mebibytes from 1 to 65536";
  if (!list && arg != "--change-time" && arg != "--merge-distance" && arg != "--min-trips" && arg != "--max-unzipped")
    return 0;
  // `i` still stands on the option here; it moves only when there is a value to take.
  if (i + 1 >= args.size()) {
    error = list ? arg + " needs a list"
        : arg == "--change-time" ? kChangeTime
        : arg == "--min-trips"   ? kMinTrips
        : arg == "--max-unzipped" ? kMaxUnzipped
                                 : kMergeDistance;
    return -1;
  }
  const std::string& v = args[++i];
  double number;
  if (list) {
    GtfsSelection& s = options.selection;
    SplitList(v, arg == "--route-type" ? s.routeTypes
                 : arg == "--agency"   ? s.agencies
                 : arg == "--route"    ? s.routes
                                       : s.excludedRoutes);
  } else if (arg == "--change-time") {
    if (!ParseNumber(v, 0.1, 42.5, number)) {
      error = kChangeTime;
      return -1;
    }
    // Adding 0.5 rounds to the nearest second: 0.51 minutes are 30.6 seconds and become 31.
    options.changeSeconds = int(number * 60 + 0.5);
  } else if (arg == "--min-trips") {
    // The range is checked first, so the conversion to int always fits; the comparison then
    // refuses fractions such as 2.5.
    if (!ParseNumber(v, 1, 1e6, number) || number != int(number)) {
      error = kMinTrips;
      return -1;
    }
    options.minTrips = int(number);
  } else if (arg == "--max-unzipped") {
    if (!ParseNumber(v, 1, 65536, number) || number != int(number)) {
      error = kMaxUnzipped;
      return -1;
    }
    // The value is widened to 64 bits before the shift by 20, which multiplies by 1048576: the
    // upper limit of 65536 gives 2^36 bytes, more than 32 bits hold.
    options.maxUnzippedBytes = uint64_t(number) << 20;
  } else {
    if (!ParseNumber(v, 0, 10000, number)) {
      error = kMergeDistance;
      return -1;
    }
    options.mergeDistance = number;
  }
  return 1;
}

}  // namespace ruvex
