/*
 * Builds every constant-times-byte product the fast conversions add up, once, in a function-local
 * static that lives for the rest of the program.
 */
#include "quantize/ycc_products.h"

// The products written exactly as the formulas of ycc.cpp write them.
static YccProducts computeProducts() {
  YccProducts p;
  for (int v = 0; v < 256; ++v) {
    // Multiplying the unsigned char, as ycc.cpp multiplies its byte arguments, gives the identical
    // double product.
    const unsigned char b = static_cast<unsigned char>(v);
    p.yRed[v] = b * 0.299;
    p.yGreen[v] = b * 0.587;
    p.yBlue[v] = b * 0.114;
    p.cbRed[v] = b * (-0.16874);
    p.cbGreen[v] = b * 0.33126;
    p.cbBlue[v] = b * 0.5;
    p.crRed[v] = b * 0.5;
    p.crGreen[v] = b * 0.41869;
    p.crBlue[v] = b * 0.08131;
    p.redCr[v] = static_cast<double>(v - 128) * 1.402;
    p.greenCb[v] = static_cast<double>(v - 128) * 0.34414;
    p.greenCr[v] = static_cast<double>(v - 128) * 0.71414;
    p.blueCb[v] = static_cast<double>(v - 128) * 1.772;
  }
  return p;
}

const YccProducts &yccProducts() {
  static const YccProducts products = computeProducts();
  return products;
}
