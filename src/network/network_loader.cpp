// Loading a network file: every count, offset and index of the file is
// checked before the new tables replace the loaded ones, so a damaged file
// is refused with a message and the loaded network stays as it was.
#include "network/network_loader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "network/network_summary.h"
#include "network/network_text.h"
#include "texts/texts.h"

namespace ruvex {

NetworkViewHooks networkHooks;

namespace {

std::string& Problem() {
  static std::string problem;
  return problem;
}
bool problemShown = false;

void Call(const std::function<void()>& f) {
  if (f) f();
}

// Reads the records of an accepted file into `n`. Returns an empty string
// when the file holds together, else what is wrong.
std::string ReadRecords(const NetworkFile& file, const NetworkHeaderInfo& info, Network& n) {
  const uint8_t* d = file.data();
  const uint64_t size = uint64_t(file.fileSize);
  const uint8_t* fileEnd = d + size;
  char buffer[160];
  auto fits = [&](uint64_t at, uint64_t length) { return at <= size && length <= size - at; };

  n.properties = info.properties;
  n.hasServiceHours = n.properties.serviceHours();
  n.hasColours = n.properties.colours();
  TextEncoding enc = EncodingFromMarker(n.properties.encodingMarker());
  n.textsAreUtf16 = enc.utf16;
  n.namesPadded = enc.padded;
  n.groupState.fill(kGroupOpen);

  // Text pool
  n.textPool.assign(d + info.records[0], d + info.records[1]);
  const uint8_t* pool = n.textPool.data();
  const uint8_t* poolEnd = pool + n.textPool.size();
  TextEncoding textEnc{enc.utf16, false};
  auto poolTextOk = [&](uint32_t offset, bool needsFirstCharacter) {
    size_t length = 0;
    if (offset >= n.textPool.size()) return false;
    if (!MeasureNetworkText(pool + offset, poolEnd, textEnc, length)) return false;
    size_t terminator = enc.utf16 ? 2 : 1;
    return !needsFirstCharacter || length > terminator;
  };
  n.networkTitle = DecodeNetworkText(pool, poolEnd, textEnc);

  // Connections, parts A and B
  const uint32_t r2 = info.records[2], r3 = info.records[3];
  if (!fits(r2, 2)) return "record 2 (connections) is cut short";
  uint16_t connections = ReadU16(d + r2);
  if (connections > kMaxConnections) {
    std::snprintf(buffer, sizeof buffer, "%u connections, more than the %d a network may hold", connections,
                  kMaxConnections);
    return buffer;
  }
  if (!fits(r2 + 2ull, uint64_t(connections) * 5)) return "record 2 (connections) is cut short";
  if (!fits(r3, uint64_t(connections) * 4)) return "record 3 (connection stations) is cut short";
  // Lines
  const uint32_t r4 = info.records[4];
  uint16_t lines = ReadU16(d + r4);
  if (lines == 0) return "the network has no lines";
  if (lines > kMaxLines) {
    std::snprintf(buffer, sizeof buffer, "%u lines, more than the %d a network may hold", lines, kMaxLines);
    return buffer;
  }
  n.lineCount = lines;
  n.lines.resize(lines);
  n.lineNotes.resize(lines);
  n.lineHasNote.assign(lines, false);
  uint64_t cursor = r4 + 2ull;
  for (int k = 0; k < lines; ++k) {
    if (!fits(cursor, kLineHeaderSize)) {
      std::snprintf(buffer, sizeof buffer, "line %d is cut short", k);
      return buffer;
    }
    const uint8_t* h = d + cursor;
    Line& line = n.lines[k];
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
    if (!fits(cursor + kLineHeaderSize, uint64_t(line.stationCount) * 2)) {
      std::snprintf(buffer, sizeof buffer, "the stations of line %d are cut short", k);
      return buffer;
    }
    // One copy, then a byte swap the compiler can vectorise.
    std::memcpy(line.stations.data(), h + kLineHeaderSize, size_t(line.stationCount) * 2);
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t* units = reinterpret_cast<uint16_t*>(line.stations.data());
      for (int j = 0; j < kLineStationCapacity; ++j) units[j] = __builtin_bswap16(units[j]);
    }
    cursor += kLineHeaderSize + 2ull * line.stationCount;

    if (line.connFirst < 0 || line.connFirst > line.connEnd || line.connEnd > connections) {
      std::snprintf(buffer, sizeof buffer, "line %d names connections %d to %d of %u", k, line.connFirst,
                    line.connEnd, connections);
      return buffer;
    }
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
      if (!poolTextOk(t.offset, t.needsFirstCharacter)) {
        std::snprintf(buffer, sizeof buffer, "the %s of line %d (text offset %u) is outside the texts or has no end",
                      t.what, k, t.offset);
        return buffer;
      }
    }
    if (line.noteOffset != 0) {
      n.lineNotes[k] = DecodeNetworkText(pool + line.noteOffset, poolEnd, textEnc);
      n.lineHasNote[k] = true;
    }
  }

