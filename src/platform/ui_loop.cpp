// The layers of the screen (modal dialogs and message boxes), the modal
// loops that feed them events, the dispatch of keys and menu choices, and
// the timers.
#include "platform/ui_loop.h"

#include <algorithm>

#include "platform/ui_internal.h"

namespace ruvex {
namespace {

struct Timer {
  Dialog* dialog;
  int id;
  int period;
  int64_t due;
  std::function<void()> callback;
  uint64_t serial;
  bool running = false;
};

struct MessageBoxState {
  MessageRequest request;
  bool answered = false;
  MessageAnswer answer = MessageAnswer::Ok;
};

struct UiState {
  std::vector<UiLayer> layers;
  std::vector<MessageBoxState*> boxes;
  std::vector<Timer> timers;
  uint64_t nextSerial = 1;
  EventSource* source = nullptr;
  bool inputEnded = false;
  MainDialogRunner mainRunner;
  Point lastPointer;
};

UiState& Ui() {
  static UiState state;
  return state;
}

UiEvent NextEvent() {
  UiState& ui = Ui();
  if (ui.inputEnded || !ui.source) {
    ui.inputEnded = true;
    return UiEvent::EndOfInput();
  }
  UiEvent event = ui.source->Next();
  if (event.kind == UiEvent::Kind::End) ui.inputEnded = true;
  return event;
}

void Reject(const UiEvent& event, const std::string& reason) {
  if (Ui().source) Ui().source->Rejected(event, reason);
}

// Pumps events until `done` holds or the input ends.
template <class Done>
void Pump(Done done) {
  while (!done()) {
    UiEvent event = NextEvent();
    if (event.kind == UiEvent::Kind::End) return;
    std::string reason;
    if (!DispatchEvent(event, &reason)) Reject(event, reason);
  }
}

MessageAnswer DefaultAnswer(const MessageRequest& request) {
  return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

// --- menus ---------------------------------------------------------------

std::vector<MenuItem>& LevelItems(Dialog& dialog) {
  Menu& menu = dialog.softKeyBar()->menu();
  const Dialog::MenuState& st = dialog.menuState();
  if (st.popup >= 0) return menu.items()[size_t(st.popup)].popup;
  return menu.items();
}

int& LevelHighlight(Dialog& dialog) {
  Dialog::MenuState& st = dialog.menuState();
  return st.popup >= 0 ? st.popupHighlight : st.highlight;
}

int FirstSelectable(const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator) return int(i);
  return 0;
}

void OpenPopup(Dialog& dialog, int index) {
  Dialog::MenuState& st = dialog.menuState();
  st.highlight = index;
  st.popup = index;
  st.popupHighlight = FirstSelectable(dialog.softKeyBar()->menu().items()[size_t(index)].popup);
}

// Carries out an item of the open level; true when the item could be used.
bool ActivateItem(Dialog& dialog, int index) {
  std::vector<MenuItem>& items = LevelItems(dialog);
  if (index < 0 || index >= int(items.size())) return false;
  MenuItem& item = items[size_t(index)];
  if (item.separator || !item.enabled) return false;
  if (item.isPopup()) {
    OpenPopup(dialog, index);
    return true;
  }
  int command = item.command;
  dialog.CloseMenu();
  dialog.SendCommand(command, notify::kNone);
  return true;
}

void MenuKey(Dialog& dialog, Key key) {
  std::vector<MenuItem>& items = LevelItems(dialog);
  int& highlight = LevelHighlight(dialog);
  Dialog::MenuState& st = dialog.menuState();
  int n = int(items.size());
  switch (key) {
    case Key::Up:
    case Key::Down: {
      int step = key == Key::Down ? 1 : -1;
      for (int k = 1; k <= n; ++k) {
        int i = ((highlight + step * k) % n + n) % n;
        if (!items[size_t(i)].separator) {
          highlight = i;
          break;
        }
      }
      return;
    }
    case Key::Right:
      if (st.popup < 0 && highlight < n && items[size_t(highlight)].isPopup() && items[size_t(highlight)].enabled)
        OpenPopup(dialog, highlight);
      return;
    case Key::Left:
      if (st.popup >= 0) st.popup = -1;
      return;
    case Key::Back:
      if (st.popup >= 0) st.popup = -1;
      else dialog.CloseMenu();
      return;
    case Key::SoftLeft:
    case Key::SoftRight:
      dialog.CloseMenu();
      return;
    case Key::Action:
      ActivateItem(dialog, highlight);
      return;
    default:
      break;
  }
  // Digits 1 to 9 choose the items by their number (separators not counted).
  int digit = int(key) - int(Key::Digit0);
  if (digit < 1 || digit > 9) return;
  int number = 0;
  for (int i = 0; i < n; ++i) {
    if (items[size_t(i)].separator) continue;
    if (++number == digit) {
      highlight = i;
      ActivateItem(dialog, i);
      return;
    }
  }
}

bool SameShownText(const WideText& itemText, WideView wanted) {
  if (itemText == wanted) return true;
  // Item texts that keep their menu number ("4 Clear") match without it.
  return itemText.size() > 2 && itemText[0] >= u'0' && itemText[0] <= u'9' && itemText[1] == u' ' &&
         WideView(itemText).substr(2) == wanted;
}

struct FoundItem {
  int popup = -1;  // the pop-up holding it, -1 for the menu itself
  int index = -1;
};

FoundItem FindByText(const Menu& menu, const Dialog::MenuState& st, WideView text) {
  const auto& items = menu.items();
  size_t split = text.find(u" > ");
  if (split != WideView::npos) {
    WideView outer = text.substr(0, split), inner = text.substr(split + 3);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i].isPopup() || !SameShownText(items[i].text, outer)) continue;
      for (size_t j = 0; j < items[i].popup.size(); ++j)
        if (!items[i].popup[j].separator && SameShownText(items[i].popup[j].text, inner)) return {int(i), int(j)};
    }
    return {};
  }
  if (st.open && st.popup >= 0) {
    const auto& sub = items[size_t(st.popup)].popup;
    for (size_t j = 0; j < sub.size(); ++j)
      if (!sub[j].separator && SameShownText(sub[j].text, text)) return {st.popup, int(j)};
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && SameShownText(items[i].text, text)) return {-1, int(i)};
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = 0; j < items[i].popup.size(); ++j)
      if (!items[i].popup[j].separator && SameShownText(items[i].popup[j].text, text)) return {int(i), int(j)};
  return {};
}

