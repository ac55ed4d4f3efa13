// Dialogs: windows made from a dialog template, holding controls, an
// optional soft-key bar with its menu, and timers. A dialog of the program
// is a class derived from Dialog that overrides the handlers; RunDialog
// (ui_loop.h) runs it modally until it calls EndDialog.
//
// Dialog units become pixels by the base units of the system font:
// x pixels = x units * average character width / 4, y pixels = y units *
// line height / 8, each rounded to the nearest pixel. The average character
// width is the width of the 52 letters a-z A-Z divided by 26, plus 1, halved
// (integer division).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/controls.h"
#include "platform/device.h"
#include "platform/menus.h"

namespace ruvex {

struct BaseUnits {
  int x = 0;  // pixels per 4 horizontal dialog units
  int y = 0;  // pixels per 8 vertical dialog units
};
BaseUnits DialogBaseUnits();
// A rectangle of a template in pixels, relative to its dialog.
Rect DialogUnitsToPixels(int x, int y, int width, int height);

class Dialog {
 public:
  explicit Dialog(int templateId) : templateId_(templateId) {}
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Handlers, called by the event loop.
  // Init: the controls exist. Return true to give the focus to the first
  // control that takes it, false to keep the focus the handler set.
  virtual bool OnInit() { return true; }
  // A command: the Action key (1), the Back key (2), a soft key's or menu
  // item's command with notification 0, or a control's id with one of the
  // notify codes. True when handled; unhandled commands do nothing.
  virtual bool OnCommand(int id, int notification) {
    (void)id;
    (void)notification;
    return false;
  }
  virtual void OnTimer(int id) { (void)id; }
  // The soft-key menu is about to open: grey or enable its items here.
  virtual void OnMenuPopup(Menu& menu) { (void)menu; }

  int templateId() const { return templateId_; }

  // Makes the window and its controls from the template, without running
  // the dialog (RunDialog does it itself). False when there is no template.
  bool Create(Dialog* owner);
  bool created() const { return created_; }
  // Removes the controls (and the records their rows own) and the timers.
  void Destroy();

  void EndDialog(int result);
  bool ended() const { return ended_; }
  int result() const { return result_; }
  Dialog* owner() const { return owner_; }

  // Window rectangle in screen coordinates; the controls' client origin is
  // its top left corner.
  Rect rect() const { return rect_; }
  void Move(Rect rect) { rect_ = rect; }
  bool visible() const { return visible_; }
  void Show(bool show) { visible_ = show; }
  const WideText& caption() const { return caption_; }
  void SetCaption(WideView caption) { caption_ = WideText(caption); }
  FontHandle font() const { return font_; }
  void SetFont(FontHandle font) { font_ = font; }

  // Controls, in creation order.
  Control* Item(int id) const;
  template <class T>
  T* ItemAs(int id) const {
    return dynamic_cast<T*>(Item(id));
  }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  Control* ControlBefore(const Control& control) const;

  // Focus. Moving it reports kKillFocus to the old control and kSetFocus to
  // the new one.
  Control* focus() const { return focus_; }
  void SetFocus(Control* control);
  void SetFocus(int id) { SetFocus(Item(id)); }
  // Up (-1) or Down (+1) to the previous or next control that takes the
  // focus in screen order, wrapping around at either end; false when no
  // other control takes it.
  bool MoveFocus(int direction);
  // Every control in screen order: by the top of its rectangle, then by
  // its left edge.
  std::vector<Control*> FocusOrder() const;

  // Soft keys and menu (made by CreateSoftKeyBar).
  SoftKeyBar* softKeyBar() const { return softKeys_.get(); }
  void SetSoftKeyBar(std::unique_ptr<SoftKeyBar> bar) { softKeys_ = std::move(bar); }
  // The open soft-key menu: highlighted item of the menu, the open pop-up
  // (its index in the menu, -1 none) and the highlighted item in it.
  struct MenuState {
    bool open = false;
    int highlight = 0;
    int popup = -1;
    int popupHighlight = 0;
  };
  const MenuState& menuState() const { return menuState_; }
  MenuState& menuState() { return menuState_; }
  // Opens the menu (after OnMenuPopup); false without a menu.
  bool OpenMenu();
  void CloseMenu() { menuState_ = MenuState(); }

  // Timers: the handler (or the callback, when given) runs every period of
  // device time until the timer is killed. Setting an id again restarts it.
  void SetTimer(int id, int periodMs, std::function<void()> callback = {});
  void KillTimer(int id);

  // The dialog's vertical scroll range and its repaints.
  int scrollMin() const { return scrollMin_; }
  int scrollMax() const { return scrollMax_; }
  void SetScrollRange(int min, int max) {
    scrollMin_ = min;
    scrollMax_ = max;
  }
  void SetRedraw(bool on) { redraw_ = on; }
  bool redraw() const { return redraw_; }
  void Invalidate(bool erase);
  void Validate() { invalid_ = false; }
  bool invalid() const { return invalid_; }
  int paintCount() const { return paintCount_; }

  // Delivers a command to OnCommand (also used by the controls).
  bool SendCommand(int id, int notification);

 private:
  friend int RunDialog(Dialog& dialog, Dialog* owner);
  int templateId_;
  bool created_ = false;
  bool ended_ = false;
  int result_ = 0;
  Dialog* owner_ = nullptr;
  Rect rect_;
  bool visible_ = false;
  WideText caption_;
  FontHandle font_ = kNoFont;
  std::vector<std::unique_ptr<Control>> controls_;
  Control* focus_ = nullptr;
  std::unique_ptr<SoftKeyBar> softKeys_;
  MenuState menuState_;
  int scrollMin_ = 0, scrollMax_ = 0;
  bool redraw_ = true;
  bool invalid_ = false;
  int paintCount_ = 0;
};

// The shell: makes the dialog fill the screen between the title bar and the
// soft-key bar. False when the shell refuses (see SetShellFailures).
bool InitShellDialog(Dialog& dialog);
// Makes the dialog's soft-key bar from a soft-key bar resource, with its
// menu; false when the resource is missing or the shell refuses.
bool CreateSoftKeyBar(Dialog& dialog, int barResource);
// Tests: make the two shell calls fail.
void SetShellFailures(bool initDialog, bool softKeyBar);

}  // namespace ruvex
