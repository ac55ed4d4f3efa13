// The registry of resources by number.
#include "platform/resource_registry.h"

#include <algorithm>
#include <map>

namespace ruvex {
namespace {

// Keeps resources in ordered maps by number and hands out pointers to the stored values. Dialogs
// and bitmaps may come finished or as a maker, which the first find runs before moving the result
// into the finished map. Adding other numbers leaves a returned pointer valid, since map nodes
// stay put; registering its own number again overwrites or erases what it points to. Nothing
// locks, and even a find can change the maps, so calls must not overlap between threads.
struct Registry {
  std::map<int, DialogTemplate> dialogs;
  std::map<int, MenuTemplate> menus;
  std::map<int, SoftKeyBarTemplate> bars;
  std::map<int, Bitmap> bitmaps;
  // Registered but not made yet; a number is in one map or the other.
  std::map<int, DialogMaker> dialogMakers;
  std::map<int, BitmapMaker> bitmapMakers;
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
  // A maker left behind would make DialogTemplateIds list the number twice.
  Resources().dialogMakers.erase(id);
  Resources().dialogs[id] = std::move(dialog);
}
void RegisterDialogTemplate(int id, DialogMaker make) {
  // The find looks at finished dialogs first, so an old one left here would keep the new maker
  // from ever running.
  Resources().dialogs.erase(id);
  Resources().dialogMakers[id] = std::move(make);
}
void RegisterMenuTemplate(MenuTemplate menu) {
  int id = menu.id;
  Resources().menus[id] = std::move(menu);
}
void RegisterSoftKeyBarTemplate(SoftKeyBarTemplate bar) { Resources().bars[bar.id] = bar; }
void RegisterBitmapResource(int id, Bitmap bitmap) {
  Resources().bitmapMakers.erase(id);
  Resources().bitmaps[id] = std::move(bitmap);
}
void RegisterBitmapResource(int id, BitmapMaker make) {
  Resources().bitmaps.erase(id);
  Resources().bitmapMakers[id] = make;
}

const DialogTemplate* FindDialogTemplate(int id) {
  Registry& r = Resources();
  if (const DialogTemplate* made = Lookup(r.dialogs, id)) return made;
  auto maker = r.dialogMakers.find(id);
  if (maker == r.dialogMakers.end()) return nullptr;
  // Taken out and erased before it runs, so a maker that looks up its own number gets null instead
  // of calling itself without end.
  DialogMaker make = std::move(maker->second);
  r.dialogMakers.erase(maker);
  DialogTemplate dialog = make();
  dialog.id = id;
  return &(r.dialogs[id] = std::move(dialog));
}

std::vector<int> DialogTemplateIds() {
  std::vector<int> ids;
  for (const auto& [id, dialog] : Resources().dialogs) ids.push_back(id);
  for (const auto& [id, make] : Resources().dialogMakers) ids.push_back(id);
  // Each map is ascending but the joined list is not: finished 5 and 9 with maker 3 give 5, 9, 3.
  std::sort(ids.begin(), ids.end());
  return ids;
}
const MenuTemplate* FindMenuTemplate(int id) { return Lookup(Resources().menus, id); }
const SoftKeyBarTemplate* FindSoftKeyBarTemplate(int id) { return Lookup(Resources().bars, id); }
const Bitmap* FindBitmapResource(int id) {
  Registry& r = Resources();
  if (const Bitmap* made = Lookup(r.bitmaps, id)) return made;
  auto maker = r.bitmapMakers.find(id);
  if (maker == r.bitmapMakers.end()) return nullptr;
  BitmapMaker make = maker->second;
  r.bitmapMakers.erase(maker);
  Bitmap bitmap = make();
  return &(r.bitmaps[id] = std::move(bitmap));
}

void SetStringResources(StringLookup lookup) { stringLookup = lookup; }

WideText StringResource(uint16_t id) { return stringLookup ? stringLookup(id) : WideText(); }

}  // namespace ruvex
