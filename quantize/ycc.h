// RGB <-> YCbCr (full range, JFIF) for one pixel, and the one-byte packing of
// the uniform YCbCr quantizer. Every formula is IEEE double arithmetic in
// the written order (the build forbids FMA contraction), truncated toward
// zero; results computed back to RGB keep their low 8 bits, never clamped.
// The inverse functions take Y, Cr, Cb in that order. Pure functions.
#ifndef QUANTIZE_YCC_H
#define QUANTIZE_YCC_H

// Truncated toward zero, then the low 8 bits: how every formula here ends.
inline unsigned char yccToByte(double value) {
  return static_cast<unsigned char>(static_cast<long>(value) & 0xFF);
}

// The packed byte of a pixel's Y, Cb and Cr (layout below).
inline unsigned char yccPackLevels(unsigned char y, unsigned char cb, unsigned char cr) {
  return static_cast<unsigned char>((y & 0xF0) | ((cb >> 4) & 0x0C) | ((cr >> 6) & 0x03));
}

unsigned char rgbToY(unsigned char red, unsigned char green, unsigned char blue);
unsigned char rgbToCb(unsigned char red, unsigned char green, unsigned char blue);
unsigned char rgbToCr(unsigned char red, unsigned char green, unsigned char blue);

unsigned char yccToRed(unsigned char y, unsigned char cr, unsigned char cb);
unsigned char yccToGreen(unsigned char y, unsigned char cr, unsigned char cb);
unsigned char yccToBlue(unsigned char y, unsigned char cr, unsigned char cb);

// Bits 7-4: Y's top 4 bits; 3-2: Cb's top 2; 1-0: Cr's top 2.
unsigned char yccPack(unsigned char red, unsigned char green, unsigned char blue);
unsigned char yccPackedToRed(unsigned char packed);
unsigned char yccPackedToGreen(unsigned char packed);
unsigned char yccPackedToBlue(unsigned char packed);

#endif
