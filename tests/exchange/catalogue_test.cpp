// The network file catalogue: the walk over the file store, the rows and
// their order, the keypad jump, deleting and the dialog's commands.
#include "exchange/catalogue.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../main/device_fixture.h"
#include "network/network.h"
#include "platform/file_store.h"
#include "main/main_dialog.h"
#include "shell/main_hooks.h"
#include "texts/texts.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

// Puts small network files into a device store and checks what the catalogue makes of them. Some
// tests build the dialog without running it, fill its list by a scan and read the cells back;
// others run it through scripted steps, where the lambdas given to Look execute while the dialog
// is open. Files have to be in the store before the list is filled. The open network, the sort
// signs, the language and the command hooks are global, so a test that depends on one sets it
// first.
class CatalogueTest : public DeviceTest {
 protected:
  // A catalogue dialog made from its template without running it.
  struct Made {
    CatalogueDialog dialog;
    // Points at a control belonging to the dialog above, so it must not be used after this Made is
    // gone.
    ListView* list = nullptr;
  };
  // Calls OnInit by hand because the dialog is never run, and looks the list up only after that.
  // The list still has no rows then: tests call ScanNetworkFiles or FillCatalogue themselves. The
  // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Made> Make() {
    auto made = std::make_unique<Made>();
    EXPECT_TRUE(made->dialog.Create(nullptr));
    made->dialog.OnInit();
    made->list = made->dialog.ItemAs<ListView>(kCatalogueList);
    return made;
  }
  // Reads the cells from the top row down, so the result also shows the row order. Tests that do
  // not care about order sort it first.
  static std::vector<WideText> Column(const ListView& list, int column) {
    std::vector<WideText> cells;
    for (int r = 0; r < list.RowCount(); ++r) cells.push_back(list.CellText(r, column));
    return cells;
  }
  // Extends the data with zeros to an exact file size. A smaller size would cut the data in
  // resize, which the check reports.
  static std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t size) {
    EXPECT_LE(bytes.size(), size);
    bytes.resize(size, 0);
    return bytes;
  }
};

// Pins the name rule by its edges: the name must end in lower-case "pdb" and have at least two
// characters before it. So "xxpdb" counts without a dot, while "xpdb", "pdb" and "MAP.PDB" do not.
// The browser cache folder is left out although its parent folder is searched.
TEST_F(CatalogueTest, WhichFilesAreNetworkFiles) {
  PutFile(u"\\x.pdb", NetworkBytes("Five"));
  PutFile(u"\\xxpdb", NetworkBytes("NoDot"));
  PutFile(u"\\xpdb", NetworkBytes("Four"));
  PutFile(u"\\pdb", NetworkBytes("Bare"));
  PutFile(u"\\MAP.PDB", NetworkBytes("Upper"));
  PutFile(u"\\Windows\\Temporary Internet Files\\a.pdb", NetworkBytes("Cache"));
  PutFile(u"\\Windows\\deeper.pdb", NetworkBytes("Windows"));
  PutFile(u"\\a\\b\\c\\d\\deep.pdb", NetworkBytes("Deep"));
  PutFile(u"\\notes.pdb", {'n', 'o', 't', 'e', 's', ' ', 'o', 'n', 'l', 'y'});
  auto made = Make();
  WideText found;
  // With a dialog and an empty search text the scan adds rows and returns 0, however many it
  // found.
  EXPECT_EQ(ScanNetworkFiles(&made->dialog, u"", u"", found), 0);
  std::vector<WideText> titles = Column(*made->list, 0);
  // The scan by itself is not expected to order the rows, so the titles are sorted before the
  // comparison.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<WideText>{u"Deep", u"Five", u"NoDot", u"Windows"}));
  EXPECT_TRUE(messages_.empty());  // files without the magic are skipped silently
}

