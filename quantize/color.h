// The colour module: a three-byte colour passed by value and the small
// arithmetic on it (clamped sums, scaling, modulation, squared distance).
//
// Limits: every channel is a byte; computed channels go through a private
// clamp (0 for negative or NaN, 255 above 255, else truncated). Nothing here
// allocates or keeps state; only corRead prints, and only on a short read.
#ifndef QUANTIZE_COLOR_H
#define QUANTIZE_COLOR_H

#include <cstdio>

// The three places are plain bytes: the YCbCr quantizer keeps Y, Cr, Cb in
// them to measure distances.
struct Color {
  unsigned char red;
  unsigned char green;
  unsigned char blue;
};

Color corCreate(unsigned char red, unsigned char green, unsigned char blue);

// Reads three decimal integers (" %ld %ld %ld "), each cut to its low 8 bits.
// On a short read it prints "***Erro em corRead (r,g,b) \n" and still returns
// a colour; integers that were not read count as 0.
Color corRead(std::FILE *stream);

Color corCopy(Color c);
Color corAdd(Color a, Color b);
Color corScale(double factor, Color c);
Color corModulate(double factor, Color a, Color b);

// Whole numbers, exact: the integer sum of the squared byte differences.
double corDist2(Color a, Color b);
double corDist(Color a, Color b);

unsigned char corRed(Color c);
unsigned char corGreen(Color c);
unsigned char corBlue(Color c);

#endif
