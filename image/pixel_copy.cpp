#include "image/pixel_copy.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXEL_COPY_SSSE3 1
#endif

static void splitPlain(const unsigned char *bytes, size_t count, unsigned char *red,
                       unsigned char *green, unsigned char *blue) {
  for (size_t i = 0; i < count; ++i) {
    red[i] = bytes[3 * i];
    green[i] = bytes[3 * i + 1];
    blue[i] = bytes[3 * i + 2];
  }
}

static void joinPlain(const unsigned char *red, const unsigned char *green,
                      const unsigned char *blue, size_t count, unsigned char *bytes) {
  for (size_t i = 0; i < count; ++i) {
    bytes[3 * i] = red[i];
    bytes[3 * i + 1] = green[i];
    bytes[3 * i + 2] = blue[i];
  }
}

#ifdef PIXEL_COPY_SSSE3

// Sixteen pixels are 48 bytes, three vectors. Mask m[c][v] picks from vector
// v the bytes of channel c (or of output vector c when joining); -1 gives 0.
#define Z (-1)

__attribute__((target("ssse3"))) static void splitSsse3(const unsigned char *bytes,
                                                        size_t count, unsigned char *red,
                                                        unsigned char *green,
                                                        unsigned char *blue) {
  const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i r1 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, 2, 5, 8, 11, 14, Z, Z, Z, Z, Z);
  const __m128i r2 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 1, 4, 7, 10, 13);
  const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i g1 = _mm_setr_epi8(Z, Z, Z, Z, Z, 0, 3, 6, 9, 12, 15, Z, Z, Z, Z, Z);
  const __m128i g2 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 2, 5, 8, 11, 14);
  const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i b1 = _mm_setr_epi8(Z, Z, Z, Z, Z, 1, 4, 7, 10, 13, Z, Z, Z, Z, Z, Z);
  const __m128i b2 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, 3, 6, 9, 12, 15);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i *in = reinterpret_cast<const __m128i *>(bytes + 3 * i);
    const __m128i v0 = _mm_loadu_si128(in), v1 = _mm_loadu_si128(in + 1),
                  v2 = _mm_loadu_si128(in + 2);
    const __m128i r = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, r0), _mm_shuffle_epi8(v1, r1)),
                                   _mm_shuffle_epi8(v2, r2));
    const __m128i g = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, g0), _mm_shuffle_epi8(v1, g1)),
                                   _mm_shuffle_epi8(v2, g2));
    const __m128i b = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, b0), _mm_shuffle_epi8(v1, b1)),
                                   _mm_shuffle_epi8(v2, b2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(red + i), r);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(green + i), g);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(blue + i), b);
  }
  splitPlain(bytes + 3 * i, count - i, red + i, green + i, blue + i);
}

__attribute__((target("ssse3"))) static void joinSsse3(const unsigned char *red,
                                                       const unsigned char *green,
                                                       const unsigned char *blue, size_t count,
                                                       unsigned char *bytes) {
  // Output vector 0 holds pixels 0-5 (the sixth without its blue), 1 holds
  // pixels 5-10, 2 pixels 10-15.
  const __m128i r0 = _mm_setr_epi8(0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z, Z, 5);
  const __m128i g0 = _mm_setr_epi8(Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z, Z);
  const __m128i b0 = _mm_setr_epi8(Z, Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z);
  const __m128i r1 = _mm_setr_epi8(Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z, 10, Z);
  const __m128i g1 = _mm_setr_epi8(5, Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z, 10);
  const __m128i b1 = _mm_setr_epi8(Z, 5, Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z);
  const __m128i r2 = _mm_setr_epi8(Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15, Z, Z);
  const __m128i g2 = _mm_setr_epi8(Z, Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15, Z);
  const __m128i b2 = _mm_setr_epi8(10, Z, Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(red + i));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i *>(green + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blue + i));
    __m128i *out = reinterpret_cast<__m128i *>(bytes + 3 * i);
    _mm_storeu_si128(out, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r0), _mm_shuffle_epi8(g, g0)),
                                       _mm_shuffle_epi8(b, b0)));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r1),
                                                        _mm_shuffle_epi8(g, g1)),
                                           _mm_shuffle_epi8(b, b1)));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r2),
                                                        _mm_shuffle_epi8(g, g2)),
                                           _mm_shuffle_epi8(b, b2)));
  }
  joinPlain(red + i, green + i, blue + i, count - i, bytes + 3 * i);
}

#undef Z

static bool haveSsse3() {
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return have;
}

void imageSplitPixels(const unsigned char *bytes, size_t count, unsigned char *red,
                      unsigned char *green, unsigned char *blue) {
  if (haveSsse3()) splitSsse3(bytes, count, red, green, blue);
  else splitPlain(bytes, count, red, green, blue);
}

void imageJoinPixels(const unsigned char *red, const unsigned char *green,
                     const unsigned char *blue, size_t count, unsigned char *bytes) {
  if (haveSsse3()) joinSsse3(red, green, blue, count, bytes);
  else joinPlain(red, green, blue, count, bytes);
}

#else

void imageSplitPixels(const unsigned char *bytes, size_t count, unsigned char *red,
                      unsigned char *green, unsigned char *blue) {
  splitPlain(bytes, count, red, green, blue);
}

void imageJoinPixels(const unsigned char *red, const unsigned char *green,
                     const unsigned char *blue, size_t count, unsigned char *bytes) {
  joinPlain(red, green, blue, count, bytes);
}

#endif
