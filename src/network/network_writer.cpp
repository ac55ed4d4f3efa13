// Writing a network file from a NetworkSource. Everything is checked against
// the bounds of the file format before a byte is produced, so a source that
// does not fit is refused as a whole with a message.
#include "network/network_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "network/network.h"
#include "network/network_file.h"
#include "network/network_text.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

// Limits for fields whose sizes this file fixes itself. The description shares the properties
// record with the fields before it.
constexpr int kMaxDescriptionBytes = 2000;  // terminator included
// Text offsets are stored in 16 bits. A pool of at most 65535 bytes keeps the start of every text
// at 65534 or below.
constexpr int kMaxPoolBytes = 65535;
// The field has 28 bytes, so 27 leave room for the closing zero.
constexpr int kMaxShortNameBytes = 27;
// A line's station count is one byte. With at most 255 positions the highest index is 254, which
// leaves 255 free as the fromIndex of station links.
constexpr int kMaxLineStations = 255;
constexpr int kMaxSites = 32767;

// Indexes the lines directly, so k must already be known to exist. Callers test the line number
// before they ask for its label.
std::string LineLabel(const NetworkSource& source, int k) {
  return "line record " + std::to_string(k) + " \"" + ToUtf8(source.lines[size_t(k)].name) + "\"";
}

// Accepts any number, because messages also name stations that turn out not to exist; those are
// given by number alone.
std::string StationLabel(const NetworkSource& source, int s) {
  if (s >= 0 && size_t(s) < source.stations.size())
    return "station " + std::to_string(s) + " \"" + ToUtf8(source.stations[size_t(s)]) + "\"";
  return "station " + std::to_string(s);
}

// A line's positions may hold numbers for which this is false. CheckSource lets them pass,
// WriteLines stores them as they stand, and both the generated connections and the walks skip
// them.
bool IsSourceStop(const NetworkSource& source, int s) {
  return s >= 0 && size_t(s) < source.stations.size();
}

// Numbers are stored high byte first: 0x1234 becomes 12 34.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
// Overwrites bytes that must already be there; the vector is not grown. It serves the blocks that
// are laid out at full size first, such as the properties and the file header.
void SetU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}
// The high half goes first, so all four bytes run from highest to lowest.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  SetU16(out, at, uint16_t(v >> 16));
  SetU16(out, at + 2, uint16_t(v));
}

// Switches the ANSI code page for the narrow texts of one write and puts
// the previous one back afterwards.
class CodePageScope {
 public:
  // An empty name, or the one already in force, changes nothing and counts as success.
  explicit CodePageScope(const std::string& name) : previous_(AnsiCodePage()) {
    if (!name.empty() && name != previous_) {
      // When the switch fails, switched_ stays false, so the destructor does not set a code page
      // that was never left.
      ok_ = SetAnsiCodePage(name);
      switched_ = ok_;
    }
  }
  ~CodePageScope() {
    if (switched_) SetAnsiCodePage(previous_);
  }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = true;
  bool switched_ = false;
};

// Encodes texts the way the network stores them.
class TextEncoder {
 public:
  // With utf16 set, the code page plays no part in encoding; otherwise the result depends on the
  // code page in force when Encode is called.
  explicit TextEncoder(bool utf16) : utf16_(utf16) {}

  // The stored bytes of a text, terminator included. False when the text
  // holds a NUL or a character the code page cannot carry.
  bool Encode(WideView text, std::vector<uint8_t>& out, std::string& error, const std::string& what) const {
    out.clear();
    // Zero ends a stored text, so a NUL inside it would cut it short for a reader.
    if (text.find(u'\0') != WideView::npos) {
      error = what + ": the text contains a NUL character";
      return false;
    }
    if (utf16_) {
      // The units of a text go low byte first, unlike the numbers of the file: U+0041 becomes 41
      // 00. Surrogate pairs pass through as two units.
      for (char16_t unit : text) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
      }
      out.push_back(0);
      out.push_back(0);
      return true;
    }
    std::string narrow = WideToAnsi(text);
    // The conversion may put a substitute where the code page lacks a character. Converting back
    // and comparing shows this, so a changed text is refused instead of stored.
    if (AnsiToWide(narrow.data(), narrow.size()) != text) {
      error = what + ": \"" + ToUtf8(text) + "\" cannot be written in the code page " + AnsiCodePage();
      return false;
    }
    // `out` is filled only once the text has passed, so after a failure it is empty.
    out.assign(narrow.begin(), narrow.end());
    out.push_back(0);
    return true;
  }

 private:
  bool utf16_;
};

// The text pool of record 0: the title at offset 0, every other text once.
class PoolBuilder {
 public:
  // Keeps a reference, so the encoder must outlive the builder.
  explicit PoolBuilder(const TextEncoder& encoder) : encoder_(encoder) {}

