// Runs the built ruvex program for the command-line tests.
#pragma once
#include <string>

namespace ruvex::cli_test {

struct RunResult {
  int status = -1;  // the exit status, -1 when the program did not exit
  std::string out, err;
};

// Runs the program with `arguments` (already quoted for the shell). With a
// device root the run uses it and its standard error is kept (through
// <root>/stderr.txt); without one standard error is discarded.
RunResult RunRuvex(const std::string& arguments, const std::string& deviceRoot = {});

}  // namespace ruvex::cli_test
