#include "quantize/uniform.h"

#include <cassert>
#include <cstddef>

#include "quantize/ycc_products.h"
#include "quantize/ycc_rows.h"

// Plane by plane and pixel by pixel in storage order: every result pixel
// depends on its own source pixel only, so the order changes nothing.
static Image *newResult(const Image *source, size_t *pixels) {
  assert(source);
  Image *result = imageCreate(imageWidth(source), imageHeight(source));
  *pixels = static_cast<size_t>(imageWidth(source)) * static_cast<size_t>(imageHeight(source));
  return result;
}

static void keepTopBits(const unsigned char *from, size_t count, unsigned char mask,
                        unsigned char *to) {
  for (size_t i = 0; i < count; ++i) to[i] = from[i] & mask;
}

Image *quantUniformRgb(const Image *source) {
  size_t pixels = 0;
  Image *result = newResult(source, &pixels);
  if (!result || pixels == 0) return result;
  keepTopBits(source->red, pixels, 0xE0, result->red);
  keepTopBits(source->green, pixels, 0xE0, result->green);
  keepTopBits(source->blue, pixels, 0xC0, result->blue);
  return result;
}

// The converting quantizers take the source's Y, Cr and Cb run by run
// (ycc_rows.h) and look up or rebuild each result pixel from them.
template <typename Rule>
static Image *mapThroughYcc(const Image *source, Rule rule) {
  size_t pixels = 0;
  Image *result = newResult(source, &pixels);
  if (!result || pixels == 0) return result;
  yccForEachPixel(source, [&](size_t i, unsigned char y, unsigned char cr, unsigned char cb) {
    rule(y, cr, cb, result->red + i, result->green + i, result->blue + i);
  });
  return result;
}

Image *quantUniformYcc(const Image *source) {
  // Every byte is a packed value, so decoding all 256 once up front gives
  // exactly what the decoders would give pixel by pixel.
  unsigned char decoded[256][3];
  for (int p = 0; p < 256; ++p) {
    const unsigned char packed = static_cast<unsigned char>(p);
    decoded[p][0] = yccPackedToRed(packed);
    decoded[p][1] = yccPackedToGreen(packed);
    decoded[p][2] = yccPackedToBlue(packed);
  }
  return mapThroughYcc(source, [&decoded](unsigned char y, unsigned char cr, unsigned char cb,
                                          unsigned char *r, unsigned char *g, unsigned char *b) {
    const unsigned char *rgb = decoded[yccPackLevels(y, cb, cr)];
    *r = rgb[0];
    *g = rgb[1];
    *b = rgb[2];
  });
}

Image *quantYccRoundTrip(const Image *source) {
  const YccProducts &p = yccProducts();
  return mapThroughYcc(source, [&p](unsigned char y, unsigned char cr, unsigned char cb,
                                    unsigned char *r, unsigned char *g, unsigned char *b) {
    *r = yccFastRed(p, y, cr, cb);
    *g = yccFastGreen(p, y, cr, cb);
    *b = yccFastBlue(p, y, cr, cb);
  });
}
