#include "quantize/ycc_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "each_vector_path.h"
#include "quantize/ycc.h"

namespace {

// Every colour once, in runs whose lengths and offsets reach each vector
// width's tail, with each vector path: each byte must be the formulas'.
TEST(YccRows, EveryColourEqualsTheFormulasWithEachVectorPath) {
  const size_t colours = size_t{1} << 24;
  std::vector<unsigned char> red(colours), green(colours), blue(colours);
  for (size_t c = 0; c < colours; ++c) {
    red[c] = static_cast<unsigned char>(c >> 16);
    green[c] = static_cast<unsigned char>(c >> 8);
    blue[c] = static_cast<unsigned char>(c);
  }
  std::vector<unsigned char> y(colours), cr(colours), cb(colours);
  forEachVectorPath([&](QuantVectors) {
    // Runs of 1 to 40 pixels, so that every tail length occurs.
    for (size_t start = 0, run = 1; start < colours; start += run, run = run % 40 + 1) {
      const size_t n = std::min(run, colours - start);
      yccConvertPixels(&red[start], &green[start], &blue[start], n, &y[start], &cr[start],
                       &cb[start]);
    }
    long mismatches = 0;
    for (size_t c = 0; c < colours; ++c) {
      mismatches += y[c] != rgbToY(red[c], green[c], blue[c]);
      mismatches += cr[c] != rgbToCr(red[c], green[c], blue[c]);
      mismatches += cb[c] != rgbToCb(red[c], green[c], blue[c]);
    }
    EXPECT_EQ(0, mismatches);
  });
}

// In place, as the passes may call it: the outputs are the inputs.
TEST(YccRows, ConvertsInPlace) {
  std::vector<unsigned char> r = {255, 0, 0, 128, 1, 7, 200, 33, 90, 250, 3, 77, 12, 45, 199, 64, 0};
  std::vector<unsigned char> g(r.rbegin(), r.rend()), b(r.size(), 201);
  const std::vector<unsigned char> r0 = r, g0 = g, b0 = b;
  yccConvertPixels(r.data(), g.data(), b.data(), r.size(), r.data(), g.data(), b.data());
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i], rgbToY(r0[i], g0[i], b0[i])) << i;
    EXPECT_EQ(g[i], rgbToCr(r0[i], g0[i], b0[i])) << i;
    EXPECT_EQ(b[i], rgbToCb(r0[i], g0[i], b0[i])) << i;
  }
}

}  // namespace