TEST_F(CatalogueTest, CellsOfARow) {
  // The sizes lie on both sides of a whole kilobyte. The cells match whole kilobytes plus one:
  // 4095 / 1024 is 3 and shows 4, 4096 / 1024 is 4 and shows 5. Rounding up would show 4 for both.
  PutFile(u"\\Maps\\Small.pdb", Padded(NetworkBytes("Small", 2024, 0), 4095));
  PutFile(u"\\Maps\\Round.pdb", Padded(NetworkBytes("Round", 2024, 3), 4096));
  auto made = Make();
  FillCatalogue(made->dialog);
  ListView& list = *made->list;
  ASSERT_EQ(list.RowCount(), 2);
  ASSERT_EQ(list.ColumnCount(), kCatalogueColumns);
  EXPECT_EQ(list.Column(0).header, u"Network");
  EXPECT_EQ(list.Column(2).header, u"Kb");
  EXPECT_EQ(list.Column(0).width, 120);
  EXPECT_EQ(list.Column(9).width, 30);
  // Rows by title: Round, Small.
  EXPECT_EQ(list.CellText(0, 0), u"Round");
  EXPECT_EQ(list.CellText(0, 2), u"5");  // 4096 bytes
  EXPECT_EQ(list.CellText(1, 2), u"4");  // 4095 bytes
  EXPECT_EQ(list.CellText(0, 3), u"Standard");  // charset index 0
  EXPECT_EQ(list.CellText(0, 4), u"\\Maps\\Round.pdb");
  EXPECT_EQ(list.CellText(0, 5), u"2");
  EXPECT_EQ(list.CellText(0, 6), u"5");
  EXPECT_EQ(list.CellText(0, 7), u"3");
  EXPECT_EQ(list.CellText(1, 7), u"");  // no places: empty, not 0
  EXPECT_EQ(list.CellText(0, 8), u"");
  // The row carries its record along with the cell texts, so the exact size of 4096 is still
  // available where the cell shows only 5.
  const CatalogueRow* record = CatalogueRecord(list.Row(0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->size, 4096);
  EXPECT_EQ(record->sites, 3);
  // Compared through the formatting function, so the test does not depend on how a date is
  // written.
  EXPECT_EQ(list.CellText(0, 1), NetworkDateText(record->date));
  // Row colours alternate from row 0.
  ASSERT_TRUE(list.cellColours);
  EXPECT_EQ(list.cellColours(0, 3).back, (Colour{173, 190, 255}));
  EXPECT_EQ(list.cellColours(1, 0).back, (Colour{206, 223, 255}));
  EXPECT_EQ(list.cellColours(1, 0).text, (Colour{0, 0, 0}));
}

TEST_F(CatalogueTest, FilesOutsideTheVersionWindowAreListedWithTheirMark) {
  // The last argument is the format version: 0x4100 lies below the accepted window and 0x5000
  // above it.
  PutFile(u"\\Old.pdb", NetworkBytes("Old", 2024, 2, 0x4100));
  PutFile(u"\\New.pdb", NetworkBytes("New", 2024, 2, 0x5000));
  auto made = Make();
  FillCatalogue(made->dialog);
  ListView& list = *made->list;
  ASSERT_EQ(list.RowCount(), 2);
  for (int r = 0; r < 2; ++r) {
    // Rows are told apart by path, which is filled in even for a file of the wrong version. The
    // mark takes the place of the date and ends in a space.
    bool old = list.CellText(r, 4) == u"\\Old.pdb";
    EXPECT_EQ(list.CellText(r, 1), old ? u"TOO OLD " : u"TOO NEW ");
    for (int c : {3, 5, 6, 7, 8, 9}) EXPECT_EQ(list.CellText(r, c), u"") << r << "," << c;
  }
}

TEST_F(CatalogueTest, TheOrderIsByTitleThenNewestThenTheOtherColumnsDescending) {
  // Four files share the title "Metro", so the later keys decide: the two from 2023 come before
  // the one from 2021, and between those two the path "\c" precedes "\b".
  PutFile(u"\\a\\Metro.pdb", NetworkBytes("Metro", 2021));
  PutFile(u"\\b\\Metro.pdb", NetworkBytes("Metro", 2023));
  PutFile(u"\\c\\Metro.pdb", NetworkBytes("Metro", 2023));  // same date: path descending
  PutFile(u"\\Bus.pdb", NetworkBytes("Bus", 2020));
  PutFile(u"\\Ancient.pdb", NetworkBytes("Metro", 2024, 0, 0x4100));  // date 0
  PutFile(u"\\Apple.pdb", NetworkBytes("apple", 2022));
  auto made = Make();
  FillCatalogue(made->dialog);
  // "apple" before "Bus": the comparison is linguistic, not by code unit.
  // The file too old to be read has date 0 and comes after every dated one.
  EXPECT_EQ(Column(*made->list, 4),
            (std::vector<WideText>{u"\\Apple.pdb", u"\\Bus.pdb", u"\\c\\Metro.pdb", u"\\b\\Metro.pdb",
                                   u"\\a\\Metro.pdb", u"\\Ancient.pdb"}));
  // The signs the fill leaves behind: 1 sorts a column ascending, -1 descending.
  EXPECT_EQ(catalogueSortSign[0], 1);
  for (int c = 1; c < kCatalogueColumns; ++c) EXPECT_EQ(catalogueSortSign[size_t(c)], -1) << c;
}

TEST_F(CatalogueTest, CompareRowsByColumn) {
  // The signs are global and a fill leaves most of them at -1, so the ascending results below need
  // a reset first.
  ResetCatalogueSortSigns();
  CatalogueRow a, b;
  a.date = 0;
  // Guards against comparing by 32-bit subtraction: 0 - 0xE0000000 wraps to 0x20000000, which is
  // positive and would put the earlier date last.
  b.date = 0xE0000000u;  // more than 2^31 seconds apart
  a.size = 10;
  b.size = 20;
  EXPECT_LT(CompareCatalogueRows(a, b, 1), 0);
  EXPECT_GT(CompareCatalogueRows(b, a, 1), 0);
  EXPECT_LT(CompareCatalogueRows(a, b, 2), 0);
  catalogueSortSign[2] = -1;
  EXPECT_GT(CompareCatalogueRows(a, b, 2), 0);
  EXPECT_EQ(CompareCatalogueRows(a, a, 2), 0);
  // Column numbers just outside the row, at either end, give -1; they must not be used to index
  // the sign array.
  EXPECT_EQ(CompareCatalogueRows(a, b, 10), -1);
  EXPECT_EQ(CompareCatalogueRows(a, b, -1), -1);
}

TEST_F(CatalogueTest, SearchModeStopsAtTheFirstTitleThatBeginsWithTheText) {
  PutFile(u"\\1\\Lyon.pdb", NetworkBytes("Lyon"));
  PutFile(u"\\2\\Paris.pdb", NetworkBytes("Paris Transit"));
  PutFile(u"\\3\\Paris2.pdb", NetworkBytes("Paris Metro"));
  WideText found;
  // Without a dialog the scan searches instead of listing, and returns 1 with the path in found.
  // Both Paris titles begin with "par" when case is ignored; the one in folder 2 is reached first.
  EXPECT_EQ(ScanNetworkFiles(nullptr, u"", u"par", found), 1);
  EXPECT_EQ(found, u"\\2\\Paris.pdb");
  found.clear();
  // One letter longer than "Paris Transit", so the title is a prefix of the text and not the other
  // way round, which is no match.
  EXPECT_EQ(ScanNetworkFiles(nullptr, u"", u"PARIS TRANSITS", found), 0);
  EXPECT_EQ(ScanNetworkFiles(nullptr, u"", u"Oslo", found), 0);
  EXPECT_EQ(found, u"");
  // A start folder that does not exist gives -1, which a caller can tell from 0 for nothing found.
  EXPECT_EQ(ScanNetworkFiles(nullptr, u"\\nowhere", u"", found), -1);
}

TEST_F(CatalogueTest, AFolderLinkIntoALoopIsWalkedOnce) {
  PutFile(u"\\Maps\\City.pdb", NetworkBytes("City"));
  PutFile(u"\\Other\\Town.pdb", NetworkBytes("Town"));
  // The first link leads from Maps back to the root, the second offers another way into Maps.
  // Unless the walk recognises folders it has already visited, City would be listed more than
  // once.
  fs::create_directory_symlink(root_, root_ / "Maps" / "up");
  fs::create_directory_symlink(root_ / "Maps", root_ / "Other" / "maps again");
  auto made = Make();
  FillCatalogue(made->dialog);
  std::vector<WideText> titles = Column(*made->list, 0);
  EXPECT_EQ(titles, (std::vector<WideText>{u"City", u"Town"}));
}

// The walk stays in the store: links out of it are not followed, pipes and
// huge files are not read, and a deep tree ends at the depth limit.
TEST_F(CatalogueTest, TheWalkStaysInsideTheStoreAndReadsOnlyWhatCanBeANetwork) {
  // Appending to the root's own path makes a sibling folder, not one inside the store.
  const fs::path outside = root_.string() + "-outside";
  fs::create_directories(outside);
  // Removes the outside folder when the test ends, also when a failed ASSERT returns early.
  struct Cleanup {
    fs::path path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{outside};
  std::vector<uint8_t> away = NetworkBytes("Away");
  std::ofstream(outside / "Away.pdb", std::ios::binary).write(reinterpret_cast<const char*>(away.data()),
                                                              std::streamsize(away.size()));
  PutFile(u"\\Maps\\City.pdb", NetworkBytes("City"));
  fs::create_directory_symlink(outside, root_ / "Maps" / "h");
  fs::create_symlink(outside / "Away.pdb", root_ / "Away.pdb");
  // Opening a pipe for reading normally blocks until a writer appears, so a walk that opened this
  // one would hang.
  ASSERT_EQ(::mkfifo((root_ / "trap.pdb").c_str(), 0600), 0);
  // The file has the right name and magic, so only its size of 30 GiB can keep it out. Growing it
  // by resize_file normally takes no real disk space.
  std::ofstream(root_ / "big.pdb") << "RVex";
  fs::resize_file(root_ / "big.pdb", 30ull << 30);
  WideText deep = u"";
  // Builds a path 14 folders deep, beyond the depth limit. Shallow.pdb, three levels down the same
  // branch, shows that the upper part is still searched.
  for (int level = 0; level < 14; ++level) deep += u"\\d";
  PutFile(deep + u"\\Deep.pdb", NetworkBytes("Deep"));
  PutFile(u"\\d\\d\\d\\Shallow.pdb", NetworkBytes("Shallow"));

  auto made = Make();
  FillCatalogue(made->dialog);
  std::vector<WideText> titles = Column(*made->list, 0);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<WideText>{u"City", u"Shallow"}));
  EXPECT_TRUE(messages_.empty());

  // Named in the setting of extra folders, the place outside is searched too
  // (and the links into it would now be followed: they go).
  fs::remove(root_ / "Maps" / "h");
  fs::remove(root_ / "Away.pdb");
  SetExtraStoreFolders({outside.string()});
  WideText found;
  EXPECT_EQ(ScanNetworkFiles(nullptr, u"", u"Away", found), 1);
  // A file outside the store is reported by its full host path, not by a device path with
  // backslashes.
  EXPECT_EQ(found, FromUtf8((outside / "Away.pdb").string()));
}

