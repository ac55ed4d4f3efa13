// Command-line options that say which part of a transit feed becomes the
// network and how its stations and changes are made: shared by the commands
// that import a feed and that check an import against its feed.
#pragma once
#include <string>
#include <vector>

#include "exchange/gtfs_mapping.h"

namespace ruvex {

// Items of a comma-separated list, empty ones left out.
void SplitList(const std::string& text, std::vector<std::string>& out);

// Reads the option at args[i] when it is one of --route-type, --agency,
// --route, --exclude-route, --change-time, --min-trips, --merge-distance and
// --max-unzipped,
// moving `i` past its value. 1 when it was read, 0 when it is none of these,
// -1 with `error` set when its value is missing or wrong.
int ReadFeedSelectionOption(const std::vector<std::string>& args, size_t& i, GtfsImportOptions& options,
                            std::string& error);

}  // namespace ruvex
