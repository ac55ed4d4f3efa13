// The network file catalogue: the walk over the file store, the rows and
// their order, the keypad jump, and the dialog's commands.
#include "exchange/catalogue.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "network/network_loader.h"
#include "platform/case_fold.h"
#include "platform/file_store.h"
#include "platform/message_host.h"
#include "platform/ui_loop.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "shell/network_opening.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {

// Lists the network files found in the file store and lets the user open, delete or pass on one of
// them. The dialog's first timer tick while visible starts FillCatalogue, which walks the folders,
// turns each recognised file into a row and then sorts the rows. The same walk, given a title,
// instead stops at the first file whose title begins with it. Each row carries a CatalogueRow
// record, from which the sorting and the commands take their values; the sort directions are
// shared state that must be reset before a fill.
std::array<int, kCatalogueColumns> catalogueSortSign{};

namespace {

struct ColumnSpec {
  TextId header;
  int width;
};
// The position here is the column number used throughout: the same index picks the cell in
// AddCatalogueRow, the case in CompareCatalogueRows and the entry in catalogueSortSign. Moving a
// column means changing all of them together.
constexpr ColumnSpec kColumns[kCatalogueColumns] = {
    {32819, 120}, {32843, 70}, {32844, 40}, {32841, 70}, {32842, 120},
    {32821, 50},  {32815, 50}, {32831, 50}, {32840, 30}, {32845, 30},
};

// The commands that need a listed file (Receive included).
constexpr int kRowCommands[] = {40017, 40028, 40026, 40027, 40024, 40025};

// The platform's locale-aware, case-sensitive comparison of two texts.
int CompareTexts(const WideText& a, const WideText& b) {
  // Built once, on the first comparison, and kept. The locale is fixed, so the order does not
  // follow the device's language; if creation fails the pointer stays null and texts are compared
  // by code unit.
  static std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("en", "US"), status));
    if (U_FAILURE(status)) c.reset();
    return c;
  }();
  if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), status);
  return r == UCOL_LESS ? -1 : r == UCOL_EQUAL ? 0 : 1;
}

template <class T>
int Compare3(T a, T b) {
  return a < b ? -1 : (a == b ? 0 : 1);
}

WideText Number(long long n) { return FromUtf8(std::to_string(n)); }

ListView* List(Dialog& dialog) { return dialog.ItemAs<ListView>(kCatalogueList); }

// Reads two bytes, high byte first, as a signed number: 0x01 0x2C gives 300 and 0xFF 0xFE gives
// -2. The offset must leave room for the second byte.
int16_t Signed16(const NetworkProperties& p, int offset) { return int16_t(p.bytes[offset] << 8 | p.bytes[offset + 1]); }

// A device folder joins with "\", an extra store folder (a host path) with "/".
WideText JoinPath(WideView folder, WideView name) {
  // An empty folder is the device root, so "" and "windows" give "\windows", while "/data" and
  // "a.pdb" give "/data/a.pdb".
  WideText path(folder);
  path += !folder.empty() && folder[0] != u'\\' ? u"/" : u"\\";
  path += name;
  return path;
}

// A cheap test on the name alone, to avoid reading every file; whether it really is a network file
// is decided from its header in ExamineNetworkFile.
bool IsCandidateName(const WideText& name) {
  return name.size() >= 5 && WideView(name).substr(name.size() - 3) == u"pdb";
}

// The folders entered by one walk: a folder reached again through a link
// is not walked twice.
using FolderKeys = std::set<std::pair<uint64_t, uint64_t>>;

// Folders deeper than this below the root (or an extra folder) are not
// walked: a file store is shallow, and a deep or endless tree must not hold
// the walk.
constexpr int kMaxFolderDepth = 12;