// A folder the program may not read is skipped and the walk goes on. As
// root the folder's permissions are checked under another user's id.
TEST_F(CatalogueTest, AnUnreadableFolderIsSkipped) {
  PutFile(u"\\Locked\\Hidden.pdb", NetworkBytes("Hidden"));
  PutFile(u"\\Open\\Seen.pdb", NetworkBytes("Seen"));
  // Comes after the files are written, since nothing could be put into the folder afterwards
  // without special rights.
  fs::permissions(root_ / "Locked", fs::perms::none);
  bool root = ::geteuid() == 0;
  // Root passes permission checks, so the test would prove nothing. setfsuid changes only the
  // identity used for file access, which lets the process switch back below.
  if (root) ::setfsuid(65534);
  auto made = Make();
  FillCatalogue(made->dialog);
  WideText found;
  // The results are kept and checked only after the identity and permissions are restored. A
  // locked folder met on the way is skipped and gives 0; as the start folder it gives -1.
  int search = ScanNetworkFiles(nullptr, u"", u"Hidden", found);
  int locked = ScanNetworkFiles(nullptr, u"\\Locked", u"", found);
  if (root) ::setfsuid(0);
  fs::permissions(root_ / "Locked", fs::perms::owner_all);
  EXPECT_EQ(Column(*made->list, 0), (std::vector<WideText>{u"Seen"}));
  EXPECT_EQ(search, 0);
  EXPECT_EQ(locked, -1);
}

