// The one check of a network's tables, for the loader and for the networks
// tests and benchmarks build in memory. Everything the route search, station
// entry and the dialogs index by is checked here once, so that they need not
// check it again.
#include <algorithm>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "network/network.h"
#include "network/network_text.h"
#include "platform/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ruvex {

int connectionCheckLevel = 2;

namespace {

// Formats a refusal into `problem`; always false.
template <class... Args>
bool Refuse(std::string& problem, const char* format, Args... args) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, format, args...);
  problem = buffer;
  return false;
}

bool CheckCounts(const Network& n, std::string& problem) {
  const size_t lines = n.lines.size(), stations = n.stationNames.size();
  if (lines > size_t(kMaxLines))
    return Refuse(problem, "%zu lines, more than the %d a network may hold", lines, kMaxLines);
  if (stations > size_t(kMaxStations))
    return Refuse(problem, "%zu stations, outside the 0 to %d a network may hold", stations, kMaxStations);
  if (n.stationNameBytes.size() != stations)
    return Refuse(problem, "%zu station name lengths for %zu stations", n.stationNameBytes.size(), stations);
  if (n.connections.size() > size_t(kMaxConnections))
    return Refuse(problem, "%zu connections, more than the %d a network may hold", n.connections.size(),
                  kMaxConnections);
  if (n.siteStations.size() > size_t(INT16_MAX)) return Refuse(problem, "too many places of interest");
  if (!n.siteNameOffsets.empty() && n.siteNameOffsets.size() != n.siteStations.size())
    return Refuse(problem, "%zu place names for %zu places of interest", n.siteNameOffsets.size(),
                  n.siteStations.size());
  return true;
}

// Answers whether a text starting at any offset of a pool ends inside it,
// in constant time: a text ends exactly when a terminator lies at or after
// its start (for UTF-16, at a unit boundary of its own, i.e. at an offset
// of the same parity), so only the last terminator of each parity counts.
struct PoolEnds {
  const uint8_t* pool;
  size_t size;
  bool utf16;
  int64_t last[2] = {-1, -1};  // the last terminator at an even / odd offset (narrow: both the same)

  PoolEnds(const uint8_t* p, size_t n, bool wide) : pool(p), size(n), utf16(wide) {
    if (!utf16) {
      for (size_t i = size; i-- > 0;)
        if (pool[i] == 0) {
          last[0] = last[1] = int64_t(i);
          break;
        }
      return;
    }
    for (size_t i = size; i-- > 1;) {
      if (pool[i - 1] == 0 && pool[i] == 0 && last[(i - 1) & 1] < 0) last[(i - 1) & 1] = int64_t(i - 1);
      if (last[0] >= 0 && last[1] >= 0) break;
    }
  }
  bool Ends(size_t offset) const { return offset < size && last[offset & 1] >= int64_t(offset); }
  // The text at `offset` (which ends) holds a character before its end.
  bool HasCharacter(size_t offset) const {
    return utf16 ? (pool[offset] | pool[offset + 1]) != 0 : pool[offset] != 0;
  }
};

// A text-pool text: inside the pool, ended before the pool's end and, when
// asked, holding at least one character before its end.
bool PoolTextOk(const PoolEnds& ends, uint32_t offset, bool needsFirstCharacter) {
  if (!ends.Ends(offset)) return false;
  return !needsFirstCharacter || ends.HasCharacter(offset);
}

