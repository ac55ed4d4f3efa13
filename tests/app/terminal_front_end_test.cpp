// The terminal front end without a terminal, "ruvex" without a command, and
// (disabled, for trying by hand) the demo dialog in a real terminal:
//   ./build/ruvex_tests --gtest_also_run_disabled_tests
//       --gtest_filter=TerminalDemo.DISABLED_RunsTheDemoDialog
#include "app/terminal_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/ui_fixture.h"
#include "platform/device.h"
#include "screen_demo.h"

namespace ruvex {
namespace {

using namespace screen_demo;

// Checks how the terminal front end behaves when standard input is not a terminal, at two levels:
// RunInTerminal is called in this process with descriptor 0 swapped for /dev/null, and RunRuvex
// runs the built binary through a shell and hands back its exit status and stderr. The first way
// changes state that the whole test process shares, so descriptor 0 is put back before the results
// are checked.
TEST(TerminalFrontEndTest, RefusesWithoutATerminalAndRunsNothing) {
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null, 0);
  dup2(null, STDIN_FILENO);
  bool started = false;
  // The callback returns 0, so finding 77 afterwards shows that result was left untouched.
  int result = 77;
  std::string error;
  bool ran = RunInTerminal(
      [&] {
        started = true;
        return 0;
      },
      &result, &error);
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(started);
  EXPECT_EQ(result, 77);
  EXPECT_NE(error.find("terminal"), std::string::npos) << error;
}

// The program with arguments; its exit status and what it wrote to stderr.
std::pair<int, std::string> RunRuvex(const std::string& arguments) {
  std::string err = (std::filesystem::path(testing::TempDir()) /
                     ("ruvex_terminal_stderr_" + std::to_string(::getpid()) + ".txt")).string();
  // The quotes hold for the two paths only; arguments goes to the shell as it is, so callers quote
  // inside it. Reading from /dev/null removes the terminal even when the tests are started from
  // one.
  std::string command = std::string("'") + RUVEX_BINARY + "' " + arguments + " </dev/null >/dev/null 2>'" + err + "'";
  int status = std::system(command.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(err.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(TerminalCommandTest, WithoutATerminalSaysSoAndExitsWith2) {
  auto [status, message] = RunRuvex("");
  EXPECT_EQ(status, 2);
  EXPECT_NE(message.find("terminal"), std::string::npos) << message;
  auto [withRoot, rootMessage] = RunRuvex("--device-root '" + testing::TempDir() + "'");
  EXPECT_EQ(withRoot, 2);
  EXPECT_NE(rootMessage.find("terminal"), std::string::npos) << rootMessage;
  // Usage errors exit with 2 as well, so only the message tells them from a missing terminal.
  // "0x320" has the right shape but a width of zero.
  for (const char* wrong : {"no-such-command", "--screen", "--screen 240*320", "--screen 0x320", "--colour"}) {
    auto [status, usage] = RunRuvex(wrong);
    EXPECT_EQ(status, 2) << wrong;
    EXPECT_NE(usage.find("usage: ruvex"), std::string::npos) << wrong << ": " << usage;
  }
  // A well-formed size passes the argument check and gets as far as the missing terminal.
  auto [sized, sizedMessage] = RunRuvex("--screen 240x320");
  EXPECT_EQ(sized, 2);
  EXPECT_NE(sizedMessage.find("terminal"), std::string::npos) << sizedMessage;
}

// By hand: the demo dialog with a ticking label, on a 240 x 320 screen.
TEST(TerminalDemo, DISABLED_RunsTheDemoDialog) {
  ResetUi();
  ResetDevice();
  RegisterDemo();
  SetScreenSize(240, 320);
  int result = 0;
  std::string error;
  bool ran = RunInTerminal(
      [] {
        DemoDialog demo(true);
        return RunDialog(demo, nullptr);
      },
      &result, &error);
  ASSERT_TRUE(ran) << error;
  std::printf("the demo dialog ended with %d\n", result);
  ResetUi();
  ResetDevice();
}

}  // namespace
}  // namespace ruvex
