// Loading a network file: one reader per record turns the file's bytes into
// a new set of tables, ValidateNetwork checks them as a whole, and only then
// do they replace the loaded ones, so a damaged file is refused with a
// message and the loaded network stays as it was. The tables are built in
// the storage of the network loaded before the current one, so a reload
// allocates almost nothing.
#include "network/network_loader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "network/network_summary.h"
#include "network/network_text.h"
#include "network/service.h"
#include "platform/cpu_features.h"

namespace ruvex {

NetworkViewHooks networkHooks;
LoadPhaseTimes loadPhaseTimes;

namespace {

// The loader's own state: two read buffers, the one the loaded network's
// station names may point into and the one the next read fills (so a
// refused file leaves the loaded network's names as they were); the
// network whose storage the next load fills; and the last refusal.
struct LoaderState {
  NetworkFile files[2];
  int loadedFile = 0;  // the buffer that belongs to `net`
  Network spare;
  std::string lastProblem;
};
LoaderState loader;

void Call(const std::function<void()>& f) {
  if (f) f();
}

// Empties `n` for a load into it. The tables, the station names' block
// among them, keep their storage.
void PrepareForReuse(Network& n) {
  Network blank;
  blank.lines = std::move(n.lines);
  blank.stationNames = std::move(n.stationNames);
  blank.stationNameBytes = std::move(n.stationNameBytes);
  blank.stationSiteMark = std::move(n.stationSiteMark);
  blank.stationTreeItem = std::move(n.stationTreeItem);
  blank.connections = std::move(n.connections);
  blank.siteStations = std::move(n.siteStations);
  blank.siteNameOffsets = std::move(n.siteNameOffsets);
  blank.siteNamePool = std::move(n.siteNamePool);
  blank.textPool = std::move(n.textPool);
  blank.lineStates = std::move(n.lineStates);
  n = std::move(blank);
  n.stationSiteMark.clear();
  n.stationTreeItem.clear();
  n.siteNameOffsets.clear();
  n.siteNamePool.clear();
  n.lineStates.clear();
}

// A reader of one accepted file's records into `n`. Each Read* function
// reads one record; a record that reaches past the end of the file is
// refused with `problem` set.
struct RecordReader {
  const uint8_t* d;
  uint64_t size;
  const NetworkHeaderInfo& info;
  Network& n;
  bool bufferStays;  // the file's buffer lives as long as `n`: tables may point into it
  std::string problem;

  bool Fits(uint64_t at, uint64_t length) const { return at <= size && length <= size - at; }
  template <class... Args>
  bool Refuse(const char* format, Args... args) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, args...);
    problem = buffer;
    return false;
  }
  TextEncoding NameEncoding() const { return TextEncoding{n.textsAreUtf16, n.namesPadded}; }
  TextEncoding TextEnc() const { return TextEncoding{n.textsAreUtf16, false}; }
};

// Record 1: the properties and the flags they set.
void ReadProperties(RecordReader& r) {
  Network& n = r.n;
  n.properties = r.info.properties;
  n.hasServiceHours = n.properties.serviceHours();
  n.hasColours = n.properties.colours();
  const TextEncoding enc = EncodingFromMarker(n.properties.encodingMarker());
  n.textsAreUtf16 = enc.utf16;
  n.namesPadded = enc.padded;
  n.groupState.fill(kGroupOpen);
}

// Record 0: the text pool, its first text the title; read in place when
// the buffer stays with the network.
void ReadTextPool(RecordReader& r) {
  Network& n = r.n;
  const uint8_t* first = r.d + r.info.records[0];
  const uint8_t* last = r.d + r.info.records[1];
  if (r.bufferStays)
    n.textPool.View(first, size_t(last - first));
  else
    n.textPool.assign(first, last);
  n.networkTitle = DecodeNetworkText(n.textPool.data(), n.textPool.data() + n.textPool.size(), r.TextEnc());
}

