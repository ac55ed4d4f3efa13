// libFuzzer target: any byte string handed to the network reader and
// loader must be refused cleanly or loaded into tables that hold together,
// and a refused file must leave the loaded network as it was.
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "network/network_file.h"
#include "network/network_loader.h"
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
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  silentMode = true;
  std::optional<NetworkFile> file = NetworkFileFromBytes(data, size);
  if (!file) return 0;
  NetworkHeaderInfo info;
  ParseNetworkHeader(*file, info);
  int before = net.lineCount;
  WideText title = net.networkTitle;
  if (LoadNetworkBytes(*file, u"fuzz.pdb").ok()) {
    TouchEverything();
  } else if (net.lineCount != before || net.networkTitle != title) {
    std::abort();  // a refused file changed the loaded network
  }
  return 0;
}
