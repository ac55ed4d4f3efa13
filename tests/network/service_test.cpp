/*
 * Checks how service hours, the selected day and hour, and manual closing decide the state of a
 * line. The fixture installs three line records in the global net: records 0 and 1 are two
 * directions of line number 0, and record 2 is line number 1. The tests then write mask bits,
 * states and the selection straight into the globals before calling the functions. TearDown resets
 * both the network and the selection, which would otherwise carry over into the next test.
 */
#include "network/service.h"

#include <gtest/gtest.h>

#include "route/random_network.h"

namespace ruvex {
namespace {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkBuilder b(6);
    b.AddLine({0, 1, 2});
    b.AddLine({2, 1, 0});
    b.AddLine({3, 4, 5});
    b.line(1).lineNumber = 0;  // the return direction of line number 0
    b.line(2).lineNumber = 1;
    // Starts from masks without service, so that a line runs only where a test sets a bit.
    for (int k = 0; k < 3; ++k) b.line(k).serviceMask.fill(0);
    b.Install();
  }
  void TearDown() override {
    ResetNetwork();
    selectedDay = selectedHour = 0;
  }
};

TEST_F(ServiceTest, MaskBitOfDayInByteOfHour) {
  net.lines[0].serviceMask[0] = 0x40;   // Sunday, 0:00
  net.lines[0].serviceMask[23] = 0x80;  // the eighth day, 23:00
  net.lines[0].serviceMask[9] = 0x01;   // Monday, 9:00
  // The byte is chosen by hour and the bit is 1 << day, so day 6 is 0x40 and day 7 is 0x80. Day 8
  // has no bit in a byte and hours 24 and 255 have no byte in the mask; they must give false.
  struct Case {
    uint8_t day, hour;
    bool inService;
  } cases[] = {{6, 0, true}, {5, 0, false}, {6, 1, false}, {7, 23, true}, {6, 23, false},
               {0, 9, true}, {1, 9, false}, {8, 9, false}, {0, 24, false}, {0, 255, false}};
  for (const Case& c : cases) {
    selectedDay = c.day;
    selectedHour = c.hour;
    EXPECT_EQ(IsLineInService(LineId(0)), c.inService) << int(c.day) << " " << int(c.hour);
  }
  EXPECT_FALSE(IsLineInService(LineId(9)));  // no such line
}

TEST_F(ServiceTest, RefreshMarksServiceButKeepsClosures) {
  selectedDay = 2;
  selectedHour = 8;
  net.lines[0].serviceMask[8] = 1 << 2;
  net.lines[2].serviceMask[8] = 1 << 2;
  net.lineStates = {kLineOpen, kLineInService, kLineClosed};
  for (int k = 0; k < 3; ++k) RefreshLineState(LineId(uint8_t(k)));
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{kLineInService, kLineOpen, kLineClosed}));
}

TEST_F(ServiceTest, ToggleSwitchesEveryRecordOfTheLineNumber) {
  net.lineStates = {kLineInService, kLineOpen, kLineInService};
  // The argument is a record index, not a line number: record 1 has line number 0, so records 0
  // and 1 change and record 2, which has line number 1, does not.
  ToggleLineNumber(LineId(1));
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{kLineClosed, kLineClosed, kLineInService}));
  ToggleLineNumber(LineId(0));  // reopened as open, until the next search marks service
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{kLineOpen, kLineOpen, kLineInService}));
  // Records left in mixed states follow the chosen record: it is open, so all close.
  net.lineStates = {kLineOpen, kLineClosed, kLineOpen};
  ToggleLineNumber(LineId(0));
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{kLineClosed, kLineClosed, kLineOpen}));
}

}  // namespace
}  // namespace ruvex
