#include "quantize/uniform.h"

#include <cassert>

#include "quantize/ycc_products.h"

struct Rgb {
  unsigned char red;
  unsigned char green;
  unsigned char blue;
};

// The shared frame: a result of the source's size, every pixel mapped by
// its own rule, row by row from the bottom.
template <typename Rule>
static Image *mapPixels(const Image *source, Rule rule) {
  assert(source);
  Image *result = imageCreate(imageWidth(source), imageHeight(source));
  if (!result) return nullptr;
  const int32_t width = imageWidth(source);
  const int32_t height = imageHeight(source);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Rgb out = rule(imageRed(source, x, y), imageGreen(source, x, y),
                           imageBlue(source, x, y));
      imageSetPixel(result, x, y, out.red, out.green, out.blue);
    }
  }
  return result;
}

Image *quantUniformRgb(const Image *source) {
  return mapPixels(source, [](unsigned char r, unsigned char g, unsigned char b) {
    return Rgb{static_cast<unsigned char>(r & 0xE0), static_cast<unsigned char>(g & 0xE0),
               static_cast<unsigned char>(b & 0xC0)};
  });
}

Image *quantUniformYcc(const Image *source) {
  // Every byte is a packed value, so decoding all 256 once up front gives
  // exactly what the decoders would give pixel by pixel.
  Rgb decoded[256];
  for (int p = 0; p < 256; ++p) {
    const unsigned char packed = static_cast<unsigned char>(p);
    decoded[p] = Rgb{yccPackedToRed(packed), yccPackedToGreen(packed), yccPackedToBlue(packed)};
  }
  const YccProducts &products = yccProducts();
  return mapPixels(source, [&](unsigned char r, unsigned char g, unsigned char b) {
    return decoded[yccFastPack(products, r, g, b)];
  });
}

Image *quantYccRoundTrip(const Image *source) {
  const YccProducts &p = yccProducts();
  return mapPixels(source, [&p](unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char y = yccFastY(p, r, g, b);
    const unsigned char cb = yccFastCb(p, r, g, b);
    const unsigned char cr = yccFastCr(p, r, g, b);
    return Rgb{yccFastRed(p, y, cr, cb), yccFastGreen(p, y, cr, cb), yccFastBlue(p, y, cr, cb)};
  });
}
