// The device program as the front ends run it: `ruvex play` plays scripts
// against it. The program's own command line comes from RUVEX_COMMAND_LINE
// (for instance "-Message "), beside the front end's own options.
#include <cstdlib>

#include "app/commands.h"
#include "browse/browse_state.h"
#include "contacts/contacts_dialog.h"
#include "exchange/file_exchange.h"
#include "platform/ui_loop.h"
#include "route/route_dialog.h"
#include "main/device_main.h"
#include "stations/station_entry.h"

namespace ruvex {

bool interactiveFrontEnd = false;

namespace {

int RunPlayedDevice() {
  DeviceOptions options;
  if (const char* line = std::getenv("RUVEX_COMMAND_LINE")) options.commandLine = FromUtf8(line);
  options.samplePath = SampleNetworkPath();
  // A played script is a run of its own, not a second start of the user's copy.
  options.singleInstance = interactiveFrontEnd;
  InstallStationEntry();
  InstallRouteDialog();
  InstallBrowseDialogs();
  InstallContacts();
  InstallFileExchange();
  return RunDevice(options);
}

struct InstallMainDialog {
  InstallMainDialog() { SetMainDialogRunner(RunPlayedDevice); }
} installMainDialog;

}  // namespace
}  // namespace ruvex
