// The network file catalogue (dialog 110): every network file of the device
// file store listed with its title, date, size, character set, path and
// counts, sorted by several columns; from it the user opens, deletes,
// updates, beams or receives network files. The same walk, in search mode,
// finds a file by the beginning of its title.
#pragma once
#include <array>
#include <cstdint>

#include "network/network_file.h"
#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr int kCatalogueDialog = 110;
inline constexpr int kCatalogueList = 1021;
inline constexpr int kCatalogueTimer = 156;
inline constexpr int kCatalogueColumns = 10;

// One listed file; owned by its row.
struct CatalogueRow {
  WideText title;
  uint32_t date = 0;
  int32_t size = 0;
  WideText encodingName;
  WideText path;
  int32_t lines = 0;
  int32_t stations = 0;
  int16_t sites = 0;
  int16_t colour = 0;
  int16_t groups = 0;
  bool known = false;  // inside the version window: the header gave the counts
};

// Per column +1 or -1; reset when the dialog opens.
extern std::array<int, kCatalogueColumns> catalogueSortSign;
void ResetCatalogueSortSigns();

// The record of a row of list 1021, or nullptr.
const CatalogueRow* CatalogueRecord(const ListRow& row);

void FillCatalogue(Dialog& dialog);
// Listing mode (searchTitle empty): a row per network file, returns 0.
// Search mode: 1 and foundPath at the first file whose title begins with
// searchTitle ignoring case, else 0. -1 when folder cannot be listed.
int ScanNetworkFiles(Dialog* dialog, WideView folder, WideView searchTitle, WideText& foundPath);
int ExamineNetworkFile(Dialog* dialog, const NetworkFile& file, WideView path, int64_t size,
                       WideView searchTitle);
// insertAt -1: first row, selected when path is the open network's path;
// otherwise at insertAt, selected.
void AddCatalogueRow(Dialog& dialog, const NetworkHeaderInfo& info, WideView path, int64_t size, int insertAt);
int CompareCatalogueRows(const CatalogueRow& a, const CatalogueRow& b, int column);
// The digit keys 2-9 jump to the next row whose title begins with a letter
// of the key's group. True when the character was consumed.
bool KeypadLetterJump(Control& list, char16_t ch);
// Opens the selected row's network; 1 when it opened.
int SelectNetworkFile(Dialog& dialog);
void DeleteNetworkFile(Dialog& dialog);

class CatalogueDialog : public Dialog {
 public:
  CatalogueDialog() : Dialog(kCatalogueDialog) {}
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnTimer(int id) override;
};

}  // namespace ruvex