// Records 2 and 3: parts A and B of the connections. Only their extent is
// checked here; ValidateNetwork converts and checks them in one pass.
bool ReadConnections(RecordReader& r, StoredConnections& stored) {
  const uint32_t r2 = r.info.records[2], r3 = r.info.records[3];
  if (!r.Fits(r2, 2)) return r.Refuse("record 2 (connections) is cut short");
  const uint16_t count = ReadU16(r.d + r2);
  if (count > kMaxConnections)
    return r.Refuse("%u connections, more than the %d a network may hold", unsigned(count), kMaxConnections);
  if (!r.Fits(r2 + 2ull, uint64_t(count) * 5)) return r.Refuse("record 2 (connections) is cut short");
  if (!r.Fits(r3, uint64_t(count) * 4)) return r.Refuse("record 3 (connection stations) is cut short");
  stored = StoredConnections{r.d + r2 + 2, r.d + r3, count};
  return true;
}

#if defined(__x86_64__)
__attribute__((target("avx512f,avx512bw"))) inline __m512i SwapBytePairs(__m512i v) {
  const __m512i swap = _mm512_set_epi64(0x0e0f0c0d0a0b0809ll, 0x0607040502030001ll, 0x0e0f0c0d0a0b0809ll,
                                        0x0607040502030001ll, 0x0e0f0c0d0a0b0809ll, 0x0607040502030001ll,
                                        0x0e0f0c0d0a0b0809ll, 0x0607040502030001ll);
  return _mm512_shuffle_epi8(v, swap);
}

// The big-endian station numbers at `from` into `to` in host order, 32 at a
// time: `count` rounded up to 32 are read and written.
__attribute__((target("avx512f,avx512bw"))) void SwapStationsWide(const uint8_t* from, int count, int16_t* to) {
  for (int j = 0; j < count; j += 32) _mm512_storeu_si512(to + j, SwapBytePairs(_mm512_loadu_si512(from + 2 * j)));
}

// The same for exactly `count` numbers, the last step under a mask.
__attribute__((target("avx512f,avx512bw"))) void SwapNumbersWide(const uint8_t* from, size_t count, uint16_t* to) {
  size_t j = 0;
  for (; j + 32 <= count; j += 32) _mm512_storeu_si512(to + j, SwapBytePairs(_mm512_loadu_si512(from + 2 * j)));
  if (j < count) {
    const __mmask32 rest = __mmask32((1ull << (count - j)) - 1);
    _mm512_mask_storeu_epi16(to + j, rest, SwapBytePairs(_mm512_maskz_loadu_epi16(rest, from + 2 * j)));
  }
}
#endif

// `count` big-endian 16-bit numbers at `from` into `to` in host order.
void SwapNumbers(const uint8_t* from, size_t count, uint16_t* to) {
#if defined(__x86_64__)
  static const bool wide = ProcessorFeatures().avx512bw;
  if (wide) {
    SwapNumbersWide(from, count, to);
    return;
  }
#endif
  size_t j = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using Units = uint16_t __attribute__((vector_size(16)));
    for (; j + 8 <= count; j += 8) {
      Units v;
      std::memcpy(&v, from + 2 * j, 16);
      v = (v << 8) | (v >> 8);
      std::memcpy(to + j, &v, 16);
    }
  }
  for (; j < count; ++j) to[j] = ReadU16(from + 2 * j);
}

#if defined(__x86_64__)
// A line record is laid out as Line holds it: the header's 46 bytes are
// Line's first ones and the stations follow at the same offset, so only
// the 16-bit fields need their bytes swapped and the kind its letter
// converted.
static_assert(offsetof(Line, nameOffset) == 0 && offsetof(Line, groupNameOffset) == 8 && offsetof(Line, kind) == 10 &&
              offsetof(Line, lineNumber) == 11 && offsetof(Line, waitTime) == 13 &&
              offsetof(Line, serviceMask) == 14 && offsetof(Line, stationCount) == 38 &&
              offsetof(Line, blue) == 41 && offsetof(Line, connFirst) == 42 && offsetof(Line, connEnd) == 44 &&
              offsetof(Line, stations) == kLineHeaderSize && std::is_trivially_copyable_v<Line>);
// The byte order of the record's first 64 bytes in Line: pairs swapped at
// bytes 0 to 9 (the text offsets) and from 42 on (the connection range and
// the first stations), the byte fields between kept. Each index stays in
// its 16-byte lane, as one byte shuffle takes it.
struct LineHeaderOrder {
  alignas(64) uint8_t bytes[64];
  constexpr LineHeaderOrder() : bytes{} {
    for (int i = 0; i < 64; ++i) bytes[i] = uint8_t((i < 10 || i >= 42 ? i ^ 1 : i) & 15);
  }
};

