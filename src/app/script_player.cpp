// The script player and the JSON picture of the screen.
#include "app/script_player.h"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <map>
#include <ostream>

#include "app/screen_image.h"
#include "app/screen_size.h"
#include "platform/ascii_text.h"
#include "platform/device.h"
#include "platform/fonts.h"

namespace ruvex {
namespace {

// --- JSON ------------------------------------------------------------------

class Json {
 public:
  std::string str() const { return out_; }
  Json& Begin() { return Raw("{"); }
  Json& End() { return Raw("}"); }
  Json& BeginArray() { return Raw("["); }
  Json& EndArray() { return Raw("]"); }
  // Separate places the comma before the key; afterKey_ then lets the value follow the colon
  // directly. Begin().Key("a").Value(1).Key("b").Value(2).End() gives {"a":1,"b":2}.
  Json& Key(const char* key) {
    Separate();
    String(key);
    out_ += ':';
    afterKey_ = true;
    return *this;
  }
  Json& Value(WideView text) { return Value(ToUtf8(text)); }
  Json& Value(const std::string& text) {
    Separate();
    String(text);
    return *this;
  }
  Json& Value(const char* text) { return Value(std::string(text)); }
  Json& Value(long long n) {
    Separate();
    out_ += std::to_string(n);
    return *this;
  }
  Json& Value(int n) { return Value((long long)n); }
  Json& Bool(bool b) {
    Separate();
    out_ += b ? "true" : "false";
    return *this;
  }
  Json& Null() {
    Separate();
    out_ += "null";
    return *this;
  }
  // Inside the class this method's name hides the type, hence the qualified ruvex::Rect. The array
  // holds four edges, not a position with a width and height.
  Json& Rect(const ruvex::Rect& r) {
    BeginArray().Value(r.left).Value(r.top).Value(r.right).Value(r.bottom);
    return EndArray();
  }

 private:
  // An opening bracket is itself an element of the level around it, so it takes a comma first and
  // then starts its own level with first_ set. A closing bracket leaves first_ false, because the
  // level it returns to now holds at least the element just closed. That is why one flag serves
  // nested levels without a stack.
  Json& Raw(const char* open) {
    bool closing = open[0] == '}' || open[0] == ']';
    if (!closing) Separate();
    out_ += open;
    first_ = !closing;
    afterKey_ = false;
    return *this;
  }
  // Has to run before each key, value and opening bracket is written. After a key it uses up
  // afterKey_ and writes nothing; otherwise it writes a comma unless the element is the first of
  // its level.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      first_ = false;
      return;
    }
    if (!first_ && !out_.empty()) out_ += ',';
    first_ = false;
  }
  void String(const std::string& s) {
    out_ += '"';
    for (unsigned char c : s) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            out_ += char(c);
          }
      }
    }
    out_ += '"';
  }
  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

// The names are values in the printed JSON, so changing one changes what readers of the output
// see. The return after the switch serves a value outside the listed kinds.
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::Picture: return "picture";
    case ControlKind::Edit: return "edit";
    case ControlKind::CheckBox: return "checkbox";
    case ControlKind::ComboBox: return "combobox";
    case ControlKind::ListBox: return "listbox";
    case ControlKind::UpDown: return "updown";
    case ControlKind::ListView: return "listview";
    case ControlKind::TreeView: return "treeview";
  }
  return "control";
}

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return "error";
    case MessageIcon::Warning: return "warning";
    case MessageIcon::Information: return "information";
    case MessageIcon::Question: return "question";
  }
  return "error";
}

const char* AnswerName(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return "ok";
    case MessageAnswer::Yes: return "yes";
    case MessageAnswer::No: return "no";
  }
  return "ok";
}

// Adds an "items" key to the object the caller has open. A selected index outside the list, such
// as -1, simply matches no item.
void Items(Json& j, const std::vector<WideText>& texts, int selected) {
  j.Key("items").BeginArray();
  for (size_t i = 0; i < texts.size(); ++i)
    j.Begin().Key("text").Value(texts[i]).Key("selected").Bool(int(i) == selected).End();
  j.EndArray();
}

