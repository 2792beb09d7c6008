/*
 * Checks the Color helpers and the unit conversions. It covers clamping as seen through corScale,
 * construction, saturating add, scale and modulate, squared and plain distance, and channel
 * access. It also checks corRead reading numbers from a text stream and printing an error on a
 * short read, and the quantByteToUnit and quantUnitToByte pair. TextStream wraps a string in a
 * read-only FILE, so corRead can be fed text.
 */
#include "quantize/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "quantize/arith.h"

namespace {

bool same(Color a, Color b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::string show(Color c) {
  return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
         std::to_string(c.blue) + ")";
}

// Prints both colours on a mismatch, since a bare boolean failure would not show which channel
// differs.
#define EXPECT_COLOR(expected, actual) \
  EXPECT_TRUE(same(expected, actual)) << "got " << show(actual) << " want " << show(expected)

// The clamp is private; a channel of 1 scaled by x hands exactly x to it.
TEST(CorClamp, LimitsAndTruncationSeenThroughScale) {
  // Fractions truncate toward zero (127.99 gives 127, 0.999 gives 0). NaN and anything below zero
  // give 0, and 255 upward, including infinity, gives 255.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    unsigned char expected;
  } cases[] = {{-0.5, 0},   {0.0, 0},    {127.99, 127}, {255.0, 255},
               {255.9, 255}, {256.0, 255}, {std::nan(""), 0}, {-inf, 0},
               {inf, 255},   {1e300, 255}, {0.999, 0}};
  for (const auto &c : cases) {
    const Color scaled = corScale(c.x, Color{1, 1, 1});
    EXPECT_EQ(c.expected, scaled.red) << c.x;
    EXPECT_EQ(c.expected, scaled.blue) << c.x;
  }
}

TEST(CorCreate, KeepsBytesAndWrapsWiderValues) {
  EXPECT_COLOR((Color{255, 0, 128}), corCreate(255, 0, 128));
  // 300 converted to unsigned char wraps to 44, i.e. 300 - 256.
  const int wide = 300;
  EXPECT_COLOR((Color{44, 44, 7}),
               corCreate(static_cast<unsigned char>(wide), static_cast<unsigned char>(wide), 7));
}

TEST(CorArithmetic, AddScaleModulate) {
  // Each channel saturates: 200+100 = 300 becomes 255, while 0+255 stays 255.
  EXPECT_COLOR((Color{255, 200, 255}), corAdd(Color{200, 100, 0}, Color{100, 100, 255}));
  // 0.5*255 = 127.5 and 0.5*1 = 0.5, so truncation gives 127 and 0.
  EXPECT_COLOR((Color{127, 0, 50}), corScale(0.5, Color{255, 1, 100}));
  EXPECT_COLOR((Color{255, 200, 0}), corScale(2.0, Color{200, 100, 0}));
  EXPECT_COLOR((Color{0, 0, 0}), corScale(-1.0, Color{200, 100, 3}));
  EXPECT_COLOR((Color{0, 0, 0}), corScale(std::nan(""), Color{200, 100, 3}));
  EXPECT_COLOR((Color{255, 128, 0}),
               corModulate(1 / 255.0, Color{255, 128, 0}, Color{255, 255, 255}));
}

// All 65536 pairs are checked; for example 128*128 = 16384, and 16384/255 = 64.25, which truncates
// to 64.
TEST(CorModulate, ByInverse255IsIntegerPartOfProductOver255) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const Color ca{static_cast<unsigned char>(a), 0, 0};
      const Color cb{static_cast<unsigned char>(b), 0, 0};
      ASSERT_EQ(a * b / 255, corModulate(1 / 255.0, ca, cb).red) << a << " " << b;
    }
}

