/*
 * Tests the colour reducer: the per-pixel and whole-plane Y/Cr/Cb conversion against the formulas
 * written out plainly, the grouping and mode passes on hand-made counts, and reduceImage against a
 * reference rebuilt from those public steps. The reference walks the steps in reduceImage's order:
 * count each channel's levels, group all levels 0..255 in ascending order, pick each group's mode,
 * then rebuild every pixel from its representatives. The vector tests run each processor path that
 * reducerAllowVectors grants and skip the others.
 */
#include "reducer/reduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/ppm.h"
#include "reducer/vector_paths.h"
#include "reducer/ycrcb.h"

namespace {

// The conversions written out plainly, formula by formula, as the reference
// for the reducer's tabulated arithmetic.
unsigned char plainByte(double v) { return static_cast<unsigned char>(static_cast<int>(v) & 0xFF); }
// Takes r, g, b but returns Y, Cr, Cb in that order, each truncated toward zero and then masked to
// a byte by plainByte, so a negative value wraps instead of clamping: -1.968 becomes -1 and then
// 255.
std::array<unsigned char, 3> plainYCrCb(int r, int g, int b) {
  const double y = r * 0.299 + g * 0.587 + b * 0.114;
  const double cb = r * (-0.16874) - g * 0.33126 + b * 0.5 + 128;
  const double cr = r * 0.5 - g * 0.41869 - b * 0.08131 + 128;
  return {plainByte(y), plainByte(cr), plainByte(cb)};
}
// Worked case for pure red's levels (Y 76, Cr 255, Cb 84): r = 76 + 127 * 1.402 = 254.05, giving
// 254; g = 76 + 15.14 - 90.70 = 0.45, giving 0; b = 76 - 77.97 = -1.97, giving 255 through the
// mask. That is the (254, 0, 255) that SingleColour expects.
std::array<unsigned char, 3> plainRgb(int y, int cr, int cb) {
  const double r = y + (cr - 128) * 1.402;
  const double g = y - (cb - 128) * 0.34414 - (cr - 128) * 0.71414;
  const double b = y + (cb - 128) * 1.772;
  return {plainByte(r), plainByte(g), plainByte(b)};
}

// The caller owns the returned image and must release it with imageDestroy.
Image *oneColour(int width, int height, int r, int g, int b) {
  Image *image = imageCreate(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) imageSetPixel(image, x, y, r, g, b);
  return image;
}

// Covers all 2^24 colours as one 256-pixel row per (r, g) pair; ASSERT stops at the first colour
// that differs and prints its r, g, b.
TEST(PixelToYCrCb, MatchesThePlainFormulasForEveryColour) {
  Image *image = imageCreate(256, 1);
  for (int r = 0; r < 256; r++)
    for (int g = 0; g < 256; g++) {
      for (int b = 0; b < 256; b++) imageSetPixel(image, b, 0, r, g, b);
      for (int b = 0; b < 256; b++) {
        unsigned char y, cr, cb;
        pixelToYCrCb(image, b, 0, &y, &cr, &cb);
        const auto expected = plainYCrCb(r, g, b);
        ASSERT_EQ(y, expected[0]) << r << "," << g << "," << b;
        ASSERT_EQ(cr, expected[1]) << r << "," << g << "," << b;
        ASSERT_EQ(cb, expected[2]) << r << "," << g << "," << b;
      }
    }
  imageDestroy(image);
}

// Y = 255 * 0.299 = 76.245, giving 76; Cr = 127.5 + 128 = 255.5, giving 255; Cb = -43.03 + 128 =
// 84.97, giving 84.
TEST(PixelToYCrCb, PureRedTruncatesEachChannel) {
  Image *image = oneColour(1, 1, 255, 0, 0);
  unsigned char y, cr, cb;
  pixelToYCrCb(image, 0, 0, &y, &cr, &cb);
  EXPECT_EQ(y, 76);
  EXPECT_EQ(cr, 255);
  EXPECT_EQ(cb, 84);
  imageDestroy(image);
}

struct ColourCase {
  std::array<int, 3> in, out;
};

class SingleColour : public testing::TestWithParam<ColourCase> {};

// With one colour every pixel has the same level in each channel, so that level is its group's
// mode and the output is the plain round trip. reduceImage works in place and returns the image it
// was given.
TEST_P(SingleColour, BecomesItsOwnRoundTrip) {
  const ColourCase &c = GetParam();
  for (auto [w, h] : {std::pair{1, 1}, std::pair{9, 7}}) {
    Image *image = oneColour(w, h, c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(reduceImage(image), image);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        ASSERT_EQ(imageRed(image, x, y), c.out[0]);
        ASSERT_EQ(imageGreen(image, x, y), c.out[1]);
        ASSERT_EQ(imageBlue(image, x, y), c.out[2]);
      }
    imageDestroy(image);
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, SingleColour,
                         testing::Values(ColourCase{{255, 0, 0}, {254, 0, 255}},
                                         ColourCase{{0, 255, 0}, {255, 254, 255}},
                                         ColourCase{{0, 0, 255}, {0, 0, 254}},
                                         ColourCase{{255, 255, 255}, {255, 255, 255}},
                                         ColourCase{{0, 0, 0}, {0, 0, 0}},
                                         ColourCase{{128, 128, 128}, {127, 127, 127}},
                                         ColourCase{{1, 1, 1}, {0, 0, 0}}));

// With 3 pixels the limits 3/8 and 3/4 are both 0, so every level that holds a pixel passes its
// limit and opens a group of its own. Each pixel keeps its own Y, Cr and Cb and comes back as
// plainRgb of plainYCrCb.
TEST(ReduceImage, FewerThanFourPixelsKeepTheirOwnLevels) {
  const int colours[3][3] = {{200, 30, 90}, {10, 240, 60}, {90, 90, 250}};
  Image *image = imageCreate(3, 1);
  for (int x = 0; x < 3; x++) imageSetPixel(image, x, 0, colours[x][0], colours[x][1], colours[x][2]);
  reduceImage(image);
  for (int x = 0; x < 3; x++) {
    const auto ycc = plainYCrCb(colours[x][0], colours[x][1], colours[x][2]);
    const auto rgb = plainRgb(ycc[0], ycc[1], ycc[2]);
    EXPECT_EQ(imageRed(image, x, 0), rgb[0]);
    EXPECT_EQ(imageGreen(image, x, 0), rgb[1]);
    EXPECT_EQ(imageBlue(image, x, 0), rgb[2]);
  }
  imageDestroy(image);
}

// Runs the grouping pass over one channel's counts, as the reduction does.
LevelTable groupCounts(const std::vector<std::pair<int, int>> &levelCounts, int32_t limit) {
  // Value-initialised, so every level not listed keeps a count of zero.
  LevelTable table{};
  for (auto [level, count] : levelCounts) table.entries[level].count = count;
  int32_t sum = 0;
  unsigned char label = 0;
  // Sum and label are carried from one call to the next, so the levels must go through in
  // ascending order from 0.
  for (int level = 0; level < 256; level++)
    groupLevel(&sum, limit, table.entries[level].count, &table.entries[level].level, &label, level);
  return table;
}

// Limit 80 / 8 = 10. The labels show that a level which takes the running sum past the limit
// labels itself and the sum starts again from zero: 4 + 5 = 9 at level 20 stays, 12 at 30 opens
// group 30, 20 at 40 opens 40, 8 at 50 stays, and 40 at 60 opens 60.
TEST(Grouping, WorkedExampleOfEightyPixels) {
  LevelTable t =
      groupCounts({{10, 4}, {20, 5}, {30, 3}, {40, 20}, {50, 8}, {60, 40}}, 80 / 8);
  const std::pair<int, int> labels[] = {{0, 0}, {29, 0}, {30, 30}, {39, 30},
                                        {40, 40}, {59, 40}, {60, 60}, {255, 60}};
  for (auto [level, label] : labels) EXPECT_EQ(t.entries[level].level, label) << level;
  // Each label becomes its group's most counted level: 20 for levels 0..29 (5 beats 4) and 40 for
  // levels 40..59 (20 beats 8).
  pickGroupModes(&t);
  const std::pair<int, int> modes[] = {{0, 20}, {10, 20}, {29, 20}, {30, 30}, {39, 30},
                                       {40, 40}, {50, 40}, {59, 40}, {60, 60}, {255, 60}};
  for (auto [level, mode] : modes) EXPECT_EQ(t.entries[level].level, mode) << level;
}

// A sum of 10 at level 5 equals the limit without passing it, so level 5 stays in group 0; the sum
// of 11 at level 6 opens a group.
TEST(Grouping, EqualSumDoesNotCloseAGroup) {
  LevelTable t = groupCounts({{5, 10}, {6, 1}}, 10);
  EXPECT_EQ(t.entries[5].level, 0);
  EXPECT_EQ(t.entries[6].level, 6);
}

// Level 0 passes the limit, but its own label is 0 and the sum restarts, so level 3's count of 2
// stays in the group that runs from 0 through 255.
TEST(Grouping, LevelZeroAboveTheLimitKeepsLabelZero) {
  LevelTable t = groupCounts({{0, 50}, {3, 2}}, 10);
  EXPECT_EQ(t.entries[0].level, 0);
  EXPECT_EQ(t.entries[3].level, 0);
  pickGroupModes(&t);
  EXPECT_EQ(t.entries[3].level, 0);
  EXPECT_EQ(t.entries[255].level, 0);
}

TEST(Grouping, TiedCountsPickTheLowestLevel) {
  // Levels 7, 9 and 12 reach a sum of only 9, below 20, and the 50 at level 100 opens a new group;
  // among the three tied counts of 3 the mode is the lowest level, 7.
  LevelTable t = groupCounts({{7, 3}, {9, 3}, {12, 3}, {100, 50}}, 20);
  pickGroupModes(&t);
  EXPECT_EQ(t.entries[0].level, 7);
  EXPECT_EQ(t.entries[99].level, 7);
  EXPECT_EQ(t.entries[100].level, 100);
}

TEST(Grouping, EmptyFirstGroupIsRepresentedByItsFirstLevel) {
  // With a limit of 0 and no counts the sum never passes, so all 256 levels form one group of zero
  // counts, represented by level 0.
  LevelTable t = groupCounts({}, 0);
  pickGroupModes(&t);
  for (const LevelEntry &e : t.entries) ASSERT_EQ(e.level, 0);
}

class Photo : public testing::Test {
 protected:
  Image *image = nullptr;
  void SetUp() override {
    // The reader's standard output is captured and thrown away so that it does not reach the test
    // log; SAMPLES_DIR comes from the build.
    testing::internal::CaptureStdout();
    image = imageReadPpm(SAMPLES_DIR "/astronaut.ppm");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(image, nullptr);
  }
  void TearDown() override { imageDestroy(image); }
};

// The reduction built from its public steps and the plain formulas, as the
// reference for reduceImage: each pixel's levels, the grouping and modes of
// their counts, and each pixel rebuilt from its representatives. Returns
// the expected planes (red, green, blue) and each channel's representatives.
struct Reference {
  std::vector<unsigned char> planes[3];
  std::set<int> reps[3];
};

Reference referenceReduction(const Image *image) {
  const int w = imageWidth(image), h = imageHeight(image), total = w * h;
  LevelTable tables[3] = {};
  std::vector<std::array<unsigned char, 3>> levels(total);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      auto &l = levels[x + y * w];
      l = plainYCrCb(imageRed(image, x, y), imageGreen(image, x, y), imageBlue(image, x, y));
      for (int c = 0; c < 3; c++) tables[c].entries[l[c]].count++;
    }
  // Cb gets half as many groups as Y and Cr: for 1000 pixels the limits are 125, 125 and 250.
  const int32_t limits[3] = {total / 8, total / 8, total / 4};
  int32_t sums[3] = {};
  unsigned char labels[3] = {};
  for (int level = 0; level < 256; level++)
    for (int c = 0; c < 3; c++)
      groupLevel(&sums[c], limits[c], tables[c].entries[level].count,
                 &tables[c].entries[level].level, &labels[c], level);
  for (LevelTable &t : tables) pickGroupModes(&t);

  Reference ref;
  for (auto &plane : ref.planes) plane.resize(total);
  for (int i = 0; i < total; i++) {
    const auto &l = levels[i];
    int rep[3];
    for (int c = 0; c < 3; c++) {
      // After pickGroupModes each entry's level holds its group's representative rather than the
      // group's label.
      rep[c] = tables[c].entries[l[c]].level;
      ref.reps[c].insert(rep[c]);
    }
    const auto rgb = plainRgb(rep[0], rep[1], rep[2]);
    for (int c = 0; c < 3; c++) ref.planes[c][i] = rgb[c];
  }
  return ref;
}

// reduceImage against the reference, pixel for pixel.
void expectReducedAsReference(Image *image, const Reference &ref) {
  const int total = imageWidth(image) * imageHeight(image);
  const unsigned char *planes[3] = {imageRedPlane(image), imageGreenPlane(image),
                                    imageBluePlane(image)};
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < total; i++)
      ASSERT_EQ(planes[c][i], ref.planes[c][i]) << "channel " << c << " pixel " << i;
}