// Writes the fields common to all controls, then those of the first type that the cast matches. A
// control that matches no branch, such as a label, ends with the common fields alone.
void ControlJson(Json& j, const Control& c) {
  j.Begin();
  j.Key("id").Value(c.id()).Key("kind").Value(KindName(c.kind())).Key("text").Value(c.text());
  j.Key("enabled").Bool(c.enabled()).Key("focused").Bool(c.HasFocus()).Key("rect").Rect(c.WindowRect());
  if (auto* edit = dynamic_cast<const Edit*>(&c)) {
    j.Key("selection").BeginArray().Value(edit->selection().start).Value(edit->selection().end).EndArray();
  } else if (auto* check = dynamic_cast<const CheckBox*>(&c)) {
    j.Key("checked").Bool(check->checked());
  } else if (auto* combo = dynamic_cast<const ComboBox*>(&c)) {
    j.Key("selection").BeginArray().Value(combo->editSelection().start).Value(combo->editSelection().end).EndArray();
    std::vector<WideText> texts;
    for (int i = 0; i < combo->Count(); ++i) texts.push_back(combo->ItemText(i));
    Items(j, texts, combo->curSel());
    j.Key("droppedDown").Bool(combo->droppedDown());
  } else if (auto* box = dynamic_cast<const ListBox*>(&c)) {
    std::vector<WideText> texts;
    for (int i = 0; i < box->Count(); ++i) texts.push_back(box->ItemText(i));
    Items(j, texts, box->curSel());
  } else if (auto* list = dynamic_cast<const ListView*>(&c)) {
    j.Key("columns").BeginArray();
    for (int i = 0; i < list->ColumnCount(); ++i)
      j.Begin().Key("header").Value(list->Column(i).header).Key("width").Value(list->Column(i).width).End();
    j.EndArray();
    j.Key("top").Value(list->topRow());
    j.Key("rows").BeginArray();
    for (const ListRow& row : list->rows()) {
      j.Begin().Key("text").Value(row.text());
      // A row with a single cell has "text" and no "cells" key, so readers of the JSON must treat
      // "cells" as optional.
      if (row.cells.size() > 1) {
        j.Key("cells").BeginArray();
        for (const WideText& cell : row.cells) j.Value(cell);
        j.EndArray();
      }
      j.Key("image").Value(row.image).Key("value").Value((long long)row.value);
      j.Key("selected").Bool(row.selected()).Key("bold").Bool(row.bold()).End();
    }
    j.EndArray();
  } else if (auto* tree = dynamic_cast<const TreeView*>(&c)) {
    j.Key("top").Value(tree->firstVisibleIndex());
    j.Key("rows").BeginArray();
    for (const TreeItem& item : tree->items()) {
      j.Begin().Key("text").Value(item.text).Key("value").Value((long long)item.value);
      j.Key("selected").Bool(item.selected()).Key("bold").Bool(item.bold());
      j.Key("dropHighlighted").Bool(item.dropHighlighted()).End();
    }
    j.EndArray();
  } else if (auto* picture = dynamic_cast<const Picture*>(&c)) {
    j.Key("bitmap").Value(picture->bitmapResource());
  }
  j.End();
}

// The three indexes count separators too, and -1 matches nothing. An item that opens a popup has
// "open" and "popup" in place of "command".
void MenuItemsJson(Json& j, const std::vector<MenuItem>& items, int highlight, int openPopup,
                   int popupHighlight) {
  j.BeginArray();
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    j.Begin();
    if (item.separator) {
      j.Key("separator").Bool(true).End();
      continue;
    }
    j.Key("text").Value(item.text).Key("enabled").Bool(item.enabled);
    if (!item.isPopup()) j.Key("command").Value(item.command);
    j.Key("highlighted").Bool(int(i) == highlight);
    if (item.isPopup()) {
      j.Key("open").Bool(int(i) == openPopup);
      j.Key("popup");
      // The open popup gets its own highlight and the closed ones get -1. With openPopup 2 and
      // popupHighlight 0, the third item is open and its first entry highlighted. The last two
      // arguments are -1, so popups nested deeper are listed as closed.
      MenuItemsJson(j, item.popup, int(i) == openPopup ? popupHighlight : -1, -1, -1);
    }
    j.End();
  }
  j.EndArray();
}

