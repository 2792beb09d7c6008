/*
 * Milliseconds since a steady-clock point taken when the program's statics are initialized.
 */
#include "frontend/elapsed.h"

#include <chrono>

using Clock = std::chrono::steady_clock;

static const Clock::time_point programStart = Clock::now();

int64_t elapsedSinceStart() {
  const auto since = Clock::now() - programStart;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}
