// The registry of resources by number.
#include "platform/resource_registry.h"

#include <map>

namespace ruvex {
namespace {

struct Registry {
  std::map<int, DialogTemplate> dialogs;
  std::map<int, MenuTemplate> menus;
  std::map<int, SoftKeyBarTemplate> bars;
  std::map<int, Bitmap> bitmaps;
};

Registry& Resources() {
  static Registry registry;
  return registry;
}

StringLookup stringLookup = nullptr;

template <class Map>
const typename Map::mapped_type* Lookup(const Map& map, int id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

void RegisterDialogTemplate(DialogTemplate dialog) {
  int id = dialog.id;
  Resources().dialogs[id] = std::move(dialog);
}
void RegisterMenuTemplate(MenuTemplate menu) {
  int id = menu.id;
  Resources().menus[id] = std::move(menu);
}
void RegisterSoftKeyBarTemplate(SoftKeyBarTemplate bar) { Resources().bars[bar.id] = bar; }
void RegisterBitmapResource(int id, Bitmap bitmap) { Resources().bitmaps[id] = std::move(bitmap); }

const DialogTemplate* FindDialogTemplate(int id) { return Lookup(Resources().dialogs, id); }

std::vector<int> DialogTemplateIds() {
  std::vector<int> ids;
  for (const auto& [id, dialog] : Resources().dialogs) ids.push_back(id);
  return ids;
}
const MenuTemplate* FindMenuTemplate(int id) { return Lookup(Resources().menus, id); }
const SoftKeyBarTemplate* FindSoftKeyBarTemplate(int id) { return Lookup(Resources().bars, id); }
const Bitmap* FindBitmapResource(int id) { return Lookup(Resources().bitmaps, id); }

void SetStringResources(StringLookup lookup) { stringLookup = lookup; }

WideText StringResource(uint16_t id) { return stringLookup ? stringLookup(id) : WideText(); }

}  // namespace ruvex
