/*
 * Converts RGB to Y, Cr and Cb bytes in two ways: one pixel at a time from tables of precomputed
 * products, or along three planes in place, where red becomes Y, green Cr and blue Cb. On x86-64
 * the plane form first gives whole runs of 16 pixels to the AVX-512 or AVX2 routine, when
 * reducerVectors() names one. It then takes runs of 8 with SSE2 and converts the last few with the
 * per-pixel form. Every path multiplies by the same constants, adds the products in the same order
 * and truncates toward zero, so all give the same bytes. Each vector routine reads all three
 * planes of its pixels before it writes any, since each plane is both input and output.
 */
#include "reducer/ycrcb.h"

#include <cstdint>

#include "reducer/vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
// Marks x86-64 builds, where SSE2 is always present, so the 8-pixel path runs without a processor
// check; on other targets only the per-pixel form runs.
#define YCRCB_X86 1
#endif

namespace {

// Every product of the conversion, tabulated per byte: a table entry is the
// very double the formula's product gives, and the sums are still taken in
// the formula's order.
struct Products {
  // Indexed by a channel byte: yR[v] is v times 0.299, cbR[v] is v times -0.16874, and so on for
  // each coefficient of each output.
  double yR[256], yG[256], yB[256];
  double cbR[256], cbG[256], cbB[256];
  double crR[256], crG[256], crB[256];
};

Products makeProducts() {
  Products p;
  for (int v = 0; v < 256; v++) {
    // Converting v to double first makes each entry the same rounded product a vector lane
    // computes from the widened byte; for example, yR[200] is the double that 200 * 0.299 rounds
    // to.
    const double d = v;
    p.yR[v] = d * 0.299;
    p.yG[v] = d * 0.587;
    p.yB[v] = d * 0.114;
    p.cbR[v] = d * (-0.16874);
    p.cbG[v] = d * 0.33126;
    p.cbB[v] = d * 0.5;
    p.crR[v] = d * 0.5;
    p.crG[v] = d * 0.41869;
    p.crB[v] = d * 0.08131;
  }
  return p;
}

// Filled once at static initialisation and only read after that.
const Products kProducts = makeProducts();

// Truncation toward zero, then the low 8 bits.
inline unsigned char lowByte(double value) {
  // For the values converted here, which lie in 0..255.5, the mask changes nothing: 255.5
  // truncates to 255.
  return static_cast<unsigned char>(static_cast<int32_t>(value) & 0xFF);
}

#ifdef YCRCB_X86

// Y, Cb and Cr of 2 pixels whose bytes stand in the low two 32-bit lanes.
// Each value lies in 0..255.5, so the truncated results fit a byte.
struct Lanes {
  __m128i y, cr, cb;
};

// Each output is built as (first product, op, second product), op, third product, and then 128 is
// added for Cr and Cb. This is the grouping the per-pixel form evaluates left to right.
// _mm_cvtepi32_pd widens only the two low lanes.
inline Lanes convertTwo(__m128i r32, __m128i g32, __m128i b32) {
  const __m128d r = _mm_cvtepi32_pd(r32), g = _mm_cvtepi32_pd(g32), b = _mm_cvtepi32_pd(b32);
  const __m128d k128 = _mm_set1_pd(128);
  const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(r, _mm_set1_pd(0.299)),
                                          _mm_mul_pd(g, _mm_set1_pd(0.587))),
                               _mm_mul_pd(b, _mm_set1_pd(0.114)));
  const __m128d cb = _mm_add_pd(
      _mm_add_pd(_mm_sub_pd(_mm_mul_pd(r, _mm_set1_pd(-0.16874)), _mm_mul_pd(g, _mm_set1_pd(0.33126))),
                 _mm_mul_pd(b, _mm_set1_pd(0.5))),
      k128);
  const __m128d cr = _mm_add_pd(
      _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(r, _mm_set1_pd(0.5)), _mm_mul_pd(g, _mm_set1_pd(0.41869))),
                 _mm_mul_pd(b, _mm_set1_pd(0.08131))),
      k128);
  // Truncation toward zero matches lowByte's cast, so each byte equals the one the per-pixel form
  // gives.
  return Lanes{_mm_cvttpd_epi32(y), _mm_cvttpd_epi32(cr), _mm_cvttpd_epi32(cb)};
}

