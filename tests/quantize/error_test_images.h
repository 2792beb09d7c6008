// Small images for the tests of the error measures and the colour count:
// built from a per-pixel function, or read from the bundled photograph.
#ifndef TESTS_QUANTIZE_ERROR_TEST_IMAGES_H
#define TESTS_QUANTIZE_ERROR_TEST_IMAGES_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "image/image.h"
#include "image/ppm.h"

struct ImageDeleter {
  void operator()(Image *image) const { imageDestroy(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

using Rgb = std::array<unsigned char, 3>;

inline ImagePtr makeImage(int32_t width, int32_t height,
                          const std::function<Rgb(int32_t x, int32_t y)> &colorAt) {
  ImagePtr image(imageCreate(width, height));
  EXPECT_NE(image, nullptr);
  for (int32_t y = 0; y < imageHeight(image.get()); ++y) {
    for (int32_t x = 0; x < imageWidth(image.get()); ++x) {
      const Rgb c = colorAt(x, y);
      imageSetPixel(image.get(), x, y, c[0], c[1], c[2]);
    }
  }
  return image;
}

inline ImagePtr filledImage(int32_t width, int32_t height, Rgb color) {
  return makeImage(width, height, [color](int32_t, int32_t) { return color; });
}

// The bundled 512 x 512 photograph.
inline ImagePtr samplePhoto() {
  ImagePtr photo(imageReadPpm(LUMIVEX_SAMPLES_DIR "/astronaut.ppm"));
  EXPECT_NE(photo, nullptr) << "cannot read the sample photograph";
  return photo;
}

#endif
