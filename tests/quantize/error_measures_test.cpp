// The error measures: worked examples, sizes that differ, symmetry, and the
// exact order of the sum checked against a plain scan on many pixels.
#include "quantize/error_measures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "error_test_images.h"
#include "quantize/ycc.h"

namespace {

using Measure = double (*)(const Image *, const Image *);

// Rounds to two decimals through printf formatting, so a result can be checked against its printed
// value without demanding every bit.
std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

ImagePtr randomImage(int32_t width, int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  return makeImage(width, height, [&](int32_t, int32_t) {
    // Each channel takes the low byte of its own mt19937 draw, in makeImage's pixel order, so one
    // seed and size rebuild the same image.
    return Rgb{static_cast<unsigned char>(random()), static_cast<unsigned char>(random()),
               static_cast<unsigned char>(random())};
  });
}

// The first image of the worked example and the second: two pixels each.
ImagePtr workedFirst() {
  return makeImage(2, 1, [](int32_t x, int32_t) {
    return x == 0 ? Rgb{200, 100, 50} : Rgb{0, 0, 255};
  });
}
ImagePtr workedSecond() {
  return makeImage(2, 1, [](int32_t x, int32_t) {
    return x == 0 ? Rgb{192, 96, 0} : Rgb{0, 0, 192};
  });
}

TEST(ErrorMeasuresTest, WorkedExampleInYcc) {
  // Compared exactly: the YCC measure must land on the very double written as 11.7.
  EXPECT_EQ(quantErrorYcc(workedFirst().get(), workedSecond().get()), 11.7);
}

TEST(ErrorMeasuresTest, WorkedExampleInRgb) {
  const double result = quantErrorRgb(workedFirst().get(), workedSecond().get());
  double sum = 0.0;
  // Per-channel differences of the worked pair: |200 - 192| = 8, |100 - 96| = 4, |50 - 0| = 50,
  // then 0, 0 and |255 - 192| = 63, added in scan order; 125 * 0.3333 / 2 = 20.83125.
  for (const int difference : {8, 4, 50, 0, 0, 63}) {
    sum += 0.3333 * difference;
  }
  EXPECT_EQ(result, sum / 2);
  EXPECT_EQ(twoDecimals(result), "20.83");
}

TEST(ErrorMeasuresTest, GreysThatTruncateAlikeGiveZeroInYcc) {
  ImagePtr four = filledImage(1, 1, {4, 4, 4});
  ImagePtr three = filledImage(1, 1, {3, 3, 3});
  // Both greys are expected to give equal YCC values, so only the RGB measure sees the difference
  // of 1 in each channel.
  EXPECT_EQ(quantErrorYcc(four.get(), three.get()), 0.0);
  const double rgb = quantErrorRgb(four.get(), three.get());
  // Three terms of 0.3333 summed left to right come to 0.9999.
  EXPECT_EQ(rgb, (0.3333 + 0.3333) + 0.3333);
  EXPECT_NE(rgb, 1.0) << "the weight is 0.3333, not a third";
}

TEST(ErrorMeasuresTest, WhiteAgainstBlack) {
  ImagePtr white = filledImage(1, 1, {255, 255, 255});
  ImagePtr black = filledImage(1, 1, {0, 0, 0});
  EXPECT_EQ(quantErrorYcc(white.get(), black.get()), 153.0);
  // Each channel adds 255 * 0.3333 = 84.9915, so the sum is 254.9745 and prints as 254.97.
  EXPECT_EQ(twoDecimals(quantErrorRgb(white.get(), black.get())), "254.97");
}

class EqualImagesTest : public ::testing::TestWithParam<Measure> {};

TEST_P(EqualImagesTest, GiveZero) {
  ImagePtr photo = samplePhoto();
  ASSERT_NE(photo, nullptr);
  // Zero is expected for an image against itself, for two images built alike from seed 5, and for
  // a single pixel against itself.
  EXPECT_EQ(GetParam()(photo.get(), photo.get()), 0.0);
  ImagePtr a = randomImage(37, 23, 5);
  ImagePtr b = randomImage(37, 23, 5);
  EXPECT_EQ(GetParam()(a.get(), b.get()), 0.0);
  ImagePtr one = filledImage(1, 1, {9, 8, 7});
  EXPECT_EQ(GetParam()(one.get(), one.get()), 0.0);
}

TEST_P(EqualImagesTest, TwoImagesWithoutPixelsGiveZero) {
  ImagePtr first(imageCreate(0, 0));
  ImagePtr second(imageCreate(0, 0));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // A sum over no pixels divided by its pixel count would be 0 / 0, which in double arithmetic is
  // NaN; the measures are expected to give 0.0 instead.
  EXPECT_EQ(GetParam()(first.get(), second.get()), 0.0);
}

INSTANTIATE_TEST_SUITE_P(BothMeasures, EqualImagesTest,
                         ::testing::Values(quantErrorYcc, quantErrorRgb),
                         [](const auto &info) { return info.index == 0 ? "Ycc" : "Rgb"; });

struct SizesCase {
  int32_t firstWidth, firstHeight, secondWidth, secondHeight;
};

class DifferentSizesTest : public ::testing::TestWithParam<SizesCase> {};

TEST_P(DifferentSizesTest, GiveMinusOneInBothMeasuresAndOrders) {
  const SizesCase &c = GetParam();
  ImagePtr first = filledImage(c.firstWidth, c.firstHeight, {1, 2, 3});
  ImagePtr second = filledImage(c.secondWidth, c.secondHeight, {1, 2, 3});
  // Widths and heights are compared, not pixel counts: 2 x 1 against 1 x 2 must still give -1, in
  // either argument order.
  EXPECT_EQ(quantErrorYcc(first.get(), second.get()), -1.0);
  EXPECT_EQ(quantErrorYcc(second.get(), first.get()), -1.0);
  EXPECT_EQ(quantErrorRgb(first.get(), second.get()), -1.0);
  EXPECT_EQ(quantErrorRgb(second.get(), first.get()), -1.0);
}

// The last case sets an empty image against a one-pixel image, which counts as a size mismatch
// too.
INSTANTIATE_TEST_SUITE_P(Sizes, DifferentSizesTest,
                         ::testing::Values(SizesCase{2, 1, 1, 2},  // same pixel count
                                           SizesCase{3, 4, 5, 4}, SizesCase{3, 4, 3, 5},
                                           SizesCase{0, 0, 1, 1}));

// Plain scans in the defined order: row by row from the bottom, columns left
// to right, the three terms of a pixel in table order, one double sum.
double plainYcc(const Image *a, const Image *b) {
  double sum = 0.0;
  for (int32_t y = 0; y < imageHeight(a); ++y) {
    for (int32_t x = 0; x < imageWidth(a); ++x) {
      const unsigned char ra = imageRed(a, x, y), ga = imageGreen(a, x, y), ba = imageBlue(a, x, y);
      const unsigned char rb = imageRed(b, x, y), gb = imageGreen(b, x, y), bb = imageBlue(b, x, y);
      // Each term is rounded into the running sum as it comes, so the result depends on this exact
      // order of additions.
      sum = sum + 0.6 * std::abs(rgbToY(ra, ga, ba) - rgbToY(rb, gb, bb));
      sum = sum + 0.2 * std::abs(rgbToCr(ra, ga, ba) - rgbToCr(rb, gb, bb));
      sum = sum + 0.2 * std::abs(rgbToCb(ra, ga, ba) - rgbToCb(rb, gb, bb));
    }
  }
  // The pixel count is an int product, converted to double for the division.
  return sum / (imageWidth(a) * imageHeight(a));
}

// The same terms summed channel by channel: an order the measure must not use.
double channelByChannelYcc(const Image *a, const Image *b) {
  // Three separate sums hold the same terms, so only the rounding differs from plainYcc.
  double sums[3] = {0.0, 0.0, 0.0};
  for (int32_t y = 0; y < imageHeight(a); ++y) {
    for (int32_t x = 0; x < imageWidth(a); ++x) {
      const unsigned char ra = imageRed(a, x, y), ga = imageGreen(a, x, y), ba = imageBlue(a, x, y);
      const unsigned char rb = imageRed(b, x, y), gb = imageGreen(b, x, y), bb = imageBlue(b, x, y);
      sums[0] += 0.6 * std::abs(rgbToY(ra, ga, ba) - rgbToY(rb, gb, bb));
      sums[1] += 0.2 * std::abs(rgbToCr(ra, ga, ba) - rgbToCr(rb, gb, bb));
      sums[2] += 0.2 * std::abs(rgbToCb(ra, ga, ba) - rgbToCb(rb, gb, bb));
    }
  }
  return ((sums[0] + sums[1]) + sums[2]) / (imageWidth(a) * imageHeight(a));
}

double plainRgb(const Image *a, const Image *b) {
  double sum = 0.0;
  for (int32_t y = 0; y < imageHeight(a); ++y) {
    for (int32_t x = 0; x < imageWidth(a); ++x) {
      // The same weight of 0.3333 as in the worked example, added term by term in scan order.
      sum = sum + 0.3333 * std::abs(imageRed(a, x, y) - imageRed(b, x, y));
      sum = sum + 0.3333 * std::abs(imageGreen(a, x, y) - imageGreen(b, x, y));
      sum = sum + 0.3333 * std::abs(imageBlue(a, x, y) - imageBlue(b, x, y));
    }
  }
  return sum / (imageWidth(a) * imageHeight(a));
}

TEST(ErrorMeasuresTest, SumFollowsTheScanOrderToTheLastBit) {
  // Twenty pairs of 61 x 47 images, 2867 pixels each, with the second seed offset by 1000 so the
  // pair differs; both measures must match the plain scans exactly.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    ImagePtr a = randomImage(61, 47, seed);
    ImagePtr b = randomImage(61, 47, seed + 1000);
    EXPECT_EQ(quantErrorYcc(a.get(), b.get()), plainYcc(a.get(), b.get()));
    EXPECT_EQ(quantErrorRgb(a.get(), b.get()), plainRgb(a.get(), b.get()));
  }
  // The check has teeth: on this pair another order of the same terms
  // already lands on a different double.
  ImagePtr a = randomImage(61, 47, 1);
  ImagePtr b = randomImage(61, 47, 1001);
  EXPECT_NE(channelByChannelYcc(a.get(), b.get()), plainYcc(a.get(), b.get()));
}

