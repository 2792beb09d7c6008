// Moving pixels between a file's interleaved bytes (red, green, blue, red,
// ...) and an image's three planes, for the PPM reader and writer. Uses
// AVX-512 byte permutes (VBMI) or SSSE3 byte shuffles where the processor
// has them and a plain loop elsewhere; all give the same bytes.
//
// Limits: any count, any alignment; the ranges must not overlap. Nothing
// here allocates, prints or fails.
#ifndef IMAGE_PIXEL_COPY_H
#define IMAGE_PIXEL_COPY_H

#include <cstddef>

// bytes[3i], bytes[3i+1], bytes[3i+2] go to red[i], green[i], blue[i].
void imageSplitPixels(const unsigned char *bytes, size_t count, unsigned char *red,
                      unsigned char *green, unsigned char *blue);

// The reverse: red[i], green[i], blue[i] become bytes[3i..3i+2].
void imageJoinPixels(const unsigned char *red, const unsigned char *green,
                     const unsigned char *blue, size_t count, unsigned char *bytes);

// The same with a given way of copying, so that tests can hold each one to
// the plain rule; a way that the processor lacks must not be asked for.
enum class PixelCopyPath { Plain, Ssse3, Avx512 };

bool imagePixelCopyHas(PixelCopyPath path);
void imageSplitPixelsWith(PixelCopyPath path, const unsigned char *bytes, size_t count,
                          unsigned char *red, unsigned char *green, unsigned char *blue);
void imageJoinPixelsWith(PixelCopyPath path, const unsigned char *red, const unsigned char *green,
                         const unsigned char *blue, size_t count, unsigned char *bytes);

#endif
