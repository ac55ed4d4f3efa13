// Test support for the application shell and the catalogue: a fresh device
// (file store, registry, settings, loaded network, user interface) in a
// temporary folder for each test, network files written into its file
// store, and runs of the program driven by a list of steps that either
// feed the device an event or look at it while it waits for input.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "network/network_source.h"
#include "platform/message_host.h"
#include "platform/ui_loop.h"
#include "main/device_main.h"

namespace ruvex {

struct Step {
  std::optional<UiEvent> event;
  std::function<void()> look;
};
Step Do(UiEvent event);
Step Press(Key key);
Step Choose(WideView menuText);
Step Answer(MessageAnswer answer);
Step Wait(int64_t milliseconds = 50);
Step Look(std::function<void()> look);

class StepSource : public EventSource {
 public:
  explicit StepSource(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}
  UiEvent Next() override;
  void Rejected(const UiEvent&, const std::string& reason) override { rejections.push_back(reason); }
  std::vector<std::string> rejections;
  size_t left() const { return steps_.size(); }

 private:
  std::deque<Step> steps_;
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the device file store.
  void PutFile(WideView devicePath, const std::vector<uint8_t>& bytes);
  bool DeviceFileExists(WideView devicePath) const;
  // A small valid network file: two lines, the given title, date and sites.
  static std::vector<uint8_t> NetworkBytes(const std::string& title, int year = 2024, int sites = 0,
                                           int16_t version = 0);
  // Runs the program to its end; the steps left over fail the test.
  int RunProgram(std::vector<Step> steps, DeviceOptions options = {});
  // Runs a dialog of its own over no owner.
  int RunOwnDialog(Dialog& dialog, std::vector<Step> steps);
  // The registry file's text ("" when it does not exist).
  std::string RegistryFileText() const;
  // Forgets everything held in memory, as a new start of the program would.
  void NewProgramRun();

  std::filesystem::path root_;
  std::vector<MessageRequest> messages_;
  std::vector<std::string> rejections_;
};

// The active dialog; fails the test (and gives a dialog of no use) without one.
Dialog& Active();
template <class T>
T& ActiveItem(int id) {
  T* item = Active().ItemAs<T>(id);
  if (!item) throw std::runtime_error("no control " + std::to_string(id));
  return *item;
}

}  // namespace ruvex
