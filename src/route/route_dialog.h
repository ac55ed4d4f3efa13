// The route dialog (dialog 120): computes the route between the main
// dialog's station fields in the direction routeMode says, shows its
// description in the route list 1007 and offers the row commands: details,
// a station as the new departure, the return trip, closing or reopening a
// line, copying the route text and handing it to the calendar.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/bitmaps.h"
#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

// What a row of the route list is, by its image.
enum class RouteRowRole {
  Station,  // images 0, 1, 3, 5: a walk target or a stop; value a StationId (negative: none)
  Line,     // images 19 .. lineColourImagesEnd - 1: a line to take; value its line record
  Ride,     // lineColourImagesEnd and above: one ride; value its leg reference
  Text,     // every other image
};
RouteRowRole RouteRowRoleOfImage(int image);

// The dialogs of the browsing part that the route rows lead to. Until they
// are installed the rows that need them do nothing.
struct RouteDialogHooks {
  // The station details dialog 122 for a station's name, over the route
  // dialog (which has ended already and closes after it).
  std::function<void(Dialog& routeDialog, const WideText& stationName)> showStationDetails;
  // The station details dialog 122 listing one ride (leg reference
  // slot × 128 + leg), owned by the main dialog, after the route dialog closed.
  std::function<void(Dialog& main, int32_t legReference)> showRideDetails;
  // The stations-of-a-line dialog 123 for a line record, owned by the main
  // dialog, after the route dialog closed.
  std::function<void(Dialog& main, int32_t line)> showLineStations;
  // The shared line images for the route list; none while unset.
  std::function<const ImageList*()> lineImages;
};
extern RouteDialogHooks routeDialogHooks;

class RouteDialog : public Dialog {
 public:
  explicit RouteDialog(Dialog& main);

  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnMenuPopup(Menu& menu) override;

  // Details of the selected row; `command` (1 or 40022) is what the dialog
  // ends with when the details open in a dialog of their own.
  void ShowRowDetails(int command);

  // After a successful computation: the rows into list 1007, the route text
  // into the main dialog's holder 1023, row 0 selected.
  void ShowRoute();

  // Set when the dialog ended to be opened again (Back, Select, Close/Open).
  bool reopen() const { return reopen_; }
  // What runs once the dialog has closed (a dialog the row leads to).
  const std::function<void()>& afterClose() const { return afterClose_; }

 private:
  void EndAndReopen();
  Dialog& main_;
  bool reopen_ = false;
  std::function<void()> afterClose_;
};

// Runs the route dialog over `main` in the current routeMode, again each
// time it asks to be reopened; returns the result of the last one.
int OpenRouteDialog(Dialog& main);

// Clear command of the main dialog, the route's part: forgets the route
// list of the last description. The held route text stays until the next
// successful computation.
void ClearRouteList(Dialog& main);

// Registers the route dialog with the main dialog (Go and Back open it,
// Clear clears the route list) and connects the route request to the
// device: the route text holder 1023 of the main dialog, the clipboard, the
// program launcher and the station fields' history.
void InstallRouteDialog();

}  // namespace ruvex
