/*
 * Converts between interleaved red-green-blue bytes and three separate channel planes, in both
 * directions. There is a plain loop, an SSSE3 version doing 16 pixels per step and an AVX-512 VBMI
 * version doing 64. Each vector version handles whole blocks and hands the leftover pixels to the
 * next narrower one (AVX-512 to SSSE3, SSSE3 to plain), so any count works. The unsuffixed calls
 * use the widest path the processor reports, chosen on first use. The -With calls run whatever
 * path they are given. On other targets only the plain loop is compiled.
 */
#include "image/pixel_copy.h"

#include "image/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set only for x86, so the shuffle and permute code below is compiled only there.
#define PIXEL_COPY_SSSE3 1
#endif

#include <cstdint>

// The scalar rule the vector paths must match. It also handles the SSSE3 tail.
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
  // Worked example for red. r0 takes bytes 0, 3, ..., 15 of v0, the reds of pixels 0-5. r1 takes
  // bytes 2-14 of v1, which are bytes 18-30 of the 48, the reds of pixels 6-10. r2 takes bytes
  // 1-13 of v2, the reds of pixels 11-15. Lanes set to -1 have the high bit set, so pshufb writes
  // zero there and the three ORs never collide.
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
  // The loop runs only while 16 whole pixels remain, so the three 16-byte loads stay within the 3
  // * count input bytes.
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
  // The remaining 0-15 pixels are done one at a time.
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
  // Output vector 1 covers bytes 16-31. Byte 18 is 3 * 6, the red of pixel 6, so r1 puts red index
  // 6 in lane 2. Byte 16 is 3 * 5 + 1, the green of pixel 5, which is lane 0 of g1.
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
  // The same scalar tail as in the split.
  joinPlain(red + i, green + i, blue + i, count - i, bytes + 3 * i);
}

#undef Z

// With AVX-512, 64 pixels are 192 bytes, three 64-byte vectors. Each output
// vector takes its bytes from two input vectors with one two-source permute
// and the rest from the third with a masked one-source permute.
struct PermuteIndex {
  // Indexes 0-127 into the 128 bytes formed by the first source followed by the second. Lanes
  // taken from the third source are left zero here and overwritten.
  unsigned char pair[3][64];  // from vectors 0-1 (split) or red-green (join)
  unsigned char rest[3][64];  // from vector 2 (split) or blue (join)
  // Bit j is set where lane j of output k comes from the third source.
  uint64_t restLanes[3];
};

static constexpr PermuteIndex splitIndex() {
  PermuteIndex t{};
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 64; ++j) {
      // Example for red (c = 0). Lane 42 takes byte 126, still in v1 at offset 62. Lane 43 takes
      // byte 129, so it reads index 1 of v2 and bit 43 is set. Red lanes 43-63 thus come from v2.
      const int from = 3 * j + c;  // byte of the 192
      if (from < 128) {
        t.pair[c][j] = static_cast<unsigned char>(from);
      } else {
        t.rest[c][j] = static_cast<unsigned char>(from - 128);
        t.restLanes[c] |= uint64_t{1} << j;
      }
    }
  return t;
}

static constexpr PermuteIndex joinIndex() {
  PermuteIndex t{};
  for (int v = 0; v < 3; ++v)
    for (int j = 0; j < 64; ++j) {
      // Example for v = 0. Lane 1 is pixel 0, channel 1, which gives pair index 64: byte 0 of the
      // second source, green. Lane 2 is pixel 0's blue and comes from rest. The highest pixel is
      // 63, so pair indexes stay below 128.
      const int at = 64 * v + j, pixel = at / 3, channel = at % 3;
      if (channel < 2) {
        t.pair[v][j] = static_cast<unsigned char>(64 * channel + pixel);
      } else {
        t.rest[v][j] = static_cast<unsigned char>(pixel);
        t.restLanes[v] |= uint64_t{1} << j;
      }
    }
  return t;
}

// The rows are read with the aligned _mm512_load_si512. Each row is 64 bytes and pair spans 192,
// so with 64-byte alignment every pair[k] and rest[k] starts on a 64-byte boundary.
alignas(64) static constexpr PermuteIndex kSplit = splitIndex();
alignas(64) static constexpr PermuteIndex kJoin = joinIndex();

// The target attribute lets only these functions use AVX-512 instructions. They run only where
// imagePixelCopyHas reports the Avx512 path.
#define PIXEL_COPY_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

PIXEL_COPY_AVX512 static inline __m512i permute(const PermuteIndex &t, int k, __m512i a,
                                                __m512i b, __m512i c) {
  // The two-source permute fills every lane from the first two vectors. The masked permute then
  // replaces only the lanes whose bit is set in restLanes with bytes of c, keeping the others.
  const __m512i pair = _mm512_permutex2var_epi8(a, _mm512_load_si512(t.pair[k]), b);
  return _mm512_mask_permutexvar_epi8(pair, t.restLanes[k], _mm512_load_si512(t.rest[k]), c);
}

