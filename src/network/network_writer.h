// Writes a NetworkSource as a network file: the 78-byte container header,
// the directory of eight records and records 0 to 6 (record 7 is empty).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "network/network_source.h"

namespace ruvex {

// One connection as it is stored, with the line record that owns it
// (owner -1 = a station link, stored after every line's connections).
struct WrittenConnection {
  int owner = -1;
  uint8_t toLine = 0;
  uint8_t fromIndex = 255;
  uint8_t toIndex = 0;
  uint8_t walkTime = 0;
  int16_t fromStation = 0;
  int16_t toStation = 0;
};

// The connections of a source in stored order: for each line record its
// connections sorted by fromIndex, toLine and toIndex, then the station
// links. `lineFirst`/`lineEnd` receive each line's range. Returns false and
// sets `error` when the source refers to something that does not exist.
bool BuildConnections(const NetworkSource& source, std::vector<WrittenConnection>& out,
                      std::vector<int>& lineFirst, std::vector<int>& lineEnd, std::string& error);

// The connections of a source as BuildConnections gives them.
struct BuiltConnections {
  std::vector<WrittenConnection> list;
  std::vector<int> lineFirst, lineEnd;
};

// The bytes of the network file, or an empty vector when the source lies
// beyond what the file can hold; `error` (when given) then says why.
std::vector<uint8_t> WriteNetworkFile(const NetworkSource& source, std::string* error = nullptr);

// The same with the connections that BuildConnections gave for this source
// (unchanged since), for a caller that needed them before writing; refused
// when they do not fit the source's lines.
std::vector<uint8_t> WriteNetworkFile(const NetworkSource& source, const BuiltConnections& connections,
                                      std::string* error = nullptr);

}  // namespace ruvex