// Walks one folder and its subfolders depth first. Gives 1 when the search matched, with foundPath
// set, 0 when it did not, and -1 when this folder itself could not be listed; a subfolder that
// cannot be listed does not stop the walk and does not reach the caller as -1.
int Scan(Dialog* dialog, WideView folder, WideView searchTitle, WideText& foundPath, FolderKeys& entered,
         int depth) {
  uint64_t device = 0, inode = 0;
  // A folder whose key cannot be obtained is walked all the same; for such folders only the depth
  // limit ends a loop of links.
  if (DeviceFolderKey(folder, device, inode) && !entered.insert({device, inode}).second) return 0;
  std::vector<DeviceFolderEntry> entries;
  if (!ListDeviceFolder(folder, entries)) return -1;
  int result = 0;
  for (const DeviceFolderEntry& entry : entries) {
    if (result == 1) break;
    WideText path = JoinPath(folder, entry.name);
    if (entry.regular) {
      if (!IsCandidateName(entry.name)) continue;
      LoadStatus status;
      std::optional<NetworkFile> file = ReadNetworkFile(path, status);
      // A file that cannot be read is reported and passed over, so one bad file does not end the
      // walk.
      if (!file) {
        ShowLoadProblem(status, path);
        continue;
      }
      if (ExamineNetworkFile(dialog, *file, path, file->fileSize, searchTitle) == 1) {
        foundPath = path;
        result = 1;
      }
    } else if (entry.directory && depth < kMaxFolderDepth) {
      // Compared with the full path from the device root, so only that one folder is left out,
      // whatever its letter case.
      if (CompareFolded(path, u"\\windows\\temporary internet files") == 0) continue;
      result = Scan(dialog, path, searchTitle, foundPath, entered, depth + 1);
    }
  }
  return result == 1 ? 1 : 0;
}

// The letters of a digit key, or nullptr for keys without letters.
const char16_t* KeyLetters(char16_t digit) {
  switch (digit) {
    case u'2': return u"ABC";
    case u'3': return u"DEF";
    case u'4': return u"GHI";
    case u'5': return u"JKL";
    case u'6': return u"MNO";
    case u'7': return u"PQRS";
    case u'8': return u"TUV";
    case u'9': return u"WXYZ";
    default: return nullptr;
  }
}

void EnableRowCommands(Dialog& dialog, bool enable) {
  if (SoftKeyBar* bar = dialog.softKeyBar())
    for (int command : kRowCommands) bar->menu().EnableItem(command, enable);
}

}  // namespace

// Must run before the rows are compared: until then the signs are 0 and every column compares as
// equal. FillCatalogue flips a sign before it sorts, so these are the opposite of the first order
// shown: titles end up ascending and the other columns, dates included, descending.
void ResetCatalogueSortSigns() {
  catalogueSortSign.fill(1);
  catalogueSortSign[0] = -1;
}

// The cast is unchecked and callers use the result without a null test, so every row of this list
// must carry a CatalogueRow, as AddCatalogueRow gives it.
const CatalogueRow* CatalogueRecord(const ListRow& row) { return static_cast<const CatalogueRow*>(row.record.get()); }

// Works on the record's values, not the cell texts, so sizes and counts sort as numbers: 9 comes
// before 10. The column's sign then turns the result round for a descending order.
int CompareCatalogueRows(const CatalogueRow& a, const CatalogueRow& b, int column) {
  int c;
  switch (column) {
    case 0: c = CompareTexts(a.title, b.title); break;
    // Dates are compared as values: a difference taken in 32 bits would put
    // a file dated 0 (too old to be read) after every recent one.
    case 1: c = Compare3(a.date, b.date); break;
    case 2: c = Compare3(a.size, b.size); break;
    case 3: c = CompareTexts(a.encodingName, b.encodingName); break;
    case 4: c = CompareTexts(a.path, b.path); break;
    case 5: c = Compare3(a.lines, b.lines); break;
    case 6: c = Compare3(a.stations, b.stations); break;
    case 7: c = Compare3(a.sites, b.sites); break;
    case 8: c = Compare3(a.colour, b.colour); break;
    case 9: c = Compare3(a.groups, b.groups); break;
    default: return -1;
  }
  return c * catalogueSortSign[size_t(column)];
}

