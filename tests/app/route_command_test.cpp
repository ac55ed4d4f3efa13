// "ruvex route" run as a program on the bundled sample network.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_ruvex.h"

namespace {

using ruvex::cli_test::RunResult;

// Runs the route command as a separate program and checks its exit status, standard output and
// standard error. Each test has its own temporary device root, so settings stored by one cannot
// reach another. Route puts the bundled sample network in front of the arguments, while Run passes
// them on as they are, for tests that leave out the network or name a different one. Arguments go
// through a shell, so callers quote what needs it.
class RouteCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device root of its own: no stored settings unless a test writes them.
    char pattern[] = "/tmp/ruvex-route-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Runs the built binary with `arguments` (already quoted for the shell).
  RunResult Run(const std::string& arguments) const { return ruvex::cli_test::RunRuvex(arguments, root); }
  RunResult Route(const std::string& arguments) const {
    return Run(std::string("route --network '") + RUVEX_SAMPLE_FILE + "' " + arguments);
  }

  std::string root;
};

bool HasLine(const std::string& out, const std::string& line) {
  // Matches whole lines only, so "Take M1" is not found in "Take M11". The first half covers a
  // line at the very start, which has no newline before it; the line must also end in one.
  return out.rfind(line + "\n", 0) == 0 || out.find("\n" + line + "\n") != std::string::npos;
}

TEST_F(RouteCommand, PrintsBothItineraries) {
  const RunResult run = Route("--day Mon --hour 10 Westmoor Airport");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The whole text is compared, so order, blank line and wording all count. The second itinerary
  // saves one connection at the price of two more stations and 3 minutes.
  EXPECT_EQ(run.out,
            "\u00A4 Shortest route \u00A4\n"
            "10 station(s) - 2 connection(s)\n"
            "Time about 23 min\n"
            "At Westmoor\n"
            "Take M1\n"
            "Direction Cape End (Cape End)\n"
            "Connect at St-Anne\n"
            "Take M3\n"
            "Direction Museum Quarter/ Riverside\n"
            "Connect at Fairview Junction\n"
            "Take M2\n"
            "Direction Airport\n"
            "Get off at Airport\n"
            "\n"
            "\u00A4 Fewest connections \u00A4\n"
            "12 station(s) - 1 connection(s)\n"
            "Time about 26 min\n"
            "At Westmoor\n"
            "Take M1\n"
            "Direction Cape End (Cape End)\n"
            "Connect at Central Square\n"
            "Take M2\n"
            "Direction Airport\n"
            "Get off at Airport\n");
  // The sample is the default network; days by number or by name.
  EXPECT_EQ(Run("route --day 0 --hour 10 Westmoor Airport").out, run.out);
  // The day name is accepted in lower case, and "--" ends the options without becoming a station.
  EXPECT_EQ(Run("route --day mon --hour 10 -- Westmoor Airport").out, run.out);
}

TEST_F(RouteCommand, ClosingALineChangesTheRoute) {
  const RunResult open = Route("--day Mon --hour 10 Westmoor Airport");
  // Without this the check after closing M3 would prove nothing, as the route might never have
  // used that line.
  ASSERT_TRUE(HasLine(open.out, "Take M3"));
  const RunResult closed = Route("--day Mon --hour 10 --close M3 Westmoor Airport");
  EXPECT_EQ(closed.status, 0);
  EXPECT_FALSE(HasLine(closed.out, "Take M3"));
  // With M3 closed the way changes where the itinerary with the fewest connections does when all
  // lines are open.
  EXPECT_TRUE(HasLine(closed.out, "Connect at Central Square"));
  // Both records of M2 close with its first one; a second --close keeps it closed.
  const RunResult noM2 = Route("--day Mon --hour 10 --close M2 --close M2 Westmoor Airport");
  EXPECT_EQ(noM2.status, 0);
  EXPECT_FALSE(HasLine(noM2.out, "Take M2"));
  EXPECT_TRUE(HasLine(noM2.out, "Take B11"));

  const RunResult unknown = Route("--day Mon --hour 10 --close M9 Westmoor Airport");
  // An unknown line ends with 1, like an unknown station, and not with the 2 of a malformed
  // command line.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("M9"), std::string::npos);
}

