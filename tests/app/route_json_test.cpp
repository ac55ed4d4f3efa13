// Routes for programs: the JSON strings, `ruvex route --json` and
// `ruvex route --batch` run as programs on the bundled sample network.
#include "app/route_json.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json_reader.h"
#include "network/network.h"
#include "network/network_loader.h"
#include "platform/wide_text.h"
#include "route/random_network.h"
#include "run_ruvex.h"
#include "shell/settings.h"

namespace ruvex {
namespace {

using cli_test::RunResult;
using testing_json::Reader;
using testing_json::Value;

TEST(RouteJson, StringsAreEscapedAndStayValidUtf8) {
  struct Case {
    // A string object rather than a literal pointer, so that a text can hold a zero character: the
    // case of length 1 with value 0 would otherwise look empty.
    std::u16string text;
    std::string json;
  } cases[] = {
      {u"Opéra", "\"Op\xC3\xA9ra\""},
      {u"say \"hi\" \\ go", "\"say \\\"hi\\\" \\\\ go\""},
      {u"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::u16string(u"x") + char16_t(0x01) + char16_t(0x1F) + char16_t(0x7F), "\"x\\u0001\\u001f\\u007f\""},
      {std::u16string(1, char16_t(0)), "\"\\u0000\""},
      {u"\u2028\u2029", "\"\\u2028\\u2029\""},
      {u"\U0001F687 Metro", "\"\xF0\x9F\x9A\x87 Metro\""},  // a pair: one 4-byte character
      {std::u16string(1, char16_t(0xD83D)) + u"x", "\"\\ud83dx\""},  // a lone high surrogate
      {std::u16string(1, char16_t(0xDE87)), "\"\\ude87\""},           // a lone low surrogate
      {u"", "\"\""},
  };
  for (const Case& c : cases) {
    std::string out;
    // The function appends, so out starts empty for each case and then holds exactly one quoted
    // string.
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << ToUtf8(c.text);
  }
}

// Gives each test a temporary folder of its own as the device root. RunRuvex also writes
// stderr.txt there, so tests running at the same time do not overwrite each other's.
class RouteJsonCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ruvex-route-json-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // The arguments reach the shell unchanged: callers quote station names themselves, and may add a
  // redirection, as the batch test does.
  RunResult Route(const std::string& arguments) const {
    return cli_test::RunRuvex(std::string("route --network '") + RUVEX_SAMPLE_FILE + "' " + arguments, root);
  }
  std::string root;
};

// Every leg's walk and ride and the arrival walk add up to the itinerary's
// time, and its minutes are the time row's.
void ExpectLegsAddUp(const Value& itinerary, const std::string& what) {
  // A fatal assertion in a helper leaves only the helper, so the calling test still goes on to its
  // next check.
  ASSERT_FALSE(itinerary.isNull()) << what;
  long sum = long(itinerary["arrival_walk_seconds"].number);
  for (const Value& leg : itinerary["legs"].array) {
    EXPECT_FALSE(leg["line"].string.empty()) << what;
    EXPECT_FALSE(leg["board"].string.empty()) << what;
    EXPECT_FALSE(leg["alight"].string.empty()) << what;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(leg["direction"].string.rfind("Direction ", 0), 0u) << what;
    EXPECT_GT(leg["riding_seconds"].number, 0) << what;
    // The tolerance admits minutes rounded to two decimals, which are off by at most 0.005: 100
    // seconds is 1.6667 and may be given as 1.67.
    EXPECT_NEAR(leg["riding_minutes"].number, leg["riding_seconds"].number / 60, 0.006) << what;
    sum += long(leg["riding_seconds"].number + leg["walk_before_seconds"].number);
  }
  EXPECT_EQ(sum, long(itinerary["seconds"].number)) << what;
  // The seconds are cut to whole tens, then 30 seconds are added before dividing, so minutes round
  // half up: 149 gives (14 + 3) * 10 / 60 = 2, while 150 gives (15 + 3) * 10 / 60 = 3.
  EXPECT_EQ(itinerary["minutes"].asInt(), (itinerary["seconds"].asInt() / 10 + 3) * 10 / 60) << what;
}

TEST_F(RouteJsonCommand, CarriesBothItinerariesWithLegsThatAddUpToTheTimeRow) {
  // Journeys with changes, walks between stations and a single ride.
  const char* const pairs[][2] = {{"Westmoor", "Airport"}, {"Kiln Lane", "Harbour Gate"}, {"Airport", "Cape End"},
                                  {"Opera", "Westmoor"}};
  for (const auto& pair : pairs) {
    const std::string what = std::string(pair[0]) + " to " + pair[1];
    const RunResult run = Route(std::string("--json --day Mon --hour 10 '") + pair[0] + "' '" + pair[1] + "'");
    ASSERT_EQ(run.status, 0) << what << run.err;
    Reader reader(run.out);
    const Value answer = reader.Parse();
    ASSERT_TRUE(reader.ok()) << run.out;
    ExpectLegsAddUp(answer["fastest"], what + ", fastest");
    ExpectLegsAddUp(answer["fewest_changes"], what + ", fewest changes");
    // Each itinerary must be at least as good as the other by its own measure. Equality is
    // allowed, because one route can win on both.
    EXPECT_LE(answer["fastest"]["seconds"].number, answer["fewest_changes"]["seconds"].number) << what;
    EXPECT_LE(answer["fewest_changes"]["changes"].number, answer["fastest"]["changes"].number) << what;
    // The first time row is the fastest itinerary's.
    std::string timeRow;
    // Only the first match is kept, since timeRow is no longer empty afterwards. A later time row,
    // such as that of the route with fewest changes, is passed over.
    for (const Value& row : answer["rows"].array)
      if (timeRow.empty() && row.string.rfind("Time about ", 0) == 0) timeRow = row.string;
    EXPECT_EQ(timeRow, "Time about " + std::to_string(answer["fastest"]["minutes"].asInt()) + " min") << what;
    // The rows are the plain route text's lines.
    const RunResult text = Route(std::string("--day Mon --hour 10 '") + pair[0] + "' '" + pair[1] + "'");
    // A newline is put back after each row, so a missing, extra or reordered row, even a blank
    // one, makes the texts differ.
    std::string joined;
    for (const Value& row : answer["rows"].array) joined += row.string + "\n";
    EXPECT_EQ(joined, text.out) << what;
  }
}

TEST_F(RouteJsonCommand, ErrorsGoToTheErrorFieldWithExitOne) {
  // The message is expected on standard output as JSON, not on standard error, so a calling
  // program has one place to read.
  const RunResult unknown = Route("--json --day Mon --hour 10 Westmoor 'Nowhere Street'");
  EXPECT_EQ(unknown.status, 1);
  Reader reader(unknown.out);
  const Value answer = reader.Parse();
  ASSERT_TRUE(reader.ok()) << unknown.out;
  EXPECT_NE(answer["error"].string.find("Nowhere Street"), std::string::npos) << unknown.out;
  EXPECT_FALSE(answer.has("fastest"));

  // Calls RunRuvex directly because Route would put the sample network on the command line.
  const RunResult missing = cli_test::RunRuvex("route --json --network '" + root + "/none.pdb' A B", root);
  EXPECT_EQ(missing.status, 1);
  Reader missingReader(missing.out);
  EXPECT_NE(missingReader.Parse()["error"].string.find("none.pdb"), std::string::npos) << missing.out;
}

// The answer a single query gets in a process of its own: the network
// loaded afresh, nothing left from an earlier query.
std::string SingleAnswer(const std::string& line) {
  // Settings and network are global state. Both are set up again on each call, so the answer
  // cannot depend on the query before it.
  ResetSettings();
  options.flags = kDefaultOptionFlags;
  EXPECT_TRUE(OpenNetwork(FromUtf8(RUVEX_SAMPLE_FILE), false).ok());
  RouteQuery query;
  // The same defaults as the --day 2 --hour 9 given to the batch run below; change them together,
  // or lines that name no day or hour will differ. They are set before parsing so that the line
  // can override them.
  query.day = 2;
  query.hour = 9;
  std::string problem;
  // A line that does not parse still yields an answer, the error JSON, to be compared with the
  // batch output like any other.
  if (!ParseBatchLine(line, query, problem)) return RouteErrorJson(FromUtf8(problem));
  bool ok = false;
  return AnswerRouteQuery(query, ok);
}

TEST_F(RouteJsonCommand, BatchAnswersAsSingleQueriesDo) {
  // The network is also opened in this process, only to learn the station names. They are copied
  // into strings of their own, because SingleAnswer opens the network again later while the names
  // are still in use.
  ResetSettings();
  ASSERT_TRUE(OpenNetwork(FromUtf8(RUVEX_SAMPLE_FILE), false).ok());
  std::vector<std::string> names;
  for (WideView name : net.stationNames) names.push_back(ToUtf8(name));
  ASSERT_GT(names.size(), 10u);

  // Random pairs, pieces of names, lists, and lines that do not read.
  Rng rng(2026);
  // In order: a single field, an unknown day, an hour past 23, an unknown station, an empty
  // departure, too many fields and an empty arrival.
  const char* const bad[] = {"only one field", "Westmoor\tAirport\tFunday", "Westmoor\tAirport\tMon\t24",
                             "Westmoor\tNowhere Street", "\tAirport", "a\tb\tc\td\te", "Westmoor\t"};
  const char* const days[] = {"0", "3", "Sat", "sun", "***", "7"};
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    const std::string& from = names[size_t(rng.Below(int(names.size())))];
    const std::string& to = names[size_t(rng.Below(int(names.size())))];
    // Below(6) gives 0 to 5. Values 4 and 5 both fall to the default, so about a third of the
    // lines are plain pairs and about 50 of the 300 come from the bad list.
    switch (rng.Below(6)) {
      case 0: lines.push_back(bad[rng.Below(int(std::size(bad)))]); break;
      case 1: lines.push_back(from.substr(0, 4) + "\t" + to); break;
      case 2: lines.push_back(from + ";" + to + "\t" + names[0] + "\t" + days[rng.Below(6)]); break;
      case 3:
        lines.push_back(from + "\t" + to + "\t" + days[rng.Below(6)] + "\t" + std::to_string(rng.Below(24)));
        break;
      default: lines.push_back(from + "\t" + to); break;
    }
  }
  const std::string input = root + "/queries.txt";
  {
    // The inner block closes the file, and so flushes it, before the program reads it.
    std::ofstream file(input, std::ios::binary);
    for (const std::string& line : lines) file << line << "\n";
  }
  // The shell that runs the command feeds the file to standard input. Exit status 0 is expected
  // although many lines are bad: in a batch an error belongs to its line, not to the run.
  const RunResult batch = Route("--batch --day 2 --hour 9 <'" + input + "'");
  ASSERT_EQ(batch.status, 0) << batch.err;
  std::vector<std::string> answers;
  std::istringstream out(batch.out);
  for (std::string line; std::getline(out, line);) answers.push_back(line);
  // Answers are matched to queries by position alone, so one output line for each input line is
  // needed before indexing.
  ASSERT_EQ(answers.size(), lines.size());

