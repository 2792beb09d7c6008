// Elapsed wall-clock time since the program started, in whole milliseconds.
#ifndef REDUCER_CLOCK_H
#define REDUCER_CLOCK_H

#include <cstdint>

int64_t elapsedMilliseconds();

#endif
