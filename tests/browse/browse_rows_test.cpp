// The rows the browsing dialogs show, built from small networks: the lines
// list, a line's stations as a track, the station and ride details; and the
// same on damaged or extreme networks.
#include <gtest/gtest.h>

#include <string>

#include "../network/fixture.h"
#include "browse/browse_state.h"
#include "browse/line_stations.h"
#include "browse/lines_browser.h"
#include "browse/places.h"
#include "browse/station_details.h"
#include "contacts/contact_entry.h"
#include "contacts/contact_lists.h"
#include "network/network.h"
#include "network/network_writer.h"
#include "network/service.h"
#include "route/route_search.h"
#include "shell/settings.h"
#include "stations/line_images.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

using Texts = std::vector<std::string>;

class BrowseRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetNetwork();
    ResetLineImages();
    ResetBrowseState();
    itineraries = {};
    selectedDay = 0;
    selectedHour = 9;
    siteFilter = u"No entry fee";
    SetContactLabelSource(nullptr);
    ResetContacts();
  }
  bool Load(const std::string& toml) {
    if (!fixture::LoadFixture(toml)) return false;
    BuildLineImages();
    return true;
  }
  static int16_t Station(const char16_t* name) {
    for (int s = 0; s < net.stationCount; ++s)
      if (net.stationNames[size_t(s)] == name) return int16_t(s);
    ADD_FAILURE() << "no station " << ToUtf8(name);
    return -1;
  }
  static Texts TextsOf(const std::vector<ListRow>& rows) {
    Texts texts;
    for (const ListRow& r : rows) texts.push_back(ToUtf8(r.text()));
    return texts;
  }
  static std::vector<int> ImagesOf(const std::vector<ListRow>& rows) {
    std::vector<int> images;
    for (const ListRow& r : rows) images.push_back(r.image);
    return images;
  }
  static DetailRows Details(const std::u16string& request) {
    WideText text(request);
    int extra = 0;
    const int code = ResolveStationText(text, extra);
    EXPECT_NE(code, NoStation) << ToUtf8(request);
    return BuildStationDetails(code, request);
  }
};

// Line M (Metro) runs A B C D both ways; line T (Tram, weekdays 6-20) shares
// B. The one-way pair O = A, B, C, D and R = D, E, A of line P. Line N runs
// at night only. A walk from E reaches C; places at C and E.
constexpr const char* kNetwork = R"toml(
[network]
title = "Browse"

[[group]]
name = "Metro"
icon = 0

[[group]]
name = "Tram"
icon = 2

[[line]]
name = "M"
group = "Metro"
ride = "1m"
colour = "#C81E28"
note = "Step-free"
stations = ["A", "B", "C", "D"]

[[line]]
name = "T"
group = "Tram"
ride = "1m"
colour = "#00A050"
service = ["Mon-Fri 6-20"]
stations = ["F", "B", "G"]

[[line]]
id = "P-out"
name = "P"
kind = "outward"
ride = "1m"
stations = ["A", "B", "C", "D"]

[[line]]
id = "P-back"
name = "P"
kind = "return"
ride = "1m"
stations = ["D", "E", "A"]

[[line]]
name = "N"
group = "Tram"
ride = "1m"
service = ["Mon-Sun 0-4"]
stations = ["H", "C"]

[[link]]
from = "E"
to = "C"
walk = "3m"

[[site]]
station = "C"
name = "Museum;Open daily\nFree on Sundays"

[[site]]
station = "E"
name = "Zoo"
)toml";

