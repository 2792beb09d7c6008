/*
 * Tests the Image module in both builds: creation at non-positive, oversized and ordinary sizes,
 * row-major pixel planes, the low-byte storing of imageSetPixel, and destroying null. For a
 * non-positive size IMAGE_LUMIVEX_BUILD gives an empty image with no planes or table, while the
 * other build gives null. Only the Lumivex build has the colour table tests, which attach a table
 * by hand and check the accessors and the freeing of full, missing and half-built tables.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Size {
  int32_t width, height;
};

class NonPositiveSize : public testing::TestWithParam<Size> {};

TEST_P(NonPositiveSize, GivesEmptyImageInLumivexAndNullInTervik) {
  Image *image = imageCreate(GetParam().width, GetParam().height);
#ifdef IMAGE_LUMIVEX_BUILD
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(imageWidth(image), 0);
  EXPECT_EQ(imageHeight(image), 0);
  EXPECT_EQ(imageRedPlane(image), nullptr);
  EXPECT_EQ(imageGreenPlane(image), nullptr);
  EXPECT_EQ(imageBluePlane(image), nullptr);
  EXPECT_EQ(imageColorTable(image), nullptr);
#else
  EXPECT_EQ(image, nullptr);
#endif
  imageDestroy(image);
}

// Each case has at least one dimension zero or negative, down to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Sizes, NonPositiveSize,
                         testing::Values(Size{0, 5}, Size{5, 0}, Size{-3, 4}, Size{0, 0},
                                         Size{4, INT32_MIN}));

// 65536 x 65536 is 2^32 pixels, one past the 32-bit range, and INT32_MAX x 2 overflows too; both
// give null.
TEST(ImageCreate, RefusesPixelCountsBeyond32Bits) {
  EXPECT_EQ(imageCreate(65536, 65536), nullptr);
  EXPECT_EQ(imageCreate(INT32_MAX, 2), nullptr);
}

TEST(ImageCreate, KeepsWidthAndHeightApart) {
  Image *image = imageCreate(4, 3);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(imageWidth(image), 4);
  EXPECT_EQ(imageHeight(image), 3);
  imageDestroy(image);
}

// A pixel's index is y * width + x: in a 3-wide image (2, 1) is 1 * 3 + 2 = 5 and (0, 1) is 3.
TEST(ImagePixels, AreRowMajorWithRowZeroFirst) {
  Image *image = imageCreate(3, 2);
  ASSERT_NE(image, nullptr);
  // The planes are zeroed first so that the unset pixel (1, 1) can be checked as 0.
  std::memset(imageRedPlane(image), 0, 6);
  std::memset(imageGreenPlane(image), 0, 6);
  std::memset(imageBluePlane(image), 0, 6);
  imageSetPixel(image, 2, 1, 255, 0, 128);
  imageSetPixel(image, 0, 1, 7, 8, 9);
  EXPECT_EQ(imageRed(image, 2, 1), 255);
  EXPECT_EQ(imageGreen(image, 2, 1), 0);
  EXPECT_EQ(imageBlue(image, 2, 1), 128);
  EXPECT_EQ(imageRedPlane(image)[5], 255);
  EXPECT_EQ(imageBluePlane(image)[5], 128);
  EXPECT_EQ(imageRedPlane(image)[3], 7);
  EXPECT_EQ(imageGreenPlane(image)[3], 8);
  EXPECT_EQ(imageBluePlane(image)[3], 9);
  EXPECT_EQ(imageRed(image, 1, 1), 0);
  imageDestroy(image);
}

TEST(ImageSetPixel, StoresWiderValuesAsTheirLowByte) {
  Image *image = imageCreate(1, 1);
  ASSERT_NE(image, nullptr);
  // Converting to unsigned char keeps the low byte: -1 becomes 255 and 256 becomes 0.
  const int minusOne = -1, twoFiftySix = 256, three = 3;
  imageSetPixel(image, 0, 0, static_cast<unsigned char>(minusOne),
                static_cast<unsigned char>(twoFiftySix), static_cast<unsigned char>(three));
  EXPECT_EQ(imageRed(image, 0, 0), 255);
  EXPECT_EQ(imageGreen(image, 0, 0), 0);
  EXPECT_EQ(imageBlue(image, 0, 0), 3);
  imageDestroy(image);
}

TEST(ImageDestroy, AcceptsNull) { imageDestroy(nullptr); }

#ifdef IMAGE_LUMIVEX_BUILD

// Attaches a small table the way the histogram builders do.
void attachTable(Image *image, int32_t n) {
  // calloc zeroes every part, so any field not set here starts as zero or null.
  ColorTable *table = static_cast<ColorTable *>(std::calloc(1, sizeof(ColorTable)));
  table->colors = static_cast<unsigned char *>(std::calloc(3 * n, 1));
  table->counts = static_cast<int32_t *>(std::calloc(n, sizeof(int32_t)));
  table->order = static_cast<int32_t *>(std::calloc(n, sizeof(int32_t)));
  table->numColors = n;
  image->table = table;
}

TEST(ColorTable, AccessorsReachTheTableInPlace) {
  Image *image = imageCreate(2, 2);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(imageColorTable(image), nullptr);
  attachTable(image, 3);
  ASSERT_NE(imageColorTable(image), nullptr);
  EXPECT_EQ(*imageColorCountRef(image), 3);
  *imageColorCountRef(image) = 2;
  imageTableColors(image)[5] = 42;
  imageTableCounts(image)[1] = 9;
  imageTableOrder(image)[2] = 1;
  *imageTableSpare(image) = 0;
  EXPECT_EQ(imageColorTable(image)->numColors, 2);
  EXPECT_EQ(imageColorTable(image)->colors[5], 42);
  EXPECT_EQ(imageColorTable(image)->counts[1], 9);
  EXPECT_EQ(imageColorTable(image)->order[2], 1);
  imageDestroy(image);  // releases the table too (the leak checker would say otherwise)
}

// Freeing is repeatable: no table, a null image or a second free all leave the table null.
TEST(ColorTable, FreeingTwiceOrWithoutTableDoesNothing) {
  Image *image = imageCreate(1, 1);
  ASSERT_NE(image, nullptr);
  imageFreeColorTable(image);
  imageFreeColorTable(nullptr);
  attachTable(image, 1);
  imageFreeColorTable(image);
  EXPECT_EQ(imageColorTable(image), nullptr);
  imageFreeColorTable(image);
  EXPECT_EQ(imageColorTable(image), nullptr);
  imageDestroy(image);
}

TEST(ColorTable, PartlyBuiltTableIsFreed) {
  Image *image = imageCreate(1, 1);
  ASSERT_NE(image, nullptr);
  attachTable(image, 1);
  // counts and order are released and set to null, so imageDestroy meets a table with only colors
  // left.
  std::free(image->table->counts);
  std::free(image->table->order);
  image->table->counts = nullptr;
  image->table->order = nullptr;
  imageDestroy(image);
}

#endif

}  // namespace
