// Start-up, the main dialog and shut-down, run as the device runs them.
#include "main/main_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "device_fixture.h"
#include "exchange/catalogue.h"
#include "network/network.h"
#include "network/network_file.h"
#include "platform/file_store.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "shell/single_instance.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Each test hands RunProgram a list of steps. Look runs its checks inside the running program,
// Wait lets pending timers fire, and Press and Choose act as the user. A gtest ASSERT inside a
// Look leaves only that lambda, so the later steps still run.
class MainDialogTest : public DeviceTest {
 protected:
  // Puts two networks into the store and remembers the first as the one of
  // the last run.
  void RememberNetwork() {
    // The third argument is the number of sites: Alpha gets two, while Beta is built without
    // giving one. Tests that look at the places of interest depend on this.
    PutFile(u"\\Networks\\Alpha.pdb", NetworkBytes("Alpha", 2024, 2));
    PutFile(u"\\Networks\\Beta.pdb", NetworkBytes("Beta", 2023));
    // With nothing stored yet, the run begins in the catalogue. Row 0 is selected explicitly so
    // that Alpha is taken rather than Beta, and the run must end with Exit because only that
    // writes the registry.
    RunProgram({Wait(), Look([] { ASSERT_EQ(Active().templateId(), kCatalogueDialog); }),
                Look([] { ActiveItem<ListView>(kCatalogueList).SelectRow(0); }), Press(Key::Action),
                Choose(u"Exit")});
    // A failure here returns from this helper only, not from the test that called it.
    ASSERT_NE(RegistryFileText().find("Alpha.pdb"), std::string::npos);
    // The next RunProgram has to begin like a fresh process: the tests expect net to be empty
    // again until the program itself reads the network.
    NewProgramRun();
  }
};

TEST_F(MainDialogTest, FirstStartOpensTheCatalogueAndTheChosenSampleFillsTheStartPanel) {
  DeviceOptions options;
  options.samplePath = RUVEX_SAMPLE_FILE;
  int result = RunProgram(
      {Look([] {
         // Over a main dialog that is not shown yet, the list fills on the first tick.
         EXPECT_EQ(Active().templateId(), kCatalogueDialog);
         // The catalogue comes up while the main dialog exists but is still hidden, so mainDialog
         // may be used here although it is not the active dialog.
         EXPECT_FALSE(mainDialog->visible());
         EXPECT_EQ(ActiveItem<ListView>(kCatalogueList).RowCount(), 0);
       }),
       Wait(),
       Look([] {
         ListView& list = ActiveItem<ListView>(kCatalogueList);
         // The one row is the sample, now on the device under My Documents; column 4 holds its
         // full path. The assertion guards the cell reads below.
         ASSERT_EQ(list.RowCount(), 1);
         EXPECT_EQ(list.CellText(0, 4), u"\\My Documents\\Harbourton.pdb");
         // The row is already selected, which is why the Action key alone can open it in the next
         // step.
         EXPECT_EQ(list.SelectedRow(), 0);
       }),
       Press(Key::Action),
       Look([] {
         Dialog& main = Active();
         ASSERT_EQ(main.templateId(), kMainDialog);
         EXPECT_TRUE(main.visible());
         EXPECT_EQ(main.Item(1027)->text(), u"Harbourton");
         EXPECT_TRUE(main.Item(1027)->IsVisible());
         EXPECT_TRUE(main.Item(235)->IsVisible());
         // Lines and stations are compared with the counts the network's properties announce,
         // while the places of interest use net.siteCount.
         EXPECT_EQ(main.Item(1030)->text(), FromUtf8(std::to_string(net.properties.announcedLines())));
         EXPECT_EQ(main.Item(1033)->text(), FromUtf8(std::to_string(net.properties.announcedStations())));
         EXPECT_EQ(main.Item(1031)->text(), FromUtf8(std::to_string(net.siteCount)));
         // The date static shows the network's date, formatted by the dialog.
         EXPECT_FALSE(main.Item(1032)->text().empty());
         EXPECT_EQ(main.Item(1032)->text(), NetworkDateText(net.networkDate));
         // The sample has places of interest: their caption and count are shown.
         EXPECT_TRUE(main.Item(1031)->visible());
         EXPECT_TRUE(main.Item(1012)->visible());
         EXPECT_EQ(main.softKeyBar()->menu().ItemText(40001), u"2 Harbourton");
       }),
       Choose(u"Exit")},
      options);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(messages_.empty());
  // The registry text doubles every backslash, and the C++ literal doubles it again, so four in
  // the source stand for one in the path.
  EXPECT_NE(RegistryFileText().find("\"Current Database\"=\"\\\\My Documents\\\\Harbourton.pdb\""), std::string::npos);
}

