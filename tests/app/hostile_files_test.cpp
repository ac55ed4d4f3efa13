// The program run against hostile files and folders: outputs that are
// devices, pipes or planted links, and a device root holding links out of
// it, a pipe and a huge sparse file named like networks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;  // -1: killed (it did not end within the time allowed)
  std::string out, err;
  double seconds = 0;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ruvex-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    root_ = dir_ / "device";
    outside_ = dir_ / "outside";
    fs::create_directories(root_);
    fs::create_directories(outside_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program (killed after 30 s, so that a hang fails instead of
  // holding the tests) with the test's device root.
  ProgramRun RunRuvex(const std::string& arguments) const {
    const fs::path err = dir_ / "stderr.txt";
    std::string command = "RUVEX_DEVICE_ROOT='" + root_.string() + "' timeout -s KILL 30 '" + RUVEX_BINARY + "' " +
                          arguments + " 2>'" + err.string() + "'";
    ProgramRun run;
    auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    int status = ::pclose(pipe);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) && WEXITSTATUS(status) != 128 + 9 ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(err);
    return run;
  }

  // The three writers of the program, each writing to `output`.
  std::string WriterArguments(const std::string& writer, const fs::path& output) const {
    if (writer == "build") return std::string("build '") + RUVEX_SAMPLE_SOURCE + "' -o '" + output.string() + "'";
    if (writer == "import-gtfs")
      return std::string("import-gtfs '") + RUVEX_TEST_DATA + "/gtfs/harbour' -o '" + output.string() + "'";
    const fs::path script = dir_ / "shot.script";
    std::ofstream(script) << "screen 240x320\nscreenshot " << output.string() << "\n";
    return "play '" + script.string() + "'";
  }

  fs::path dir_, root_, outside_;
};

const char* const kWriters[] = {"build", "import-gtfs", "screenshot"};

TEST_F(HostileFiles, WritersNeverReplaceADeviceOrAPipe) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  const fs::path null = dir_ / "null";
  if (root) {
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  for (const char* writer : kWriters) {
    SCOPED_TRACE(writer);
    if (root) {  // written through: the device stays a device
      ProgramRun run = RunRuvex(WriterArguments(writer, null));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
    }
    // A pipe nobody reads: refused at once with a message, never replaced.
    ProgramRun run = RunRuvex(WriterArguments(writer, pipe));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, -1) << "it waited for a reader";
    EXPECT_NE((run.err + run.out).find("no program reads this pipe"), std::string::npos) << run.err << run.out;
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
  }
  if (!root) GTEST_SKIP() << "the device node needs root";
}

TEST_F(HostileFiles, WritersDoNotFollowLinksPlantedAtTheirTemporaryNames) {
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "victim";
  for (const char* writer : kWriters) {
    SCOPED_TRACE(writer);
    const fs::path output = dir_ / (std::string(writer) + ".out");
    // The names earlier versions used: FILE.partial and FILE.tmp<pid>.
    fs::create_symlink(victim, output.string() + ".partial");
    ProgramRun run = RunRuvex(WriterArguments(writer, output));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(victim), "victim");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
    EXPECT_GT(fs::file_size(output), 100u);
  }
  // Nothing else was left beside the outputs.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    entries += name.find("ruvex-partial") != std::string::npos;
  }
  EXPECT_EQ(entries, 0);
}

// The first start walks the store for the catalogue and copies the sample
// into "\My Documents": nothing outside the root is read or written, the
// pipe does not hang the start and the huge file does not crash it.
TEST_F(HostileFiles, TheFirstStartStaysInsideTheDeviceRoot) {
  fs::copy_file(RUVEX_SAMPLE_FILE, outside_ / "Away.pdb");
  fs::create_directories(root_ / "Maps");
  fs::copy_file(RUVEX_SAMPLE_FILE, root_ / "Maps" / "City.pdb");
  fs::create_directories(root_ / "sub");
  fs::create_directory_symlink(outside_, root_ / "sub" / "h");
  fs::create_directories(outside_ / "docs");
  fs::create_directory_symlink(outside_ / "docs", root_ / "My Documents");
  ASSERT_EQ(::mkfifo((root_ / "trap.pdb").c_str(), 0600), 0);
  std::ofstream(root_ / "big.pdb") << "RVex";
  fs::resize_file(root_ / "big.pdb", 30ull << 30);
  const fs::path script = dir_ / "start.script";
  std::ofstream(script) << "wait 20\nprint\n";

  ProgramRun run = RunRuvex("play '" + script.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"dialog\":110"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\\\Maps\\\\City.pdb"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\\\\sub\\\\h"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Away.pdb"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_empty(outside_ / "docs"));  // the sample was not copied through the link
}

TEST_F(HostileFiles, InfoAnswersAtOnceForAHugeFileAndAPipe) {
  const fs::path big = dir_ / "big.pdb";
  std::ofstream(big) << "RVex";
  fs::resize_file(big, 3ull << 30);
  const fs::path fifo = dir_ / "trap.pdb";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path file;
    const char* says;
  } cases[] = {{big, "larger than any network file"}, {fifo, "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    ProgramRun run = RunRuvex("info '" + c.file.string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_LT(run.seconds, 5.0);
  }
}

}  // namespace
