// What the browsing dialogs share when they open: the full-screen shell
// dialog, the soft keys "Ok" and "Options", the texts of their menu, and
// one list of one column as wide as the screen, without header.
#pragma once
#include <initializer_list>
#include <utility>

#include "platform/bitmaps.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "texts/texts.h"

namespace ruvex {

// False when the shell dialog or the soft-key bar cannot be made (the
// dialog then does nothing more). `menuTexts` pairs menu commands with
// their text numbers; `list` is the dialog's list, or nullptr when it has
// none, set up with `images`.
bool OpenBrowseDialog(Dialog& dialog, int softKeyBar, std::initializer_list<std::pair<int, TextId>> menuTexts,
                      int listId, const ImageList* images, ListView*& list);

}  // namespace ruvex
