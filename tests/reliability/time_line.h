// The line tervik prints last: the reduction's seconds.
#ifndef TESTS_RELIABILITY_TIME_LINE_H
#define TESTS_RELIABILITY_TIME_LINE_H

#include <string>

// "%lf\n" of a whole number of milliseconds: digits, a point, three digits
// and three zeros, a line feed.
inline bool isTimeLine(const std::string &text) {
  const size_t point = text.find('.');
  if (point == 0 || point == std::string::npos || text.size() != point + 8) return false;
  for (size_t i = 0; i < point + 4; i++)
    if (i != point && (text[i] < '0' || text[i] > '9')) return false;
  return text.compare(point + 4, 4, "000\n") == 0;
}

#endif
