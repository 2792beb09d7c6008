// Nearest-colour mapping of the frequency-based quantizers: every pixel
// becomes the nearest (least corDist2) of the table colours at the first n
// order positions, the earliest position winning ties. The RGB quantizer
// copies that colour; the YCbCr one compares (Y, Cr, Cb) keys and converts
// the chosen entry back to RGB, wrapping, never clamping.
//
// Limits: the m candidates are copied once per call into a search-friendly
// array, searched with SSE2 or, where the processor has it, AVX2. Searched
// colours are remembered in a direct-mapped cache of 2^20 slots (2 MiB up
// to 256 candidates, 8 MiB beyond), so most pixels need no search. When
// this memory cannot be had the mapping still runs, only slower, with the
// same result. That memory comes from quantAllocate (allocator.h). The
// table is read, never changed or freed. Nothing is printed.
#ifndef QUANTIZE_NEAREST_H
#define QUANTIZE_NEAREST_H

#include <cstdint>

#include "image/image.h"

// A new image of the source's size, without a table, owned by the caller
// (imageDestroy); null when the source has pixels but no table with colours,
// or when the result cannot be created. n <= 0 maps every pixel to the
// colour at order position 0.
Image *quantFrequentRgb(const Image *source, int32_t n);

// As quantFrequentRgb, for a table built by quantHistogramYcc.
Image *quantFrequentYcc(const Image *source, int32_t n);

#endif
