// NetworkSource: a plain in-memory description of a network to be written
// as a network file. Texts are UTF-16; stations, lines and groups are
// referred to by their index in the source's own lists.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

inline constexpr uint16_t kDefaultFormatVersion = 0x4201;
// The versions the loader reads; a network is built only with one of them.
inline constexpr int16_t kFirstReadableVersion = 0x4200;
inline constexpr int16_t kLastReadableVersion = 0x4FFF;
inline constexpr uint8_t kDefaultChangeWalk = 18;  // 3 minutes in time units
inline constexpr int16_t kNoStop = -1;              // a line position without a stop

// Every bit set: the line runs every hour of every day, day 7 included.
std::array<uint8_t, 24> FullServiceMask();

struct SourceLine {
  WideText name;
  WideText towardsStart;  // direction label when riding towards lower positions; empty = none
  WideText towardsEnd;    // direction label when riding towards higher positions; empty = none
  WideText note;          // empty = none
  int group = -1;         // index into NetworkSource::groups, -1 = none
  uint8_t kind = 'a';     // the kind letter as stored
  uint8_t lineNumber = 0;
  uint8_t rideTime = 12;  // time units between adjacent positions
  uint8_t waitTime = 0;
  std::array<uint8_t, 24> serviceMask = FullServiceMask();
  uint8_t red = 0, green = 0, blue = 0;  // all 0 = no colour
  std::vector<int16_t> stations;         // station indexes in riding order; kNoStop = no stop
};

// Changes the walk time of generated connections, or suppresses them.
// -1 in a field matches anything.
struct ConnectionRule {
  int fromLine = -1;
  int toLine = -1;
  int station = -1;
  bool suppress = false;
  uint8_t walkTime = kDefaultChangeWalk;
};

// A connection given outright. It replaces a generated one that leaves and
// arrives at the same positions. walkTime 0 = the same vehicle runs on.
struct SourceConnection {
  int fromLine = 0;
  int fromIndex = 0;
  int toLine = 0;
  int toIndex = 0;
  uint8_t walkTime = kDefaultChangeWalk;
};

// A walk from a station to a station served by lines; expanded into one
// station link per line position at `toStation` (on `line` only, unless -1).
struct SourceWalk {
  int fromStation = 0;
  int toStation = 0;
  int line = -1;
  uint8_t walkTime = 0;
};

// A station link given outright: from a station to a position of a line.
struct SourceStationLink {
  int station = 0;
  int toLine = 0;
  int toIndex = 0;
  uint8_t walkTime = 0;
};

struct SourceSite {
  int station = 0;
  std::optional<WideText> name;  // none = a nameless site
};

struct NetworkSource {
  WideText title;
  std::string shortName;  // UTF-8; stored narrow, at most 27 bytes in the code page
  int16_t version = int16_t(kDefaultFormatVersion);
  uint32_t headerDate = 0;      // seconds since 1904, as stored
  uint32_t propertiesDate = 0;  // 0 = the header date holds
  uint8_t encodingMarker = 'U'; // 'U' UTF-16, '0' or 0 narrow, other = narrow with padded station names
  uint8_t padByte = 0;          // the byte after each station name when padded
  std::string codePage;         // narrow texts: empty = the device's ANSI code page
  uint8_t charsetIndex = 0;
  uint8_t changeLimit = 3;
  uint8_t hasServiceHours = 0;
  uint8_t hasColours = 0;
  uint8_t gps = 0;
  std::optional<uint16_t> announcedLines;     // default: distinct LineNumbers
  std::optional<uint16_t> announcedStations;  // default: the station count
  WideText description;
  std::array<char, 4> databaseType{'D', 'a', 't', 'a'};
  std::array<char, 4> creator{'R', 'V', 'e', 'x'};
  uint16_t databaseAttributes = 0;

  std::vector<WideText> groups;  // stored names, icon digit first ("0Metro")
  std::vector<SourceLine> lines;
  std::vector<WideText> stations;

  bool generateConnections = true;
  uint8_t changeWalkTime = kDefaultChangeWalk;
  std::vector<ConnectionRule> rules;
  std::vector<SourceConnection> connections;
  std::vector<SourceWalk> walks;
  std::vector<SourceStationLink> stationLinks;
  std::vector<SourceSite> sites;
};

// The stored date (seconds since 1904, shifted one hour) of midnight of a
// calendar day: unix seconds + 2082841200, counting leap years every fourth
// year. False when the day is not a real day or the value does not fit in
// 32 bits (before 1970 or after early 2040).
bool StoredDateFromCalendar(int year, int month, int day, uint32_t& stored);

// Index of the station with this name, or -1.
int FindSourceStation(const NetworkSource& source, WideView name);
// Index of the station with this name, appended when new.
int AddSourceStation(NetworkSource& source, WideView name);

}  // namespace ruvex
