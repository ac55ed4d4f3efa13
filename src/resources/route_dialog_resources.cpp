// Dialog 120 (the route dialog), its soft-key bar 124 and menu 124.
#include "resources/route_dialog_resources.h"

#include "platform/resource_registry.h"

namespace ruvex {
namespace {

MenuItemTemplate Item(int command, const char16_t* label) {
  MenuItemTemplate item;
  item.command = command;
  item.text = label;
  return item;
}

MenuItemTemplate Separator() {
  MenuItemTemplate item;
  item.separator = true;
  return item;
}

}  // namespace

void RegisterRouteDialogResources() {
  RegisterDialogTemplate(kRouteDialogResource, [] {
    DialogTemplate dialog;
    dialog.width = 88;
    dialog.height = 110;
    dialog.caption = u"Ruvex";
    ControlTemplate list;
    list.id = kRouteList;
    list.kind = ControlKind::ListView;
    list.width = 88;
    list.height = 110;
    // Report view, single selection, selection always shown, shared image
    // list, no column header, no sorting header.
    list.style = 0xC04D;
    dialog.controls = {list};
    return dialog;
  });

  MenuTemplate menu;
  menu.id = kRouteMenu;
  menu.items = {Item(kRouteCalendarCommand, u"1 Calendar"), Item(kRouteCopyCommand, u"2 Copy"), Separator(),
                Item(kRouteBackCommand, u"3 Back"),         Item(kRouteSelectCommand, u"4 Select"),
                Item(kRouteDetailsCommand, u"5 Details"),   Item(kRouteCloseOpenCommand, u"6 Close/Open")};
  RegisterMenuTemplate(menu);

  SoftKeyBarTemplate bar;
  bar.id = kRouteSoftKeyBar;
  bar.menu = kRouteMenu;
  bar.left = {40011, 32847, false};
  bar.right = {4, 32822, true};
  RegisterSoftKeyBarTemplate(bar);
}

}  // namespace ruvex