SoftKey* MenuButton(Dialog& dialog) {
  SoftKeyBar* bar = dialog.softKeyBar();
  if (!bar) return nullptr;
  if (bar->right().opensMenu) return &bar->right();
  if (bar->left().opensMenu) return &bar->left();
  return nullptr;
}

bool ChooseMenu(Dialog& dialog, WideView text, std::string* reason) {
  SoftKey* button = MenuButton(dialog);
  if (!button || dialog.softKeyBar()->menu().items().empty()) {
    *reason = "the dialog has no menu";
    return false;
  }
  if (!dialog.menuState().open) {
    if (!button->enabled) {
      *reason = "the menu's soft key is greyed";
      return false;
    }
    if (!dialog.OpenMenu()) {
      *reason = "the menu did not open";
      return false;
    }
  }
  Menu& menu = dialog.softKeyBar()->menu();
  FoundItem found = FindByText(menu, dialog.menuState(), text);
  if (found.index < 0) {
    dialog.CloseMenu();
    *reason = "no menu item \"" + ToUtf8(text) + "\"";
    return false;
  }
  Dialog::MenuState& st = dialog.menuState();
  if (found.popup >= 0) {
    const MenuItem& holder = menu.items()[size_t(found.popup)];
    if (!holder.enabled) {
      dialog.CloseMenu();
      *reason = "menu item \"" + ToUtf8(holder.text) + "\" is greyed";
      return false;
    }
    OpenPopup(dialog, found.popup);
  } else {
    st.popup = -1;
  }
  const MenuItem& item = LevelItems(dialog)[size_t(found.index)];
  LevelHighlight(dialog) = found.index;
  if (!item.enabled) {
    *reason = "menu item \"" + ToUtf8(item.text) + "\" is greyed";
    dialog.CloseMenu();
    return false;
  }
  ActivateItem(dialog, found.index);
  return true;
}

