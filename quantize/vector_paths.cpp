/*
 * Detects the widest vector path the processor offers when the program starts, and lets callers
 * narrow it; every quantVectors call reads that shared choice.
 */
#include "quantize/vector_paths.h"

#include "image/cpu_features.h"

static QuantVectors processorVectors() {
#if defined(__x86_64__)
  if (imageCpuHasAvx512Bytes()) return QuantVectors::Avx512;
  if (imageCpuHasAvx2()) return QuantVectors::Avx2;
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
