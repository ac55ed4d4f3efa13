// The lines browser and its commands.
#include "browse/lines_browser.h"

#include "browse/browse_dialog.h"
#include "browse/browse_state.h"
#include "network/network.h"
#include "network/service.h"
#include "platform/ui_loop.h"
#include "resources/browse_resources.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "shell/menu_texts.h"
#include "stations/day_hour.h"
#include "stations/line_images.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Shows the network's groups and public lines as one list and lets the user close or open them. A
// row's value says what it stands for (negative for a group, otherwise a line record) and its
// image says its state; the commands decide from both. FillLinesList puts the rows of
// LinesListRows into the list. ToggleSelectedRow changes the states held in net and then corrects
// the images in place, without a refill. OpenSelectedLine passes the chosen record on through
// browseState.currentLine.
bool IsLineRowImage(int image) { return image >= kFirstDiscImage && image < lineColourImagesEnd; }

// The public line of a line row's value; -1 for a value that is no record.
int PublicLineOf(int32_t value) {
  // Group rows have negative values, so a row's value can be passed in without sorting out the
  // groups first.
  if (value < 0 || value >= net.lineCount) return -1;
  return net.lines[size_t(value)].lineNumber;
}

}  // namespace

int GroupRowImage(int g) {
  if (g < 0 || g >= net.groupCount) return kBlankImage;
  if (net.groupState[size_t(g)] == kGroupClosed) return kClosedImage;
  const WideText name = PoolText(uint16_t(net.groupNameOffsets[size_t(g)]));
  // A name starting with "3" gives 3 and so the fourth picture; one starting with "A" gives 65 -
  // 48 = 17, which is out of range and falls back to 0.
  const int digit = name.empty() ? 0 : int(name[0]) - '0';
  return kFirstGroupImage + (digit >= 0 && digit < kGroupPictureCount ? digit : 0);
}

WideText GroupRowText(int g) {
  if (g < 0 || g >= net.groupCount) return {};
  const WideText name = PoolText(uint16_t(net.groupNameOffsets[size_t(g)]));
  // substr(1) needs at least one character, so an empty name is returned as it is.
  return name.empty() ? name : name.substr(1);
}

std::vector<ListRow> LinesListRows() {
  std::vector<ListRow> rows;
  auto add = [&](WideText text, int image, int32_t value, bool bold) {
    AddListRow(rows, std::move(text), image, value, bold);
  };
  for (int g = 0; g < net.groupCount; ++g) add(GroupRowText(g), GroupRowImage(g), -(1 + g), true);
  // The separator has the same value as the last group: with 3 groups the rows hold -1, -2, -3 and
  // then -3 again. Code that meets a negative value must check for kBlankImage to tell them apart.
  if (net.groupCount > 0) add(WideText(), kBlankImage, -net.groupCount, true);
  // Each public line starts where the walk of the one before ended.
  int first = 0;
  // The index first never moves back, so the records must be in ascending order of lineNumber.
  // With numbers 0, 0, 2 the rows get values 0 and 2, and number 1 gets no row.
  for (int n = 0; n < net.lineNumberCount; ++n) {
    while (first < net.lineCount && net.lines[size_t(first)].lineNumber < n) ++first;
    if (first >= net.lineCount) break;
    const LineRowImageResult image = LineRowImage(n);
    if (net.lines[size_t(first)].lineNumber == n) add(LineName(LineId(uint8_t(first))), image.image, first, false);
  }
  return rows;
}

void FillLinesList(Dialog& dialog) {
  auto* list = dialog.ItemAs<ListView>(kLinesList);
  if (!list) return;
  selectedHour = uint8_t(HourOf(options.dayHour));
  list->SetRedraw(false);
  list->DeleteAllRows();
  for (ListRow& row : LinesListRows()) list->AppendRow(std::move(row));
  list->SetRedraw(true);
  list->Invalidate();

  // The first line row when currentLine names a row of the list.
  bool named = false;
  const int16_t current = browseState.currentLine;
  if (current < 0) {
    // Undoes -(1 + g): a currentLine of -3 names group 2.
    named = -(current + 1) < net.groupCount;
  } else {
    const int n = PublicLineOf(current);
    // Compares public line numbers, not records, because currentLine may be a later record of a
    // line whose row holds the first one.
    for (const ListRow& row : list->rows()) named = named || (row.value >= 0 && PublicLineOf(row.value) == n);
  }
  // With 3 groups, rows 0 to 2 are groups, row 3 is the separator and row 4 the first line.
  // Without groups there is no separator and lines start at row 0.
  const int row = named ? (net.groupCount > 0 ? net.groupCount + 1 : 0) : 0;
  if (row < list->RowCount()) {
    list->SelectRow(row);
    list->EnsureVisible(row);
  } else if (list->RowCount() > 0) {
    list->SelectRow(0);
  }
}

