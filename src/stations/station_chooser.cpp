// The station chooser dialog and its resource.
#include "stations/station_chooser.h"

#include "platform/controls.h"
#include "platform/ui_loop.h"
#include "shell/layout.h"
#include "texts/text_ids.h"
#include "texts/texts.h"
#include "stations/station_fields.h"

namespace ruvex {
namespace {

// Lets the user pick one station text and puts it into a field of the main dialog. The chooser is
// run modally: OnInit sets up a one-column list and calls Fill, which copies rows from the main
// dialog's control that the mode selects. OnCommand then writes the selected text back through the
// station fields and ends the dialog.
constexpr int kOkCommand = 40011;
constexpr int kCancelCommand = 40008;
constexpr int kOkCancelBar = 1085;

void AddRow(ListView& list, WideView text) {
  ListRow row;
  row.cells.push_back(WideText(text));
  list.AppendRow(std::move(row));
}

}  // namespace

bool StationChooser::OnInit() {
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, kOkCancelBar)) return true;
  softKeyBar()->SetButtonText(kOkCommand, GetText(text::kOk));
  softKeyBar()->SetButtonText(kCancelCommand, GetText(text::kCancel));
  ListView* list = ItemAs<ListView>(kStationChooserList);
  if (list) {
    list->DeleteAllColumns();
    list->InsertColumn(0, u"", list->rect().width());
  }
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  if (!list) return true;
  // Set again because the layout may have resized the list since the column was inserted.
  list->SetColumnWidth(0, list->rect().width());
  Fill();
  if (list->RowCount() > 0) list->SelectRow(0);
  SetFocus(list);
  return false;
}

// Needs the list control to exist; OnInit returns before calling this when it does not.
void StationChooser::Fill() {
  ListView& list = *ItemAs<ListView>(kStationChooserList);
  list.SetRedraw(false);
  list.DeleteAllRows();
  switch (mode_) {
    case FromMatchingList:
      if (TreeView* tree = main_.ItemAs<TreeView>(fields::kMatchingList))
        for (const TreeItem& item : tree->items()) AddRow(list, item.text);
      break;
    case FromFullList:
      if (TreeView* tree = main_.ItemAs<TreeView>(fields::kFullList)) {
        int first = tree->firstVisibleIndex();
        // Stops at the list's end: with 30 items and first 15, rows 15 to 29 are copied, not
        // twenty.
        for (int i = first; i < tree->Count() && i < first + kChooserFullListRows; ++i)
          AddRow(list, tree->Item(tree->ItemAt(i))->text);
      }
      break;
    case FromHistory:
      if (ComboBox* field = main_.ItemAs<ComboBox>(focusedField))
        for (int i = 0; i < field->Count(); ++i) AddRow(list, field->ItemText(i));
      break;
  }
  list.SetRedraw(true);
  list.Invalidate();
}

bool StationChooser::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  if (id == kActionCommand || id == kOkCommand) {
    WideText chosen;  // stays empty without a selected row
    GetListSelection(*this, kStationChooserList, nullptr, nullptr, &chosen);
    // The segment is found now, from the caret in focusedField; an empty choice still replaces it.
    fields::ReplaceCurrentSegment(main_, chosen);
    EndDialog(kActionCommand);
    return true;
  }
  if (id == kBackCommand || id == kCancelCommand) {
    EndDialog(kBackCommand);
    return true;
  }
  return false;
}

int OpenStationChooser(Dialog& main, ChooserMode mode) {
  StationChooser chooser(main, mode);
  return RunDialog(chooser, &main);
}

}  // namespace ruvex
