// libFuzzer target: any byte string handed to the network reader and
// loader, from memory or from a file, must be refused cleanly or loaded
// into tables that hold together, and a refused file must leave the loaded
// network as it was, its station names included; every width of the
// connection check gives the same verdict and, for an accepted file, the
// same connections.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "network/network_file.h"
#include "network/network_loader.h"
#include "network/network_summary.h"
#include "texts/texts.h"

using namespace ruvex;

namespace {

void TouchEverything() {
  BuildDerivedTables();
  volatile unsigned sink = 0;
  for (int k = 0; k < net.lineCount; ++k) {
    const Line& line = net.lines[k];
    sink += unsigned(LineName(LineId{uint8_t(k)}).size());
    sink += unsigned(PoolText(line.lowerDirectionOffset).size() + PoolText(line.higherDirectionOffset).size());
    sink += LineColours(LineId{uint8_t(k)}).text;
    for (int i = line.connFirst; i < line.connEnd; ++i) {
      const Connection& c = net.connections[i];
      const Line& to = net.lines[c.toLine.value];
      sink += unsigned(line.stations[c.fromIndex] + to.stations[c.toIndex]);
      sink += unsigned(net.stationNames[c.fromStation.value].size() + net.stationNames[c.toStation.value].size());
    }
  }
  for (int i = 0; i < net.siteCount; ++i) sink += unsigned(net.stationNames[net.siteStations[i]].size());
  // The summary decodes the short name and formats the date only when shown.
  sink += unsigned(NetworkAboutText(net).size());
  (void)sink;
}

// Every other input is loaded from a file, as the program loads networks:
// the loader then keeps the file's buffer and its names may point into it.
const std::string& InputPath() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/ruvex-fuzz-" + std::to_string(::getpid()) + ".pdb";
  }();
  return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned inputs = 0;
  silentMode = true;
  std::optional<NetworkFile> file = NetworkFileFromBytes(data, size);
  if (!file) return 0;
  NetworkHeaderInfo info;
  if (ParseNetworkHeader(*file, info) != kNotNetworkFile && HeaderDateText(info).empty()) std::abort();
  // The connections are converted and checked with plain integers, AVX2 or
  // AVX-512 (where the processor has them): all must give the same verdict.
  std::string verdicts[3];
  for (int level = 0; level < 3; ++level) {
    connectionCheckLevel = level;
    verdicts[level] = CheckNetworkFile(*file);
  }
  connectionCheckLevel = 2;
  if (verdicts[0] != verdicts[1] || verdicts[0] != verdicts[2]) {
    std::fprintf(stderr, "plain: %s\nAVX2: %s\nAVX-512: %s\n", verdicts[0].c_str(), verdicts[1].c_str(),
                 verdicts[2].c_str());
    std::abort();
  }
  // An accepted file's connections come out the same at every width.
  if (verdicts[0].empty()) {
    std::vector<Connection> converted[3];
    for (int level = 0; level < 3; ++level) {
      connectionCheckLevel = level;
      if (!LoadNetworkBytes(*file, u"fuzz.pdb").ok()) std::abort();
      converted[level].assign(net.connections.begin(), net.connections.end());
    }
    connectionCheckLevel = 2;
    for (int level = 1; level < 3; ++level)
      if (converted[level].size() != converted[0].size() ||
          (!converted[0].empty() &&
           std::memcmp(converted[level].data(), converted[0].data(), converted[0].size() * sizeof(Connection)) != 0))
        std::abort();
  }
  const int before = net.lineCount;
  const WideText title = net.networkTitle;
  const StationNameTable names = net.stationNames;
  const bool fromFile = ++inputs % 2 == 0 && WriteInput(data, size);
  const LoadStatus status = fromFile ? LoadNetworkFile(FromUtf8(InputPath())) : LoadNetworkBytes(*file, u"fuzz.pdb");
  if (status.ok()) {
    TouchEverything();
  } else if (net.lineCount != before || net.networkTitle != title || !(net.stationNames == names)) {
    std::abort();  // a refused file changed the loaded network
  }
  return 0;
}
