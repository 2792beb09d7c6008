/*
 * Converts runs of RGB bytes to Y, Cr and Cb with the widest path quantVectors reports. AVX-512 or
 * AVX2 code takes whole blocks of 16 pixels, SSE2 blocks of 8 take what is left, and the scalar
 * table formulas finish. Each stage starts at the index i where the previous one stopped. Every
 * vector path widens bytes to doubles, multiplies and sums in the order of ycc.cpp, truncates
 * toward zero and narrows back to bytes.
 */
#include "quantize/ycc_rows.h"

#include "quantize/vector_paths.h"
#include "quantize/ycc_products.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// Y, Cr and Cb of 2 pixels whose bytes stand in the low 32-bit lanes. Every
// value lies in 0..255.5, so the truncated results fit a byte.
void convertTwo(__m128i r32, __m128i g32, __m128i b32, __m128i *y, __m128i *cr, __m128i *cb) {
  // _mm_cvtepi32_pd converts only the two low 32-bit lanes to doubles, which is why convertEight
  // shifts the upper pair down for a second call.
  const __m128d r = _mm_cvtepi32_pd(r32), g = _mm_cvtepi32_pd(g32), b = _mm_cvtepi32_pd(b32);
  const __m128d k128 = _mm_set1_pd(128);
  // Each product is rounded to double before its add, grouped (r*0.299 + g*0.587) + b*0.114 as
  // rgbToY groups it; regrouping could change the sum's last bit and so the truncated byte.
  const __m128d vy = _mm_add_pd(_mm_add_pd(_mm_mul_pd(r, _mm_set1_pd(0.299)),
                                           _mm_mul_pd(g, _mm_set1_pd(0.587))),
                                _mm_mul_pd(b, _mm_set1_pd(0.114)));
  // Grouped ((r*-0.16874 - g*0.33126) + b*0.5) + 128 as in rgbToCb, with the 128 added last.
  const __m128d vcb = _mm_add_pd(
      _mm_add_pd(_mm_sub_pd(_mm_mul_pd(r, _mm_set1_pd(-0.16874)), _mm_mul_pd(g, _mm_set1_pd(0.33126))),
                 _mm_mul_pd(b, _mm_set1_pd(0.5))),
      k128);
  // Grouped ((r*0.5 - g*0.41869) - b*0.08131) + 128 as in rgbToCr. The _mm_cvttpd_epi32 below
  // truncates toward zero like yccToByte's cast and leaves the upper two lanes zero.
  const __m128d vcr = _mm_add_pd(
      _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(r, _mm_set1_pd(0.5)), _mm_mul_pd(g, _mm_set1_pd(0.41869))),
                 _mm_mul_pd(b, _mm_set1_pd(0.08131))),
      k128);
  *y = _mm_cvttpd_epi32(vy);
  *cr = _mm_cvttpd_epi32(vcr);
  *cb = _mm_cvttpd_epi32(vcb);
}

// Four pairs of 32-bit results (pixels 0-1 ... 6-7) as 8 bytes.
void narrowEight(const __m128i part[4], unsigned char *out) {
  // Only the low 64 bits of each part hold results, so this joins parts 0-1 into pixels 0-3 and
  // parts 2-3 into pixels 4-7.
  const __m128i low = _mm_unpacklo_epi64(part[0], part[1]);
  const __m128i high = _mm_unpacklo_epi64(part[2], part[3]);
  // Signed 32-to-16 then unsigned 16-to-8 saturation, both exact because every value lies in
  // 0..255; the zero vector only fills the upper 8 bytes.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
  // Writes just the low 8 bytes, so nothing past the eighth output is touched.
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), bytes);
}

// Reads 8 bytes from each channel and writes 8 to each output; all loads happen before any store,
// which lets the outputs be the inputs themselves.
void convertEight(const unsigned char *red, const unsigned char *green, const unsigned char *blue,
                  unsigned char *outY, unsigned char *outCr, unsigned char *outCb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i r16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(red)), zero);
  const __m128i g16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(green)), zero);
  const __m128i b16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(blue)), zero);
  // Zero-extension to 32 bits: r32[0] holds pixels 0-3 and r32[1] holds pixels 4-7.
  const __m128i r32[2] = {_mm_unpacklo_epi16(r16, zero), _mm_unpackhi_epi16(r16, zero)};
  const __m128i g32[2] = {_mm_unpacklo_epi16(g16, zero), _mm_unpackhi_epi16(g16, zero)};
  const __m128i b32[2] = {_mm_unpacklo_epi16(b16, zero), _mm_unpackhi_epi16(b16, zero)};
  __m128i y[4], cr[4], cb[4];
  // Each k covers four pixels, the low pair directly and the high pair after an 8-byte shift, so
  // y[0..3] hold pixels 0-1, 2-3, 4-5 and 6-7 in order.
  for (int k = 0; k < 2; k++) {
    convertTwo(r32[k], g32[k], b32[k], &y[2 * k], &cr[2 * k], &cb[2 * k]);
    convertTwo(_mm_srli_si128(r32[k], 8), _mm_srli_si128(g32[k], 8), _mm_srli_si128(b32[k], 8),
               &y[2 * k + 1], &cr[2 * k + 1], &cb[2 * k + 1]);
  }
  narrowEight(y, outY);
  narrowEight(cr, outCr);
  narrowEight(cb, outCb);
}