// --- keys ----------------------------------------------------------------

char16_t KeyCharacter(Key key) {
  if (key >= Key::Digit0 && key <= Key::Digit9) return char16_t(u'0' + (int(key) - int(Key::Digit0)));
  if (key == Key::Star) return u'*';
  if (key == Key::Hash) return u'#';
  return 0;
}

void DialogKey(Dialog& dialog, Key key) {
  if (dialog.menuState().open) {
    MenuKey(dialog, key);
    return;
  }
  if (key == Key::SoftLeft || key == Key::SoftRight) {
    SoftKeyBar* bar = dialog.softKeyBar();
    if (!bar) return;
    SoftKey& button = key == Key::SoftLeft ? bar->left() : bar->right();
    if (!button.enabled) return;
    if (button.opensMenu) dialog.OpenMenu();
    else dialog.SendCommand(button.command, notify::kNone);
    return;
  }
  if (char16_t ch = KeyCharacter(key)) {
    if (Control* focus = dialog.focus()) focus->HandleChar(ch);
    return;
  }
  if (Control* focus = dialog.focus(); focus && focus->HandleKey(key)) return;
  switch (key) {
    case Key::Action: dialog.SendCommand(kActionCommand, notify::kNone); return;
    case Key::Back: dialog.SendCommand(kBackCommand, notify::kNone); return;
    case Key::Up: dialog.MoveFocus(-1); return;
    case Key::Down: dialog.MoveFocus(+1); return;
    default: return;
  }
}

// The first visible control under the point (the first created lies on top).
void TapDialog(Dialog& dialog, Point p) {
  if (dialog.menuState().open) {
    dialog.CloseMenu();
    return;
  }
  for (const auto& c : dialog.controls()) {
    Rect r = c->WindowRect();
    if (!c->IsVisible() || !r.Contains(p)) continue;
    if (!c->TakesFocus()) return;
    dialog.SetFocus(c.get());
    if (dialog.ended()) return;
    Point local{p.x - r.left, p.y - r.top};
    if (auto* list = dynamic_cast<ListView*>(c.get())) {
      int y = local.y - list->HeaderHeight();
      int row = y < 0 ? -1 : list->topRow() + y / std::max(1, list->RowHeight());
      if (row >= 0 && row < list->RowCount() && row != list->SelectedRow()) {
        list->SelectRow(row);
        list->EnsureVisible(row);
        dialog.SendCommand(list->id(), notify::kSelChange);
      }
    } else if (auto* tree = dynamic_cast<TreeView*>(c.get())) {
      TreeItemHandle item = tree->HitTest(local);
      if (item != kNoTreeItem && item != tree->Selected()) {
        tree->Select(item);
        dialog.SendCommand(tree->id(), notify::kSelChange);
      }
    }
    // The click itself (the handler finds the point in LastPointerPosition).
    if (!dialog.ended()) dialog.SendCommand(c->id(), notify::kClicked);
    return;
  }
}

