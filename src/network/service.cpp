// Service-mask test and line states.
#include "network/service.h"

namespace ruvex {

uint8_t selectedDay = 0;
uint8_t selectedHour = 0;

bool IsLineInService(LineId line) {
  if (line.value >= net.lineCount || selectedDay > 7 || selectedHour > 23) return false;
  return (LineAt(line).serviceMask[selectedHour] >> selectedDay) & 1;
}

void EnsureLineStates() {
  if (net.lineStates.size() != size_t(net.lineCount)) net.lineStates.resize(net.lineCount, kLineOpen);
}

void RefreshLineState(LineId line) {
  EnsureLineStates();
  if (line.value >= net.lineCount) return;
  uint8_t& state = net.lineStates[line.value];
  if (state != kLineClosed) state = IsLineInService(line) ? kLineInService : kLineOpen;
}

void ToggleLineNumber(LineId line) {
  EnsureLineStates();
  if (line.value >= net.lineCount) return;
  // Decided once from the chosen record, so that records of one public line
  // left in mixed states (a group closed under one of them) end up alike.
  const uint8_t newState = net.lineStates[line.value] == kLineClosed ? kLineOpen : kLineClosed;
  const uint8_t number = LineAt(line).lineNumber;
  for (int k = 0; k < net.lineCount; ++k)
    if (net.lines[k].lineNumber == number) net.lineStates[k] = newState;
}

}  // namespace ruvex
