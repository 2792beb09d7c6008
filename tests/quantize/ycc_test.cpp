/*
 * Pins the scalar YCbCr conversions and the one-byte packing that faster tables and quantizers are
 * held to. forward gives (Y, Cb, Cr) from RGB, while back takes (Y, Cr, Cb), so tests that mix
 * them must reorder fields. unpacked runs the three packed decoders. Worked values cover the
 * cube's corners, grey levels, truncation toward zero with wrap-around both ways, and the
 * packing's bit layout.
 */
#include "quantize/ycc.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Triple {
  int a, b, c;
  bool operator==(const Triple &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Triple &t) {
  return out << "(" << t.a << "," << t.b << "," << t.c << ")";
}

Triple forward(int r, int g, int b) {
  // The fields come out as Y, Cb, Cr, not in the argument order of back.
  return {rgbToY(r, g, b), rgbToCb(r, g, b), rgbToCr(r, g, b)};
}

// Arguments Y, Cr, Cb, as the inverse functions take them.
Triple back(int y, int cr, int cb) {
  return {yccToRed(y, cr, cb), yccToGreen(y, cr, cb), yccToBlue(y, cr, cb)};
}

Triple unpacked(int packed) {
  const unsigned char p = static_cast<unsigned char>(packed);
  return {yccPackedToRed(p), yccPackedToGreen(p), yccPackedToBlue(p)};
}