  int errors = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(answers[i], SingleAnswer(lines[i])) << "line " << i + 1 << ": " << lines[i];
    Reader reader(answers[i]);
    reader.Parse();
    EXPECT_TRUE(reader.ok()) << answers[i];
    if (answers[i].rfind("{\"error\":", 0) == 0) ++errors;
  }
  // Guards the mix of lines itself: with hardly any errors, or mostly errors, the comparison above
  // would prove little.
  EXPECT_GT(errors, 20);
  EXPECT_LT(errors, 150);

  // A few of them as separate programs: the whole command line's path.
  int separate = 0;
  // Steps of 37 pick at most 9 of the 300 lines, as each one starts a process of its own.
  for (size_t i = 0; i < lines.size(); i += 37) {
    // Keeps lines with exactly one tab, where the first and the last tab are the same; the others
    // carry a day or hour, or lack a field.
    if (lines[i].find('\t') == std::string::npos || lines[i].find('\t') != lines[i].rfind('\t')) continue;
    const size_t tab = lines[i].find('\t');
    const std::string from = lines[i].substr(0, tab), to = lines[i].substr(tab + 1);
    // The names go between single quotes in a shell command, and an apostrophe would end the
    // quoting early.
    if (from.empty() || to.empty() || from.find('\'') != std::string::npos || to.find('\'') != std::string::npos)
      continue;
    const RunResult single = Route("--json --day 2 --hour 9 '" + from + "' '" + to + "'");
    // getline removed the newline that the program prints. The exit status is not checked, because
    // a picked line may have an error as its answer.
    EXPECT_EQ(single.out, answers[i] + "\n") << lines[i];
    ++separate;
  }
  EXPECT_GE(separate, 3);
}

}  // namespace
}  // namespace ruvex
