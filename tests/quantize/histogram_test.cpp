/*
 * Tests the RGB and YCbCr histogram builders. Each builder attaches a colour table to an image,
 * one entry per bin, where a bin is a colour with the low bit of each channel cleared. Tables are
 * checked against a slow recount in a sorted map: entries in ascending bin order, counts capped at
 * 60000, an order array that is the identity, and spare at zero. Further tests cover images
 * without planes, a second build replacing the first, and allocation through the hook. A failure
 * at any one of the five allocations must end the run with status 1 and the memory message.
 */
#include "quantize/histogram.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <unistd.h>

#include "image/ppm.h"
#include "quantize/allocator.h"
#include "quantize/ycc.h"
#include "test_images.h"

namespace {

using Builder = void (*)(Image *);

struct Entry {
  Pixel colour;
  int32_t count;
  bool operator==(const Entry &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Entry &e) {
  return out << e.colour << " x" << e.count;
}

// Colours are packed three bytes per entry, so entry i starts at byte 3 * i.
std::vector<Entry> entriesOf(const ColorTable *table) {
  std::vector<Entry> entries;
  for (int32_t i = 0; i < table->numColors; ++i) {
    const unsigned char *c = table->colors + 3 * i;
    entries.push_back(Entry{Pixel{c[0], c[1], c[2]}, table->counts[i]});
  }
  return entries;
}

// The table a builder must give, computed the long way: a sorted map of
// lower bin corners, counts stopping at 60000.
std::vector<Entry> expectedTable(const Image *image, bool ycc) {
  // The sorted map compares keys by the first channel, then the second, then the third. That
  // ordering is what the builders' entries must follow.
  std::map<std::tuple<int, int, int>, int32_t> bins;
  for (const Pixel &p : allPixels(image)) {
    // Masking with 0xFE clears the low bit, so 1, 3 and 5 become 0, 2 and 4. YCbCr keys are
    // ordered Y, Cr, Cb.
    std::tuple<int, int, int> key =
        ycc ? std::make_tuple(rgbToY(p.red, p.green, p.blue) & 0xFE,
                              rgbToCr(p.red, p.green, p.blue) & 0xFE,
                              rgbToCb(p.red, p.green, p.blue) & 0xFE)
            : std::make_tuple(p.red & 0xFE, p.green & 0xFE, p.blue & 0xFE);
    int32_t &count = bins[key];
    if (count < 60000) ++count;
  }
  std::vector<Entry> entries;
  for (const auto &[key, count] : bins)
    entries.push_back(Entry{Pixel{static_cast<unsigned char>(std::get<0>(key)),
                                  static_cast<unsigned char>(std::get<1>(key)),
                                  static_cast<unsigned char>(std::get<2>(key))},
                            count});
  return entries;
}

void expectWellFormed(const ColorTable *table) {
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(0, table->spare);
  // The order array must map each position to itself.
  for (int32_t i = 0; i < table->numColors; ++i) EXPECT_EQ(i, table->order[i]);
}

TEST(QuantHistogram, OnePixelImagesInBothSpaces) {
  const struct {
    Pixel pixel, rgbEntry, yccEntry;
  } cases[] = {
      {{255, 255, 255}, {254, 254, 254}, {254, 128, 128}},
      {{0, 0, 255}, {0, 0, 254}, {28, 106, 254}},
      {{255, 0, 0}, {254, 0, 0}, {76, 254, 84}},
      {{128, 128, 128}, {128, 128, 128}, {126, 128, 128}},
      {{0, 0, 0}, {0, 0, 0}, {0, 128, 128}},
  };
  for (const auto &c : cases) {
    const ImagePtr image = makeFilled(1, 1, c.pixel);
    quantHistogramRgb(image.get());
    expectWellFormed(imageColorTable(image.get()));
    EXPECT_EQ((std::vector<Entry>{{c.rgbEntry, 1}}), entriesOf(imageColorTable(image.get())))
        << "RGB of " << c.pixel;
    quantHistogramYcc(image.get());
    expectWellFormed(imageColorTable(image.get()));
    EXPECT_EQ((std::vector<Entry>{{c.yccEntry, 1}}), entriesOf(imageColorTable(image.get())))
        << "YCbCr of " << c.pixel;
  }
}

TEST(QuantHistogram, NeighbouringBytesShareABin) {
  const ImagePtr image = makeImage(2, 1, {{1, 3, 5}, {0, 2, 4}});
  quantHistogramRgb(image.get());
  EXPECT_EQ((std::vector<Entry>{{{0, 2, 4}, 2}}), entriesOf(imageColorTable(image.get())));
}

TEST(QuantHistogram, EntriesStandInAscendingBinOrder) {
  const ImagePtr image = makeImage(2, 2, {{2, 0, 0}, {0, 0, 2}, {0, 2, 0}, {0, 0, 2}});
  quantHistogramRgb(image.get());
  const ColorTable *table = imageColorTable(image.get());
  expectWellFormed(table);
  EXPECT_EQ((std::vector<Entry>{{{0, 0, 2}, 2}, {{0, 2, 0}, 1}, {{2, 0, 0}, 1}}),
            entriesOf(table));
}

TEST(QuantHistogram, CountsStopAt60000) {
  // 350 * 200 = 70000 pixels of one colour, which is more than the 60000 cap.
  const ImagePtr image = makeFilled(350, 200, Pixel{10, 20, 30});
  quantHistogramRgb(image.get());
  EXPECT_EQ((std::vector<Entry>{{{10, 20, 30}, 60000}}), entriesOf(imageColorTable(image.get())));
}

TEST(QuantHistogram, ImageWithoutPlanesGetsNoTable) {
  for (Builder build : {quantHistogramRgb, quantHistogramYcc}) {
    // A zero-width image, like a null image, gets no table and no printed message.
    const ImagePtr image(imageCreate(0, 7));
    testing::internal::CaptureStdout();
    build(image.get());
    build(nullptr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, imageColorTable(image.get()));
  }
}

TEST(QuantHistogram, SecondBuildReplacesTheFirstTable) {
  const ImagePtr image = makeRandom(40, 30, 5, 16);
  quantHistogramYcc(image.get());
  quantHistogramRgb(image.get());
  // Building YCbCr and then RGB must leave the same table as a single RGB build made after the
  // first table is freed.
  const std::vector<Entry> twice = entriesOf(imageColorTable(image.get()));
  imageFreeColorTable(image.get());
  quantHistogramRgb(image.get());
  EXPECT_EQ(entriesOf(imageColorTable(image.get())), twice);
}

TEST(QuantHistogram, EqualsCountingTheLongWayOnRandomImages) {
  const struct {
    int32_t width, height;
    unsigned seed;
    int levels;
  } cases[] = {{1, 1, 1, 256}, {300, 260, 2, 16}, {97, 53, 3, 256}, {400, 400, 4, 2}};
  for (const auto &c : cases) {
    const ImagePtr image = makeRandom(c.width, c.height, c.seed, c.levels);
    quantHistogramRgb(image.get());
    expectWellFormed(imageColorTable(image.get()));
    EXPECT_EQ(expectedTable(image.get(), false), entriesOf(imageColorTable(image.get())));
    quantHistogramYcc(image.get());
    expectWellFormed(imageColorTable(image.get()));
    EXPECT_EQ(expectedTable(image.get(), true), entriesOf(imageColorTable(image.get())));
  }
}

TEST(QuantHistogram, EqualsCountingTheLongWayOnAPhoto) {
  const ImagePtr photo(imageReadPpm(LUMIVEX_SAMPLES_DIR "/astronaut.ppm"));
  ASSERT_TRUE(photo);
  for (bool ycc : {false, true}) {
    (ycc ? quantHistogramYcc : quantHistogramRgb)(photo.get());
    expectWellFormed(imageColorTable(photo.get()));
    EXPECT_EQ(expectedTable(photo.get(), ycc), entriesOf(imageColorTable(photo.get())));
  }
}

// Fails the allocation numbered `failingCall` (1 = the histogram, 2 = the
// table record, 3-5 = colours, counts, order).
int failingCall = 0;
int callsSoFar = 0;

// Counting starts at 1, so a failingCall of 0 lets every request through.
void *failingCalloc(size_t count, size_t size) {
  return ++callsSoFar == failingCall ? nullptr : std::calloc(count, size);
}

TEST(QuantHistogramDeathTest, EveryFailedAllocationEndsTheRunWithStatus1) {
  for (Builder build : {quantHistogramRgb, quantHistogramYcc}) {
    for (int call = 1; call <= 5; ++call) {
      const ImagePtr image = makeRandom(8, 8, 9);
      // The message goes to standard output; the death test reads standard
      // error, so the child sends one into the other.
      EXPECT_EXIT(
          {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            failingCall = call;
            callsSoFar = 0;
            quantSetAllocator(failingCalloc);
            build(image.get());
          },
          testing::ExitedWithCode(1), "^Not enough memory!$")
          << "allocation " << call;
    }
  }
}

TEST(QuantHistogram, BuildsWithEveryAllocationGoingThroughTheHook) {
  failingCall = 0;
  callsSoFar = 0;
  quantSetAllocator(failingCalloc);
  const ImagePtr image = makeRandom(8, 8, 9);
  quantHistogramRgb(image.get());
  quantSetAllocator(nullptr);
  // An RGB build makes exactly five requests, all through the hook: the histogram, the table
  // record, then colours, counts and order.
  EXPECT_EQ(5, callsSoFar);
  EXPECT_EQ(expectedTable(image.get(), false), entriesOf(imageColorTable(image.get())));
}

}  // namespace
