// The places of interest (dialog 118): one row per site with a star, red
// when the site's name contains the site filter; the station goes into the
// focused station field or its details open.
#pragma once
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"

namespace ruvex {

// The rows of the list, in the order of the sites: the station's name, the
// site's star, the station as the value.
std::vector<ListRow> SitesListRows();

// Fills list 1019 and selects the first row whose station the focused
// station field names (row 0 when none does).
void FillSitesList(Dialog& dialog, Dialog& main);

class PlacesDialog : public Dialog {
 public:
  explicit PlacesDialog(Dialog& main);
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnMenuPopup(Menu& menu) override;

 private:
  Dialog& main_;
};

int OpenPlaces(Dialog& main);

}  // namespace ruvex
