// The loaded network: the lines, stations, connections, places of interest,
// texts and flags of one city, held in one process-wide set of tables that
// every subsystem reads by index. A load builds a complete new set and only
// then replaces the old one, so a failed load leaves it untouched.
// ValidateNetwork is the one check of a set of tables: whatever passes it
// can be indexed without further checks.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "network/ids.h"
#include "platform/uncleared_allocator.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr int kMaxLines = 256;
inline constexpr int kMaxStations = 3000;
inline constexpr int kMaxGroups = 50;
inline constexpr int kMaxConnections = 32767;
inline constexpr int kLineStationCapacity = 300;
inline constexpr int kPropertiesSize = 2036;
inline constexpr int kLineHeaderSize = 46;

// LineKind as held: 'a'..'z' -> 1..26, '{' -> 0x80, '}' -> 0xC0, ' ' -> 0,
// every other byte unchanged. One-way when kind & 0xC0.
inline constexpr uint8_t kKindOneWayOut = 0x80;
inline constexpr uint8_t kKindOneWayBack = 0xC0;
uint8_t LineKindFromByte(uint8_t stored);
inline bool IsOneWay(uint8_t kind) { return (kind & 0xC0) != 0; }
// The one-way class of a kind: 0 two-way, kKindOneWayOut or kKindOneWayBack
// (the two halves of a one-way pair), or 0x40.
inline uint8_t OneWayClass(uint8_t kind) { return uint8_t(kind & 0xC0); }
inline bool IsOneWayOut(uint8_t kind) { return OneWayClass(kind) == kKindOneWayOut; }
inline bool IsOneWayBack(uint8_t kind) { return OneWayClass(kind) == kKindOneWayBack; }
// The level of a kind (its low six bits), which orders the termini a
// direction text names.
inline int KindLevel(uint8_t kind) { return kind & 0x3F; }

struct Line {
  uint16_t nameOffset = 0;
  uint16_t lowerDirectionOffset = 0;   // label when riding towards lower positions
  uint16_t higherDirectionOffset = 0;  // label when riding towards higher positions
  uint16_t noteOffset = 0;
  uint16_t groupNameOffset = 0;
  uint8_t kind = 0;        // LineKind
  uint8_t lineNumber = 0;  // LineNumber: the public line of this record
  uint8_t rideTime = 0;
  uint8_t waitTime = 0;
  std::array<uint8_t, 24> serviceMask{};  // byte h, bit d: runs in hour h of day d
  uint8_t stationCount = 0;
  uint8_t red = 0, green = 0, blue = 0;
  int16_t connFirst = 0;
  int16_t connEnd = 0;
  // Station numbers in riding order; a number that is negative or not below
  // the network's station count is a position without a stop.
  std::array<int16_t, kLineStationCapacity> stations{};
};

// One connection: parts A and B of the file joined.
struct Connection {
  LineId toLine{0};
  uint8_t fromIndex = 0;  // 255 = none (station links)
  uint8_t toIndex = 0;
  uint8_t walkTime = 0;   // 0 = the same vehicle runs on
  StationId fromStation{0};
  StationId toStation{0};
};

// The loader fills a Connection from the file's bytes in this layout.
static_assert(sizeof(Connection) == 8 && offsetof(Connection, toLine) == 0 && offsetof(Connection, fromIndex) == 1 &&
              offsetof(Connection, toIndex) == 2 && offsetof(Connection, walkTime) == 3 &&
              offsetof(Connection, fromStation) == 4 && offsetof(Connection, toStation) == 6);
static_assert(std::is_trivially_copyable_v<Connection>);

struct NetworkProperties {
  std::array<uint8_t, kPropertiesSize> bytes{};  // as stored; fields 8 and 10 read through these helpers
  uint8_t encodingMarker() const { return bytes[0]; }
  uint8_t charsetIndex() const { return bytes[1]; }
  uint8_t changeLimit() const { return bytes[2]; }
  uint8_t serviceHours() const { return bytes[3]; }
  uint8_t colours() const { return bytes[7]; }
  uint16_t announcedLines() const { return uint16_t(bytes[8] << 8 | bytes[9]); }
  uint16_t announcedStations() const { return uint16_t(bytes[10] << 8 | bytes[11]); }
  uint32_t dateOverride() const {
    return uint32_t(bytes[12]) << 24 | uint32_t(bytes[13]) << 16 | uint32_t(bytes[14]) << 8 | bytes[15];
  }
  uint8_t gps() const { return bytes[16]; }
};

