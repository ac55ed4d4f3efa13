// The list view: stable multi-key sorting, single selection, scrolling by
// keys, redraw switched off during fills, and records owned by rows.
#include <memory>

#include "platform/controls.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9201;
constexpr int kList = 1021;
constexpr int kEdit = 1046;

// Each test gets a fresh dialog, already created and shown, with an empty list between two edit
// fields. The list pointer belongs to the dialog and must not be used once the dialog is
// destroyed.
class ListViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterTestDialog(kDialog, {MakeControl(kEdit, ControlKind::Edit, 0, 0, 90, 12),
                                 MakeControl(kList, ControlKind::ListView, 0, 14, 90, 40),
                                 MakeControl(1022, ControlKind::Edit, 0, 60, 90, 12)});
    // A fatal failure here keeps the test body from running, so the tests can use the list without
    // checking it.
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.Show(true);
    list = dialog.ItemAs<ListView>(kList);
    ASSERT_NE(list, nullptr);
  }
  ListRow Row(const char16_t* text, int32_t value, uint32_t state = 0) {
    ListRow r;
    r.cells = {text};
    r.value = value;
    r.state = state;
    return r;
  }
  std::u16string Order() const {
    std::u16string s;
    for (const ListRow& r : list->rows()) s += r.text();
    return s;
  }
  RecordingDialog dialog{kDialog};
  ListView* list = nullptr;
};

TEST_F(ListViewTest, RepeatedStableSortsGiveAMultiKeyOrder) {
  // Title in column 0, a date as value: sorting by date (descending) and then
  // by title (ascending) orders by title, newest first among equal titles.
  struct R {
    const char16_t* title;
    int32_t date;
  };
  const R rows[] = {{u"B", 1}, {u"A", 1}, {u"B", 3}, {u"C", 2}, {u"A", 2}};
  for (const R& r : rows) {
    ListRow row = Row(r.title, r.date);
    // The date also goes into the second cell as a digit, 3 becoming "3", so that the order can be
    // read back as text.
    row.cells.push_back(WideText(1, char16_t(u'0' + r.date)));
    list->AppendRow(row);
  }
  list->SelectRow(3);  // C 2
  // The comparison gives a sign, as string compare does, and negating it turns the order round.
  // After this sort the rows are B3 C2 A2 B1 A1; the title sort then keeps A2 before A1 and B3
  // before B1.
  list->SortRows([](const ListRow& a, const ListRow& b) { return -(a.value - b.value); });
  list->SortRows([](const ListRow& a, const ListRow& b) { return a.text().compare(b.text()); });
  std::u16string order;
  for (const ListRow& r : list->rows()) order += r.text() + r.cells[1] + u" ";
  EXPECT_EQ(order, u"A2 A1 B3 B1 C2 ");
  EXPECT_EQ(list->SelectedRow(), 4);  // the selection travelled with its row
  EXPECT_EQ(list->FocusedRow(), 4);
}

TEST_F(ListViewTest, EqualRowsKeepTheirOrderUnderSort) {
  // Odd numbers get "x" and even ones "y". Sorted, rows 0 to 19 hold 1, 3, 5 up to 39 and rows 20
  // to 39 hold 0, 2, 4 up to 38, which a sort that is not stable could mix up.
  for (int i = 0; i < 40; ++i) list->AppendRow(Row(i % 2 ? u"x" : u"y", i));
  list->SortRows([](const ListRow& a, const ListRow& b) { return a.text().compare(b.text()); });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(list->Row(i).value, 2 * i + 1);
    EXPECT_EQ(list->Row(20 + i).value, 2 * i);
  }
}

TEST_F(ListViewTest, FillWithRedrawOffPaintsOnceWhenRedrawnAgain) {
  // Counts are compared with this start value, because showing the dialog may already have painted
  // the list.
  int before = list->paintCount();
  list->SetRedraw(false);
  list->DeleteAllRows();
  for (int i = 0; i < 50; ++i) list->AppendRow(Row(u"row", i));
  list->SelectRow(0);
  EXPECT_EQ(list->paintCount(), before);
  list->SetRedraw(true);
  EXPECT_EQ(list->paintCount(), before);  // switching on alone shows nothing yet
  // The whole fill costs this one paint. With redraw on again, the append after it paints by
  // itself.
  list->Invalidate();
  EXPECT_EQ(list->paintCount(), before + 1);
  list->AppendRow(Row(u"one more", 50));
  EXPECT_EQ(list->paintCount(), before + 2);
}

