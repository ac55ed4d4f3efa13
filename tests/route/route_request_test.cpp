// The route request: field texts to endpoints, its messages, the search and
// description around it, and the text commands of the route dialog.
#include "main/reset_state.h"
#include "route/route_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../network/fixture.h"
#include "network/network.h"
#include "platform/message_host.h"
#include "route/route_description.h"
#include "route/route_search.h"
#include "network/service.h"
#include "shell/settings.h"
#include "texts/texts.h"
#include "stations/station_matching.h"

namespace ruvex {
namespace {

// North 0, Centre 1, South 2, West 3, East 4. B runs on working days only.
constexpr const char* kNetwork = R"toml(
[network]
title = "Request"

[[line]]
name = "A"
ride = "1m"
stations = ["North", "Centre", "South"]

[[line]]
name = "B"
ride = "2m"
wait = "1m"
service = ["Mon-Fri 6-20"]
stations = ["West", "Centre", "East"]
)toml";

// Two contact rows for the request tests: row 0 stands for a single station, row 1 for a list of
// two whose second entry carries a %1 suffix.
struct FakeContacts : ContactLabelSource {
  void Refresh() override {}
  int RowCount() override { return 2; }
  WideText Label(int row) override { return row == 0 ? u"@Cleo Marsh(H)" : u"@Anna Berg(B)"; }
  WideText StationText(int row) override { return row == 0 ? u"North" : u"Centre;South%1"; }
};

// Collects only lines closed by "\r\n"; a tail without it is dropped, so "a\r\nb" gives just "a".
// The clipboard test relies on this when it compares the line count with the number of "\n".
std::vector<std::string> Lines(const WideText& text) {
  std::vector<std::string> lines;
  const std::string s = ToUtf8(text);
  size_t start = 0;
  for (size_t end; (end = s.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(s.substr(start, end - start));
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Stops at the first kNoStation, so a station stored after a gap would not show up in the result.
std::vector<int> Candidates(const RouteEndpoint& endpoint) {
  std::vector<int> out;
  for (StationId s : endpoint.stations) {
    if (s == kNoStation) break;
    out.push_back(s.value);
  }
  return out;
}

class RouteRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come before the settings, hooks and handler below, otherwise it could undo
    // them.
    ResetAllState();
    options.flags = 0;
    // Each character measures 6 against a width of 1048576, so only a text of more than 174762
    // characters would be too wide and long labels stay on one line.
    routeListLayout.measure = [](WideView t) { return int(t.size()) * 6; };
    routeListLayout.textWidth = 1 << 20;
    // Day 0 is a Monday (the Sunday case below uses 6) and hour 10 lies within 6-20, so both lines
    // run unless a test changes the day.
    selectedDay = 0;
    selectedHour = 10;
    // A failed load is fatal here: googletest then skips the test body but still runs TearDown.
    ASSERT_TRUE(fixture::LoadFixture(kNetwork));
    SetMessageHandler([this](const MessageRequest& request) {
      messages.push_back(ToUtf8(request.text));
      return MessageAnswer::Ok;
    });
    routeRequestHooks.showRoute = [this] { ++shown; };
    routeRequestHooks.updateFieldHistory = [this] { ++historyUpdates; };
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture object is
    // destroyed.
    SetMessageHandler(nullptr);
    ResetAllState();
  }
  std::vector<std::string> messages;
  int shown = 0;
  int historyUpdates = 0;
};

TEST_F(RouteRequest, EmptyAndUnknownStationsAreReported) {
  // The mode decides which field is the departure: field1005 going forward, field1006 on the
  // return. The departure is checked first, so with Nowhere and Elsewhere the forward request
  // names Nowhere and the return names Elsewhere. Trailing semicolons do not reach the message,
  // and a text starting with a null character counts as empty; its length 6 is given because the
  // literal would otherwise end at that null.
  const struct {
    WideText field1005, field1006;
    int32_t mode;
    std::string message;
  } cases[] = {
      {u"", u"East", kRouteForward, "Error\r\nYou did not enter\r\ndeparture station"},
      {u"", u"", kRouteForward, "Error\r\nYou did not enter\r\ndeparture station"},
      {WideText(u"\0North", 6), u"East", kRouteForward, "Error\r\nYou did not enter\r\ndeparture station"},
      {u"North", u"", kRouteForward, "Error\r\nYou did not enter\r\narrival station"},
      {u"", u"East", kRouteReturn, "Error\r\nYou did not enter\r\narrival station"},
      {u"Nowhere", u"East", kRouteForward, "Error\r\nNowhere station\r\nis unknown"},
      {u"North", u"Nowhere;;", kRouteForward, "Error\r\nNowhere station\r\nis unknown"},
      {u"Nowhere", u"Elsewhere", kRouteForward, "Error\r\nNowhere station\r\nis unknown"},
      {u"Nowhere", u"Elsewhere", kRouteReturn, "Error\r\nElsewhere station\r\nis unknown"},
      // A first character whose low byte is zero is not the end of the text.
      {u"North", u"\u4E00", kRouteForward, "Error\r\n\u4E00 station\r\nis unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    messages.clear();
    // A marker text, set anew for each case, shows that a rejected request leaves the previous
    // route text alone.
    routeText = u"kept\r\n";
    EXPECT_EQ(RequestRoute(c.field1005, c.field1006, c.mode), 0);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(routeText, u"kept\r\n");
  }
  // Checked once after the loop, so the zeros cover all cases: a request rejected for its field
  // texts reaches neither hook.
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(historyUpdates, 0);
  EXPECT_TRUE(heldRouteText.empty());
}

TEST_F(RouteRequest, ForwardAndReturnRoutes) {
  routeText = u"old\r\n";
  // Leftover row and text from an earlier route; both must be replaced, not appended to.
  routeRows.push_back(RouteRow{u"old", RouteRowKind::Title, 2, 0});
  // The lower-case name and the trailing semicolon still resolve to North and East.
  ASSERT_EQ(RequestRoute(u"north", u"East;", kRouteForward), 1);
  EXPECT_TRUE(messages.empty());
  std::vector<std::string> lines = Lines(routeText);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "\u00A4 Shortest route \u00A4");
  EXPECT_TRUE(Has(lines, "At North"));
  EXPECT_TRUE(Has(lines, "Connect at Centre"));
  EXPECT_TRUE(Has(lines, "Get off at East"));
  EXPECT_FALSE(Has(lines, "old"));
  EXPECT_EQ(routeRows.front().text, u"Shortest route");
  EXPECT_EQ(heldRouteText, routeText);
  EXPECT_EQ(routeArrivalText, u"East");  // as the resolver left it
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(historyUpdates, 1);
  EXPECT_TRUE(stationBestTable.empty());  // released after the search

  // The fields stay as they were; only the mode swaps the ends.
  ASSERT_EQ(RequestRoute(u"North", u"East", kRouteReturn), 1);
  lines = Lines(routeText);
  EXPECT_TRUE(Has(lines, "At East"));
  EXPECT_TRUE(Has(lines, "Get off at North"));
  EXPECT_FALSE(Has(lines, "At North"));
}

TEST_F(RouteRequest, AFailedSearchKeepsTheHeldTextAndUpdatesTheHistory) {
  ASSERT_EQ(RequestRoute(u"West", u"North", kRouteForward), 1);
  // Taken as a copy, so the second request cannot change the value it is compared with.
  const WideText held = heldRouteText;
  ASSERT_FALSE(held.empty());

  selectedDay = 6;  // B, the only line at West, does not run on Sundays
  EXPECT_EQ(RequestRoute(u"West", u"North", kRouteForward), 0);
  // Comparing the whole list also proves that the first, successful request showed no message.
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Error\r\nThe path could not be computed\r\nThe departure station is closed on selected period"});
  EXPECT_EQ(heldRouteText, held);
  // The route is shown only for the first request, while the history hook runs for both: the names
  // were valid even though the search failed.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(historyUpdates, 2);
  EXPECT_TRUE(stationBestTable.empty());
}

TEST_F(RouteRequest, ListsAndContactsBecomePlaces) {
  // Static, so the registered pointer stays valid while TearDown runs after the test body.
  static FakeContacts contacts;
  SetContactLabelSource(&contacts);
  ASSERT_EQ(RequestRoute(u"North%2;West;", u"@Anna Berg(B)", kRouteForward), 1);
  EXPECT_EQ(departureEndpoint.mode, 0);
  EXPECT_EQ(Candidates(departureEndpoint), (std::vector<int>{0, 3}));
  // The number after % counts for six units each: %2 on North gives 12, %1 on South gives 6, and
  // West without a suffix gives 0.
  EXPECT_EQ(departureEndpoint.extraTimes[0], 12);
  EXPECT_EQ(departureEndpoint.extraTimes[1], 0);
  // A contact's mode is 10 plus its row, so row 1 gives 11 and row 0 gives 10 further down; a
  // typed list has mode 0.
  EXPECT_EQ(arrivalEndpoint.mode, 11);
  EXPECT_EQ(Candidates(arrivalEndpoint), (std::vector<int>{1, 2}));
  EXPECT_EQ(arrivalEndpoint.extraTimes[1], 6);

  const std::vector<std::string> lines = Lines(routeText);
  EXPECT_TRUE(Has(lines, "At North%2;West"));
  EXPECT_TRUE(Has(lines, "Walk to @Anna Berg(B)"));
  const RouteRow& last = routeRows.back();
  EXPECT_EQ(last.text, u"Walk to @Anna Berg(B)");
  // The closing walk row carries the arrival's mode negated, here -11.
  EXPECT_EQ(last.value, -11);

  // A contact with one station gives one candidate.
  ASSERT_EQ(RequestRoute(u"@Cleo Marsh(H)", u"South", kRouteForward), 1);
  EXPECT_EQ(departureEndpoint.mode, 10);
  EXPECT_EQ(Candidates(departureEndpoint), (std::vector<int>{0}));
  EXPECT_TRUE(Has(Lines(routeText), "At @Cleo Marsh(H)"));
}

TEST_F(RouteRequest, CopyAndCalendarHandOnTheHeldText) {
  // Both hooks write to one list, so the order of copying and starting is checked too.
  std::vector<std::string> events;
  routeRequestHooks.copyToClipboard = [&](const WideText& text) { events.push_back("copy " + ToUtf8(text)); };
  routeRequestHooks.startProgram = [&](const ProgramLaunch& launch) {
    events.push_back("start " + ToUtf8(launch.path) + " " + ToUtf8(launch.commandLine));
  };
  ASSERT_EQ(RequestRoute(u"North", u"South", kRouteForward), 1);
  const std::string text = ToUtf8(routeText);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The counts agree only if every "\n" follows a "\r".
  EXPECT_EQ(Lines(routeText).size(), size_t(std::count(text.begin(), text.end(), '\n')));

  CopyRouteText();
  OpenCalendar();
  // The first copy comes from CopyRouteText; OpenCalendar copies the text again before it starts
  // the program.
  EXPECT_EQ(events, (std::vector<std::string>{"copy " + text, "copy " + text,
                                              "start \\Windows\\poutlook.exe calendar"}));
  EXPECT_EQ(CalendarLaunch(), (ProgramLaunch{u"\\Windows\\poutlook.exe", u"calendar"}));
}

TEST_F(RouteRequest, BackTurnsTheTripAroundAndSelectFillsTheDepartureSide) {
  // Back twice comes back to the forward route.
  EXPECT_EQ(RouteModeAfterBack(kRouteForward), kRouteReturn);
  EXPECT_EQ(RouteModeAfterBack(RouteModeAfterBack(kRouteForward)), kRouteForward);
  EXPECT_EQ(RouteModeAfterBack(0), kRouteReturn);
  // The target is the departure field in either mode, matching how RequestRoute reads the two
  // fields.
  EXPECT_EQ(SelectTargetField(kRouteForward), 1005);
  EXPECT_EQ(SelectTargetField(kRouteReturn), 1006);
}

}  // namespace
}  // namespace ruvex
