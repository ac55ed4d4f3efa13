// "ruvex --help", "ruvex help", "ruvex COMMAND --help" and "--version" run
// as programs: every registered command is listed and explains itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "run_ruvex.h"

namespace {

using ruvex::cli_test::RunRuvex;
using ruvex::cli_test::RunResult;

// The command names of the listing: the lines under "commands:".
std::vector<std::string> ListedCommands(const std::string& listing) {
  // Only lines between the "commands:" heading and the next blank line are read, so indented text
  // in other sections of the listing is not taken for a command.
  std::vector<std::string> names;
  std::istringstream in(listing);
  bool inCommands = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "commands:") {
      inCommands = true;
    } else if (line.empty()) {
      inCommands = false;
    } else if (inCommands && line.rfind("  ", 0) == 0) {
      // The name runs from column 2 to the next pair of spaces. In "  build  TEXT" that pair is at
      // 7, so 7 - 2 = 5 characters give "build". Single spaces stay in the name, which keeps "(no
      // command)" whole.
      std::string name = line.substr(2, line.find("  ", 2) - 2);
      names.push_back(name == "(no command)" ? "" : name);
    }
  }
  return names;
}

TEST(HelpCommand, ListsEveryCommandAndEachNamesItsOptions) {
  const RunResult listing = RunRuvex("--help");
  ASSERT_EQ(listing.status, 0);
  EXPECT_EQ(RunRuvex("help").out, listing.out);
  EXPECT_EQ(RunRuvex("-h").out, listing.out);
  const std::vector<std::string> names = ListedCommands(listing.out);
  // This is a minimum: a further command in the listing does not fail here, but its help is still
  // checked by the loop over names.
  const std::set<std::string> expected{"", "build", "help", "import-gtfs", "gtfs-accuracy", "info", "play", "route",
                                       "texts"};
  for (const std::string& name : expected)
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "not listed: " << name;

  // Matches long options only; a short one such as -o in a usage line is not checked.
  const std::regex option("--[a-z][a-z-]*");
  for (const std::string& name : names) {
    // A bare --help prints the listing, so the help of the program without a command is asked for
    // with another option in front.
    const RunResult help = RunRuvex(name.empty() ? "--screen 100x100 --help" : name + " --help");
    EXPECT_EQ(help.status, 0) << name;
    const std::string usage = help.out.substr(0, help.out.find('\n'));
    EXPECT_EQ(usage.rfind("usage: ruvex " + (name.empty() ? "" : name + " "), 0), 0u) << usage;
    // Every option of the usage line is explained below it.
    const std::string rest = help.out.substr(usage.size());
    // The search covers only the text after the usage line, so an option's mention in the usage
    // line itself does not count as its explanation.
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
      EXPECT_NE(rest.find("  " + it->str()), std::string::npos) << name << ": " << it->str() << "\n" << help.out;
    // The entry without a command has no name to give to "help".
    if (!name.empty()) EXPECT_EQ(RunRuvex("help " + name).out, help.out) << name;
  }
}

TEST(HelpCommand, VersionAndWrongUse) {
  const RunResult version = RunRuvex("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Ruvex ", 0), 0u) << version.out;

  char pattern[] = "/tmp/ruvex-help-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  struct Case {
    const char* arguments;
    const char* err;  // the start of what stderr says
  } cases[] = {
      {"route --bogus A B", "ruvex route: unknown option --bogus\nusage: ruvex route "},
      {"no-such-command", "usage: ruvex "},
      {"help no-such-command", "ruvex help: no command no-such-command"},
      {"info a b", "usage: ruvex info"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunRuvex(c.arguments, root);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_TRUE(run.out.empty()) << c.arguments;
    // rfind from position 0 can match only at the start, so each entry needs just the beginning of
    // the message.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments << ": " << run.err;
  }
  // A "--help" after "--" is a station text, not a question.
  EXPECT_NE(RunRuvex(std::string("route --network '") + RUVEX_SAMPLE_FILE + "' -- --help Westmoor", root).status, 0);
  // Reached even when a check above fails, since those after mkdtemp are EXPECTs, which do not
  // leave the test.
  std::filesystem::remove_all(root);
}

}  // namespace
