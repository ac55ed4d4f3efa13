// Starting device programs: found ignoring case below the device root, run
// directly with the command line as one argument, refused when missing or
// not executable, and never left behind as a child of ours.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/file_store.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;

class StartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = DeviceRoot();
    char pattern[] = "/tmp/ruvex-process-XXXXXX";
    root = ::mkdtemp(pattern);
    SetDeviceRoot(root.string());
    fs::create_directories(root / "Windows");
    written = root / "arguments.txt";
  }
  void TearDown() override {
    SetDeviceRoot(saved);
    fs::remove_all(root);
  }
  // A program that writes its arguments, one a line, into `written`.
  void MakeProgram(const fs::path& relative, fs::perms perms = fs::perms::owner_all) {
    const fs::path file = root / relative;
    std::ofstream script(file);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << written.string()
           << ".part'\nmv '" << written.string() << ".part' '" << written.string() << "'\n";
    script.close();
    fs::permissions(file, perms);
  }
  // What the program wrote, once it has (at most five seconds).
  std::string Written() {
    for (int i = 0; i < 500 && !fs::exists(written); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(written);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string saved;
  fs::path root;
  fs::path written;
};

TEST_F(StartProgramTest, RunsTheProgramFoundIgnoringCaseWithOneArgument) {
  MakeProgram("Windows/POUTLOOK.EXE");
  ASSERT_TRUE(StartProgram(u"\\windows\\poutlook.exe", u"calendar"));
  EXPECT_EQ(Written(), "calendar\n");

  // Blanks, quotes and shell syntax stay one argument, untouched.
  fs::remove(written);
  const std::string line = "-to \"a@b.c\"  -subject 'x' ; touch pwned $(id) `id` | >out";
  ASSERT_TRUE(StartProgram(u"\\Windows\\POUTLOOK.exe", FromUtf8(line)));
  EXPECT_EQ(Written(), line + "\n");
  EXPECT_FALSE(fs::exists(root / "pwned"));
  EXPECT_FALSE(fs::exists(root / "out"));

  // The helper process was waited for and the program is not our child:
  // nothing is left to reap.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(StartProgramTest, RefusesWhatCannotBeStarted) {
  MakeProgram("Windows/notes.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(root / "Windows" / "folder.exe");
  const struct {
    const char16_t* path;
    const char* why;
  } cases[] = {
      {u"\\Windows\\poutlook.exe", "missing"},
      {u"\\Windows\\notes.txt", "not executable"},
      {u"\\Windows\\folder.exe", "a folder"},
      {u"", "empty path"},
      {u"/bin/true", "a host path, not a device path"},
  };
  for (const auto& c : cases) EXPECT_FALSE(StartProgram(c.path, u"calendar")) << c.why;
  EXPECT_FALSE(fs::exists(written));
}

TEST_F(StartProgramTest, AProgramThatCannotBeExecutedIsReported) {
  // Executable by its mode, but no valid program: the exec itself fails.
  const fs::path file = root / "Windows" / "broken.exe";
  std::ofstream(file) << "\x7f" "ELF garbage";
  fs::permissions(file, fs::perms::owner_all);
  EXPECT_FALSE(StartProgram(u"\\Windows\\broken.exe", u"x"));
}

}  // namespace
}  // namespace ruvex
