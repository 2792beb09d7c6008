// Which vector instructions the engine's per-pixel loops use: AVX2 where the
// processor has it, else SSE2. Tests turn AVX2 off to hold the SSE2 paths
// to the same references.
#ifndef QUANTIZE_VECTOR_PATHS_H
#define QUANTIZE_VECTOR_PATHS_H

bool quantUseAvx2();

// Allows AVX2 again (when the processor has it) or forbids it; process-wide.
void quantAllowAvx2(bool allowed);

#endif
