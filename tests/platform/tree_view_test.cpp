// The tree view: visible page, first visible item, hit testing of points,
// selection and drop-highlight.
#include "platform/controls.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9202;
constexpr int kTree = 1035;

// Each test starts with a created and shown dialog and twenty root items, where handles[i] names
// the item whose value is i.
class TreeViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterTestDialog(kDialog, {MakeControl(kTree, ControlKind::TreeView, 0, 34, 101, 51)});
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.Show(true);
    tree = dialog.ItemAs<TreeView>(kTree);
    // Every third item is bold, so 0, 3 and 6 are bold while 4 is not; the labels run from
    // "station A" to "station T".
    for (int i = 0; i < 20; ++i)
      handles.push_back(tree->InsertRoot(u"station " + WideText(1, char16_t(u'A' + i)),
                                         i % 3 == 0 ? item_state::kBold : 0, item_state::kBold, i));
  }
  RecordingDialog dialog{kDialog};
  TreeView* tree = nullptr;
  std::vector<TreeItemHandle> handles;
};

TEST_F(TreeViewTest, HitTestFindsTheVisibleItemUnderAPoint) {
  int h = tree->ItemHeight();
  int page = tree->VisibleCount();
  // The checks below need handles[5] on the page that starts at handles[4], so at least two rows
  // must fit.
  ASSERT_GE(page, 2);
  tree->SetFirstVisible(handles[4]);
  EXPECT_EQ(tree->FirstVisible(), handles[4]);
  EXPECT_EQ(tree->HitTest({5, 0}), handles[4]);
  EXPECT_EQ(tree->HitTest({5, h - 1}), handles[4]);
  EXPECT_EQ(tree->HitTest({5, h}), handles[5]);
  // Rows are h pixels high, counted from y = 0. With h = 10 and a page of 5, y = 49 still hits
  // handles[8] and y = 50 hits nothing.
  EXPECT_EQ(tree->HitTest({5, page * h - 1}), handles[4 + page - 1]);
  EXPECT_EQ(tree->HitTest({5, page * h}), kNoTreeItem);  // below the page
  EXPECT_EQ(tree->HitTest({-1, 0}), kNoTreeItem);
  EXPECT_EQ(tree->HitTest({tree->rect().width(), 0}), kNoTreeItem);
  EXPECT_FALSE(tree->ItemRect(handles[3]).has_value());  // scrolled away above
  ASSERT_TRUE(tree->ItemRect(handles[5]).has_value());
  EXPECT_EQ(tree->ItemRect(handles[5])->top, h);
}

TEST_F(TreeViewTest, FirstVisibleKeepsTheLastPageFull) {
  int page = tree->VisibleCount();
  tree->SetFirstVisible(handles[19]);
  // The last item cannot stand alone at the top: with 20 items and a page of 5, the first visible
  // one becomes handles[15].
  EXPECT_EQ(tree->FirstVisible(), handles[20 - page]);
  // Walking the visible items from the first one ends with the page.
  int shown = 0;
  for (TreeItemHandle h = tree->FirstVisible(); h != kNoTreeItem; h = tree->NextVisible(h)) ++shown;
  EXPECT_EQ(shown, page);
}

TEST_F(TreeViewTest, SelectScrollsIntoViewAndHighlightsAreSingle) {
  tree->Select(handles[15]);
  EXPECT_EQ(tree->Selected(), handles[15]);
  EXPECT_TRUE(tree->ItemRect(handles[15]).has_value());
  tree->SetDropHighlight(handles[2]);
  // The second call moves the highlight, so handles[2] must lose it.
  tree->SetDropHighlight(handles[3]);
  EXPECT_EQ(tree->DropHighlighted(), handles[3]);
  EXPECT_FALSE(tree->Item(handles[2])->dropHighlighted());
  EXPECT_TRUE(tree->Item(handles[3])->bold());
  EXPECT_FALSE(tree->Item(handles[4])->bold());
  tree->Select(kNoTreeItem);
  EXPECT_EQ(tree->Selected(), kNoTreeItem);
}

TEST_F(TreeViewTest, HandlesStayValidAcrossDeletionsAndAreNeverReused) {
  tree->DeleteItem(handles[0]);
  EXPECT_EQ(tree->Item(handles[0]), nullptr);
  EXPECT_EQ(tree->Item(handles[1])->value, 1);
  tree->DeleteAll();
  TreeItemHandle fresh = tree->InsertRoot(u"new", 0, 0);
  // The vector still holds the handles of the deleted items, so it can show that the new one
  // repeats none of them.
  for (TreeItemHandle old : handles) EXPECT_NE(fresh, old);
  EXPECT_EQ(tree->IndexOf(fresh), 0);
}

TEST_F(TreeViewTest, KeysMoveTheSelection) {
  dialog.SetFocus(kTree);
  // Commands recorded while the focus was set are dropped, which leaves just those the keys cause.
  dialog.commands.clear();
  EXPECT_TRUE(tree->HandleKey(Key::Down));
  EXPECT_EQ(tree->Selected(), handles[0]);
  EXPECT_FALSE(tree->HandleKey(Key::Up));  // at the top the dialog may move the focus
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{kTree, notify::kSelChange}}));
}

}  // namespace
}  // namespace ruvex
