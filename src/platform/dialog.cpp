// Dialog windows: creation from templates, controls, focus, menus, timers,
// and the shell's full-screen and soft-key services.
#include "platform/dialog.h"

#include <algorithm>

#include "platform/ui_internal.h"

namespace ruvex {
namespace {

// Dialogs are built here from a template into pixel rectangles and control objects, and their
// focus, soft-key menu and result are tracked until they are torn down. Create clears what an
// earlier run left, so one object can be created again. Focus reports go through SendCommand,
// which reaches OnCommand only while the dialog is created. EndDialog just records the result and
// hides the window; the controls live on until Destroy. The flags in this struct make the two
// shell calls fail on request.
struct ShellFailures {
  bool initDialog = false;
  bool softKeyBar = false;
};
ShellFailures shellFailures;

// Rounds to the nearest pixel with halves away from zero, the same for both signs: 3 units at base
// 6 and divisor 4 are 4.5 and give 5, and -3 units give -5. The product is widened first so that
// it cannot overflow an int.
int Scale(int units, int base, int divisor) {
  long long v = (long long)units * base;
  return int(v >= 0 ? (v + divisor / 2) / divisor : -((-v + divisor / 2) / divisor));
}

// Each control kind needs a case: anything else yields null, which Create would store and Item
// would then dereference.
std::unique_ptr<Control> MakeControl(Dialog& dialog, const ControlTemplate& t) {
  Rect r = DialogUnitsToPixels(t.x, t.y, t.width, t.height);
  switch (t.kind) {
    case ControlKind::Label: return std::make_unique<Label>(dialog, t, r);
    case ControlKind::Picture: return std::make_unique<Picture>(dialog, t, r);
    case ControlKind::Edit: return std::make_unique<Edit>(dialog, t, r);
    case ControlKind::CheckBox: return std::make_unique<CheckBox>(dialog, t, r);
    case ControlKind::ComboBox: return std::make_unique<ComboBox>(dialog, t, r);
    case ControlKind::ListBox: return std::make_unique<ListBox>(dialog, t, r);
    case ControlKind::UpDown: return std::make_unique<UpDown>(dialog, t, r);
    case ControlKind::ListView: return std::make_unique<ListView>(dialog, t, r);
    case ControlKind::TreeView: return std::make_unique<TreeView>(dialog, t, r);
  }
  return nullptr;
}

}  // namespace

BaseUnits DialogBaseUnits() {
  static const BaseUnits units = [] {
    BaseUnits u;
    int letters = MeasureTextWidth(SystemFont(), u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Adding 1 before halving rounds the average up: a width of 364 gives 14, then 15 / 2 = 7.
    u.x = (letters / 26 + 1) / 2;
    u.y = FontLineHeight(SystemFont());
    // A font without usable metrics must not shrink every rectangle to nothing.
    if (u.x <= 0) u.x = 1;
    if (u.y <= 0) u.y = 1;
    return u;
  }();
  return units;
}

Rect DialogUnitsToPixels(int x, int y, int width, int height) {
  BaseUnits u = DialogBaseUnits();
  int left = Scale(x, u.x, 4), top = Scale(y, u.y, 8);
  // The size is scaled by itself and added to the corner, so controls of equal unit width get
  // equal pixel width wherever they stand.
  return {left, top, left + Scale(width, u.x, 4), top + Scale(height, u.y, 8)};
}

Dialog::~Dialog() { Destroy(); }

bool Dialog::Create(Dialog* owner) {
  const DialogTemplate* t = FindDialogTemplate(templateId_);
  // The lookup comes before Destroy, so a missing template leaves an existing dialog untouched.
  if (!t) return false;
  Destroy();
  owner_ = owner;
  ended_ = false;
  result_ = 0;
  caption_ = t->caption;
  rect_ = DialogUnitsToPixels(t->x, t->y, t->width, t->height).Offset(0, kTitleBarHeight);
  for (const ControlTemplate& c : t->controls) controls_.push_back(MakeControl(*this, c));
  // Set last: commands sent while the controls are being built are dropped by SendCommand.
  created_ = true;
  return true;
}

void Dialog::Destroy() {
  RemoveTimers(*this);
  // The focus points into controls_, so it is cleared before they are freed. Result, owner and
  // caption are kept and can still be read afterwards.
  focus_ = nullptr;
  controls_.clear();
  softKeys_.reset();
  menuState_ = MenuState();
  visible_ = false;
  created_ = false;
}

void Dialog::EndDialog(int result) {
  // The first call wins; later ones cannot change the result.
  if (ended_) return;
  ended_ = true;
  result_ = result;
  visible_ = false;
  menuState_ = MenuState();
}

Control* Dialog::Item(int id) const {
  for (const auto& c : controls_)
    if (c->id() == id) return c.get();
  return nullptr;
}

Control* Dialog::ControlBefore(const Control& control) const {
  // Starting at 1 gives null for the first control, as for one that is not in this dialog.
  for (size_t i = 1; i < controls_.size(); ++i)
    if (controls_[i].get() == &control) return controls_[i - 1].get();
  return nullptr;
}

void Dialog::SetFocus(Control* control) {
  if (control == focus_) return;
  Control* old = focus_;
  // The focus changes before either report, so both handlers already see the new control.
  focus_ = control;
  if (old) SendCommand(old->id(), notify::kKillFocus);
  // The kill-focus handler may have moved the focus again; then this control no longer has it and
  // gets no report.
  if (control && focus_ == control) SendCommand(control->id(), notify::kSetFocus);
}

std::vector<Control*> Dialog::FocusOrder() const {
  std::vector<Control*> order;
  for (const auto& c : controls_) order.push_back(c.get());
  // Screen order: rows from the top, left to right within a row; controls
  // at the same place keep their creation order.
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    Rect ra = a->rect(), rb = b->rect();
    if (ra.top != rb.top) return ra.top < rb.top;
    return ra.left < rb.left;
  });
  return order;
}

