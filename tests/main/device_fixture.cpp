/*
 * Runs the device program inside a test, with its files under a temporary folder and its input
 * taken from a list of steps. Each run installs a StepSource as the event source; the program's
 * loop asks it for events, and the looks between them run during that request, while the dialogs
 * are still open. Message boxes and rejected events are collected in the fixture for the test to
 * check afterwards. A run must use up its steps, or the test fails.
 */
#include "device_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../network/fixture.h"
#include "network/network.h"
#include "network/network_loader.h"
#include "platform/device.h"
#include "platform/file_store.h"
#include "platform/registry.h"
#include "shell/layout.h"
#include "main/main_dialog.h"
#include "main/reset_state.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace fs = std::filesystem;

Step Do(UiEvent event) { return Step{event, {}}; }
Step Press(Key key) { return Do(UiEvent::KeyPress(key)); }
Step Choose(WideView menuText) { return Do(UiEvent::ChooseMenu(menuText)); }
Step Answer(MessageAnswer answer) { return Do(UiEvent::AnswerBox(answer)); }
Step Wait(int64_t milliseconds) { return Do(UiEvent::WaitFor(milliseconds)); }
// Without an event, the step is run by StepSource::Next and the program never sees it.
Step Look(std::function<void()> look) { return Step{std::nullopt, std::move(look)}; }

// Runs looks until a step with an event turns up and returns that event. If a step had both, the
// event would win and its look would be skipped. Once the list is empty, each call reports the end
// of input.
UiEvent StepSource::Next() {
  while (!steps_.empty()) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.event) return *step.event;
    if (step.look) step.look();
  }
  return UiEvent::EndOfInput();
}

// The failure is recorded without stopping the test, so a reference must still be returned; the
// static dialog stands in for the missing one.
Dialog& Active() {
  static Dialog none(0);
  Dialog* d = ActiveDialog();
  if (!d) {
    ADD_FAILURE() << "no dialog is open";
    return none;
  }
  return *d;
}

// Each run starts as a Pocket PC of version 5; a test that wants another platform sets it
// afterwards.
void DeviceTest::NewProgramRun() {
  ResetAllState();
  ResetDevice();
  SetPlatform(u"PocketPC", 5);
}

void DeviceTest::SetUp() {
  static int counter = 0;
  root_ = fs::temp_directory_path() / ("ruvex-device-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::remove_all(root_);
  fs::create_directories(root_);
  SetDeviceRoot(root_.string());
  SetRegistryFile("");
  NewProgramRun();
  SetMessageHandler([this](const MessageRequest& request) {
    // The request is recorded before the box runs, so a look taken while the box is open already
    // finds it in messages_.
    messages_.push_back(request);
    return RunMessageBox(request);
  });
}

void DeviceTest::TearDown() {
  NewProgramRun();
  SetMessageHandler(nullptr);
  SetDeviceRoot("");
  std::error_code ec;
  // A test may have taken rights away from the root folder, and without them its contents could
  // not be removed. The error code keeps a failed cleanup from throwing.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

void DeviceTest::PutFile(WideView devicePath, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(WriteDeviceFile(devicePath, bytes));
}

bool DeviceTest::DeviceFileExists(WideView devicePath) const { return fs::exists(HostPath(devicePath)); }

// The two lines meet at Centre. Version 0 keeps what the writer stored; any other is patched in
// with the high byte first, so 0x0102 puts 1 in byte 34 and 2 in byte 35.
std::vector<uint8_t> DeviceTest::NetworkBytes(const std::string& title, int year, int sites, int16_t version) {
  NetworkSource source = fixture::MakeSource({"North", "Centre", "South", "West", "East"}, title);
  source.shortName = title;
  fixture::AddLine(source, "A", {"North", "Centre", "South"});
  fixture::AddLine(source, "B", {"West", "Centre", "East"});
  StoredDateFromCalendar(year, 3, 1, source.headerDate);
  for (int i = 0; i < sites; ++i) source.sites.push_back({i, FromUtf8("Site " + std::to_string(i))});
  std::vector<uint8_t> bytes = fixture::WriteOrFail(source);
  if (version != 0 && bytes.size() > 36) {
    bytes[34] = uint8_t(uint16_t(version) >> 8);
    bytes[35] = uint8_t(version);
  }
  return bytes;
}

int DeviceTest::RunProgram(std::vector<Step> steps, DeviceOptions options) {
  StepSource source(std::move(steps));
  SetEventSource(&source);
  // The single-instance option takes effect only if the test also names a runtime folder.
  options.singleInstance = options.singleInstance && !options.runtimeFolder.empty();
  int result = RunDevice(options);
  // The source lives on this function's stack, so the pointer to it is withdrawn before returning.
  SetEventSource(nullptr);
  EXPECT_EQ(source.left(), 0u) << "steps left when the program ended";
  // Replaces the list of the previous run, so a test must check it before running again.
  rejections_ = source.rejections;
  return result;
}

int DeviceTest::RunOwnDialog(Dialog& dialog, std::vector<Step> steps) {
  StepSource source(std::move(steps));
  SetEventSource(&source);
  int result = RunDialog(dialog, nullptr);
  SetEventSource(nullptr);
  EXPECT_EQ(source.left(), 0u) << "steps left when the dialog ended";
  rejections_ = source.rejections;
  return result;
}

std::string DeviceTest::RegistryFileText() const {
  std::ifstream in(RegistryFilePath(), std::ios::binary);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ruvex
