#include "quantize/uniform.h"

#include <cassert>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "quantize/vector_paths.h"
#include "quantize/ycc.h"
#include "quantize/ycc_products.h"
#include "quantize/ycc_rows.h"

// Plane by plane and pixel by pixel in storage order: every result pixel
// depends on its own source pixel only, so the order changes nothing.
static Image *newResult(const Image *source, size_t *pixels) {
  assert(source);
  Image *result = imageCreate(imageWidth(source), imageHeight(source));
  *pixels = static_cast<size_t>(imageWidth(source)) * static_cast<size_t>(imageHeight(source));
  return result;
}

static void keepTopBits(const unsigned char *from, size_t count, unsigned char mask,
                        unsigned char *to) {
  size_t i = 0;
#if defined(__x86_64__)
  const __m128i bits = _mm_set1_epi8(static_cast<char>(mask));
  for (; i + 16 <= count; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                     _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)), bits));
#endif
  for (; i < count; ++i) to[i] = from[i] & mask;
}

Image *quantUniformRgb(const Image *source) {
  size_t pixels = 0;
  Image *result = newResult(source, &pixels);
  if (!result || pixels == 0) return result;
  keepTopBits(source->red, pixels, 0xE0, result->red);
  keepTopBits(source->green, pixels, 0xE0, result->green);
  keepTopBits(source->blue, pixels, 0xC0, result->blue);
  return result;
}

// The converting quantizers take the source's Y, Cr and Cb run by run
// (ycc_rows.h) and look up or rebuild each result pixel from them.
template <typename Rule>
static Image *mapThroughYcc(const Image *source, Rule rule) {
  size_t pixels = 0;
  Image *result = newResult(source, &pixels);
  if (!result || pixels == 0) return result;
  yccForEachPixel(source, [&](size_t i, unsigned char y, unsigned char cr, unsigned char cb) {
    rule(y, cr, cb, result->red + i, result->green + i, result->blue + i);
  });
  return result;
}

// The uniform YCbCr result of one run: each pixel's packed byte names its
// decoded colour (decoded[channel][packed]).
static void decodePackedPlain(const unsigned char *y, const unsigned char *cr,
                              const unsigned char *cb, size_t count,
                              const unsigned char decoded[3][256], unsigned char *red,
                              unsigned char *green, unsigned char *blue) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned char packed = yccPackLevels(y[i], cb[i], cr[i]);
    red[i] = decoded[0][packed];
    green[i] = decoded[1][packed];
    blue[i] = decoded[2][packed];
  }
}

#if defined(__x86_64__)

#define UNIFORM_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// 64 pixels at a time: the packing with byte masks (the 16-bit shifts carry
// bits across bytes only where the masks clear them), then each channel's
// 256-byte table looked up with two 128-byte permutes chosen by the top bit.
UNIFORM_AVX512 static void decodePackedAvx512(const unsigned char *y, const unsigned char *cr,
                                              const unsigned char *cb, size_t count,
                                              const unsigned char decoded[3][256],
                                              unsigned char *red, unsigned char *green,
                                              unsigned char *blue) {
  __m512i table[3][4];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k) table[c][k] = _mm512_loadu_si512(decoded[c] + 64 * k);
  unsigned char *out[3] = {red, green, blue};
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i vy = _mm512_loadu_si512(y + i), vcr = _mm512_loadu_si512(cr + i),
                  vcb = _mm512_loadu_si512(cb + i);
    const __m512i packed = _mm512_or_si512(
        _mm512_and_si512(vy, _mm512_set1_epi8(static_cast<char>(0xF0))),
        _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(vcb, 4), _mm512_set1_epi8(0x0C)),
                        _mm512_and_si512(_mm512_srli_epi16(vcr, 6), _mm512_set1_epi8(0x03))));
    const __mmask64 high = _mm512_movepi8_mask(packed);
    for (int c = 0; c < 3; ++c) {
      const __m512i low = _mm512_permutex2var_epi8(table[c][0], packed, table[c][1]);
      const __m512i top = _mm512_permutex2var_epi8(table[c][2], packed, table[c][3]);
      _mm512_storeu_si512(out[c] + i, _mm512_mask_blend_epi8(high, low, top));
    }
  }
  decodePackedPlain(y + i, cr + i, cb + i, count - i, decoded, red + i, green + i, blue + i);
}

#endif

Image *quantUniformYcc(const Image *source) {
  // Every byte is a packed value, so decoding all 256 once up front gives
  // exactly what the decoders would give pixel by pixel.
  unsigned char decoded[3][256];
  for (int p = 0; p < 256; ++p) {
    const unsigned char packed = static_cast<unsigned char>(p);
    decoded[0][p] = yccPackedToRed(packed);
    decoded[1][p] = yccPackedToGreen(packed);
    decoded[2][p] = yccPackedToBlue(packed);
  }
  size_t pixels = 0;
  Image *result = newResult(source, &pixels);
  if (!result || pixels == 0) return result;
  auto decode = decodePackedPlain;
#if defined(__x86_64__)
  if (quantVectors() == QuantVectors::Avx512) decode = decodePackedAvx512;
#endif
  yccForEachRun(source, [&](size_t start, size_t count, const unsigned char *y,
                            const unsigned char *cr, const unsigned char *cb) {
    decode(y, cr, cb, count, decoded, result->red + start, result->green + start,
           result->blue + start);
  });
  return result;
}

Image *quantYccRoundTrip(const Image *source) {
  const YccProducts &p = yccProducts();
  return mapThroughYcc(source, [&p](unsigned char y, unsigned char cr, unsigned char cb,
                                    unsigned char *r, unsigned char *g, unsigned char *b) {
    *r = yccFastRed(p, y, cr, cb);
    *g = yccFastGreen(p, y, cr, cb);
    *b = yccFastBlue(p, y, cr, cb);
  });
}