// The line record at `h` into `line` with AVX-512: the header and the
// first nine stations in one shuffle, the other stations 32 at a time; the
// loads reach at most 62 bytes past the record, into the file buffer's
// spare bytes, and the tail is then cleared.
__attribute__((target("avx512f,avx512bw"))) void ReadLineWide(const uint8_t* h, Line& line) {
  static constexpr LineHeaderOrder kOrder;
  const __m512i record = _mm512_loadu_si512(h);
  _mm512_storeu_si512(static_cast<void*>(&line), _mm512_shuffle_epi8(record, _mm512_load_si512(kOrder.bytes)));
  line.kind = LineKindFromByte(h[10]);
  const int count = h[38];
  constexpr int kFirst = (64 - kLineHeaderSize) / 2;
  static_assert(kLineStationCapacity >= kFirst + 256 && kPropertiesSize >= 64 + 62);
  if (count > kFirst) SwapStationsWide(h + 64, count - kFirst, line.stations.data() + kFirst);
  // The tail cleared 32 numbers a store, the last under a mask.
  int16_t* tail = line.stations.data() + count;
  const int rest = kLineStationCapacity - count;
  for (int j = 0; j < rest; j += 32)
    _mm512_mask_storeu_epi16(tail + j, rest - j >= 32 ? ~__mmask32(0) : __mmask32((1u << (rest - j)) - 1),
                             _mm512_setzero_si512());
}
#endif

// One line header and its station list at `h`; `h` is inside the file.
void ReadLine(const uint8_t* h, Line& line) {
#if defined(__x86_64__)
  static const bool whole = ProcessorFeatures().avx512bw;
  if (whole) {
    ReadLineWide(h, line);
    return;
  }
#endif
  line.nameOffset = ReadU16(h);
  line.lowerDirectionOffset = ReadU16(h + 2);
  line.higherDirectionOffset = ReadU16(h + 4);
  line.noteOffset = ReadU16(h + 6);
  line.groupNameOffset = ReadU16(h + 8);
  line.kind = LineKindFromByte(h[10]);
  line.lineNumber = h[11];
  line.rideTime = h[12];
  line.waitTime = h[13];
  std::memcpy(line.serviceMask.data(), h + 14, 24);
  line.stationCount = h[38];
  line.red = h[39];
  line.green = h[40];
  line.blue = h[41];
  line.connFirst = ReadI16(h + 42);
  line.connEnd = ReadI16(h + 44);
  // Copied and swapped eight numbers at a time. The last step may read up
  // to 14 bytes past the list: the file buffer's spare bytes cover that,
  // and the block has room for the rounded-up count; the tail is then
  // cleared.
  static_assert(kLineStationCapacity >= 256 && kPropertiesSize >= 64);
  const int count = line.stationCount;
  const uint8_t* from = h + kLineHeaderSize;
  using Units = uint16_t __attribute__((vector_size(16)));
  for (int j = 0; j < count; j += 8) {
    Units v;
    std::memcpy(&v, from + 2 * j, 16);
    if constexpr (std::endian::native == std::endian::little) v = (v << 8) | (v >> 8);
    std::memcpy(line.stations.data() + j, &v, 16);
  }
  std::fill(line.stations.begin() + count, line.stations.end(), int16_t(0));
}

// Record 4: the line records, each header followed by its stations.
bool ReadLines(RecordReader& r) {
  const uint32_t r4 = r.info.records[4];
  const uint16_t count = ReadU16(r.d + r4);
  if (count == 0) return r.Refuse("the network has no lines");
  if (count > kMaxLines) return r.Refuse("%u lines, more than the %d a network may hold", unsigned(count), kMaxLines);
  r.n.lines.resize(count);
  uint64_t cursor = r4 + 2ull;
  for (int k = 0; k < count; ++k) {
    if (!r.Fits(cursor, kLineHeaderSize)) return r.Refuse("line %d is cut short", k);
    const uint8_t stations = r.d[cursor + 38];
    if (!r.Fits(cursor + kLineHeaderSize, uint64_t(stations) * 2))
      return r.Refuse("the stations of line %d are cut short", k);
    ReadLine(r.d + cursor, r.n.lines[size_t(k)]);
    cursor += kLineHeaderSize + 2ull * stations;
  }
  return true;
}