TEST_F(CatalogueTest, TheOpenNetworksRowIsSelectedAfterFilling) {
  PutFile(u"\\A.pdb", NetworkBytes("Alpha"));
  PutFile(u"\\B.pdb", NetworkBytes("Beta"));
  // The row is found by path: "\B.pdb" is titled Beta and sorts to row 1.
  net.currentNetworkPath = u"\\B.pdb";
  CatalogueDialog dialog;
  RunOwnDialog(dialog, {Wait(), Look([] {
                          ListView& list = ActiveItem<ListView>(kCatalogueList);
                          EXPECT_EQ(list.SelectedRow(), 1);
                          EXPECT_TRUE(list.HasFocus());
                        }),
                        Press(Key::Back)});
}

TEST_F(CatalogueTest, AnEmptyStoreShowsTheCopyMessageAndGreysTheFileCommands) {
  CatalogueDialog dialog;
  int result = RunOwnDialog(dialog, {Wait(), Look([this] {
                                       ASSERT_EQ(messages_.size(), 1u);
                                       EXPECT_NE(messages_[0].text.find(GetText(40015)), WideText::npos);
                                     }),
                                     Press(Key::Action), Look([] {
                                       const Menu& menu = Active().softKeyBar()->menu();
                                       // These commands need a file to work on; 40008, Cancel,
                                       // stays enabled.
                                       for (int c : {40017, 40028, 40026, 40027, 40024, 40025})
                                         EXPECT_FALSE(menu.IsItemEnabled(c)) << c;
                                       EXPECT_TRUE(menu.IsItemEnabled(40008));
                                       // The item text carries a leading number, while the
                                       // scripted Choose steps name the command without it.
                                       EXPECT_EQ(menu.ItemText(40025), u"4 Beam IR");
                                     }),
                                     Press(Key::Action),  // Select with no row: stays open
                                     Look([] { EXPECT_EQ(Active().templateId(), kCatalogueDialog); }),
                                     Choose(u"Cancel")});
  // Cancel ends the dialog with its own command id as the result.
  EXPECT_EQ(result, 40008);
}