// The photograph against a darkened copy of itself.
TEST(ErrorMeasuresTest, PhotographAgainstAnAlteredCopy) {
  ImagePtr photo = samplePhoto();
  ASSERT_NE(photo, nullptr);
  const Image *source = photo.get();
  ImagePtr darker = makeImage(imageWidth(source), imageHeight(source), [&](int32_t x, int32_t y) {
    // Red is scaled by 3/4 with integer division (255 becomes 191), green keeps only its top three
    // bits (0x7F becomes 0x60), and blue has bits 0, 2 and 4 flipped by 0x15, which can raise it.
    return Rgb{static_cast<unsigned char>(imageRed(source, x, y) * 3 / 4),
               static_cast<unsigned char>(imageGreen(source, x, y) & 0xE0),
               static_cast<unsigned char>(imageBlue(source, x, y) ^ 0x15)};
  });
  const double ycc = quantErrorYcc(source, darker.get());
  // A positive error shows the altered copy really differs before the exact comparisons.
  EXPECT_GT(ycc, 0.0);
  EXPECT_EQ(ycc, plainYcc(source, darker.get()));
  EXPECT_EQ(quantErrorRgb(source, darker.get()), plainRgb(source, darker.get()));
}

TEST(ErrorMeasuresTest, ExchangingTheImagesGivesTheSameBits) {
  struct Pair {
    ImagePtr first, second;
  };
  // Owning pointers initialised from the temporaries, freed when the array leaves scope.
  Pair pairs[] = {{workedFirst(), workedSecond()},
                  {randomImage(64, 64, 7), randomImage(64, 64, 8)},
                  {filledImage(3, 9, {255, 0, 0}), filledImage(3, 9, {0, 0, 255})}};
  for (const Pair &p : pairs) {
    // Each term is an absolute difference and exchanging the images keeps the same order of
    // additions, so the bits must agree.
    EXPECT_EQ(quantErrorYcc(p.first.get(), p.second.get()),
              quantErrorYcc(p.second.get(), p.first.get()));
    EXPECT_EQ(quantErrorRgb(p.first.get(), p.second.get()),
              quantErrorRgb(p.second.get(), p.first.get()));
  }
}

}  // namespace