bool CheckLine(const Network& n, const PoolEnds& ends, int k, std::string& problem) {
  const Line& line = n.lines[size_t(k)];
  const int connections = int(n.connections.size());
  if (line.connFirst < 0 || line.connFirst > line.connEnd || line.connEnd > connections)
    return Refuse(problem, "line %d names connections %d to %d of %d", k, line.connFirst, line.connEnd, connections);
  // The common case in one test; the walk below names the fault.
  auto holds = [&](uint16_t offset) { return offset == 0 || ends.Ends(offset); };
  if (ends.Ends(line.nameOffset) && holds(line.lowerDirectionOffset) && holds(line.higherDirectionOffset) &&
      holds(line.noteOffset) && (line.groupNameOffset == 0 || PoolTextOk(ends, line.groupNameOffset, true)))
    return true;
  struct NamedOffset {
    uint16_t offset;
    const char* what;
    bool optional, needsFirstCharacter;
  } texts[] = {{line.nameOffset, "name", false, false},
               {line.lowerDirectionOffset, "direction label", true, false},
               {line.higherDirectionOffset, "direction label", true, false},
               {line.noteOffset, "note", true, false},
               {line.groupNameOffset, "group name", true, true}};
  for (const NamedOffset& t : texts) {
    if (t.optional && t.offset == 0) continue;
    if (!PoolTextOk(ends, t.offset, t.needsFirstCharacter))
      return Refuse(problem, "the %s of line %d (text offset %u) is outside the texts or has no end", t.what, k,
                    unsigned(t.offset));
  }
  return true;
}

// Line groups in order of first appearance among the lines. The offsets
// met are marked in one bitset per thread that is left clear again on
// return (only the few marked bits are reset), so a load does not clear
// 8 KB.
bool DeriveGroups(Network& n, std::string& problem) {
  static thread_local std::bitset<65536> seen;
  n.groupCount = 0;
  n.groupNameOffsets.fill(0);
  bool ok = true;
  for (const Line& line : n.lines) {
    const uint16_t g = line.groupNameOffset;
    if (g == 0 || seen[g]) continue;
    if (n.groupCount == kMaxGroups) {
      ok = Refuse(problem, "more than %d line groups", kMaxGroups);
      break;
    }
    seen[g] = true;
    n.groupNameOffsets[size_t(n.groupCount++)] = g;
  }
  for (int i = 0; i < n.groupCount; ++i) seen[size_t(n.groupNameOffsets[size_t(i)])] = false;
  return ok;
}

// A run of connections checked with one bound for fromIndex: the station
// count of the line that owns them, or 256 (no bound) for those no line
// owns.
struct ConnectionRange {
  int first, end;
  unsigned fromBound;
  int owner;  // the line, or -1
};

struct ConnectionCheck {
  Network& n;
  const StoredConnections* stored;
  std::array<uint16_t, kMaxLines> positions{};
  std::array<int32_t, kMaxLines> wide{};  // positions as 32-bit words, for ConvertAndCheckWide's gather
  std::array<uint8_t, kMaxLines> bytePositions{};  // and as bytes, for ConvertAndCheckVbmi
  uint16_t stations = 0;

