#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/pixel_copy.h"

namespace {

// Every count around the 16-pixel blocks, at every misalignment of the
// interleaved bytes, against the plain byte-by-byte rule.
TEST(PixelCopy, SplitAndJoinEqualThePlainLoopsForEveryCountAndOffset) {
  std::mt19937 random(7);
  for (size_t count = 0; count <= 70; ++count) {
    for (size_t offset = 0; offset < 4; ++offset) {
      std::vector<unsigned char> bytes(offset + 3 * count + 5);
      for (unsigned char &b : bytes) b = static_cast<unsigned char>(random());
      const unsigned char *in = bytes.data() + offset;

      std::vector<unsigned char> red(count + 2, 0xAA), green(count + 2, 0xAA),
          blue(count + 2, 0xAA);
      imageSplitPixels(in, count, red.data() + 1, green.data() + 1, blue.data() + 1);
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(red[i + 1], in[3 * i]) << count << " " << offset << " " << i;
        ASSERT_EQ(green[i + 1], in[3 * i + 1]) << count << " " << offset << " " << i;
        ASSERT_EQ(blue[i + 1], in[3 * i + 2]) << count << " " << offset << " " << i;
      }
      // Nothing outside the planes' ranges is touched.
      for (auto *plane : {&red, &green, &blue}) {
        EXPECT_EQ(plane->front(), 0xAA);
        EXPECT_EQ(plane->back(), 0xAA);
      }

      std::vector<unsigned char> joined(offset + 3 * count + 1, 0x55);
      imageJoinPixels(red.data() + 1, green.data() + 1, blue.data() + 1, count,
                      joined.data() + offset);
      for (size_t i = 0; i < 3 * count; ++i)
        ASSERT_EQ(joined[offset + i], in[i]) << count << " " << offset << " " << i;
      for (size_t i = 0; i < offset; ++i) EXPECT_EQ(joined[i], 0x55);
      EXPECT_EQ(joined.back(), 0x55);
    }
  }
}

}  // namespace