// Eight bytes widened to two vectors of four 32-bit lanes.
inline void widen(const unsigned char *bytes, __m128i *low, __m128i *high) {
  const __m128i zero = _mm_setzero_si128();
  // The 8-byte load reads bytes 0-7 only; zero-extending twice leaves pixels 0-3 in low and pixels
  // 4-7 in high.
  const __m128i words =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes)), zero);
  *low = _mm_unpacklo_epi16(words, zero);
  *high = _mm_unpackhi_epi16(words, zero);
}

// Four results of convertTwo (pixels 0-1, 2-3, 4-5, 6-7) as 8 bytes.
inline void narrow(__m128i a, __m128i b, __m128i c, __m128i d, unsigned char *out) {
  // Keeping the low 64 bits of each input keeps its two valid results, so low holds pixels 0-3 and
  // high holds pixels 4-7.
  const __m128i low = _mm_unpacklo_epi64(a, b), high = _mm_unpacklo_epi64(c, d);
  // A signed pack and then an unsigned saturating pack narrow 32 bits to 16 and then to 8. Results
  // in 0..255 saturate nothing. The zero half fills bytes 8-15, which the 8-byte store drops.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), bytes);
}

void convertEight(unsigned char *red, unsigned char *green, unsigned char *blue) {
  __m128i r[2], g[2], b[2];
  // All three planes are read here, before narrow overwrites any of them below.
  widen(red, &r[0], &r[1]);
  widen(green, &g[0], &g[1]);
  widen(blue, &b[0], &b[1]);
  Lanes part[4];
  for (int k = 0; k < 2; k++) {
    part[2 * k] = convertTwo(r[k], g[k], b[k]);
    // The 8-byte shift brings lanes 2-3 down, so convertTwo sees pixels 2-3 (k = 0) or 6-7 (k =
    // 1); part ends in pixel order 0-1, 2-3, 4-5, 6-7.
    part[2 * k + 1] = convertTwo(_mm_srli_si128(r[k], 8), _mm_srli_si128(g[k], 8),
                                 _mm_srli_si128(b[k], 8));
  }
  // Y goes back into red, Cr into green and Cb into blue, the layout convertPlanesToYCrCb
  // promises.
  narrow(part[0].y, part[1].y, part[2].y, part[3].y, red);
  narrow(part[0].cr, part[1].cr, part[2].cr, part[3].cr, green);
  narrow(part[0].cb, part[1].cb, part[2].cb, part[3].cb, blue);
}

// The same doubles four pixels at a time, where the processor has AVX2 (no
// FMA is enabled: every product is rounded before its sum).
__attribute__((target("avx2"))) inline void convertFour(__m128i r32, __m128i g32, __m128i b32,
                                                         __m128i *y, __m128i *cr, __m128i *cb) {
  // All four lanes are widened, so one call converts four pixels; the add and subtract order below
  // is the same as in convertTwo.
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

// Four vectors of four 32-bit results (pixels 0-3 ... 12-15) as 16 bytes.
__attribute__((target("avx2"))) inline void narrowSixteen(const __m128i part[4],
                                                           unsigned char *out) {
  // Pixels 0-7 and then 8-15 are packed to signed words, and both to unsigned bytes in pixel
  // order; results in 0..255 saturate nothing.
  const __m128i words0 = _mm_packs_epi32(part[0], part[1]);
  const __m128i words1 = _mm_packs_epi32(part[2], part[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(words0, words1));
}

__attribute__((target("avx2"))) void convertSixteen(unsigned char *red, unsigned char *green,
                                                     unsigned char *blue) {
  // Unaligned 16-byte loads of all three planes, made before any store into them.
  const __m128i r8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(red));
  const __m128i g8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(green));
  const __m128i b8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blue));
  // Bytes 4k..4k+3 of each channel, widened to 32 bits (shifts need constants).
  const __m128i r4[4] = {r8, _mm_srli_si128(r8, 4), _mm_srli_si128(r8, 8), _mm_srli_si128(r8, 12)};
  const __m128i g4[4] = {g8, _mm_srli_si128(g8, 4), _mm_srli_si128(g8, 8), _mm_srli_si128(g8, 12)};
  const __m128i b4[4] = {b8, _mm_srli_si128(b8, 4), _mm_srli_si128(b8, 8), _mm_srli_si128(b8, 12)};
  __m128i y[4], cr[4], cb[4];
  // _mm_cvtepu8_epi32 zero-extends the low four bytes of each shifted vector, which are pixels
  // 4k..4k+3.
  for (int k = 0; k < 4; k++)
    convertFour(_mm_cvtepu8_epi32(r4[k]), _mm_cvtepu8_epi32(g4[k]), _mm_cvtepu8_epi32(b4[k]),
                &y[k], &cr[k], &cb[k]);
  narrowSixteen(y, red);
  narrowSixteen(cr, green);
  narrowSixteen(cb, blue);
}