  // Must come before any Add, because it replaces the whole pool. The title is not entered in
  // offsets_, so an equal text added later gets its own copy. Even an empty title leaves its
  // terminator, which puts every later text at an offset above 0.
  bool AddTitle(WideView title, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!encoder_.Encode(title, bytes, error, "the title")) return false;
    pool_ = bytes;
    return Fits(error);
  }

  // Offset of the text; an empty text gives 0 when `emptyIsNone`. Texts are
  // never shared with the title, because offset 0 means "none" for labels,
  // notes and groups.
  bool Add(WideView text, bool emptyIsNone, uint16_t& offset, std::string& error, const std::string& what) {
    // Without emptyIsNone an empty text is stored as a bare terminator and gets a real offset,
    // which keeps it distinct from "none".
    if (text.empty() && emptyIsNone) {
      offset = 0;
      return true;
    }
    std::vector<uint8_t> bytes;
    if (!encoder_.Encode(text, bytes, error, what)) return false;
    // The lookup uses the encoded bytes with their terminator, so only whole texts are shared,
    // never the tail of a longer one.
    auto found = offsets_.find(bytes);
    if (found != offsets_.end()) {
      offset = found->second;
      return true;
    }
    // The text starts where the pool ended before it was appended. Since it takes at least one
    // byte and the pool is then held to 65535, `at` is at most 65534 and the cast below loses
    // nothing.
    size_t at = pool_.size();
    pool_.insert(pool_.end(), bytes.begin(), bytes.end());
    if (!Fits(error)) return false;
    offset = uint16_t(at);
    offsets_.emplace(std::move(bytes), offset);
    return true;
  }

  const std::vector<uint8_t>& bytes() const { return pool_; }

 private:
  // Tested after the bytes are appended, so a failed pool stays over the limit. The caller gives
  // up the whole write at that point.
  bool Fits(std::string& error) const {
    if (pool_.size() > size_t(kMaxPoolBytes)) {
      error = "the texts of the lines and groups need more than " + std::to_string(kMaxPoolBytes) + " bytes";
      return false;
    }
    return true;
  }

  const TextEncoder& encoder_;
  std::vector<uint8_t> pool_;
  std::map<std::vector<uint8_t>, uint16_t> offsets_;
};

// Runs before anything is encoded or built. The narrowing casts and direct indexing further down
// rely on the limits tested here.
bool CheckSource(const NetworkSource& source, std::string& error) {
  if (source.version < kFirstReadableVersion || source.version > kLastReadableVersion) {
    error = "the format version " + std::to_string(source.version) + " is not one the program reads (0x4200 to 0x4FFF)";
    return false;
  }
  if (source.lines.size() > size_t(kMaxLines)) {
    error = "the network has " + std::to_string(source.lines.size()) + " line records; at most " +
            std::to_string(kMaxLines) + " fit";
    return false;
  }
  if (source.stations.size() > size_t(kMaxStations)) {
    error = "the network has " + std::to_string(source.stations.size()) + " stations; at most " +
            std::to_string(kMaxStations) + " fit";
    return false;
  }
  // Only distinct groups that some line refers to count towards the limit. Unused ones do not,
  // though WriteTextPool still stores their names.
  std::set<int> usedGroups;
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const SourceLine& line = source.lines[k];
    if (line.stations.size() > size_t(kMaxLineStations)) {
      error = LineLabel(source, int(k)) + " has " + std::to_string(line.stations.size()) +
              " positions; at most " + std::to_string(kMaxLineStations) + " fit";
      return false;
    }
    // -1 stands for no group; anything else must index source.groups, because WriteLines looks its
    // offset up without another test.
    if (line.group < -1 || line.group >= int(source.groups.size())) {
      error = LineLabel(source, int(k)) + " refers to group " + std::to_string(line.group) + ", which does not exist";
      return false;
    }
    if (line.group >= 0) usedGroups.insert(line.group);
  }
  if (usedGroups.size() > size_t(kMaxGroups)) {
    error = "the lines use " + std::to_string(usedGroups.size()) + " groups; at most " +
            std::to_string(kMaxGroups) + " fit";
    return false;
  }
  // Each name is compared with those before it. Two equal names would share one pool offset, and
  // since a line stores just that offset, the groups could not be told apart in the file.
  for (size_t i = 0; i < source.groups.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (source.groups[i] == source.groups[j]) {
        error = "the group name \"" + ToUtf8(source.groups[i]) + "\" is given twice";
        return false;
      }
    }
  }
  if (source.sites.size() > size_t(kMaxSites)) {
    error = "the network has " + std::to_string(source.sites.size()) + " places; at most " +
            std::to_string(kMaxSites) + " fit";
    return false;
  }
  // The place's station is stored as a bare number, so one that does not exist has to be caught
  // here.
  for (size_t i = 0; i < source.sites.size(); ++i) {
    if (!IsSourceStop(source, source.sites[i].station)) {
      error = "place " + std::to_string(i) + " lies at " + StationLabel(source, source.sites[i].station) +
              ", which does not exist";
      return false;
    }
  }
  return true;
}

// Checks the line before the position, since the position count and the line's label are both read
// from that line. `what` names the item at fault and opens the message.
bool CheckPosition(const NetworkSource& source, int line, int index, const std::string& what, std::string& error) {
  if (line < 0 || line >= int(source.lines.size())) {
    error = what + " refers to line record " + std::to_string(line) + ", which does not exist";
    return false;
  }
  int count = int(source.lines[size_t(line)].stations.size());
  if (index < 0 || index >= count) {
    error = what + " refers to position " + std::to_string(index) + " of " + LineLabel(source, line) + ", which has " +
            std::to_string(count) + " positions";
    return false;
  }
  return true;
}

// Both ends must be positions that exist, as the stations are read straight from the lines.
// `owner` is not written to the file; it shows there through the range of connections each line
// header gives.
WrittenConnection MakeConnection(const NetworkSource& source, int owner, int fromIndex, int toLine, int toIndex,
                                 uint8_t walkTime) {
  WrittenConnection c;
  c.owner = owner;
  c.fromIndex = uint8_t(fromIndex);
  c.toLine = uint8_t(toLine);
  c.toIndex = uint8_t(toIndex);
  c.walkTime = walkTime;
  c.fromStation = source.lines[size_t(owner)].stations[size_t(fromIndex)];
  c.toStation = source.lines[size_t(toLine)].stations[size_t(toIndex)];
  return c;
}