// The bounds 8 * 8 * 4 give at most 256 colours; the lower bounds check that a real photo does not
// collapse into a few groups.
TEST_F(Photo, HasAtMostEightYEightCrFourCbAndTwoHundredFiftySixColours) {
  const Reference ref = referenceReduction(image);
  reduceImage(image);
  expectReducedAsReference(image, ref);
  std::set<int> colours;
  for (int i = 0; i < imageWidth(image) * imageHeight(image); i++)
    colours.insert(image->red[i] << 16 | image->green[i] << 8 | image->blue[i]);
  EXPECT_LE(ref.reps[0].size(), 8u);
  EXPECT_LE(ref.reps[1].size(), 8u);
  EXPECT_LE(ref.reps[2].size(), 4u);
  EXPECT_GE(ref.reps[0].size(), 4u);  // a real photo fills most groups
  EXPECT_LE(colours.size(), 256u);
  EXPECT_GT(colours.size(), 16u);
}

// Each vector path that the processor has, then the widest again.
class VectorPath : public testing::TestWithParam<ReducerVectors> {
 protected:
  void SetUp() override {
    // reducerAllowVectors returns the path it actually grants; any other path than the one asked
    // for means this processor lacks it.
    if (reducerAllowVectors(GetParam()) != GetParam()) GTEST_SKIP() << "not on this processor";
  }
  // Asks for the widest path again so that later tests do not stay on a narrower one.
  void TearDown() override { reducerAllowVectors(ReducerVectors::Avx512); }
};

