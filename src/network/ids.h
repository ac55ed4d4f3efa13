// Strong index types of the loaded network, so that a station number, a line
// number and a connection number cannot be mixed up.
#pragma once
#include <compare>
#include <cstdint>

namespace ruvex {

template <class Tag, class Rep>
struct Index {
  Rep value{};
  constexpr Index() = default;
  constexpr explicit Index(Rep v) : value(v) {}
  constexpr auto operator<=>(const Index&) const = default;
  constexpr int get() const { return value; }
};

using StationId = Index<struct StationTag, int16_t>;    // 0 .. stationCount - 1
using LineId = Index<struct LineTag, uint8_t>;          // 0 .. lineCount - 1, 255 = none
using ConnectionId = Index<struct ConnectionTag, int16_t>;  // 0 .. connectionCount - 1

inline constexpr LineId kNoLine{255};
inline constexpr StationId kNoStation{-1};

}  // namespace ruvex