// The numbers of the keys from `begin` on in key order, those of one key
// in the order given: a stable sort of (key << 32 | number) by the key's bits, in
// digits of up to 11 bits, with the key's four parts packed as tightly as
// their largest values allow; above 32 bits, sorted by the bytes of the
// key (lowest first, passing over those that are 0 in every key) beside
// the numbers.
std::vector<uint64_t> KeyOrder(const std::vector<uint64_t>& keys, size_t begin) {
  // Nothing lies beyond `begin`. The empty result tells BuildConnections that the keys were in
  // order already.
  if (begin >= keys.size()) return {};
  // OR-ing all values of a part gives a number as wide in bits as the largest of them, which is
  // all that the packing needs.
  uint64_t widest0 = 0, widest1 = 0, widest2 = 0, widest3 = 0;
  for (size_t n = begin; n < keys.size(); ++n) {
    const uint64_t key = keys[n];
    widest0 |= key >> 48;
    widest1 |= key >> 32 & 0xFFFF;
    widest2 |= key >> 16 & 0xFFFF;
    widest3 |= key & 0xFFFF;
  }
  const int w1 = int(std::bit_width(widest1)), w2 = int(std::bit_width(widest2)), w3 = int(std::bit_width(widest3));
  // With parts of up to 40, 30, 40 and 30 the widths are 6, 5, 6 and 5, so a key packs into 22
  // bits.
  const int packedBits = int(std::bit_width(widest0)) + w1 + w2 + w3;
  const size_t sorting = keys.size() - begin;
  std::vector<uint64_t> order(sorting), orderScratch(sorting);
  std::vector<uint64_t> sortedKeys;  // beside `order` when the keys do not pack
  // The packed key takes the upper 32 bits of a word and the key's number the lower 32, so both
  // have to fit.
  if (packedBits <= 32 && keys.size() <= UINT32_MAX) {
    for (size_t n = begin; n < keys.size(); ++n) {
      const uint64_t key = keys[n];
      // Each part gets enough bits for its largest value, so packed keys compare just as the full
      // ones do. With widths 3, 2 and 3 for the last three parts, (2, 3, 1, 5) becomes ((2·8 +
      // 3)·4 + 1)·8 + 5 = 621.
      const uint64_t packed = (((key >> 48) << w1 | (key >> 32 & 0xFFFF)) << w2 | (key >> 16 & 0xFFFF)) << w3 | (key & 0xFFFF);
      order[n - begin] = packed << 32 | n;
    }
    // The bits are spread evenly over the passes: 22 bits give 2 passes of 11, and 23 bits give 3
    // of 8. With 0 bits all keys are 0, no pass runs, and the order by number stands.
    const int passes = (packedBits + 10) / 11, width = passes ? (packedBits + passes - 1) / passes : 0;
    const uint64_t mask = (uint64_t(1) << width) - 1;
    // Two slots more than the mask's value: one because digits start at 0, one because counts are
    // kept a slot higher than their digit, so that summing them turns slot d into the start of
    // digit d.
    std::vector<size_t> count(size_t(mask) + 2);
    // Goes from the lowest digit to the highest. This sorts correctly only because each pass keeps
    // the order of entries with equal digits.
    for (int p = 0; p < passes; ++p) {
      const int shift = 32 + p * width;
      std::fill(count.begin(), count.end(), 0);
      for (uint64_t v : order) ++count[(v >> shift & mask) + 1];
      for (size_t d = 0; d <= mask; ++d) count[d + 1] += count[d];
      // Reading in the present order and moving the start up by one each time is what keeps equal
      // digits in order.
      for (uint64_t v : order) orderScratch[count[v >> shift & mask]++] = v;
      order.swap(orderScratch);
    }
    // Drops the packed key and leaves the number, which indexes `keys` as a whole and not the part
    // from `begin` on.
    for (uint64_t& v : order) v &= 0xFFFFFFFFu;
  } else {
    uint64_t anyBits = 0;
    for (size_t n = begin; n < keys.size(); ++n) anyBits |= keys[n];
    for (size_t n = 0; n < sorting; ++n) order[n] = begin + n;
    sortedKeys.assign(keys.begin() + long(begin), keys.end());
    std::vector<uint64_t> keyScratch(sorting);
    for (int shift = 0; shift < 64; shift += 8) {
      // When this byte is 0 in every key, all would land in one bucket in unchanged order, so the
      // pass can be left out.
      if (!(anyBits >> shift & 0xFF)) continue;
      size_t count[257] = {};
      for (uint64_t key : sortedKeys) ++count[(key >> shift & 0xFF) + 1];
      for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
      for (size_t n = 0; n < sortedKeys.size(); ++n) {
        // Key and number move to the same place, so entry n of both vectors still belongs together
        // in the next pass.
        const size_t at = count[sortedKeys[n] >> shift & 0xFF]++;
        keyScratch[at] = sortedKeys[n];
        orderScratch[at] = order[n];
      }
      sortedKeys.swap(keyScratch);
      order.swap(orderScratch);
    }
  }
  return order;
}

}  // namespace

