// Whether two images have the same size and the same pixels. Reads every
// pixel of both, so the sanitizers also see a plane shorter than
// width x height.
#ifndef TESTS_SUPPORT_SAME_PIXELS_H
#define TESTS_SUPPORT_SAME_PIXELS_H

#include "image/image.h"

inline bool samePixels(const Image *a, const Image *b) {
  if (imageWidth(a) != imageWidth(b) || imageHeight(a) != imageHeight(b)) return false;
  for (int32_t y = 0; y < imageHeight(a); y++)
    for (int32_t x = 0; x < imageWidth(a); x++)
      if (imageRed(a, x, y) != imageRed(b, x, y) || imageGreen(a, x, y) != imageGreen(b, x, y) ||
          imageBlue(a, x, y) != imageBlue(b, x, y))
        return false;
  return true;
}

#endif