// The byte length of each UTF-16 name from where the names start, eight
// at a time.
void NameBytesFromStarts(const uint32_t* starts, size_t count, int32_t* bytes) {
  using Words = uint32_t __attribute__((vector_size(32)));
  size_t s = 0;
  for (; s + 8 <= count; s += 8) {
    Words first, next;
    std::memcpy(&first, starts + s, 32);
    std::memcpy(&next, starts + s + 1, 32);
    const Words length = (next - first) * 2;
    std::memcpy(bytes + s, &length, 32);
  }
  for (; s < count; ++s) bytes[s] = int32_t(2 * (starts[s + 1] - starts[s]));
}

// Record 5: the station names, into the names' one block. UTF-16 names
// are the block already (their terminators are its separators): one scan
// finds where each name ends, which is where the next one starts, and the
// table points at them when the buffer stays with the network and they lie
// at an even address, else they are copied whole. Narrow names are
// measured, then decoded one by one.
bool ReadStations(RecordReader& r) {
  const uint32_t r5 = r.info.records[5];
  if (!r.Fits(r5, 2)) return r.Refuse("record 5 (stations) is cut short");
  const int16_t count = ReadI16(r.d + r5);
  if (count < 0 || count > kMaxStations)
    return r.Refuse("%d stations, outside the 0 to %d a network may hold", count, kMaxStations);
  Network& n = r.n;
  n.stationNameBytes.resize(size_t(count));
  if (count == 0) {
    n.stationNames.clear();
    return true;
  }
  const TextEncoding enc = r.NameEncoding();
  const uint8_t* p = r.d + r5 + 2;
  const uint8_t* end = r.d + r.size;
  std::vector<uint32_t>& starts = n.stationNames.Starts();
  starts.resize(size_t(count) + 1);
  if (enc.utf16) {
    starts[0] = 0;
    const size_t found = FindUtf16TextEnds(p, end, size_t(count), starts.data() + 1);
    if (found < size_t(count)) return r.Refuse("the name of station %d has no end", int(found));
    NameBytesFromStarts(starts.data(), size_t(count), n.stationNameBytes.data());
    const uint32_t units = starts[size_t(count)];
    if constexpr (std::endian::native == std::endian::little) {
      if (r.bufferStays && reinterpret_cast<uintptr_t>(p) % alignof(char16_t) == 0) {
        n.stationNames.ViewUnits(reinterpret_cast<const char16_t*>(p));
        return true;
      }
    }
    std::vector<char16_t>& own = n.stationNames.OwnUnits();
    own.resize(units);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(own.data(), p, size_t(units) * 2);
    } else {
      for (uint32_t i = 0; i < units; ++i) own[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
    }
    return true;
  }
  const size_t measured = MeasureNetworkTexts(p, end, enc, size_t(count), n.stationNameBytes.data());
  if (measured < size_t(count)) return r.Refuse("the name of station %d has no end", int(measured));
  std::vector<char16_t>& units = n.stationNames.OwnUnits();
  units.clear();
  for (int s = 0; s < count; ++s) {
    const size_t length = size_t(n.stationNameBytes[size_t(s)]);
    starts[size_t(s)] = uint32_t(units.size());
    const WideText name = DecodeMeasuredText(p, length, enc);
    units.insert(units.end(), name.begin(), name.end());
    units.push_back(u'\0');
    p += length;
  }
  starts[size_t(count)] = uint32_t(units.size());
  return true;
}

