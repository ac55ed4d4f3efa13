// The whole program played from scripts, as `ruvex play` runs it: the JSON
// screens it prints are checked for what a user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../main/device_fixture.h"
#include "app/script_player.h"
#include "platform/case_fold.h"
#include "platform/registry.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Plays scripts against the device and searches the JSON screens for what a user would see. Play
// runs the device inside this process and returns one string for each printed line; the later
// tests start the built program through a shell instead and read its redirected output and exit
// status. Files and registry values live under the fixture's device root, so a second run within a
// test sees what the first one left. Screen counts are asserted before indexing, since a missing
// screen would otherwise be read out of range.
class DeviceScriptTest : public DeviceTest {
 protected:
  // Plays the script against the device; the printed screens, one a line.
  std::vector<std::string> Play(const std::string& script, int expectedStatus = 0) {
    std::istringstream in(script);
    std::ostringstream out;
    ScriptPlayer player(in, out);
    DeviceOptions options;
    options.samplePath = RUVEX_SAMPLE_FILE;
    options.singleInstance = false;
    // The player takes the device as a callback, and the status it returns covers both. A failing
    // step can thus be the expected result, and the player's error text explains an unexpected
    // one.
    int status = player.Play([&] { return RunDevice(options); });
    EXPECT_EQ(status, expectedStatus) << (player.error() ? player.error()->message : "");
    std::vector<std::string> screens;
    // Splitting at line ends is enough because line breaks inside a text are escaped in the JSON,
    // so a screen stays on one line.
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) screens.push_back(line);
    return screens;
  }
  static bool Has(const std::string& screen, const std::string& piece) {
    return screen.find(piece) != std::string::npos;
  }
};

TEST_F(DeviceScriptTest, FirstStartChoosesTheSampleAndTheNextStartReopensIt) {
  auto screens = Play(
      "wait 20\n"
      "print\n"
      "press action\n"
      "print\n"
      "menu Exit\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(Has(screens[0], "\"dialog\":110"));
  EXPECT_TRUE(Has(screens[0], "\"cells\":[\"Harbourton\""));
  EXPECT_TRUE(Has(screens[0], "\\\\My Documents\\\\Harbourton.pdb"));
  EXPECT_TRUE(Has(screens[1], "\"dialog\":103"));
  EXPECT_TRUE(Has(screens[1], "{\"id\":1027,\"kind\":\"label\",\"text\":\"Harbourton\""));
  EXPECT_TRUE(Has(screens[1], "{\"id\":1030,\"kind\":\"label\",\"text\":\"12\""));

  // The device's files and registry are kept while the program starts anew, so this start goes
  // straight to dialog 103 and not to the catalogue, dialog 110.
  NewProgramRun();
  screens = Play(
      "wait 0\n"
      "print\n"
      "wait 20\n"
      "print\n");
  ASSERT_EQ(screens.size(), 2u);
  // The start panel is up before the network is read.
  EXPECT_TRUE(Has(screens[0], "\"dialog\":103"));
  EXPECT_TRUE(Has(screens[0], "{\"id\":235,\"kind\":\"picture\""));
  EXPECT_FALSE(Has(screens[0], "Harbourton"));
  EXPECT_TRUE(Has(screens[1], "{\"id\":1027,\"kind\":\"label\",\"text\":\"Harbourton\""));
}

TEST_F(DeviceScriptTest, WithoutANetworkTheMenuGreysWhatNeedsOne) {
  // The sample is only installed on a device's first start.
  PutFile(u"\\placeholder.txt", {'x'});
  std::ofstream(RegistryFilePath()) << "REGEDIT4\n";
  // The last step picks Lines, which is greyed without a network, so the script is expected to end
  // with status 1. Both prints come before it and are still returned.
  auto screens = Play(
      "wait 20\n"
      "print\n"
      "press action\n"
      "press back\n"
      "press right-soft\n"
      "print\n"
      "press back\n"
      "menu Lines\n",
      1);
  ASSERT_EQ(screens.size(), 2u);
  // A Pocket PC keeps the menu numbers.
  EXPECT_TRUE(Has(screens[0], ToUtf8(GetText(40015))));
  EXPECT_TRUE(Has(screens[1], "{\"text\":\"6 Lines\",\"enabled\":false"));
  EXPECT_TRUE(Has(screens[1], "{\"text\":\"4 Clear\",\"enabled\":false"));
  EXPECT_TRUE(Has(screens[1], "{\"text\":\"8 Exit\",\"enabled\":true"));
  EXPECT_TRUE(Has(screens[1], "{\"text\":\"3 Preferences\",\"enabled\":true"));
}