void SoftKeyJson(Json& j, const SoftKey& key) {
  j.Begin().Key("text").Value(key.text).Key("enabled").Bool(key.enabled);
  j.Key("command").Value(key.command).Key("menu").Bool(key.opensMenu).End();
}

// Writes keys into an object the caller has begun and will end. This lets ScreenJson add "answer"
// to the boxes in the list but not to the open one.
void MessageJson(Json& j, const MessageRequest& r) {
  j.Key("caption").Value(r.caption).Key("text").Value(r.text).Key("icon").Value(IconName(r.icon));
  j.Key("buttons").Value(r.buttons == MessageButtons::YesNo ? "yesno" : "ok");
}

// --- script lines ----------------------------------------------------------

std::string Trim(const std::string& s) { return std::string(TrimAscii(s)); }

// The words of a line, split at blanks as the C locale knows them.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  const char* blanks = " \t\n\v\f\r";
  // For the last word end is npos: substr then takes the rest of the line, and the next search,
  // starting at npos, finds nothing and ends the loop.
  for (size_t at = line.find_first_not_of(blanks); at != std::string::npos; at = line.find_first_not_of(blanks, at)) {
    const size_t end = line.find_first_of(blanks, at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<Key> KeyByName(const std::string& name) {
  static const std::map<std::string, Key> keys = {
      {"action", Key::Action},    {"back", Key::Back},         {"left-soft", Key::SoftLeft},
      {"softleft", Key::SoftLeft}, {"right-soft", Key::SoftRight}, {"softright", Key::SoftRight},
      {"up", Key::Up},            {"down", Key::Down},         {"left", Key::Left},
      {"right", Key::Right},      {"star", Key::Star},         {"*", Key::Star},
      {"hash", Key::Hash},        {"#", Key::Hash},
  };
  // Relies on the ten digit keys having consecutive values from Digit0. A longer number such as
  // "10" goes on to the map and is not found there.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return Key(int(Key::Digit0) + (name[0] - '0'));
  auto it = keys.find(name);
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

bool ParseInt(const std::string& s, long long& out) { return ParseWholeNumber(s, out); }

// These commands may run before the first dialog opens. The names must match those in RunLine, and
// a command listed here must not queue events, because Refill stops reading once something is
// pending.
bool IsSetting(const std::string& command) {
  return command == "clock" || command == "screen" || command == "platform" || command == "dpi";
}

}  // namespace

// Builds the picture from the device's current state plus the boxes passed in. The keys from
// "caption" to "menu" exist only while a dialog is active; without one, "dialog" is null and they
// are left out.
std::string ScreenJson(const std::vector<ShownMessage>& messages) {
  Json j;
  j.Begin();
  Dialog* top = ActiveDialog();
  j.Key("dialog");
  if (top) j.Value(top->templateId());
  else j.Null();
  j.Key("stack").BeginArray();
  for (const UiLayer& layer : UiLayers())
    if (layer.dialog && !layer.dialog->ended()) j.Value(layer.dialog->templateId());
  j.EndArray();
  j.Key("screen").BeginArray().Value(ScreenWidth()).Value(ScreenHeight()).EndArray();
  if (top) {
    j.Key("caption").Value(top->caption());
    j.Key("focus");
    if (top->focus()) j.Value(top->focus()->id());
    else j.Null();
    j.Key("controls").BeginArray();
    for (const auto& c : top->controls())
      if (c->IsVisible()) ControlJson(j, *c);
    j.EndArray();
    j.Key("softKeys");
    if (const SoftKeyBar* bar = top->softKeyBar()) {
      j.Begin().Key("left");
      SoftKeyJson(j, bar->left());
      j.Key("right");
      SoftKeyJson(j, bar->right());
      j.End();
    } else {
      j.Null();
    }
    j.Key("menu");
    const Dialog::MenuState& st = top->menuState();
    // The menu belongs to the soft-key bar, so the bar is checked before the menu state is used to
    // read its items.
    if (top->softKeyBar() && st.open) {
      j.Begin().Key("items");
      MenuItemsJson(j, top->softKeyBar()->menu().items(), st.highlight, st.popup, st.popupHighlight);
      j.End();
    } else {
      j.Null();
    }
  }
  j.Key("messageBox");
  if (const MessageRequest* open = OpenMessageBox()) {
    j.Begin();
    MessageJson(j, *open);
    j.End();
  } else {
    j.Null();
  }
  j.Key("messages").BeginArray();
  for (const ShownMessage& m : messages) {
    j.Begin();
    MessageJson(j, m.request);
    j.Key("answer");
    if (m.answer) j.Value(AnswerName(*m.answer));
    else j.Null();
    j.End();
  }
  j.EndArray();
  j.Key("clipboard").Value(ClipboardText());
  j.Key("cursor").Value(CurrentCursor() == kWaitCursor ? "wait" : "arrow");
  j.End();
  return j.str();
}

// Both lambdas hold references, so the two streams must outlive the player. Each write is flushed,
// so a program reading the output gets a screen as soon as it is printed.
ScriptPlayer::ScriptPlayer(std::istream& script, std::ostream& out)
    : streams_{[&script](std::string& line) { return bool(std::getline(script, line)); },
               [&out](const std::string& text) { out << text << std::flush; }} {}

ScriptPlayer::ScriptPlayer(std::FILE* script, std::FILE* out)
    : streams_{[script](std::string& line) {
                 char* buffer = nullptr;
                 size_t capacity = 0;
                 // With a null buffer and zero capacity getline allocates the memory itself. It
                 // has to be freed even when the call returns -1, so the free below stands outside
                 // the length test.
                 const ssize_t length = ::getline(&buffer, &capacity, script);
                 // The comparison counts as 1 when the line ends in a line break: "ab\n" has
                 // length 3 and gives two characters. The last line of a script may lack the break
                 // and is then taken whole.
                 if (length >= 0) line.assign(buffer, size_t(length) - (length > 0 && buffer[length - 1] == '\n'));
                 std::free(buffer);
                 return length >= 0;
               },
               [out](const std::string& text) {
                 std::fwrite(text.data(), 1, text.size(), out);
                 std::fflush(out);
               }} {}

// The first error wins, since later ones may just follow from it. currentLine_ must already name
// the line at fault, which Refill and Next see to.
void ScriptPlayer::Fail(const std::string& message) {
  if (!error_) error_ = Error{currentLine_, message};
}

void ScriptPlayer::Rejected(const UiEvent&, const std::string& reason) { Fail(reason); }

// Clearing the list means each message box is reported in one print. The count tells the message
// handler in Play that its index into the list no longer holds.
void ScriptPlayer::Print() {
  streams_.write(ScreenJson(messages_) + '\n');
  messages_.clear();
  ++printCount_;
}

// Commands that send no input act at once; the others queue events for Next. Refill reads another
// line only when the queue is empty, so a print comes after the events of earlier lines have been
// handed out. False means that Fail has recorded the error.
bool ScriptPlayer::RunLine(const std::string& raw) {
  std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return true;
  std::vector<std::string> args = Words(line);
  const std::string command = args.front();
  args.erase(args.begin());
  // Each event carries its line number, because it may be refused long after the line was read.
  auto queue = [&](UiEvent e) { pending_.push_back({std::move(e), lineNumber_}); };

  if (command == "print" && args.empty()) {
    Print();
  } else if (command == "screenshot" && !args.empty()) {
    // The path is the rest of the line, not the first word, so it may contain blanks.
    std::string path = Trim(line.substr(command.size()));
    std::string error;
    if (!WriteScreenPng(path, &error)) {
      Fail("screenshot could not write " + (error.empty() ? path : error));
      return false;
    }
  } else if (command == "screen" && args.size() == 1) {
    int w = 0, h = 0;
    if (!ParseScreenSize(args[0], w, h)) {
      Fail("screen wants WIDTHxHEIGHT, such as 240x320");
      return false;
    }
    SetScreenSize(w, h);
  } else if (command == "clock" && (args.size() == 2)) {
    // The seconds start at 0 for a time given as HH:MM. The other numbers get their values from
    // sscanf alone.
    int y, mo, d, h, mi, s = 0;
    char extra = 0;
    // The final %c picks up anything after the day: "2020-01-02x" gives 4 matches instead of 3 and
    // is refused.
    bool date = std::sscanf(args[0].c_str(), "%d-%d-%d%c", &y, &mo, &d, &extra) == 3;
    int n = std::sscanf(args[1].c_str(), "%d:%d:%d%c", &h, &mi, &s, &extra);
    // The counts are tested first, so SetDeviceLocalTime is not reached with numbers that sscanf
    // left unset.
    if (!date || (n != 2 && n != 3) || !SetDeviceLocalTime(y, mo, d, h, mi, s)) {
      Fail("clock wants YYYY-MM-DD HH:MM[:SS]");
      return false;
    }
  } else if (command == "platform" && args.size() == 2) {
    long long version;
    if (!ParseInt(args[1], version)) {
      Fail("platform wants TYPE VERSION, such as SmartPhone 5");
      return false;
    }
    SetPlatform(FromUtf8(args[0]), int(version));
  } else if (command == "dpi" && args.size() == 1) {
    long long dpi;
    if (!ParseInt(args[0], dpi) || dpi <= 0 || dpi > 1000) {
      Fail("dpi wants a number of dots per inch");
      return false;
    }
    SetScreenDpiY(int(dpi));
  } else if (command == "press" && (args.size() == 1 || args.size() == 2)) {
    std::optional<Key> key = KeyByName(args[0]);
    long long count = 1;
    if (!key || (args.size() == 2 && (!ParseInt(args[1], count) || count < 1 || count > 1000))) {
      Fail("press wants a key name (action, back, left-soft, right-soft, up, down, left, right, 0-9, star, hash) "
           "and an optional count");
      return false;
    }
    for (long long i = 0; i < count; ++i) queue(UiEvent::KeyPress(*key));
  } else if (command == "tap" && args.size() == 2) {
    long long x, y;
    if (!ParseInt(args[0], x) || !ParseInt(args[1], y) || x < 0 || y < 0 || x > 4096 || y > 4096) {
      Fail("tap wants X Y, a point of the screen in pixels");
      return false;
    }
    queue(UiEvent::TapAt(Point{int(x), int(y)}));
  } else if (command == "type") {
    // Works on the raw line, since blanks at the end are part of the typed text. One blank after
    // the command is a separator: "type", two blanks and "ab" types a blank, a and b.
    size_t at = raw.find("type");
    std::string text = raw.substr(at + 4);
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.erase(0, 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    // One event goes out for each UTF-16 unit, so a character beyond U+FFFF is sent as two events.
    for (char16_t ch : FromUtf8(text)) queue(UiEvent::Character(ch));
  } else if (command == "menu" && !args.empty()) {
    queue(UiEvent::ChooseMenu(FromUtf8(Trim(line.substr(4)))));
  } else if (command == "answer" && args.size() == 1) {
    const std::string& a = args[0];
    if (a == "yes") queue(UiEvent::AnswerBox(MessageAnswer::Yes));
    else if (a == "no") queue(UiEvent::AnswerBox(MessageAnswer::No));
    else if (a == "ok") queue(UiEvent::AnswerBox(MessageAnswer::Ok));
    else {
      Fail("answer wants yes, no or ok");
      return false;
    }
  } else if (command == "wait" && args.size() <= 1) {
    // -1 stands for a wait without a number, which is why a negative number in the script is
    // refused.
    long long ms = -1;
    if (args.size() == 1 && (!ParseInt(args[0], ms) || ms < 0)) {
      Fail("wait wants a number of milliseconds");
      return false;
    }
    queue(UiEvent::WaitFor(ms));
  } else {
    Fail("unknown command or wrong arguments: " + line);
    return false;
  }
  return true;
}

// Immediate commands, comments and blank lines queue nothing, so the loop reads on past them.
// RunLine's result can be ignored because a failure sets error_, which ends the loop.
bool ScriptPlayer::Refill(bool settingsOnly) {
  while (pending_.empty() && !error_) {
    std::string line;
    // A held line was counted when it was read, so lineNumber_ stays as it is.
    if (heldLine_) {
      line = *heldLine_;
      heldLine_.reset();
    } else {
      if (!streams_.readLine(line)) return false;
      ++lineNumber_;
    }
    currentLine_ = lineNumber_;
    if (settingsOnly) {
      std::string t = Trim(line);
      std::string command = t.substr(0, t.find_first_of(" \t"));
      // The first line that is neither a setting, a comment nor blank is put aside unrun. In a
      // script of "screen 240x320" and "press down", the first line runs here and the second waits
      // for the first call of Next.
      if (!t.empty() && t[0] != '#' && !IsSetting(command)) {
        heldLine_ = line;
        return false;
      }
    }
    RunLine(line);
  }
  return !pending_.empty() && !error_;
}

// After an error or the end of the script this keeps returning the end event, so the loops that
// draw on it can finish.
UiEvent ScriptPlayer::Next() {
  if (error_) return UiEvent::EndOfInput();
  if (pending_.empty() && !Refill(false)) return UiEvent::EndOfInput();
  Pending p = std::move(pending_.front());
  pending_.pop_front();
  // A refusal of this event arrives after the return, through Rejected or the loop in Play, and
  // must be reported against the line that queued it.
  currentLine_ = p.line;
  return p.event;
}

// Script lines are drawn in by whoever asks for the next event: the loops inside `start` first,
// then the loop here. The previous event source is put back at the end, while the message handler
// is reset to none.
int ScriptPlayer::Play(const std::function<int()>& start) {
  EventSource* previousSource = CurrentEventSource();
  SetEventSource(this);
  SetMessageHandler([this](const MessageRequest& request) {
    // An index is kept rather than a reference, because further boxes or a print may grow or clear
    // the list before this box is answered.
    size_t index = messages_.size();
    int printed = printCount_;
    // Added before the box runs, so a print while it is open lists it with a null answer.
    messages_.push_back({request, std::nullopt});
    MessageAnswer answer = RunMessageBox(request);
    // A print while the box was open has handed the box on already.
    if (printCount_ == printed) messages_[index].answer = answer;
    return answer;
  });
  // The settings come first so that `start` sees the chosen screen, clock and platform. If one
  // fails, `start` is not called and its result stays 0.
  Refill(true);
  if (!error_) startResult_ = start();
  // Lines left after the first dialog ended run with no dialog open.
  while (!error_) {
    // Immediate commands run inside Next; events are dispatched here, and a refused one becomes
    // the script's error and ends the loop.
    UiEvent event = Next();
    if (event.kind == UiEvent::Kind::End) break;
    std::string reason;
    if (!DispatchEvent(event, &reason)) Fail(reason);
  }
  SetMessageHandler(nullptr);
  SetEventSource(previousSource);
  return error_ ? 1 : 0;
}

}  // namespace ruvex
