// "ruvex route" on a fixture whose best route starts with a change on foot
// at the departure station: the route found must be that one, not the long
// ride that needs no change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_ruvex.h"

namespace {

using ruvex::cli_test::RunResult;
using ruvex::cli_test::RunRuvex;

TEST(RouteDepartureChange, ShortestRouteChangesOnFootAtTheDeparture) {
  // mkdtemp replaces the X's in place with a unique suffix, so the pattern must be a writable
  // array and not a pointer to a literal.
  char pattern[] = "/tmp/ruvex-departure-change-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string network = root + "/departure_change.pdb";
  // The network is compiled from its TOML source first, since the route command reads the built
  // file. If the build fails there is nothing to route on, so the test stops there.
  const RunResult build =
      RunRuvex(std::string("build '") + RUVEX_TEST_DATA + "/networks/departure_change.toml' -o '" + network + "'", root);
  ASSERT_EQ(build.status, 0) << build.err;

  const RunResult run = RunRuvex("route --network '" + network + "' --day Mon --hour 10 'Stadium 4' 'Amsterdam Av'", root);
  // The folder can go before the checks because RunRuvex has already copied standard error out of
  // it into the result.
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The whole text is compared, so wording, order and the blank line between the two routes all
  // count. The first route's three "Connect at" rows match its 3 connections and take 13 minutes,
  // against 24 for the single ride.
  EXPECT_EQ(run.out,
            "\u00A4 Shortest route \u00A4\n"
            "4 station(s) - 3 connection(s)\n"
            "Time about 13 min\n"
            "At Stadium 4\n"
            "Take 4\n"
            "Direction Tremont\n"
            "Connect at Junction South\n"
            "Take 4\n"
            "Direction Amsterdam Av\n"
            "Connect at Stadium 4\n"
            "Walk to Stadium BD\n"
            "Take B/D\n"
            "Direction Concourse\n"
            "Connect at Concourse\n"
            "Take C\n"
            "Direction Amsterdam Av\n"
            "Get off at Amsterdam Av\n"
            "\n"
            "\u00A4 Fewest connections \u00A4\n"
            "12 station(s) - 0 connection(s)\n"
            "Time about 24 min\n"
            "At Stadium 4\n"
            "Take 4\n"
            "Direction Amsterdam Av\n"
            "Get off at Amsterdam Av\n");
}

}  // namespace
