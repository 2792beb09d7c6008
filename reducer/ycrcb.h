// tervik's RGB -> YCrCb conversion, its own copy of the system's formulas:
// Y = R 0.299 + G 0.587 + B 0.114, Cb = R (-0.16874) - G 0.33126 + B 0.5 +
// 128, Cr = R 0.5 - G 0.41869 - B 0.08131 + 128, each product and sum an
// IEEE double in the written order, truncated toward zero to a byte.
//
// The per-pixel form reads tabulated products; the plane form computes the
// same doubles in vector registers, AVX2 (four pixels per instruction) where
// the processor has it, else SSE2 (two). All give the formulas' bytes to the
// bit. Nothing here allocates or prints.
#ifndef REDUCER_YCRCB_H
#define REDUCER_YCRCB_H

#include <cstddef>

void convertToYCrCb(unsigned char red, unsigned char green, unsigned char blue,
                    unsigned char *outY, unsigned char *outCr, unsigned char *outCb);

// Every pixel of the three planes in place: red becomes Y, green Cr, blue Cb.
void convertPlanesToYCrCb(unsigned char *red, unsigned char *green, unsigned char *blue,
                          size_t count);

// Allows AVX2 (when the processor has it) or forbids it, so that tests can
// hold the SSE2 path to the same reference; process-wide.
void convertAllowAvx2(bool allowed);

#endif
