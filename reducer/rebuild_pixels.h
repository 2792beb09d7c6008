// The final pass of tervik's reduction: a pixel's result depends only on the
// groups of its Y, Cr and Cb, so each pixel is looked up, not computed.
// Each level names its group, shifted into its place in an index of the at
// most 8 x 8 x 4 groups (Y bits 5-7, Cr bits 2-4, Cb bits 0-1), and every
// index names its colour. AVX-512 with VBMI looks up 64 pixels per step,
// where vector_paths.h allows it. Nothing here allocates or prints.
#ifndef REDUCER_REBUILD_PIXELS_H
#define REDUCER_REBUILD_PIXELS_H

#include <cstddef>
#include <cstdint>

struct GroupColours {
  uint8_t group[3][256];   // Y, Cr, Cb level -> its part of the index
  uint8_t colour[3][256];  // index -> red, green, blue
};

// Replaces each pixel's Y, Cr and Cb, in place, by the red, green and blue
// of its groups' colour.
void rebuildPixels(const GroupColours *groups, unsigned char *y, unsigned char *cr,
                   unsigned char *cb, size_t count);

#endif