TEST_F(RouteCommand, TheNightBusRunsAtNight) {
  const RunResult night = Route("--day Tue --hour 2 Westmoor Northfield");
  EXPECT_EQ(night.status, 0);
  EXPECT_TRUE(HasLine(night.out, "Take N1"));
  EXPECT_TRUE(HasLine(night.out, "Direction Northfield Depot (Northfield)"));
  EXPECT_FALSE(HasLine(night.out, "Take M1"));
  // The same trip by day is the counterpart: N1 must go and M1 come back, so it is the hour that
  // decides between them.
  const RunResult day = Route("--day Tue --hour 10 Westmoor Northfield");
  EXPECT_FALSE(HasLine(day.out, "Take N1"));
  EXPECT_TRUE(HasLine(day.out, "Take M1"));
}

TEST_F(RouteCommand, FailuresGoToStandardError) {
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"--day Mon --hour 10 Atlantis Airport", "Error\nAtlantis station\nis unknown\n"},
      {"--day Mon --hour 10 Westmoor Atlantis", "Error\nAtlantis station\nis unknown\n"},
      {"--day Mon --hour 10 '' Airport", "Error\nYou did not enter\ndeparture station\n"},
      // T3 does not run on Sundays.
      {"--day Sun --hour 10 Racecourse Fishmarket",
       "Error\nThe path could not be computed\nThe arrival station is closed on selected period\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult run = Route(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Compared in full, unlike the usage errors below, where finding the usage line is enough.
    EXPECT_EQ(run.err, c.err);
  }
  // These are refused as wrong use: values out of range such as hour 24, an unknown day name, a
  // missing station, an option without its value and an option the command does not take.
  for (const char* bad : {"--hour 24 Westmoor Airport", "--day Xyz Westmoor Airport", "--options 256 A B",
                          "Westmoor", "--hour", "--speed 3 Westmoor Airport"}) {
    SCOPED_TRACE(bad);
    const RunResult run = Route(bad);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: ruvex route"), std::string::npos);
  }
  // Uses Run because Route would already name the sample network.
  const RunResult missing = Run("route --network '" + root + "/none.pdb' Westmoor Airport");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err, "");
}

TEST_F(RouteCommand, OptionsAndLanguageComeFromTheStoredSettings) {
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the program starts and reads it.
  std::ofstream(root + "/registry.reg") << "REGEDIT4\n\n"
                                           "[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n"
                                           "\"Language\"=\"French\"\n"
                                           "\"Option\"=hex:00,00,00,00,00,00,00,00,08,48,00,00\n";
  // Fewest changes first, no statistics, in French.
  const RunResult stored = Route("--day Mon --hour 10 Westmoor Airport");
  EXPECT_EQ(stored.status, 0);
  // The title is followed directly by the line beginning with "Dur"; a line with the station count
  // between them would fail this.
  EXPECT_EQ(stored.out.rfind("\u00A4 Moins de correspondances \u00A4\nDur", 0), 0u) << stored.out;

  // The stored settings are still in place here, so this shows that the command line wins over
  // them. With --options 1 the line "10 station(s) - 2 connection(s)" follows the title; with 0,
  // below, the time comes at once.
  const RunResult given = Route("--day Mon --hour 10 --options 1 --language English Westmoor Airport");
  EXPECT_EQ(given.out.rfind("\u00A4 Shortest route \u00A4\n10 station(s) - 2 connection(s)\n", 0), 0u) << given.out;
  const RunResult plain = Route("--day Mon --hour 10 --options 0 --language English Westmoor Airport");
  EXPECT_EQ(plain.out.rfind("\u00A4 Shortest route \u00A4\nTime about 23 min\n", 0), 0u) << plain.out;
}

}  // namespace
