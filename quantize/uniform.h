// The uniform quantizers: each pixel mapped by a fixed rule, whatever
// colours the image holds. RGB keeps 3-3-2 top bits (lower bin edges);
// YCbCr packs a pixel into one byte (4 bits Y, 2 Cb, 2 Cr) and decodes it;
// the byte pass goes to YCbCr bytes and straight back.
//
// Each returns a new image of the source's size without a colour table,
// owned by the caller (imageDestroy), or null when it cannot be created.
// The source, and any table it carries, is never changed. One pass over
// the pixels; nothing is allocated beyond the result; nothing is printed.
#ifndef QUANTIZE_UNIFORM_H
#define QUANTIZE_UNIFORM_H

#include "image/image.h"

Image *quantUniformRgb(const Image *source);
Image *quantUniformYcc(const Image *source);
Image *quantYccRoundTrip(const Image *source);

#endif