  // A stored connection in host order and in Connection's layout: bytes 1
  // to 4 of part A are toLine, fromIndex, toIndex and walkTime in the order
  // Connection holds them, and part B's two numbers are swapped to host
  // order in one word.
  static Connection Convert(const uint8_t* a, const uint8_t* b) {
    uint8_t word[8];
    std::memcpy(word, a + 1, 4);
    uint32_t ends;
    std::memcpy(&ends, b, 4);
    if constexpr (std::endian::native == std::endian::little)
      ends = (ends & 0x00FF00FFu) << 8 | (ends >> 8 & 0x00FF00FFu);
    else
      ends = ends >> 16 | ends << 16;
    std::memcpy(word + 4, &ends, 4);
    Connection c;
    std::memcpy(&c, word, 8);
    return c;
  }
  static unsigned Fails(const Connection& x, const uint16_t* positions, uint16_t stations, unsigned fromBound) {
    // Without branches, so that a whole range runs at the speed of memory.
    return unsigned(x.toIndex >= positions[x.toLine.value]) | unsigned(uint16_t(x.fromStation.value) >= stations) |
           unsigned(uint16_t(x.toStation.value) >= stations) | unsigned(x.fromIndex >= fromBound);
  }
#if defined(__x86_64__)
  // Part A's words (toLine, fromIndex, toIndex, walkTime) of the eight
  // connections at p: within each 16 bytes loaded at 5j + 1, connections
  // j .. j + 2 lie at 0, 5 and 10; within those at 5j + 5, j + 3 at 11.
  // Reads one byte past the eighth connection.
  __attribute__((target("avx2"), always_inline)) static inline __m256i PartAWords(const uint8_t* p) {
    const __m256i pickFirst = _mm256_setr_epi8(0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, -1, -1, -1, -1,  //
                                               0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, -1, -1, -1, -1);
    const __m256i pickLast = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11, 12, 13, 14,  //
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11, 12, 13, 14);
    const __m256i x = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 21), reinterpret_cast<const __m128i*>(p + 1));
    const __m256i y = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 25), reinterpret_cast<const __m128i*>(p + 5));
    return _mm256_or_si256(_mm256_shuffle_epi8(x, pickFirst), _mm256_shuffle_epi8(y, pickLast));
  }
  // Checks eight connections whose part A words are `low` and whose arrival
  // lines have `toPositions` positions against part B at b; `first` and
  // `second` receive them as Connections, four each. All ones where a
  // connection holds.
  __attribute__((target("avx2"), always_inline)) static inline __m256i CheckEight(
      __m256i low, __m256i toPositions, const uint8_t* b, __m256i fromLimit, __m256i last, __m256i& first,
      __m256i& second) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                          1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i fromIndex = _mm256_and_si256(_mm256_srli_epi32(low, 8), byte);
    const __m256i toIndex = _mm256_and_si256(_mm256_srli_epi32(low, 16), byte);
    __m256i ok = _mm256_cmpgt_epi32(_mm256_and_si256(toPositions, byte), toIndex);
    const __m256i ends = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), swap);
    ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(fromLimit, fromIndex));
    ok = _mm256_and_si256(ok, _mm256_cmpeq_epi16(_mm256_max_epu16(ends, last), last));
    const __m256i lo = _mm256_unpacklo_epi32(low, ends), hi = _mm256_unpackhi_epi32(low, ends);
    first = _mm256_permute2x128_si256(lo, hi, 0x20);
    second = _mm256_permute2x128_si256(lo, hi, 0x31);
    return ok;
  }
  // Converts and checks stored connections of one range, all but the last
  // few, eight at a time with AVX2: part A's words picked out of two
  // overlapping loads per four connections by one shuffle each (its 5-byte
  // stride suits no plain load), part B swapped by another, the two
  // interleaved into Connections. The arrival line's station count is
  // gathered by toLine from `positions`
  // (every byte value is an entry, 0 past the last line). Sets `done` to
  // how many it converted; non-zero when any of them fails. The loops stop
  // while a further connection is there, as PartAWords reads one byte on.
  __attribute__((target("avx2"))) static unsigned ConvertAndCheckWide(const uint8_t* a, const uint8_t* b, int count,
                                                                       const int32_t* positions, unsigned fromBound,
                                                                       uint16_t stations, Connection* c, int& done) {
    const __m256i fromLimit = _mm256_set1_epi32(int(fromBound));
    const __m256i last = _mm256_set1_epi16(int16_t(stations - 1));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    __m256i ok = _mm256_set1_epi32(-1);
    int j = 0;
    for (; j + 9 <= count; j += 8) {
      const __m256i low = PartAWords(a + 5 * j);
      const __m256i toPositions = _mm256_i32gather_epi32(positions, _mm256_and_si256(low, byte), 4);
      __m256i first, second;
      ok = _mm256_and_si256(ok, CheckEight(low, toPositions, b + 4 * j, fromLimit, last, first, second));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + j), first);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + j + 4), second);
    }
    done = j;
    return unsigned(_mm256_movemask_epi8(ok) != -1);
  }
  // The same where AVX-512 byte permutes are at hand (gathers are slow on
  // many processors), for every range in one call, sixteen connections a
  // step. Two two-register byte permutes build the sixteen Connections, as
  // two registers of eight, each from 64 bytes of part A (from its second
  // byte) and 64 of part B, swapping the station numbers to host order on
  // the way. A third packs the byte fields the bounds apply to out of both:
  // toLine of the sixteen in bytes 0 to 15, toIndex in 16 to 31, fromIndex
  // in 32 to 47, so that one lookup serves sixteen connections. The
  // station counts of all 256 possible lines, one byte each, sit in four
  // registers; two permutes look up every toLine byte (its low seven bits)
  // in the lower and the upper half of the table, its top bit choosing
  // between them, and the counts found are copied beside the toIndex
  // bytes. The last step of a range, of fewer than sixteen, is stored
  // under a mask, its missing connections counted as holding. The loads
  // reach at most 100 bytes past the stored connections, into the file
  // buffer's spare bytes.
  struct PermuteIndex {
    alignas(64) uint8_t bytes[64];
    constexpr PermuteIndex() : bytes{} {
      constexpr uint8_t swapped[4] = {1, 0, 3, 2};
      for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) {
          bytes[8 * i + k] = uint8_t(5 * i + k);                     // part A, first source
          bytes[8 * i + 4 + k] = uint8_t(64 + 4 * i + swapped[k]);  // part B, second source
        }
    }
  };
  struct PackIndex {
    alignas(64) uint8_t bytes[64];
    constexpr PackIndex() : bytes{} {
      for (int i = 0; i < 16; ++i) {
        const int at = i < 8 ? 8 * i : 64 + 8 * (i - 8);  // connection i in the first or the second register
        bytes[i] = uint8_t(at + offsetof(Connection, toLine));
        bytes[16 + i] = uint8_t(at + offsetof(Connection, toIndex));
        bytes[32 + i] = uint8_t(at + offsetof(Connection, fromIndex));
        bytes[48 + i] = uint8_t(at + offsetof(Connection, toLine));
      }
    }
  };
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) static unsigned ConvertAndCheckVbmi(
      const uint8_t* a, const uint8_t* b, const ConnectionRange* ranges, int rangeCount, const uint8_t* positions,
      uint16_t stations, Connection* c) {
    static constexpr PermuteIndex kBuild;
    static constexpr PackIndex kPack;
    const __m512i build = _mm512_load_si512(kBuild.bytes);
    const __m512i pack = _mm512_load_si512(kPack.bytes);
    const __m512i t0 = _mm512_loadu_si512(positions), t1 = _mm512_loadu_si512(positions + 64);
    const __m512i t2 = _mm512_loadu_si512(positions + 128), t3 = _mm512_loadu_si512(positions + 192);
    const __m512i last = _mm512_set1_epi16(int16_t(stations - 1));
    const __m512i ones = _mm512_set1_epi8(-1);
    constexpr uint64_t stationLanes = 0xCCCCCCCCu;        // the station units of eight Connections
    constexpr uint64_t toIndexLanes = 0xFFFFull << 16;    // in the packed register
    constexpr uint64_t fromIndexLanes = 0xFFFFull << 32;
    // The faults gather in vector lanes rather than in mask registers, which
    // would chain every step to the one before: `room` keeps the least
    // bound - index of each byte lane (0 once an index is out of bounds),
    // `beyond` ORs each station less the last one (not 0 once one is past).
    __m512i room = ones;
    __m512i beyond = _mm512_setzero_si512();
    // The range's bound for fromIndex, and the packed lanes checked against
    // the bounds: toIndex always, fromIndex only when the range has an
    // owner whose positions bound it.
    __m512i fromLimit = _mm512_setzero_si512();
    uint64_t indexLanes = 0;
    // One step of `present` (1 to 16) connections from connection j.
    auto step = [&](int j, int present) __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) {
      const __m512i x = _mm512_permutex2var_epi8(_mm512_loadu_si512(a + 5 * j + 1), build,
                                                 _mm512_loadu_si512(b + 4 * j));
      const __m512i y = _mm512_permutex2var_epi8(_mm512_loadu_si512(a + 5 * j + 41), build,
                                                 _mm512_loadu_si512(b + 4 * j + 32));
      const int inX = std::min(present, 8), inY = present - inX;
      if (present == 16) {
        _mm512_storeu_si512(c + j, x);
        _mm512_storeu_si512(c + j + 8, y);
      } else {
        _mm512_mask_storeu_epi64(c + j, __mmask8((1u << inX) - 1), x);
        _mm512_mask_storeu_epi64(c + j + 8, __mmask8((1u << inY) - 1), y);
      }
      const __m512i packed = _mm512_permutex2var_epi8(x, pack, y);
      const __m512i lower = _mm512_permutex2var_epi8(t0, packed, t1), upper = _mm512_permutex2var_epi8(t2, packed, t3);
      const __m512i found = _mm512_mask_blend_epi8(_mm512_movepi8_mask(packed), lower, upper);
      // The counts of bytes 0 to 15 copied into every 16 bytes, so that they
      // lie under toIndex; fromIndex's bound in bytes 32 to 47.
      const __m512i counts = _mm512_maskz_shuffle_i64x2(0xFF, found, found, 0);
      const __m512i bounds = _mm512_mask_blend_epi8(fromIndexLanes, counts, fromLimit);
      const uint64_t here = present == 16 ? ~0ull : ((1ull << present) - 1) * ((1ull << 16) | (1ull << 32));
      room = _mm512_min_epu8(room, _mm512_mask_subs_epu8(ones, __mmask64(indexLanes & here), bounds, packed));
      const __mmask32 unitsX = __mmask32(stationLanes & ((1ull << (4 * inX)) - 1));
      const __mmask32 unitsY = __mmask32(stationLanes & ((1ull << (4 * inY)) - 1));
      beyond = _mm512_or_si512(beyond, _mm512_or_si512(_mm512_maskz_subs_epu16(unitsX, x, last),
                                                       _mm512_maskz_subs_epu16(unitsY, y, last)));
    };
    for (int r = 0; r < rangeCount; ++r) {
      const ConnectionRange& range = ranges[r];
      fromLimit = _mm512_set1_epi8(char(uint8_t(std::min(range.fromBound, 255u))));
      indexLanes = range.fromBound < 256 ? toIndexLanes | fromIndexLanes : toIndexLanes;
      int j = range.first;
      for (; j + 16 <= range.end; j += 16) step(j, 16);
      if (j < range.end) step(j, range.end - j);
    }
    return unsigned(_mm512_cmpeq_epi8_mask(room, _mm512_setzero_si512()) != 0 ||
                    _mm512_test_epi16_mask(beyond, beyond) != 0);
  }