__attribute__((target("avx2"))) void convertPlanesAvx2(unsigned char *red, unsigned char *green,
                                                        unsigned char *blue, size_t count) {
  // Stops before a tail of fewer than 16 pixels; convertPlanesToYCrCb converts that tail.
  for (size_t i = 0; i + 16 <= count; i += 16) convertSixteen(red + i, green + i, blue + i);
}

// The same doubles eight pixels at a time, where the processor has AVX-512
// (which enables no FMA either).
__attribute__((target("avx512f"))) inline void convertEightWide(__m256i r32, __m256i g32,
                                                                 __m256i b32, __m256i *y,
                                                                 __m256i *cr, __m256i *cb) {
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
__attribute__((target("avx512f"))) inline void narrowSixteenWide(__m256i low, __m256i high,
                                                                  unsigned char *out) {
  // Puts pixels 8-15 in the upper 256 bits above pixels 0-7, so one down-conversion gives all 16
  // bytes in order.
  const __m512i both = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm512_maskz_cvtepi32_epi8(0xFFFF, both));
}

__attribute__((target("avx512f"))) void convertPlanesAvx512(unsigned char *red,
                                                             unsigned char *green,
                                                             unsigned char *blue, size_t count) {
  // Each step reads 16 pixels as two halves of 8, using 8-byte loads, and writes them only after
  // both halves are converted.
  for (size_t i = 0; i + 16 <= count; i += 16) {
    __m256i y[2], cr[2], cb[2];
    for (int k = 0; k < 2; k++) {
      const size_t at = i + 8 * k;
      convertEightWide(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i *>(red + at))),
                       _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i *>(green + at))),
                       _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i *>(blue + at))),
                       &y[k], &cr[k], &cb[k]);
    }
    narrowSixteenWide(y[0], y[1], red + i);
    narrowSixteenWide(cr[0], cr[1], green + i);
    narrowSixteenWide(cb[0], cb[1], blue + i);
  }
}

#endif

}  // namespace

void convertToYCrCb(unsigned char r, unsigned char g, unsigned char b, unsigned char *outY,
                    unsigned char *outCr, unsigned char *outCb) {
  // Each output sums three table products in the formula's order, so it matches the vector lanes
  // bit for bit; black (0, 0, 0), for example, gives Y 0 and Cb and Cr 128.
  const Products &p = kProducts;
  *outY = lowByte(p.yR[r] + p.yG[g] + p.yB[b]);
  *outCb = lowByte(p.cbR[r] - p.cbG[g] + p.cbB[b] + 128);
  *outCr = lowByte(p.crR[r] - p.crG[g] - p.crB[b] + 128);
}

void convertPlanesToYCrCb(unsigned char *red, unsigned char *green, unsigned char *blue,
                          size_t count) {
  size_t i = 0;
#ifdef YCRCB_X86
  // The choice is read on every call, so a later reducerAllowVectors changes the path of the calls
  // that follow it.
  const ReducerVectors vectors = reducerVectors();
  if (vectors != ReducerVectors::Sse2) {
    if (vectors == ReducerVectors::Avx512)
      convertPlanesAvx512(red, green, blue, count);
    else
      convertPlanesAvx2(red, green, blue, count);
    // The wide routines cover whole runs of 16 only. With 45 pixels they convert 0-31,
    // convertEight takes 32-39 and the per-pixel loop takes 40-44.
    i = count / 16 * 16;
  }
  // After a wide routine, at most one run of 8 is left here, since fewer than 16 pixels remain; on
  // the SSE2 path this loop does every run of 8.
  for (; i + 8 <= count; i += 8) convertEight(red + i, green + i, blue + i);
#endif
  // The three bytes are passed by value, so writing Y over red[i] cannot change the green or blue
  // the same call reads. Off x86-64, this loop converts every pixel.
  for (; i < count; i++) convertToYCrCb(red[i], green[i], blue[i], &red[i], &green[i], &blue[i]);
}
