// Small helpers for the quantization tests: images that free themselves,
// built from pixel lists, and pixel reads as one comparable value.
#ifndef TESTS_QUANTIZE_TEST_IMAGES_H
#define TESTS_QUANTIZE_TEST_IMAGES_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "image/image.h"

struct ImageDeleter {
  void operator()(Image *image) const { imageDestroy(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

struct Pixel {
  unsigned char red, green, blue;
  bool operator==(const Pixel &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Pixel &p) {
  return out << "(" << int(p.red) << "," << int(p.green) << "," << int(p.blue) << ")";
}

// Pixels listed row by row from row 0 (the bottom row).
inline ImagePtr makeImage(int32_t width, int32_t height, const std::vector<Pixel> &pixels) {
  ImagePtr image(imageCreate(width, height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const Pixel &p = pixels[static_cast<size_t>(y) * width + x];
      imageSetPixel(image.get(), x, y, p.red, p.green, p.blue);
    }
  return image;
}

inline ImagePtr makeFilled(int32_t width, int32_t height, Pixel colour) {
  return makeImage(width, height,
                   std::vector<Pixel>(static_cast<size_t>(width) * height, colour));
}

// Random pixels over a few channel values each, so that colours repeat.
inline ImagePtr makeRandom(int32_t width, int32_t height, unsigned seed, int levels = 256) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> channel(0, levels - 1);
  const int step = 256 / levels;
  std::vector<Pixel> pixels(static_cast<size_t>(width) * height);
  for (Pixel &p : pixels)
    p = Pixel{static_cast<unsigned char>(channel(random) * step),
              static_cast<unsigned char>(channel(random) * step),
              static_cast<unsigned char>(channel(random) * step)};
  return makeImage(width, height, pixels);
}

inline Pixel pixelAt(const Image *image, int32_t x, int32_t y) {
  return Pixel{imageRed(image, x, y), imageGreen(image, x, y), imageBlue(image, x, y)};
}

inline std::vector<Pixel> allPixels(const Image *image) {
  std::vector<Pixel> pixels;
  for (int32_t y = 0; y < imageHeight(image); ++y)
    for (int32_t x = 0; x < imageWidth(image); ++x) pixels.push_back(pixelAt(image, x, y));
  return pixels;
}

#endif
