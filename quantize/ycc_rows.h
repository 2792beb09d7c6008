// The forward conversion of ycc.h for runs of pixels, for the passes that
// convert every pixel of an image (the YCbCr histogram, the uniform YCbCr
// quantizer, the byte round trip). The products are computed in vector
// registers (AVX-512, AVX2 or SSE2, as vector_paths.h chooses), each one rounded
// to double before its sum, in the formulas' order: every byte equals
// rgbToY, rgbToCr and rgbToCb of the same pixel.
//
// Limits: any count; outputs may be the inputs themselves (in place) but
// must not otherwise overlap them. Nothing here allocates or prints.
#ifndef QUANTIZE_YCC_ROWS_H
#define QUANTIZE_YCC_ROWS_H

#include <cstddef>

#include "image/image.h"

void yccConvertPixels(const unsigned char *red, const unsigned char *green,
                      const unsigned char *blue, size_t count, unsigned char *y,
                      unsigned char *cr, unsigned char *cb);

// Calls visit(start, count, y, cr, cb) for each run of the image's pixels
// in storage order, with the run's Y, Cr and Cb: the planes are converted a
// run of 1024 pixels at a time.
template <typename VisitRun>
void yccForEachRun(const Image *image, VisitRun visitRun) {
  const size_t kRun = 1024;
  const size_t pixels = static_cast<size_t>(imageWidth(image)) * imageHeight(image);
  unsigned char y[kRun], cr[kRun], cb[kRun];
  for (size_t start = 0; start < pixels; start += kRun) {
    const size_t count = pixels - start < kRun ? pixels - start : kRun;
    yccConvertPixels(image->red + start, image->green + start, image->blue + start, count, y, cr,
                     cb);
    visitRun(start, count, static_cast<const unsigned char *>(y),
             static_cast<const unsigned char *>(cr), static_cast<const unsigned char *>(cb));
  }
}

// Calls visit(i, y, cr, cb) for every pixel i of the image in storage order.
template <typename Visit>
void yccForEachPixel(const Image *image, Visit visit) {
  yccForEachRun(image, [&visit](size_t start, size_t count, const unsigned char *y,
                                const unsigned char *cr, const unsigned char *cb) {
    for (size_t i = 0; i < count; ++i) visit(start + i, y[i], cr[i], cb[i]);
  });
}

#endif