bool MessageBoxEvent(MessageBoxState& box, const UiEvent& event, std::string* reason) {
  bool yesNo = box.request.buttons == MessageButtons::YesNo;
  switch (event.kind) {
    case UiEvent::Kind::Key:
      if (event.key == Key::Action || event.key == Key::SoftLeft) {
        box.answer = yesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        box.answered = true;
      } else if (event.key == Key::Back || event.key == Key::SoftRight) {
        box.answer = yesNo ? MessageAnswer::No : MessageAnswer::Ok;
        box.answered = true;
      }
      return true;
    case UiEvent::Kind::Answer:
      if (yesNo == (event.answer == MessageAnswer::Ok)) {
        *reason = yesNo ? "the message box asks Yes or No" : "the message box has only Ok";
        return false;
      }
      box.answer = event.answer;
      box.answered = true;
      return true;
    default:
      *reason = "a message box is open";
      return false;
  }
}

}  // namespace

UiEvent UiEvent::KeyPress(Key key) {
  UiEvent e;
  e.kind = Kind::Key;
  e.key = key;
  return e;
}
UiEvent UiEvent::Character(char16_t ch) {
  UiEvent e;
  e.kind = Kind::Char;
  e.ch = ch;
  return e;
}
UiEvent UiEvent::ChooseMenu(WideView text) {
  UiEvent e;
  e.kind = Kind::Menu;
  e.text = WideText(text);
  return e;
}
UiEvent UiEvent::AnswerBox(MessageAnswer answer) {
  UiEvent e;
  e.kind = Kind::Answer;
  e.answer = answer;
  return e;
}
UiEvent UiEvent::WaitFor(int64_t milliseconds) {
  UiEvent e;
  e.kind = Kind::Wait;
  e.milliseconds = milliseconds;
  return e;
}
UiEvent UiEvent::TapAt(Point point) {
  UiEvent e;
  e.kind = Kind::Tap;
  e.point = point;
  return e;
}
UiEvent UiEvent::EndOfInput() { return UiEvent(); }

Point LastPointerPosition() { return Ui().lastPointer; }

void SetEventSource(EventSource* source) {
  Ui().source = source;
  Ui().inputEnded = false;
}
EventSource* CurrentEventSource() { return Ui().source; }

int RunDialog(Dialog& dialog, Dialog* owner) {
  if (!dialog.Create(owner)) return kDialogFailed;
  UiState& ui = Ui();
  ui.layers.push_back({&dialog, nullptr});
  bool defaultFocus = dialog.OnInit();
  if (!dialog.ended()) {
    dialog.Show(true);
    if (defaultFocus) {
      for (const auto& c : dialog.controls()) {
        if (c->TakesFocus()) {
          dialog.SetFocus(c.get());
          break;
        }
      }
    }
    Pump([&] { return dialog.ended(); });
    if (!dialog.ended()) dialog.EndDialog(kDialogAbandoned);
  }
  int result = dialog.result();
  auto& layers = ui.layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(), [&](const UiLayer& l) { return l.dialog == &dialog; }),
               layers.end());
  dialog.Destroy();
  return result;
}

MessageAnswer RunMessageBox(const MessageRequest& request) {
  UiState& ui = Ui();
  MessageBoxState box;
  box.request = request;
  box.answer = DefaultAnswer(request);
  ui.layers.push_back({nullptr, &box.request});
  ui.boxes.push_back(&box);
  Pump([&] { return box.answered; });
  ui.boxes.erase(std::find(ui.boxes.begin(), ui.boxes.end(), &box));
  auto& layers = ui.layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(), [&](const UiLayer& l) { return l.message == &box.request; }),
               layers.end());
  return box.answered ? box.answer : DefaultAnswer(request);
}

const std::vector<UiLayer>& UiLayers() { return Ui().layers; }

Dialog* ActiveDialog() {
  const auto& layers = Ui().layers;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    if (it->dialog && !it->dialog->ended()) return it->dialog;
  return nullptr;
}

Dialog* MainWindow() {
  for (const UiLayer& l : Ui().layers)
    if (l.dialog) return l.dialog;
  return nullptr;
}