TEST(CorDistance, SquaredDistanceIsExactAndSymmetric) {
  const Color black{0, 0, 0}, white{255, 255, 255}, c{3, 4, 0};
  EXPECT_EQ(0.0, corDist2(white, white));
  // Each channel differs by 255, so the sum is 3*65025 = 195075.
  EXPECT_EQ(3.0 * 255 * 255, corDist2(black, white));
  EXPECT_EQ(corDist2(white, c), corDist2(c, white));
  // Differences of 3 and 4 give 9+16 = 25, and corDist gives its root, 5.
  EXPECT_EQ(25.0, corDist2(black, c));
  EXPECT_EQ(25.0, rgbDist2(0, 0, 0, 3, 4, 0));
  EXPECT_EQ(corDist2(Color{10, 200, 30}, Color{250, 1, 99}), rgbDist2(10, 200, 30, 250, 1, 99));
  EXPECT_EQ(5.0, corDist(black, c));
}

TEST(CorAccess, CopyAndChannels) {
  const Color c = corCopy(Color{1, 2, 3});
  EXPECT_COLOR((Color{1, 2, 3}), c);
  EXPECT_EQ(1, corRed(c));
  EXPECT_EQ(2, corGreen(c));
  EXPECT_EQ(3, corBlue(c));
}

// A stream over a string, closed with the test.
struct TextStream {
  // buffer is declared before file, so it is built first and outlives the stream; the destructor
  // closes the FILE before buffer is destroyed.
  explicit TextStream(const std::string &text)
      : buffer(text), file(fmemopen(buffer.data(), buffer.size(), "r")) {}
  ~TextStream() { std::fclose(file); }
  std::string buffer;
  std::FILE *file;
};

TEST(CorRead, ReadsColourAfterColourAcrossAnyWhiteSpace) {
  TextStream stream("300 -1 7\n1\t2  3\n\n 4\n5\n6   \n");
  testing::internal::CaptureStdout();
  const Color first = corRead(stream.file);
  const Color second = corRead(stream.file);
  const Color third = corRead(stream.file);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  // "300 -1 7" gives 44, 255 and 7: both out-of-range numbers wrap modulo 256.
  EXPECT_COLOR((Color{44, 255, 7}), first);
  EXPECT_COLOR((Color{1, 2, 3}), second);
  EXPECT_COLOR((Color{4, 5, 6}), third);
  EXPECT_EQ(EOF, std::fgetc(stream.file)) << "white space after the last number is consumed";
}

TEST(CorRead, ShortReadPrintsMessageWithTheNumbersRead) {
  TextStream stream("1 2 x");
  testing::internal::CaptureStdout();
  const Color c = corRead(stream.file);
  // The message shows the two numbers read and 0 for the one missing.
  EXPECT_EQ("***Erro em corRead (1,2,0) \n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, c.red);
  EXPECT_EQ(2, c.green);
}

TEST(CorRead, EmptyStreamPrintsMessage) {
  TextStream stream("   \n");
  testing::internal::CaptureStdout();
  corRead(stream.file);
  EXPECT_EQ("***Erro em corRead (0,0,0) \n", testing::internal::GetCapturedStdout());
}

TEST(QuantUnit, ByteToUnitAndBackGivesEveryByte) {
  EXPECT_EQ(0.0, quantByteToUnit(0));
  EXPECT_EQ(1.0, quantByteToUnit(255));
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(b, quantUnitToByte(quantByteToUnit(static_cast<unsigned char>(b)))) << b;
}

TEST(QuantUnit, UnitToByteTruncatesAndWraps) {
  const struct {
    double x;
    unsigned char expected;
  } cases[] = {{1.0, 255}, {0.5, 127}, {0.999, 254}, {1.5, 126}, {2.0, 254}, {-0.5, 129},
               {0.0, 0}};
  for (const auto &c : cases) EXPECT_EQ(c.expected, quantUnitToByte(c.x)) << c.x;
}

TEST(QuantUnit, UnitToByteOfUnconvertibleValuesIsZero) {
  // None of these fits a byte after scaling, and each gives 0.
  EXPECT_EQ(0, quantUnitToByte(std::nan("")));
  EXPECT_EQ(0, quantUnitToByte(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(0, quantUnitToByte(-1e300));
}

}  // namespace