bool Dialog::MoveFocus(int direction) {
  std::vector<Control*> order = FocusOrder();
  const int n = int(order.size());
  if (n == 0) return false;
  int from = -1;
  for (int i = 0; i < n; ++i)
    if (order[size_t(i)] == focus_) from = i;
  // Without a focused control the search starts just outside the list, so Down tries the first
  // control and Up the last.
  if (from < 0) from = direction > 0 ? -1 : n;
  // Past the last control the focus wraps to the first, and back.
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative, hence the second step: Up from 0 among 4
    // gives -1, then 3.
    int i = ((from + direction * k) % n + n) % n;
    Control* c = order[size_t(i)];
    if (c == focus_) return false;
    if (c->TakesFocus()) {
      SetFocus(c);
      return true;
    }
  }
  return false;
}

bool Dialog::OpenMenu() {
  if (!softKeys_ || softKeys_->menu().items().empty()) return false;
  OnMenuPopup(softKeys_->menu());
  // The handler may have ended the dialog, and its menu must not open then.
  if (ended_) return false;
  menuState_ = MenuState();
  menuState_.open = true;
  const auto& items = softKeys_->menu().items();
  // Leading separators are skipped, but the highlight stops at the last item whatever that is.
  while (menuState_.highlight < int(items.size()) - 1 && items[size_t(menuState_.highlight)].separator)
    ++menuState_.highlight;
  return true;
}

void Dialog::SetTimer(int id, int periodMs, std::function<void()> callback) {
  AddTimer(*this, id, periodMs, std::move(callback));
}

void Dialog::KillTimer(int id) { RemoveTimer(*this, id); }

void Dialog::Invalidate(bool) {
  invalid_ = true;
  // With redraw off the dialog still becomes invalid, but no repaint is counted, nor made up for
  // later.
  if (redraw_) ++paintCount_;
}

bool Dialog::SendCommand(int id, int notification) {
  if (!created_) return false;
  return OnCommand(id, notification);
}

bool InitShellDialog(Dialog& dialog) {
  if (shellFailures.initDialog) return false;
  // The bottom strip is left free whether or not a soft-key bar exists yet, so the two shell calls
  // can come in either order.
  dialog.Move({0, kTitleBarHeight, ScreenWidth(), ScreenHeight() - kSoftKeyBarHeight});
  return true;
}

bool CreateSoftKeyBar(Dialog& dialog, int barResource) {
  if (shellFailures.softKeyBar) return false;
  const SoftKeyBarTemplate* bar = FindSoftKeyBarTemplate(barResource);
  if (!bar) return false;
  dialog.SetSoftKeyBar(std::make_unique<SoftKeyBar>(*bar));
  return true;
}

// The flags hold until the next call here; ResetDevice does not clear them.
void SetShellFailures(bool initDialog, bool softKeyBar) { shellFailures = {initDialog, softKeyBar}; }

}  // namespace ruvex