TEST(RgbToYcc, CornersOfTheCube) {
  const struct {
    Triple rgb, ycbcr;
  } cases[] = {
      {{0, 0, 0}, {0, 128, 128}},       {{255, 255, 255}, {255, 128, 128}},
      {{255, 0, 0}, {76, 84, 255}},     {{0, 255, 0}, {149, 43, 21}},
      {{0, 0, 255}, {29, 255, 107}},    {{255, 255, 0}, {225, 0, 148}},
      {{0, 255, 255}, {178, 171, 0}},   {{255, 0, 255}, {105, 212, 234}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.ycbcr, forward(c.rgb.a, c.rgb.b, c.rgb.c)) << c.rgb;
}

// This list holds only with every product and sum rounded to double in the
// written order: extended precision or fused multiply-adds change it.
TEST(RgbToYcc, GreyLevelsWhoseLuminanceLosesOneStep) {
  const std::set<int> oneBelow = {
      1,   2,   4,   8,   11,  13,  16,  22,  26,  27,  32,  39,  44,  51,  52,  54,  57,
      59,  61,  64,  78,  81,  88,  91,  95,  101, 102, 104, 108, 114, 115, 118, 122, 127,
      128, 143, 149, 156, 157, 162, 169, 175, 176, 182, 183, 190, 195, 202, 203, 204, 208,
      209, 216, 223, 225, 228, 230, 235, 236, 239, 241, 244, 249, 251, 254};
  // The size check guards the list itself, so a dropped or repeated entry fails here rather than
  // as scattered grey mismatches.
  ASSERT_EQ(65u, oneBelow.size());
  for (int g = 0; g < 256; ++g) {
    const int expectedY = oneBelow.count(g) ? g - 1 : g;
    EXPECT_EQ((Triple{expectedY, 128, 128}), forward(g, g, g)) << "grey " << g;
  }
}

TEST(YccToRgb, NeutralChromaGivesGreyExactly) {
  // With both chroma at 128, the inverse returns Y on all three channels with no loss.
  for (int y = 0; y < 256; ++y) EXPECT_EQ((Triple{y, y, y}), back(y, 128, 128)) << y;
}

// Worked: -0.442 truncates to 0, and -2.844 to -2, which wraps to 254. 433.054 gives 433 - 256 =
// 177 and 480.044 gives 224, so out-of-range results wrap rather than clamp.
TEST(YccToRgb, TruncatesTowardZeroAndWrapsBothWays) {
  const struct {
    int value, expected;
    const char *what;
  } cases[] = {
      {yccToRed(29, 107, 255), 0, "red from -0.442"},
      {yccToRed(28, 106, 254), 254, "red from -2.844"},
      {yccToBlue(76, 255, 84), 255, "blue from -1.968"},
      {yccToRed(255, 255, 0), 177, "red from 433.054"},
      {yccToRed(255, 255, 200), 177, "red ignores Cb"},
      {yccToBlue(255, 0, 255), 224, "blue from 480.044"},
      {yccToBlue(255, 77, 255), 224, "blue ignores Cr"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.expected, c.value) << c.what;
  // -179.456 truncates to -179 and wraps to 77 for every Cb, since red does not read Cb.
  for (int cb = 0; cb < 256; ++cb) EXPECT_EQ(77, yccToRed(0, 0, cb)) << "from -179.456";
}

TEST(YccToRgb, PrimariesForwardAndBack) {
  const struct {
    Triple rgb, ycrcb, back;
  } cases[] = {
      {{255, 0, 0}, {76, 255, 84}, {254, 0, 255}},
      {{0, 255, 0}, {149, 21, 43}, {255, 254, 255}},
      {{0, 0, 255}, {29, 107, 255}, {0, 0, 254}},
  };
  for (const auto &c : cases) {
    const Triple f = forward(c.rgb.a, c.rgb.b, c.rgb.c);
    // forward's Cb and Cr are swapped here to compare against the (Y, Cr, Cb) column.
    EXPECT_EQ(c.ycrcb, (Triple{f.a, f.c, f.b})) << c.rgb;
    EXPECT_EQ(c.back, back(c.ycrcb.a, c.ycrcb.b, c.ycrcb.c)) << c.rgb;
  }
}

// Worked: black has Y 0 and both chroma 128, so the byte is 0 | 2<<2 | 2 = 0x0A, and decoding (0,
// 128, 128) gives black again.
TEST(YccPack, PackingTable) {
  const struct {
    Triple rgb;
    int packed;
    Triple decoded;
  } cases[] = {
      {{0, 0, 0}, 0x0A, {0, 0, 0}},           {{255, 255, 255}, 0xFA, {240, 240, 240}},
      {{128, 128, 128}, 0x7A, {112, 112, 112}}, {{255, 0, 0}, 0x47, {153, 40, 207}},
      {{0, 255, 0}, 0x90, {221, 23, 174}},     {{0, 0, 255}, 0x1D, {183, 39, 129}},
      {{100, 150, 200}, 0x89, {38, 173, 128}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.packed, yccPack(c.rgb.a, c.rgb.b, c.rgb.c)) << c.rgb;
    EXPECT_EQ(c.decoded, unpacked(c.packed)) << c.rgb;
  }
  // Byte 0x00 means both chroma fields at 0, so its decoded colour is far from grey despite Y 0.
  EXPECT_EQ((Triple{77, 135, 30}), unpacked(0x00));
  EXPECT_EQ((Triple{73, 172, 97}), unpacked(0xFF));
}

TEST(YccPack, DecodersUseLowerEdgesOfTheLevels) {
  for (int p = 0; p < 256; ++p) {
    // Lower edges: Y keeps its top four bits, and each two-bit chroma field scales by 64, which (p
    // & 0x0C) * 16 does for Cb in one step.
    const int y = p & 0xF0, cb = (p & 0x0C) * 16, cr = (p & 0x03) * 64;
    EXPECT_EQ(back(y, cr, cb), unpacked(p)) << p;
    // Low nibble 0x0A sets both chroma fields to 2, that is 128, so the decoded colour is grey.
    if ((p & 0x0F) == 0x0A) {
      EXPECT_EQ((Triple{y, y, y}), unpacked(p)) << p;
    }
    // Red ignores the Cb bits, blue the Cr bits.
    EXPECT_EQ(yccPackedToRed(p), yccPackedToRed((p & ~0x0C) | 0x04)) << p;
    EXPECT_EQ(yccPackedToBlue(p), yccPackedToBlue((p & ~0x03) | 0x02)) << p;
  }
  EXPECT_EQ(183, yccPackedToRed(0x11));
}

// The strides 5, 3 and 7 sample the cube, checking that the byte holds Y's top four bits, then
// Cb's top two, then Cr's top two.
TEST(YccPack, PackedBitsAreTopBitsOfYCbCr) {
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7) {
        const Triple f = forward(r, g, b);
        ASSERT_EQ((f.a & 0xF0) | (f.b >> 6) << 2 | (f.c >> 6), yccPack(r, g, b));
      }
}

}  // namespace
