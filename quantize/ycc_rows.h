// The forward conversion of ycc.h for runs of pixels, for the passes that
// convert every pixel of an image (the YCbCr histogram, the uniform YCbCr
// quantizer, the byte round trip). The products are computed in vector
// registers (AVX2 where the processor has it, else SSE2), each one rounded
// to double before its sum, in the formulas' order: every byte equals
// rgbToY, rgbToCr and rgbToCb of the same pixel.
//
// Limits: any count; outputs may be the inputs themselves (in place) but
// must not otherwise overlap them. Nothing here allocates or prints.
#ifndef QUANTIZE_YCC_ROWS_H
#define QUANTIZE_YCC_ROWS_H

#include <cstddef>

void yccConvertPixels(const unsigned char *red, const unsigned char *green,
                      const unsigned char *blue, size_t count, unsigned char *y,
                      unsigned char *cr, unsigned char *cb);

#endif
