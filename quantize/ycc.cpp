/*
 * Converts single pixels between RGB and full-range YCbCr in double arithmetic, passing every
 * result through yccToByte. It decodes the one-byte packing by rebuilding each level's lower edge
 * and then running the inverse formulas on it.
 */
#include "quantize/ycc.h"

unsigned char rgbToY(unsigned char r, unsigned char g, unsigned char b) {
  // The grouping matches ycc_products.h and the vector code of ycc_rows.cpp, which reproduce these
  // bytes bit for bit.
  return yccToByte((r * 0.299 + g * 0.587) + b * 0.114);
}

unsigned char rgbToCb(unsigned char r, unsigned char g, unsigned char b) {
  return yccToByte(((r * (-0.16874) - g * 0.33126) + b * 0.5) + 128);
}

unsigned char rgbToCr(unsigned char r, unsigned char g, unsigned char b) {
  return yccToByte(((r * 0.5 - g * 0.41869) - b * 0.08131) + 128);
}

unsigned char yccToRed(unsigned char y, unsigned char cr, unsigned char /*cb*/) {
  // Out-of-range results wrap: y 0 and cr 0 give -179.456, which truncates to -179, whose low byte
  // is 77.
  return yccToByte(y + static_cast<double>(cr - 128) * 1.402);
}

unsigned char yccToGreen(unsigned char y, unsigned char cr, unsigned char cb) {
  return yccToByte((y - static_cast<double>(cb - 128) * 0.34414) -
                static_cast<double>(cr - 128) * 0.71414);
}

unsigned char yccToBlue(unsigned char y, unsigned char /*cr*/, unsigned char cb) {
  return yccToByte(y + static_cast<double>(cb - 128) * 1.772);
}

unsigned char yccPack(unsigned char r, unsigned char g, unsigned char b) {
  const unsigned char y = rgbToY(r, g, b);
  const unsigned char cb = rgbToCb(r, g, b);
  const unsigned char cr = rgbToCr(r, g, b);
  return yccPackLevels(y, cb, cr);
}

// Lower edges of the packed levels.
static unsigned char packedY(unsigned char p) { return p & 0xF0; }
// Bits 3-2 times 16 put Cb's top two bits back at bits 7-6, so Cb level 0..3 becomes 0, 64, 128 or
// 192.
static unsigned char packedCb(unsigned char p) { return static_cast<unsigned char>((p & 0x0C) * 16); }
static unsigned char packedCr(unsigned char p) { return static_cast<unsigned char>((p & 0x03) * 64); }

unsigned char yccPackedToRed(unsigned char p) {
  return yccToRed(packedY(p), packedCr(p), packedCb(p));
}

unsigned char yccPackedToGreen(unsigned char p) {
  return yccToGreen(packedY(p), packedCr(p), packedCb(p));
}

unsigned char yccPackedToBlue(unsigned char p) {
  return yccToBlue(packedY(p), packedCr(p), packedCb(p));
}
