/*
 * Picks the vector path once, at static initialisation, from the processor's features;
 * reducerAllowVectors can lower it for every later call, but never above what the processor has.
 */
#include "reducer/vector_paths.h"

#include "image/cpu_features.h"

static ReducerVectors processorVectors() {
#if defined(__x86_64__)
  if (imageCpuHasAvx512Bytes()) return ReducerVectors::Avx512;
  if (imageCpuHasAvx2()) return ReducerVectors::Avx2;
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