TEST_F(MainDialogTest, ExitSavesAndTheNextStartReopensTheNetworkAfterTheStartPanelIsPainted) {
  RememberNetwork();
  // This snapshot is compared with the registry after a run that ends without Exit.
  std::string saved = RegistryFileText();
  int result = RunProgram({
      Look([] {
        EXPECT_EQ(Active().templateId(), kMainDialog);
        // The stored network is read by this timer, not during dialog creation, so at this first
        // step the panel is up while net is still empty.
        EXPECT_TRUE(TimerSet(Active(), kStartupTimer));
        EXPECT_TRUE(net.networkTitle.empty());  // not read before the panel is painted
        EXPECT_TRUE(Active().Item(235)->IsVisible());
      }),
      Wait(),
      Look([] {
        EXPECT_FALSE(TimerSet(Active(), kStartupTimer));
        EXPECT_EQ(net.networkTitle, u"Alpha");
        EXPECT_EQ(Active().Item(1027)->text(), u"Alpha");
        // Changing a stored setting gives the final comparison its force: had the run saved
        // anything, the registry text would now say French and differ from the snapshot.
        currentLanguage = u"French";
      }),
      // Leaving without Exit saves nothing.
  });
  // When the steps run out with the dialog still open, RunProgram returns kDialogAbandoned instead
  // of the 0 that Exit gives.
  EXPECT_EQ(result, kDialogAbandoned);
  EXPECT_EQ(RegistryFileText(), saved);
}

TEST_F(MainDialogTest, TheStartupTimerWaitsForTheStartPanelAndRunsOnlyOnce) {
  RememberNetwork();
  int opened = 0;
  RunProgram({
      Look([] { Active().Item(235)->Show(false); }),
      Wait(100),
      Look([] {
        EXPECT_TRUE(TimerSet(Active(), kStartupTimer));
        EXPECT_TRUE(net.networkTitle.empty());
        Active().Item(235)->Show(true);
      }),
      Wait(),
      Look([&] {
        EXPECT_EQ(net.networkTitle, u"Alpha");
        // The hook goes in only after Alpha is loaded, so calls made by that first load are not
        // counted and anything above 0 comes from a later one.
        mainDialogHooks.resetStationFields = [&](Dialog&, bool) { ++opened; };
      }),
      Wait(100),
      Look([&] { EXPECT_EQ(opened, 0); }),
  });
}

TEST_F(MainDialogTest, SilentStartOpensTheStoredNetworkBeforeTheDialogIsShown) {
  RememberNetwork();
  DeviceOptions options;
  // The blank at the end belongs to the option; without it the text would be taken as a path.
  options.commandLine = u"-Message ";
  RunProgram({Look([] {
                EXPECT_TRUE(silentMode);
                // No Wait comes before this Look, so the network must have been read during
                // start-up itself, and no startup timer is needed.
                EXPECT_EQ(net.networkTitle, u"Alpha");
                EXPECT_FALSE(TimerSet(Active(), kStartupTimer));
              })},
             options);
}

TEST_F(MainDialogTest, SilentStartWithAMissingNetworkOpensTheCatalogueWithoutAnyErrorBox) {
  RememberNetwork();
  ASSERT_TRUE(DeleteDeviceFile(u"\\Networks\\Alpha.pdb"));
  // Beta goes too, so that the catalogue has nothing to list and its own message for an empty list
  // would be due.
  ASSERT_TRUE(DeleteDeviceFile(u"\\Networks\\Beta.pdb"));
  DeviceOptions options;
  options.commandLine = u"-Message ";
  RunProgram({Look([] { EXPECT_EQ(Active().templateId(), kCatalogueDialog); }), Wait(),
              // Even the empty catalogue's message stays silent.
              Look([] { EXPECT_EQ(ActiveItem<ListView>(kCatalogueList).RowCount(), 0); })},
             options);
  EXPECT_TRUE(messages_.empty());
}

