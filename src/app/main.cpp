// Program entry: global flags, then the sub-command.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "app/commands.h"
#include "platform/file_store.h"
#include "platform/text_services.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

struct CommandEntry {
  const char* usage;
  CommandFunction function;
  const char* summary;
  const char* options;
};

std::map<std::string, CommandEntry>& Commands() {
  static std::map<std::string, CommandEntry> commands;
  return commands;
}

constexpr const char* kGlobalUsage = "usage: ruvex [--device-root DIR] [--codepage NAME] [COMMAND ...]\n";
constexpr const char* kGlobalOptions =
    "  --device-root DIR   the folder that holds the device's files\n"
    "  --codepage NAME     the device's ANSI code page for narrow network texts (default windows-1252)\n"
    "  --help, -h          lists the commands; ruvex COMMAND --help shows one\n"
    "  --version           prints the version\n";

int Usage() {
  std::fputs(kGlobalUsage, stderr);
  for (auto& [name, entry] : Commands()) std::fprintf(stderr, "  ruvex %s\n", entry.usage);
  return 2;
}

// Every registered command with its one line, on stdout.
int ListCommands() {
  std::fputs(kGlobalUsage, stdout);
  std::fputs("\ncommands:\n", stdout);
  size_t width = 0;
  for (auto& [name, entry] : Commands()) width = std::max(width, name.empty() ? 12 : name.size());
  for (auto& [name, entry] : Commands()) {
    std::printf("  %-*s  %s\n", int(width), name.empty() ? "(no command)" : name.c_str(),
                entry.summary ? entry.summary : entry.usage);
  }
  std::fputs("\noptions:\n", stdout);
  std::fputs(kGlobalOptions, stdout);
  std::fputs("\nruvex COMMAND --help shows the usage and options of a command.\n", stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The options of a usage line, one a line with its value: for a command
// registered without option texts. "[--day DAY]" gives "  --day DAY".
std::string OptionsOfUsage(const std::string& usage) {
  std::vector<std::string> words;
  std::string word;
  for (char c : usage + " ") {
    if (c == ' ' || c == '[' || c == ']' || c == '|') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (c != ' ') words.emplace_back(1, c);
    } else {
      word += c;
    }
  }
  std::string lines;
  for (size_t k = 0; k < words.size(); ++k) {
    if (words[k].rfind("--", 0) != 0) continue;
    lines += "  " + words[k];
    if (k + 1 < words.size() && words[k + 1].size() > 1 && words[k + 1][0] != '-' && words[k + 1] != "...")
      lines += " " + words[k + 1];
    lines += "\n";
  }
  return lines;
}

// One command's usage, summary and options, on stdout.
int CommandHelp(const std::string& name, const CommandEntry& entry) {
  std::printf("usage: ruvex %s\n", entry.usage);
  if (entry.summary) std::printf("\n%s\n", entry.summary);
  const std::string options = entry.options ? entry.options : OptionsOfUsage(entry.usage);
  if (!options.empty()) std::printf("\noptions:\n%s", options.c_str());
  if (name.empty()) std::printf("\nglobal options:\n%s", kGlobalOptions);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// "--help" or "-h" among a command's arguments, before a "--" that ends them.
bool AsksForHelp(const std::vector<std::string>& args, size_t from) {
  for (size_t k = from; k < args.size(); ++k) {
    if (args[k] == "--") return false;
    if (args[k] == "--help" || args[k] == "-h") return true;
  }
  return false;
}

int Help(const CommandContext& context) {
  if (context.args.empty()) return ListCommands();
  auto it = Commands().find(context.args[0]);
  if (context.args.size() > 1 || it == Commands().end() || context.args[0].empty()) {
    std::fprintf(stderr, "ruvex help: no command %s\nusage: ruvex help [COMMAND]\n", context.args[0].c_str());
    return 2;
  }
  return CommandHelp(it->first, it->second);
}

RegisterCommand helpCommand("help", "help [COMMAND]", Help, "lists the commands, or shows the usage and options of one");

}  // namespace

RegisterCommand::RegisterCommand(const char* name, const char* usage, CommandFunction function, const char* summary,
                                 const char* options) {
  Commands()[name] = CommandEntry{usage, function, summary, options};
}

namespace {

// Ends the process once a command has returned: every C stream flushed
// (files are written and closed by then), then out without running the
// static destructors, which would only give back memory, font faces and
// maps that the exit drops anyway, touching their pages to do so. A
// sanitizer build exits the normal way, so that the leak check runs.
[[noreturn]] void EndProcess(int status) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  std::exit(status);
#endif
#endif
  std::_Exit(status);
}

}  // namespace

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
  while (i < args.size() && (args[i].rfind("--", 0) == 0 || args[i] == "-h")) {
    if (args[i] == "--device-root" && i + 1 < args.size()) {
      SetDeviceRoot(args[i + 1]);
      i += 2;
    } else if (args[i] == "--codepage" && i + 1 < args.size()) {
      if (!SetAnsiCodePage(args[i + 1])) {
        std::fprintf(stderr, "ruvex: unknown code page %s\n", args[i + 1].c_str());
        return 2;
      }
      i += 2;
    } else if (args[i] == "--help" || args[i] == "-h") {
      return ListCommands();
    } else if (args[i] == "--version") {
      std::printf("%s\n", ToUtf8(GetText(text::kVersion)).c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else {
      break;
    }
  }
  // Without a command (nothing, or only options) the device runs in the
  // terminal: the command named "".
  bool noCommand = i >= args.size() || args[i].rfind("--", 0) == 0;
  auto it = Commands().find(noCommand ? std::string() : args[i]);
  if (it == Commands().end() || (!noCommand && args[i].empty())) return Usage();
  if (AsksForHelp(args, noCommand ? i : i + 1)) return CommandHelp(it->first, it->second);
  CommandContext context;
  context.args.assign(args.begin() + std::min(args.size(), noCommand ? i : i + 1), args.end());
  EndProcess(it->second.function(context));
}
