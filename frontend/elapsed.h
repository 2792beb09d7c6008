// Elapsed wall-clock time since Lumivex started, in whole milliseconds: the
// clock that times the quantizations.
#ifndef FRONTEND_ELAPSED_H
#define FRONTEND_ELAPSED_H

#include <cstdint>

int64_t elapsedSinceStart();

#endif
