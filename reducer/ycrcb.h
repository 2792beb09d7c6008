// tervik's RGB -> YCrCb conversion, its own copy of the system's formulas:
// Y = R 0.299 + G 0.587 + B 0.114, Cb = R (-0.16874) - G 0.33126 + B 0.5 +
// 128, Cr = R 0.5 - G 0.41869 - B 0.08131 + 128, each product and sum an
// IEEE double in the written order, truncated toward zero to a byte.
//
// The per-pixel form reads tabulated products; the plane form computes the
// same doubles in vector registers, AVX-512 (eight pixels per instruction),
// AVX2 (four) or SSE2 (two) as vector_paths.h chooses. All give the
// formulas' bytes to the bit. Nothing here allocates or prints.
#ifndef REDUCER_YCRCB_H
#define REDUCER_YCRCB_H

#include <cstddef>

void convertToYCrCb(unsigned char red, unsigned char green, unsigned char blue,
                    unsigned char *outY, unsigned char *outCr, unsigned char *outCb);

// Every pixel of the three planes in place: red becomes Y, green Cr, blue Cb.
void convertPlanesToYCrCb(unsigned char *red, unsigned char *green, unsigned char *blue,
                          size_t count);

#endif
