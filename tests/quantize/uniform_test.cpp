/*
 * Tests the three table-free quantizers, each of which maps every pixel on its own and returns a
 * new image. quantUniformRgb keeps the top 3, 3 and 2 bits; quantUniformYcc packs each pixel into
 * one YCbCr byte and decodes it; quantYccRoundTrip converts to YCbCr and straight back. Worked
 * pixels pin the values, and random images of awkward widths hold the vector paths to the scalar
 * masks and decoders. A parameterised suite checks the rules all three share: empty input, an
 * untouched source and repeatable output.
 */
#include "quantize/uniform.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "each_vector_path.h"
#include "quantize/ycc.h"
#include "test_images.h"

namespace {

using Quantizer = Image *(*)(const Image *);

struct Case {
  Pixel in, out;
};

// Runs the quantizer on a one-row image of all inputs, and checks each pixel.
void expectMaps(Quantizer quantize, const std::vector<Case> &cases) {
  // All inputs go in one row so a single call covers every case, and the result must keep that
  // one-row shape.
  std::vector<Pixel> inputs;
  for (const Case &c : cases) inputs.push_back(c.in);
  const ImagePtr source = makeImage(static_cast<int32_t>(inputs.size()), 1, inputs);
  const ImagePtr result(quantize(source.get()));
  ASSERT_TRUE(result);
  ASSERT_EQ(imageWidth(source.get()), imageWidth(result.get()));
  ASSERT_EQ(1, imageHeight(result.get()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].out, pixelAt(result.get(), static_cast<int32_t>(i), 0)) << cases[i].in;
}

// Worked: 255 masked with 0xE0, 0xE0 and 0xC0 gives (224, 224, 192), and (31, 63, 127) falls to
// (0, 32, 64). (32, 64, 128) already sits on bin edges and is unchanged.
TEST(QuantUniformRgb, KeepsLowerEdgesOf332Bins) {
  expectMaps(quantUniformRgb, {{{255, 255, 255}, {224, 224, 192}},
                               {{31, 63, 127}, {0, 32, 64}},
                               {{32, 64, 128}, {32, 64, 128}},
                               {{0, 0, 0}, {0, 0, 0}}});
}

// Worked: white has Y 255 and both chroma 128, which packs to 0xF0 | 2<<2 | 2 = 0xFA. Its lower
// edges (240, 128, 128) decode to grey 240. The red and blue rows show decoded colours far from
// the input.
TEST(QuantUniformYcc, PacksAndDecodesWithWrapAround) {
  expectMaps(quantUniformYcc, {{{0, 0, 255}, {183, 39, 129}},
                               {{255, 0, 0}, {153, 40, 207}},
                               {{255, 255, 255}, {240, 240, 240}},
                               {{128, 128, 128}, {112, 112, 112}},
                               {{0, 0, 0}, {0, 0, 0}}});
}

// Worked: red comes back as (254, 0, 255), because blue, from -1.968, truncates to -1 and wraps to
// 255; nothing clamps.
TEST(QuantYccRoundTrip, ChangesPixelsOnlyByTruncationAndWrapping) {
  expectMaps(quantYccRoundTrip, {{{255, 0, 0}, {254, 0, 255}},
                                 {{0, 255, 0}, {255, 254, 255}},
                                 {{0, 0, 255}, {0, 0, 254}},
                                 {{255, 255, 255}, {255, 255, 255}},
                                 {{128, 128, 128}, {127, 127, 127}},
                                 {{0, 0, 0}, {0, 0, 0}}});
}

// The lookup inside the YCbCr quantizer must agree with the decoders for
// every pixel, not only the worked ones, with each vector path; the sizes
// reach the tails of 16- and 64-pixel steps and of the 1024-pixel runs.
TEST(QuantUniformYcc, EqualsPackingAndDecodingOnRandomImages) {
  const struct {
    int32_t width, height;
  } sizes[] = {{67, 41}, {1, 1}, {63, 1}, {65, 1}, {1025, 3}, {333, 7}};
  // The seed restarts at 7 inside each path, so every vector path is checked on the same images.
  forEachVectorPath([&](QuantVectors) {
    unsigned seed = 7;
    for (const auto &size : sizes) {
      const ImagePtr source = makeRandom(size.width, size.height, seed++);
      const ImagePtr result(quantUniformYcc(source.get()));
      ASSERT_TRUE(result);
      for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x) {
          const Pixel in = pixelAt(source.get(), x, y);
          // The expected pixel comes from the scalar packer and decoders, so the quantizer's
          // lookup must reproduce them exactly.
          const unsigned char p = yccPack(in.red, in.green, in.blue);
          ASSERT_EQ((Pixel{yccPackedToRed(p), yccPackedToGreen(p), yccPackedToBlue(p)}),
                    pixelAt(result.get(), x, y))
              << size.width << "x" << size.height << " at " << x << "," << y;
        }
    }
  });
}

