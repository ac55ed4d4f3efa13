// The browsing views on damaged networks: a small network file with a few
// of its bytes changed at random, loaded when the loader takes it, then
// every view built from it. Each row must name an image its list has and
// the details stay within their table. RUVEX_BROWSE_MUTATIONS sets how many
// damaged files are tried (default 400), RUVEX_BROWSE_SEED the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "../network/fixture.h"
#include "browse/browse_state.h"
#include "browse/line_stations.h"
#include "browse/lines_browser.h"
#include "browse/places.h"
#include "browse/station_details.h"
#include "network/network.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "network/service.h"
#include "route/route_search.h"
#include "stations/line_images.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

constexpr const char* kNetwork = R"toml(
[network]
title = "Damaged"

[[group]]
name = "Metro"
icon = 0

[[line]]
name = "M"
group = "Metro"
ride = "1m"
colour = "#C81E28"
note = "Note"
stations = ["A", "B", "C", "D"]

[[line]]
id = "P-out"
name = "P"
kind = "outward"
ride = "1m"
stations = ["A", "B", "C"]

[[line]]
id = "P-back"
name = "P"
kind = "return"
ride = "1m"
stations = ["C", "E", "A"]

[[line]]
name = "N"
ride = "1m"
service = ["Mon-Sun 0-4"]
stations = ["E", "F"]

[[link]]
from = "F"
to = "B"
walk = "2m"

[[site]]
station = "B"
name = "Museum;Free"

[[site]]
station = "F"
)toml";

int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

void ExpectImagesIn(const std::vector<ListRow>& rows, int count, const std::string& what) {
  for (const ListRow& row : rows) EXPECT_TRUE(row.image >= 0 && row.image < count) << what << ": image " << row.image;
}

TEST(BrowseDamagedNetworks, EveryViewOfALoadedNetworkStaysInItsTables) {
  const std::vector<uint8_t> good = fixture::BuildFixture(kNetwork);
  ASSERT_FALSE(good.empty());
  const int mutations = EnvOr("RUVEX_BROWSE_MUTATIONS", 400);
  std::mt19937 rng(uint32_t(EnvOr("RUVEX_BROWSE_SEED", 16)));
  silentMode = true;
  int loaded = 0;
  for (int m = 0; m < mutations; ++m) {
    std::vector<uint8_t> bytes = good;
    std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), count(1, 4);
    for (int k = count(rng); k > 0; --k) bytes[at(rng)] = uint8_t(value(rng));
    std::optional<NetworkFile> file = NetworkFileFromBytes(bytes.data(), bytes.size());
    ResetNetwork();
    if (!file || !LoadNetworkBytes(*file, u"\\damaged.pdb").ok()) continue;
    ++loaded;
    BuildDerivedTables();
    BuildLineImages();
    BuildTrackImages();
    ResetBrowseState();
    const std::string what = "mutation " + std::to_string(m);
    for (int hour : {2, 9}) {
      selectedDay = 0;
      selectedHour = uint8_t(hour);
      ExpectImagesIn(LinesListRows(), lineImages.Count(), what + " lines");
      ExpectImagesIn(SitesListRows(), lineImages.Count(), what + " sites");
      for (int k = 0; k < net.lineCount; ++k)
        ExpectImagesIn(BuildLineStationRows(k), trackImages.Count(), what + " line " + std::to_string(k));
      for (int s = 0; s < net.stationCount; ++s) {
        const DetailRows details = BuildStationDetails(s, StationName(StationId(int16_t(s))));
        ExpectImagesIn(details.rows, lineImages.Count(), what + " details");
        EXPECT_LE(detailItems.count, kMaxDetailItems);
      }
    }
    // A ride along each record's first and last positions.
    for (int k = 0; k < net.lineCount; ++k) {
      itineraries[0] = Itinerary{};
      itineraries[0].legs[0] = Leg{LineId(uint8_t(k)), 0, uint8_t(net.lines[size_t(k)].stationCount - 1), 0};
      itineraries[0].time = 10;
      ExpectImagesIn(BuildLegDetails(0).rows, lineImages.Count(), what + " ride");
    }
  }
  // Most damaged files are refused; enough are taken to mean something.
  EXPECT_GT(loaded, mutations / 20);
  silentMode = false;
  itineraries = {};
  ResetNetwork();
  ResetLineImages();
  ResetBrowseState();
}

}  // namespace
}  // namespace ruvex