// From Paris, key 2 (ABC) wraps round to Amsterdam, then steps to Berlin, Cairo and back to
// Amsterdam. Key 1 has no letters and changes nothing. Key 3 (DEF) finds Dresden and stays there
// as its only match; key 9 has no matching title and leaves the selection alone.
TEST_F(CatalogueTest, DigitKeysJumpThroughTheLettersOfTheirGroup) {
  for (const char* title : {"Amsterdam", "Berlin", "Cairo", "Dresden", "Paris"})
    PutFile(FromUtf8(std::string("\\") + title + ".pdb"), NetworkBytes(title));
  net.currentNetworkPath = u"\\Paris.pdb";
  std::vector<WideText> seen;
  // Captures seen by reference, so the list must outlive the run of the steps.
  auto selected = [&] {
    ListView& list = ActiveItem<ListView>(kCatalogueList);
    seen.push_back(list.SelectedRow() >= 0 ? list.CellText(list.SelectedRow(), 0) : u"(none)");
  };
  std::vector<Step> steps = {Wait(), Look(selected)};
  for (Key key : {Key::Digit2, Key::Digit2, Key::Digit2, Key::Digit2, Key::Digit1, Key::Digit3, Key::Digit3,
                  Key::Digit9}) {
    steps.push_back(Press(key));
    steps.push_back(Look(selected));
  }
  steps.push_back(Press(Key::Back));
  CatalogueDialog dialog;
  RunOwnDialog(dialog, std::move(steps));
  EXPECT_EQ(seen, (std::vector<WideText>{u"Paris", u"Amsterdam", u"Berlin", u"Cairo", u"Amsterdam", u"Amsterdam",
                                         u"Dresden", u"Dresden", u"Dresden"}));
}

