// The preferences dialog, the about box and the network information.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "network/network.h"
#include "network/network_file.h"
#include "network/network_summary.h"
#include "platform/case_fold.h"
#include "platform/fonts.h"
#include "main/about_dialog.h"
#include "shell/layout.h"
#include "main/main_dialog.h"
#include "main/preferences_dialog.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// The settings get values that show what a dialog run did: confirming sets quitFlag to 0,
// cancelling leaves the 5. The font name is the system font's, so the list has an entry to select.
class PreferencesTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    fontName = FontFaceName(SystemFont());
    siteFilter = u"No entry fee";
    options.flags = ShowStatistics | ClearResetsTime;
    quitFlag = 5;
  }
  // Each call uses a new dialog, which reads the settings afresh, and returns the code it closed
  // with: 1 after confirming, 40008 after the right soft key.
  int Run(std::vector<Step> steps) {
    PreferencesDialog dialog;
    return RunOwnDialog(dialog, std::move(steps));
  }
};

// The comparison is exact, including case, and gives -1 when no entry matches.
int IndexOf(const ListBox& list, WideView text) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.ItemText(i) == text) return i;
  return -1;
}

TEST_F(PreferencesTest, OpeningShowsTheSettings) {
  // These are the two flags SetUp leaves off, so the boxes must come out the opposite way round:
  // 1042 and 1043 clear, 1044 and 1045 checked.
  options.flags = StationAutoFill | FewestChangesFirst;
  Run({Look([] {
         EXPECT_FALSE(ActiveItem<CheckBox>(1042).checked());
         EXPECT_FALSE(ActiveItem<CheckBox>(1043).checked());
         EXPECT_TRUE(ActiveItem<CheckBox>(1044).checked());
         EXPECT_TRUE(ActiveItem<CheckBox>(1045).checked());
         EXPECT_EQ(Active().Item(1042)->text(), u"Routes with statistics");
         EXPECT_EQ(Active().Item(1045)->text(), u"Fewest connections");
         EXPECT_EQ(Active().Item(1049)->text(), u"Places of interest");
         Edit& filter = ActiveItem<Edit>(1046);
         EXPECT_EQ(filter.text(), u"No entry fee");
         EXPECT_EQ(filter.textColour, (Colour{255, 0, 0}));
         ListBox& languages = ActiveItem<ListBox>(1014);
         EXPECT_EQ(languages.Count(), kLanguageCount);
         // With no selection the index would be negative, so this stops the step before it is used
         // to read an entry.
         ASSERT_GE(languages.curSel(), 0);
         EXPECT_EQ(languages.ItemText(languages.curSel()), u"English");
         ListBox& fonts = ActiveItem<ListBox>(1048);
         ASSERT_GE(fonts.curSel(), 0);
         // Only the beginning is compared, because an entry may be longer than the font name that
         // selected it.
         EXPECT_EQ(fonts.ItemText(fonts.curSel()).substr(0, fontName.size()), fontName);
         EXPECT_EQ(Active().softKeyBar()->left().text, u"Ok");
         EXPECT_EQ(Active().softKeyBar()->right().text, u"Cancel");
       }),
       Press(Key::SoftRight)});
}

TEST_F(PreferencesTest, ConfirmingUnchangedStillBuildsTheFontsAndClearsTheQuitFlag) {
  // No font exists before the run, so the one found afterwards was made by confirming, although no
  // setting was changed.
  ASSERT_EQ(mainFont, kNoFont);
  EXPECT_EQ(Run({Press(Key::SoftLeft)}), 1);
  EXPECT_EQ(quitFlag, 0u);
  EXPECT_NE(mainFont, kNoFont);
  EXPECT_EQ(options.flags, ShowStatistics | ClearResetsTime);
  EXPECT_EQ(currentLanguage, u"English");
}

TEST_F(PreferencesTest, CheckBoxesMapOneToOneOntoTheFlagsAndTheHighBitsAreCleared) {
  // All four high bits are set along with one real flag, while the bits of the other three boxes
  // start at 0.
  options.flags = 0xF0 | ShowStatistics;
  Run({Look([] {
         ActiveItem<CheckBox>(1042).SetChecked(false);
         ActiveItem<CheckBox>(1045).SetChecked(true);
       }),
       Press(Key::SoftLeft)});
  // Clearing 1042 removes ShowStatistics, checking 1045 adds FewestChangesFirst, which is 8, and
  // the 0xF0 part is dropped because the value is rebuilt from the four boxes.
  EXPECT_EQ(options.flags, 8);
}

TEST_F(PreferencesTest, ALanguageStoredInAnotherCaseIsSelectedAndStoredAsTheListWritesIt) {
  // The list is searched without regard to case, but confirming stores the entry's own spelling,
  // so "fRENCH" becomes "French".
  currentLanguage = u"fRENCH";
  Run({Look([] {
         ListBox& languages = ActiveItem<ListBox>(1014);
         ASSERT_GE(languages.curSel(), 0);
         EXPECT_EQ(languages.ItemText(languages.curSel()), u"French");
       }),
       Press(Key::Action)});
  EXPECT_EQ(currentLanguage, u"French");
}

