// Reading a network source written in TOML (the format is described in
// docs/network-source.md) into a NetworkSource.
#pragma once
#include <string>
#include <string_view>

#include "network/network_source.h"

namespace ruvex {

// Reads the TOML text; `sourceName` names it in messages. On failure returns
// false and sets `error` to "NAME:LINE:COLUMN: what is wrong".
bool ReadNetworkSource(std::string_view text, std::string_view sourceName, NetworkSource& out, std::string& error);

// The same for a host file.
bool ReadNetworkSourceFile(const std::string& path, NetworkSource& out, std::string& error);

// A time such as "2m", "90s" or "1m30s", or a whole number of minutes, in
// time units of 10 seconds. False when the text is not such a time, is not a
// multiple of 10 seconds or exceeds 255 units.
bool ParseSourceTime(std::string_view text, uint8_t& units);

// Service hours such as "Mon-Fri 5-24" or "Sat,Sun 7-9 16-20" ("***" is the
// eighth day) added to a mask. False when the text does not parse.
bool AddServiceHours(std::string_view text, std::array<uint8_t, 24>& mask);

}  // namespace ruvex