TEST_F(DeviceScriptTest, FrenchChosenInThePreferencesReachesTheMenu) {
  // The language field is moved by a number of key presses, so the test sorts the names in the
  // order the field uses and counts the distance. With English at index 5 and French at 7, steps
  // would be "2". French must sort after English, or the count would be negative.
  std::vector<WideText> languages(std::begin(kLanguageNames), std::end(kLanguageNames));
  std::sort(languages.begin(), languages.end(), [](const WideText& a, const WideText& b) {
    return CompareFolded(a, b) < 0;
  });
  auto index = [&](WideView name) { return std::find(languages.begin(), languages.end(), name) - languages.begin(); };
  std::string steps = std::to_string(index(u"French") - index(u"English"));
  // GetText answers in the current language, so it is switched just long enough to fetch the
  // French caption of 32818. It goes back to English because the script begins with English menu
  // names.
  currentLanguage = u"French";
  std::string about = ToUtf8(GetText(32818));
  currentLanguage = u"English";
  // Five presses down reach the language field, and the left soft key accepts the dialog. From
  // there on the menu is French, so the later steps have to use the French captions.
  auto screens = Play(
      "wait 20\n"
      "press action\n"
      "menu Ruvex > Preferences\n"
      "press down 5\n"
      "press right " + steps + "\n"
      "print\n"
      "press left-soft\n"
      "press right-soft\n"
      "print\n"
      "press back\n"
      "menu Ruvex > " + about + "\n"
      "print\n"
      "press left-soft\n"
      "menu Quitter\n");
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_TRUE(Has(screens[0], "{\"text\":\"French\",\"selected\":true}"));
  EXPECT_TRUE(Has(screens[1], "{\"text\":\"8 Quitter\",\"enabled\":true"));
  EXPECT_TRUE(Has(screens[1], "{\"text\":\"4 Effacer\",\"enabled\":true"));
  EXPECT_TRUE(Has(screens[2], "\"dialog\":104"));
  EXPECT_TRUE(Has(screens[2], "\"text\":\"Ruvex 5.63\""));
  EXPECT_TRUE(Has(screens[2], "www.ruvex.example\\r\\n"));
  // The choice must also be stored, not just shown, for a later start to find it.
  EXPECT_NE(RegistryFileText().find("\"Language\"=\"French\""), std::string::npos);
}

// In Hebrew the station fields show their lines in display order, but the
// screen JSON keeps what was typed, in logical order, and the selection
// counts its characters: a script types and matches as it did.
TEST_F(DeviceScriptTest, RightToLeftFieldsKeepTheTypedTextInTheScreenJson) {
  std::vector<WideText> languages(std::begin(kLanguageNames), std::end(kLanguageNames));
  std::sort(languages.begin(), languages.end(), [](const WideText& a, const WideText& b) {
    return CompareFolded(a, b) < 0;
  });
  auto index = [&](WideView name) { return std::find(languages.begin(), languages.end(), name) - languages.begin(); };
  auto screens = Play("wait 20\n"
                      "press action\n"
                      "menu Ruvex > Preferences\n"
                      "press down 5\n"
                      "press right " + std::to_string(index(u"Hebrew") - index(u"English")) + "\n"
                      "press left-soft\n"
                      "press down\n"
                      "type תחנה Kings 12\n"
                      "press left 3\n"
                      "type א\n"
                      "print\n");
  ASSERT_EQ(screens.size(), 1u);
  // The typed text has 4 + 1 + 5 + 1 + 2 = 13 characters. Three presses left move the caret from
  // 13 to 10, just behind "Kings", and the new letter goes in there.
  EXPECT_TRUE(Has(screens[0], "\"text\":\"תחנה Kingsא 12\""));
  // One letter typed at 10 leaves the caret at 11, with nothing selected. Counting in display
  // order would give another position.
  EXPECT_TRUE(Has(screens[0], "\"selection\":[11,11]"));
}

TEST_F(DeviceScriptTest, DeletingTheOnlyNetworkFromTheCatalogue) {
  auto screens = Play(
      "wait 20\n"
      "menu Delete\n"
      "print\n"
      "answer yes\n"
      "print\n"
      "press back\n"
      "menu Exit\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(Has(screens[0], "\"buttons\":\"yesno\""));
  // The text is escaped twice: JSON doubles the path's backslashes and escapes its quotes, and the
  // C++ literal escapes the result again.
  EXPECT_TRUE(Has(screens[0], "Do you want to delete\\r\\n\\\"\\\\My Documents\\\\Harbourton.pdb\\\" ?"));
  EXPECT_TRUE(Has(screens[1], "\"rows\":[]"));
  // An empty list alone would not prove the deletion, so the file itself is checked as well.
  EXPECT_FALSE(DeviceFileExists(u"\\My Documents\\Harbourton.pdb"));
}

