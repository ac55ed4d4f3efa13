// The lines browser (dialog 114): the line groups and public lines of the
// network with their images (running, not running, closed), closing and
// opening a line or a whole group, and the way to a line's stations.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"

namespace ruvex {

// The image of group g's row: the empty square when it is closed, else its
// picture (a group digit outside 0 .. 6 shows the picture of digit 0).
int GroupRowImage(int group);
// The group's name without its first character (the group digit).
WideText GroupRowText(int group);

// The rows of the lines list: the groups (bold, value -(1 + g)), a separator
// when there is a group, then one row per public line (value its first
// record).
std::vector<ListRow> LinesListRows();

// Fills list 1020 of the dialog and selects the first line row when
// currentLine names a group or line that has a row, else row 0.
void FillLinesList(Dialog& dialog);

// Closes or opens every record of the row's public line and gives the row
// the closed square or the line's disc.
void ToggleLineRow(int32_t line, int image, int row, Dialog& dialog, ListView& list);

class LinesDialog : public Dialog {
 public:
  explicit LinesDialog(Dialog& main);
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnMenuPopup(Menu& menu) override;

 private:
  void OpenSelectedLine();
  void ToggleSelectedRow();
  Dialog& main_;
};

int OpenLinesBrowser(Dialog& main);

}  // namespace ruvex
