// The number of distinct (red, green, blue) triples of an image, counted
// through one string-keyed hash table per call (created and freed within the
// call, nothing kept between calls).
//
// Limits: the table holds at most 2097143 keys, so that is the highest
// count; colours first met once the table is full are not counted. Reads the
// image only; allocates the table, one copy per new colour and a 2 MiB
// bitmap of the colours held (through quantAllocate; without it the count
// is the same, only slower).
#ifndef QUANTIZE_COUNT_COLORS_H
#define QUANTIZE_COUNT_COLORS_H

#include <cstdint>

#include "image/image.h"

// The number of distinct colours; 0 for an image without pixels, and also
// when the table cannot be created.
int32_t quantCountColors(const Image *image);

#endif
