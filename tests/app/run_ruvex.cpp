// Runs the built ruvex program and collects what it prints.
#include "run_ruvex.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ruvex::cli_test {

RunResult RunRuvex(const std::string& arguments, const std::string& deviceRoot) {
  RunResult result;
  const std::string errPath = deviceRoot.empty() ? "/dev/null" : deviceRoot + "/stderr.txt";
  std::string command = std::string("'") + RUVEX_BINARY + "' " + arguments + " 2>'" + errPath + "'";
  if (!deviceRoot.empty()) command = "RUVEX_DEVICE_ROOT='" + deviceRoot + "' " + command;
  FILE* pipe = popen(command.c_str(), "r");
  // Without a process the result keeps its default status of -1 and empty texts.
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  // A program ended by a signal has no exit status and is reported as -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, which waits for the program to end, so the file is complete by now.
  if (!deviceRoot.empty()) {
    std::ifstream err(errPath, std::ios::binary);
    std::stringstream text;
    text << err.rdbuf();
    result.err = text.str();
  }
  return result;
}

}  // namespace ruvex::cli_test
