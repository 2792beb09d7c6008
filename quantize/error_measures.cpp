/*
 * Measures how far two equally sized images lie apart as the mean, over pixels, of weighted
 * absolute channel differences. meanOverPixels checks the sizes, walks every pixel in a fixed
 * order and lets a lambda add that pixel's three terms. quantErrorYcc compares the converted Y, Cr
 * and Cb bytes, and quantErrorRgb compares the raw channels.
 */
#include "quantize/error_measures.h"

#include <cstdint>

#include "quantize/ycc.h"

static const double kWeightY = 0.6;
static const double kWeightCr = 0.2;
static const double kWeightCb = 0.2;
static const double kWeightRgb = 0.3333;

static int absoluteDifference(unsigned char a, unsigned char b) { return a > b ? a - b : b - a; }

// The scan shared by both measures; addTerms(sum, first pixel, second pixel)
// returns the sum after that pixel's three terms.
template <typename AddTerms>
static double meanOverPixels(const Image *first, const Image *second, AddTerms addTerms) {
  const int32_t width = imageWidth(first);
  const int32_t height = imageHeight(first);
  // -1.0 marks differing sizes; a real mean is never negative.
  if (width != imageWidth(second) || height != imageHeight(second)) {
    return -1.0;
  }
  const int32_t pixels = width * height;
  if (pixels == 0) {
    return 0.0;  // nothing differs, and 0 / 0 would be no number at all
  }
  double sum = 0.0;
  // Row 0 first, x ascending within each row; the fixed summation order keeps the double result
  // reproducible.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      sum = addTerms(sum, imageRed(first, x, y), imageGreen(first, x, y), imageBlue(first, x, y),
                     imageRed(second, x, y), imageGreen(second, x, y), imageBlue(second, x, y));
    }
  }
  return sum / static_cast<double>(pixels);
}

double quantErrorYcc(const Image *first, const Image *second) {
  return meanOverPixels(
      first, second,
      [](double sum, unsigned char r1, unsigned char g1, unsigned char b1, unsigned char r2,
         unsigned char g2, unsigned char b2) {
        // Each channel is converted separately for both pixels before differencing; the weights
        // sum to 1.
        sum += kWeightY * absoluteDifference(rgbToY(r1, g1, b1), rgbToY(r2, g2, b2));
        sum += kWeightCr * absoluteDifference(rgbToCr(r1, g1, b1), rgbToCr(r2, g2, b2));
        sum += kWeightCb * absoluteDifference(rgbToCb(r1, g1, b1), rgbToCb(r2, g2, b2));
        return sum;
      });
}

double quantErrorRgb(const Image *first, const Image *second) {
  return meanOverPixels(first, second,
                        [](double sum, unsigned char r1, unsigned char g1, unsigned char b1,
                           unsigned char r2, unsigned char g2, unsigned char b2) {
                          // A pixel whose red differs by 3 and whose other channels match adds
                          // 0.3333 * 3 = 0.9999.
                          sum += kWeightRgb * absoluteDifference(r1, r2);
                          sum += kWeightRgb * absoluteDifference(g1, g2);
                          sum += kWeightRgb * absoluteDifference(b1, b2);
                          return sum;
                        });
}
