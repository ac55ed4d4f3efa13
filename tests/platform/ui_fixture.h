// Test support for the user-interface model: a clean device for each test,
// an event source fed from a list, a dialog that records its commands, and
// templates built in code.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui_loop.h"

namespace ruvex {

// Device, layers, timers, fonts of the shell and message handler reset
// before and after each test.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

class ListSource : public EventSource {
 public:
  ListSource() = default;
  explicit ListSource(std::vector<UiEvent> events) : events_(events.begin(), events.end()) {}
  void Add(UiEvent event) { events_.push_back(std::move(event)); }
  UiEvent Next() override;
  void Rejected(const UiEvent&, const std::string& reason) override { rejections.push_back(reason); }
  std::vector<std::string> rejections;
  size_t left() const { return events_.size(); }

 private:
  std::deque<UiEvent> events_;
};

// Records every command (id, notification) it receives; handles none.
class RecordingDialog : public Dialog {
 public:
  using Dialog::Dialog;
  bool OnCommand(int id, int notification) override {
    commands.emplace_back(id, notification);
    return false;
  }
  std::vector<std::pair<int, int>> commands;
};

ControlTemplate MakeControl(int id, ControlKind kind, int x, int y, int w, int h, uint32_t style = 0,
                            WideView text = u"");
// Registers a dialog template of 100 x 80 units with the controls.
void RegisterTestDialog(int id, std::vector<ControlTemplate> controls);

}  // namespace ruvex