// The station names of a network in one block of UTF-16 units, each name
// followed by a 0 unit: name i is units starts[i] .. starts[i + 1] - 2. A
// load fills the block in one piece (one allocation, reused by the next
// load) instead of one string per station, or, when the file's names are
// already laid out so, points into the file buffer the loader keeps with
// the network. A copy always holds its own units. It reads like a vector
// of names; the few writers (tests, networks built in memory) use Set,
// Assign and push_back.
class StationNameTable {
 public:
  class iterator {
   public:
    using value_type = WideView;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using reference = WideView;
    using pointer = void;
    iterator() = default;
    iterator(const StationNameTable* table, size_t at) : table_(table), at_(at) {}
    WideView operator*() const { return (*table_)[at_]; }
    iterator& operator++() { ++at_; return *this; }
    iterator operator++(int) { iterator old = *this; ++at_; return old; }
    iterator operator+(std::ptrdiff_t by) const { return iterator(table_, size_t(std::ptrdiff_t(at_) + by)); }
    bool operator==(const iterator& o) const { return at_ == o.at_; }
   private:
    const StationNameTable* table_ = nullptr;
    size_t at_ = 0;
  };

  StationNameTable() = default;
  StationNameTable(const StationNameTable& o) : units_(o.Data(), o.Data() + o.UnitCount()), starts_(o.starts_) {}
  StationNameTable(StationNameTable&&) = default;
  StationNameTable& operator=(const StationNameTable& o) {
    if (this != &o) *this = StationNameTable(o);
    return *this;
  }
  StationNameTable& operator=(StationNameTable&&) = default;

  size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  WideView operator[](size_t i) const {
    return WideView(Data() + starts_[i], size_t(starts_[i + 1] - starts_[i] - 1));
  }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  bool operator==(const StationNameTable& o) const {
    return starts_ == o.starts_ && std::equal(Data(), Data() + UnitCount(), o.Data());
  }

  void clear() { units_.clear(); starts_.clear(); external_ = nullptr; }
  void push_back(WideView name);
  void Assign(const std::vector<WideText>& names);
  void Set(size_t i, WideView name);  // rebuilds the block; for tests and builders
  // `count` names of `name(i)`; the others keep their storage for reuse.
  void resize(size_t count, WideView name = {});

  // The loader's access: it sizes and fills the starts and either the
  // table's own units or points the table at units that outlive it.
  std::vector<uint32_t>& Starts() { return starts_; }
  std::vector<char16_t>& OwnUnits() {
    external_ = nullptr;
    return units_;
  }
  void ViewUnits(const char16_t* units) {
    units_.clear();
    external_ = units;
  }
  bool ViewsUnits() const { return external_ != nullptr; }

 private:
  const char16_t* Data() const { return external_ ? external_ : units_.data(); }
  size_t UnitCount() const { return starts_.empty() ? 0 : starts_.back(); }
  // Makes the units the table's own before it changes them.
  void Own() {
    if (external_) units_.assign(external_, external_ + UnitCount());
    external_ = nullptr;
  }

  std::vector<char16_t> units_;
  const char16_t* external_ = nullptr;  // the units when read in place
  std::vector<uint32_t> starts_;        // size() + 1 entries when not empty
};

// The bytes of one of a network's pools (its texts, its place names). A
// load points them into the file buffer the loader keeps with the network,
// as it does the station names, or copies them when that buffer does not
// stay; a copy always holds its own bytes. It reads like a vector of bytes;
// the few writers (tests, networks built in memory) assign and insert,
// which first make the bytes its own.
class PoolBytes {
 public:
  using value_type = uint8_t;
  using iterator = const uint8_t*;
  using const_iterator = const uint8_t*;

  PoolBytes() = default;
  PoolBytes(const PoolBytes& o) : own_(o.begin(), o.end()) {}
  PoolBytes(PoolBytes&& o) noexcept
      : own_(std::move(o.own_)), view_(std::exchange(o.view_, nullptr)), viewSize_(std::exchange(o.viewSize_, 0)) {}
  PoolBytes& operator=(const PoolBytes& o) {
    if (this != &o) assign(o.begin(), o.end());
    return *this;
  }
  PoolBytes& operator=(PoolBytes&& o) noexcept {
    own_ = std::move(o.own_);
    view_ = std::exchange(o.view_, nullptr);
    viewSize_ = std::exchange(o.viewSize_, 0);
    return *this;
  }
  PoolBytes& operator=(const std::vector<uint8_t>& bytes) {
    assign(bytes.data(), bytes.data() + bytes.size());
    return *this;
  }