// Fills `out` with the connections grouped by owning line, then the station links. Line k has the
// half-open range lineFirst[k] to lineEnd[k]; the links lie after the last range and belong to
// none. On failure the outputs may be partly filled and should not be used.
bool BuildConnections(const NetworkSource& source, std::vector<WrittenConnection>& out, std::vector<int>& lineFirst,
                      std::vector<int>& lineEnd, std::string& error) {
  out.clear();
  const int lineCount = int(source.lines.size());
  // Connections keyed by (line, fromIndex, toLine, toIndex), in the order
  // given: of two with one key the later is kept. The generated ones are
  // made here; the given ones are made from the source once their order is
  // known, so that only their keys are moved around.
  std::vector<uint64_t> keys;
  std::vector<WrittenConnection> generated;
  auto keyOf = [](int a, int i, int b, int j) {
    // Lines and positions are checked, so that each fits in 16 bits.
    return uint64_t(a) << 48 | uint64_t(i) << 32 | uint64_t(b) << 16 | uint64_t(j);
  };

  if (source.generateConnections) {
    // Where each station is served: (line, position).
    std::map<int16_t, std::vector<std::pair<int, int>>> served;
    for (int k = 0; k < lineCount; ++k) {
      const auto& stations = source.lines[size_t(k)].stations;
      for (int j = 0; j < int(stations.size()); ++j) {
        // Positions with a number that names no station are left out, so no change is generated
        // there.
        if (IsSourceStop(source, stations[size_t(j)])) served[stations[size_t(j)]].push_back({k, j});
      }
    }
    for (auto& [station, places] : served) {
      for (auto [a, i] : places) {
        for (auto [b, j] : places) {
          if (a == b) continue;
          bool keep = true;
          uint8_t walk = source.changeWalkTime;
          // Rules apply in order and the last match decides both whether the connection stays and
          // its walk time. A later rule without `suppress` therefore brings back what an earlier
          // one removed. -1 matches anything.
          for (const ConnectionRule& rule : source.rules) {
            if (rule.fromLine != -1 && rule.fromLine != a) continue;
            if (rule.toLine != -1 && rule.toLine != b) continue;
            if (rule.station != -1 && rule.station != station) continue;
            keep = !rule.suppress;
            walk = rule.walkTime;
          }
          if (!keep) continue;
          // Keys and generated connections grow together, so the number of a key is also the index
          // of its connection.
          keys.push_back(keyOf(a, i, b, j));
          generated.push_back(MakeConnection(source, a, i, b, j, walk));
        }
      }
    }
  }
  auto givenKey = [&](size_t n) {
    const SourceConnection& c = source.connections[n];
    return keyOf(c.fromLine, c.fromIndex, c.toLine, c.toIndex);
  };
  std::vector<std::span<const int16_t>> lineStations(static_cast<size_t>(lineCount));
  // Views into the source, which does not change during the call. They let the loops below reach a
  // line's stations without going through the line record.
  for (int k = 0; k < lineCount; ++k) lineStations[size_t(k)] = source.lines[size_t(k)].stations;
  auto fits = [&](int line, int index) {
    return line >= 0 && line < lineCount && index >= 0 && index < int(lineStations[size_t(line)].size());
  };
  // A given connection as written; both its ends must fit.
  auto written = [&](const SourceConnection& c) {
    WrittenConnection w;
    w.owner = c.fromLine;
    w.fromIndex = uint8_t(c.fromIndex);
    w.toLine = uint8_t(c.toLine);
    w.toIndex = uint8_t(c.toIndex);
    w.walkTime = c.walkTime;
    w.fromStation = lineStations[size_t(c.fromLine)][size_t(c.fromIndex)];
    w.toStation = lineStations[size_t(c.toLine)][size_t(c.toIndex)];
    return w;
  };
  // Numbers below generated.size() mean generated connections, the rest the given ones in source
  // order. Because the given ones come later, they replace generated ones with the same key.
  auto made = [&](size_t n) {
    if (n < generated.size()) return generated[n];
    return written(source.connections[n - generated.size()]);
  };
  lineFirst.assign(size_t(lineCount), 0);
  lineEnd.assign(size_t(lineCount), 0);
  out.reserve(generated.size() + source.connections.size() + source.stationLinks.size());

  // Given on their own in key order (as a build that makes them in stored
  // order gives them), they are taken in one pass, each replacing one of
  // its key just before it. Otherwise (or at one that does not exist) in
  // the general way below.
  // The output is sized once and written in place, each line's count
  // taken on the way.
  size_t taken = 0;
  // `taken` ends at the number of given connections only if the whole list went through. Any
  // earlier stop sends everything to the general way.
  if (generated.empty()) {
    const size_t given = source.connections.size();
    out.resize(given);
    size_t m = 0;  // connections written
    for (uint64_t previousKey = 0; taken < given; ++taken) {
      const SourceConnection& c = source.connections[taken];
      // No message is made here; the general way meets the same connection again and names what is
      // wrong with it.
      if (!fits(c.fromLine, c.fromIndex) || !fits(c.toLine, c.toIndex)) break;
      const uint64_t key = keyOf(c.fromLine, c.fromIndex, c.toLine, c.toIndex);
      if (taken > 0 && key < previousKey) break;
      // A repeated key does not advance m, so the write below lands on the entry before. For keys
      // 5, 5, 7, m runs 1, 1, 2 and the second 5 stays.
      if (taken == 0 || key != previousKey) {
        ++m;
        ++lineEnd[size_t(c.fromLine)];
      }
      out[m - 1] = written(c);
      previousKey = key;
    }
    out.resize(m);
  }
  // lineEnd holds counts so far, and a running sum turns them into ranges: counts 2, 0, 3 give
  // starts 0, 2, 2 and ends 2, 2, 5.
  if (generated.empty() && taken == source.connections.size()) {
    for (int k = 0, end = 0; k < lineCount; ++k) {
      lineFirst[size_t(k)] = end;
      end += lineEnd[size_t(k)];
      lineEnd[size_t(k)] = end;
    }
  } else {
    // Drops what the single pass wrote before it stopped. Its counts in lineEnd need no reset, as
    // the loop over the lines below sets both bounds for every line.
    out.clear();
    keys.reserve(generated.size() + source.connections.size());
    for (size_t n = 0; n < source.connections.size(); ++n) {
      const SourceConnection& c = source.connections[n];
      if (!fits(c.fromLine, c.fromIndex) || !fits(c.toLine, c.toIndex)) {
        // `fits` and CheckPosition test the same bounds, so one of the two calls below fails and
        // supplies the message. The text is built only in this case.
        std::string what = "connection " + std::to_string(n);
        if (!CheckPosition(source, c.fromLine, c.fromIndex, what, error)) return false;
        if (!CheckPosition(source, c.toLine, c.toIndex, what, error)) return false;
      }
      keys.push_back(givenKey(n));
    }
    // In key order up to `sorted` (those a build makes in stored order,
    // then a few it adds), the rest sorted on its own and merged in after
    // those of equal keys before it.
    size_t sorted = keys.empty() ? 0 : 1;
    while (sorted < keys.size() && keys[sorted - 1] <= keys[sorted]) ++sorted;
    // Sorts only the numbers from `sorted` on. If the keys were in order throughout, the result is
    // empty and no order is stored at all.
    std::vector<uint64_t> order = KeyOrder(keys, sorted);
    if (!order.empty() && sorted > 0) {
      std::vector<uint64_t> merged(keys.size());
      // On equal keys the entry from the front part goes first, as it was given earlier. Keys 3,
      // 7, 5, 3 have a front part of two and merge to the numbers 0, 3, 2, 1, so number 3 follows
      // number 0 and replaces it.
      size_t a = 0, t = 0, m = 0;
      while (a < sorted && t < order.size()) merged[m++] = keys[order[t]] < keys[a] ? order[t++] : a++;
      while (a < sorted) merged[m++] = a++;
      while (t < order.size()) merged[m++] = order[t++];
      order.swap(merged);
    }
    const bool givenOrder = order.empty();  // all in key order as given
    auto numberAt = [&](size_t i) { return givenOrder ? i : size_t(order[i]); };
    const size_t total = keys.size();
    size_t next = 0;
    uint64_t key = total ? keys[numberAt(0)] : 0;  // that of `next`
    for (int k = 0; k < lineCount; ++k) {
      lineFirst[size_t(k)] = int(out.size());
      // The line is the top part of the key, so in key order the connections of line k form one
      // run, and a line without any gets an empty range.
      while (next < total && key >> 48 == uint64_t(k)) {
        const size_t n = numberAt(next++);
        // 0 can also be a real key, so the end of the list is tested separately in the next
        // statement.
        const uint64_t following = next < total ? keys[numberAt(next)] : 0;
        if (next == total || following != key) out.push_back(made(n));  // else a later one replaces it
        key = following;
      }
      lineEnd[size_t(k)] = int(out.size());
    }
  }

  // Station links: walks expanded to every position at their target, then
  // the links given outright. The positions at each station, in line and
  // position order, are listed once for all the walks.
  struct Position {
    int line, index;
  };
  std::vector<size_t> servedFirst;  // station x: served[servedFirst[x], servedFirst[x + 1])
  std::vector<Position> served;
  if (!source.walks.empty()) {
    // One slot more than there are stations, with counts kept a slot higher than their station.
    // Stations served 2 and 1 times give 0, 2, 3 after summing. Without walks none of this is
    // needed.
    servedFirst.assign(source.stations.size() + 1, 0);
    for (const SourceLine& line : source.lines) {
      for (int x : line.stations) {
        if (IsSourceStop(source, x)) ++servedFirst[size_t(x) + 1];
      }
    }
    for (size_t x = 0; x < source.stations.size(); ++x) servedFirst[x + 1] += servedFirst[x];
    served.resize(servedFirst.back());
    // Write positions, one per station, copied so that servedFirst keeps the starts. The last
    // entry is only an end and is left out.
    std::vector<size_t> next(servedFirst.begin(), servedFirst.end() - 1);
    for (int k = 0; k < lineCount; ++k) {
      const auto& stations = source.lines[size_t(k)].stations;
      for (int j = 0; j < int(stations.size()); ++j) {
        const int x = stations[size_t(j)];
        if (IsSourceStop(source, x)) served[next[size_t(x)]++] = {k, j};
      }
    }
  }
  for (size_t n = 0; n < source.walks.size(); ++n) {
    const SourceWalk& w = source.walks[n];
    auto what = [n] { return "the walk " + std::to_string(n); };
    // Both stations and the line are tested before use: toStation indexes servedFirst below, and
    // the line may be needed for a label.
    if (!IsSourceStop(source, w.fromStation)) {
      error = what() + " starts at " + StationLabel(source, w.fromStation) + ", which does not exist";
      return false;
    }
    if (!IsSourceStop(source, w.toStation)) {
      error = what() + " leads to " + StationLabel(source, w.toStation) + ", which does not exist";
      return false;
    }
    if (w.line < -1 || w.line >= lineCount) {
      error = what() + " refers to line record " + std::to_string(w.line) + ", which does not exist";
      return false;
    }
    size_t before = out.size();
    for (size_t at = servedFirst[size_t(w.toStation)]; at < servedFirst[size_t(w.toStation) + 1]; ++at) {
      const int k = served[at].line, j = served[at].index;
      if (w.line != -1 && w.line != k) continue;
      WrittenConnection c;
      c.toLine = uint8_t(k);
      // 255 marks a walk that starts at a station and not at a position of a line.
      c.fromIndex = 255;
      c.toIndex = uint8_t(j);
      c.walkTime = w.walkTime;
      c.fromStation = int16_t(w.fromStation);
      c.toStation = int16_t(w.toStation);
      out.push_back(c);
    }
    // A walk that reaches no position would vanish from the file without a trace, so it is
    // refused.
    if (out.size() == before) {
      error = what() + " from " + StationLabel(source, w.fromStation) + " leads to " + StationLabel(source, w.toStation) +
              (w.line == -1 ? std::string(", where no line stops") : ", where " + LineLabel(source, w.line) + " does not stop");
      return false;
    }
  }
  // Links follow the walks in the order given. Unlike connections, neither are sorted or checked
  // for repeats.
  for (size_t n = 0; n < source.stationLinks.size(); ++n) {
    const SourceStationLink& l = source.stationLinks[n];
    std::string what = "station link " + std::to_string(n);
    if (!IsSourceStop(source, l.station)) {
      error = what + " starts at " + StationLabel(source, l.station) + ", which does not exist";
      return false;
    }
    if (!CheckPosition(source, l.toLine, l.toIndex, what, error)) return false;
    WrittenConnection c;
    c.toLine = uint8_t(l.toLine);
    c.fromIndex = 255;
    c.toIndex = uint8_t(l.toIndex);
    c.walkTime = l.walkTime;
    c.fromStation = int16_t(l.station);
    // The target station comes from the position itself, so the two agree.
    c.toStation = source.lines[size_t(l.toLine)].stations[size_t(l.toIndex)];
    out.push_back(c);
  }
  // Counted at the end, when replaced connections are gone and each walk has become as many links
  // as it reaches positions.
  if (out.size() > size_t(kMaxConnections)) {
    error = "the network has " + std::to_string(out.size()) + " connections and station links; at most " +
            std::to_string(kMaxConnections) + " fit";
    return false;
  }
  return true;
}