PIXEL_COPY_AVX512 static void splitAvx512(const unsigned char *bytes, size_t count,
                                          unsigned char *red, unsigned char *green,
                                          unsigned char *blue) {
  size_t i = 0;
  // Each step handles 64 pixels, which is 192 interleaved bytes.
  for (; i + 64 <= count; i += 64) {
    const unsigned char *in = bytes + 3 * i;
    const __m512i v0 = _mm512_loadu_si512(in), v1 = _mm512_loadu_si512(in + 64),
                  v2 = _mm512_loadu_si512(in + 128);
    _mm512_storeu_si512(red + i, permute(kSplit, 0, v0, v1, v2));
    _mm512_storeu_si512(green + i, permute(kSplit, 1, v0, v1, v2));
    _mm512_storeu_si512(blue + i, permute(kSplit, 2, v0, v1, v2));
  }
  // Up to 63 leftover pixels go to the SSSE3 version, which does its own 16-pixel blocks and then
  // the scalar tail.
  splitSsse3(bytes + 3 * i, count - i, red + i, green + i, blue + i);
}

PIXEL_COPY_AVX512 static void joinAvx512(const unsigned char *red, const unsigned char *green,
                                         const unsigned char *blue, size_t count,
                                         unsigned char *bytes) {
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i r = _mm512_loadu_si512(red + i), g = _mm512_loadu_si512(green + i),
                  b = _mm512_loadu_si512(blue + i);
    unsigned char *out = bytes + 3 * i;
    _mm512_storeu_si512(out, permute(kJoin, 0, r, g, b));
    _mm512_storeu_si512(out + 64, permute(kJoin, 1, r, g, b));
    _mm512_storeu_si512(out + 128, permute(kJoin, 2, r, g, b));
  }
  // The same narrowing tail as in splitAvx512.
  joinSsse3(red + i, green + i, blue + i, count - i, bytes + 3 * i);
}

bool imagePixelCopyHas(PixelCopyPath path) {
  switch (path) {
    case PixelCopyPath::Plain: return true;
    case PixelCopyPath::Ssse3: return imageCpuHasSsse3();
    case PixelCopyPath::Avx512: return imageCpuHasAvx512Bytes();
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

static PixelCopyPath widestPath() {
  // A function-local static, so the processor is queried on the first call only.
  static const PixelCopyPath widest =
      imagePixelCopyHas(PixelCopyPath::Avx512)  ? PixelCopyPath::Avx512
      : imagePixelCopyHas(PixelCopyPath::Ssse3) ? PixelCopyPath::Ssse3
                                                : PixelCopyPath::Plain;
  return widest;
}

void imageSplitPixelsWith(PixelCopyPath path, const unsigned char *bytes, size_t count,
                          unsigned char *red, unsigned char *green, unsigned char *blue) {
  // No check is made here. The caller must already know from imagePixelCopyHas that the path is
  // available.
  switch (path) {
    case PixelCopyPath::Avx512: splitAvx512(bytes, count, red, green, blue); return;
    case PixelCopyPath::Ssse3: splitSsse3(bytes, count, red, green, blue); return;
    case PixelCopyPath::Plain: splitPlain(bytes, count, red, green, blue); return;
  }
}

void imageJoinPixelsWith(PixelCopyPath path, const unsigned char *red, const unsigned char *green,
                         const unsigned char *blue, size_t count, unsigned char *bytes) {
  switch (path) {
    case PixelCopyPath::Avx512: joinAvx512(red, green, blue, count, bytes); return;
    case PixelCopyPath::Ssse3: joinSsse3(red, green, blue, count, bytes); return;
    case PixelCopyPath::Plain: joinPlain(red, green, blue, count, bytes); return;
  }
}

#else

// Without the x86 code only Plain exists, and the path arguments below are ignored.
bool imagePixelCopyHas(PixelCopyPath path) { return path == PixelCopyPath::Plain; }
static PixelCopyPath widestPath() { return PixelCopyPath::Plain; }

void imageSplitPixelsWith(PixelCopyPath, const unsigned char *bytes, size_t count,
                          unsigned char *red, unsigned char *green, unsigned char *blue) {
  splitPlain(bytes, count, red, green, blue);
}

void imageJoinPixelsWith(PixelCopyPath, const unsigned char *red, const unsigned char *green,
                         const unsigned char *blue, size_t count, unsigned char *bytes) {
  joinPlain(red, green, blue, count, bytes);
}

#endif

// The same copy as imageSplitPixelsWith, on the widest available path.
void imageSplitPixels(const unsigned char *bytes, size_t count, unsigned char *red,
                      unsigned char *green, unsigned char *blue) {
  imageSplitPixelsWith(widestPath(), bytes, count, red, green, blue);
}

void imageJoinPixels(const unsigned char *red, const unsigned char *green,
                     const unsigned char *blue, size_t count, unsigned char *bytes) {
  imageJoinPixelsWith(widestPath(), red, green, blue, count, bytes);
}