#endif

  // The widest conversion the processor offers: 2 AVX-512 byte permutes,
  // 1 AVX2, 0 neither.
  static int ProcessorLevel() {
#if defined(__x86_64__)
    static const int level = ProcessorFeatures().avx512vbmi && ProcessorFeatures().avx512bw &&
                                     ProcessorFeatures().avx512vl
                                 ? 2
                                 : ProcessorFeatures().avx2 ? 1 : 0;
    return level;
#else
    return 0;
#endif
  }

  // Converts and checks stored connections first .. end - 1 into `c`, with
  // AVX2 first at `use` 1, then in plain integers a chunk at a time so that
  // both steps work in the cache: part B's stations four connections at a
  // time in 16-bit vector lanes (swapped to host order and compared with
  // the station count), then each connection in plain integer arithmetic
  // (part A's four bytes are the low word of the Connection, the swapped
  // stations the high word; toIndex and fromIndex are checked by
  // differences that go negative when out of bounds). Non-zero when any
  // connection fails.
  unsigned ConvertAndCheck(int first, int end, unsigned fromBound, Connection* c, int use) const {
    using Lanes = uint16_t __attribute__((vector_size(16)));
    using Words = uint64_t __attribute__((vector_size(16)));
    if (first >= end) return 0;
    unsigned wideFails = 0;
#if defined(__x86_64__)
    if (use == 1) {
      int done = 0;
      wideFails = ConvertAndCheckWide(stored->partA + 5 * first, stored->partB + 4 * first, end - first,
                                      wide.data(), fromBound, stations, c + first, done);
      first += done;
    }
#else
    (void)use;
#endif
    const uint16_t last = uint16_t(stations - 1);
    const Lanes limit = {last, last, last, last, last, last, last, last};
    const uint16_t* bounds = positions.data();
    constexpr int kChunk = 256;
    alignas(16) uint32_t ends[kChunk];
    Lanes fails{};
    int shortOf = 0;
    for (int at = first; at < end; at += kChunk) {
      const int count = std::min(kChunk, end - at);
      const uint8_t* a = stored->partA + 5 * at;
      const uint8_t* b = stored->partB + 4 * at;
      int j = 0;
      for (; j + 4 <= count; j += 4) {
        Lanes v;
        std::memcpy(&v, b + 4 * j, 16);
        v = (v << 8) | (v >> 8);
        fails |= reinterpret_cast<Lanes>(v > limit);
        std::memcpy(ends + j, &v, 16);
      }
      for (; j < count; ++j) {
        const uint16_t from = uint16_t(b[4 * j] << 8 | b[4 * j + 1]), to = uint16_t(b[4 * j + 2] << 8 | b[4 * j + 3]);
        shortOf |= int(stations) - int(from) - 1;
        shortOf |= int(stations) - int(to) - 1;
        ends[j] = uint32_t(from) | uint32_t(to) << 16;
      }
      for (j = 0; j < count; ++j) {
        uint32_t low;
        std::memcpy(&low, a + 5 * j + 1, 4);
        const uint64_t word = low | uint64_t(ends[j]) << 32;
        std::memcpy(static_cast<void*>(&c[at + j]), &word, 8);
        shortOf |= int(bounds[low & 0xFF]) - int(low >> 16 & 0xFF) - 1;
        shortOf |= int(fromBound) - int(low >> 8 & 0xFF) - 1;
      }
    }
    const Words any = reinterpret_cast<Words>(fails);
    return wideFails | unsigned((any[0] | any[1]) != 0) | unsigned(shortOf < 0);
  }

  // Converts the stored connections of every range into `c` and checks
  // them; non-zero when any fails. Without stations every connection fails
  // (the vector checks compare with the station count less one), but all
  // are still converted, so that the fault named is read from what the
  // file holds.
  unsigned ConvertAndCheck(const ConnectionRange* ranges, int count, Connection* c) const {
    unsigned bad = unsigned(stations == 0 && count > 0);
    const int use = std::min(ProcessorLevel(), connectionCheckLevel);
#if defined(__x86_64__)
    if (use == 2)
      return bad | ConvertAndCheckVbmi(stored->partA, stored->partB, ranges, count, bytePositions.data(), stations, c);
#endif
    for (int r = 0; r < count; ++r) bad |= ConvertAndCheck(ranges[r].first, ranges[r].end, ranges[r].fromBound, c, use);
    return bad;
  }

  // Converts (when stored) and checks the connections of every range; on a
  // fault, names the first failing connection of the first range that has
  // one.
  bool Check(const ConnectionRange* ranges, int count, std::string& problem) const {
    const uint16_t* bounds = positions.data();
    Connection* c = n.connections.data();
    unsigned bad = 0;
    if (stored && std::endian::native == std::endian::little) {
      bad = ConvertAndCheck(ranges, count, c);
    } else {
      for (int r = 0; r < count; ++r) {
        const ConnectionRange& range = ranges[r];
        if (stored) {
          const uint8_t* a = stored->partA + 5 * range.first;
          const uint8_t* b = stored->partB + 4 * range.first;
          for (int i = range.first; i < range.end; ++i, a += 5, b += 4) c[i] = Convert(a, b);
        }
        for (int i = range.first; i < range.end; ++i) bad |= Fails(c[i], bounds, stations, range.fromBound);
      }
    }
    if (!bad) return true;
    for (int r = 0; r < count; ++r)
      for (int i = ranges[r].first; i < ranges[r].end; ++i)
        if (Fails(c[i], bounds, stations, ranges[r].fromBound)) return Explain(i, ranges[r].owner, problem);
    return true;
  }
  bool Explain(int i, int owner, std::string& problem) const {
    const Connection& c = n.connections[size_t(i)];
    if (c.toLine.value >= n.lines.size())
      return Refuse(problem, "connection %d leads to line %d, which does not exist", i, c.toLine.value);
    if (c.toIndex >= positions[c.toLine.value])
      return Refuse(problem, "connection %d arrives at position %d of line %d, which has %d", i, c.toIndex,
                    c.toLine.value, positions[c.toLine.value]);
    if (uint16_t(c.fromStation.value) >= stations || uint16_t(c.toStation.value) >= stations)
      return Refuse(problem, "connection %d joins stations %d and %d of %d", i, c.fromStation.value,
                    c.toStation.value, stations);
    return Refuse(problem, "connection %d leaves line %d at position %d, which it does not have", i, owner,
                  c.fromIndex);
  }
};