namespace {

// The short name at file offset 4: always narrow, 28 bytes with its end.
bool EncodeShortName(const NetworkSource& source, std::string& shortName, std::string& error) {
  // Goes through the code page even when the other texts are UTF-16, so the code page has to be
  // set before this call.
  shortName = WideToAnsi(FromUtf8(source.shortName));
  if (AnsiToWide(shortName.data(), shortName.size()) != FromUtf8(source.shortName) ||
      source.shortName.find('\0') != std::string::npos) {
    error = "the short name \"" + source.shortName + "\" cannot be written in the code page " + AnsiCodePage();
    return false;
  }
  if (shortName.size() > size_t(kMaxShortNameBytes)) {
    error = "the short name \"" + source.shortName + "\" is longer than " + std::to_string(kMaxShortNameBytes) +
            " bytes";
    return false;
  }
  return true;
}

// Where each line's texts lie in the text pool.
struct LineOffsets {
  // Offset 0 stands for "none" in the labels and the note. The name always gets a real offset.
  uint16_t name = 0, towardsStart = 0, towardsEnd = 0, note = 0;
};

// Record 0: the title, the group names, then each line's texts.
bool WriteTextPool(const NetworkSource& source, PoolBuilder& pool, std::vector<uint16_t>& groupOffsets,
                   std::vector<LineOffsets>& lineOffsets, std::string& error) {
  // The title has to go in first: it claims offset 0 and would wipe out any text added before it.
  if (!pool.AddTitle(source.title, error)) return false;
  groupOffsets.assign(source.groups.size(), 0);
  for (size_t g = 0; g < source.groups.size(); ++g) {
    // Even an empty group name is stored, so its offset is never 0 and cannot be confused with a
    // line that has no group.
    if (!pool.Add(source.groups[g], false, groupOffsets[g], error, "group " + std::to_string(g))) return false;
  }
  lineOffsets.assign(source.lines.size(), LineOffsets{});
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const SourceLine& line = source.lines[k];
    LineOffsets& o = lineOffsets[k];
    std::string what = LineLabel(source, int(k));
    if (!pool.Add(line.name, false, o.name, error, what + " name") ||
        !pool.Add(line.towardsStart, true, o.towardsStart, error, what + " direction label") ||
        !pool.Add(line.towardsEnd, true, o.towardsEnd, error, what + " direction label") ||
        !pool.Add(line.note, true, o.note, error, what + " note"))
      return false;
  }
  return true;
}