// With insertAt -1 the row goes to the top and is selected only if it is the network now open;
// with a real position it goes there and is always selected.
void AddCatalogueRow(Dialog& dialog, const NetworkHeaderInfo& info, WideView path, int64_t size, int insertAt) {
  ListView* list = List(dialog);
  if (!list) return;
  auto record = std::make_shared<CatalogueRow>();
  record->title = info.title;
  record->date = info.date;
  record->size = int32_t(size);
  record->encodingName = info.encodingName;
  record->path = WideText(path);
  record->known = info.version >= 0x4200 && info.version < 0x5000;
  record->lines = Signed16(info.properties, 8);
  record->stations = Signed16(info.properties, 10);
  record->sites = info.siteCount;
  record->colour = info.properties.colours();
  record->groups = info.hasGroups;

  ListRow row;
  row.cells.assign(kCatalogueColumns, WideText());
  row.cells[0] = record->title;
  row.cells[1] = HeaderDateText(info);
  // Whole kilobytes plus one, so a small file never shows 0: 500 bytes give 1 and 1500 give 2.
  // Sorting still uses the exact byte size.
  row.cells[2] = Number(uint32_t(record->size) / 1024 + 1);
  row.cells[3] = record->encodingName;
  row.cells[4] = record->path;
  // Outside the version window the header gives no counts: those cells
  // stay empty rather than showing zeros that were never read.
  if (record->known) {
    row.cells[5] = Number(uint32_t(record->lines));
    row.cells[6] = Number(uint32_t(record->stations));
  }
  if (record->sites > 0) row.cells[7] = Number(record->sites);
  if (record->colour == 1) row.cells[8] = u"Y";
  if (record->groups == 1) row.cells[9] = u"Y";
  bool selected = insertAt != -1 || record->path == net.currentNetworkPath;
  row.record = record;
  int index = list->InsertRow(insertAt == -1 ? 0 : insertAt, std::move(row));
  if (selected) list->SetRowState(index, item_state::kSelected | item_state::kFocused,
                                  item_state::kSelected | item_state::kFocused);
}

// Serves both kinds of walk. With an empty searchTitle it adds a row, if there is a dialog, and
// gives 0 so that the walk goes on; otherwise it adds nothing and gives 1 on a match, which stops
// the walk.
int ExamineNetworkFile(Dialog* dialog, const NetworkFile& file, WideView path, int64_t size, WideView searchTitle) {
  NetworkHeaderInfo info;
  if (ParseNetworkHeader(file, info) == kNotNetworkFile) return 0;
  if (searchTitle.empty()) {
    if (dialog) AddCatalogueRow(*dialog, info, path, size, -1);
    return 0;
  }
  WideText upper;
  // Converted unit by unit, so the copy stays as long as the title and the prefix can be cut at
  // the search text's length. A search for "ABC" matches the title "Abcd".
  for (char16_t c : info.title) upper.push_back(char16_t(u_toupper(c)));
  if (upper.size() < searchTitle.size()) return 0;
  return CompareFolded(WideView(upper).substr(0, searchTitle.size()), searchTitle) == 0 ? 1 : 0;
}

int ScanNetworkFiles(Dialog* dialog, WideView folder, WideView searchTitle, WideText& foundPath) {
  // Shared by all the walks below, so an extra folder already reached from the root is not listed
  // twice. The depth count starts again at 0 for each extra folder.
  FolderKeys entered;
  int result = Scan(dialog, folder, searchTitle, foundPath, entered, 0);
  // The walk of the whole store also searches the extra store folders.
  if (!folder.empty() || result == 1) return result;
  for (const std::string& extra : ExtraStoreFolders()) {
    if (Scan(dialog, FromUtf8(extra), searchTitle, foundPath, entered, 0) == 1) return 1;
  }
  // The result of the first walk, 0 or -1; an extra folder that cannot be listed does not change
  // it.
  return result;
}

