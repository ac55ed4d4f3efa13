// "ruvex build SOURCE -o FILE": builds a network file from its TOML source.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/commands.h"
#include "platform/file_store.h"
#include "network/network_source_toml.h"
#include "network/network_writer.h"

namespace ruvex {
namespace {

// Takes its words in any order: -o consumes the word after it, whatever that is, and the first
// other word without a leading dash is the source. A second source, an unknown option or a
// trailing -o ends in the usage text; a repeated -o keeps the last file.
int Build(const CommandContext& context) {
  std::string source, output;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    if (arg == "-o" && i + 1 < context.args.size()) {
      output = context.args[++i];
    } else if (source.empty() && !arg.empty() && arg[0] != '-') {
      source = arg;
    } else {
      std::fprintf(stderr, "usage: ruvex build SOURCE -o FILE\n");
      return 1;
    }
  }
  if (source.empty() || output.empty()) {
    std::fprintf(stderr, "usage: ruvex build SOURCE -o FILE\n");
    return 1;
  }
  NetworkSource network;
  std::string error;
  if (!ReadNetworkSourceFile(source, network, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = WriteNetworkFile(network, &error);
  // Empty bytes are the sign of failure, with the reason in error. Writing starts only once the
  // whole network is built in memory, so a refused source leaves an existing output file
  // untouched.
  if (bytes.empty()) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  if (!WriteHostFile(output, bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

RegisterCommand reg("build", "build SOURCE -o FILE", Build, "writes a network file from a TOML source",
                    "  SOURCE    the TOML source (see docs/network-source.md)\n"
                    "  -o FILE   the network file to write\n");

}  // namespace
}  // namespace ruvex