TEST_F(PreferencesTest, TheFontSearchStartsAfterTheFirstEntry) {
  std::vector<WideText> families;
  // This run only collects the installed families. It is cancelled so that fontName stays as it
  // was.
  Run({Look([&] {
         ListBox& fonts = ActiveItem<ListBox>(1048);
         for (int i = 0; i < fonts.Count(); ++i) families.push_back(fonts.ItemText(i));
       }),
       Press(Key::SoftRight)});
  ASSERT_GE(families.size(), 2u) << "the test wants two font families installed";
  // The first entry's first letter begins the first entry, and usually
  // later ones too: the first of those is chosen, the first entry only when
  // no later one matches.
  fontName = families[0].substr(0, 1);
  // 0 also means that nothing was found yet, which works because the loop starts at 1; a first
  // match makes it non-zero and ends the loop.
  size_t expected = 0;
  for (size_t i = 1; i < families.size() && expected == 0; ++i)
    if (StartsWithFolded(families[i], fontName)) expected = i;
  Run({Look([&] { EXPECT_EQ(ActiveItem<ListBox>(1048).curSel(), int(expected)); }), Press(Key::SoftLeft)});
  // Confirming replaces the short search text by the whole name of the chosen entry, in the
  // example "A" by "Amber".
  EXPECT_EQ(fontName, families[expected]);
  // The first entry's whole name: a later entry that begins with it wins,
  // else the search wraps round to the first entry.
  fontName = families[0];
  expected = 0;
  for (size_t i = 1; i < families.size() && expected == 0; ++i)
    if (StartsWithFolded(families[i], fontName)) expected = i;
  Run({Look([&] { EXPECT_EQ(ActiveItem<ListBox>(1048).curSel(), int(expected)); }), Press(Key::SoftRight)});
}

TEST_F(PreferencesTest, TheFilterEditKeepsWhatTheSettingsCanReadBack) {
  // An empty filter is a valid value and is stored as such, not replaced by the former text.
  Run({Look([] { ActiveItem<Edit>(1046).SetText(u""); }), Press(Key::SoftLeft)});
  EXPECT_EQ(siteFilter, u"");
  // A text of 600 characters is cut to kSiteFilterMax when it is stored.
  Run({Look([] { ActiveItem<Edit>(1046).SetText(WideText(600, u'x')); }), Press(Key::SoftLeft)});
  EXPECT_EQ(siteFilter.size(), kSiteFilterMax);
}

TEST_F(PreferencesTest, BackDeletesInTheFilterAndCancelChangesNothing) {
  int result = Run({Look([] {
                      // The caret is put behind the last of the 12 characters before the focus
                      // moves to a check box. Back still acts on the filter: two presses turn "No
                      // entry fee" into "No entry f" and leave the dialog open.
                      ActiveItem<Edit>(1046).SetSelection(12, 12);
                      Active().SetFocus(1042);
                      ActiveItem<CheckBox>(1045).SetChecked(true);
                    }),
                    Press(Key::Back), Press(Key::Back), Look([] {
                      EXPECT_EQ(Active().Item(1046)->text(), u"No entry f");
                      EXPECT_EQ(Active().templateId(), 107);
                    }),
                    Press(Key::SoftRight)});
  EXPECT_EQ(result, 40008);
  // The edits above touched only the controls; the settings are written on confirming, so filter,
  // flags and quitFlag keep their values from SetUp.
  EXPECT_EQ(siteFilter, u"No entry fee");
  EXPECT_EQ(options.flags, ShowStatistics | ClearResetsTime);
  EXPECT_EQ(quitFlag, 5u);
}

// Through the main menu: the French texts reach the main dialog at once.
TEST_F(DeviceTest, ConfirmedLanguageChangesTheMainTextsAtOnce) {
  // The only network on the device, so the Action key in the catalogue opens it without selecting
  // a row first.
  PutFile(u"\\N.pdb", NetworkBytes("Plain"));
  RunProgram({Wait(), Press(Key::Action), Choose(u"Ruvex > Preferences"), Look([] {
                ListBox& languages = ActiveItem<ListBox>(1014);
                languages.SetCurSel(IndexOf(languages, u"French"));
              }),
              Press(Key::SoftLeft), Look([] {
                // There is no Wait between confirming and this check, so the menu must have been
                // rewritten before the main dialog is active again.
                Dialog& main = Active();
                ASSERT_EQ(main.templateId(), kMainDialog);
                EXPECT_EQ(main.softKeyBar()->menu().ItemText(40012), u"8 Quitter");
                EXPECT_EQ(main.softKeyBar()->menu().ItemText(40007), u"4 Effacer");
                // GetText is called after the change and so gives the French text. Choose then has
                // to find the exit item by its new name, without the digit in front.
                EXPECT_EQ(main.softKeyBar()->left().text, GetText(6));
              }),
              Choose(u"Quitter")});
  EXPECT_NE(RegistryFileText().find("\"Language\"=\"French\""), std::string::npos);
}

