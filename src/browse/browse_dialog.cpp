// The common opening of the browsing dialogs.
#include "browse/browse_dialog.h"

#include "platform/device.h"
#include "shell/menu_texts.h"

namespace ruvex {

bool OpenBrowseDialog(Dialog& dialog, int softKeyBar, std::initializer_list<std::pair<int, TextId>> menuTexts,
                      int listId, const ImageList* images, ListView*& list) {
  list = nullptr;
  if (!InitShellDialog(dialog) || !CreateSoftKeyBar(dialog, softKeyBar)) return false;
  SoftKeyBar& bar = *dialog.softKeyBar();
  bar.SetButtonText(40011, GetText(32847));
  bar.SetButtonText(4, GetText(32822));
  for (auto [command, text] : menuTexts) SetMenuItemText(bar.menu(), command, text);
  list = dialog.ItemAs<ListView>(listId);
  if (list) {
    list->DeleteAllColumns();
    list->InsertColumn(0, u"", ScreenWidth());
    list->ShowHeader(false);
    list->SetImageList(images);
  }
  return true;
}

}  // namespace ruvex
