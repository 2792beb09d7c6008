// The in-memory picture shared by Lumivex and tervik: three byte planes,
// row-major, row 0 at the bottom of the picture. In Lumivex's build an image
// may also carry the ColorTable of its 7-bit-per-channel histogram.
//
// Limits: width x height fits a 32-bit signed integer. Pixel access checks
// nothing (callers keep 0 <= x < width, 0 <= y < height). The module keeps no
// global state and prints nothing.
#ifndef IMAGE_IMAGE_H
#define IMAGE_IMAGE_H

#include <cstdint>

#if defined(IMAGE_LUMIVEX_BUILD) == defined(IMAGE_TERVIK_BUILD)
#error "define exactly one of IMAGE_LUMIVEX_BUILD and IMAGE_TERVIK_BUILD"
#endif

#ifdef IMAGE_LUMIVEX_BUILD
// The occupied bins of an image's histogram. Entry i is colors[3i..3i+2]
// and counts[i]; order names entries, sorted later by non-increasing count.
struct ColorTable {
  unsigned char *colors;
  int32_t *counts;
  int32_t *order;
  int32_t numColors;
  int32_t spare;  // set to 0 when built; nothing else uses it
};
#endif

struct Image {
  int32_t height;
  int32_t width;
  unsigned char *red;
  unsigned char *green;
  unsigned char *blue;
#ifdef IMAGE_LUMIVEX_BUILD
  ColorTable *table;
#endif
};

// A new image with undefined pixels, owned by the caller (imageDestroy), or
// null when memory runs out or width x height exceeds 2^31 - 1. A width or
// height <= 0 gives the empty image in Lumivex's build, null in tervik's.
Image *imageCreate(int32_t width, int32_t height);

// Releases the image with its planes (and table); null is ignored.
void imageDestroy(Image *image);

inline int32_t imageWidth(const Image *image) { return image->width; }
inline int32_t imageHeight(const Image *image) { return image->height; }

inline unsigned char imageRed(const Image *image, int32_t x, int32_t y) {
  return image->red[x + y * image->width];
}
inline unsigned char imageGreen(const Image *image, int32_t x, int32_t y) {
  return image->green[x + y * image->width];
}
inline unsigned char imageBlue(const Image *image, int32_t x, int32_t y) {
  return image->blue[x + y * image->width];
}
inline void imageSetPixel(Image *image, int32_t x, int32_t y, unsigned char red,
                          unsigned char green, unsigned char blue) {
  const int32_t i = x + y * image->width;
  image->red[i] = red;
  image->green[i] = green;
  image->blue[i] = blue;
}

// The planes, writable in place; null for the empty image.
inline unsigned char *imageRedPlane(Image *image) { return image->red; }
inline unsigned char *imageGreenPlane(Image *image) { return image->green; }
inline unsigned char *imageBluePlane(Image *image) { return image->blue; }

#ifdef IMAGE_LUMIVEX_BUILD
// The image's table, or null. The accessors below require a table.
inline ColorTable *imageColorTable(Image *image) { return image->table; }
inline int32_t *imageColorCountRef(Image *image) { return &image->table->numColors; }
inline unsigned char *imageTableColors(Image *image) { return image->table->colors; }
inline int32_t *imageTableCounts(Image *image) { return image->table->counts; }
inline int32_t *imageTableOrder(Image *image) { return image->table->order; }
inline int32_t *imageTableSpare(Image *image) { return &image->table->spare; }

// Releases the image's table, if any, and clears the field; null is ignored.
void imageFreeColorTable(Image *image);
#endif

#endif