  // Groups in order of first appearance
  for (int k = 0; k < lines; ++k) {
    uint16_t g = n.lines[k].groupNameOffset;
    if (g == 0) continue;
    if (std::find(n.groupNameOffsets.begin(), n.groupNameOffsets.begin() + n.groupCount, g) !=
        n.groupNameOffsets.begin() + n.groupCount)
      continue;
    if (n.groupCount == kMaxGroups) {
      std::snprintf(buffer, sizeof buffer, "more than %d line groups", kMaxGroups);
      return buffer;
    }
    n.groupNameOffsets[n.groupCount++] = g;
  }

  // Stations
  const uint32_t r5 = info.records[5];
  if (!fits(r5, 2)) return "record 5 (stations) is cut short";
  int16_t stations = ReadI16(d + r5);
  if (stations < 0 || stations > kMaxStations) {
    std::snprintf(buffer, sizeof buffer, "%d stations, outside the 0 to %d a network may hold", stations,
                  kMaxStations);
    return buffer;
  }
  n.stationCount = stations;
  n.stationNames.resize(stations);
  n.stationNameBytes.resize(stations);
  const uint8_t* p = d + r5 + 2;
  for (int s = 0; s < stations; ++s) {
    size_t length = 0;
    if (!MeasureNetworkText(p, fileEnd, enc, length)) {
      std::snprintf(buffer, sizeof buffer, "the name of station %d has no end", s);
      return buffer;
    }
    n.stationNameBytes[s] = int32_t(length);
    n.stationNames[s] = DecodeMeasuredText(p, length, enc);
    p += length;
  }
  // Connections, decoded and checked in one pass: each must name a real
  // line, a position on it and real stations (the search indexes by them).
  std::array<uint8_t, kMaxLines> positions{};
  for (int k = 0; k < lines; ++k) positions[k] = n.lines[k].stationCount;
  n.connectionCount = connections;
  n.connections.resize(connections);
  for (int i = 0; i < connections; ++i) {
    const uint8_t* a = d + r2 + 2 + 5 * i;
    const uint8_t* b = d + r3 + 4 * i;
    Connection& c = n.connections[i];
    c.toLine = LineId{a[1]};
    c.fromIndex = a[2];
    c.toIndex = a[3];
    c.walkTime = a[4];
    c.fromStation = StationId{ReadI16(b)};
    c.toStation = StationId{ReadI16(b + 2)};
    if (c.toLine.value >= lines) {
      std::snprintf(buffer, sizeof buffer, "connection %d leads to line %d, which does not exist", i, c.toLine.value);
      return buffer;
    }
    if (c.toIndex >= positions[c.toLine.value]) {
      std::snprintf(buffer, sizeof buffer, "connection %d arrives at position %d of line %d, which has %d", i,
                    c.toIndex, c.toLine.value, positions[c.toLine.value]);
      return buffer;
    }
    if (uint16_t(c.fromStation.value) >= uint16_t(stations) || uint16_t(c.toStation.value) >= uint16_t(stations)) {
      std::snprintf(buffer, sizeof buffer, "connection %d joins stations %d and %d of %d", i, c.fromStation.value,
                    c.toStation.value, stations);
      return buffer;
    }
  }
  for (int k = 0; k < lines; ++k) {
    const Line& line = n.lines[k];
    for (int i = line.connFirst; i < line.connEnd; ++i) {
      if (n.connections[i].fromIndex >= line.stationCount) {
        std::snprintf(buffer, sizeof buffer, "connection %d leaves line %d at position %d, which it does not have", i,
                      k, n.connections[i].fromIndex);
        return buffer;
      }
    }
  }

