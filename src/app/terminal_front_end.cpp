// The ncurses front end: the event source that reads the terminal's keys
// and mouse, and the painter of the cell grid.
#include "app/terminal_front_end.h"

// Runs the device inside a curses terminal. RunInTerminal opens the terminal and makes it the
// event source while the start callback runs. The device pulls events through Next, which empties
// its queue first, then lets device time pass, and otherwise draws the screen and waits for input.
// Draw also records where the grid lies and how large it is; Mouse needs both to turn a terminal
// cell into a device pixel.
#define NCURSES_WIDECHAR 1
// Both macros must stand before curses.h: the first makes it declare get_wch and setcchar, the
// second keeps names such as move and erase from becoming macros.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <vector>

#include "app/screen_image.h"
#include "app/terminal_cells.h"
#include "app/terminal_keys.h"
#include "platform/device.h"
#include "platform/message_host.h"
#include "platform/ui_loop.h"
#include "shell/single_instance.h"

namespace ruvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimerPollMs = 25;       // how often time passes while timers are set
constexpr int64_t kMaxStepMs = 1000;   // the most device time one step lets pass
constexpr int kFrontPollMs = 250;      // how often a second start is looked for

enum class ColourMode { None, Basic, Palette, Direct };

const char* kHint = "F1 F2 soft keys, Enter action, Esc back, ^C quit";

// A UTF-8 locale for wide output, whatever the environment chose.
void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return;
  // Only the character category changes, so the others keep the environment's choice. The second
  // spelling is for systems that name the locale that way.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

// The terminal descriptions to try: the "-direct" sibling of TERM first
// when the terminal says it has true colour, then TERM.
std::vector<std::string> TerminalNames() {
  const char* term = std::getenv("TERM");
  std::string name = term ? term : "";
  if (name.empty()) return {};
  const char* colourTerm = std::getenv("COLORTERM");
  bool trueColour = colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
  if (!trueColour || name.find("direct") != std::string::npos) return {name};
  // With true colour, xterm-256color gives xterm-direct, then xterm-256color in case the first is
  // not installed.
  return {name.substr(0, name.find('-')) + "-direct", name};
}

class TerminalFrontEnd : public EventSource {
 public:
  ~TerminalFrontEnd() override { Close(); }