// The loader only reports; the shell tells the user, once, and opens the
// catalogue instead.
TEST_F(MainDialogTest, ADamagedRememberedNetworkIsReportedOnceAndTheCatalogueOpens) {
  RememberNetwork();
  std::vector<uint8_t> bytes = NetworkBytes("Alpha", 2024, 2);
  // The offset table has entries of 8 bytes after the header; the one at index 5 starts with the
  // offset of the record changed below.
  const uint32_t stations = ReadU32(bytes.data() + kHeaderSize + 8 * 5);
  // The count is stored high byte first: 0x0B * 256 + 0xB8 = 2816 + 184 = 3000.
  bytes[stations] = 0x0B;  // 3000 stations, far more names than the record holds
  bytes[stations + 1] = 0xB8;
  // Writing to the same path keeps the remembered entry valid, so the program finds the file and
  // fails only while reading it.
  PutFile(u"\\Networks\\Alpha.pdb", bytes);
  RunProgram({Wait(), Look([this] {
                ASSERT_EQ(messages_.size(), 1u);
                EXPECT_NE(messages_[0].text.find(u"[\\Networks\\Alpha.pdb] is damaged: "), WideText::npos)
                    << ToUtf8(messages_[0].text);
                // A failed load leaves no half-read network behind: the title is still empty while
                // the message is shown.
                EXPECT_TRUE(net.networkTitle.empty());
              }),
              Press(Key::Action), Look([] { EXPECT_EQ(Active().templateId(), kCatalogueDialog); })});
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(MainDialogTest, ANetworkPathOnTheCommandLineReplacesTheStoredOneAndIsStoredAtExit) {
  RememberNetwork();
  DeviceOptions options;
  options.commandLine = u"\\Networks\\Beta.pdb";
  EXPECT_EQ(RunProgram({Wait(), Look([] { EXPECT_EQ(net.networkTitle, u"Beta"); }), Choose(u"Exit")}, options), 0);
  // The part after << is evaluated only when the check fails, so rejections_[0] is not read from
  // an empty list.
  EXPECT_TRUE(rejections_.empty()) << rejections_[0];
  EXPECT_NE(RegistryFileText().find("Beta.pdb"), std::string::npos) << RegistryFileText();
  // The new path takes the place of the old one; Alpha must not remain anywhere in the registry
  // text.
  EXPECT_EQ(RegistryFileText().find("Alpha.pdb"), std::string::npos);
}

TEST_F(MainDialogTest, CommandLineForms) {
  struct Case {
    const char16_t* line;
    bool silent;
    const char16_t* path;
  } cases[] = {
      {u"", false, u""},
      {u"-Message ", true, u""},
      {u"-Message", false, u"-Message"},     // without the blank: a path
      {u"-message ", false, u"-message "},   // another case: a path
      {u"-CITY=Paris", false, u""},
      {u"-city=paris", false, u""},
      {u"-CiTy=", false, u""},
      {u"\\My Documents\\Oslo.pdb", false, u"\\My Documents\\Oslo.pdb"},
  };
  for (const Case& c : cases) {
    // The flag is put back by hand because the second case turns it on and the third expects it
    // off. commandLinePath is not cleared, so "-CITY=Paris", which follows a case that leaves
    // "-message " there, also shows that parsing replaces an old path.
    silentMode = false;
    commandLine = c.line;
    ParseCommandLine();
    EXPECT_EQ(silentMode, c.silent) << ToUtf8(c.line);
    EXPECT_EQ(commandLinePath, WideText(c.path)) << ToUtf8(c.line);
  }
}

TEST_F(MainDialogTest, ALowerCaseSilentOptionIsAMissingFileThatIsReportedBeforeTheCatalogueOpens) {
  RememberNetwork();
  DeviceOptions options;
  options.commandLine = u"-message ";
  RunProgram({Wait(), Look([this] {
                // The text is taken as a file name, blank included, and no such file exists. As
                // the run is not silent, the message appears first and the catalogue opens once it
                // is closed.
                ASSERT_EQ(messages_.size(), 1u);
                EXPECT_NE(messages_[0].text.find(u"-message "), WideText::npos);
              }),
              Press(Key::Action), Look([] { EXPECT_EQ(Active().templateId(), kCatalogueDialog); })},
             options);
  EXPECT_FALSE(silentMode);
}

TEST_F(MainDialogTest, ACityOptionChangesNothing) {
  RememberNetwork();
  DeviceOptions options;
  // The value names a network that really is in the store, so if the option chose anything, Beta
  // would open instead of Alpha.
  options.commandLine = u"-cItY=Beta";
  RunProgram({Wait(), Look([] { EXPECT_EQ(net.networkTitle, u"Alpha"); })}, options);
}

TEST_F(MainDialogTest, ASecondStartBringsTheRunningCopyToTheFrontAndChangesNothing) {
  std::filesystem::path runtime = root_ / "runtime";
  // This object plays the running copy. It has to use the same folder as the program started
  // below, since that is where the two meet.
  SingleInstance first(runtime.string());
  ASSERT_TRUE(first.Acquire());
  DeviceOptions options;
  options.runtimeFolder = runtime.string();
  options.samplePath = RUVEX_SAMPLE_FILE;
  // The second start returns 0 without showing a dialog, so it needs no steps. It leaves one front
  // request, and neither the sample nor the registry is written.
  EXPECT_EQ(RunProgram({}, options), 0);
  EXPECT_EQ(first.TakeFrontRequests(), 1);
  EXPECT_FALSE(DeviceFileExists(kSampleDevicePath));
  EXPECT_EQ(RegistryFileText(), "");
}

TEST_F(MainDialogTest, TheFirstCopyTakesTheLockAndAnsweredCopiesComeInOneByOne) {
  std::filesystem::path runtime = root_ / "runtime";
  {
    SingleInstance first(runtime.string());
    ASSERT_TRUE(first.Acquire());
    SingleInstance second(runtime.string());
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.SignalRunningCopy());
    EXPECT_TRUE(second.SignalRunningCopy());
    runningInstance = &first;
    int fronts = 0;
    bringToFront = [&] { ++fronts; };
    // Two signals count as two requests rather than being merged, and polling uses them up, so the
    // next poll finds none.
    EXPECT_EQ(PollFrontRequests(), 2);
    EXPECT_EQ(fronts, 2);
    EXPECT_EQ(PollFrontRequests(), 0);
    // The callback above holds a reference to fronts, which ends with this block, so it must be
    // replaced before then.
    bringToFront = [] { InvalidateScreen(); };
  }
  // Once the first copy has ended, the next start runs.
  SingleInstance later(runtime.string());
  // The first copy was destroyed at the end of the block, which frees the lock. The test never
  // resets runningInstance itself, so the null pointer comes from that copy's end.
  EXPECT_TRUE(later.Acquire());
  EXPECT_EQ(runningInstance, nullptr);
}

