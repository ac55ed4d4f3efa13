// The main dialog used with the keypad alone: the focus order reaches the
// fields, the spinners and the list; typing on the start panel goes to the
// departure field; the caret stays at the end of the texts the program
// writes; the last trip is back at the next start; the up-downs report
// where they are drawn.
#include <gtest/gtest.h>

#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "station_entry_fixture.h"

namespace ruvex {
namespace {

constexpr char16_t kAlpha[] = u"\\My Documents\\Alpha.pdb";
constexpr int kNoAutoFill = ShowStatistics | ClearResetsTime;

// A Sunday evening on the smallest screen, the remembered network opened;
// the focus is where the start-up puts it.
const std::string kOpened =
    "screen 176x220\n"
    "clock 2026-12-20 23:40\n"
    "wait\n";

std::vector<int> Selection(const Value& control) {
  return {control["selection"][0].asInt(), control["selection"][1].asInt()};
}

std::vector<int> RectOf(const Value& control) {
  std::vector<int> r;
  for (const Value& v : control["rect"].array) r.push_back(v.asInt());
  return r;
}

class KeypadUseTest : public StationEntryTest {
 protected:
  void SetUp() override {
    StationEntryTest::SetUp();
    AddNetwork(kAlpha, AlphaNetworkToml());
  }
};

TEST_F(KeypadUseTest, DownVisitsFieldsSpinnersAndListInScreenOrderAndWraps) {
  StoreSettings(kAlpha, kNoAutoFill);
  std::string script = kOpened + "print\n";
  for (int i = 0; i < 5; ++i) script += "press down\nprint\n";
  // Back up (the first Up selects the list's top item) to the departure
  // field, then round to the list.
  script += "press up 5\nprint\npress up\nprint\n";
  auto screens = Play(script);
  ASSERT_EQ(screens.size(), 8u);
  std::vector<int> focus;
  for (const Value& s : screens) focus.push_back(s["focus"].asInt());
  EXPECT_EQ(focus, (std::vector<int>{235, 1005, 1006, 1010, 1036, 1035, 1005, 1035}));
}

TEST_F(KeypadUseTest, SpinnersReachedByKeysStepTheDayAndHour) {
  StoreSettings(kAlpha, kNoAutoFill);
  auto screens = Play(kOpened +
                      "press down 3\npress right\nprint\n"  // Sun -> Mon, wrapping
                      "press down\npress left 2\nprint\n");  // 23:00 -> 21:00
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]["focus"].asInt(), 1010);
  EXPECT_EQ(Text(screens[0], 1010), "Mon");
  EXPECT_EQ(screens[1]["focus"].asInt(), 1036);
  EXPECT_EQ(Text(screens[1], 1036), "21:00");
  EXPECT_EQ(options.dayHour, uint8_t(21 << 3 | 0));
}

TEST_F(KeypadUseTest, PrintableKeysOnTheStartPictureTypeIntoTheDepartureField) {
  struct Case {
    const char* input;
    const char* text;
  };
  const Case cases[] = {
      {"type har", "har"},    // typed letters
      {"press 7\ntype 1", "71"},  // the keypad's digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    StoreSettings(kAlpha, kNoAutoFill);
    auto screens = Play(kOpened + c.input + "\nprint\n");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0]["focus"].asInt(), 1005);
    EXPECT_EQ(Text(screens[0], 1005), c.text);
    EXPECT_EQ(Text(screens[0], 1006), "");
    Restart();
  }
  // Keys that type nothing leave the focus on the picture.
  StoreSettings(kAlpha, kNoAutoFill);
  auto screens = Play(kOpened + "press left\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]["focus"].asInt(), 235);
}

TEST_F(KeypadUseTest, TypingGoesOnAtTheEndOfEveryTextTheProgramWrites) {
  StoreSettings(kAlpha, kNoAutoFill);
  // Stands in for the route dialog: every Go is a route search that ran.
  mainDialogHooks.openRoute = [](Dialog& main, bool) { mainDialogHooks.updateFieldHistory(main); };
  auto screens = Play(kOpened +
                      "press down\ntype Harbour;\npress down\ntype North;\npress left-soft\n"
                      // The second Go finds the texts in the history and writes them back.
                      "press left-soft\nprint\ntype Opera\nprint\n"
                      // A station chosen from the full list.
                      "menu Clear\npress up\ntype ha\npress action\npress action\ntype x\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  const Value& departure = ControlById(screens[0], 1005);
  EXPECT_EQ(departure["text"].string, "Harbour;");
  EXPECT_EQ(Selection(departure), (std::vector<int>{8, 8}));
  const Value& arrival = ControlById(screens[0], 1006);
  EXPECT_EQ(Selection(arrival), (std::vector<int>{6, 6}));
  EXPECT_EQ(Text(screens[1], 1006), "North;Opera");
  EXPECT_EQ(Text(screens[2], 1005), "Hall Street;x");
}

TEST_F(KeypadUseTest, TheLastTripIsInTheFieldsAtTheNextStart) {
  StoreSettings(kAlpha, kNoAutoFill, u"English", {u"Harbour;", u"North;", u"Abbey;"});
  auto screens = Play(kOpened + "print\npress down\ntype Opera\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(Text(screens[0], 1005), "Harbour;");
  EXPECT_EQ(Text(screens[0], 1006), "North;");
  EXPECT_TRUE(Shows(screens[0], 235));  // shown without opening a station list
  EXPECT_EQ(Items(ControlById(screens[0], 1005)), (Texts{"Harbour;", "North;", "Abbey;"}));
  EXPECT_EQ(Text(screens[1], 1005), "Harbour;Opera");
}

TEST_F(KeypadUseTest, UpDownsReportTheRectangleOfTheirSpinner) {
  StoreSettings(kAlpha, kNoAutoFill);
  auto screens = Play(kOpened + "print\n");
  ASSERT_EQ(screens.size(), 1u);
  for (auto [box, arrows] : {std::pair{1010, 1089}, std::pair{1036, 1088}}) {
    SCOPED_TRACE(arrows);
    std::vector<int> r = RectOf(ControlById(screens[0], arrows));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_GT(r[2] - r[0], 0);
    EXPECT_GT(r[3] - r[1], 0);
    EXPECT_EQ(r, RectOf(ControlById(screens[0], box)));
  }
}

}  // namespace
}  // namespace ruvex
