// Menus and soft-key bars made from their resources.
#include "platform/menus.h"

namespace ruvex {
namespace {

// Builds menus and soft-key bars from their resource templates, then lets callers look up entries
// by command and change their text or enabled state. Menu lookups and edits go through one search
// over the items and their pop-ups, while the bar checks its two buttons. An unknown command
// changes nothing and is reported by the result.
MenuItem FromTemplate(const MenuItemTemplate& t) {
  MenuItem item;
  item.command = t.command;
  item.text = t.text;
  item.separator = t.separator;
  item.enabled = !t.greyed;
  for (const MenuItemTemplate& sub : t.popup) {
    MenuItem child = FromTemplate(sub);
    // Deeper levels are converted by the recursion and then dropped here, so a nested pop-up ends
    // up as an ordinary item with its own command and text.
    child.popup.clear();  // one level of pop-ups only
    item.popup.push_back(std::move(child));
  }
  return item;
}

// One template serves both the const and the non-const Find, the pointer type following the list's
// constness. front() is only named inside decltype and never evaluated, so an empty list is fine.
template <class Items>
auto FindIn(Items& items, int command) -> decltype(&items.front()) {
  for (auto& item : items) {
    if (item.separator) continue;
    // An entry that opens a pop-up is not matched by its own command; only its children are. The
    // first match in menu order wins.
    if (item.isPopup()) {
      for (auto& child : item.popup)
        if (!child.separator && child.command == command) return &child;
    } else if (item.command == command) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

Menu::Menu(const MenuTemplate& from) {
  for (const MenuItemTemplate& t : from.items) items_.push_back(FromTemplate(t));
}

// The pointer refers into items_, so adding or removing items may invalidate it.
MenuItem* Menu::Find(int command) { return FindIn(items_, command); }
const MenuItem* Menu::Find(int command) const { return FindIn(items_, command); }

bool Menu::SetItemText(int command, WideView text) {
  MenuItem* item = Find(command);
  if (!item) return false;
  item->text = WideText(text);
  return true;
}

bool Menu::EnableItem(int command, bool enable) {
  MenuItem* item = Find(command);
  if (!item) return false;
  item->enabled = enable;
  return true;
}

std::optional<WideText> Menu::ItemText(int command) const {
  const MenuItem* item = Find(command);
  if (!item) return std::nullopt;
  return item->text;
}

bool Menu::IsItemEnabled(int command) const {
  const MenuItem* item = Find(command);
  return item && item->enabled;
}

namespace {

SoftKey MakeKey(const SoftKeyTemplate& t) {
  SoftKey key;
  key.command = t.command;
  key.text = StringResource(t.textId);
  key.opensMenu = t.opensMenu;
  return key;
}

}  // namespace

SoftKeyBar::SoftKeyBar(const SoftKeyBarTemplate& from)
    : templateId_(from.id), left_(MakeKey(from.left)), right_(MakeKey(from.right)) {
  // When no template is found, menu_ stays empty and its lookups find nothing.
  if (const MenuTemplate* menu = FindMenuTemplate(from.menu)) menu_ = Menu(*menu);
}

SoftKey* SoftKeyBar::Button(int command) {
  if (left_.command == command) return &left_;
  if (right_.command == command) return &right_;
  return nullptr;
}

bool SoftKeyBar::SetButtonText(int command, WideView text) {
  SoftKey* key = Button(command);
  if (!key) return false;
  key->text = WideText(text);
  return true;
}

bool SoftKeyBar::EnableButton(int command, bool enable) {
  SoftKey* key = Button(command);
  if (!key) return false;
  key->enabled = enable;
  return true;
}

}  // namespace ruvex