TEST_F(ListViewTest, SelectionIsSingle) {
  list->AppendRow(Row(u"a", 1, item_state::kSelected | item_state::kFocused));
  // Appending a row that is already selected takes the selection from the first row but leaves the
  // focus there.
  list->AppendRow(Row(u"b", 2, item_state::kSelected));
  EXPECT_FALSE(list->Row(0).selected());
  EXPECT_EQ(list->SelectedRow(), 1);
  EXPECT_EQ(list->FocusedRow(), 0);  // focus and selection are separate states
  list->SetRowState(0, item_state::kSelected, item_state::kSelected);
  EXPECT_EQ(list->SelectedRow(), 0);
  EXPECT_FALSE(list->Row(1).selected());
  // Row -1 clears the focus together with the selection, unlike the state change above, which
  // concerns the selected bit alone.
  list->SelectRow(-1);
  EXPECT_EQ(list->SelectedRow(), -1);
  EXPECT_EQ(list->FocusedRow(), -1);
}

TEST_F(ListViewTest, KeysMoveTheSelectionAndScrollItIntoView) {
  for (int i = 0; i < 30; ++i) list->AppendRow(Row(u"r", i));
  int visible = list->VisibleRowCount();
  // The checks below need a list that shows more than one row but not all 30, so the layout is
  // tested first.
  ASSERT_GT(visible, 1);
  ASSERT_LT(visible, 30);
  dialog.SetFocus(kList);
  dialog.commands.clear();
  EXPECT_TRUE(list->HandleKey(Key::Down));  // no selection: the first row
  EXPECT_EQ(list->SelectedRow(), 0);
  // The selection starts at row 0 and goes down once per visible row. With 4 visible rows it
  // reaches row 4, one past the page 0 to 3, so the top moves to 1, and the 5 keys so far have
  // sent 5 notifications.
  for (int i = 0; i < visible; ++i) list->HandleKey(Key::Down);
  EXPECT_EQ(list->SelectedRow(), visible);
  EXPECT_EQ(list->topRow(), 1);
  EXPECT_EQ(dialog.commands.size(), size_t(visible + 1));
  EXPECT_EQ(dialog.commands.back(), std::make_pair(kList, notify::kSelChange));

  list->SelectRow(29);
  // Row 29 becomes the last one on the page, so with 4 visible rows the top is 26.
  list->EnsureVisible(29);
  EXPECT_EQ(list->topRow(), 30 - visible);
  EXPECT_FALSE(list->HandleKey(Key::Down));  // at the last row the key is left to the dialog
  EXPECT_EQ(list->SelectedRow(), 29);
  list->SetTopRow(100);
  EXPECT_EQ(list->topRow(), 30 - visible);  // the last page stays full
  for (int i = 0; i < 25; ++i) list->DeleteRow(0);
  // Five rows are left. With 4 visible the top falls back to 1; with 5 or more visible it is 0,
  // never negative.
  EXPECT_EQ(list->topRow(), std::max(0, 5 - visible));
}

TEST_F(ListViewTest, RowsOwnTheirRecords) {
  auto record = std::make_shared<int>(7);
  // The weak pointer sees the record without keeping it alive. Both moves below leave the row in
  // the list as its only owner.
  std::weak_ptr<int> watch = record;
  ListRow row = Row(u"a", 0);
  row.record = std::move(record);
  list->AppendRow(std::move(row));
  list->AppendRow(Row(u"b", 0));
  // The reversed order puts "a" at row 1, which is the row deleted next. The record has to survive
  // the rows changing places.
  list->SortRows([](const ListRow& a, const ListRow& b) { return -a.text().compare(b.text()); });
  EXPECT_FALSE(watch.expired());
  list->DeleteRow(1);
  EXPECT_TRUE(watch.expired());

  auto second = std::make_shared<int>(8);
  watch = second;
  ListRow other = Row(u"c", 0);
  other.record = std::move(second);
  list->AppendRow(std::move(other));
  // Destroying the dialog drops its rows and their records, although the dialog object itself
  // still exists.
  dialog.Destroy();
  EXPECT_TRUE(watch.expired());
}

TEST_F(ListViewTest, ColumnsAndCells) {
  EXPECT_FALSE(list->SetColumnWidth(0, 50));  // no column yet
  list->InsertColumn(0, u"Network", 120);
  list->InsertColumn(1, u"Date", 70);
  EXPECT_TRUE(list->SetColumnWidth(0, 240));
  EXPECT_EQ(list->Column(0).width, 240);
  int r = list->AppendRow(Row(u"Paris", 3));
  // Text can be set past the cells the row has: cell 3 is filled, and cell 2 in between reads as
  // empty, just like a cell of a row that does not exist.
  EXPECT_TRUE(list->SetCellText(r, 3, u"far"));
  EXPECT_EQ(list->CellText(r, 3), u"far");
  EXPECT_EQ(list->CellText(r, 2), u"");
  EXPECT_EQ(list->CellText(5, 0), u"");
  EXPECT_TRUE(list->DeleteColumn(0));
  // Deleting the first column moves the next one into its place.
  EXPECT_EQ(list->Column(0).header, u"Date");
}

}  // namespace
}  // namespace ruvex
