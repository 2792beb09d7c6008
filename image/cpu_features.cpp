/*
 * On x86 the answers come from the compiler's CPU builtins, and each call initializes the builtin
 * detection first. Other targets always get false. AVX-512 byte support needs all three feature
 * bits.
 */
#include "image/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)

// __builtin_cpu_init: these may run before the library's own start-up.
bool imageCpuHasSsse3() { return __builtin_cpu_init(), __builtin_cpu_supports("ssse3"); }

bool imageCpuHasAvx2() { return __builtin_cpu_init(), __builtin_cpu_supports("avx2"); }

bool imageCpuHasAvx512Bytes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

#else

bool imageCpuHasSsse3() { return false; }
bool imageCpuHasAvx2() { return false; }
bool imageCpuHasAvx512Bytes() { return false; }

#endif