// The masks of the RGB quantizer on every pixel, across its 16-byte steps.
TEST(QuantUniformRgb, KeepsTopBitsOnRandomImages) {
  // Widths 15, 16 and 17 sit on either side of one 16-byte step, and 67 leaves a tail after
  // several.
  for (int32_t width : {1, 15, 16, 17, 67}) {
    const ImagePtr source = makeRandom(width, 5, 3);
    const ImagePtr result(quantUniformRgb(source.get()));
    ASSERT_TRUE(result);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const Pixel in = pixelAt(source.get(), x, y);
        ASSERT_EQ((Pixel{static_cast<unsigned char>(in.red & 0xE0),
                         static_cast<unsigned char>(in.green & 0xE0),
                         static_cast<unsigned char>(in.blue & 0xC0)}),
                  pixelAt(result.get(), x, y))
            << width << " at " << x << "," << y;
      }
  }
}

struct NamedQuantizer {
  const char *name;
  Quantizer quantize;
};

// Google Test prints the parameter through this overload, so failures name the quantizer.
void PrintTo(const NamedQuantizer &named, std::ostream *out) { *out << named.name; }

class UniformQuantizers : public testing::TestWithParam<NamedQuantizer> {};

// A zero-size source must still give a distinct new image, with no plane allocated.
TEST_P(UniformQuantizers, EmptySourceGivesNewEmptyImage) {
  const ImagePtr source(imageCreate(0, 0));
  const ImagePtr result(GetParam().quantize(source.get()));
  ASSERT_TRUE(result);
  EXPECT_NE(source.get(), result.get());
  EXPECT_EQ(0, imageWidth(result.get()));
  EXPECT_EQ(0, imageHeight(result.get()));
  EXPECT_EQ(nullptr, imageRedPlane(result.get()));
}

// A zero-colour table is attached by hand. The quantizer must leave it on the source unchanged,
// keep it off the result and leave the source's pixels alone.
TEST_P(UniformQuantizers, SourceKeepsItsTableAndPixelsResultCarriesNone) {
  const ImagePtr source = makeRandom(9, 5, 3);
  const std::vector<Pixel> before = allPixels(source.get());
  ColorTable *table = static_cast<ColorTable *>(std::calloc(1, sizeof(ColorTable)));
  table->numColors = 0;
  source->table = table;
  const ImagePtr result(GetParam().quantize(source.get()));
  ASSERT_TRUE(result);
  EXPECT_EQ(table, imageColorTable(source.get()));
  EXPECT_EQ(0, table->numColors);
  EXPECT_EQ(nullptr, imageColorTable(result.get()));
  EXPECT_EQ(before, allPixels(source.get()));
}

TEST_P(UniformQuantizers, SameSourceGivesSameBytesTwice) {
  const ImagePtr source = makeRandom(33, 17, 11);
  const ImagePtr first(GetParam().quantize(source.get()));
  const ImagePtr second(GetParam().quantize(source.get()));
  EXPECT_EQ(allPixels(first.get()), allPixels(second.get()));
}

INSTANTIATE_TEST_SUITE_P(All, UniformQuantizers,
                         testing::Values(NamedQuantizer{"Rgb", quantUniformRgb},
                                         NamedQuantizer{"Ycc", quantUniformYcc},
                                         NamedQuantizer{"RoundTrip", quantYccRoundTrip}),
                         [](const testing::TestParamInfo<NamedQuantizer> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