// Every connection is visited once (again only where the lines' ranges
// overlap): the ones a line owns with that line's position bound for
// fromIndex, the others (gaps and the station links after the last line's
// connections) without it. `positions` holds each line's station count and
// 0 for a line that does not exist, so a missing toLine fails the toIndex
// test too.
bool CheckConnections(Network& n, const StoredConnections* stored, std::string& problem) {
  ConnectionCheck check{n, stored};
  check.stations = uint16_t(n.stationNames.size());
  for (size_t k = 0; k < n.lines.size(); ++k) check.positions[k] = n.lines[k].stationCount;
  for (size_t k = 0; k < check.positions.size(); ++k) {
    check.wide[k] = check.positions[k];
    check.bytePositions[k] = uint8_t(check.positions[k]);
  }
  std::array<ConnectionRange, 2 * kMaxLines + 1> ranges;
  int count = 0;
  auto add = [&](int first, int end, int owner) {
    if (first < end) ranges[size_t(count++)] = {first, end, owner >= 0 ? check.positions[size_t(owner)] : 256u, owner};
  };
  int covered = 0;  // every connection below is in a range
  for (size_t k = 0; k < n.lines.size(); ++k) {
    const Line& line = n.lines[k];
    if (line.connFirst > covered) add(covered, line.connFirst, -1);
    add(line.connFirst, line.connEnd, int(k));
    covered = std::max<int>(covered, line.connEnd);
  }
  add(covered, int(n.connections.size()), -1);
  return check.Check(ranges.data(), count, problem);
}

