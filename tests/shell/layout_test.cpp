// LayoutDialog on the screens it adapts (220, 240 and 320 pixels high) and the
// ones it leaves alone, with the rectangles of the main, route and details
// dialogs at their resource positions.
#include "shell/layout.h"

#include <functional>
#include <map>

#include "../platform/ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kMain = 9501;
constexpr int kRoute = 9502;
constexpr int kDetails = 9503;

void RegisterLayoutDialogs() {
  ControlTemplate start = MakeControl(235, ControlKind::Picture, 6, 36, 112, 43);
  ControlTemplate contacts = MakeControl(1002, ControlKind::ListView, 241, 11, 54, 25, 0x804d);
  contacts.visible = false;
  RegisterTestDialog(kMain, {start, MakeControl(1005, ControlKind::ComboBox, 0, 0, 102, 30, 0x102),
                             MakeControl(1006, ControlKind::ComboBox, 0, 12, 102, 30, 0x102),
                             MakeControl(1027, ControlKind::Label, 0, 78, 99, 8, style::kLabelCentre),
                             MakeControl(1034, ControlKind::TreeView, 0, 34, 101, 51, 0x20),
                             MakeControl(1035, ControlKind::TreeView, 0, 34, 101, 51),
                             MakeControl(1068, ControlKind::Picture, 92, 25, 9, 8), contacts});
  RegisterTestDialog(kRoute, {MakeControl(1007, ControlKind::ListView, 0, 0, 104, 84)});
  RegisterTestDialog(kDetails, {MakeControl(1009, ControlKind::Label, 0, 0, 100, 8),
                                MakeControl(1008, ControlKind::Label, 0, 0, 100, 8, style::kLabelCentre),
                                MakeControl(1015, ControlKind::ListView, 0, 10, 104, 74)});
}

// Runs a dialog whose initialisation makes it full-screen, records every
// control's window rectangle, lays it out and hands it to `check`.
class Probe : public Dialog {
 public:
  Probe(int id, std::function<void(Dialog&)> prepare, std::function<void(Dialog&)> check)
      : Dialog(id), prepare_(std::move(prepare)), check_(std::move(check)) {}
  bool OnInit() override {
    InitShellDialog(*this);
    if (prepare_) prepare_(*this);
    for (const auto& c : controls()) before[c->id()] = c->WindowRect();
    LayoutDialog(*this);
    check_(*this);
    EndDialog(1);
    return true;
  }
  std::map<int, Rect> before;

 private:
  std::function<void(Dialog&)> prepare_, check_;
};

class LayoutTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterLayoutDialogs();
  }
  void Run(int id, std::function<void(Dialog&)> check, std::function<void(Dialog&)> prepare = {}) {
    probe = std::make_unique<Probe>(id, std::move(prepare), std::move(check));
    RunDialog(*probe, nullptr);
  }
  Rect Now(Dialog& d, int id) { return d.Item(id)->WindowRect(); }
  std::unique_ptr<Probe> probe;
};

TEST_F(LayoutTest, ScreensOfOtherHeightsKeepTheResourceLayout) {
  for (auto [w, h] : {std::pair{480, 640}, std::pair{240, 300}}) {
    SetScreenSize(w, h);
    Run(kMain, [&](Dialog& d) {
      for (const auto& c : d.controls()) EXPECT_EQ(c->WindowRect(), probe->before[c->id()]) << c->id() << " " << h;
      EXPECT_EQ(static_cast<ComboBox*>(d.Item(1005))->dropHeight(), DialogUnitsToPixels(0, 0, 102, 30).height());
    });
    EXPECT_EQ(wrapWidth, 120);
  }
}

// On 176 x 220 the rules of the larger screens apply, then nothing shown
// may run past the screen: the start picture takes its bitmap's size,
// centred, and the rest ends at the screen's edges.
TEST_F(LayoutTest, TheSmallestScreenKeepsEveryControlInside) {
  constexpr int W = 176, H = 220;
  SetScreenSize(W, H);
  Bitmap map;
  map.width = 104;
  map.height = 40;
  map.pixels.assign(size_t(map.width * map.height), 0xFFFFFFFF);
  for (int id : {kMain, kRoute, kDetails}) {
    Run(
        id,
        [&](Dialog& d) {
          bool ranPast = false;
          for (const auto& c : d.controls()) {
            const Rect was = probe->before[c->id()], r = c->WindowRect();
            ranPast = ranPast || (was.left < W && (was.right > W || was.bottom > H));
            if (r.left >= W || r.top >= H) continue;  // off the screen, as the resource put it
            EXPECT_LE(r.right, W) << c->id();
            EXPECT_LE(r.bottom, H) << c->id();
          }
          EXPECT_TRUE(ranPast) << "the resource layout already fits: the test shows nothing";
          if (id != kMain) return;
          for (int field : {1005, 1006}) {
            EXPECT_EQ(d.Item(field)->WindowRect().right, W - 1);
            EXPECT_EQ(d.ItemAs<ComboBox>(field)->dropHeight(), 140);
          }
          const Rect picture = d.Item(235)->WindowRect();
          EXPECT_EQ(picture.width(), 104);
          EXPECT_EQ(picture.height(), 40);
          EXPECT_EQ(picture.left, (W - 104) / 2);
          // The network title under it shows above the soft-key bar.
          const Rect title = d.Item(1027)->WindowRect();
          EXPECT_EQ(title.top, picture.bottom + 2);
          EXPECT_LE(title.top + 16, H - kSoftKeyBarHeight);
        },
        [&](Dialog& d) {
          if (auto* picture = d.ItemAs<Picture>(235)) picture->SetBitmap(&map);
        });
  }
  EXPECT_EQ(wrapWidth, W - 48);
}

