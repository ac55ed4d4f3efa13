// The browsing dialogs' templates, menus and soft-key bars.
#include "resources/browse_resources.h"

#include "resources/template_helpers.h"

namespace ruvex {
namespace {

using namespace resource;

// Report view, single selection, selection always shown, shared image
// list, no column header.
constexpr uint32_t kRowListStyle = 0xC04D;

void RegisterList(int dialogId, int listId) {
  RegisterDialogTemplate(dialogId, [=] {
    DialogTemplate d;
    d.width = 88;
    d.height = 110;
    d.caption = u"Ruvex";
    d.controls = {Ctl(listId, ControlKind::ListView, 0, 0, 88, 110, kRowListStyle)};
    return d;
  });
}

// A header line above a list: the statics come first so that the layout
// puts the list below them.
void RegisterHeaderAndList(int dialogId, std::initializer_list<int> statics, int listId) {
  RegisterDialogTemplate(dialogId, [labels = std::vector<int>(statics), listId] {
    DialogTemplate d;
    d.width = 88;
    d.height = 110;
    d.caption = u"Ruvex";
    for (int id : labels) d.controls.push_back(Ctl(id, ControlKind::Label, 0, 0, 88, 10));
    d.controls.push_back(Ctl(listId, ControlKind::ListView, 0, 10, 88, 100, kRowListStyle));
    return d;
  });
}

void RegisterBar(int id, std::vector<MenuItemTemplate> items) {
  MenuTemplate menu;
  menu.id = id;
  menu.items = std::move(items);
  RegisterMenuTemplate(std::move(menu));
  SoftKeyBarTemplate bar;
  bar.id = id;
  bar.menu = id;
  bar.left = {40011, 32847, false};
  bar.right = {4, 32822, true};
  RegisterSoftKeyBarTemplate(bar);
}

}  // namespace

void RegisterBrowseResources() {
  RegisterList(kLinesDialog, kLinesList);
  RegisterList(kPlacesDialog, kPlacesList);
  RegisterHeaderAndList(kDetailsDialog, {kDetailsTitle, kLineHeader}, kDetailsList);
  RegisterHeaderAndList(kLineStationsDialog, {kLineHeader}, kLineStationsList);
  RegisterBar(kLinesSoftKeyBar, {Item(kLinesDetailsCommand, u"1 Details"), Item(kLinesCloseOpenCommand, u"2 Close/Open")});
  RegisterBar(kBrowseSoftKeyBar, {Item(kBrowseSelectCommand, u"1 Select"), Item(kBrowseDetailsCommand, u"2 Details"),
                                  Item(kBrowseCloseOpenCommand, u"3 Close/Open"), Separator(),
                                  Item(kBrowseBackCommand, u"4 Back")});
}

}  // namespace ruvex
