// Which vector instructions the processor offers, for the module's pixel
// copies and for the per-pixel passes of both programs, which choose their
// widest path from these. Answers false off x86.
#ifndef IMAGE_CPU_FEATURES_H
#define IMAGE_CPU_FEATURES_H

bool imageCpuHasSsse3();
bool imageCpuHasAvx2();

// AVX-512 with its byte (BW) and byte-permute (VBMI) extensions.
bool imageCpuHasAvx512Bytes();

#endif