// The runtime folder (by default /tmp/ruvex-UID) is made 0700; one that is
// a link, another user's or open to others is not used at all: nothing in
// it or behind it is changed, and the copy runs alone.
TEST_F(MainDialogTest, ARuntimeFolderOthersCouldReachIsNotUsed) {
  namespace fs = std::filesystem;
  const fs::path victim = root_ / "victim";
  fs::create_directories(victim);
  fs::permissions(victim, fs::perms(0755));
  // This file stands where a copy would put its socket; it must still be there at the end, even
  // though the link leads to it.
  std::ofstream(victim / "ruvex.sock") << "planted";
  const fs::path link = root_ / "link";
  fs::create_directory_symlink(victim, link);
  const fs::path open = root_ / "open";
  fs::create_directories(open);
  // The mode is set separately because the process umask would narrow the one given at creation.
  fs::permissions(open, fs::perms(0777));
  const fs::path foreign = root_ / "foreign";
  fs::create_directories(foreign);
  fs::permissions(foreign, fs::perms(0700));
  const bool root = ::geteuid() == 0;
  if (root) {
    // Only root can give a folder away, so the case of a foreign owner is skipped for other users.
    // Its mode is 0700, which leaves the owner as the only thing wrong.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  struct Case {
    fs::path folder;
    const char* problem;
  } cases[] = {{link, "is a link"}, {open, "open to other users"}, {foreign, "belongs to another user"}};
  for (const Case& c : cases) {
    if (c.folder == foreign && !root) continue;
    SCOPED_TRACE(c.folder.string());
    SingleInstance instance(c.folder.string());
    // Acquire returns true even though no lock is held: the program may start, but it cannot see
    // other copies. Callers that need the lock must ask held(), and problem() gives the reason.
    EXPECT_TRUE(instance.Acquire());
    EXPECT_FALSE(instance.held());
    EXPECT_NE(instance.problem().find(c.problem), std::string::npos) << instance.problem();
    EXPECT_FALSE(fs::exists(c.folder / "ruvex.lock"));
  }
  EXPECT_EQ(fs::status(victim).permissions(), fs::perms(0755));
  EXPECT_TRUE(fs::exists(victim / "ruvex.sock"));
  EXPECT_EQ(fs::status(open).permissions(), fs::perms(0777));

  // A new folder is made for this user alone.
  const fs::path fresh = root_ / "fresh" / "ruvex";
  SingleInstance instance(fresh.string());
  EXPECT_TRUE(instance.Acquire());
  EXPECT_TRUE(instance.held());
  EXPECT_EQ(instance.problem(), "");
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0700));

  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because changing the environment may invalidate the pointer from getenv.
  // Afterwards the pointer only tells whether the variable was set, so that it is restored for
  // later tests.
  std::string saved = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(DefaultRuntimeFolder(), "/tmp/ruvex-" + std::to_string(::getuid()));
  if (runtime) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(MainDialogTest, AFailingShellEndsTheMainDialogWithCancel) {
  // The two switches are tried one at a time, so each failure must end the run with 2 by itself,
  // with nothing saved.
  SetShellFailures(false, true);
  EXPECT_EQ(RunProgram({}), 2);
  SetShellFailures(true, false);
  EXPECT_EQ(RunProgram({}), 2);
  EXPECT_EQ(RegistryFileText(), "");
}

