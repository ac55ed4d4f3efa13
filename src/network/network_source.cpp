// Helpers of the network source description.
#include "network/network_source.h"

#include "network/network_file.h"

namespace ruvex {

std::array<uint8_t, 24> FullServiceMask() {
  std::array<uint8_t, 24> mask;
  mask.fill(0xFF);
  return mask;
}

bool StoredDateFromCalendar(int year, int month, int day, uint32_t& stored) {
  if (year < 1970 || year > 2040 || month < 1 || month > 12 || day < 1) return false;
  // Every fourth year is a leap year, without the century rule, as the
  // network date text counts them.
  auto leap = [](int y) { return y % 4 == 0; };
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int monthDays = kMonthDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  if (day > monthDays) return false;
  int64_t days = 0;
  for (int y = 1970; y < year; ++y) days += leap(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) days += kMonthDays[m - 1] + (m == 2 && leap(year) ? 1 : 0);
  days += day - 1;
  int64_t value = days * 86400 + int64_t(kSecondsTo1970Shifted);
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
