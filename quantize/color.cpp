/*
 * Implements the by-value three-byte Color and its arithmetic, each result passed through
 * corClamp, which maps NaN and negatives to 0 and caps at 255.
 */
#include "quantize/color.h"

#include <cmath>

// Written so that NaN fails the first comparison and lands on 0.
static unsigned char corClamp(double x) {
  if (!(x >= 0.0)) return 0;
  if (x > 255.0) return 255;
  return static_cast<unsigned char>(x);
}

static unsigned char lowByte(long value) {
  return static_cast<unsigned char>(value & 0xFF);
}

Color corCreate(unsigned char red, unsigned char green, unsigned char blue) {
  return Color{corClamp(red), corClamp(green), corClamp(blue)};
}

Color corRead(std::FILE *stream) {
  long values[3] = {0, 0, 0};
  // fscanf stops at the first field it cannot read, and unread fields keep their initial 0; EOF
  // returns -1, which is also below 3.
  const int read = std::fscanf(stream, " %ld %ld %ld ", &values[0], &values[1], &values[2]);
  const unsigned char red = lowByte(values[0]);
  const unsigned char green = lowByte(values[1]);
  const unsigned char blue = lowByte(values[2]);
  if (read < 3) {
    std::printf("***Erro em corRead (%ld,%ld,%ld) \n", static_cast<long>(red),
                static_cast<long>(green), static_cast<long>(blue));
  }
  return Color{corClamp(red), corClamp(green), corClamp(blue)};
}

Color corCopy(Color c) { return c; }

Color corAdd(Color a, Color b) {
  // Sums are taken as int before clamping: 200 + 100 gives 300, clamped to 255.
  return Color{corClamp(a.red + b.red), corClamp(a.green + b.green),
               corClamp(a.blue + b.blue)};
}

Color corScale(double factor, Color c) {
  return Color{corClamp(c.red * factor), corClamp(c.green * factor),
               corClamp(c.blue * factor)};
}

Color corModulate(double factor, Color a, Color b) {
  // With factor 1/255.0, 128 and 128 give 16384 / 255 = 64.25, truncated to 64.
  return Color{corClamp((a.red * b.red) * factor), corClamp((a.green * b.green) * factor),
               corClamp((a.blue * b.blue) * factor)};
}

double corDist2(Color a, Color b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  // At most 3 * 255 * 255 = 195075, well within int.
  return static_cast<double>(dr * dr + dg * dg + db * db);
}

double corDist(Color a, Color b) { return std::sqrt(corDist2(a, b)); }

unsigned char corRed(Color c) { return c.red; }
unsigned char corGreen(Color c) { return c.green; }
unsigned char corBlue(Color c) { return c.blue; }
