// The network file catalogue (dialog 110) with its soft-key bar 125 and the
// menu of its Options key.
#include "resources/shell_resources.h"
#include "resources/template_helpers.h"

namespace ruvex {

void RegisterCatalogueResources() {
  using namespace resource;
  RegisterDialogTemplate(110, [] {
    DialogTemplate d;
    d.width = 104;
    d.height = 85;
    d.caption = u"Network";
    // The list covers the whole dialog and keeps style 0, unlike the row lists of the browsing
    // dialogs.
    d.controls = {Ctl(1021, ControlKind::ListView, 0, 0, 104, 85)};
    return d;
  });

  MenuTemplate menu;
  menu.id = 125;
  // Command numbers are reused between dialogs: 40008 is Cancel here and Contacts in the main
  // menu, so a handler must know which dialog sent it.
  menu.items = {Item(40026, u"1 Refresh"), Item(40027, u"2 Refresh All"), Separator(),
                Item(40024, u"3 Delete"),  Separator(),                   Item(40025, u"4 Beam"),
                Item(40028, u"5 Receive"), Separator(),                   Item(40017, u"6 Select"),
                Item(40008, u"7 Cancel")};
  RegisterMenuTemplate(std::move(menu));

  SoftKeyBarTemplate bar;
  bar.id = 125;
  // Menus and bars are registered separately, and only this number ties the two together.
  bar.menu = 125;
  bar.left = {40011, 32847, false};
  bar.right = {4, 32822, true};
  RegisterSoftKeyBarTemplate(bar);
}

}  // namespace ruvex
