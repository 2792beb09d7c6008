#include "quantize/vector_paths.h"

static bool processorHasAvx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();  // may run before the library's own start-up
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

static bool useAvx2 = processorHasAvx2();

bool quantUseAvx2() { return useAvx2; }

void quantAllowAvx2(bool allowed) { useAvx2 = allowed && processorHasAvx2(); }
