// ruvex info [FILE]: the network's title and its information text.
#include <cstdio>

#include "app/commands.h"
#include "network/network_loader.h"
#include "network/network_summary.h"
#include "shell/network_opening.h"

namespace ruvex {
namespace {

// Prints the title and the information text of one network, the file given or the bundled sample.
// Opening the file fills the shared net that both texts are read from, so it must succeed before
// anything goes to standard output.
int Info(const CommandContext& context) {
  std::string path = context.args.empty() ? SampleNetworkPath() : context.args[0];
  if (path.empty()) {
    std::fprintf(stderr, "ruvex: no network file given and the sample network is not installed\n");
    return 1;
  }
  if (context.args.size() > 1) {
    std::fprintf(stderr, "usage: ruvex info [FILE]\n");
    return 2;
  }
  LoadStatus status;
  if (OpenNetworkShowingError(FromUtf8(path), false, &status) != 0) {
    // The problem is printed here only when the opening left no message in status; the exit status
    // is 1 either way.
    if (status.message.empty())
      std::fprintf(stderr, "ruvex: %s: %s\n", path.c_str(), status.problem.c_str());
    return 1;
  }
  std::printf("%s\n%s\n", ToHostText(net.networkTitle).c_str(), ToHostText(NetworkAboutText(net)).c_str());
  return 0;
}

RegisterCommand reg("info", "info [FILE]", Info,
                    "prints a network's title, description and summary (default: the bundled sample)",
                    "  FILE   the network file\n");

}  // namespace
}  // namespace ruvex
