// The control base and the simple controls: label, picture, check box, up-down.
#include "platform/controls.h"

#include "platform/dialog.h"

namespace ruvex {

Control::Control(Dialog& dialog, const ControlTemplate& from, Rect rect)
    : rect_(rect),
      dialog_(dialog),
      id_(from.id),
      kind_(from.kind),
      style_(from.style),
      text_(from.text),
      visible_(from.visible),
      enabled_(from.enabled) {}

Rect Control::WindowRect() const {
  Rect r = rect();
  // The control's rectangle is relative to the dialog, so the dialog's own left and top shift it
  // onto the screen.
  return r.Offset(dialog_.rect().left, dialog_.rect().top);
}

void Control::Move(Rect rect) {
  rect_ = rect;
  Changed();
}

void Control::SetPosition(int x, int y) {
  Rect r = rect();
  // The height comes from MoveHeight because a combo box's rect is its closed field while its Move
  // expects the drop-down height; r.height() would shrink the open list to the field.
  Move({x, y, x + r.width(), y + MoveHeight()});
}

void Control::SetSize(int width, int height) {
  Rect r = rect();
  Move({r.left, r.top, r.left + width, r.top + height});
}

bool Control::IsVisible() const { return visible_ && dialog_.visible(); }

void Control::Show(bool show) {
  // Setting the same state again returns early, so it counts no repaint.
  if (visible_ == show) return;
  visible_ = show;
  Changed();
}

void Control::Enable(bool enable) {
  if (enabled_ == enable) return;
  enabled_ = enable;
  Changed();
}

bool Control::HasFocus() const { return dialog_.focus() == this; }

bool Control::TakesFocus() const {
  if (!visible_ || !enabled_) return false;
  switch (kind_) {
    case ControlKind::Edit:
    case ControlKind::CheckBox:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::ListView:
    case ControlKind::TreeView:
      return true;
    default:
      return false;
  }
}

void Control::SetText(WideView text) { SetTextQuiet(text); }

// Not virtual, so it stores the text without running the SetText overrides that report a change.
void Control::SetTextQuiet(WideView text) {
  text_ = WideText(text);
  Changed();
}

void Control::SetFont(FontHandle font) {
  font_ = font;
  Changed();
}

FontHandle Control::EffectiveFont() const {
  // The font may be gone while the control still holds its handle, so each call looks it up again
  // and falls back to the system font.
  if (font_ != kNoFont && (font_ == SystemFont() || FontDescriptionOf(font_) != nullptr)) return font_;
  return SystemFont();
}

int Control::LineHeight() const { return FontLineHeight(EffectiveFont()); }

void Control::SetColours(std::optional<Colour> text, std::optional<Colour> back) {
  textColour = text;
  backColour = back;
  Changed();
}

void Control::SetRedraw(bool on) { redraw_ = on; }

void Control::Invalidate() {
  if (redraw_) {
    ++paintCount_;
    pendingPaint_ = false;
  } else {
    pendingPaint_ = true;
  }
}

void Control::Changed() { Invalidate(); }

void Control::Notify(int code) { dialog_.SendCommand(id_, code); }

bool Control::HandleKey(Key) { return false; }

bool Control::HandleChar(char16_t ch) {
  // The hook comes first: a character it consumes never reaches OnChar, so it can keep a blank
  // from toggling a check box.
  if (charHook_ && charHook_(*this, ch)) return true;
  return OnChar(ch);
}

bool Control::OnChar(char16_t) { return false; }

Picture::Picture(Dialog& dialog, const ControlTemplate& from, Rect rect)
    : Control(dialog, from, rect), bitmap_(FindBitmapResource(from.bitmap)), resource_(from.bitmap) {}

// Only the pointer is kept, so the bitmap must outlive its use here; bitmapResource still gives
// the template's number.
void Picture::SetBitmap(const Bitmap* bitmap) {
  bitmap_ = bitmap;
  Changed();
}

void CheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed();
}

void CheckBox::Toggle() {
  // The state changes before the notification, so the dialog's handler reads the new value.
  // SetChecked alone sends no kClicked.
  SetChecked(!checked_);
  Notify(notify::kClicked);
}

bool CheckBox::HandleKey(Key key) {
  if (key != Key::Left && key != Key::Right) return false;
  Toggle();
  return true;
}

bool CheckBox::OnChar(char16_t ch) {
  if (ch != u' ') return false;
  Toggle();
  return true;
}

Control* UpDown::buddy() const { return dialog().ControlBefore(*this); }

bool UpDown::attached() const {
  auto* box = dynamic_cast<ListBox*>(buddy());
  // The pairing must hold from both sides; with no control before this one, the cast yields null
  // and the result is false.
  return box && box->buddy() == this;
}

Rect UpDown::rect() const {
  // Either side being zero counts as no size: 0 by 20 takes the list box's rectangle when
  // attached, while 10 by 20 stays as given.
  if (rect_.width() > 0 && rect_.height() > 0) return rect_;
  if (attached()) return buddy()->rect();
  return rect_;
}

}  // namespace ruvex
