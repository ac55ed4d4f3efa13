// Helpers of the network source description.
#include "network/network_source.h"

#include <chrono>

#include "network/network_file.h"

namespace ruvex {

std::array<uint8_t, 24> FullServiceMask() {
  std::array<uint8_t, 24> mask;
  mask.fill(0xFF);
  return mask;
}

bool StoredDateFromCalendar(int year, int month, int day, uint32_t& stored) {
  // The stored range (1970 to early 2040) holds no century year but 2000,
  // a leap year both by the Gregorian rule and by "every fourth year".
  if (year < 1970 || year > 2040) return false;
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
  if (!date.ok()) return false;
  const int64_t value = int64_t(sys_days(date).time_since_epoch().count()) * 86400 + int64_t(kSecondsTo1970Shifted);
  if (value > int64_t(UINT32_MAX)) return false;
  stored = uint32_t(value);
  return true;
}

int FindSourceStation(const NetworkSource& source, WideView name) {
  for (size_t i = 0; i < source.stations.size(); ++i) {
    if (source.stations[i] == name) return int(i);
  }
  return -1;
}

int AddSourceStation(NetworkSource& source, WideView name) {
  int found = FindSourceStation(source, name);
  if (found >= 0) return found;
  source.stations.emplace_back(name);
  return int(source.stations.size() - 1);
}

}  // namespace ruvex
