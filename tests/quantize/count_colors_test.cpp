// The distinct-colour count: worked cases, colours that differ in one
// channel, orders of the same colours, the photograph against a plain set,
// failures of the table and the table's largest size.
#include "quantize/count_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <vector>

#include "error_test_images.h"
#include "quantize/allocator.h"
#include "hash_test_support.h"

namespace {

struct OneColorCase {
  int32_t width;
  int32_t height;
  Rgb color;
};

class CountOneColorTest : public ::testing::TestWithParam<OneColorCase> {};

TEST_P(CountOneColorTest, CountsOne) {
  const OneColorCase &c = GetParam();
  ImagePtr image = filledImage(c.width, c.height, c.color);
  // However many pixels share it, one colour is one key, so 1 is expected for anything from 1 to
  // 4096 pixels.
  EXPECT_EQ(quantCountColors(image.get()), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CountOneColorTest,
                         ::testing::Values(OneColorCase{1, 1, {10, 20, 30}},
                                           OneColorCase{5, 3, {0, 0, 0}},
                                           OneColorCase{64, 64, {255, 255, 255}},
                                           OneColorCase{1, 200, {128, 0, 255}}));

TEST(CountColorsTest, ImageWithoutPixelsCountsZero) {
  ImagePtr empty(imageCreate(0, 0));
  // Asserted first so the count is never called on a null image; a 0 x 0 image has no pixels to
  // insert and must give 0.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(quantCountColors(empty.get()), 0);
}

TEST(CountColorsTest, RepeatedColourCountsOnce) {
  // Read row by row through y * 2 + x: the first pixel of each row is {10, 20, 30}, so four pixels
  // hold three colours.
  const Rgb pixels[] = {{10, 20, 30}, {40, 50, 60}, {10, 20, 30}, {70, 80, 90}};
  ImagePtr image = makeImage(2, 2, [&](int32_t x, int32_t y) { return pixels[y * 2 + x]; });
  EXPECT_EQ(quantCountColors(image.get()), 3);
}

struct PairCase {
  Rgb first;
  Rgb second;
};

class CountPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(CountPairTest, DifferentColoursCountTwo) {
  const PairCase &c = GetParam();
  // Only the middle pixel of the 3 x 1 row takes the second colour, so the count reaches 2 only if
  // the key tells the two colours apart.
  ImagePtr image = makeImage(3, 1, [&](int32_t x, int32_t) { return x == 1 ? c.second : c.first; });
  EXPECT_EQ(quantCountColors(image.get()), 2);
}

INSTANTIATE_TEST_SUITE_P(OneChannelApart, CountPairTest,
                         ::testing::Values(PairCase{{10, 20, 30}, {10, 20, 31}},
                                           PairCase{{10, 20, 30}, {11, 20, 30}},
                                           PairCase{{10, 20, 30}, {10, 21, 30}},
                                           // zero bytes in the colour must not cut the key short
                                           PairCase{{0, 0, 0}, {0, 0, 1}},
                                           PairCase{{0, 0, 0}, {1, 0, 0}},
                                           PairCase{{0, 0, 0}, {0, 1, 0}},
                                           // the same bytes in other channels, or nibbles swapped
                                           PairCase{{1, 2, 3}, {3, 2, 1}},
                                           PairCase{{0x12, 0x34, 0x56}, {0x21, 0x43, 0x65}},
                                           PairCase{{0x10, 0, 0}, {0x01, 0, 0}}));

// Red is i and green 255 - i, each one-to-one for i in 0 to 255, so up to 256 colours are all
// different; beyond that the casts wrap and colours repeat.
std::vector<Rgb> distinctColours(int n) {
  std::vector<Rgb> colours;
  for (int i = 0; i < n; ++i) {
    colours.push_back({static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                       static_cast<unsigned char>((i * 7) % 256)});
  }
  return colours;
}

TEST(CountColorsTest, TwoHundredFiftySixColoursInAnyOrder) {
  std::vector<Rgb> colours = distinctColours(256);
  std::mt19937 random(2024);
  // The image is rebuilt on each pass from the current list, which is reversed after even passes
  // and shuffled after odd ones, so the count sees the original, reversed, shuffled and reversed
  // shuffled orders.
  for (int order = 0; order < 4; ++order) {
    SCOPED_TRACE(order);
    ImagePtr image = makeImage(16, 16, [&](int32_t x, int32_t y) { return colours[y * 16 + x]; });
    EXPECT_EQ(quantCountColors(image.get()), 256);
    order % 2 == 0 ? std::reverse(colours.begin(), colours.end())
                   : std::shuffle(colours.begin(), colours.end(), random);
  }
}

TEST(CountColorsTest, ColoursRepeatedAcrossTheImageCountOnceEach) {
  const std::vector<Rgb> colours = distinctColours(100);
  // 1073 pixels draw from 100 colours by (3x + 11y) mod 100, so colours recur across rows: (0, 0)
  // and (26, 2) both give colour 0.
  ImagePtr image =
      makeImage(37, 29, [&](int32_t x, int32_t y) { return colours[(x * 3 + y * 11) % 100]; });
  EXPECT_EQ(quantCountColors(image.get()), 100);
}

TEST(CountColorsTest, PhotographMatchesAPlainSetOfItsColours) {
  ImagePtr photo = samplePhoto();
  ASSERT_NE(photo, nullptr);
  std::unordered_set<uint32_t> seen;
  for (int32_t y = 0; y < imageHeight(photo.get()); ++y) {
    for (int32_t x = 0; x < imageWidth(photo.get()); ++x) {
      // Packing the three 8-bit channels as r << 16 | g << 8 | b is one-to-one, so the set's size
      // is the exact number of distinct colours, found without the code under test.
      seen.insert(uint32_t{imageRed(photo.get(), x, y)} << 16 |
                  uint32_t{imageGreen(photo.get(), x, y)} << 8 | imageBlue(photo.get(), x, y));
    }
  }
  ASSERT_GT(seen.size(), 10000u) << "a photograph has many colours";
  EXPECT_EQ(quantCountColors(photo.get()), static_cast<int32_t>(seen.size()));
}

int bitmapRequests = 0;

// Counts each call and refuses it, so the count has to carry on without the memory it asked for.
void *refuseBitmap(size_t, size_t) {
  ++bitmapRequests;
  return nullptr;
}

TEST(CountColorsTest, WithoutTheBitmapThePhotographCountsTheSame) {
  ImagePtr photo = samplePhoto();
  ASSERT_NE(photo, nullptr);
  const int32_t withBitmap = quantCountColors(photo.get());
  bitmapRequests = 0;
  const QuantAllocator previous = quantSetAllocator(refuseBitmap);
  const int32_t withoutBitmap = quantCountColors(photo.get());
  // Restored before the checks so that later tests get the previous allocator back.
  quantSetAllocator(previous);
  // Exactly one request reaches the refusing allocator, and the answer must equal the one counted
  // with memory available.
  EXPECT_EQ(bitmapRequests, 1);
  EXPECT_EQ(withoutBitmap, withBitmap);
}

TEST(CountColorsTest, NoTableCountsZero) {
  ImagePtr image = filledImage(4, 4, {1, 2, 3});
  FailingAllocations failing({0});  // the table's record
  // With the first request refused no table exists, and the count reports 0 rather than any pixel
  // total.
  EXPECT_EQ(quantCountColors(image.get()), 0);
}

// Requests 0-2 make the table; then one per new key copy.
TEST(CountColorsTest, PixelWhoseInsertFailsAddsNothing) {
  const Rgb a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3};
  // std::array{a, b, c}[x] picks each pixel's colour; request 3 then copies a's key, 4 b's and 5
  // c's.
  ImagePtr once = makeImage(3, 1, [&](int32_t x, int32_t) { return std::array{a, b, c}[x]; });
  {
    FailingAllocations failing({4});  // the copy of b
    EXPECT_EQ(quantCountColors(once.get()), 2);
  }
  // Here request 5 copies b's key from its second pixel and 6 copies c's, so all three colours
  // count.
  ImagePtr twice = makeImage(4, 1, [&](int32_t x, int32_t) { return std::array{a, b, b, c}[x]; });
  {
    FailingAllocations failing({4});  // b's first pixel fails, its second goes in
    EXPECT_EQ(quantCountColors(twice.get()), 3);
  }
}

TEST(CountColorsTest, CountStopsAtTheLargestTable) {
  const int32_t kSide = 1449;  // 2099601 pixels, every one a new colour
  ImagePtr image = makeImage(kSide, kSide, [](int32_t x, int32_t y) {
    // n runs from 0 to 2099600, below 2^24, so its three low bytes make every pixel a different
    // colour.
    const uint32_t n = static_cast<uint32_t>(y * kSide + x);
    return Rgb{static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8),
               static_cast<unsigned char>(n)};
  });
  // 2099601 pixels exceed the largest table of 2097143 entries by 2458, so the count is expected
  // to stop at the table size.
  EXPECT_EQ(quantCountColors(image.get()), 2097143);
}

}  // namespace