// Record 1: the properties block with the description at offset 36.
bool WriteProperties(const NetworkSource& source, const TextEncoder& encoder, std::vector<uint8_t>& properties,
                     std::string& error) {
  properties.assign(size_t(kPropertiesSize), 0);
  properties[0] = source.encodingMarker;
  properties[1] = source.charsetIndex;
  properties[2] = source.changeLimit;
  properties[3] = source.hasServiceHours;
  properties[7] = source.hasColours;
  std::set<int> lineNumbers;
  // Several line records may carry the same line number, so distinct numbers are counted: records
  // numbered 1, 1 and 2 announce 2 lines. A count given in the source takes precedence.
  for (const SourceLine& line : source.lines) lineNumbers.insert(line.lineNumber);
  SetU16(properties, 8, source.announcedLines.value_or(uint16_t(lineNumbers.size())));
  SetU16(properties, 10, source.announcedStations.value_or(uint16_t(source.stations.size())));
  SetU32(properties, 12, source.propertiesDate);
  properties[16] = source.gps;
  std::vector<uint8_t> description;
  if (!encoder.Encode(source.description, description, error, "the description")) return false;
  // The limit is in bytes with the terminator. In UTF-16 that leaves 999 units: 2 · 999 + 2 =
  // 2000.
  if (description.size() > size_t(kMaxDescriptionBytes)) {
    error = "the description needs " + std::to_string(description.size()) + " bytes; at most " +
            std::to_string(kMaxDescriptionBytes) + " fit, its end included";
    return false;
  }
  std::copy(description.begin(), description.end(), properties.begin() + 36);
  return true;
}

// Records 2 and 3: parts A and B of the connections.
void WriteConnections(const std::vector<WrittenConnection>& connections, std::vector<uint8_t>& record2,
                      std::vector<uint8_t>& record3) {
  // Only record 2 carries the count. Entry n takes 5 bytes there and 4 bytes in record 3, so both
  // records must be written in the same order.
  PutU16(record2, uint16_t(connections.size()));
  for (const WrittenConnection& c : connections) {
    record2.push_back(0);
    record2.push_back(c.toLine);
    record2.push_back(c.fromIndex);
    record2.push_back(c.toIndex);
    record2.push_back(c.walkTime);
    PutU16(record3, uint16_t(c.fromStation));
    PutU16(record3, uint16_t(c.toStation));
  }
}