  size_t size() const { return view_ ? viewSize_ : own_.size(); }
  bool empty() const { return size() == 0; }
  const uint8_t* data() const { return view_ ? view_ : own_.data(); }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  uint8_t operator[](size_t i) const { return data()[i]; }
  bool operator==(const PoolBytes& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

  // Copies the bytes, keeping the storage of earlier copies.
  void assign(const uint8_t* first, const uint8_t* last) {
    view_ = nullptr;
    viewSize_ = 0;
    own_.assign(first, last);
  }
  void assign(size_t count, uint8_t value) {
    view_ = nullptr;
    viewSize_ = 0;
    own_.assign(count, value);
  }
  void insert(const uint8_t* at, std::initializer_list<uint8_t> bytes) {
    const size_t offset = size_t(at - begin());
    Own();
    own_.insert(own_.begin() + std::ptrdiff_t(offset), bytes);
  }
  void clear() { assign(size_t(0), 0); }
  // Points at `count` bytes that outlive the pool (the loader's buffer).
  void View(const uint8_t* bytes, size_t count) {
    own_.clear();
    view_ = bytes;
    viewSize_ = count;
  }

 private:
  void Own() {
    if (view_) own_.assign(view_, view_ + viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
  }

  std::vector<uint8_t> own_;
  const uint8_t* view_ = nullptr;  // the bytes when read in place
  size_t viewSize_ = 0;
};

// The counts (lineCount, stationCount, connectionCount, siteCount,
// groupCount) are derived from the tables by ValidateNetwork; nothing else
// sets them.
struct Network {
  int lineCount = 0;
  std::vector<Line, UnclearedAllocator<Line>> lines;  // resize leaves new entries uncleared: set every field

  int stationCount = 0;
  StationNameTable stationNames;
  std::vector<int32_t> stationNameBytes;
  std::vector<int32_t> stationSiteMark;  // 16 when a site lies at the station
  // Item handles of the station tree; empty, or entry 0 == 0, until the tree
  // is filled for this network.
  std::vector<intptr_t> stationTreeItem;

  int connectionCount = 0;
  std::vector<Connection, UnclearedAllocator<Connection>> connections;  // resize leaves new entries uncleared

  int siteCount = 0;
  std::vector<int16_t> siteStations;          // ascending
  std::vector<uint16_t> siteNameOffsets;      // empty when the file has no names
  PoolBytes siteNamePool;                     // the bytes the name offsets count from

  PoolBytes textPool;
  WideText networkTitle;
  NetworkProperties properties;
  bool textsAreUtf16 = false;
  bool namesPadded = false;
  uint8_t hasServiceHours = 0;
  uint8_t hasColours = 0;

  int groupCount = 0;
  std::array<int32_t, kMaxGroups> groupNameOffsets{};
  std::array<uint8_t, kMaxGroups> groupState{};

  std::vector<uint8_t> lineStates;  // LineState per line
  int lineNumberCount = 0;
  int stationListCapacity = 0;

  // What the summary texts (network_summary.h) are made of; the date stays
  // a number and the short name bytes until a summary shows them, so a load
  // makes no date formatter and, for a UTF-16 network, no code page
  // converter.
  WideText networkDescription;
  std::string shortName;  // file offset 4, narrow bytes as stored
  int16_t version = 0;
  WideText encodingName;
  bool hasGroups = false;  // the first line record names a group

  WideText currentNetworkPath;
  uint32_t networkDate = 0;  // seconds since 1904, stored one hour ahead
};

// The loaded network. Read it anywhere; only the loader replaces it.
extern Network net;
// Tests: forget the loaded network.
void ResetNetwork();

// The connections of a network file as stored: `count` entries of part A
// (5 bytes) and of part B (two big-endian i16), both inside the file, so
// that at least the file buffer's spare bytes follow each of them.
struct StoredConnections {
  const uint8_t* partA = nullptr;
  const uint8_t* partB = nullptr;
  int count = 0;
};

// Checks that the tables hold together: the bounds of the format, every
// line's connection range, every text-pool offset with its end, every
// connection's line, positions and stations, every place's station, the
// description's end, every place name. Derives the counts and the line
// groups from the tables. With `stored`, the connections are converted
// from the file's bytes into `connections` in the same single pass that
// checks them. False with `problem` saying what is wrong.
bool ValidateNetwork(Network& n, std::string& problem, const StoredConnections* stored = nullptr);
// The widest instructions ValidateNetwork may convert connections with, so
// that tests reach every path: 0 plain integers, 1 AVX2, 2 AVX-512 byte
// permutes (the default; each only where the processor has it).
extern int connectionCheckLevel;

// Line states
inline constexpr uint8_t kLineClosed = 0;
inline constexpr uint8_t kLineOpen = 1;
inline constexpr uint8_t kLineInService = 3;
// Group states of the lines browser
inline constexpr uint8_t kGroupOpen = 19;
inline constexpr uint8_t kGroupClosed = 7;

// True when the number is a stop (a real station) of the loaded network.
inline bool IsStop(int16_t stationNumber) {
  return stationNumber >= 0 && stationNumber < net.stationCount;
}
inline const Line& LineAt(LineId id) { return net.lines[id.value]; }
inline const Connection& ConnectionAt(ConnectionId id) { return net.connections[id.value]; }
inline WideView StationName(StationId id) { return net.stationNames[size_t(id.value)]; }

// A text of the loaded network's text pool (the name of a line, a direction
// label, a group name), decoded with the network's encoding.
WideText PoolText(uint16_t offset);
WideText LineName(LineId id);
// The note shown above a line's station list; decoded when asked for.
inline bool LineHasNote(LineId id) { return LineAt(id).noteOffset != 0; }
WideText LineNote(LineId id);  // empty when the line has none
// The name of place of interest `site`, decoded when asked for; none when
// the place has no name.
std::optional<WideText> SiteName(int site);

struct LineColour {
  uint8_t red, green, blue;
  uint8_t text;  // 255 white text, 0 black
};
LineColour LineColours(LineId id);

}  // namespace ruvex