  // Places of interest
  const uint32_t r6 = info.records[6];
  int16_t sites = ReadI16(d + r6);
  if (sites < 0) return "the count of places of interest is negative";
  if (!fits(r6 + 2ull, uint64_t(sites) * 2)) return "record 6 (places of interest) is cut short";
  n.siteCount = sites;
  n.siteStations.resize(sites);
  for (int i = 0; i < sites; ++i) {
    n.siteStations[i] = ReadI16(d + r6 + 2 + 2 * i);
    if (n.siteStations[i] < 0 || n.siteStations[i] >= stations) {
      std::snprintf(buffer, sizeof buffer, "place of interest %d lies at station %d of %d", i, n.siteStations[i],
                    stations);
      return buffer;
    }
  }
  n.siteNames.assign(sites, std::nullopt);
  uint64_t namesAt = r6 + 2ull + 2ull * sites;
  if (sites > 0 && namesAt < size) {
    if (!fits(namesAt, uint64_t(sites) * 2)) return "the name offsets of the places of interest are cut short";
    n.siteNameOffsets.resize(sites);
    const uint8_t* names = d + namesAt + 2ull * sites;
    for (int i = 0; i < sites; ++i) {
      uint16_t offset = ReadU16(d + namesAt + 2 * i);
      n.siteNameOffsets[i] = offset;
      if (offset == 0xFFFF) continue;
      size_t length = 0;
      if (names + offset >= fileEnd || !MeasureNetworkText(names + offset, fileEnd, textEnc, length)) {
        std::snprintf(buffer, sizeof buffer, "the name of place of interest %d is outside the file or has no end", i);
        return buffer;
      }
      n.siteNames[i] = DecodeNetworkText(names + offset, fileEnd, textEnc);
    }
  }

  // The description must end inside the properties block.
  size_t descriptionLength = 0;
  const uint8_t* description = n.properties.bytes.data() + 36;
  if (!MeasureNetworkText(description, description + 2000, textEnc, descriptionLength))
    return "the network description has no end";
  return {};
}

}  // namespace

const std::string& LastLoadProblem() { return Problem(); }
bool LastLoadProblemShown() { return problemShown; }

std::string CheckNetworkFile(const NetworkFile& file) {
  NetworkHeaderInfo info;
  HeaderStatus status = ParseNetworkHeader(file, info);
  if (status == kTooOld) return "the file format is too old";
  if (status == kTooNew) return "the file format is too new";
  Network scratch;
  std::string problem = status == kAccepted ? ReadRecords(file, info, scratch) : info.problem;
  if (status != kAccepted && problem.empty()) problem = "not a network file";
  return problem;
}