std::string pathName(const testing::TestParamInfo<ReducerVectors> &info) {
  switch (info.param) {
    case ReducerVectors::Sse2: return "Sse2";
    case ReducerVectors::Avx2: return "Avx2";
    case ReducerVectors::Avx512: return "Avx512";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryPath, VectorPath,
                         testing::Values(ReducerVectors::Sse2, ReducerVectors::Avx2,
                                         ReducerVectors::Avx512),
                         pathName);

// Random images of many shapes (tails of every vector width, fewer than 4,
// 8 and 64 pixels, few and many levels).
TEST_P(VectorPath, ReductionEqualsTheReferenceOnRandomImages) {
  const struct {
    int width, height, levels;
  } cases[] = {{1, 1, 256},  {3, 1, 256},   {7, 1, 4},       {5, 3, 256},   {17, 9, 256},
               {31, 33, 2},  {64, 48, 16},  {250, 199, 256}, {1000, 3, 64}, {63, 1, 256},
               {65, 2, 256}, {127, 1, 256}};
  // A fixed seed of 11 gives the same images on every run.
  std::mt19937 random(11);
  for (const auto &c : cases) {
    Image *image = imageCreate(c.width, c.height);
    // For example, 4 levels give a step of 64 and values 0, 64, 128 and 192, while 256 levels use
    // every byte.
    const int step = 256 / c.levels;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++)
        imageSetPixel(image, x, y, random() % c.levels * step, random() % c.levels * step,
                      random() % c.levels * step);
    const Reference ref = referenceReduction(image);
    EXPECT_EQ(reduceImage(image), image);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    expectReducedAsReference(image, ref);
    imageDestroy(image);
  }
}

