// Stop positions of an imported line record: where each stop sits on the
// record and the riding time of one position, from the typical seconds of
// the hops between its stops.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ruvex {

// Riding times count in units of 10 seconds; a line record holds at most
// 255 positions.
inline constexpr int kSecondsPerUnit = 10;
inline constexpr int kMaxPositions = 255;

// Each stop sits at the position nearest to its scheduled time from the
// first stop (riding times count in units of 10 seconds), and never at or
// before the stop before it, so that every ride's time stays within about
// one riding time of the schedule. The riding time is the one whose
// positions deviate least from the schedule in total within 255 positions;
// among nearly equal ones (within two seconds per stop of the least) the
// largest, which takes the fewest positions. False when no riding time
// fits the stops into 255 positions.
bool ChoosePositions(std::span<const double> hops, uint8_t& rideTime, std::vector<int>& positions);

}  // namespace ruvex