// Record 4: each line's 46-byte header followed by its stations.
void WriteLines(const NetworkSource& source, const std::vector<LineOffsets>& lineOffsets,
                const std::vector<uint16_t>& groupOffsets, const std::vector<int>& lineFirst,
                const std::vector<int>& lineEnd, std::vector<uint8_t>& record4) {
  // Entries vary in length with their stations: one with 10 stations takes 46 + 20 = 66 bytes.
  PutU16(record4, uint16_t(source.lines.size()));
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const SourceLine& line = source.lines[k];
    const LineOffsets& o = lineOffsets[k];
    PutU16(record4, o.name);
    PutU16(record4, o.towardsStart);
    PutU16(record4, o.towardsEnd);
    PutU16(record4, o.note);
    // 0 means no group, which is unambiguous because offset 0 belongs to the title.
    PutU16(record4, line.group >= 0 ? groupOffsets[size_t(line.group)] : 0);
    record4.push_back(line.kind);
    record4.push_back(line.lineNumber);
    record4.push_back(line.rideTime);
    record4.push_back(line.waitTime);
    record4.insert(record4.end(), line.serviceMask.begin(), line.serviceMask.end());
    // Fits in a byte because CheckSource holds a line to 255 positions.
    record4.push_back(uint8_t(line.stations.size()));
    record4.push_back(line.red);
    record4.push_back(line.green);
    record4.push_back(line.blue);
    // The half-open range of the line's entries in records 2 and 3; equal bounds mean it has none.
    PutU16(record4, uint16_t(lineFirst[k]));
    PutU16(record4, uint16_t(lineEnd[k]));
    // Negative numbers keep their two's complement bits, so -1 is stored as FF FF.
    for (int16_t s : line.stations) PutU16(record4, uint16_t(s));
  }
}

// Record 5: the station names, each followed by the pad byte when padded.
bool WriteStations(const NetworkSource& source, const TextEncoder& encoder, bool padded,
                   std::vector<uint8_t>& record5, std::string& error) {
  PutU16(record5, uint16_t(source.stations.size()));
  for (size_t s = 0; s < source.stations.size(); ++s) {
    std::vector<uint8_t> bytes;
    // Tested apart, since Encode would accept an empty text and store just its terminator.
    if (source.stations[s].empty()) {
      error = StationLabel(source, int(s)) + " has no name";
      return false;
    }
    if (!encoder.Encode(source.stations[s], bytes, error, StationLabel(source, int(s)))) return false;
    // The pad byte counts towards the limit, so a padded name has one byte less to use.
    if (bytes.size() + (padded ? 1 : 0) > size_t(kMaxNetworkNameBytes)) {
      error = StationLabel(source, int(s)) + ": the name needs more than " + std::to_string(kMaxNetworkNameBytes) +
              " bytes";
      return false;
    }
    record5.insert(record5.end(), bytes.begin(), bytes.end());
    if (padded) record5.push_back(source.padByte);
  }
  return true;
}

// The name offsets and the name pool of the places, in `order`; equal
// names are stored once.
bool WriteSiteNames(const NetworkSource& source, const TextEncoder& encoder, const std::vector<size_t>& order,
                    std::vector<uint8_t>& record6, std::string& error) {
  // The names are gathered apart because their offsets, which come before them in the record, are
  // known only as the names are placed.
  std::vector<uint8_t> names;
  std::map<std::vector<uint8_t>, uint16_t> seen;
  std::vector<uint8_t> offsets;
  for (size_t i : order) {
    const SourceSite& site = source.sites[i];
    // 0xFFFF marks a place without a name. A name that is present but empty is stored and gets a
    // real offset.
    if (!site.name) {
      PutU16(offsets, 0xFFFF);
      continue;
    }
    std::vector<uint8_t> bytes;
    if (!encoder.Encode(*site.name, bytes, error, "the place at " + StationLabel(source, site.station))) return false;
    if (bytes.size() > size_t(kMaxNetworkNameBytes)) {
      error = "the place at " + StationLabel(source, site.station) + ": the name needs more than " +
              std::to_string(kMaxNetworkNameBytes) + " bytes";
      return false;
    }
    auto found = seen.find(bytes);
    uint16_t offset;
    if (found != seen.end()) {
      offset = found->second;
    } else {
      // A new name has to start at 65534 or below, so that its offset fits in 16 bits and never
      // equals the mark for "no name".
      if (names.size() >= 0xFFFF) {
        error = "the names of the places need more than 65534 bytes";
        return false;
      }
      offset = uint16_t(names.size());
      names.insert(names.end(), bytes.begin(), bytes.end());
      seen.emplace(std::move(bytes), offset);
    }
    PutU16(offsets, offset);
  }
  // The offsets count from the start of the names, not from the start of the record.
  record6.insert(record6.end(), offsets.begin(), offsets.end());
  record6.insert(record6.end(), names.begin(), names.end());
  return true;
}