// Record 6: the places of interest, then, when the file goes on, their
// name offsets and the name pool those count from (to the end of the file;
// ValidateNetwork checks the names), read in place when the buffer stays.
bool ReadSites(RecordReader& r) {
  const uint32_t r6 = r.info.records[6];
  const int16_t count = ReadI16(r.d + r6);
  if (count < 0) return r.Refuse("the count of places of interest is negative");
  if (!r.Fits(r6 + 2ull, uint64_t(count) * 2)) return r.Refuse("record 6 (places of interest) is cut short");
  Network& n = r.n;
  n.siteStations.resize(size_t(count));
  SwapNumbers(r.d + r6 + 2, size_t(count), reinterpret_cast<uint16_t*>(n.siteStations.data()));
  const uint64_t namesAt = r6 + 2ull + 2ull * uint64_t(count);
  if (count == 0 || namesAt >= r.size) return true;
  if (!r.Fits(namesAt, uint64_t(count) * 2)) return r.Refuse("the name offsets of the places of interest are cut short");
  n.siteNameOffsets.resize(size_t(count));
  SwapNumbers(r.d + namesAt, size_t(count), n.siteNameOffsets.data());
  const uint8_t* pool = r.d + namesAt + 2ull * uint64_t(count);
  if (r.bufferStays)
    n.siteNamePool.View(pool, size_t(r.d + r.size - pool));
  else
    n.siteNamePool.assign(pool, r.d + r.size);
  return true;
}

// The records of an accepted file into `n`, the connections left in
// `stored` for ValidateNetwork; empty when they could all be read, else what
// is wrong.
std::string ReadRecords(const NetworkFile& file, const NetworkHeaderInfo& info, Network& n,
                        StoredConnections& stored, bool bufferStays) {
  RecordReader r{file.data(), uint64_t(file.fileSize), info, n, bufferStays, {}};
  ReadProperties(r);
  ReadTextPool(r);
  if (ReadConnections(r, stored) && ReadLines(r) && ReadStations(r)) ReadSites(r);
  return r.problem;
}

LoadStatus Refused(LoadResult result, std::string problem, WideText message) {
  loader.lastProblem = problem;
  return LoadStatus{result, std::move(problem), std::move(message)};
}

}  // namespace

const std::string& LastLoadProblem() { return loader.lastProblem; }

std::string CheckNetworkFile(const NetworkFile& file) {
  NetworkHeaderInfo info;
  HeaderStatus status = ParseNetworkHeader(file, info);
  if (status == kTooOld) return "the file format is too old";
  if (status == kTooNew) return "the file format is too new";
  if (status != kAccepted) return info.problem.empty() ? "not a network file" : info.problem;
  Network scratch;
  StoredConnections stored;
  std::string problem = ReadRecords(file, info, scratch, stored, true);
  if (problem.empty()) ValidateNetwork(scratch, problem, &stored);
  return problem;
}

namespace {

// The load proper; `bufferStays` when `file` is the loader's own buffer,
// which then stays with the network.
LoadStatus LoadFrom(const NetworkFile& file, WideView path, bool bufferStays) {
  ++loadPhaseTimes.loads;
  loader.lastProblem.clear();
  NetworkHeaderInfo info;
  HeaderStatus status;
  {
    LoadPhaseTimer timer(loadPhaseTimes.header);
    status = ParseNetworkHeader(file, info);
  }
  if (status == kTooOld) return Refused(LoadResult::kTooOld, "the file format is too old", {});
  if (status == kTooNew) return Refused(LoadResult::kTooNew, "the file format is too new", {});
  Network& fresh = loader.spare;
  StoredConnections stored;
  std::string problem;
  if (status != kAccepted) {
    problem = info.problem.empty() ? "not a network file" : info.problem;
  } else {
    {
      LoadPhaseTimer timer(loadPhaseTimes.records);
      PrepareForReuse(fresh);
      problem = ReadRecords(file, info, fresh, stored, bufferStays);
    }
    if (problem.empty()) {
      LoadPhaseTimer timer(loadPhaseTimes.validate);
      ValidateNetwork(fresh, problem, &stored);
    }
  }
  if (!problem.empty())
    return Refused(LoadResult::kDamaged, problem, u"The network file [%s] is damaged: " + FromUtf8(problem));

  LoadPhaseTimer timer(loadPhaseTimes.summary);
  fresh.version = info.version;
  fresh.encodingName = info.encodingName;
  fresh.shortName = info.shortName;
  fresh.networkDate = info.date;
  fresh.hasGroups = info.hasGroups != 0;
  fresh.currentNetworkPath = WideText(path);
  // The replaced network's storage is the next load's.
  Call(networkHooks.resetCurrentLine);
  std::swap(net, fresh);
  if (networkHooks.setSummaryStatics) {
    networkHooks.setSummaryStatics(FromUtf8(std::to_string(net.properties.announcedLines())),
                                   FromUtf8(std::to_string(net.properties.announcedStations())),
                                   FromUtf8(std::to_string(net.siteCount)), net.networkDate);
  }
  return {};
}

}  // namespace

