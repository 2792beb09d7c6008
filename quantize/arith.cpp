/*
 * Converts between bytes and doubles in the unit interval and measures the squared RGB distance of
 * two colours.
 */
#include "quantize/arith.h"

// Bounds of the doubles that convert to a 64-bit integer without overflow.
static const double kInt64Low = -9223372036854775808.0;
static const double kInt64High = 9223372036854775808.0;

double quantByteToUnit(unsigned char b) { return b / 255.0; }

unsigned char quantUnitToByte(double x) {
  const double scaled = 255.0 * x;
  // Values outside these bounds would overflow the cast to long long; for example, 1.5 gives
  // 382.5, then 382, then 126.
  if (!(scaled > kInt64Low && scaled < kInt64High)) return 0;  // also NaN
  return static_cast<unsigned char>(static_cast<long long>(scaled) & 0xFF);
}

double rgbDist2(unsigned char red1, unsigned char green1, unsigned char blue1,
                unsigned char red2, unsigned char green2, unsigned char blue2) {
  const int dr = red1 - red2;
  const int dg = green1 - green2;
  const int db = blue1 - blue2;
  return static_cast<double>(dr * dr + dg * dg + db * db);
}