// Record 6: the places, ascending by station, then their names when any
// place has one.
bool WriteSites(const NetworkSource& source, const TextEncoder& encoder, std::vector<uint8_t>& record6,
                std::string& error) {
  // Sorts indices, as the source is const. The same order then serves the station list and the
  // names.
  std::vector<size_t> order(source.sites.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so places at one station keep the order given: stations 7, 3, 7 give the order 1, 0,
  // 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return source.sites[a].station < source.sites[b].station; });
  PutU16(record6, uint16_t(source.sites.size()));
  bool named = false;
  for (size_t i : order) {
    PutU16(record6, uint16_t(source.sites[i].station));
    if (source.sites[i].name) named = true;
  }
  // Without any name the record ends after the station list. With at least one, every place gets
  // an offset, in the order of that list.
  return !named || WriteSiteNames(source, encoder, order, record6, error);
}

// The container: header, directory, records 0..6, record 7 empty at the end.
std::vector<uint8_t> WriteContainer(const NetworkSource& source, const std::string& shortName,
                                    const std::vector<uint8_t>* const (&records)[7]) {
  // Header and directory are laid out first, full of zeros, so the fields not set below stay 0, as
  // does the rest of the short name's 28 bytes.
  std::vector<uint8_t> file(size_t(kDirectoryEnd), 0);
  file[0] = 'R';
  file[1] = 'V';
  file[2] = 'e';
  file[3] = 'x';
  std::copy(shortName.begin(), shortName.end(), file.begin() + 4);
  SetU16(file, 32, source.databaseAttributes);
  SetU16(file, 34, uint16_t(source.version));
  SetU32(file, 36, source.headerDate);  // creation
  SetU32(file, 40, source.headerDate);  // modification
  std::copy(source.databaseType.begin(), source.databaseType.end(), file.begin() + 60);
  std::copy(source.creator.begin(), source.creator.end(), file.begin() + 64);
  SetU16(file, 76, uint16_t(kRecordCount));
  for (int r = 0; r < kRecordCount; ++r) {
    size_t entry = size_t(kHeaderSize + 8 * r);
    // The file's present size is where the record is about to be appended, so the entry has to be
    // set before the insert. Record 7 adds nothing and its entry points to the end of the file.
    SetU32(file, entry, uint32_t(file.size()));
    file[entry + 7] = uint8_t(r + 1);  // unique id
    if (r < 7) file.insert(file.end(), records[r]->begin(), records[r]->end());
  }
  return file;
}

// Whether connections given with a source fit its lines: each line's range
// follows the one before, and every connection leads to a position that
// exists.
bool FitLines(const NetworkSource& source, const BuiltConnections& c, std::string& error) {
  const size_t lines = source.lines.size();
  // The sizes are tested first, since the loops index both range vectors by line.
  bool fit = c.lineFirst.size() == lines && c.lineEnd.size() == lines && c.list.size() <= size_t(kMaxConnections);
  int end = 0;
  for (size_t k = 0; fit && k < lines; ++k) {
    // The first range must start at 0 and each next one where the last ended, so there are no gaps
    // or overlaps.
    fit = c.lineFirst[k] == end && c.lineEnd[k] >= end && size_t(c.lineEnd[k]) <= c.list.size();
    end = fit ? c.lineEnd[k] : end;
    // Connections inside a range start at a position of that line. Those after the last range are
    // station links, so their fromIndex is not tested.
    for (int n = c.lineFirst[k]; fit && n < c.lineEnd[k]; ++n) {
      fit = c.list[size_t(n)].fromIndex < source.lines[k].stations.size();
    }
  }
  for (size_t n = 0; fit && n < c.list.size(); ++n) {
    const WrittenConnection& w = c.list[n];
    // The line is tested before its stations are read.
    fit = w.toLine < lines && w.toIndex < source.lines[w.toLine].stations.size();
  }
  if (!fit) error = "the connections given do not fit the network's lines";
  return fit;
}

// An empty result means failure, with the reason in `error`; nothing partly written is returned.
std::vector<uint8_t> WriteFile(const NetworkSource& source, const BuiltConnections* given, std::string& error) {
  error.clear();
  if (!CheckSource(source, error)) return {};

  // Set before the first text is encoded and kept until this function returns, since the narrow
  // conversions and the messages that name the code page both depend on it.
  CodePageScope codePage(source.codePage);
  if (!codePage.ok()) {
    error = "unknown code page \"" + source.codePage + "\" (or not a narrow one)";
    return {};
  }
  const TextEncoding enc = EncodingFromMarker(source.encodingMarker);
  const TextEncoder encoder(enc.utf16);
  std::string shortName;
  if (!EncodeShortName(source, shortName, error)) return {};

  BuiltConnections built;
  if (given) {
    // Given connections replace the ones BuildConnections would make, so the source's own
    // connections, rules, walks and station links are not looked at.
    if (!FitLines(source, *given, error)) return {};
  } else if (!BuildConnections(source, built.list, built.lineFirst, built.lineEnd, error)) {
    return {};
  }
  const BuiltConnections& stored = given ? *given : built;

  PoolBuilder pool(encoder);
  std::vector<uint16_t> groupOffsets;
  std::vector<LineOffsets> lineOffsets;
  std::vector<uint8_t> properties, record2, record3, record4, record5, record6;
  // The text pool comes before WriteLines, which needs the offsets found here.
  if (!WriteTextPool(source, pool, groupOffsets, lineOffsets, error) ||
      !WriteProperties(source, encoder, properties, error))
    return {};
  WriteConnections(stored.list, record2, record3);
  WriteLines(source, lineOffsets, groupOffsets, stored.lineFirst, stored.lineEnd, record4);
  if (!WriteStations(source, encoder, enc.padded, record5, error) || !WriteSites(source, encoder, record6, error))
    return {};
  // Pointers only; the records stay in this function's locals until WriteContainer has copied
  // them.
  const std::vector<uint8_t>* const records[7] = {&pool.bytes(), &properties, &record2, &record3,
                                                  &record4,      &record5,    &record6};
  return WriteContainer(source, shortName, records);
}

}  // namespace

// `errorOut` may be null; the message then goes to a local string and is dropped. Otherwise it is
// cleared first, so after success it is empty.
std::vector<uint8_t> WriteNetworkFile(const NetworkSource& source, std::string* errorOut) {
  std::string localError;
  return WriteFile(source, nullptr, errorOut ? *errorOut : localError);
}

// For callers that already hold the connections. They are stored in the order given once FitLines
// accepts them.
std::vector<uint8_t> WriteNetworkFile(const NetworkSource& source, const BuiltConnections& connections,
                                      std::string* errorOut) {
  std::string localError;
  return WriteFile(source, &connections, errorOut ? *errorOut : localError);
}

}  // namespace ruvex
