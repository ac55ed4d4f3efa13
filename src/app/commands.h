// The command line's sub-commands ("ruvex info", "ruvex build", ...). Each
// command lives in its own file and registers itself with a static
// RegisterCommand object.
#pragma once
#include <string>
#include <vector>

namespace ruvex {

struct CommandContext {
  std::vector<std::string> args;  // after the command name, global flags removed
};

using CommandFunction = int (*)(const CommandContext&);

// `usage` is the command's synopsis without "ruvex "; `summary` the one
// line `ruvex help` lists it with (its usage when null); `options` the lines
// `ruvex COMMAND --help` prints after the usage, one option a line.
struct RegisterCommand {
  RegisterCommand(const char* name, const char* usage, CommandFunction function, const char* summary = nullptr,
                  const char* options = nullptr);
};

// Set by the terminal front end: the run is the user's own copy of the
// program, which keeps to one running copy per user. Played scripts are
// runs of their own.
extern bool interactiveFrontEnd;

// The bundled sample network file on the host (build tree or installed copy).
std::string SampleNetworkPath();

}  // namespace ruvex
