// ruvex update-server FOLDER [--host H] [--port P]: serves the network files
// of FOLDER to the online update until interrupted (SIGINT or SIGTERM).
#include <csignal>
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "exchange/update_server.h"

namespace ruvex {
namespace {

// Runs the update server from the command line, from parsing the arguments to an orderly stop.
// Serve fills the options, answers a wrong argument with the usage text and status 2, and blocks
// the stop signals before it starts the server. A failed start prints the server's error and gives
// status 1. Otherwise the main thread prints the address and sleeps until a signal arrives, then
// stops the server and returns 0.
int ServerUsage() {
  std::fprintf(stderr, "usage: ruvex update-server FOLDER [--host H] [--port P]\n");
  return 2;
}

// The limit of five characters keeps the value at 99999 or less, so the sum cannot overflow before
// the range check. "08080" gives 8080, "70000" is refused, and `port` is written only on success.
bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  port = value;
  return true;
}

int Serve(const CommandContext& context) {
  UpdateServerOptions options;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    // An option given last, without a value, fails this test and the next one and ends in the
    // usage branch, because it starts with "--".
    if (arg == "--host" && i + 1 < context.args.size()) {
      options.host = context.args[++i];
    } else if (arg == "--port" && i + 1 < context.args.size()) {
      if (!ParsePort(context.args[++i], options.port)) return ServerUsage();
    } else if (arg.rfind("--", 0) == 0 || !options.folder.empty()) {
      return ServerUsage();
    } else {
      options.folder = arg;
    }
  }
  if (options.folder.empty()) return ServerUsage();

  // The signals are taken by sigwait below; the server's threads inherit
  // the blocked mask and never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A signal that arrives after this line, even during Start, stays pending until sigwait takes
  // it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  UpdateServer server;
  std::string error;
  if (!server.Start(options, error)) {
    std::fprintf(stderr, "ruvex update-server: %s\n", error.c_str());
    return 1;
  }
  const bool v6 = options.host.find(':') != std::string::npos;
  std::printf("ruvex update-server: serving %s on http://%s:%d/downfile\n", options.folder.c_str(),
              (v6 ? "[" + options.host + "]" : options.host).c_str(), server.port());
  // Standard output may be fully buffered when it is a pipe, so without the flush a reader would
  // not see the address while the server runs.
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}

RegisterCommand reg("update-server", "update-server FOLDER [--host H] [--port P]", Serve,
                    "serves the network files of a folder to the online update",
                    "  FOLDER     the folder of network files, read at every request\n"
                    "  --host H   the address to listen on (default 127.0.0.1)\n"
                    "  --port P   the port (default 80; 0 picks a free one)\n");

}  // namespace
}  // namespace ruvex