// Whether every place lies at a station and every place name ends inside
// the pool, eight places a step without a branch each; the walk below names
// the fault.
bool SitesHold(const Network& n, const PoolEnds& ends) {
  using Units = uint16_t __attribute__((vector_size(16)));
  using Words = uint64_t __attribute__((vector_size(16)));
  const uint16_t stations = uint16_t(n.stationNames.size());
  const size_t sites = n.siteStations.size(), names = n.siteNameOffsets.size();
  const uint16_t* at = reinterpret_cast<const uint16_t*>(n.siteStations.data());
  const Units limit = {stations, stations, stations, stations, stations, stations, stations, stations};
  Units fails{};
  size_t i = 0;
  for (; i + 8 <= sites; i += 8) {
    Units v;
    std::memcpy(&v, at + i, 16);
    fails |= reinterpret_cast<Units>(v >= limit);  // a negative number is a large unsigned one
  }
  unsigned rest = 0;
  for (; i < sites; ++i) rest |= unsigned(at[i] >= stations);
  // A name ends when the last terminator of its offset's parity lies at or
  // after it (PoolEnds::Ends; that terminator lies inside the pool); 0xFFFF
  // is no name. In 16-bit lanes: the last terminators are clamped to the
  // largest offset, and a parity without one fails every offset of it.
  auto clamp = [](int64_t last) { return uint16_t(std::clamp<int64_t>(last, 0, 0xFFFF)); };
  auto lanes = [](uint16_t v) { return Units{v, v, v, v, v, v, v, v}; };
  const Units even = lanes(clamp(ends.last[0])), odd = lanes(clamp(ends.last[1]));
  const Units evenNone = lanes(ends.last[0] < 0 ? 0xFFFF : 0), oddNone = lanes(ends.last[1] < 0 ? 0xFFFF : 0);
  const Units none = lanes(0xFFFF), one = lanes(1);
  const uint16_t* offsets = n.siteNameOffsets.data();
  for (i = 0; i + 8 <= names; i += 8) {
    Units o;
    std::memcpy(&o, offsets + i, 16);
    const Units isOdd = reinterpret_cast<Units>((o & one) != 0);
    const Units last = even ^ ((even ^ odd) & isOdd);
    const Units missing = evenNone ^ ((evenNone ^ oddNone) & isOdd);
    fails |= reinterpret_cast<Units>(o != none) & (reinterpret_cast<Units>(o > last) | missing);
  }
  for (; i < names; ++i) rest |= unsigned(offsets[i] != 0xFFFF && !ends.Ends(offsets[i]));
  const Words any = reinterpret_cast<Words>(fails);
  return (any[0] | any[1]) == 0 && rest == 0;
}

