// The quantizers' own byte arithmetic: a byte to the unit interval and
// back, and the squared distance of two colours given as six bytes.
//
// Limits: quantUnitToByte wraps (keeps the low 8 bits), it never clamps; for
// NaN or a product beyond the 64-bit range it gives 0. Pure functions.
#ifndef QUANTIZE_ARITH_H
#define QUANTIZE_ARITH_H

double quantByteToUnit(unsigned char b);
unsigned char quantUnitToByte(double x);

// Exact whole number, as corDist2.
double rgbDist2(unsigned char red1, unsigned char green1, unsigned char blue1,
                unsigned char red2, unsigned char green2, unsigned char blue2);

#endif
