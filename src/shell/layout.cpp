// LayoutDialog: adapts a dialog laid out by its resource to screens 220, 240
// or 320 pixels high, resizing the panes and lists to the screen.
#include "shell/layout.h"

#include <algorithm>

#include "platform/bitmaps.h"
#include "platform/ui_loop.h"

namespace ruvex {

LayoutState layoutState;

void ResetLayoutState() { layoutState = {}; }

namespace {

// The controls that show lists (and the two title lines) in listFont.
constexpr int kListFontControls[] = {1034, 1035, 1015, 1007, 1020, 1019, 1002, 1028, 1008, 1009};
// The list views whose first column spans the screen.
constexpr int kFullWidthLists[] = {1020, 1034, 1035, 1015, 1007, 1019, 1002, 1028};

struct Sizer {
  Dialog& dialog;
  int W, V;
  Rect last;  // the rectangle last read, in screen coordinates

  void Read(int id) {
    if (Control* c = dialog.Item(id)) last = c->WindowRect();
  }
  void Resize(int id, int width, int height) {
    if (Control* c = dialog.Item(id)) c->SetSize(width, height);
  }
  // A row whose width is W - left and whose height is the given one.
  void ToRight(int id, int height) { Resize(id, W - last.left, height); }
};

// The smallest screen (176 x 220) takes the rules of the larger ones, whose
// fixed offsets were made for screens 240 pixels wide: the start picture
// then shrinks to its bitmap, centred, and every control that still runs
// past the screen's right or bottom edge ends at it. Controls laid out off
// the screen (left or top beyond it) stay hidden there.
void FitPictureToSmallScreen(Dialog& dialog, int W) {
  auto* picture = dialog.ItemAs<Picture>(235);
  if (!picture || !picture->bitmap()) return;
  const Bitmap& bitmap = *picture->bitmap();
  // SetPosition takes the dialog's coordinates (rect), not the screen's.
  const Rect r = picture->WindowRect(), own = picture->rect();
  const int width = std::min(bitmap.width, W), height = std::min(bitmap.height, r.height());
  picture->SetSize(width, height);
  picture->SetPosition((W - width) / 2 - (r.left - own.left), own.top);
}

void KeepOnSmallScreen(Dialog& dialog, int W, int H) {
  for (const auto& c : dialog.controls()) {
    const Rect r = c->WindowRect();
    if (r.left >= W || r.top >= H) continue;
    if (r.right <= W && r.bottom <= H) continue;
    const int width = std::min(r.right, W) - r.left;
    // A combo box's size is its field with the drop-down list.
    if (auto* combo = dynamic_cast<ComboBox*>(c.get())) c->SetSize(width, combo->dropHeight());
    else c->SetSize(width, std::min(r.bottom, H) - r.top);
  }
}

}  // namespace

void LayoutDialog(Dialog& dialog) { LayoutDialog(dialog, QueryInputPanel()); }

void LayoutDialog(Dialog& dialog, const InputPanelInfo&) {
  const int W = ScreenWidth(), H = ScreenHeight();
  if (H != 320 && H != 240 && H != 220) return;
  const bool smallest = H == 220;
  const int V = H - kSoftKeyBarHeight;

  if (listFont != kNoFont)
    for (int id : kListFontControls)
      if (Control* c = dialog.Item(id)) c->SetFont(listFont);

  wrapWidth = W - 48;

  for (int id : {1008, 1009}) {
    if (Control* c = dialog.Item(id); c && !c->text().empty()) {
      WideText text = c->text();
      SetFittedText(dialog, id, text);
    }
  }

  Sizer s{dialog, W, V, {0, 0, W, H}};
  s.Read(1005);
  s.Resize(1005, W - s.last.left - 1, 140);
  s.Read(1006);
  s.Resize(1006, W - s.last.left - 1, 140);
  s.Read(1020);
  s.ToRight(1002, V - s.last.top - 26);
  s.Read(1020);
  s.ToRight(1020, V - s.last.top);
  for (int id : kFullWidthLists)
    if (auto* list = dialog.ItemAs<ListView>(id)) list->SetColumnWidth(0, W);
  s.Read(1020);
  for (int id : {1019, 1021, 1067}) s.ToRight(id, V - s.last.top - 26);
  s.Read(1041);
  s.ToRight(1041, s.last.height());
  s.Read(1039);
  s.ToRight(1039, s.last.height());
  s.Read(1004);
  s.ToRight(1004, V);
  s.Read(1040);
  s.ToRight(1040, V);
  s.Read(1040);
  s.ToRight(1007, V - s.last.top - 26);
  s.Read(1034);
  s.ToRight(1034, V - s.last.top);
  s.ToRight(1035, V - s.last.top);
  s.Read(1008);
  s.ToRight(1008, s.last.height());
  s.Read(1009);
  s.ToRight(1009, s.last.height());
  s.Read(1028);
  s.ToRight(1028, V - s.last.top);
  s.Read(1015);
  s.ToRight(1015, V - s.last.top);

  if (Control* c = dialog.Item(1068)) {
    Rect r = c->WindowRect();
    c->SetPosition(W - 17, r.top - 26);
  }
  if (Control* c = dialog.Item(235)) {
    Rect r = c->WindowRect();
    c->SetPosition(r.left + (W - r.right - r.left) / 2 + 30, r.top - 15);
  }
  if (smallest) FitPictureToSmallScreen(dialog, W);
  // The network title spans the screen just under the start picture (or
  // stays at its height when the dialog has no start picture).
  if (Control* title = dialog.Item(1027)) {
    int y = title->rect().top;
    if (Control* picture = dialog.Item(235)) y = picture->rect().bottom + 2;
    title->Move({0, y, W, y + V});
  }
  if (smallest) KeepOnSmallScreen(dialog, W, H);

  if (Dialog* main = MainWindow()) {
    main->SetScrollRange(0, 0);
    main->SetRedraw(true);
    main->Invalidate(true);
    main->SetRedraw(false);
    main->Invalidate(false);
    main->SetRedraw(true);
    main->Invalidate(true);
  }
  InvalidateScreen();
  ValidateScreen();
}

}  // namespace ruvex