int LoadNetworkBytes(MainDialog* /*dialog*/, const NetworkFile& file, WideView path) {
  NetworkHeaderInfo info;
  HeaderStatus status = ParseNetworkHeader(file, info);
  Problem().clear();
  problemShown = false;
  if (status == kTooOld || status == kTooNew) {
    Problem() = status == kTooOld ? "the file format is too old" : "the file format is too new";
    return 1;
  }
  Network fresh;
  std::string problem = status == kAccepted ? ReadRecords(file, info, fresh) : info.problem;
  if (status != kAccepted && problem.empty()) problem = "not a network file";
  if (!problem.empty()) {
    Problem() = problem;
    WideText format = u"The network file [%s] is damaged: " + FromUtf8(problem);
    ShowError(0, format, path);
    problemShown = true;
    return 1;
  }
  fresh.version = info.version;
  fresh.dateText = info.dateText;
  fresh.encodingName = info.encodingName;
  fresh.shortName = info.shortName;
  fresh.networkDate = info.date;
  fresh.currentNetworkPath = WideText(path);
  fresh.networkInfo = BuildNetworkInfo(fresh, info.hasGroups != 0);

  CloseNetwork();
  net = std::move(fresh);
  if (networkHooks.setSummaryStatics) {
    networkHooks.setSummaryStatics(FromUtf8(std::to_string(net.properties.announcedLines())),
                                   FromUtf8(std::to_string(net.properties.announcedStations())),
                                   FromUtf8(std::to_string(net.siteCount)), net.dateText);
  }
  return 0;
}

int LoadNetworkFile(MainDialog* dialog, WideView path) {
  bool reported = false;
  std::string refusal;
  std::optional<NetworkFile> file = ReadNetworkFile(path, &reported, &refusal);
  if (!file) {
    Problem() = reported ? "the file could not be read" : !refusal.empty() ? refusal : "not a network file";
    problemShown = reported;
    return 1;
  }
  return LoadNetworkBytes(dialog, *file, path);
}

void BuildDerivedTables(MainDialog* /*dialog*/) {
  net.stationTreeItem.assign(size_t(net.stationCount), 0);
  net.lineNumberCount = net.lineCount > 0 ? net.lines[net.lineCount - 1].lineNumber + 1 : 0;
  if (networkHooks.storedDayHour && networkHooks.setSelectedHour)
    networkHooks.setSelectedHour(uint8_t(networkHooks.storedDayHour() >> 3));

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
  net.networkAbout = net.networkDescription + net.networkInfo;
  net.lineStates.assign(size_t(net.lineCount), kLineOpen);
  net.stationSiteMark.assign(size_t(net.stationCount), 0);
  for (int16_t s : net.siteStations) net.stationSiteMark[s] = 16;
  Call(networkHooks.resetContactStations);
}

int OpenNetwork(MainDialog* dialog, WideView pathGiven, bool emptyFields) {
  // A copy: callers pass net.currentNetworkPath itself, which the load replaces.
  const WideText path(pathGiven);
  WideText previous = net.currentNetworkPath;
  Call(networkHooks.beginWait);
  if (LoadNetworkFile(dialog, path) != 0) {
    Call(networkHooks.endWait);
    return 1;
  }
  Call(networkHooks.redrawMainDialog);
  BuildDerivedTables(dialog);
  net.currentNetworkPath = path;
  if (networkHooks.resetStationFields) networkHooks.resetStationFields(emptyFields);
  Call(networkHooks.buildLineImages);
  if (path != previous) Call(networkHooks.clearRoute);
  Call(networkHooks.refreshMainTexts);
  Call(networkHooks.endWait);
  return 0;
}

void CloseNetwork() {
  Call(networkHooks.resetCurrentLine);
  WideText path = net.currentNetworkPath;  // the path stays remembered for the settings
  ResetNetwork();
  net.currentNetworkPath = path;
}

void FillStationTree(MainDialog* /*dialog*/, StationTreeSink& tree) {
  tree.SetRedraw(false);
  tree.RemoveAll();
  net.stationTreeItem.assign(size_t(net.stationCount), 0);
  for (int s = 0; s < net.stationCount; ++s) {
    uint32_t mark = uint32_t(net.stationSiteMark[s]);
    net.stationTreeItem[s] = tree.InsertRoot(net.stationNames[s], mark, mark);
  }
  tree.SetRedraw(true);
}

}  // namespace ruvex