TEST_F(CatalogueTest, DeleteAsksAndRemovesOnlyOnYes) {
  PutFile(u"\\A.pdb", NetworkBytes("Alpha"));
  PutFile(u"\\B.pdb", NetworkBytes("Beta"));
  PutFile(u"\\C.pdb", NetworkBytes("Gamma"));
  CatalogueDialog dialog;
  RunOwnDialog(dialog, {Wait(), Look([] { ActiveItem<ListView>(kCatalogueList).SelectRow(1); }), Choose(u"Delete"),
                        Look([] {
                          const MessageRequest* box = OpenMessageBox();
                          ASSERT_NE(box, nullptr);
                          EXPECT_EQ(box->text, u"Do you want to delete\r\n\"\\B.pdb\" ?");
                          EXPECT_EQ(box->caption, u"");
                          EXPECT_EQ(box->icon, MessageIcon::Warning);
                          EXPECT_EQ(box->buttons, MessageButtons::YesNo);
                        }),
                        Answer(MessageAnswer::No), Look([this] {
                          EXPECT_TRUE(DeviceFileExists(u"\\B.pdb"));
                          EXPECT_EQ(ActiveItem<ListView>(kCatalogueList).RowCount(), 3);
                        }),
                        Choose(u"Delete"), Answer(MessageAnswer::Yes), Look([this] {
                          ListView& list = ActiveItem<ListView>(kCatalogueList);
                          EXPECT_FALSE(DeviceFileExists(u"\\B.pdb"));
                          EXPECT_EQ(Column(list, 0), (std::vector<WideText>{u"Alpha", u"Gamma"}));
                          EXPECT_EQ(list.SelectedRow(), 1);  // the row that took the deleted one's place
                          EXPECT_TRUE(list.HasFocus());
                        }),
                        // The last row: afterwards no row is selected.
                        Choose(u"Delete"), Answer(MessageAnswer::Yes), Look([] {
                          ListView& list = ActiveItem<ListView>(kCatalogueList);
                          EXPECT_EQ(list.RowCount(), 1);
                          EXPECT_EQ(list.SelectedRow(), -1);
                        }),
                        Choose(u"Delete"),  // no selection: no question
                        Look([] { EXPECT_EQ(OpenMessageBox(), nullptr); }),
                        Look([this] {
                          // A file gone behind the list's back: the deletion fails and nothing changes.
                          ActiveItem<ListView>(kCatalogueList).SelectRow(0);
                          // Removes the file directly, so the list still holds a row for it and
                          // the dialog's own deletion has to fail.
                          ASSERT_TRUE(DeleteDeviceFile(u"\\A.pdb"));
                          // Questions are recorded here as well, so the earlier ones are dropped
                          // before counting.
                          messages_.clear();
                        }),
                        Choose(u"Delete"), Answer(MessageAnswer::Yes), Look([this] {
                          EXPECT_EQ(ActiveItem<ListView>(kCatalogueList).RowCount(), 1);
                          EXPECT_EQ(messages_.size(), 1u);  // only the question
                        }),
                        Press(Key::Back)});
}