bool CheckSites(const Network& n, std::string& problem) {
  const int stations = int(n.stationNames.size());
  const PoolEnds ends(n.siteNamePool.data(), n.siteNamePool.size(), n.textsAreUtf16);
  if (SitesHold(n, ends)) return true;
  for (size_t i = 0; i < n.siteStations.size(); ++i) {
    if (n.siteStations[i] < 0 || n.siteStations[i] >= stations)
      return Refuse(problem, "place of interest %zu lies at station %d of %d", i, n.siteStations[i], stations);
  }
  for (size_t i = 0; i < n.siteNameOffsets.size(); ++i) {
    const uint16_t offset = n.siteNameOffsets[i];
    if (offset != 0xFFFF && !ends.Ends(offset))
      return Refuse(problem, "the name of place of interest %zu is outside the file or has no end", i);
  }
  return true;
}

bool CheckDescription(const Network& n, std::string& problem) {
  size_t length = 0;
  const uint8_t* description = n.properties.bytes.data() + 36;
  if (!MeasureNetworkText(description, description + 2000, TextEncoding{n.textsAreUtf16, false}, length))
    return Refuse(problem, "the network description has no end");
  return true;
}

}  // namespace

bool ValidateNetwork(Network& n, std::string& problem, const StoredConnections* stored) {
  problem.clear();
  if (stored) {
    if (stored->count < 0 || stored->count > kMaxConnections)
      return Refuse(problem, "%d connections, more than the %d a network may hold", stored->count, kMaxConnections);
    n.connections.resize(size_t(stored->count));
  }
  if (!CheckCounts(n, problem)) return false;
  if (n.textPool.empty()) return Refuse(problem, "record 0 (texts) is empty or ends before it starts");
  const PoolEnds poolEnds(n.textPool.data(), n.textPool.size(), n.textsAreUtf16);
  for (int k = 0; k < int(n.lines.size()); ++k)
    if (!CheckLine(n, poolEnds, k, problem)) return false;
  if (!DeriveGroups(n, problem) || !CheckConnections(n, stored, problem) || !CheckSites(n, problem) ||
      !CheckDescription(n, problem))
    return false;
  n.lineCount = int(n.lines.size());
  n.stationCount = int(n.stationNames.size());
  n.connectionCount = int(n.connections.size());
  n.siteCount = int(n.siteStations.size());
  return true;
}

}  // namespace ruvex
