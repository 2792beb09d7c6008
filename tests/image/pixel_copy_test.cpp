/*
 * Checks that splitting interleaved three-byte pixels into red, green and blue planes, and joining
 * them back, gives the byte-by-byte result on every copy path. The fixture is parameterized by
 * path and skips any path that imagePixelCopyHas reports absent, so only the paths this processor
 * runs are tested. The sweep compares values and also checks guard bytes around each buffer, so a
 * path that writes one byte too far fails. A last test checks that the default entry points
 * round-trip a large buffer.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/pixel_copy.h"

namespace {

class PixelCopy : public testing::TestWithParam<PixelCopyPath> {
 protected:
  void SetUp() override {
    // Skipping rather than failing lets the suite pass on a processor without the wider
    // instructions, while still testing the plain path.
    if (!imagePixelCopyHas(GetParam())) GTEST_SKIP() << "not on this processor";
  }
};

// Gives each instance a readable suffix in test names; the return after the switch covers a value
// outside the three listed ones.
std::string pathName(const testing::TestParamInfo<PixelCopyPath> &info) {
  switch (info.param) {
    case PixelCopyPath::Plain: return "Plain";
    case PixelCopyPath::Ssse3: return "Ssse3";
    case PixelCopyPath::Avx512: return "Avx512";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryPath, PixelCopy,
                         testing::Values(PixelCopyPath::Plain, PixelCopyPath::Ssse3,
                                         PixelCopyPath::Avx512),
                         pathName);

// Every count around the 16- and 64-pixel blocks, at every misalignment of
// the interleaved bytes, against the plain byte-by-byte rule.
TEST_P(PixelCopy, SplitAndJoinEqualThePlainRuleForEveryCountAndOffset) {
  const PixelCopyPath path = GetParam();
  std::mt19937 random(7);
  for (size_t count = 0; count <= 200; ++count) {
    for (size_t offset = 0; offset < 4; ++offset) {
      // The pixel data starts `offset` bytes in, so the paths see every alignment modulo 4; the 5
      // extra random bytes give room past the last pixel.
      std::vector<unsigned char> bytes(offset + 3 * count + 5);
      for (unsigned char &b : bytes) b = static_cast<unsigned char>(random());
      const unsigned char *in = bytes.data() + offset;

      // Each plane has one 0xAA guard byte on each side and is written from index 1, so a write
      // one byte before or after its range changes front() or back().
      std::vector<unsigned char> red(count + 2, 0xAA), green(count + 2, 0xAA),
          blue(count + 2, 0xAA);
      imageSplitPixelsWith(path, in, count, red.data() + 1, green.data() + 1, blue.data() + 1);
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

      // Layout for count 2 and offset 3: bytes 0-2 are 0x55 lead guards, 3-8 receive the six
      // joined bytes, and byte 9 is the trailing guard.
      std::vector<unsigned char> joined(offset + 3 * count + 1, 0x55);
      imageJoinPixelsWith(path, red.data() + 1, green.data() + 1, blue.data() + 1, count,
                      joined.data() + offset);
      for (size_t i = 0; i < 3 * count; ++i)
        ASSERT_EQ(joined[offset + i], in[i]) << count << " " << offset << " " << i;
      for (size_t i = 0; i < offset; ++i) EXPECT_EQ(joined[i], 0x55);
      EXPECT_EQ(joined.back(), 0x55);
    }
  }
}

// The calls the reader and writer use take the widest path.
TEST(PixelCopyWidest, SplitAndJoinRoundTrip) {
  // 1000 pixels cover fifteen 64-pixel blocks with 40 left over, which is two 16-pixel blocks plus
  // 8, so every stage of a wide path runs.
  std::vector<unsigned char> bytes(3 * 1000);
  std::mt19937 random(9);
  for (unsigned char &b : bytes) b = static_cast<unsigned char>(random());
  std::vector<unsigned char> red(1000), green(1000), blue(1000), joined(bytes.size());
  imageSplitPixels(bytes.data(), 1000, red.data(), green.data(), blue.data());
  // Pixel i's red is byte 3*i and its blue is byte 3*i+2: 3*999 = 2997 and 3*500+2 = 1502.
  EXPECT_EQ(red[999], bytes[2997]);
  EXPECT_EQ(blue[500], bytes[1502]);
  imageJoinPixels(red.data(), green.data(), blue.data(), 1000, joined.data());
  EXPECT_EQ(joined, bytes);
}

}  // namespace
