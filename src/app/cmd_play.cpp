// "ruvex play [--dialog N] [SCRIPT]": runs the device headless from a
// script (a file, or standard input) and prints the screen as JSON lines.
#include <cstdio>

#include "app/commands.h"
#include "app/script_player.h"
#include "platform/ascii_text.h"
#include "resources/program_resources.h"
#include "shell/layout.h"

namespace ruvex {
namespace {

// A dialog shown as its template lays it out, for looking at templates:
// full screen, laid out, in the dialog font; the Action and Back keys and
// the soft-key commands 40011 and 40008 end it.
class PlainDialog : public Dialog {
 public:
  using Dialog::Dialog;
  bool OnInit() override {
    InitShellDialog(*this);
    LayoutDialog(*this);
    ApplyDialogFont(*this);
    return true;
  }
  bool OnCommand(int id, int notification) override {
    if (notification != notify::kNone) return false;
    if (id == kActionCommand || id == kBackCommand || id == 40011 || id == 40008) {
      EndDialog(id);
      return true;
    }
    return false;
  }
};

int Play(const CommandContext& context) {
  int dialogNumber = 0;
  std::string scriptPath;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& a = context.args[i];
    if (a == "--dialog" && i + 1 < context.args.size()) {
      if (!ParseWholeNumber(context.args[++i], dialogNumber)) dialogNumber = -1;
      if (dialogNumber <= 0) {
        std::fprintf(stderr, "ruvex play: --dialog wants a dialog resource number\n");
        return 2;
      }
    } else if (scriptPath.empty() && a.rfind("--", 0) != 0) {
      scriptPath = a;
    } else {
      std::fprintf(stderr, "usage: ruvex play [--dialog N] [SCRIPT]\n");
      return 2;
    }
  }
  std::function<int()> start;
  if (dialogNumber > 0) {
    // The device registers the program's resources when it starts; a lone
    // dialog needs them before it looks its template up.
    RegisterProgramResources();
    if (!FindDialogTemplate(dialogNumber)) {
      std::fprintf(stderr, "ruvex play: there is no dialog resource %d\n", dialogNumber);
      return 2;
    }
    start = [dialogNumber] {
      PlainDialog dialog(dialogNumber);
      return RunDialog(dialog, nullptr);
    };
  } else if (GetMainDialogRunner()) {
    start = GetMainDialogRunner();
  } else {
    std::fprintf(stderr, "ruvex play: this build has no main dialog yet; use --dialog N to play a dialog resource\n");
    return 2;
  }
  // C streams: no C++ stream (nor the C++ locale it builds) at start-up.
  std::FILE* script = stdin;
  if (!scriptPath.empty() && scriptPath != "-") {
    script = std::fopen(scriptPath.c_str(), "re");
    if (!script) {
      std::fprintf(stderr, "ruvex play: cannot read %s\n", scriptPath.c_str());
      return 2;
    }
  }
  ScriptPlayer player(script, stdout);
  int status = player.Play(start);
  if (script != stdin) std::fclose(script);
  if (player.error()) {
    std::fprintf(stderr, "ruvex play: line %d: %s\n", player.error()->line, player.error()->message.c_str());
  }
  return status;
}

RegisterCommand reg("play", "play [--dialog N] [SCRIPT]", Play,
                    "runs the device headless from a script and prints the screen as JSON",
                    "  SCRIPT       the script, one command a line (default: standard input; see docs/script-player.md)\n"
                    "  --dialog N   plays dialog resource N as its template lays it out\n");

}  // namespace
}  // namespace ruvex
