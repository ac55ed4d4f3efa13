// The script player: runs the device headless from a script of one command
// a line (keys, typed text, menu choices, message-box answers, the passing
// of time, the clock and the screen size) and prints the screen as JSON or
// writes it as a PNG image.
// docs/script-player.md describes the commands and the JSON.
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_host.h"
#include "platform/ui_loop.h"

namespace ruvex {

// A message box as the script saw it.
struct ShownMessage {
  MessageRequest request;
  std::optional<MessageAnswer> answer;
};

// The screen as one JSON object (one line, no line break at the end):
// the layers that are open now, and the message boxes given.
std::string ScreenJson(const std::vector<ShownMessage>& messages);

// Where a script's lines come from and where its printed screens go.
struct ScriptStreams {
  // The next line without its line break; false at the end of the script.
  std::function<bool(std::string&)> readLine;
  // Writes one printed line (its line break included) and flushes it.
  std::function<void(const std::string&)> write;
};

class ScriptPlayer : public EventSource {
 public:
  ScriptPlayer(std::istream& script, std::ostream& out);
  // C streams: the command line plays through these, so that a start
  // builds no C++ stream (and so not the C++ locale with all its facets).
  ScriptPlayer(std::FILE* script, std::FILE* out);

  // Runs the setting lines at the top of the script (clock, screen,
  // platform, dpi), then `start`, which opens the first dialog and
  // returns when it has ended, feeding it the other lines. Lines left when
  // it returns still run. Installs its own message boxes meanwhile.
  // Returns 0 when every line ran, 1 when one failed (see error()).
  int Play(const std::function<int()>& start);

  struct Error {
    int line = 0;
    std::string message;
  };
  const std::optional<Error>& error() const { return error_; }
  // What `start` returned.
  int startResult() const { return startResult_; }

  UiEvent Next() override;
  void Rejected(const UiEvent& event, const std::string& reason) override;

 private:
  // Reads lines until one yields events (queued); false at the end or after
  // an error.
  bool Refill(bool settingsOnly);
  // Runs one line: an immediate command, or queues its events.
  bool RunLine(const std::string& line);
  void Fail(const std::string& message);
  void Print();

  ScriptStreams streams_;
  int lineNumber_ = 0;
  std::optional<std::string> heldLine_;  // read ahead while running the settings
  struct Pending {
    UiEvent event;
    int line;
  };
  std::deque<Pending> pending_;
  int currentLine_ = 0;
  std::vector<ShownMessage> messages_;
  int printCount_ = 0;
  std::optional<Error> error_;
  int startResult_ = 0;
};

}  // namespace ruvex
