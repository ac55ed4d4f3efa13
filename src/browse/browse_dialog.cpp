// The common opening of the browsing dialogs.
#include "browse/browse_dialog.h"

#include "platform/device.h"
#include "shell/menu_texts.h"
#include "texts/text_ids.h"

namespace ruvex {

// Prepares the soft keys, menu texts and single-column list of a browsing dialog, and builds the
// rows for such lists.
bool OpenBrowseDialog(Dialog& dialog, int softKeyBar, std::span<const MenuText> menuTexts, int listId,
                      const ImageList* images, ListView*& list) {
  // Cleared first, so the caller finds nullptr on the failure path too.
  list = nullptr;
  if (!InitShellDialog(dialog) || !CreateSoftKeyBar(dialog, softKeyBar)) return false;
  SoftKeyBar& bar = *dialog.softKeyBar();
  bar.SetButtonText(40011, GetText(text::kOk));
  bar.SetButtonText(4, GetText(text::kOptions));
  for (auto [command, text] : menuTexts) SetMenuItemText(bar.menu(), command, text);
  // A missing list is not a failure: the result is still true, so callers must test the list
  // itself.
  list = dialog.ItemAs<ListView>(listId);
  if (list) {
    list->DeleteAllColumns();
    list->InsertColumn(0, u"", ScreenWidth());
    list->ShowHeader(false);
    list->SetImageList(images);
  }
  return true;
}

void AddListRow(std::vector<ListRow>& rows, WideText text, int image, int32_t value, bool bold) {
  ListRow row;
  row.cells = {std::move(text)};
  row.image = image;
  row.value = value;
  row.state = bold ? item_state::kBold : 0;
  rows.push_back(std::move(row));
}

}  // namespace ruvex
