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

struct RegisterCommand {
  RegisterCommand(const char* name, const char* usage, CommandFunction function);
};

// The bundled sample network file on the host (build tree or installed copy).
std::string SampleNetworkPath();

}  // namespace ruvex
