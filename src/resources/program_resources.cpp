// The list of the program's resources. Each dialog's file provides a
// Register...Resources function that is called from here.
#include "resources/program_resources.h"

#include "platform/resource_registry.h"
#include "resources/browse_resources.h"
#include "resources/contacts_resources.h"
#include "resources/route_dialog_resources.h"
#include "resources/shell_resources.h"
#include "resources/station_resources.h"
#include "texts/texts.h"

namespace ruvex {

void RegisterProgramResources() {
  SetStringResources(EnglishResourceText);
  RegisterOkCancelBar();
  RegisterMainDialogResources();
  RegisterAboutResources();
  RegisterPreferencesResources();
  RegisterCatalogueResources();
  RegisterStationChooserResources();
  RegisterRouteDialogResources();
  RegisterBrowseResources();
  RegisterContactsResources();
}

}  // namespace ruvex
