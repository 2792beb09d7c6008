#include "quantize/ycc_products.h"

#include <gtest/gtest.h>

namespace {

// The table look-ups must give the formulas' bytes for every argument
// triple, forward from RGB and back from (Y, Cr, Cb).
TEST(YccProducts, ForwardEqualsTheFormulasForEveryColour) {
  const YccProducts &p = yccProducts();
  long mismatches = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        mismatches += yccFastY(p, r, g, b) != rgbToY(r, g, b);
        mismatches += yccFastCb(p, r, g, b) != rgbToCb(r, g, b);
        mismatches += yccFastCr(p, r, g, b) != rgbToCr(r, g, b);
        mismatches += yccFastPack(p, r, g, b) != yccPack(r, g, b);
      }
  EXPECT_EQ(0, mismatches);
}

TEST(YccProducts, BackEqualsTheFormulasForEveryTriple) {
  const YccProducts &p = yccProducts();
  long mismatches = 0;
  for (int y = 0; y < 256; ++y)
    for (int cr = 0; cr < 256; ++cr)
      for (int cb = 0; cb < 256; ++cb) {
        mismatches += yccFastRed(p, y, cr, cb) != yccToRed(y, cr, cb);
        mismatches += yccFastGreen(p, y, cr, cb) != yccToGreen(y, cr, cb);
        mismatches += yccFastBlue(p, y, cr, cb) != yccToBlue(y, cr, cb);
      }
  EXPECT_EQ(0, mismatches);
}

}  // namespace
