// The station fields on the device, through the script player: the caret
// segment, the full and matching lists, auto-fill, the chooser in its three
// modes, taps on the lists, the history across a restart and a second
// network.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "route/route_dialog.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "station_entry_fixture.h"
#include "stations/station_fields.h"

namespace ruvex {
namespace {

constexpr char16_t kAlpha[] = u"\\My Documents\\Alpha.pdb";
constexpr char16_t kBeta[] = u"\\My Documents\\Beta.pdb";
constexpr int kNoAutoFill = ShowStatistics | ClearResetsTime;
constexpr int kAutoFill = kNoAutoFill | StationAutoFill;
constexpr uint8_t PackDayHourForTest(int day, int hour) { return uint8_t(hour << 3 | day); }

// The start of every script: a Sunday evening on a 240 x 320 screen, the
// remembered network opened, the focus moved down into the departure field.
const std::string kStart =
    "screen 240x320\n"
    "clock 2026-12-20 23:40\n"
    "wait\n"
    "press down\n";

std::vector<int> Selection(const Value& control) {
  return {control["selection"][0].asInt(), control["selection"][1].asInt()};
}

// The selected, drop-highlighted item of a tree and its first visible one.
struct TreeState {
  std::string selected, highlighted, top;
};
TreeState StateOf(const Value& tree) {
  TreeState s;
  for (const Value& r : tree["rows"].array) {
    if (r["selected"].boolean) s.selected = r["text"].string;
    if (r["dropHighlighted"].boolean) s.highlighted = r["text"].string;
  }
  s.top = tree["rows"][size_t(tree["top"].asInt())]["text"].string;
  return s;
}

class StationFieldsTest : public StationEntryTest {
 protected:
  void SetUp() override {
    StationEntryTest::SetUp();
    AddNetwork(kAlpha, AlphaNetworkToml());
  }
};

TEST_F(StationFieldsTest, WithoutAutoFillShortSegmentsScrollTheFullListLongerOnesListMatches) {
  StoreSettings(kAlpha, kNoAutoFill);
  auto screens = Play(kStart +
                      "print\n"
                      "type ha\nprint\n"
                      "type r\nprint\n"
                      "press back 3\ntype hb\nprint\n"
                      "press back 2\ntype ST A\nprint\n"
                      "press back 4\ntype OPÉRA\nprint\n");
  ASSERT_EQ(screens.size(), 6u);
  // Focusing the field fills the full list once, in station order.
  const Value& full = ControlById(screens[0], 1035);
  ASSERT_FALSE(full.isNull());
  EXPECT_EQ(full["rows"].size(), 57u);
  EXPECT_EQ(full["rows"][0]["text"].string, "Abbey");
  EXPECT_FALSE(Shows(screens[0], 235));  // the list stands in place of the start panel

  // Two letters: the full list at the first station beginning with them,
  // the field as typed.
  EXPECT_EQ(Text(screens[1], 1005), "ha");
  TreeState ha = StateOf(ControlById(screens[1], 1035));
  EXPECT_EQ(ha.selected, "Hall Street");
  EXPECT_EQ(ha.highlighted, "Hall Street");
  EXPECT_EQ(ha.top, "Hall Street");

  // Three letters: every station holding them anywhere, accents ignored.
  EXPECT_FALSE(Shows(screens[2], 1035));
  EXPECT_EQ(Rows(ControlById(screens[2], 1034)),
            (Texts{"Charbonnière", "Harbour", "Harbourside", "Place d'Hàrcourt"}));
  EXPECT_EQ(Text(screens[2], 1005), "har");

  // No name begins with hb: the list stands where hb would be inserted.
  EXPECT_EQ(StateOf(ControlById(screens[3], 1035)).selected, "Harbourside");
  EXPECT_EQ(StateOf(ControlById(screens[3], 1035)).top, "Harbourside");

  // Case and punctuation: 'ST A' finds St-Anne; 'OPÉRA' both operas.
  EXPECT_EQ(Rows(ControlById(screens[4], 1034)), (Texts{"St-Anne"}));
  EXPECT_EQ(Rows(ControlById(screens[5], 1034)), (Texts{"Opera", "Opéra Garnier"}));
  EXPECT_EQ(Text(screens[5], 1005), "OPÉRA");
}

TEST_F(StationFieldsTest, AutoFillCompletesOnceAndTheNextCharacterReplacesTheCompletion) {
  StoreSettings(kAlpha, kAutoFill);
  auto screens = Play(kStart +
                      "type ha\nprint\n"
                      "type r\nprint\n"
                      "type b\nprint\n"
                      "press back\nprint\n"
                      "press back 3\ntype har\nprint\n"
                      "press down\ntype nor\nprint\n");
  ASSERT_EQ(screens.size(), 6u);
  // Two letters never complete.
  EXPECT_EQ(Text(screens[0], 1005), "ha");
  EXPECT_EQ(StateOf(ControlById(screens[0], 1035)).selected, "Hall Street");

  // The third letter completes to the first name beginning with 'har'; the
  // completed part is selected, the ";" is not.
  const Value& field = ControlById(screens[1], 1005);
  EXPECT_EQ(field["text"].string, "Harbour;");
  EXPECT_EQ(Selection(field), (std::vector<int>{3, 7}));
  EXPECT_TRUE(Shows(screens[1], 1035));  // with auto-fill the full list shows
  EXPECT_EQ(StateOf(ControlById(screens[1], 1035)).top, "Harbour");

  // The next letter replaces the completion, which does not come back.
  EXPECT_EQ(Text(screens[2], 1005), "Harb;");
  EXPECT_EQ(Selection(ControlById(screens[2], 1005)), (std::vector<int>{4, 4}));
  EXPECT_EQ(Text(screens[3], 1005), "Har;");
  EXPECT_EQ(Text(screens[4], 1005), "har;");

  // Another name completes again, in the arrival field.
  EXPECT_EQ(Text(screens[5], 1006), "North;");
  EXPECT_EQ(Selection(ControlById(screens[5], 1006)), (std::vector<int>{3, 5}));
}

TEST_F(StationFieldsTest, BackKeyEditsTheSegmentAtTheCaretOnly) {
  // With the caret in the second segment, the change that Back reports must
  // not complete the first one.
  StoreSettings(kAlpha, kAutoFill);
  auto screens = Play(kStart +
                      "type nor\ntype x\npress back\n"  // Norx; -> Nor; (North already completed)
                      "press right\ntype har\ntype x\n"  // Nor;Harx;
                      "press back\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(Text(screens[0], 1005), "Nor;Har;");
  EXPECT_EQ(Selection(ControlById(screens[0], 1005)), (std::vector<int>{7, 7}));
}

TEST_F(StationFieldsTest, ChooserReplacesOnlyTheMiddleSegment) {
  StoreSettings(kAlpha, kNoAutoFill);
  auto screens = Play(kStart +
                      "type Harbour;Opera;North;\n"
                      "press left 9\n"  // the caret inside Opera
                      "press action\nprint\n"
                      "press down\npress action\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  // The chooser lists the stations matching the segment at the caret, not
  // those of the last segment typed.
  EXPECT_EQ(screens[0]["dialog"].asInt(), 126);
  EXPECT_EQ(Rows(ControlById(screens[0], 1067)), (Texts{"Opera", "Opéra Garnier"}));
  EXPECT_EQ(screens[0]["softKeys"]["left"]["text"].string, "Ok");
  EXPECT_EQ(screens[0]["softKeys"]["right"]["text"].string, "Cancel");

  EXPECT_EQ(screens[1]["dialog"].asInt(), 103);
  const Value& field = ControlById(screens[1], 1005);
  EXPECT_EQ(field["text"].string, "Harbour;Opéra Garnier;North;");
  EXPECT_EQ(Selection(field), (std::vector<int>{22, 22}));  // after the chosen name and its ";"
  EXPECT_TRUE(Shows(screens[1], 235));  // the start panel is back
}

TEST_F(StationFieldsTest, ActionKeyOpensTheChooserInTheModeOfTheSegment) {
  StoreSettings(kAlpha, kNoAutoFill, u"English", {u"Opera;", u"North;", u"Abbey;"});
  auto screens = Play(kStart +
                      "press action\nprint\n"                 // empty: the history
                      "press down\npress action\nprint\n"      // Ok on its second entry
                      "type ha\npress action\nprint\n"        // two letters: 20 of the full list
                      "press back\n"                          // Cancel
                      "type r\npress action\nprint\n"         // three letters: the matching list
                      "press right-soft\nprint\n");
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(screens[0]["dialog"].asInt(), 126);
  EXPECT_EQ(Rows(ControlById(screens[0], 1067)), (Texts{"Opera;", "North;", "Abbey;"}));
  // The last trip (the first two entries) is in the fields at the start;
  // the caret after its ";" stands on an empty segment.
  EXPECT_EQ(Text(screens[1], 1005), "Opera;North;");

  Texts full = Rows(ControlById(screens[2], 1067));
  ASSERT_EQ(full.size(), 20u);
  EXPECT_EQ(full.front(), "Hall Street");
  EXPECT_EQ(full.back(), "Yard 11");

  EXPECT_EQ(Rows(ControlById(screens[3], 1067)),
            (Texts{"Charbonnière", "Harbour", "Harbourside", "Place d'Hàrcourt"}));
  // Cancel leaves the field as it was.
  EXPECT_EQ(screens[4]["dialog"].asInt(), 103);
  EXPECT_EQ(Text(screens[4], 1005), "Opera;North;har");
}

TEST_F(StationFieldsTest, WithAutoFillThreeLettersOpenTheFullList) {
  StoreSettings(kAlpha, kAutoFill);
  auto screens = Play(kStart + "type har\npress action\nprint\npress action\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  Texts rows = Rows(ControlById(screens[0], 1067));
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front(), "Harbour");
  EXPECT_EQ(Text(screens[1], 1005), "Harbour;");
}

TEST_F(StationFieldsTest, TapOnAnItemTakesItTapBesideTheItemsChangesNothing) {
  StoreSettings(kAlpha, kNoAutoFill);
  auto first = Play(kStart + "type har\nprint\n");
  ASSERT_EQ(first.size(), 1u);
  const Value& rect = ControlById(first[0], 1034)["rect"];
  const int left = rect[0].asInt() + 5, top = rect[1].asInt(), bottom = rect[3].asInt();

  Restart();
  auto screens = Play(kStart + "type Opera;har\n" +                                         //
                      "tap " + std::to_string(left) + " " + std::to_string(bottom - 2) + "\nprint\n" +
                      "tap " + std::to_string(left) + " " + std::to_string(top + 2) + "\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  // Below the four items: nothing is taken, the list stays, typing goes on
  // in the field.
  EXPECT_EQ(Text(screens[0], 1005), "Opera;har");
  EXPECT_TRUE(Shows(screens[0], 1034));
  EXPECT_EQ(screens[0]["focus"].asInt(), 1005);
  // On the first item: it replaces the segment at the caret.
  EXPECT_EQ(Text(screens[1], 1005), "Opera;Charbonnière;");
  EXPECT_EQ(Selection(ControlById(screens[1], 1005)), (std::vector<int>{19, 19}));
  EXPECT_TRUE(Shows(screens[1], 235));
  EXPECT_EQ(screens[1]["focus"].asInt(), 1005);  // typing goes on in the field
}

TEST_F(StationFieldsTest, HistoryKeepsOneEntryPerTextAtMostTenAndSurvivesARestart) {
  StoreSettings(kAlpha, kNoAutoFill);
  // Stands in for the route dialog: every Go is a route search that ran.
  auto routeRan = [](Dialog& main, bool) { mainDialogHooks.updateFieldHistory(main); };
  mainDialogHooks.openRoute = routeRan;
  auto trip = [](const std::string& from, const std::string& to) {
    return "menu Clear\npress down\ntype " + from + "\npress down\ntype " + to + "\npress up\npress left-soft\n";
  };
  std::string script = kStart + trip("harbour;", "north;") + trip("HARBOUR;", "north;") + "print\n";
  for (int i = 1; i <= 12; ++i) script += trip("Avenue " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ";", "north;");
  script += "print\nmenu Exit\n";
  auto screens = Play(script);
  ASSERT_EQ(screens.size(), 2u);
  // The same text in another case: one entry, the latest form.
  EXPECT_EQ(Items(ControlById(screens[0], 1005)), (Texts{"HARBOUR;", "north;"}));
  EXPECT_EQ(Items(ControlById(screens[0], 1006)), (Texts{"HARBOUR;", "north;"}));

  const Texts ten = {"Avenue 12;", "north;", "Avenue 11;", "Avenue 10;", "Avenue 09;",
                     "Avenue 08;", "Avenue 07;", "Avenue 06;", "Avenue 05;", "Avenue 04;"};
  EXPECT_EQ(Items(ControlById(screens[1], 1005)), ten);
  EXPECT_EQ(Items(ControlById(screens[1], 1006)), ten);

  // Exit saved them; the next start lists them in both fields again.
  Restart();
  auto again = Play(kStart + "press action\nprint\n");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(Rows(ControlById(again[0], 1067)), ten);
}

TEST_F(StationFieldsTest, ASecondNetworkShowsOnlyItsOwnStations) {
  AddNetwork(kBeta, BetaNetworkToml());
  StoreSettings(kAlpha, kNoAutoFill);
  auto screens = Play(kStart + "type ha\nmenu Network\nwait\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  ASSERT_EQ(screens[0]["dialog"].asInt(), 110);
  Texts networks = Rows(ControlById(screens[0], 1021));
  auto beta = std::find(networks.begin(), networks.end(), "Beta");
  ASSERT_NE(beta, networks.end());
  int index = int(beta - networks.begin());
  int selected = 0;
  for (const Value& row : ControlById(screens[0], 1021)["rows"].array) {
    if (row["selected"].boolean) break;
    ++selected;
  }

  Restart();
  std::string moves = index > selected ? "press down " + std::to_string(index - selected) + "\n"
                      : index < selected ? "press up " + std::to_string(selected - index) + "\n"
                                         : "";
  screens = Play(kStart + "type ha\nmenu Network\nwait\n" + moves + "press left-soft\nprint\npress down\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  // Opening the network showed the start panel with its title.
  EXPECT_EQ(screens[0]["dialog"].asInt(), 103);
  EXPECT_TRUE(Shows(screens[0], 235));
  EXPECT_EQ(Text(screens[0], 1027), "Beta");
  // Focusing a field refills the full list with the new stations only.
  EXPECT_EQ(Rows(ControlById(screens[1], 1035)), (Texts{"Bay", "Bridge", "Castle"}));
}

TEST_F(StationFieldsTest, DepartureArrivalDayAndHourThenGoShowsTheRoute) {
  // The whole road: completion in one field, the chooser in the other, a
  // day and hour at which line 1 runs, Go.
  StoreSettings(kAlpha, kAutoFill);
  auto first = Play(kStart + "print\n");
  ASSERT_EQ(first.size(), 1u);
  const Value& day = ControlById(first[0], 1010)["rect"];
  const std::string tapDay =
      std::to_string((day[0].asInt() + day[2].asInt()) / 2) + " " + std::to_string((day[1].asInt() + day[3].asInt()) / 2);

  Restart();
  StoreSettings(kAlpha, kAutoFill);
  InstallRouteDialog();
  auto screens = Play(kStart +
                      "type har\n"                           // Harbour; completed
                      "press down\ntype op\npress action\n"  // the chooser from the full list
                      "print\n"
                      "press action\n"                        // Ok on its first row
                      "tap " + tapDay + "\npress left\n"     // Saturday
                      "press down\npress left\n"              // 22:00 (line 1 runs Sat 7-23)
                      "press left-soft\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(Rows(ControlById(screens[0], 1067))[0], "Opera");
  EXPECT_EQ(options.dayHour, PackDayHourForTest(5, 22));
  ASSERT_EQ(screens[1]["dialog"].asInt(), 120) << "no route dialog";
  Texts route = Rows(ControlById(screens[1], 1007));
  EXPECT_NE(std::find(route.begin(), route.end(), "At Harbour"), route.end());
  EXPECT_NE(std::find(route.begin(), route.end(), "Take 1"), route.end());
  EXPECT_NE(std::find(route.begin(), route.end(), "Get off at Opera"), route.end());
}

// The caret segment on its own, on a dialog holding only a station field.
class CurrentSegmentTest : public UiTest {};

TEST_F(CurrentSegmentTest, SegmentAroundTheCaret) {
  RegisterTestDialog(9870, {MakeControl(1005, ControlKind::ComboBox, 0, 0, 100, 30, 0x102)});
  Dialog dialog(9870);
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* field = dialog.ItemAs<ComboBox>(1005);
  struct Case {
    std::u16string text;
    int selStart, selEnd;
    int start, end;
    std::u16string segment;
  };
  const Case cases[] = {
      {u"A;B;C", 3, 3, 2, 3, u"B"},
      {u"A;B;C", 2, 2, 2, 3, u"B"},
      {u"A;B;C", 5, 5, 4, 6, u"C"},           // the last segment ends one past the text
      {u"Harbour;", 8, 8, 8, 9, u""},         // right after the final ";"
      {u"Harbour;", 3, 7, 0, 7, u"Harbour"},  // a selection (a completion) stays in its segment
      {u"Har", 0, 0, 0, 4, u"Har"},
      {u";Opera", 1, 1, 1, 7, u"Opera"},  // a leading ";" is not part of the segment
      {u"", 0, 0, 0, 1, u""},
  };
  for (const Case& c : cases) {
    field->SetText(c.text);
    field->SetEditSelection(c.selStart, c.selEnd);
    fields::FieldSegment s = fields::CurrentSegment(dialog, 1005);
    EXPECT_EQ(s.start, c.start) << ToUtf8(c.text) << " at " << c.selStart;
    EXPECT_EQ(s.end, c.end) << ToUtf8(c.text) << " at " << c.selStart;
    EXPECT_EQ(s.text, c.segment) << ToUtf8(c.text) << " at " << c.selStart;
  }
  // A segment longer than the 255 characters looked at is cut for matching
  // but keeps its whole extent, so that a replacement takes all of it.
  std::u16string longText = u"A;" + std::u16string(300, u'x') + u";B";
  field->SetText(longText);
  field->SetEditSelection(10, 10);
  fields::FieldSegment s = fields::CurrentSegment(dialog, 1005);
  EXPECT_EQ(s.start, 2);
  EXPECT_EQ(s.end, 302);
  EXPECT_EQ(s.text.size(), 255u);
  dialog.Destroy();
}

}  // namespace
}  // namespace ruvex
