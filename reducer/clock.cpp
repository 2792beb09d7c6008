/*
 * Measures milliseconds on the steady clock from a start point captured during static
 * initialization, so results never go backwards.
 */
#include "reducer/clock.h"

#include <chrono>

namespace {
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();
}

int64_t elapsedMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               kProgramStart)
      .count();
}
