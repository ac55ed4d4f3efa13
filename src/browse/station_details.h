// The station details (dialog 122): what lies at a station or a ";" list of
// stations (its places' texts, the stations reached on foot, the lines
// through it, the stations linked to it, the contacts naming it), or the
// stations of one ride of the last route. The items are collected first,
// each once, then turned into rows.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "browse/browse_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

enum class DetailKind : uint8_t {
  StationItem = 1,        // a StationId
  LinkedStationItem = 3,  // a StationId
  ContactItem = 6,        // a contact entry
  LinkItem = 9,           // a station link (connection number)
  SiteTextItem = 11,      // a site index
  LineItem = 19,          // a Line record
};

struct DetailItem {
  DetailKind kind = DetailKind::StationItem;
  uint8_t spare = 0;
  int32_t reference = 0;
};

// The collected items: at most kMaxDetailItems; an item beyond is dropped.
inline constexpr int kMaxDetailItems = 256;
struct DetailItems {
  std::array<DetailItem, kMaxDetailItems> items{};
  int count = 0;
};
extern DetailItems detailItems;
void ResetDetailItems();

// Appends an item unless an item of the same kind already stands for the
// same station, contact, site, link target or line name (or the table is
// full, or a station reference is no station). True when it was added.
bool AddDetailItem(DetailKind kind, int32_t reference);

// The collectors, each for station d.
void LinksFromStation(int16_t d);
void LinesThroughStation(int16_t d);
void SiteStationItems(int16_t d);
void LinksToStation(int16_t d);
// The contacts of the main contact list whose station texts name station
// d, except the one being shown (the resolver's contact code `code`).
void ContactsNamingStation(int16_t d, int code);

// The details as rows of list 1015: text, image of lineImages, value.
struct DetailRows {
  WideText title;           // for 1009 (station details) or 1008 (ride details)
  std::vector<ListRow> rows;
};
// Collects and renders the details of a resolved request; `code` is what
// ResolveStationText gave for `text` (never NoStation).
DetailRows BuildStationDetails(int code, WideView text);
// The stations of one ride of the last route, each once, in riding order;
// sets currentLine to the ride's line. An unknown reference gives no rows.
DetailRows BuildLegDetails(int32_t legReference);
// Turns detailItems into rows; `limitedStation` is the station whose name
// ending in "*" adds the limited-hours row (-1: none).
void RenderDetails(DetailRows& out, int limitedStation, WideView contactText, WideView title);

// The pieces a place text is shown in: cut at ";" and line feeds, blanks
// before a piece skipped, empty pieces dropped.
std::vector<WideText> PlaceTextPieces(WideView text);

class DetailsDialog : public Dialog {
 public:
  explicit DetailsDialog(Dialog& main);
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnMenuPopup(Menu& menu) override;
  BrowseView next() const { return next_; }

 private:
  void Show(DetailRows rows, bool ride);
  void ActOnRow();
  Dialog& main_;
  BrowseView next_ = BrowseView::None;
};

}  // namespace ruvex