class AboutTest : public DeviceTest {};

TEST_F(AboutTest, TheAboutBoxShowsVersionTitleAndCredits) {
  AboutDialog dialog;
  int result = RunOwnDialog(dialog, {Look([] {
                                       Dialog& about = Active();
                                       EXPECT_EQ(about.Item(1037)->text(), u"Ruvex 5.63");
                                       EXPECT_EQ(about.Item(1039)->text(), u"Subway route calculator");
                                       EXPECT_EQ(about.Item(1040)->text(),
                                                 u"www.ruvex.example\r\n"
                                                 u"Ruvex was written by\r\nMara Quillon\r\nmara@ruvex.example\r\n"
                                                 u"and\r\nTeodor Brandvik\r\nteodor@ruvex.example\r\n"
                                                 u"Thanks to every rider who sent us a network!\r\n\r\n"
                                                 u"Smartphone 2003 - Smartphone 2005 - Pocket PC 2003 - Pocket PC 2005");
                                       const SoftKeyBar& bar = *about.softKeyBar();
                                       EXPECT_EQ(bar.left().text, u"Ok");
                                       // The right key has no command here. Pressing it below must
                                       // leave the box open, so that Back is what closes it with
                                       // 2.
                                       EXPECT_FALSE(bar.right().enabled);
                                       EXPECT_EQ(bar.right().text, u"");
                                     }),
                                     Press(Key::SoftRight),  // greyed: nothing happens
                                     Press(Key::Back)});
  EXPECT_EQ(result, 2);
}

TEST_F(AboutTest, RightToLeftLanguagesReverseTheSubtitleButNotTheVersionOrCredits) {
  // The language is set before the dialog is made, since the texts are fetched when it opens.
  currentLanguage = u"Hebrew";
  AboutDialog dialog;
  RunOwnDialog(dialog, {Look([] {
                          Dialog& about = Active();
                          EXPECT_EQ(about.Item(1037)->text(), u"Ruvex 5.63");
                          // The expected text comes from GetText as well, so this shows that the
                          // dialog passes it on unchanged. The credits are searched for names in
                          // their normal letter order.
                          EXPECT_EQ(about.Item(1039)->text(), GetText(20));
                          WideText text = about.Item(1040)->text();
                          EXPECT_NE(text.find(u"Mara Quillon"), WideText::npos);
                          EXPECT_NE(text.find(u"teodor@ruvex.example"), WideText::npos);
                        }),
                        Press(Key::Action)});
}

TEST_F(AboutTest, FormatFillsEachPlaceInTurn) {
  EXPECT_EQ(FormatText(u"%s and %s, 100%%", {u"a", u"b"}), u"a and b, 100%");
  // A place without an argument becomes empty, so the blank before it remains at the end.
  EXPECT_EQ(FormatText(u"%s %s", {u"only"}), u"only ");
  // Only %s and %% are replaced; other codes stay in the text, and their arguments are not used.
  EXPECT_EQ(FormatText(u"%d stays", {u"x"}), u"%d stays");
  // The result is limited to 1024 characters, and a longer one is cut rather than refused.
  EXPECT_EQ(FormatText(u"%s", {WideText(2000, u'z')}).size(), 1024u);
}

TEST_F(AboutTest, TheNetworkInformationShowsTitleAndSummaryAndClosesWithEitherKey) {
  PutFile(u"\\N.pdb", NetworkBytes("Plain", 2024, 1));
  // The menu item bears the title of the open network, so this path exists only once the network
  // is loaded.
  RunProgram({Wait(), Press(Key::Action), Choose(u"Ruvex > Plain"), Look([] {
                Dialog& info = Active();
                ASSERT_EQ(info.templateId(), 109);
                EXPECT_EQ(info.Item(1041)->text(), u"Plain");
                const WideText about = info.Item(1004)->text();
                EXPECT_EQ(about, NetworkAboutText(net));
                EXPECT_NE(about.find(u"Sites: 1"), WideText::npos);
                // The line end is part of the search, so nothing may follow the date on its line.
                EXPECT_NE(about.find(u"Updated: " + NetworkDateText(net.networkDate) + u"\r\n"), WideText::npos);
              }),
              Press(Key::Back), Look([] { EXPECT_EQ(Active().templateId(), kMainDialog); }), Choose(u"Ruvex > Plain"),
              Press(Key::SoftLeft), Look([] { EXPECT_EQ(Active().templateId(), kMainDialog); }),
              Choose(u"Ruvex > About Ruvex"), Look([] { EXPECT_EQ(Active().templateId(), 104); }), Press(Key::Action),
              Look([] { EXPECT_EQ(Active().templateId(), kMainDialog); })});
}

}  // namespace
}  // namespace ruvex
