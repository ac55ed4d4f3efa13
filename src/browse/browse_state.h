// What the browsing dialogs (the lines browser, the places of interest, the
// station details and the stations of a line) hand to each other, and how
// one of them leads to the next once it has closed.
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

struct BrowseState {
  // The Line record of the public line last chosen in the lines browser, or
  // -(1 + g) after group g was opened or closed; a leg reference (slot × 128
  // + leg) while ride details are asked for.
  int16_t currentLine = 0;
  // Set when the stations of a line ended by Select.
  bool stationSelectedFlag = false;
  // Set when the details ended by Select or by opening another view.
  bool detailsActedFlag = false;
  // Set by the route dialog to ask the details for one ride.
  bool legDetailsFlag = false;
  // The station text the next station details show.
  WideText detailsRequestText;
};
extern BrowseState browseState;

// Tests: everything back to its start values.
void ResetBrowseState();

// The view a browsing dialog asked for when it ended.
enum class BrowseView { None, StationDetails, LineStations };

// Runs `first` over the main dialog, then each view the one before asked for
// as it ended, until one ends without asking.
void RunBrowseViews(Dialog& main, BrowseView first);

// Registers the browsing dialogs with the main dialog (the Lines, Sites and
// Details commands, the line images after a load) and with the route
// dialog's rows.
void InstallBrowseDialogs();

}  // namespace ruvex