  bool Open(std::string* error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      *error = "the device runs in a terminal: standard input and output must be one";
      return false;
    }
    UseUtf8Locale();
    std::vector<std::string> names = TerminalNames();
    if (names.empty()) {
      *error = "TERM is not set, so the terminal is not known";
      return false;
    }
    // Unlike initscr, which ends the program on an unknown terminal, newterm returns null, so the
    // next name can be tried.
    for (const std::string& name : names)
      if ((screen_ = newterm(name.c_str(), stdout, stdin)) != nullptr) break;
    if (!screen_) {
      *error = "the terminal \"" + names.back() + "\" is not known to curses";
      return false;
    }
    set_term(screen_);
    // Raw mode delivers Ctrl-C and Ctrl-Q as characters 3 and 17, which the key table turns into
    // Quit, instead of a signal and flow control.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Esc is a key here but also begins the sequences of function keys; curses waits 25 ms to tell
    // them apart.
    set_escdelay(25);
    curs_set(0);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
    // Curses does not wait to join press and release into a click; a press is reported at once,
    // and Mouse accepts either.
    mouseinterval(0);
    if (has_colors() && start_color() == OK) {
      use_default_colors();
      if (COLORS >= 0x1000000) mode_ = ColourMode::Direct;
      else if (COLORS >= 256) mode_ = ColourMode::Palette;
      else if (COLORS >= 8) mode_ = ColourMode::Basic;
    }
    metrics_ = DeviceCellMetrics();
    last_ = Clock::now();
    return true;
  }

  // A second call does nothing, as screen_ is null by then: RunInTerminal closes the terminal and
  // the destructor calls this again.
  void Close() {
    if (!screen_) return;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }

  UiEvent Next() override {
    while (true) {
      if (!queue_.empty()) {
        UiEvent e = queue_.front();
        queue_.pop_front();
        return e;
      }
      bool timers = AnyTimerSet();
      Clock::time_point now = Clock::now();
      if (!timers) last_ = now;  // time passes for the device only while a timer waits
      int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
      if (timers && elapsed >= kTimerPollMs) return PassTime(now, elapsed);
      // A second start of the program asks this copy to come to the front:
      // the terminal flashes and is drawn afresh.
      if (PollFrontRequests() > 0) flash();
      if (ScreenInvalid()) {
        ValidateScreen();
        clearok(curscr, TRUE);
      }
      Draw();
      timeout(timers ? kTimerPollMs : runningInstance ? kFrontPollMs : -1);
      wint_t code = 0;
      int status = get_wch(&code);
      if (status == ERR) {
        if (timers) continue;
        if (++errors_ > 100) return UiEvent::EndOfInput();  // the terminal is gone
        continue;
      }
      errors_ = 0;
      const bool isKeyCode = status == KEY_CODE_YES;
      if (isKeyCode && code == KEY_RESIZE) continue;  // drawn again at the top of the loop
      if (isKeyCode && code == KEY_MOUSE) {
        Mouse();
        continue;
      }
      for (UiEvent& e : TerminalKeyEvents(isKeyCode, uint32_t(code))) {
        // Typed letters go to a field, not to an open menu.
        Dialog* active = ActiveDialog();
        // Digits, star and hash come as key presses, not as Char events, so they still reach an
        // open menu.
        if (e.kind == UiEvent::Kind::Char && active && active->menuState().open) continue;
        queue_.push_back(std::move(e));
      }
    }
  }

  void Rejected(const UiEvent&, const std::string&) override { beep(); }

 private:
  // last_ moves to now even when the step is capped, so a gap of 3000 ms passes 1000 ms to the
  // device and drops the rest.
  UiEvent PassTime(Clock::time_point now, int64_t elapsed) {
    last_ = now;
    return UiEvent::WaitFor(std::min(elapsed, kMaxStepMs));
  }

  // A click: on the soft-key bar it presses that soft key; elsewhere on the
  // device's screen it is a tap there.
  void Mouse() {
    MEVENT ev;
    if (getmouse(&ev) != OK || !(ev.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))) return;
    int col = ev.x - originX_, row = ev.y - originY_;
    if (col < 0 || row < 0 || col >= gridColumns_ || row >= gridRows_) return;
    // The middle of the cell: column 10 at 6 pixels a cell gives x = 63.
    Point p{col * metrics_.width + metrics_.width / 2, row * metrics_.height + metrics_.height / 2};
    // The grid is rounded up to whole cells, so the middle of the last one can lie off the screen:
    // 240 pixels at 7 a cell make 35 columns, and column 34 gives 241, cut to 239.
    p.x = std::min(p.x, ScreenWidth() - 1);
    p.y = std::min(p.y, ScreenHeight() - 1);
    if (p.y >= ScreenHeight() - kSoftKeyBarHeight) {
      queue_.push_back(UiEvent::KeyPress(p.x < ScreenWidth() / 2 ? Key::SoftLeft : Key::SoftRight));
      return;
    }
    queue_.push_back(UiEvent::TapAt(p));
  }

  int ColourNumber(Colour c) const {
    switch (mode_) {
      case ColourMode::Direct: return (int(c.red) << 16) | (int(c.green) << 8) | int(c.blue);
      case ColourMode::Palette: return Nearest256(c);
      default: return Nearest8(c);
    }
  }

  void PutCell(int y, int x, const Cell& cell) {
    wchar_t text[2] = {wchar_t(cell.ch), 0};
    // Combining marks and unprintable characters take no column of their own and would upset the
    // row, so a question mark is drawn.
    if (wcwidth(text[0]) < 1) text[0] = L'?';
    attr_t attrs = cell.bold ? A_BOLD : A_NORMAL;
    int pair = 0;
    if (mode_ == ColourMode::None) {
      // A weighted brightness from 0 to 255: a white background gives 255 and stays normal, pure
      // blue gives 25 and is shown reversed.
      int luma = (cell.bg.red * 3 + cell.bg.green * 6 + cell.bg.blue) / 10;
      if (luma < 110) attrs |= A_REVERSE;
    } else {
      pair = alloc_pair(ColourNumber(cell.fg), ColourNumber(cell.bg));
      if (pair < 0) pair = 0;
    }
    cchar_t cc;
    // The pair goes in through the last argument, because the short parameter before it cannot
    // hold every number alloc_pair may return.
    setcchar(&cc, text, attrs, 0, &pair);
    mvadd_wch(y, x, &cc);
  }

  void Draw() {
    CellGrid grid = RenderCells(ComposeScreen(), metrics_);
    gridColumns_ = grid.columns();
    gridRows_ = grid.rows();
    int lines = LINES, cols = COLS;  // NOLINT
    // The frame takes one cell on each side, hence the 2. In 80 columns a grid of 40 gets originX_
    // = 20, with its borders in columns 19 and 60.
    bool framed = cols >= grid.columns() + 2 && lines >= grid.rows() + 2;
    originX_ = framed ? (cols - grid.columns() - 2) / 2 + 1 : 0;
    originY_ = framed ? 1 : 0;
    erase();
    if (framed) {
      int left = originX_ - 1, top = 0, right = originX_ + grid.columns(), bottom = grid.rows() + 1;
      mvaddch(top, left, ACS_ULCORNER);
      mvaddch(top, right, ACS_URCORNER);
      mvaddch(bottom, left, ACS_LLCORNER);
      mvaddch(bottom, right, ACS_LRCORNER);
      mvhline(top, left + 1, ACS_HLINE, grid.columns());
      mvhline(bottom, left + 1, ACS_HLINE, grid.columns());
      mvvline(top + 1, left, ACS_VLINE, grid.rows());
      mvvline(top + 1, right, ACS_VLINE, grid.rows());
      if (lines > bottom + 1) mvaddnstr(bottom + 1, left + 1, kHint, std::max(0, cols - left - 1));
    }
    for (int r = 0; r < grid.rows() && r + originY_ < lines; ++r) {
      for (int c = 0; c < grid.columns() && c + originX_ < cols; ++c) {
        const Cell& cell = grid.At(c, r);
        if (cell.continuation) continue;
        // A double-width character does not fit in the last terminal column and would spill onto
        // the next line.
        if (CharacterColumns(cell.ch) == 2 && c + originX_ + 1 >= cols) break;
        PutCell(r + originY_, c + originX_, cell);
      }
    }
    if (!framed && (cols < grid.columns() || lines < grid.rows())) {
      std::string note = " too small: the screen needs " + std::to_string(grid.columns()) + "x" +
                         std::to_string(grid.rows()) + " ";
      attron(A_REVERSE);
      mvaddnstr(lines - 1, 0, note.c_str(), cols);
      attroff(A_REVERSE);
    }
    if (grid.cursor && grid.cursor->x + originX_ < cols && grid.cursor->y + originY_ < lines) {
      curs_set(1);
      // The last cursor movement before refresh decides where the terminal's cursor rests, so this
      // must follow all the drawing.
      move(grid.cursor->y + originY_, grid.cursor->x + originX_);
    } else {
      curs_set(0);
    }
    refresh();
  }

  SCREEN* screen_ = nullptr;
  ColourMode mode_ = ColourMode::None;
  CellMetrics metrics_;
  std::deque<UiEvent> queue_;
  Clock::time_point last_;
  int errors_ = 0;
  int originX_ = 0, originY_ = 0;
  int gridColumns_ = 0, gridRows_ = 0;
};

}  // namespace

bool RunInTerminal(const std::function<int()>& start, int* result, std::string* error) {
  TerminalFrontEnd terminal;
  if (!terminal.Open(error)) return false;
  EventSource* previous = CurrentEventSource();
  SetEventSource(&terminal);
  SetMessageHandler([](const MessageRequest& request) { return RunMessageBox(request); });
  int r = start();
  SetMessageHandler(nullptr);
  SetEventSource(previous);
  // Gives the terminal back before returning, so later output of the caller lands on the normal
  // screen.
  terminal.Close();
  if (result) *result = r;
  return true;
}

}  // namespace ruvex
