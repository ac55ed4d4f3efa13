// Medians of the times and gaps of a timetable. Both reorder the values
// they are given; both give -1 when there are none.
#pragma once
#include <vector>

namespace ruvex {

// The middle value; of an even count, the mean of the two middle ones.
double Median(std::vector<double>& values);
// The same median, found faster when few of the values are distinct (as
// the gaps and riding times of a timetable are): each distinct value is
// counted, and the middle ones are found among them in order. With few
// values, or many distinct ones, it is Median.
double MedianOfFew(std::vector<double>& values);

}  // namespace ruvex
