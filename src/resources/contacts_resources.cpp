// The contacts dialog (dialog 127): one list of contacts with station tags.
#include "resources/contacts_resources.h"

#include "resources/template_helpers.h"

namespace ruvex {

void RegisterContactsResources() {
  using namespace resource;
  RegisterDialogTemplate(127, [] {
    DialogTemplate d;
    d.width = 100;
    d.height = 86;
    d.caption = u"Contacts";
    d.controls = {Ctl(1002, ControlKind::ListView, 0, 0, 100, 86)};
    return d;
  });
}

}  // namespace ruvex
