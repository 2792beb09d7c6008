#include "quantize/vector_paths.h"

static QuantVectors processorVectors() {
#if defined(__x86_64__)
  __builtin_cpu_init();  // may run before the library's own start-up
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi"))
    return QuantVectors::Avx512;
  if (__builtin_cpu_supports("avx2")) return QuantVectors::Avx2;
#endif
  return QuantVectors::Sse2;
}

static QuantVectors inUse = processorVectors();

QuantVectors quantVectors() { return inUse; }

QuantVectors quantAllowVectors(QuantVectors most) {
  const QuantVectors have = processorVectors();
  inUse = most < have ? most : have;
  return inUse;
}
