// "ruvex gtfs-accuracy" run as a program on a network imported from the
// real feed slice: its report, the repeatable draw, every pair listed, and
// the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_ruvex.h"

namespace {

// Each test runs the built program on a network that SetUp has just imported from this feed slice
// into a fresh temporary folder. Check then hands gtfs-accuracy the same feed together with that
// network, so the route times and the timetable times describe the same railway. One test reads
// the report on standard output, the other goes through command lines that must end with a message
// on standard error.
const std::string kSlice = std::string(RUVEX_TEST_DATA) + "/gtfs/lirr-port-washington";

using ruvex::cli_test::RunResult;

class GtfsAccuracyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ruvex-accuracy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    network = root + "/slice.pdb";
    // A failed import is fatal here, and gtest then skips the test body instead of checking a
    // report on a network that does not exist.
    ASSERT_EQ(0, Run("import-gtfs '" + kSlice + "' -o '" + network + "'").status);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  RunResult Run(const std::string& arguments) const { return ruvex::cli_test::RunRuvex(arguments, root); }
  RunResult Check(const std::string& options) const {
    return Run("gtfs-accuracy '" + kSlice + "' '" + network + "' " + options);
  }

  std::string root, network;
};

TEST_F(GtfsAccuracyCommand, ReportsTheRatiosOfTheDrawnPairs) {
  RunResult run = Check("--date 2026-09-21 --hour 8 --pairs 12 --seed 3 --worst 2");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("Monday 2026-09-21, 08:00 to 09:00\n")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("\nstations: 15 of the network found in the feed, 0 not\n"));
  EXPECT_NE(std::string::npos, run.out.find("\ntimetable: the expected journey time for a rider who comes"));
  EXPECT_NE(std::string::npos, run.out.find("\npairs: 12 drawn, 12 compared; 0 without a route, 0 without a "
                                            "timetable journey, 0 without either\n"))
      << run.out;
  size_t at = run.out.find("ratio route / timetable: median ");
  ASSERT_NE(std::string::npos, at);
  // The searched text is 32 characters long, so the number starts at at + 32. Change both
  // together: atof gives 0 for text that is no number, and that fails the range 0.85 to 1.15
  // below.
  double median = std::atof(run.out.c_str() + at + 32);
  EXPECT_NEAR(1.0, median, 0.15);
  size_t worst = run.out.find("furthest off:\n");
  ASSERT_NE(std::string::npos, worst);
  int rows = 0;
  // The search starts inside the heading, whose own newline is the one before the first row. Every
  // later line indented by two spaces counts, down to the end of the output.
  for (size_t p = run.out.find("\n  ", worst); p != std::string::npos; p = run.out.find("\n  ", p + 1)) ++rows;
  EXPECT_EQ(2, rows);

  // The same seed draws the same pairs; --list shows each of them.
  EXPECT_EQ(run.out, Check("--date 2026-09-21 --hour 8 --pairs 12 --seed 3 --worst 2").out);
  // The loop below counts arrows in the whole output, so --worst 0 asks for no extra rows and 12
  // pairs must give exactly 12 arrows.
  RunResult listed = Check("--date 2026-09-21 --hour 8 --pairs 12 --seed 3 --worst 0 --list");
  ASSERT_EQ(0, listed.status);
  rows = 0;
  for (size_t p = listed.out.find(" -> "); p != std::string::npos; p = listed.out.find(" -> ", p + 1)) ++rows;
  EXPECT_EQ(12, rows);
}

TEST_F(GtfsAccuracyCommand, RefusesWrongArgumentsAndAFeedThatIsNotTheNetworks) {
  struct Case {
    std::string arguments;
    // 2 stands for a command line that is itself wrong, 1 for a well-formed one whose feed cannot
    // be used.
    int status;
    std::string message;
  } cases[] = {
      {"gtfs-accuracy '" + kSlice + "'", 2, "give the feed and the network file"},
      {"gtfs-accuracy '" + kSlice + "' '" + network + "' --hour 24", 2, "H is 0 to 23, not 24"},
      {"gtfs-accuracy '" + kSlice + "' '" + network + "' --date 2026-02-30", 2, "--date needs a date"},
      {"gtfs-accuracy '" + kSlice + "' '" + network + "' --pairs", 2, "--pairs needs a value"},
      {"gtfs-accuracy '" + kSlice + "' '" + network + "' --change-time 0", 2, "--change-time needs minutes"},
      {"gtfs-accuracy '" + kSlice + "' '" + network + "' --bogus", 2, "unexpected --bogus"},
      {"gtfs-accuracy '" + root + "/none' '" + network + "'", 1, "no such folder or zip file"},
      {"gtfs-accuracy '" + std::string(RUVEX_TEST_DATA) + "/gtfs/harbour' '" + network + "'", 1,
       "fewer than two stations of the network are stations of the feed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    RunResult run = Run(c.arguments);
    EXPECT_EQ(c.status, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ("", run.out);
  }
}

}  // namespace
