// Beam, receive and the two mails: what the started programs receive, from
// the device's own programs and from the host programs standing in for
// them.
#include "exchange/file_exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../main/device_fixture.h"
#include "exchange/catalogue.h"
#include "exchange/online_update.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "main/main_dialog.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

// Shows which programs were started, and how: recorder scripts take the place of the real programs
// and leave run files in runs_, Runs() collects those, and Run() builds the text to expect.
class FileExchangeTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ResetUpdateState();
    InstallFileExchange();
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one of them.
    runs_ = fs::temp_directory_path() / ("ruvex-runs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(runs_);
    fs::create_directories(runs_ / "bin");
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ResetUpdateState();
    fs::remove_all(runs_);
    DeviceTest::TearDown();
  }
  // A program that writes its working folder and its arguments, one run
  // to a file of its own.
  void PutRecorder(const fs::path& where) {
    fs::create_directories(where.parent_path());
    std::ofstream script(where);
    // The shell's process id names the file, so two starts don't overwrite each other. Brackets
    // around each argument make an empty one visible and show where one with spaces ends. The text
    // is written under a .tmp name and then renamed, so a reader never meets half a run.
    script << "#!/bin/sh\n"
           << "out='" << (runs_ / "run").string() << "'.$$\n"
           << "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    // Closed before anything can start it: the text may still sit in the stream's buffer, and
    // Linux refuses to execute a file that is open for writing.
    script.close();
    fs::permissions(where, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  // The runs recorded, sorted, once `count` have arrived (or after 10 s)
  // and a moment more has passed for any run that should not be there.
  std::vector<std::string> Runs(size_t count) {
    std::vector<std::string> runs;
    // A round sleeps 10 ms, so 1000 rounds make the 10 s limit and 20 settled ones about 200 ms.
    // With a count of 0 each round settles, and the call just waits those 200 ms.
    for (int wait = 0, settled = 0; wait < 1000 && settled < 20; ++wait) {
      runs.clear();
      for (const auto& entry : fs::directory_iterator(runs_)) {
        const std::string name = entry.path().filename();
        // The prefix passes over the bin folder and any programs put beside the runs.
        if (name.rfind("run.", 0) != 0 || name.find(".tmp") != std::string::npos) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        runs.push_back(text.str());
      }
      if (runs.size() >= count) ++settled;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Neither the folder's listing nor the order in which the programs finish is fixed, so the
    // tests sort what they expect in the same way.
    std::sort(runs.begin(), runs.end());
    return runs;
  }
  void SetSetting(const char16_t* name, const std::string& value) {
    RegistryKey key;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(OpenOrCreateKey(kSettingsKey, key), RegistryResult::Ok);
    SetTextValue(key, name, FromUtf8(value));
    ResetUpdateState();
  }
  // Creates and fills the dialog without running it, so that a test can call OnCommand directly.
  // The list is filled here once: put the files in place before calling this.
  std::unique_ptr<CatalogueDialog> FilledCatalogue() {
    auto dialog = std::make_unique<CatalogueDialog>();
    EXPECT_TRUE(dialog->Create(nullptr));
    dialog->OnInit();
    FillCatalogue(*dialog);
    return dialog;
  }
  // The text a recorder writes for one start: the folder /w with the arguments "a b" and "" gives
  // the lines /w, [a b] and [].
  static std::string Run(const fs::path& folder, std::initializer_list<std::string> arguments) {
    std::string run = folder.string() + "\n";
    for (const std::string& a : arguments) run += "[" + a + "]\n";
    return run;
  }

  fs::path runs_;
  std::string savedPath_;
};

TEST_F(FileExchangeTest, TheDeviceProgramsGetTheirCommandLineAsOneArgument) {
  // One recorder serves both beaming and receiving, the other both mails; the arguments tell their
  // runs apart.
  PutRecorder(root_ / "Windows" / "tobex.exe");
  PutRecorder(root_ / "Windows" / "tmail.exe");
  PutFile(u"\\My Documents\\x.pdb", NetworkBytes("Xtown"));
  auto dialog = FilledCatalogue();
  ListView& list = *dialog->ItemAs<ListView>(kCatalogueList);
  ASSERT_EQ(list.RowCount(), 1);
  list.SelectRow(0);
  EXPECT_TRUE(dialog->OnCommand(40025, notify::kNone));  // Beam IR
  EXPECT_TRUE(dialog->OnCommand(40028, notify::kNone));  // Receive IR
  list.SelectRow(-1);
  EXPECT_TRUE(dialog->OnCommand(40025, notify::kNone));  // no row: nothing
  mainDialogHooks.startMailProgram(CommentsMailCommandLine());
  mainDialogHooks.startMailProgram(SubscribeMailCommandLine());
  // The programs run in our working folder; only their arguments matter.
  const fs::path here = fs::current_path();
  // Four runs for five commands, as the beam without a row adds none. Receiving passes one empty
  // argument, not zero arguments. The quotes and the double space before -subject must arrive
  // untouched, which shows that the line was not split on its way.
  std::vector<std::string> expected = {
      Run(here, {""}),
      Run(here, {"-f \\My Documents\\x.pdb"}),
      Run(here, {"-to \"comments@ruvex.example\"  -subject \"Comments on Ruvex for MS Smartphone\" -a"}),
      Run(here, {"-to \"list-subscribe@ruvex.example\" -cc \"\" -bcc \"\" -subject \"Just send this email to suscribe\" -a"}),
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Runs(expected.size()), expected);
}

// Without the device programs the host programs stand in: the defaults
// found in PATH, or the programs the settings name.
TEST_F(FileExchangeTest, TheHostProgramsStandInForTheDevicePrograms) {
  // The bin folder goes in front of the old PATH, so these recorders are found before any real
  // program of the same name, while the script's own mv is still found behind them.
  PutRecorder(runs_ / "bin" / "xdg-email");
  PutRecorder(runs_ / "bin" / "bluetooth-sendto");
  ::setenv("PATH", ((runs_ / "bin").string() + ":" + savedPath_).c_str(), 1);
  PutFile(u"\\My Documents\\x.pdb", NetworkBytes("Xtown"));
  auto dialog = FilledCatalogue();
  dialog->ItemAs<ListView>(kCatalogueList)->SelectRow(0);
  EXPECT_TRUE(dialog->OnCommand(40025, notify::kNone));
  SendMail(CommentsMailCommandLine());
  SendMail(SubscribeMailCommandLine());
  const fs::path here = fs::current_path();
  const std::string hostFile = HostPath(u"\\My Documents\\x.pdb");
  // Here the command line is taken apart: the address moves to the end, the subject loses its
  // quotes but stays one argument, and the empty -cc and -bcc disappear. The beamed file arrives
  // as its host path, without -f.
  std::vector<std::string> expected = {
      Run(here, {hostFile}),
      Run(here, {"--utf8", "--subject", "Comments on Ruvex for MS Smartphone", "comments@ruvex.example"}),
      Run(here, {"--utf8", "--subject", "Just send this email to suscribe", "list-subscribe@ruvex.example"}),
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Runs(expected.size()), expected);

  // The three earlier runs would already satisfy a wait for two and would turn up in the second
  // comparison.
  for (const auto& entry : fs::directory_iterator(runs_))
    if (entry.path().filename().string().rfind("run.", 0) == 0) fs::remove(entry.path());
  PutRecorder(runs_ / "own-receiver");
  PutRecorder(runs_ / "own-mail");
  SetSetting(u"Receive Program", (runs_ / "own-receiver").string());
  SetSetting(u"Mail Program", (runs_ / "own-mail").string());
  ReceiveNetworkFile();
  // This time -cc has a value and is passed on, while the empty -bcc is dropped and the file after
  // -a reaches no argument.
  SendMail(u"-to \"a@b.example\" -cc \"c@d.example\" -bcc \"\" -subject \"Two words\" -a \\file.pdb");
  const fs::path received = root_ / kReceivedFolder;
  // The receiving program both starts in the folder for received files and gets it as its
  // argument; the mail program stays in the working folder.
  std::vector<std::string> own = {
      Run(received, {received.string()}),
      Run(here, {"--utf8", "--cc", "c@d.example", "--subject", "Two words", "a@b.example"}),
  };
  std::sort(own.begin(), own.end());
  EXPECT_EQ(Runs(own.size()), own);
}

TEST_F(FileExchangeTest, ReceiveIsGreyedOnAnEmptyCatalogue) {
  // Nothing should start this recorder; it is there so that a wrong start would leave a run
  // behind.
  PutRecorder(root_ / "Windows" / "tobex.exe");
  CatalogueDialog dialog;
  // After the message is dismissed, the item is first seen to be disabled and then chosen all the
  // same. The refusal of that choice lands in rejections_, where it is expected exactly once.
  RunOwnDialog(dialog, {Wait(), Press(Key::Action) /* the empty catalogue's message */, Look([] {
                          EXPECT_FALSE(Active().softKeyBar()->menu().IsItemEnabled(40028));
                        }),
                        Choose(u"Receive IR"), Press(Key::Back)});
  ASSERT_EQ(rejections_.size(), 1u);
  EXPECT_NE(rejections_[0].find("greyed"), std::string::npos) << rejections_[0];
  EXPECT_TRUE(Runs(0).empty());
}

}  // namespace
}  // namespace ruvex