TEST_F(LayoutTest, MainDialogOn240x320) {
  SetScreenSize(240, 320);
  const int W = 240, V = 294;
  Run(kMain, [&](Dialog& d) {
    auto& before = probe->before;
    for (int id : {1005, 1006}) {
      auto* field = d.ItemAs<ComboBox>(id);
      EXPECT_EQ(Now(d, id).left, before[id].left);
      EXPECT_EQ(Now(d, id).top, before[id].top);
      EXPECT_EQ(Now(d, id).right, W - 1);  // one pixel short of the edge
      EXPECT_EQ(field->dropHeight(), 140);
    }
    for (int id : {1034, 1035}) {
      // Both station lists take the rectangle of 1034 and reach the usable bottom.
      EXPECT_EQ(Now(d, id).right, W);
      EXPECT_EQ(Now(d, id).bottom, before[1034].top + (V - before[1034].top));
      EXPECT_EQ(Now(d, id).height(), V - before[1034].top);
    }
    // 1020 is missing: the contact list 1002 takes the rectangle read last (1006).
    EXPECT_EQ(Now(d, 1002).left, before[1002].left);
    EXPECT_EQ(Now(d, 1002).width(), W - before[1006].left);
    EXPECT_EQ(Now(d, 1002).height(), V - before[1006].top - 26);
    // The small picture moves to the right edge at its height; the start picture
    // is centred plus 30 and moved down by 11.
    EXPECT_EQ(Now(d, 1068), before[1068].Offset(W - 17 - before[1068].left, 0));
    Rect s = before[235];
    int x = s.left + (W - s.right - s.left) / 2 + 30;
    // x and y are client coordinates taken from the screen rectangle: the
    // dialog starts at x 0 and 26 pixels down, so the picture moves 11 down.
    EXPECT_EQ(Now(d, 235), s.Offset(x - s.left, 11));
    // The title spans the screen, under the start picture.
    EXPECT_EQ(Now(d, 1027).left, 0);
    EXPECT_EQ(Now(d, 1027).width(), W);
    EXPECT_EQ(Now(d, 1027).height(), V);
    EXPECT_GE(Now(d, 1027).top, Now(d, 235).bottom);
    EXPECT_EQ(d.scrollMax(), 0);
  }, [](Dialog& d) { d.SetScrollRange(0, 50); });
  EXPECT_EQ(wrapWidth, 192);
}

TEST_F(LayoutTest, RouteListEnds26PixelsAboveTheUsableBottom) {
  for (auto [w, h] : {std::pair{240, 320}, std::pair{320, 240}}) {
    SetScreenSize(w, h);
    const int V = h - 26;
    Run(kRoute, [&](Dialog& d) {
      // No control of the rows before 1007 exists: the whole screen is the
      // rectangle read, so the list is W wide and V - 26 high.
      EXPECT_EQ(Now(d, 1007).width(), w);
      EXPECT_EQ(Now(d, 1007).height(), V - 26);
      EXPECT_EQ(Now(d, 1007).top, probe->before[1007].top);
      EXPECT_EQ(d.ItemAs<ListView>(1007)->Column(0).width, w);
    }, [](Dialog& d) { d.ItemAs<ListView>(1007)->InsertColumn(0, u"", 50); });
    EXPECT_EQ(wrapWidth, w - 48);
  }
}

TEST_F(LayoutTest, ListFontAndRefittedTitles) {
  SetScreenSize(240, 320);
  FontDescription description;
  description.height = -14;
  description.faceName = u"DejaVu Sans";
  listFont = CreateFontFromDescription(description);
  Run(kDetails, [&](Dialog& d) {
    EXPECT_EQ(d.Item(1015)->font(), listFont);
    EXPECT_EQ(d.Item(1009)->font(), listFont);
    EXPECT_EQ(d.Item(1009)->text(), u"Harbour && Sons");
    EXPECT_EQ(Now(d, 1015).height(), 294 - probe->before[1015].top);
    EXPECT_EQ(Now(d, 1009).height(), probe->before[1009].height());  // its own height
    EXPECT_EQ(Now(d, 1009).width(), 240);
    EXPECT_TRUE(d.Item(1008)->text().empty());  // an empty title is not fitted
  }, [](Dialog& d) { d.Item(1009)->SetText(u"Harbour & Sons"); });
  Run(kMain, [&](Dialog& d) {
    EXPECT_EQ(d.Item(1034)->font(), listFont);
    EXPECT_EQ(d.Item(1002)->font(), listFont);
    EXPECT_EQ(d.Item(1005)->font(), kNoFont);
  });
  DeleteFont(listFont);
}

}  // namespace
}  // namespace ruvex