// Four pixels per instruction with AVX2; no FMA is enabled, so every
// product is still rounded before its sum.
__attribute__((target("avx2"))) void convertFour(__m128i r32, __m128i g32, __m128i b32,
                                                  __m128i *y, __m128i *cr, __m128i *cb) {
  // Widens four 32-bit lanes at once; the sums keep convertTwo's grouping, and the truncation acts
  // on four results.
  const __m256d r = _mm256_cvtepi32_pd(r32), g = _mm256_cvtepi32_pd(g32),
                b = _mm256_cvtepi32_pd(b32);
  const __m256d k128 = _mm256_set1_pd(128);
  const __m256d vy = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(r, _mm256_set1_pd(0.299)),
                                                 _mm256_mul_pd(g, _mm256_set1_pd(0.587))),
                                   _mm256_mul_pd(b, _mm256_set1_pd(0.114)));
  const __m256d vcb =
      _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(r, _mm256_set1_pd(-0.16874)),
                                                _mm256_mul_pd(g, _mm256_set1_pd(0.33126))),
                                  _mm256_mul_pd(b, _mm256_set1_pd(0.5))),
                    k128);
  const __m256d vcr =
      _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(r, _mm256_set1_pd(0.5)),
                                                _mm256_mul_pd(g, _mm256_set1_pd(0.41869))),
                                  _mm256_mul_pd(b, _mm256_set1_pd(0.08131))),
                    k128);
  *y = _mm256_cvttpd_epi32(vy);
  *cr = _mm256_cvttpd_epi32(vcr);
  *cb = _mm256_cvttpd_epi32(vcb);
}

// Packs four vectors of four 32-bit results, pixels 0-15 in order, into 16 bytes; these 128-bit
// packs keep lane order and never saturate.
__attribute__((target("avx2"))) void narrowSixteen(const __m128i part[4], unsigned char *out) {
  const __m128i words0 = _mm_packs_epi32(part[0], part[1]);
  const __m128i words1 = _mm_packs_epi32(part[2], part[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(words0, words1));
}

__attribute__((target("avx2"))) void convertSixteen(const unsigned char *red,
                                                     const unsigned char *green,
                                                     const unsigned char *blue, unsigned char *outY,
                                                     unsigned char *outCr, unsigned char *outCb) {
  const __m128i r8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(red));
  const __m128i g8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(green));
  const __m128i b8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blue));
  // Bytes 4k..4k+3 of each channel, widened to 32 bits (shifts need constants).
  const __m128i r4[4] = {r8, _mm_srli_si128(r8, 4), _mm_srli_si128(r8, 8), _mm_srli_si128(r8, 12)};
  const __m128i g4[4] = {g8, _mm_srli_si128(g8, 4), _mm_srli_si128(g8, 8), _mm_srli_si128(g8, 12)};
  const __m128i b4[4] = {b8, _mm_srli_si128(b8, 4), _mm_srli_si128(b8, 8), _mm_srli_si128(b8, 12)};
  __m128i y[4], cr[4], cb[4];
  // _mm_cvtepu8_epi32 widens only the low 4 bytes, so r4[k] yields pixels 4k..4k+3 and y[k] holds
  // their results.
  for (int k = 0; k < 4; k++)
    convertFour(_mm_cvtepu8_epi32(r4[k]), _mm_cvtepu8_epi32(g4[k]), _mm_cvtepu8_epi32(b4[k]),
                &y[k], &cr[k], &cb[k]);
  narrowSixteen(y, outY);
  narrowSixteen(cr, outCr);
  narrowSixteen(cb, outCb);
}

// Converts whole blocks of 16 and returns how many pixels it handled: for count 45 it returns 32,
// after which SSE2 does 32-39 and the tables do 40-44.
__attribute__((target("avx2"))) size_t convertAvx2(const unsigned char *red,
                                                    const unsigned char *green,
                                                    const unsigned char *blue, size_t count,
                                                    unsigned char *y, unsigned char *cr,
                                                    unsigned char *cb) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16)
    convertSixteen(red + i, green + i, blue + i, y + i, cr + i, cb + i);
  return i;
}


