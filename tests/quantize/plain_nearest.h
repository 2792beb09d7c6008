// The nearest-colour mapping written as plainly as it is defined: every
// pixel searched anew over the order positions with corDist2 and a double
// running minimum. The tests and quantbench hold the fast mapping to it.
#ifndef TESTS_QUANTIZE_PLAIN_NEAREST_H
#define TESTS_QUANTIZE_PLAIN_NEAREST_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/image.h"
#include "quantize/color.h"
#include "quantize/ycc.h"

// Returns a new image, or null exactly where the quantizers return null.
inline Image *plainFrequent(const Image *source, int32_t n, bool ycc) {
  const ColorTable *table = source->table;
  const bool hasPixels = imageWidth(source) > 0 && imageHeight(source) > 0;
  if (hasPixels && (!table || table->numColors == 0)) return nullptr;
  Image *result = imageCreate(imageWidth(source), imageHeight(source));
  if (!result || !hasPixels) return result;
  const int32_t m = std::min(n, table->numColors);
  for (int32_t y = 0; y < imageHeight(source); ++y) {
    for (int32_t x = 0; x < imageWidth(source); ++x) {
      const unsigned char r = imageRed(source, x, y), g = imageGreen(source, x, y),
                          b = imageBlue(source, x, y);
      const Color key = ycc ? Color{rgbToY(r, g, b), rgbToCr(r, g, b), rgbToCb(r, g, b)}
                            : Color{r, g, b};
      int32_t chosen = 0;
      double minimum = ycc ? 1e8 : 1e6;
      for (int32_t k = 0; k < m; ++k) {
        const unsigned char *c = table->colors + 3 * table->order[k];
        const double d = corDist2(key, Color{c[0], c[1], c[2]});
        if (d < minimum) {
          minimum = d;
          chosen = k;
        }
        if (std::fabs(d) < 0.00001) break;
      }
      const unsigned char *c = table->colors + 3 * table->order[chosen];
      if (ycc)
        imageSetPixel(result, x, y, yccToRed(c[0], c[1], c[2]), yccToGreen(c[0], c[1], c[2]),
                      yccToBlue(c[0], c[1], c[2]));
      else
        imageSetPixel(result, x, y, c[0], c[1], c[2]);
    }
  }
  return result;
}

#endif
