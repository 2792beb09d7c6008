/*
 * Tests the frequency-ordered nearest-colour mapping in RGB and YCbCr. A source's histogram is
 * built and sorted into a colour table. quantFrequentRgb or quantFrequentYcc then maps every pixel
 * to the nearest of the first n order positions, and the result is a new image with no table.
 * Worked cases pin ties, the n limit, and null or empty inputs; the rest hold the fast mapping to
 * plainFrequent pixel for pixel across vector paths, many colours, a photo and failed allocations.
 * Each test that builds a table frees it afterwards, so the next histogram starts fresh.
 */
#include "quantize/nearest.h"

#include <gtest/gtest.h>

#include <set>

#include "image/ppm.h"
#include "each_vector_path.h"
#include "plain_nearest.h"
#include "quantize/allocator.h"
#include "quantize/frequency_order.h"
#include "quantize/histogram.h"
#include "table_fixtures.h"
#include "test_images.h"

namespace {

// One whole frequency-based quantization, as the front end runs it.
ImagePtr quantizeFrequent(Image *source, bool ycc, int32_t n = 256) {
  (ycc ? quantHistogramYcc : quantHistogramRgb)(source);
  // Sorting must come between the histogram and the mapping, because the quantizers take their
  // candidates through table->order, and the tie test below expects the colour seen twice at
  // position 0.
  quantSortColorTable(source, 1);
  ImagePtr result((ycc ? quantFrequentYcc : quantFrequentRgb)(source, n));
  // Freeing the table here lets the same source be quantized again with a freshly built histogram,
  // as the single-colour and repeatability tests do.
  imageFreeColorTable(source);
  return result;
}

// Each solid 3x2 image gives a one-entry table, so all six pixels must come back as that entry's
// colour. The cases give that colour for each space rather than the input itself.
TEST(QuantFrequent, SingleColourImagesInBothSpaces) {
  const struct {
    Pixel pixel, rgb, ycc;
  } cases[] = {
      {{0, 0, 255}, {0, 0, 254}, {254, 0, 251}},
      {{255, 0, 0}, {254, 0, 0}, {252, 1, 255}},
      {{255, 255, 255}, {254, 254, 254}, {254, 254, 254}},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{128, 128, 128}, {128, 128, 128}, {126, 126, 126}},
  };
  for (const auto &c : cases) {
    const ImagePtr image = makeFilled(3, 2, c.pixel);
    const ImagePtr rgb = quantizeFrequent(image.get(), false);
    const ImagePtr ycc = quantizeFrequent(image.get(), true);
    ASSERT_TRUE(rgb && ycc);
    EXPECT_EQ(std::vector<Pixel>(6, c.rgb), allPixels(rgb.get())) << "RGB of " << c.pixel;
    EXPECT_EQ(std::vector<Pixel>(6, c.ycc), allPixels(ycc.get())) << "YCbCr of " << c.pixel;
  }
}

