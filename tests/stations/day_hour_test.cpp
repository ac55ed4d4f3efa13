// The departure day and hour: the present moment at start (Monday first),
// the wrapping spinners, the networks without service hours, and the day
// names of the current language, reversed ones included.
#include "stations/day_hour.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/controls.h"
#include "network/service.h"
#include "shell/settings.h"
#include "texts/texts.h"
#include "station_entry_fixture.h"

namespace ruvex {
namespace {

constexpr char16_t kAlpha[] = u"\\My Documents\\Alpha.pdb";
constexpr char16_t kBeta[] = u"\\My Documents\\Beta.pdb";
constexpr int kFlags = ShowStatistics | ClearResetsTime;

class DayHourTest : public StationEntryTest {
 protected:
  void SetUp() override {
    StationEntryTest::SetUp();
    AddNetwork(kAlpha, AlphaNetworkToml());
    AddNetwork(kBeta, BetaNetworkToml());
  }
  static std::string Selected(const Value& list) {
    for (const Value& item : list["items"].array)
      if (item["selected"].boolean) return item["text"].string;
    return {};
  }
};

TEST_F(DayHourTest, StartsAtThePresentDayAndHourMondayFirst) {
  struct Case {
    std::string clock;
    int day, hour;
    std::string dayText, hourText;
  };
  const Case cases[] = {
      {"2026-12-20 23:40", 6, 23, "Sun", "23:00"},  // a Sunday
      {"2026-12-21 00:05", 0, 0, "Mon", "00:00"},   // the Monday after
      {"2026-12-26 12:59", 5, 12, "Sat", "12:00"},
  };
  for (const Case& c : cases) {
    Restart();
    StoreSettings(kAlpha, kFlags);
    auto screens = Play("clock " + c.clock + "\nwait\nprint\n");
    ASSERT_EQ(screens.size(), 1u);
    const Value& days = ControlById(screens[0], 1010);
    const Value& hours = ControlById(screens[0], 1036);
    EXPECT_EQ(days["text"].string, c.dayText) << c.clock;
    EXPECT_EQ(Selected(days), c.dayText) << c.clock;
    EXPECT_EQ(Items(days), (Texts{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    EXPECT_EQ(hours["text"].string, c.hourText) << c.clock;
    EXPECT_EQ(Selected(hours), c.hourText) << c.clock;
    EXPECT_EQ(Items(hours).size(), 24u);
    EXPECT_EQ(options.dayHour, PackDayHour(c.day, c.hour)) << c.clock;
    EXPECT_EQ(selectedDay, c.day) << c.clock;
    EXPECT_EQ(selectedHour, c.hour) << c.clock;
  }
}

TEST_F(DayHourTest, SpinnersWrapAround) {
  StoreSettings(kAlpha, kFlags);
  auto first = Play("screen 240x320\nclock 2026-12-20 23:40\nwait\nprint\n");
  ASSERT_EQ(first.size(), 1u);
  auto centre = [&](int id) {
    const Value& r = ControlById(first[0], id)["rect"];
    return std::to_string((r[0].asInt() + r[2].asInt()) / 2) + " " + std::to_string((r[1].asInt() + r[3].asInt()) / 2);
  };
  // A tap puts the focus on the day spinner; Left and Right spin it. Down
  // goes on to the hour spinner.
  Restart();
  StoreSettings(kAlpha, kFlags);
  auto screens = Play(
      "screen 240x320\nclock 2026-12-20 23:40\nwait\n"
      "tap " + centre(1010) + "\nprint\n"
      "press right\nprint\n"
      "press left\nprint\n"
      "press down\npress right\nprint\n"
      "press left\nprint\n");
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(screens[0]["focus"].asInt(), 1010);
  EXPECT_EQ(Text(screens[0], 1010), "Sun");  // the tap alone changes nothing
  // After Sunday comes Monday, and back; the hour stays.
  EXPECT_EQ(Text(screens[1], 1010), "Mon");
  EXPECT_EQ(Selected(ControlById(screens[1], 1010)), "Mon");
  EXPECT_EQ(Text(screens[1], 1036), "23:00");
  EXPECT_EQ(Text(screens[2], 1010), "Sun");
  // After 23:00 comes 00:00, and back; the day stays.
  EXPECT_EQ(screens[3]["focus"].asInt(), 1036);
  EXPECT_EQ(Text(screens[3], 1036), "00:00");
  EXPECT_EQ(Selected(ControlById(screens[3], 1036)), "00:00");
  EXPECT_EQ(Text(screens[3], 1010), "Sun");
  EXPECT_EQ(Text(screens[4], 1036), "23:00");
  EXPECT_EQ(options.dayHour, PackDayHour(6, 23));
  EXPECT_EQ(selectedDay, 6);
  EXPECT_EQ(selectedHour, 23);
}

// The spinners on a dialog of their own.
class DayHourListsTest : public UiTest {};

TEST_F(DayHourListsTest, ReselectingTheShownEntryChangesNothing) {
  RegisterTestDialog(9871, {MakeControl(kDayList, ControlKind::ListBox, 0, 0, 35, 10, 0x101),
                            MakeControl(1089, ControlKind::UpDown, 0, 0, 0, 0, 0x277),
                            MakeControl(kHourList, ControlKind::ListBox, 36, 0, 40, 10, 0x101),
                            MakeControl(1088, ControlKind::UpDown, 0, 0, 0, 0, 0x277)});
  Dialog dialog(9871);
  ASSERT_TRUE(dialog.Create(nullptr));
  FillDayList(dialog);
  FillHourList(dialog);
  options.dayHour = PackDayHour(2, 8);
  ShowDayHour(dialog);
  auto* days = dialog.ItemAs<ListBox>(kDayList);
  auto* hours = dialog.ItemAs<ListBox>(kHourList);
  EXPECT_EQ(days->curSel(), 2);
  EXPECT_EQ(hours->curSel(), 8);
  // The shown entries again: the copies are not written.
  selectedDay = 99;
  selectedHour = 99;
  OnDayChosen(dialog);
  OnHourChosen(dialog);
  EXPECT_EQ(selectedDay, 99);
  EXPECT_EQ(selectedHour, 99);
  // Other entries: each changes its half only.
  days->SetCurSel(4);
  OnDayChosen(dialog);
  EXPECT_EQ(options.dayHour, PackDayHour(4, 8));
  EXPECT_EQ(selectedDay, 4);
  EXPECT_EQ(days->text(), u"Fri");
  hours->SetCurSel(17);
  OnHourChosen(dialog);
  EXPECT_EQ(options.dayHour, PackDayHour(4, 17));
  EXPECT_EQ(selectedHour, 17);
  EXPECT_EQ(hours->text(), u"17:00");
  // Day 7 ("***") is shown by name; no entry matches, the selection stays.
  options.dayHour = PackDayHour(7, 17);
  ShowDayHour(dialog);
  EXPECT_EQ(days->text(), u"***");
  EXPECT_EQ(days->curSel(), 4);
  EXPECT_EQ(selectedDay, 7);
  options = OptionRecord{};
  selectedDay = selectedHour = 0;
  dialog.Destroy();
}

TEST_F(DayHourTest, NetworkWithoutServiceHoursHidesTheSpinnersAndKeepsTheValue) {
  StoreSettings(kBeta, kFlags);
  auto screens = Play("clock 2026-12-20 23:40\nwait\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  for (int id : {1010, 1089, 1036, 1088}) EXPECT_FALSE(Shows(screens[0], id)) << id;
  EXPECT_EQ(options.dayHour, PackDayHour(6, 23));
  EXPECT_EQ(selectedDay, 6);
  EXPECT_EQ(selectedHour, 23);

  Restart();
  StoreSettings(kAlpha, kFlags);
  screens = Play("clock 2026-12-20 23:40\nwait\nprint\n");
  for (int id : {1010, 1089, 1036, 1088}) EXPECT_TRUE(Shows(screens[0], id)) << id;
}

TEST_F(DayHourTest, FrenchDayNames) {
  StoreSettings(kAlpha, kFlags, u"French");
  auto screens = Play("clock 2026-12-20 23:40\nwait\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  const Value& days = ControlById(screens[0], 1010);
  EXPECT_EQ(Items(days), (Texts{"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"}));
  EXPECT_EQ(days["text"].string, "Dim");
  EXPECT_EQ(Selected(days), "Dim");
}

// GetText gives the Hebrew and Arabic texts reversed: each day name must
// still be that day's name (reversed like every other text there), not
// three characters of the neighbouring names.
TEST(DayNameTest, RightToLeftLanguagesGiveEachDayItsOwnName) {
  for (const char16_t* language : {u"Hebrew", u"Arabic"}) {
    currentLanguage = language;
    ASSERT_TRUE(IsRightToLeft());
    WideText asWritten = GetText(kDayNamesText);
    std::reverse(asWritten.begin(), asWritten.end());
    for (int d = 0; d <= 7; ++d) {
      WideText expected = asWritten.substr(size_t(4 * d), 3);
      std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(DayName(d), expected) << ToUtf8(language) << " day " << d;
    }
    EXPECT_EQ(DayName(7), u"***");
    // Cutting the reversed text from the front would give other characters.
    EXPECT_NE(DayName(0), GetText(kDayNamesText).substr(0, 3)) << ToUtf8(language);
  }
  currentLanguage = u"English";
  EXPECT_EQ(DayName(0), u"Mon");
  EXPECT_EQ(DayName(6), u"Sun");
  EXPECT_EQ(DayName(7), u"***");
  EXPECT_EQ(DayName(8), u"");
}

}  // namespace
}  // namespace ruvex