// The program itself: `ruvex play` without --dialog runs the device.
TEST_F(DeviceScriptTest, RuvexPlayRunsTheDevice) {
  std::filesystem::path script = root_ / "script.txt";
  std::ofstream(script) << "wait 20\nprint\npress action\nmenu Exit\n";
  std::filesystem::path out = root_ / "out.json";
  // The single quotes keep a path with spaces as one shell word. Error output goes to the same
  // file, so a failure message shows up in the text printed by the checks.
  std::string command = std::string("'") + RUVEX_BINARY + "' --device-root '" + (root_ / "device").string() +
                        "' play '" + script.string() + "' >'" + out.string() + "' 2>&1";
  // std::system returns a wait status, not an exit code. WEXITSTATUS has a meaning only after
  // WIFEXITED has confirmed a normal end.
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Has(screen, "\"dialog\":110")) << screen;
  EXPECT_TRUE(Has(screen, "Harbourton.pdb")) << screen;
  EXPECT_TRUE(std::filesystem::exists(root_ / "device" / "registry.reg"));
}

// `ruvex play --dialog N` shows the program's own dialog resource N as its
// template lays it out (the about box: its picture and its edit box), and
// refuses a number that is no resource.
TEST_F(DeviceScriptTest, RuvexPlayShowsOneOfTheProgramsDialogs) {
  const std::filesystem::path script = root_ / "dialog.txt", out = root_ / "out.json";
  std::ofstream(script) << "print\n";
  // The first number is a dialog the program has, the second one it lacks. The output file is
  // overwritten by each run, so the second check cannot match the first run's text.
  for (const char* number : {"104", "4711"}) {
    SCOPED_TRACE(number);
    const std::string command = std::string("'") + RUVEX_BINARY + "' --device-root '" + (root_ / "device").string() +
                                "' play --dialog " + number + " '" + script.string() + "' >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream in(out);
    const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string(number) == "104") {
      EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
      EXPECT_TRUE(Has(screen, "\"dialog\":104")) << screen;
      EXPECT_TRUE(Has(screen, "\"kind\":\"edit\"")) << screen;
    } else {
      // Status 2 sets a refused number apart from a script step that fails, which gives 1.
      EXPECT_EQ(WEXITSTATUS(status), 2);
      EXPECT_TRUE(Has(screen, "there is no dialog resource 4711")) << screen;
    }
  }
}

// Standard input to its last line, which may lack its line break; lines
// ending in CR LF and words between tabs; every screen printed before a
// line that fails is in the output, flushed before the program ends.
TEST_F(DeviceScriptTest, RuvexPlayReadsStandardInputToTheLastLine) {
  struct Case {
    const char* what;
    std::string script;
    int status;
    size_t screens;
  };
  const Case cases[] = {
      {"a last line without its line break", "wait 20\r\nprint\r\n\tpress \t down\t\nprint", 0, 2},
      {"a failing line after two prints", "wait 20\nprint\nprint\npress nowhere\nprint\n", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the device makes each case a first start, which opens the catalogue; a kept network
    // would bring up dialog 103 and fail the check for 110.
    std::filesystem::remove_all(root_ / "device");
    const std::filesystem::path script = root_ / "stdin.txt", out = root_ / "out.json", err = root_ / "err.txt";
    std::ofstream(script, std::ios::binary) << c.script;
    // Errors go to a file of their own here, because a message in the output would be counted as a
    // screen.
    const std::string command = std::string("'") + RUVEX_BINARY + "' --device-root '" + (root_ / "device").string() +
                                "' play <'" + script.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream in(out);
    std::vector<std::string> screens;
    for (std::string line; std::getline(in, line);) screens.push_back(line);
    ASSERT_EQ(screens.size(), c.screens);
    for (const std::string& screen : screens) EXPECT_TRUE(Has(screen, "\"dialog\":110")) << screen;
    std::ifstream errors(err);
    const std::string message((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    if (c.status == 1) EXPECT_TRUE(Has(message, "line 4:")) << message;
  }
}

}  // namespace
}  // namespace ruvex
