#include "reducer/vector_paths.h"

static ReducerVectors processorVectors() {
#if defined(__x86_64__)
  __builtin_cpu_init();  // may run before the library's own start-up
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi"))
    return ReducerVectors::Avx512;
  if (__builtin_cpu_supports("avx2")) return ReducerVectors::Avx2;
#endif
  return ReducerVectors::Sse2;
}

static ReducerVectors inUse = processorVectors();

ReducerVectors reducerVectors() { return inUse; }

ReducerVectors reducerAllowVectors(ReducerVectors most) {
  const ReducerVectors have = processorVectors();
  inUse = most < have ? most : have;
  return inUse;
}
