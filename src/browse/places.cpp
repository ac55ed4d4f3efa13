// The places of interest and their commands.
#include "browse/places.h"

#include <algorithm>

#include "browse/browse_dialog.h"
#include "browse/browse_state.h"
#include "network/network.h"
#include "platform/ui_loop.h"
#include "resources/browse_resources.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "stations/line_images.h"
#include "stations/station_fields.h"
#include "stations/station_matching.h"
#include "texts/texts.h"

namespace ruvex {

// Lists the places of interest and puts the chosen one's station into the focused field of the
// main dialog. The rows follow the order of the sites, and a site without a valid station still
// gets a row, with empty text. FillSitesList resolves the field's text into the shared
// stationCandidates and selects the first row that matches one of them. PlacesDialog then either
// writes the station of the selected row and closes, or passes the row's text to the details view
// through browseState.
std::vector<ListRow> SitesListRows() {
  std::vector<ListRow> rows;
  const int sites = std::min(net.siteCount, int(net.siteStations.size()));
  for (int i = 0; i < sites; ++i) {
    const int16_t station = net.siteStations[size_t(i)];
    ListRow row;
    row.cells = {IsStop(station) ? WideText(StationName(StationId(station))) : WideText()};
    row.image = SiteImage(i, kTealStarImage, kRedStarImage);
    row.value = station;
    rows.push_back(std::move(row));
  }
  return rows;
}

void FillSitesList(Dialog& dialog, Dialog& main) {
  auto* list = dialog.ItemAs<ListView>(kPlacesList);
  if (!list) return;
  list->SetRedraw(false);
  list->DeleteAllRows();
  WideText text = fields::FieldText(main, focusedField);
  int extra = 0;
  const int result = ResolveStationText(text, extra);
  // For several stations the resolver's own list is used. A single result is made into a list of
  // one with its end mark, so the search below handles both cases alike.
  if (result != SeveralStations) {
    stationCandidates[0] = StationId(int16_t(result));
    stationCandidates[1] = kNoStation;
  }
  auto named = [](int16_t station) {
    for (StationId c : stationCandidates) {
      // Entries after kNoStation may be left over from an earlier text and must not be compared.
      if (c == kNoStation) return false;
      if (c.value == station) return true;
    }
    return false;
  };
  int selected = -1;
  for (ListRow& row : SitesListRows()) {
    // The test on selected keeps the first match when several sites share a station.
    const bool take = selected < 0 && row.value >= 0 && named(int16_t(row.value));
    const int index = list->AppendRow(std::move(row));
    if (take) selected = index;
  }
  list->SetRedraw(true);
  list->Invalidate();
  if (selected < 0 && list->RowCount() > 0) selected = 0;
  if (selected >= 0) {
    list->SelectRow(selected);
    list->EnsureVisible(selected);
  }
}

PlacesDialog::PlacesDialog(Dialog& main) : Dialog(kPlacesDialog), main_(main) {}

bool PlacesDialog::OnInit() {
  ListView* list = nullptr;
  if (!OpenBrowseDialog(*this, kBrowseSoftKeyBar, kBrowseMenuTexts, kPlacesList, &lineImages, list)) return true;
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  if (!list) return true;
  FillSitesList(*this, main_);
  SetFocus(list);
  return false;
}

void PlacesDialog::OnMenuPopup(Menu& menu) {
  // The menu texts are shared with the station details, but no row here can be closed or opened.
  menu.EnableItem(kBrowseCloseOpenCommand, false);
  menu.EnableItem(kBrowseBackCommand, false);
}

bool PlacesDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kBrowseSelectCommand: {
      int index = -1;
      const int32_t station = GetListSelection(*this, kPlacesList, &index, nullptr, nullptr);
      // A row without a valid station leaves the field unchanged, yet the dialog still closes.
      if (index >= 0 && IsStop(int16_t(station))) fields::ReplaceCurrentSegment(main_, StationName(StationId(int16_t(station))));
      EndDialog(40011);
      return true;
    }
    case kBrowseDetailsCommand: {
      int index = -1;
      WideText text;
      GetListSelection(*this, kPlacesList, &index, nullptr, &text);
      if (index < 0) return true;
      browseState.detailsRequestText = text;
      // Reset before the views run; if it is set afterwards, the user acted in the details and
      // this list closes as well.
      browseState.detailsActedFlag = false;
      RunBrowseViews(main_, BrowseView::StationDetails);
      if (browseState.detailsActedFlag) EndDialog(40011);
      else SetFocus(kPlacesList);
      return true;
    }
    case kActionCommand:
    case 40011:
    case kBackCommand:
    case 40008:
      EndDialog(id);
      return true;
  }
  return false;
}

int OpenPlaces(Dialog& main) {
  PlacesDialog dialog(main);
  return RunDialog(dialog, &main);
}

}  // namespace ruvex