void FillCatalogue(Dialog& dialog) {
  ListView* list = List(dialog);
  if (!list) return;
  CursorHandle saved = SetCursor(kWaitCursor);
  // Drawing is held back while the walk inserts rows one at a time, then the whole list is redrawn
  // at once.
  list->SetRedraw(false);
  WideText found;
  ScanNetworkFiles(&dialog, u"", u"", found);
  list->SetRedraw(true);
  list->Invalidate();
  auto sortBy = [&](int column) {
    // Flipped on every call, so a second fill without ResetCatalogueSortSigns would bring the
    // titles out in descending order.
    catalogueSortSign[size_t(column)] = -catalogueSortSign[size_t(column)];
    list->SortRows([column](const ListRow& a, const ListRow& b) {
      return CompareCatalogueRows(*CatalogueRecord(a), *CatalogueRecord(b), column);
    });
  };
  // The title is sorted last because the last sort decides the order; the earlier ones can only
  // matter among rows it finds equal.
  for (int c = 2; c <= 9; ++c) sortBy(c);
  sortBy(1);
  sortBy(0);
  RestoreCursor(saved);
}

// True means the key is used up, which holds for every digit from 1 to 9 even when nothing is
// selected or no row matches. Other characters give false and are left to the control.
bool KeypadLetterJump(Control& control, char16_t ch) {
  if (ch < u'1' || ch > u'9') return false;
  auto* list = dynamic_cast<ListView*>(&control);
  const char16_t* letters = KeyLetters(ch);
  if (!list || !letters) return true;
  int selected = list->SelectedRow();
  if (selected < 0) return true;
  const WideText& text = list->Row(selected).text();
  WideView group(letters);
  size_t start = 0;
  if (!text.empty()) {
    size_t at = group.find(text[0]);
    // Starts at the letter after the selected row's own, so repeated presses step through the
    // group. With key 2 on an "A" row the order tried is B, C, A; on a "C" row it is A, B, C.
    if (at != WideView::npos && at + 1 < group.size()) start = at + 1;
  }
  for (size_t k = 0; k < group.size(); ++k) {
    char16_t letter = group[(start + k) % group.size()];
    // Takes the first row with that letter from the top of the list. The letters are capitals and
    // are compared exactly.
    for (int row = 0; row < list->RowCount(); ++row) {
      const WideText& rowText = list->Row(row).text();
      if (rowText.empty() || rowText[0] != letter) continue;
      list->SelectRow(row);
      list->EnsureVisible(row);
      list->dialog().SetFocus(list);
      return true;
    }
  }
  return true;
}

int SelectNetworkFile(Dialog& dialog) {
  ListView* list = List(dialog);
  if (!list) return 0;
  int index = -1;
  GetListSelection(*list, &index, nullptr, nullptr);
  if (index < 0) return 0;
  // Copied out of the record, so the path does not depend on the row while the network is being
  // opened.
  WideText path = CatalogueRecord(list->Row(index))->path;
  ResetMainStationFields(true);
  return OpenNetworkShowingError(path, true) == 0 ? 1 : 0;
}

void DeleteNetworkFile(Dialog& dialog) {
  ListView* list = List(dialog);
  if (!list) return;
  int index = -1;
  GetListSelection(*list, &index, nullptr, nullptr);
  if (index < 0) return;
  WideText path = CatalogueRecord(list->Row(index))->path;
  // Composed in logical order, then put into display order (right to left
  // in Hebrew and Arabic), so that the path reads in its place.
  WideText question = GetLogicalText(text::kConfirmDelete);
  // The path is put in by plain replacement, not by a format call, so a percent sign in a file
  // name does no harm.
  if (size_t at = question.find(u"%s"); at != WideText::npos) question.replace(at, 2, path);
  MessageRequest request;
  request.text = DisplayText(question);
  request.icon = MessageIcon::Warning;
  request.buttons = MessageButtons::YesNo;
  if (ShowMessageBox(request) != MessageAnswer::Yes) return;
  // The row goes only after the file has gone, so a failed deletion leaves the list as it was.
  if (!DeleteDeviceFile(path)) return;
  list->DeleteRow(index);
  dialog.SetFocus(list);
  // The next row has moved up into the deleted one's place: after deleting row 2 of five, index 2
  // is the former row 3. After the last row there is none, and -1 is passed.
  list->SelectRow(index < list->RowCount() ? index : -1);
}

