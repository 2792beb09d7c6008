// How far one image lies from another of the same size: the mean over all
// pixels of weighted absolute byte differences, in YCbCr or in RGB.
//
// Each is one sequential IEEE double sum in a fixed order (rows bottom to
// top, columns left to right, three terms per pixel), so the result is
// exact to the last bit and does not change when the images are exchanged.
// They read the images only, allocate nothing and keep no state.
#ifndef QUANTIZE_ERROR_MEASURES_H
#define QUANTIZE_ERROR_MEASURES_H

#include "image/image.h"

// Weights 0.6 (Y), 0.2 (Cr), 0.2 (Cb) on the truncated YCbCr bytes.
// -1.0 when the sizes differ; 0.0 for two images without pixels.
double quantErrorYcc(const Image *first, const Image *second);

// Weight 0.3333 on each of red, green and blue.
// -1.0 when the sizes differ; 0.0 for two images without pixels.
double quantErrorRgb(const Image *first, const Image *second);

#endif
