// What the browsing dialogs share when they open: the full-screen shell
// dialog, the soft keys "Ok" and "Options", the texts of their menu, and
// one list of one column as wide as the screen, without header, and the
// rows they fill it with.
#pragma once
#include <span>
#include <utility>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "resources/browse_resources.h"
#include "texts/text_ids.h"

namespace ruvex {

using MenuText = std::pair<int, TextId>;  // a menu command and its text
// The menu of the places, details and stations-of-a-line dialogs.
inline constexpr MenuText kBrowseMenuTexts[] = {{kBrowseSelectCommand, text::kSelect},
                                                {kBrowseDetailsCommand, text::kDetails},
                                                {kBrowseCloseOpenCommand, text::kCloseOpen},
                                                {kBrowseBackCommand, text::kBack}};

// False when the shell dialog or the soft-key bar cannot be made (the
// dialog then does nothing more). `list` is the dialog's list, or nullptr
// when it has none, set up with `images`.
bool OpenBrowseDialog(Dialog& dialog, int softKeyBar, std::span<const MenuText> menuTexts, int listId,
                      const ImageList* images, ListView*& list);

// Appends a one-cell row with its image and item value, bold when asked.
void AddListRow(std::vector<ListRow>& rows, WideText text, int image, int32_t value, bool bold);

}  // namespace ruvex
