// The browsing dialogs' shared state, the chain of views and their
// registration with the main dialog and the route dialog.
#include "browse/browse_state.h"

#include "browse/line_stations.h"
#include "browse/lines_browser.h"
#include "browse/places.h"
#include "browse/station_details.h"
#include "platform/ui_loop.h"
#include "route/route_dialog.h"
#include "shell/main_hooks.h"
#include "stations/line_images.h"

namespace ruvex {

BrowseState browseState;

void ResetBrowseState() {
  browseState = BrowseState{};
  ResetDetailItems();
}

void RunBrowseViews(Dialog& main, BrowseView view) {
  // A loop rather than nested calls: each dialog has closed before the next
  // one opens, however long the user goes on.
  while (view != BrowseView::None) {
    if (view == BrowseView::StationDetails) {
      DetailsDialog dialog(main);
      RunDialog(dialog, &main);
      view = dialog.next();
    } else {
      LineStationsDialog dialog(main);
      RunDialog(dialog, &main);
      view = dialog.next();
    }
  }
}

void InstallBrowseDialogs() {
  MainDialogHooks& h = mainDialogHooks;
  h.openLines = [](Dialog& main) { OpenLinesBrowser(main); };
  h.openPlaces = [](Dialog& main) { OpenPlaces(main); };
  h.openDetails = [](Dialog& main, const WideText& text) {
    browseState.detailsRequestText = text;
    RunBrowseViews(main, BrowseView::StationDetails);
  };
  h.buildLineImages = BuildLineImages;
  h.resetCurrentLine = [] { browseState.currentLine = 0; };

  routeDialogHooks.lineImages = []() -> const ImageList* { return &lineImages; };
  routeDialogHooks.showStationDetails = [](Dialog& route, const WideText& name) {
    Dialog* main = route.owner() ? route.owner() : &route;
    browseState.detailsRequestText = name;
    RunBrowseViews(*main, BrowseView::StationDetails);
  };
  routeDialogHooks.showRideDetails = [](Dialog& main, int32_t legReference) {
    browseState.legDetailsFlag = true;
    browseState.currentLine = int16_t(legReference);
    RunBrowseViews(main, BrowseView::StationDetails);
  };
  routeDialogHooks.showLineStations = [](Dialog& main, int32_t line) {
    browseState.currentLine = int16_t(line);
    RunBrowseViews(main, BrowseView::LineStations);
  };
}

}  // namespace ruvex