TEST_F(MainDialogTest, ShowResultPaneSwitchesBetweenTheStartPanelAndOnePane) {
  RememberNetwork();
  RunProgram({Wait(), Look([] {
                Dialog& main = Active();
                // A pane id hides the start panel's items, and -1 stands for no pane. With two ids
                // both panes show, as with 1034 and 1035 below; with -1 twice the start panel
                // returns.
                ShowResultPane(main, 1035, -1);
                EXPECT_TRUE(main.Item(1035)->visible());
                for (int id : {235, 1027, 1030, 1031, 1032, 1033, 1034}) EXPECT_FALSE(main.Item(id)->visible()) << id;
                EXPECT_TRUE(main.Item(1012)->visible());  // Alpha has places of interest
                ShowResultPane(main, 1034, 1035);
                EXPECT_TRUE(main.Item(1034)->visible());
                EXPECT_TRUE(main.Item(1035)->visible());
                ShowResultPane(main, -1, -1);
                for (int id : {235, 1027, 1030, 1031, 1032, 1033}) EXPECT_TRUE(main.Item(id)->visible()) << id;
                EXPECT_FALSE(main.Item(1034)->visible());
                EXPECT_FALSE(main.Item(1035)->visible());
                // Alpha has no service hours: no day and hour spinners.
                for (int id : {1010, 1036, 1089, 1088}) EXPECT_FALSE(main.Item(id)->visible()) << id;
              })});
}

TEST_F(MainDialogTest, ClearEmptiesTheFieldsAndResetsTheTimeOnlyWithItsOption) {
  RememberNetwork();
  int nowCalls = 0, routeClears = 0;
  mainDialogHooks.setTimeToNow = [&](Dialog&) { ++nowCalls; };
  mainDialogHooks.clearRoute = [&](Dialog&) { ++routeClears; };
  RunProgram({Wait(), Look([&] {
                Dialog& main = Active();
                main.Item(1005)->SetText(u"North;");
                main.Item(1006)->SetText(u"South;");
                ShowResultPane(main, 1035, -1);
                // This is the program's global options, not a DeviceOptions. It is set inside the
                // run, and the counters are zeroed here because the hooks may already have been
                // called during start-up.
                options.flags = ClearResetsTime;
                nowCalls = routeClears = 0;
              }),
              Choose(u"Clear"), Look([&] {
                Dialog& main = Active();
                EXPECT_EQ(main.Item(1005)->text(), u"");
                EXPECT_EQ(main.Item(1006)->text(), u"");
                EXPECT_TRUE(main.Item(235)->visible());
                EXPECT_EQ(nowCalls, 1);
                EXPECT_EQ(routeClears, 1);
                // With the option off, the second Clear still clears the route, so routeClears
                // goes from 1 to 2 while nowCalls stays at 1.
                options.flags = 0;
              }),
              Choose(u"Clear"), Look([&] {
                EXPECT_EQ(nowCalls, 1);
                EXPECT_EQ(routeClears, 2);
              })});
}

}  // namespace
}  // namespace ruvex
