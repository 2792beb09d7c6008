// Colour histograms of the frequency-based quantizers: 2^21 16-bit counters
// (7 bits per channel, counts stopping at 60000) turned into the image's
// ColorTable of occupied bins, in ascending bin order, order = identity.
//
// Limits: the histogram (4 MiB) lives only during one call; the table's
// arrays are allocated once each, at their exact size. A failed allocation
// prints "Not enough memory!" and ends the program with status 1: there is
// no failure result. An absent image or plane leaves everything as it was.
// All five allocations go through quantAllocate (allocator.h).
#ifndef QUANTIZE_HISTOGRAM_H
#define QUANTIZE_HISTOGRAM_H

#include "image/image.h"

// Bins by (red, green, blue); replaces any table the image carries. The
// table belongs to the image (imageFreeColorTable or imageDestroy frees it).
void quantHistogramRgb(Image *image);

// Bins by (Y, Cr, Cb) and stores them in that order; otherwise as above.
void quantHistogramYcc(Image *image);

#endif
