// Program entry: global flags, then the sub-command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "app/commands.h"
#include "platform/file_store.h"
#include "platform/text_services.h"

namespace ruvex {
namespace {

struct CommandEntry {
  const char* usage;
  CommandFunction function;
};

std::map<std::string, CommandEntry>& Commands() {
  static std::map<std::string, CommandEntry> commands;
  return commands;
}

int Usage() {
  std::fprintf(stderr, "usage: ruvex [--device-root DIR] [--codepage NAME] [COMMAND ...]\n");
  for (auto& [name, entry] : Commands()) std::fprintf(stderr, "  ruvex %s\n", entry.usage);
  return 2;
}

}  // namespace

RegisterCommand::RegisterCommand(const char* name, const char* usage, CommandFunction function) {
  Commands()[name] = CommandEntry{usage, function};
}

std::string SampleNetworkPath() {
#ifdef RUVEX_BUILD_SAMPLE
  if (std::filesystem::exists(RUVEX_BUILD_SAMPLE)) return RUVEX_BUILD_SAMPLE;
#endif
#ifdef RUVEX_INSTALLED_SAMPLE
  if (std::filesystem::exists(RUVEX_INSTALLED_SAMPLE)) return RUVEX_INSTALLED_SAMPLE;
#endif
  return {};
}

}  // namespace ruvex

int main(int argc, char** argv) {
  using namespace ruvex;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const char* root = std::getenv("RUVEX_DEVICE_ROOT"); root && *root) SetDeviceRoot(root);
  if (const char* cp = std::getenv("RUVEX_CODEPAGE"); cp && *cp) SetAnsiCodePage(cp);
  size_t i = 0;
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    if (args[i] == "--device-root" && i + 1 < args.size()) {
      SetDeviceRoot(args[i + 1]);
      i += 2;
    } else if (args[i] == "--codepage" && i + 1 < args.size()) {
      if (!SetAnsiCodePage(args[i + 1])) {
        std::fprintf(stderr, "ruvex: unknown code page %s\n", args[i + 1].c_str());
        return 2;
      }
      i += 2;
    } else {
      break;
    }
  }
  // Without a command the device runs in the terminal (the command named "").
  bool noCommand = i >= args.size();
  auto it = Commands().find(noCommand ? std::string() : args[i]);
  if (it == Commands().end() || (!noCommand && args[i].empty())) return Usage();
  CommandContext context;
  if (!noCommand) context.args.assign(args.begin() + i + 1, args.end());
  return it->second.function(context);
}