// The plane conversion of the histogram pass, every colour, in place, in
// runs whose lengths reach every tail.
TEST_P(VectorPath, PlaneConversionOfEveryColourEqualsThePlainFormulas) {
  const size_t colours = size_t{1} << 24;
  std::vector<unsigned char> red(colours), green(colours), blue(colours);
  for (size_t c = 0; c < colours; c++) {
    red[c] = static_cast<unsigned char>(c >> 16);
    green[c] = static_cast<unsigned char>(c >> 8);
    blue[c] = static_cast<unsigned char>(c);
  }
  // Run lengths cycle 1, 2, ..., 40 and back to 1, so every length from 1 to 40 occurs and reaches
  // the tail of each vector width; n cuts the last run off at the end of the planes.
  for (size_t start = 0, run = 1; start < colours; start += run, run = run % 40 + 1) {
    const size_t n = std::min(run, colours - start);
    // Converts in place: the red plane becomes Y, green becomes Cr and blue becomes Cb, as the
    // comparison below reads them.
    convertPlanesToYCrCb(&red[start], &green[start], &blue[start], n);
  }
  // Mismatches are counted rather than asserted one by one, so 50 million comparisons give a
  // single failure line.
  long mismatches = 0;
  for (size_t c = 0; c < colours; c++) {
    const auto expected = plainYCrCb(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
    mismatches += red[c] != expected[0];
    mismatches += green[c] != expected[1];
    mismatches += blue[c] != expected[2];
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
