// Service days and hours of the lines, and the user's line closures: the
// selected day and hour, the service-mask test and the LineState of every
// line that the route search reads.
#pragma once
#include <cstdint>

#include "network/ids.h"
#include "network/network.h"

namespace ruvex {

// LineState in lineStates: kLineClosed (0, closed by the user), kLineOpen
// (1, open but not in service at the selected day and hour, or not yet
// tested) and kLineInService (3).
using LineState = uint8_t;

// 0 Monday .. 6 Sunday, 7 the eighth day entry ("***").
extern uint8_t selectedDay;
// 0 .. 23: the hour starting at h:00.
extern uint8_t selectedHour;

// True when bit selectedDay of the line's mask byte selectedHour is set.
// A day above 7 or an hour above 23 (not produced by the pickers) is never in
// service rather than reading outside the mask.
bool IsLineInService(LineId line);

// A line not closed by the user becomes kLineInService or kLineOpen.
void RefreshLineState(LineId line);

// Closes or opens every line record of the line's LineNumber together: when
// the given line is closed they all open (state 1), otherwise they all close.
void ToggleLineNumber(LineId line);

// Makes lineStates hold one state per line; new entries are open.
void EnsureLineStates();

}  // namespace ruvex
