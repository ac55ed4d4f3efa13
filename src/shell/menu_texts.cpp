// SetMenuItemText: the item's first character, a blank and the text; the
// first two characters dropped on a Smartphone.
#include "shell/menu_texts.h"

#include "shell/layout.h"

namespace ruvex {

void SetMenuItemTextTo(Menu& menu, int command, WideView text) {
  std::optional<WideText> current = menu.ItemText(command);
  if (!current) return;
  WideText shown;
  // An item whose text was emptied has no number left to keep.
  if (!current->empty()) {
    shown.push_back((*current)[0]);
    shown.push_back(u' ');
  }
  shown += text;
  if ((IsSmartphone2003() || IsSmartphone2005()) && !current->empty()) shown.erase(0, 2);
  menu.SetItemText(command, shown);
}

void SetMenuItemText(Menu& menu, int command, TextId textId) { SetMenuItemTextTo(menu, command, GetText(textId)); }

}  // namespace ruvex