bool CatalogueDialog::OnInit() {
  if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, 125)) return true;
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  SoftKeyBar* bar = softKeyBar();
  bar->SetButtonText(4, GetText(text::kOptions));
  bar->SetButtonText(40011, GetText(text::kOk));
  Menu& menu = bar->menu();
  SetMenuItemText(menu, 40026, text::kUpdate);
  SetMenuItemText(menu, 40027, text::kUpdateAll);
  SetMenuItemText(menu, 40024, text::kDelete);
  SetMenuItemText(menu, 40025, text::kBeam);
  SetMenuItemText(menu, 40028, text::kReceive);
  SetMenuItemText(menu, 40017, text::kSelect);
  SetMenuItemText(menu, 40008, text::kCancel);
  if (ListView* list = List(*this)) {
    list->SetCharHook(KeypadLetterJump);
    list->DeleteAllColumns();
    list->DeleteAllRows();
    for (int c = 0; c < kCatalogueColumns; ++c) list->InsertColumn(c, GetText(kColumns[c].header), kColumns[c].width);
    // Coloured by position rather than by record, so the stripes still alternate after the rows
    // are sorted.
    list->cellColours = [](int row, int) {
      CellColours colours;
      colours.text = Colour{0, 0, 0};
      colours.back = row % 2 == 0 ? Colour{173, 190, 255} : Colour{206, 223, 255};
      return colours;
    };
  }
  ResetCatalogueSortSigns();
  // The walk reads many files, so it is left to OnTimer, which waits until the dialog is visible,
  // instead of delaying its opening.
  SetTimer(kCatalogueTimer, 10);
  return true;
}

void CatalogueDialog::OnTimer(int id) {
  // A tick that comes before the dialog is visible returns with the timer still running, so a
  // later one tries again.
  if (id != kCatalogueTimer || !visible()) return;
  // Stopped before the fill, so that no later tick fills the list a second time.
  KillTimer(kCatalogueTimer);
  ListView* list = List(*this);
  if (!list) return;
  FillCatalogue(*this);
  SetFocus(list);
  if (list->RowCount() > 0) {
    // A row may already be selected, since AddCatalogueRow marks the network now open; row 0 is
    // taken only when none is.
    if (list->SelectedRow() < 0) {
      EnableRowCommands(*this, true);
      list->SelectRow(0);
    }
    list->EnsureVisible(list->SelectedRow() >= 0 ? list->SelectedRow() : 0);
  } else {
    ShowError(0, GetText(text::kCopyNetworkFiles), u"");
    EnableRowCommands(*this, false);
  }
}

bool CatalogueDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
    case 40011:
    case 40017:
      // If nothing is selected or the network does not open, the dialog stays up for another
      // choice. The two boxes of the main dialog are emptied only after a successful opening, and
      // 1 as the dialog's result tells that case from a cancel, which ends with its command id.
      if (SelectNetworkFile(*this)) {
        if (Dialog* main = mainDialogServices.dialog) {
          if (auto* from = main->ItemAs<ComboBox>(1005)) from->ResetContent();
          if (auto* to = main->ItemAs<ComboBox>(1006)) to->ResetContent();
        }
        EndDialog(1);
      }
      return true;
    case kBackCommand:
    case 40008:
      EndDialog(id);
      return true;
    case 40024:
      DeleteNetworkFile(*this);
      return true;
    case 40025: {
      int index = -1;
      GetListSelection(*this, kCatalogueList, &index, nullptr, nullptr);
      // The hooks may be unset, in which case these commands do nothing but still count as
      // handled.
      if (index >= 0 && mainDialogHooks.beamNetworkFile)
        mainDialogHooks.beamNetworkFile(*this, CatalogueRecord(List(*this)->Row(index))->path);
      return true;
    }
    case 40026:
      if (mainDialogHooks.updateNetworkFile) mainDialogHooks.updateNetworkFile(*this);
      return true;
    case 40027:
      if (mainDialogHooks.updateAllNetworkFiles) mainDialogHooks.updateAllNetworkFiles(*this);
      return true;
    case 40028:
      if (mainDialogHooks.receiveNetworkFile) mainDialogHooks.receiveNetworkFile(*this);
      return true;
    default:
      return false;
  }
}

}  // namespace ruvex