TEST_F(CatalogueTest, RightToLeftDeleteQuestionShowsThePathInItsPlace) {
  PutFile(u"\\B.pdb", NetworkBytes("Beta"));
  // Set before the dialog is built so that its menu is in Hebrew too, which is why the command is
  // chosen by text id. The language is global and is put back at the end.
  currentLanguage = u"Hebrew";
  CatalogueDialog dialog;
  RunOwnDialog(dialog, {Wait(), Look([] { ActiveItem<ListView>(kCatalogueList).SelectRow(0); }),
                        Choose(GetText(40024)), Look([] {
                          const MessageRequest* box = OpenMessageBox();
                          ASSERT_NE(box, nullptr);
                          // "האם למחוק את" / "\B.pdb"?, each line read from the right.
                          EXPECT_EQ(box->text, u"תא קוחמל םאה\r\n?\"B.pdb\\\"");
                        }),
                        Answer(MessageAnswer::No), Press(Key::Back)});
  currentLanguage = u"English";
}

TEST_F(CatalogueTest, ExchangeCommandsReachTheirHandlers) {
  PutFile(u"\\A.pdb", NetworkBytes("Alpha"));
  std::vector<std::string> calls;
  // Recorders replace the real handlers, so no exchange is started. The dialog stays open after a
  // command, which lets one run try all four.
  mainDialogHooks.updateNetworkFile = [&](Dialog&) { calls.push_back("update"); };
  mainDialogHooks.updateAllNetworkFiles = [&](Dialog&) { calls.push_back("update all"); };
  // Only this hook is handed a path. The test selects no row itself and still expects the path of
  // the listed file.
  mainDialogHooks.beamNetworkFile = [&](Dialog&, const WideText& path) { calls.push_back("beam " + ToUtf8(path)); };
  mainDialogHooks.receiveNetworkFile = [&](Dialog&) { calls.push_back("receive"); };
  CatalogueDialog dialog;
  RunOwnDialog(dialog, {Wait(), Choose(u"Update"), Choose(u"Update All"), Choose(u"Beam IR"), Choose(u"Receive IR"),
                        Press(Key::Back)});
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "update all", "beam \\A.pdb", "receive"}));
}

TEST_F(CatalogueTest, SelectOpensTheNetworkAndEmptiesTheFieldHistories) {
  PutFile(u"\\A.pdb", NetworkBytes("Alpha"));
  // Has the magic but ends three bytes later, so it gets past the first check and fails on the
  // header.
  PutFile(u"\\Broken.pdb", {'R', 'V', 'e', 'x', 0, 0, 0});
  // Runs the whole program instead of a lone dialog, because Select must act on the main dialog
  // beneath the catalogue.
  RunProgram({Wait(), Look([] {
                ListView& list = ActiveItem<ListView>(kCatalogueList);
                EXPECT_EQ(list.RowCount(), 1);  // the damaged header is not listed
                list.SelectRow(0);
                ASSERT_NE(mainDialog, nullptr);
                // Both histories get an entry first; otherwise the zero counts at the end would
                // prove nothing.
                mainDialog->ItemAs<ComboBox>(1005)->AddString(u"Old;");
                mainDialog->ItemAs<ComboBox>(1006)->AddString(u"Old;");
              }),
              Choose(u"Select"), Look([] {
                EXPECT_EQ(Active().templateId(), 103);
                EXPECT_EQ(net.networkTitle, u"Alpha");
                EXPECT_EQ(mainDialog->ItemAs<ComboBox>(1005)->Count(), 0);
                EXPECT_EQ(mainDialog->ItemAs<ComboBox>(1006)->Count(), 0);
              })});
}

}  // namespace
}  // namespace ruvex