void ToggleLineRow(int32_t line, int image, int row, Dialog&, ListView& list) {
  if (line < 0 || line >= net.lineCount) return;
  ToggleLineNumber(LineId(uint8_t(line)));
  const int n = net.lines[size_t(line)].lineNumber;
  // The new image follows from the one passed in, so the caller must hand over the image the row
  // has now.
  list.SetRowImage(row, image == kClosedImage ? kFirstDiscImage + n : kClosedImage);
}

LinesDialog::LinesDialog(Dialog& main) : Dialog(kLinesDialog), main_(main) {}

bool LinesDialog::OnInit() {
  ListView* list = nullptr;
  static constexpr MenuText kMenuTexts[] = {{kLinesDetailsCommand, text::kDetails},
                                            {kLinesCloseOpenCommand, text::kCloseOpen}};
  if (!OpenBrowseDialog(*this, kLinesSoftKeyBar, kMenuTexts, kLinesList, &lineImages, list)) return true;
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  if (!list) return true;
  FillLinesList(*this);
  SetFocus(list);
  return false;
}

void LinesDialog::OnMenuPopup(Menu& menu) {
  menu.EnableItem(kLinesDetailsCommand, false);
  menu.EnableItem(kLinesCloseOpenCommand, false);
  int index = -1, image = -1;
  const int32_t value = GetListSelection(*this, kLinesList, &index, &image, nullptr);
  if (index < 0) return;
  // Covers group rows in either state and closed lines. The blank test keeps out the separator,
  // whose value is negative too.
  if ((value < 0 && image != kBlankImage) || image == kClosedImage) menu.EnableItem(kLinesCloseOpenCommand, true);
  if (image >= kFirstDiscImage) {
    menu.EnableItem(kLinesDetailsCommand, true);
    menu.EnableItem(kLinesCloseOpenCommand, true);
  }
}

void LinesDialog::OpenSelectedLine() {
  int index = -1, image = -1;
  const int32_t value = GetListSelection(*this, kLinesList, &index, &image, nullptr);
  if (index < 0 || image < kFirstDiscImage || value < 0 || value >= net.lineCount) return;
  browseState.currentLine = int16_t(value);
  // Cleared before the views run, so that a flag left from earlier is not taken for a choice made
  // in them.
  browseState.stationSelectedFlag = false;
  RunBrowseViews(main_, BrowseView::LineStations);
  if (browseState.stationSelectedFlag) EndDialog(1);
  else SetFocus(kLinesList);
}

void LinesDialog::ToggleSelectedRow() {
  auto* list = ItemAs<ListView>(kLinesList);
  int index = -1, image = -1;
  const int32_t value = GetListSelection(*this, kLinesList, &index, &image, nullptr);
  if (!list || index < 0) return;
  // A closed group shows the same square as a closed line; the sign of the value separates them.
  if (IsLineRowImage(image) || (image == kClosedImage && value >= 0)) {
    ToggleLineRow(value, image, index, *this, *list);
    return;
  }
  if (image == kNotRunningImage && value >= 0) return;  // a red cross changes nothing
  if (image == kBlankImage) return;                     // the separator
  browseState.currentLine = int16_t(value);
  if (value >= 0) return;
  const int g = -(value + 1);
  if (g >= net.groupCount) return;
  // This is the state the group changes to, not the one it has.
  const bool open = net.groupState[size_t(g)] == kGroupClosed;
  net.groupState[size_t(g)] = open ? kGroupOpen : kGroupClosed;
  const uint16_t offset = uint16_t(net.groupNameOffsets[size_t(g)]);
  // Records belong to a group by sharing its name offset. Each one takes the group's new state, so
  // lines closed one by one are opened again along with their group.
  for (int k = 0; k < net.lineCount && size_t(k) < net.lineStates.size(); ++k)
    if (net.lines[size_t(k)].groupNameOffset == offset) net.lineStates[size_t(k)] = open ? kLineOpen : kLineClosed;
  list->SetRedraw(false);
  list->SetRowImage(index, GroupRowImage(g));
  for (int r = 0; r < list->RowCount(); ++r) {
    const ListRow& row = list->Row(r);
    // Groups, the separator and lines with a red cross keep their images; the other line rows get
    // theirs worked out afresh from the new states.
    if (row.value < 0 || row.image == kNotRunningImage) continue;
    const int n = PublicLineOf(row.value);
    if (n >= 0) list->SetRowImage(r, LineRowImage(n).image);
  }
  list->SetRedraw(true);
  list->Invalidate();
}

bool LinesDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
    case kLinesDetailsCommand:
      OpenSelectedLine();
      return true;
    case kLinesCloseOpenCommand:
      ToggleSelectedRow();
      return true;
    case 40011:
    case kBackCommand:
    case 40008:
      EndDialog(id);
      return true;
  }
  return false;
}

int OpenLinesBrowser(Dialog& main) {
  LinesDialog dialog(main);
  return RunDialog(dialog, &main);
}

}  // namespace ruvex
