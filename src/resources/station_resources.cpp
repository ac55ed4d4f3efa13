// The station chooser (dialog 126): one list of station texts.
#include "resources/station_resources.h"

#include "platform/resource_registry.h"

namespace ruvex {

void RegisterStationChooserResources() {
  RegisterDialogTemplate(126, [] {
    DialogTemplate d;
    d.width = 100;
    d.height = 86;
    d.caption = u"Ruvex";
    ControlTemplate list;
    list.id = 1067;
    list.kind = ControlKind::ListView;
    list.x = 0;
    list.y = 0;
    list.width = 100;
    list.height = 86;
    list.style = style::kListViewNoHeader;
    d.controls.push_back(list);
    return d;
  });
}

}  // namespace ruvex