const MessageRequest* OpenMessageBox() {
  const auto& layers = Ui().layers;
  return !layers.empty() ? layers.back().message : nullptr;
}

bool DispatchEvent(const UiEvent& event, std::string* reason) {
  std::string ignored;
  if (!reason) reason = &ignored;
  UiState& ui = Ui();
  if (event.kind == UiEvent::Kind::Wait) {
    RunTimers(event.milliseconds);
    return true;
  }
  if (event.kind == UiEvent::Kind::End) return true;
  if (!ui.layers.empty() && ui.layers.back().message) return MessageBoxEvent(*ui.boxes.back(), event, reason);
  Dialog* dialog = ActiveDialog();
  if (!dialog) {
    *reason = "no dialog is open";
    return false;
  }
  switch (event.kind) {
    case UiEvent::Kind::Key:
      DialogKey(*dialog, event.key);
      return true;
    case UiEvent::Kind::Char:
      if (!dialog->focus()) {
        *reason = "no control has the focus";
        return false;
      }
      dialog->focus()->HandleChar(event.ch);
      return true;
    case UiEvent::Kind::Menu:
      return ChooseMenu(*dialog, event.text, reason);
    case UiEvent::Kind::Tap:
      ui.lastPointer = event.point;
      TapDialog(*dialog, event.point);
      return true;
    case UiEvent::Kind::Answer:
      *reason = "no message box is open";
      return false;
    default:
      return true;
  }
}

// --- timers --------------------------------------------------------------

void AddTimer(Dialog& dialog, int id, int periodMs, std::function<void()> callback) {
  RemoveTimer(dialog, id);
  UiState& ui = Ui();
  int period = std::max(1, periodMs);
  ui.timers.push_back({&dialog, id, period, DeviceTickCount() + period, std::move(callback), ui.nextSerial++});
}

void RemoveTimer(const Dialog& dialog, int id) {
  auto& timers = Ui().timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const Timer& t) { return t.dialog == &dialog && t.id == id; }),
               timers.end());
}

void RemoveTimers(const Dialog& dialog) {
  auto& timers = Ui().timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.dialog == &dialog; }),
               timers.end());
}

bool AnyTimerSet() { return !Ui().timers.empty(); }

bool TimerSet(const Dialog& dialog, int id) {
  for (const Timer& t : Ui().timers)
    if (t.dialog == &dialog && t.id == id) return true;
  return false;
}

void RunTimers(int64_t milliseconds) {
  bool untilIdle = milliseconds < 0;
  int64_t target = DeviceTickCount() + (untilIdle ? 10000 : milliseconds);
  while (true) {
    auto& timers = Ui().timers;
    Timer* next = nullptr;
    for (Timer& t : timers)
      if (!t.running && t.due <= target && (!next || t.due < next->due)) next = &t;
    if (!next) break;
    if (next->due > DeviceTickCount()) AdvanceDeviceTime(next->due - DeviceTickCount());
    next->due += next->period;
    next->running = true;
    uint64_t serial = next->serial;
    Dialog* dialog = next->dialog;
    int id = next->id;
    std::function<void()> callback = next->callback;
    if (callback) callback();
    else dialog->OnTimer(id);
    for (Timer& t : Ui().timers)
      if (t.serial == serial) t.running = false;
  }
  if (!untilIdle && DeviceTickCount() < target) AdvanceDeviceTime(target - DeviceTickCount());
}

void ResetUi() {
  UiState& ui = Ui();
  ui.layers.clear();
  ui.boxes.clear();
  ui.timers.clear();
  ui.source = nullptr;
  ui.inputEnded = false;
  ui.lastPointer = Point();
  SetShellFailures(false, false);
}

void SetMainDialogRunner(MainDialogRunner runner) { Ui().mainRunner = std::move(runner); }
const MainDialogRunner& GetMainDialogRunner() { return Ui().mainRunner; }

}  // namespace ruvex
