// Which vector instructions the engine's per-pixel loops use: AVX-512 (with
// its byte and byte-permute extensions, BW and VBMI) where the processor has
// it, else AVX2, else SSE2. Every path gives the same bytes; tests narrow
// the choice to hold each one to the same references.
#ifndef QUANTIZE_VECTOR_PATHS_H
#define QUANTIZE_VECTOR_PATHS_H

enum class QuantVectors { Sse2, Avx2, Avx512 };

QuantVectors quantVectors();

// Uses the widest path up to `most` that the processor has and returns it;
// process-wide.
QuantVectors quantAllowVectors(QuantVectors most);

#endif
