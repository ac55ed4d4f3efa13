// The one reset of every subsystem's state.
#include "main/reset_state.h"

#include "browse/browse_state.h"
#include "browse/station_details.h"
#include "contacts/contact_lists.h"
#include "exchange/catalogue.h"
#include "exchange/online_update.h"
#include "main/main_dialog.h"
#include "network/network.h"
#include "network/network_loader.h"
#include "network/service.h"
#include "platform/registry.h"
#include "platform/ui_loop.h"
#include "route/route_description.h"
#include "route/route_dialog.h"
#include "route/route_request.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "stations/line_images.h"
#include "stations/station_entry.h"
#include "stations/station_matching.h"
#include "texts/texts.h"

namespace ruvex {

// Puts process-wide state back by calling the subsystems' reset functions and assigning a few
// globals directly, such as the language, silent mode, and the day and hour. Afterwards mainDialog
// is null and the network hooks are empty, so no dialog may still depend on them, and
// InstallMainDialogNetworkHooks must run again before a load can reach a new one. State added
// elsewhere needs its reset added here.
void ResetAllState() {
  ResetUi();
  ResetRegistry();
  currentLanguage = u"English";
  silentMode = false;
  ResetNetwork();
  networkHooks = {};
  selectedDay = 0;
  selectedHour = 0;
  ResetLayoutState();
  ResetSettings();
  ResetMainDialogHooks();
  ResetStationEntry();
  ResetStationMatchIndex();
  SetContactLabelSource(nullptr);
  ResetLineImages();
  ResetRouteRequest();
  routeDialogHooks = {};
  ResetRouteDescription();
  ResetContacts();
  ResetBrowseState();
  ResetDetailItems();
  ResetCatalogueSortSigns();
  ResetUpdateState();
  ResetMainDialogState();
}

}  // namespace ruvex