// Pixel (1,0,0) is expected to take the same colour as the two (2,0,0) pixels. plainFrequent
// replaces its choice only on a strictly smaller distance, so a tie keeps the earlier order
// position.
TEST(QuantFrequent, EqualDistanceGoesToTheEarlierPosition) {
  const ImagePtr image = makeImage(3, 1, {{2, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  quantHistogramRgb(image.get());
  quantSortColorTable(image.get(), 1);
  const ColorTable *table = imageColorTable(image.get());
  // Two distinct pixel values must give two entries, and the colour seen twice must stand at
  // position 0 for the tie to test anything.
  ASSERT_EQ(2, table->numColors);
  const unsigned char *first = table->colors + 3 * table->order[0];
  EXPECT_EQ((Pixel{2, 0, 0}), (Pixel{first[0], first[1], first[2]}));
  const ImagePtr rgb(quantFrequentRgb(image.get(), 256));
  EXPECT_EQ(std::vector<Pixel>(3, (Pixel{2, 0, 0})), allPixels(rgb.get()));

  // quantizeFrequent builds the YCbCr table itself, so the same source serves both spaces.
  const ImagePtr ycc = quantizeFrequent(image.get(), true);
  EXPECT_EQ(std::vector<Pixel>(3, (Pixel{0, 0, 253})), allPixels(ycc.get()));
}

// A hand-made table: entry colours given, order as listed.
ImagePtr imageWithTable(const std::vector<Pixel> &pixels, const std::vector<Pixel> &colours,
                        const std::vector<int32_t> &order) {
  // Every count is 1, so frequency plays no part; the order array alone decides which entries are
  // candidates.
  ImagePtr image = makeImage(static_cast<int32_t>(pixels.size()), 1, pixels);
  ColorTable *table = attachCounts(image.get(), std::vector<int32_t>(colours.size(), 1));
  for (size_t i = 0; i < colours.size(); ++i) {
    table->colors[3 * i] = colours[i].red;
    table->colors[3 * i + 1] = colours[i].green;
    table->colors[3 * i + 2] = colours[i].blue;
    table->order[i] = order[i];
  }
  return image;
}

// Worked: with order {2,1,0}, n = 2 leaves white and grey, so the black pixel maps to grey. Any n
// of three or more lets black match itself. An n of 1, 0 or below leaves only position 0, so every
// pixel turns white, just as plainFrequent's loop never runs and chosen stays 0.
TEST(QuantFrequent, OnlyTheFirstNPositionsAreCandidates) {
  // Entry 2 (white) stands first in the order, entry 0 (black) last.
  const ImagePtr image = imageWithTable({{0, 0, 0}, {250, 250, 250}, {100, 100, 100}},
                                        {{0, 0, 0}, {100, 100, 100}, {254, 254, 254}},
                                        {2, 1, 0});
  const struct {
    int32_t n;
    std::vector<Pixel> expected;
  } cases[] = {
      {3, {{0, 0, 0}, {254, 254, 254}, {100, 100, 100}}},
      {1000, {{0, 0, 0}, {254, 254, 254}, {100, 100, 100}}},
      {2, {{100, 100, 100}, {254, 254, 254}, {100, 100, 100}}},
      {1, {{254, 254, 254}, {254, 254, 254}, {254, 254, 254}}},
      {0, {{254, 254, 254}, {254, 254, 254}, {254, 254, 254}}},
      {-5, {{254, 254, 254}, {254, 254, 254}, {254, 254, 254}}},
  };
  for (const auto &c : cases) {
    const ImagePtr result(quantFrequentRgb(image.get(), c.n));
    ASSERT_TRUE(result);
    EXPECT_EQ(c.expected, allPixels(result.get())) << "n = " << c.n;
  }
}

// With n = 0 no search happens, and position 0 holds entry 1, whose (Y, Cr, Cb) is decoded back to
// RGB for both pixels whatever they were.
TEST(QuantFrequent, NonPositiveNInYccConvertsPositionZeroBack) {
  // (Y, Cr, Cb) = (28, 106, 254) comes back as (254, 0, 251).
  const ImagePtr image = imageWithTable({{0, 0, 0}, {9, 9, 9}}, {{0, 128, 128}, {28, 106, 254}},
                                        {1, 0});
  const ImagePtr result(quantFrequentYcc(image.get(), 0));
  EXPECT_EQ(std::vector<Pixel>(2, (Pixel{254, 0, 251})), allPixels(result.get()));
}

// A source with pixels needs a table with at least one colour; both a missing table and one
// attached with no counts give null.
TEST(QuantFrequent, SourceWithPixelsNeedsATableWithColours) {
  const ImagePtr bare = makeFilled(2, 2, Pixel{1, 2, 3});
  EXPECT_EQ(nullptr, quantFrequentRgb(bare.get(), 256));
  EXPECT_EQ(nullptr, quantFrequentYcc(bare.get(), 256));
  attachCounts(bare.get(), {});
  EXPECT_EQ(nullptr, quantFrequentRgb(bare.get(), 256));
  EXPECT_EQ(nullptr, quantFrequentYcc(bare.get(), 256));
}

// With no pixels there is nothing to map, so a zero-size image comes back even when a table is
// attached, and the result never carries a table.
TEST(QuantFrequent, SourceWithoutPixelsGivesEmptyImageWithOrWithoutTable) {
  const ImagePtr empty(imageCreate(0, 0));
  for (int withTable = 0; withTable < 2; ++withTable) {
    if (withTable) attachCounts(empty.get(), {3});
    for (auto quantize : {quantFrequentRgb, quantFrequentYcc}) {
      const ImagePtr result(quantize(empty.get(), 256));
      ASSERT_TRUE(result);
      EXPECT_EQ(0, imageWidth(result.get()));
      EXPECT_EQ(nullptr, imageColorTable(result.get()));
    }
  }
}

// The quantizer reads the source's table but must not reorder, recolour or detach it. Every result
// pixel must be one of the first five order positions' colours.
TEST(QuantFrequent, TableStaysAttachedAndUnchanged) {
  const ImagePtr image = makeRandom(30, 20, 8, 8);
  quantHistogramRgb(image.get());
  quantSortColorTable(image.get(), 1);
  const ColorTable *table = imageColorTable(image.get());
  const std::vector<int32_t> order = orderOf(table);
  const std::vector<unsigned char> colours(table->colors, table->colors + 3 * table->numColors);
  const ImagePtr result(quantFrequentRgb(image.get(), 5));
  ASSERT_EQ(table, imageColorTable(image.get()));
  EXPECT_EQ(order, orderOf(table));
  EXPECT_EQ(colours, std::vector<unsigned char>(table->colors, table->colors + colours.size()));
  EXPECT_EQ(nullptr, imageColorTable(result.get()));
  std::set<std::vector<unsigned char>> palette;
  for (int k = 0; k < 5; ++k) {
    const unsigned char *c = table->colors + 3 * table->order[k];
    palette.insert({c[0], c[1], c[2]});
  }
  for (const Pixel &p : allPixels(result.get()))
    EXPECT_TRUE(palette.count({p.red, p.green, p.blue})) << p;
}

// The fast mapping against the plain per-pixel search, pixel for pixel,
// with each vector path (the search's and the YCbCr histogram's).
void expectSameAsPlain(Image *source, int32_t n) {
  // Each pairing of space and vector path builds its own table and frees it before the next, so no
  // path sees another's table.
  for (bool ycc : {false, true})
    forEachVectorPath([&](QuantVectors) {
      (ycc ? quantHistogramYcc : quantHistogramRgb)(source);
      quantSortColorTable(source, 1);
      const ImagePtr fast((ycc ? quantFrequentYcc : quantFrequentRgb)(source, n));
      // plainFrequent reads the same table as the fast call, so any mismatch lies in the mapping
      // itself.
      const ImagePtr plain(plainFrequent(source, n, ycc));
      imageFreeColorTable(source);
      ASSERT_TRUE(fast && plain);
      const std::vector<Pixel> fastPixels = allPixels(fast.get());
      const std::vector<Pixel> plainPixels = allPixels(plain.get());
      ASSERT_EQ(plainPixels.size(), fastPixels.size());
      for (size_t i = 0; i < plainPixels.size(); ++i)
        ASSERT_EQ(plainPixels[i], fastPixels[i])
            << (ycc ? "YCbCr" : "RGB") << " n=" << n << " pixel " << i;
    });
}

// The cases vary the number of distinct colours through levels, and push n to 1, to 7, to above
// 256 and past the table size.
TEST(QuantFrequent, FastMappingEqualsPlainSearchOnRandomImages) {
  const struct {
    int32_t width, height;
    unsigned seed;
    int levels;
    int32_t n;
  } cases[] = {
      {1, 1, 1, 256, 256},     {64, 48, 2, 256, 256}, {200, 150, 3, 32, 256},
      {200, 150, 4, 8, 256},   {120, 90, 5, 16, 7},   {120, 90, 6, 64, 1},
      {90, 70, 7, 256, 100000}, {300, 300, 8, 4, 256}, {256, 256, 9, 128, 300},
  };
  for (const auto &c : cases) {
    const ImagePtr image = makeRandom(c.width, c.height, c.seed, c.levels);
    expectSameAsPlain(image.get(), c.n);
  }
}

// Enough distinct colours that many share a cache slot.
TEST(QuantFrequent, FastMappingEqualsPlainSearchWithManyDistinctColours) {
  const ImagePtr image = makeRandom(512, 512, 10, 256);
  expectSameAsPlain(image.get(), 256);
}

TEST(QuantFrequent, FastMappingEqualsPlainSearchOnAPhoto) {
  // A short candidate list of 17 is checked alongside the full 256.
  const ImagePtr photo(imageReadPpm(LUMIVEX_SAMPLES_DIR "/astronaut.ppm"));
  ASSERT_TRUE(photo);
  expectSameAsPlain(photo.get(), 256);
  expectSameAsPlain(photo.get(), 17);
}

// Fails the quantizer's own allocations whose numbers (from 1) are in
// `failing`: 1 is the search copy, 2 the memo (narrow up to 256
// candidates, wide beyond).
unsigned failing = 0;
unsigned allocations = 0;

void *selectivelyFailingCalloc(size_t count, size_t size) {
  ++allocations;
  // Allocation k, counted from 1, fails when bit k of failing is set. The bound below 32 keeps the
  // shift inside an unsigned's width, and every other call goes to calloc.
  return allocations < 32 && (failing >> allocations & 1u) ? nullptr : std::calloc(count, size);
}

// Installs the failing allocator for one scope and resets the count. On destruction it passes null
// to quantSetAllocator, so later code does not run against it.
struct FailingAllocations {
  explicit FailingAllocations(unsigned calls) {
    failing = calls;
    allocations = 0;
    quantSetAllocator(selectivelyFailingCalloc);
  }
  ~FailingAllocations() { quantSetAllocator(nullptr); }
};

// Worked: failing allocation 1, the search copy, stops after one attempt; failing allocation 2,
// the memo, shows both were tried. Either way the pixels must equal plainFrequent's, so the
// fallbacks must not change the result.
TEST(QuantFrequent, WithoutMemoryForTheFastPathsTheResultIsTheSame) {
  const ImagePtr image = makeRandom(150, 110, 13, 32);
  const struct {
    unsigned calls;
    int32_t n;
    unsigned attempts;
  } cases[] = {
      {1u << 1, 256, 1},   // no search copy
      {1u << 2, 256, 2},   // no memo
      {1u << 2, 3000, 2},  // no wide memo
      {1u << 1, 3000, 1},  // no search copy
  };
  for (bool ycc : {false, true}) {
    (ycc ? quantHistogramYcc : quantHistogramRgb)(image.get());
    quantSortColorTable(image.get(), 1);
    // More than 3000 colours make n = 3000 a real candidate count above 256, the range the comment
    // above ties to the wide memo.
    ASSERT_GT(imageColorTable(image.get())->numColors, 3000);
    // The reference images are built before any failing allocator is installed.
    const ImagePtr plain256(plainFrequent(image.get(), 256, ycc));
    const ImagePtr plain3000(plainFrequent(image.get(), 3000, ycc));
    for (const auto &c : cases) {
      ImagePtr result;
      {
        const FailingAllocations failures(c.calls);
        result.reset((ycc ? quantFrequentYcc : quantFrequentRgb)(image.get(), c.n));
        EXPECT_EQ(c.attempts, allocations) << "failing " << c.calls << " n " << c.n;
      }
      ASSERT_TRUE(result);
      EXPECT_EQ(allPixels((c.n == 256 ? plain256 : plain3000).get()), allPixels(result.get()))
          << (ycc ? "YCbCr" : "RGB") << " failing " << c.calls << " n " << c.n;
    }
    imageFreeColorTable(image.get());
  }
}

// Two full runs on one source must match byte for byte, which relies on each run building and
// freeing its own table.
TEST(QuantFrequent, SameSourceGivesSameBytesTwice) {
  const ImagePtr image = makeRandom(80, 60, 12, 64);
  for (bool ycc : {false, true}) {
    const ImagePtr first = quantizeFrequent(image.get(), ycc);
    const ImagePtr second = quantizeFrequent(image.get(), ycc);
    EXPECT_EQ(allPixels(first.get()), allPixels(second.get()));
  }
}

}  // namespace
