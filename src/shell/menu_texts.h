// Menu item texts in the current language. An item's resource text begins
// with its menu number and a blank ("4 Raz"); the number is kept in front
// of the localised text, except on a Smartphone, whose shell numbers the
// items itself.
#pragma once

#include "platform/menus.h"
#include "texts/texts.h"

namespace ruvex {

void SetMenuItemText(Menu& menu, int command, TextId textId);
// The same rule with a text of its own (the network title of item 40001).
void SetMenuItemTextTo(Menu& menu, int command, WideView text);

}  // namespace ruvex
