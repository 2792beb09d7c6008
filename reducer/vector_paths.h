// Which vector instructions tervik's per-pixel passes use: AVX-512 (with its
// byte and byte-permute extensions, BW and VBMI) where the processor has it,
// else AVX2, else SSE2. Every path gives the same bytes; tests narrow the
// choice to hold each one to the same reference.
#ifndef REDUCER_VECTOR_PATHS_H
#define REDUCER_VECTOR_PATHS_H

enum class ReducerVectors { Sse2, Avx2, Avx512 };

ReducerVectors reducerVectors();

// Uses the widest path up to `most` that the processor has and returns it;
// process-wide.
ReducerVectors reducerAllowVectors(ReducerVectors most);

#endif
