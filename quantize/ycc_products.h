// The conversions of ycc.h by table look-up, for loops over every pixel:
// each product of a constant by a byte is taken once from a table of 256
// doubles and the sums follow in the written order, so every result is the
// same byte, to the bit, as the formula in ycc.cpp gives.
//
// Limits: 13 tables of 256 doubles (26 KiB), built once on first use and
// never freed or changed. Callers fetch the tables once per image, outside
// their pixel loop. Nothing here prints or fails.
#ifndef QUANTIZE_YCC_PRODUCTS_H
#define QUANTIZE_YCC_PRODUCTS_H

#include "quantize/ycc.h"

struct YccProducts {
  double yRed[256], yGreen[256], yBlue[256];
  double cbRed[256], cbGreen[256], cbBlue[256];
  double crRed[256], crGreen[256], crBlue[256];
  // Indexed by the Cr or Cb byte: the (byte - 128) products of the way back.
  double redCr[256], greenCb[256], greenCr[256], blueCb[256];
};

const YccProducts &yccProducts();

inline unsigned char yccFastY(const YccProducts &p, unsigned char r, unsigned char g,
                              unsigned char b) {
  return yccToByte((p.yRed[r] + p.yGreen[g]) + p.yBlue[b]);
}
inline unsigned char yccFastCb(const YccProducts &p, unsigned char r, unsigned char g,
                               unsigned char b) {
  return yccToByte(((p.cbRed[r] - p.cbGreen[g]) + p.cbBlue[b]) + 128);
}
inline unsigned char yccFastCr(const YccProducts &p, unsigned char r, unsigned char g,
                               unsigned char b) {
  return yccToByte(((p.crRed[r] - p.crGreen[g]) - p.crBlue[b]) + 128);
}

inline unsigned char yccFastPack(const YccProducts &p, unsigned char r, unsigned char g,
                                 unsigned char b) {
  return yccPackLevels(yccFastY(p, r, g, b), yccFastCb(p, r, g, b), yccFastCr(p, r, g, b));
}

inline unsigned char yccFastRed(const YccProducts &p, unsigned char y, unsigned char cr,
                                unsigned char /*cb*/) {
  return yccToByte(y + p.redCr[cr]);
}
inline unsigned char yccFastGreen(const YccProducts &p, unsigned char y, unsigned char cr,
                                  unsigned char cb) {
  return yccToByte((y - p.greenCb[cb]) - p.greenCr[cr]);
}
inline unsigned char yccFastBlue(const YccProducts &p, unsigned char y, unsigned char /*cr*/,
                                 unsigned char cb) {
  return yccToByte(y + p.blueCb[cb]);
}

#endif