// The same doubles eight pixels at a time, where the processor has AVX-512
// (which enables no FMA either).
__attribute__((target("avx512f"))) void convertEightWide(__m256i r32, __m256i g32, __m256i b32,
                                                          __m256i *y, __m256i *cr, __m256i *cb) {
  // The zero-masked forms with every lane kept are the plain instructions;
  // GCC 12 warns about the undefined start value of the unmasked ones.
  const __mmask8 all = 0xFF;
  const __m512d r = _mm512_maskz_cvtepi32_pd(all, r32), g = _mm512_maskz_cvtepi32_pd(all, g32),
                b = _mm512_maskz_cvtepi32_pd(all, b32);
  const __m512d k128 = _mm512_set1_pd(128);
  const __m512d vy = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(r, _mm512_set1_pd(0.299)),
                                                 _mm512_mul_pd(g, _mm512_set1_pd(0.587))),
                                   _mm512_mul_pd(b, _mm512_set1_pd(0.114)));
  const __m512d vcb =
      _mm512_add_pd(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(r, _mm512_set1_pd(-0.16874)),
                                                _mm512_mul_pd(g, _mm512_set1_pd(0.33126))),
                                  _mm512_mul_pd(b, _mm512_set1_pd(0.5))),
                    k128);
  const __m512d vcr =
      _mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(_mm512_mul_pd(r, _mm512_set1_pd(0.5)),
                                                _mm512_mul_pd(g, _mm512_set1_pd(0.41869))),
                                  _mm512_mul_pd(b, _mm512_set1_pd(0.08131))),
                    k128);
  *y = _mm512_maskz_cvttpd_epi32(all, vy);
  *cr = _mm512_maskz_cvttpd_epi32(all, vcr);
  *cb = _mm512_maskz_cvttpd_epi32(all, vcb);
}

// Two vectors of eight 32-bit results (pixels 0-7, 8-15) as 16 bytes; every
// result lies in 0..255, so keeping the low byte is exact.
__attribute__((target("avx512f"))) void narrowSixteenWide(__m256i low, __m256i high,
                                                           unsigned char *out) {
  // Zero-extends low into a 512-bit vector and puts high in its upper 256 bits, giving sixteen
  // 32-bit lanes for pixels 0-15.
  const __m512i both = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm512_maskz_cvtepi32_epi8(0xFFFF, both));
}

// Eight bytes widened to 32-bit lanes.
__attribute__((target("avx512f"))) __m256i eightBytes(const unsigned char *bytes) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes)));
}

// Like convertAvx2, it handles only whole blocks of 16 and returns the count done; each block
// converts its halves at i and i + 8 before storing.
__attribute__((target("avx512f"))) size_t convertAvx512(const unsigned char *red,
                                                         const unsigned char *green,
                                                         const unsigned char *blue, size_t count,
                                                         unsigned char *y, unsigned char *cr,
                                                         unsigned char *cb) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i vy[2], vcr[2], vcb[2];
    for (int k = 0; k < 2; k++) {
      const size_t at = i + 8 * k;
      convertEightWide(eightBytes(red + at), eightBytes(green + at), eightBytes(blue + at), &vy[k],
                       &vcr[k], &vcb[k]);
    }
    narrowSixteenWide(vy[0], vy[1], y + i);
    narrowSixteenWide(vcr[0], vcr[1], cr + i);
    narrowSixteenWide(vcb[0], vcb[1], cb + i);
  }
  return i;
}

}  // namespace

#endif

// Every byte written equals the scalar formula's, whichever path runs, so results never depend on
// the processor or on quantAllowVectors.
void yccConvertPixels(const unsigned char *red, const unsigned char *green,
                      const unsigned char *blue, size_t count, unsigned char *y,
                      unsigned char *cr, unsigned char *cb) {
  size_t i = 0;
#if defined(__x86_64__)
  // With SSE2 chosen, i stays 0 and the 8-pixel loop below does all whole blocks.
  switch (quantVectors()) {
    case QuantVectors::Avx512: i = convertAvx512(red, green, blue, count, y, cr, cb); break;
    case QuantVectors::Avx2: i = convertAvx2(red, green, blue, count, y, cr, cb); break;
    case QuantVectors::Sse2: break;
  }
  // SSE2 is part of every x86-64 processor, so this runs unconditionally there; after a 16-pixel
  // path at most one block of 8 remains.
  for (; i + 8 <= count; i += 8) convertEight(red + i, green + i, blue + i, y + i, cr + i, cb + i);
#endif
  const YccProducts &p = yccProducts();
  // At most 7 pixels remain here on x86-64; elsewhere every pixel goes through these tables, which
  // give the same bytes as the vector paths.
  for (; i < count; i++) {
    const unsigned char r = red[i], g = green[i], b = blue[i];
    y[i] = yccFastY(p, r, g, b);
    cr[i] = yccFastCr(p, r, g, b);
    cb[i] = yccFastCb(p, r, g, b);
  }
}