struct TrackRow {
  std::string text;
  int image;
  bool operator==(const TrackRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TrackRow& r) { return os << r.text << ":" << r.image; }

std::vector<TrackRow> Track(const std::vector<ListRow>& rows) {
  std::vector<TrackRow> out;
  for (const ListRow& r : rows) out.push_back({ToUtf8(r.text()), r.image});
  return out;
}

TEST_F(BrowseRowsTest, LinesListHasGroupsSeparatorAndOneRowPerPublicLine) {
  ASSERT_TRUE(Load(kNetwork));
  const std::vector<ListRow> rows = LinesListRows();
  EXPECT_EQ(TextsOf(rows), (Texts{"Metro", "Tram", "", "M", "T", "P", "N"}));
  EXPECT_EQ(ImagesOf(rows), (std::vector<int>{12, 14, 2, 19, 20, 21, 8}));
  std::vector<int32_t> values;
  for (const ListRow& r : rows) values.push_back(r.value);
  EXPECT_EQ(values, (std::vector<int32_t>{-1, -2, -2, 0, 1, 2, 4}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows[size_t(i)].bold());
  EXPECT_FALSE(rows[3].bold());
}

TEST_F(BrowseRowsTest, TwoWayLineShowsEndDiscsArrowsAndConnectionSquares) {
  ASSERT_TRUE(Load(kNetwork));
  // B is also on T and P, C on N and P, A and D on P: every station of M
  // connects.
  EXPECT_EQ(Track(BuildLineStationRows(0)), (std::vector<TrackRow>{{"Metro", 11},
                                                                    {"Step-free", 10},
                                                                    {"A", 7},
                                                                    {"B", 3},
                                                                    {"C", 3},
                                                                    {"D", 9}}));
  // T's own stations F and G connect nowhere.
  EXPECT_EQ(Track(BuildLineStationRows(1)),
            (std::vector<TrackRow>{{"Tram", 13}, {"F", 6}, {"B", 3}, {"G", 8}}));
}

TEST_F(BrowseRowsTest, OneWayPairMergesIntoOneTrack) {
  ASSERT_TRUE(Load(kNetwork));
  const int16_t a = Station(u"A"), b = Station(u"B"), c = Station(u"C"), d = Station(u"D"), e = Station(u"E");
  EXPECT_EQ(LineStationRows(2), (std::vector<LineStationRow>{{a, RowPosition::First},
                                                             {b, RowPosition::OutwardOnly},
                                                             {c, RowPosition::OutwardOnly},
                                                             {e, RowPosition::ReturnOnly},
                                                             {d, RowPosition::Last}}));
  // C and E have places: bold. E is on P only: no square.
  const std::vector<ListRow> rows = BuildLineStationRows(2);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(ImagesOf(rows), (std::vector<int>{7, 1, 1, 4, 9}));
  EXPECT_FALSE(rows[0].bold());
  EXPECT_TRUE(rows[2].bold());
  EXPECT_TRUE(rows[3].bold());
}

TEST_F(BrowseRowsTest, LineNotRunningShowsOnlyItsHeaderRows) {
  ASSERT_TRUE(Load(kNetwork));
  EXPECT_EQ(TextsOf(BuildLineStationRows(4)), (Texts{"Tram"}));
  selectedHour = 2;
  EXPECT_EQ(TextsOf(BuildLineStationRows(4)), (Texts{"Tram", "H", "C"}));
}

TEST_F(BrowseRowsTest, RecordsThatContinueEachOtherJoinAtTheirCommonStation) {
  // A circle record continued by a one-way record: the last row of the
  // first is replaced by the first row of the second.
  ASSERT_TRUE(Load(R"toml(
[network]
title = "Joined"

[[line]]
id = "L1"
name = "L"
kind = "plain"
ride = "1m"
stations = ["A", "B", "C"]

[[line]]
id = "L2"
name = "L"
kind = "outward"
ride = "1m"
stations = ["C", "D", "E"]
)toml"));
  const std::vector<LineStationRow> rows = LineStationRows(0);
  std::vector<RowPosition> positions;
  for (const LineStationRow& r : rows) positions.push_back(r.position);
  EXPECT_EQ(positions, (std::vector<RowPosition>{RowPosition::First, RowPosition::Both, RowPosition::Both,
                                                 RowPosition::OutwardOnly, RowPosition::Last}));
  EXPECT_EQ(TextsOf(BuildLineStationRows(0)), (Texts{"A", "B", "C", "D", "E"}));
}

TEST_F(BrowseRowsTest, StationWithoutAPlaceShowsWhatIsReachedOnFootAndItsLines) {
  ASSERT_TRUE(Load(kNetwork));
  // B: no place, no link: its public lines, each once (P has two records).
  DetailRows b = Details(u"B");
  EXPECT_EQ(ToUtf8(b.title), "B");
  EXPECT_EQ(TextsOf(b.rows), (Texts{"M", "T", "P"}));
  EXPECT_EQ(ImagesOf(b.rows), (std::vector<int>{19, 20, 21}));
  // T closed by the user while running: the empty square.
  net.lineStates[1] = kLineClosed;
  EXPECT_EQ(ImagesOf(Details(u"B").rows), (std::vector<int>{19, 7, 21}));
}

TEST_F(BrowseRowsTest, StationWithAPlaceShowsThePlaceFirstThenWalksItselfAndLines) {
  ASSERT_TRUE(Load(kNetwork));
  const int16_t c = Station(u"C");
  // E: its place, then C reached on foot, then E itself, then its lines
  // and the lines at C (reached on foot).
  DetailRows e = Details(u"E");
  EXPECT_EQ(TextsOf(e.rows), (Texts{"Zoo", "", "C", "E", "P", "M", "N"}));
  EXPECT_EQ(e.rows[2].value, c);
  EXPECT_EQ(e.rows[2].image, kStationBarImage);
  // C: the place text in three pieces, then an empty row.
  DetailRows cRows = Details(u"C");
  EXPECT_EQ(TextsOf(cRows.rows), (Texts{"Museum", "Open daily", "Free on Sundays", "", "C", "M", "P", "N"}));
  EXPECT_EQ(cRows.rows[7].image, kNotRunningImage);
}

TEST_F(BrowseRowsTest, AListOfStationsShowsEachLineAndStationOnce) {
  ASSERT_TRUE(Load(kNetwork));
  DetailRows rows = Details(u"B;D;B;");
  EXPECT_EQ(ToUtf8(rows.title), "B;D;B");
  EXPECT_EQ(TextsOf(rows.rows), (Texts{"M", "T", "P"}));
  // C is reached on foot from E and is a station of the request itself:
  // one row.
  rows = Details(u"C;E");
  const Texts texts = TextsOf(rows.rows);
  EXPECT_EQ(texts, (Texts{"Museum", "Open daily", "Free on Sundays", "", "Zoo", "", "C", "E", "M", "P", "N"}));
}

TEST_F(BrowseRowsTest, RideDetailsListEachStationOnceInRidingOrder) {
  ASSERT_TRUE(Load(kNetwork));
  // Leg 0 rides M from A to C; leg 1 stays on the vehicle (no walk) from C
  // back to B on M; leg 2 walks to T and rides from B to G.
  Itinerary& route = itineraries[1];
  route.legs[0] = Leg{LineId(0), 0, 2, 5};
  route.legs[1] = Leg{LineId(0), 2, 1, 0};
  route.legs[2] = Leg{LineId(1), 1, 2, 6};
  route.lastLeg = 2;
  route.time = 60;
  DetailRows ride = BuildLegDetails(128 + 1);
  EXPECT_EQ(ToUtf8(ride.title), "M");
  EXPECT_EQ(TextsOf(ride.rows), (Texts{"A", "B", "C"}));
  EXPECT_EQ(browseState.currentLine, 0);
  EXPECT_EQ(TextsOf(BuildLegDetails(128 + 2).rows), (Texts{"B", "G"}));
  // References outside the route give nothing.
  for (int32_t bad : {128 + 3, 2 * 128, -1, 128 + 200}) EXPECT_TRUE(BuildLegDetails(bad).rows.empty()) << bad;
}

TEST_F(BrowseRowsTest, DetailItemsAreBoundedAndRefuseWhatIsNoStation) {
  ASSERT_TRUE(Load(kNetwork));
  ResetDetailItems();
  EXPECT_FALSE(AddDetailItem(DetailKind::StationItem, net.stationCount));
  EXPECT_FALSE(AddDetailItem(DetailKind::StationItem, -1));
  EXPECT_FALSE(AddDetailItem(DetailKind::LineItem, net.lineCount));
  EXPECT_TRUE(AddDetailItem(DetailKind::StationItem, 0));
  EXPECT_FALSE(AddDetailItem(DetailKind::StationItem, 0));
  EXPECT_TRUE(AddDetailItem(DetailKind::LinkedStationItem, 0));  // another kind
  // Records 2 and 3 are both named "P".
  EXPECT_TRUE(AddDetailItem(DetailKind::LineItem, 2));
  EXPECT_FALSE(AddDetailItem(DetailKind::LineItem, 3));
  for (int i = 0; i < 300; ++i) AddDetailItem(DetailKind::ContactItem, i);
  EXPECT_EQ(detailItems.count, kMaxDetailItems);
}

// 256 line records, one public line each, all through station "Hub", with
// a place and a link at Hub.
std::vector<uint8_t> HubNetwork(int lines) {
  NetworkSource source = fixture::MakeSource({"Hub"}, "Limits");
  for (int k = 0; k < lines; ++k) {
    const std::string name = "L" + std::to_string(k);
    fixture::AddLine(source, name, {"Hub", name + "a", name + "b"}, k);
  }
  source.generateConnections = false;
  return fixture::WriteOrFail(source);
}

TEST_F(BrowseRowsTest, NetworkAtTheLimitsGivesFullListsAndBoundedDetails) {
  ASSERT_TRUE(fixture::LoadBytes(HubNetwork(256)));
  BuildLineImages();
  ASSERT_EQ(net.lineCount, 256);
  EXPECT_EQ(lineImages.Count(), 19 + 2 * 256);
  const std::vector<ListRow> lines = LinesListRows();
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines.back().image, 19 + 255);
  // The hub is served by every line: the items stop at the table's end.
  DetailRows hub = Details(u"Hub");
  EXPECT_EQ(hub.rows.size(), 256u);
  EXPECT_EQ(ToUtf8(hub.rows.back().text()), "L255");
  EXPECT_EQ(detailItems.count, kMaxDetailItems);
  // Every line's track shows the hub with the connection square.
  const std::vector<ListRow> track = BuildLineStationRows(255);
  ASSERT_EQ(track.size(), 3u);
  EXPECT_EQ(track[0].image, kTrackFirstImage + 1);
  EXPECT_EQ(track[1].image, kTrackBothImage);
}

TEST_F(BrowseRowsTest, DamagedLinesGiveSensibleRows) {
  // Positions without a stop (numbers past the stations, negative numbers)
  // are skipped; a record with one station is not drawn; an empty station
  // name gets an empty row with the up arrow.
  NetworkSource source = fixture::MakeSource({"A", "B", "C"}, "Damaged");
  SourceLine& line = fixture::AddLine(source, "L", {"A", "-", "B", "C"}, 0);
  line.stations[1] = 2999;
  fixture::AddLine(source, "Single", {"A"}, 1);
  source.generateConnections = false;
  ASSERT_TRUE(fixture::LoadBytes(fixture::WriteOrFail(source)));
  BuildLineImages();
  net.lines[0].stations[3] = int16_t(-7);  // C's position made a gap
  net.stationNames.Set(1, u"");
  const std::vector<ListRow> rows = BuildLineStationRows(0);
  EXPECT_EQ(TextsOf(rows), (Texts{"A", ""}));
  // A is on the one-station record too.
  EXPECT_EQ(ImagesOf(rows), (std::vector<int>{kTrackFirstImage + 1, kTrackUpImage}));
  EXPECT_TRUE(BuildLineStationRows(1).empty());
  EXPECT_TRUE(BuildLineStationRows(-1).empty());
  EXPECT_TRUE(BuildLineStationRows(net.lineCount).empty());
  // A LineNumber out of order (damaged) has no disc and no row of its own.
  net.lines[1].lineNumber = 200;
  EXPECT_EQ(LineRowImage(200).image, kNotRunningImage);
  EXPECT_EQ(TextsOf(LinesListRows()), (Texts{"L"}));
  DetailRows a = Details(u"A");
  EXPECT_EQ(TextsOf(a.rows), (Texts{"L", "Single"}));
  EXPECT_EQ(a.rows[1].image, kNotRunningImage);
}

TEST_F(BrowseRowsTest, LongAndManyStationRequestsStayInTheirTables) {
  ASSERT_TRUE(Load(kNetwork));
  // 19 stations named in one request, and a request of 511 characters.
  std::u16string many;
  for (int i = 0; i < 19; ++i) many += (i % 2 ? u"B;" : u"D;");
  DetailRows rows = Details(many);
  EXPECT_EQ(TextsOf(rows.rows), (Texts{"M", "P", "T"}));
  std::u16string longText;
  while (longText.size() < 511) longText += u"B;D;";
  longText.resize(511);
  WideText text(longText);
  int extra = 0;
  EXPECT_EQ(ResolveStationText(text, extra), SeveralStations);
  rows = BuildStationDetails(SeveralStations, longText);
  EXPECT_EQ(TextsOf(rows.rows), (Texts{"M", "T", "P"}));
  EXPECT_EQ(PlaceTextPieces(u"  a;; b\r\n c"), (std::vector<WideText>{u"a", u"b", u"c"}));
}

// The contact list without a main dialog, read by the resolver as it is.
struct HeadlessContacts : ContactLabelSource {
  void Refresh() override {}
  int RowCount() override { return int(contactsState.headlessRows.size()); }
  WideText Label(int row) override { return ContactLabel(*contactsState.headlessRows[size_t(row)]); }
  WideText StationText(int row) override { return contactsState.headlessRows[size_t(row)]->stationText; }
};

std::shared_ptr<ContactEntry> Contact(const char16_t* first, const char16_t* last, const char16_t* stations,
                                      const char16_t* address) {
  auto entry = std::make_shared<ContactEntry>();
  entry->firstName = first;
  entry->lastName = last;
  entry->stationText = stations;
  entry->address = address;
  return entry;
}

TEST_F(BrowseRowsTest, ContactsNamingAStationAndTheDetailsOfAContact) {
  ASSERT_TRUE(Load(kNetwork));
  HeadlessContacts source;
  SetContactLabelSource(&source);
  ResetContacts();
  contactsState.headlessRows = {Contact(u"Ann", u"Lee", u"B", u"1 Main Street"),
                                Contact(u"Bob", u"Ray", u"Nowhere;B;@Ann Lee(H)", u"2 Side Road"),
                                Contact(u"", u"Office", u"E", u"3 Dock")};
  // B's lines, then the contacts whose stations include B.
  DetailRows b = Details(u"B");
  EXPECT_EQ(TextsOf(b.rows), (Texts{"M", "T", "P", "@Ann Lee(H)", "@Bob Ray(H)"}));
  EXPECT_EQ(b.rows[4].image, kStationBarImage);
  EXPECT_EQ(b.rows[4].value, 1);
  // The stations of each entry are kept with it: unknown pieces dropped.
  EXPECT_EQ(contactsState.headlessRows[1]->stationCache[0], Station(u"B"));
  EXPECT_EQ(contactsState.headlessRows[1]->stationCache[1], -1);
  // A contact: its address, an empty row, its station, the station's lines
  // and the other contacts there, but not itself; no place texts.
  DetailRows ann = Details(u"@Ann Lee(H)");
  EXPECT_EQ(ToUtf8(ann.title), "@Ann Lee(H)");
  EXPECT_EQ(TextsOf(ann.rows), (Texts{"1 Main Street", "", "B", "M", "T", "P", "@Bob Ray(H)"}));
  DetailRows office = Details(u"@Office(H)");
  EXPECT_EQ(TextsOf(office.rows), (Texts{"3 Dock", "", "C", "E", "P", "M", "N"}));
}

}  // namespace
}  // namespace ruvex