LoadStatus LoadNetworkBytes(const NetworkFile& file, WideView path) { return LoadFrom(file, path, false); }

LoadStatus LoadNetworkFile(WideView path) {
  LoadStatus status;
  bool read;
  {
    LoadPhaseTimer timer(loadPhaseTimes.read);
    read = ReadNetworkFileInto(path, loader.files[1 - loader.loadedFile], status);
  }
  if (!read) {
    loader.lastProblem = status.problem;
    return status;
  }
  status = LoadFrom(loader.files[1 - loader.loadedFile], path, true);
  if (status.ok()) loader.loadedFile = 1 - loader.loadedFile;
  return status;
}

void BuildDerivedTables() {
  // The station tree's handles are filled with the tree; until then the
  // table is empty, so a load does not clear one handle per station.
  net.stationTreeItem.clear();
  net.lineNumberCount = net.lineCount > 0 ? net.lines[net.lineCount - 1].lineNumber + 1 : 0;
  if (networkHooks.storedDayHour) selectedHour = uint8_t(networkHooks.storedDayHour() >> 3);

  // Room for the longest station list of one public line (its branches
  // listed one after the other with a separator row) or of the sites.
  int capacity = net.siteCount, sum = 0;
  for (int k = 0; k < net.lineCount; ++k) {
    const Line& line = net.lines[k];
    if (line.stationCount > 1) {
      if (k > 0 && line.lineNumber == net.lines[k - 1].lineNumber)
        sum += line.stationCount + 1;
      else
        sum = line.stationCount;
    }
    capacity = std::max(capacity, sum);
  }
  net.stationListCapacity = capacity;

  net.networkDescription = BuildNetworkDescription(net);
  net.lineStates.assign(size_t(net.lineCount), kLineOpen);
  net.stationSiteMark.assign(size_t(net.stationCount), 0);
  for (int16_t s : net.siteStations) net.stationSiteMark[s] = 16;
  Call(networkHooks.resetContactStations);
}

LoadStatus OpenNetwork(WideView pathGiven, bool emptyFields) {
  // A copy: callers pass net.currentNetworkPath itself, which the load replaces.
  const WideText path(pathGiven);
  WideText previous = net.currentNetworkPath;
  Call(networkHooks.beginWait);
  LoadStatus status = LoadNetworkFile(path);
  if (!status.ok()) {
    Call(networkHooks.endWait);
    return status;
  }
  Call(networkHooks.redrawMainDialog);
  BuildDerivedTables();
  net.currentNetworkPath = path;
  if (networkHooks.resetStationFields) networkHooks.resetStationFields(emptyFields);
  Call(networkHooks.buildLineImages);
  if (path != previous) Call(networkHooks.clearRoute);
  Call(networkHooks.refreshMainTexts);
  Call(networkHooks.endWait);
  return status;
}

void CloseNetwork() {
  Call(networkHooks.resetCurrentLine);
  WideText path = net.currentNetworkPath;  // the path stays remembered for the settings
  ResetNetwork();
  net.currentNetworkPath = path;
  loader.spare = Network{};
  loader.files[0] = NetworkFile{};
  loader.files[1] = NetworkFile{};
}

void FillStationTree(StationTreeSink& tree) {
  tree.SetRedraw(false);
  tree.RemoveAll();
  net.stationTreeItem.assign(size_t(net.stationCount), 0);
  for (int s = 0; s < net.stationCount; ++s) {
    uint32_t mark = uint32_t(net.stationSiteMark[s]);
    net.stationTreeItem[s] = tree.InsertRoot(WideText(net.stationNames[size_t(s)]), mark, mark);
  }
  tree.SetRedraw(true);
}

}  // namespace ruvex
