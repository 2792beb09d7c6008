// Runs a check once with each vector path of the engine that this processor
// has (vector_paths.h), widest first, and leaves the engine on the widest.
// A path the processor lacks is named in the test's output, not passed over
// in silence.
#ifndef TESTS_QUANTIZE_EACH_VECTOR_PATH_H
#define TESTS_QUANTIZE_EACH_VECTOR_PATH_H

#include <gtest/gtest.h>

#include <cstdio>

#include "quantize/vector_paths.h"

inline const char *vectorPathName(QuantVectors path) {
  switch (path) {
    case QuantVectors::Sse2: return "SSE2";
    case QuantVectors::Avx2: return "AVX2";
    case QuantVectors::Avx512: return "AVX-512";
  }
  return "?";
}

template <typename Check>
void forEachVectorPath(Check check) {
  for (QuantVectors path : {QuantVectors::Avx512, QuantVectors::Avx2, QuantVectors::Sse2}) {
    if (quantAllowVectors(path) != path) {
      std::printf("[   NOTE   ] this processor has no %s: that path is not checked here\n",
                  vectorPathName(path));
      continue;
    }
    SCOPED_TRACE(vectorPathName(path));
    check(path);
  }
  quantAllowVectors(QuantVectors::Avx512);
}

#endif
