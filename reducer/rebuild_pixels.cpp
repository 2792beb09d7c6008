/*
 * Rewrites each pixel's Y, Cr and Cb in place. The three channel bytes map through their group
 * tables and are ORed into one index, which picks the new Y, Cr and Cb from the colour tables, 64
 * pixels at a time with AVX-512 when chosen.
 */
#include "reducer/rebuild_pixels.h"

#include "reducer/vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

static void rebuildPlain(const GroupColours *groups, unsigned char *y, unsigned char *cr,
                         unsigned char *cb, size_t count) {
  for (size_t i = 0; i < count; i++) {
    // Each group entry is a byte, so the OR stays in 0..255, inside the colour tables; all three
    // inputs are read before any is overwritten.
    const unsigned index = groups->group[0][y[i]] | groups->group[1][cr[i]] | groups->group[2][cb[i]];
    y[i] = groups->colour[0][index];
    cr[i] = groups->colour[1][index];
    cb[i] = groups->colour[2][index];
  }
}

#if defined(__x86_64__)

#define REBUILD_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A 256-byte table in four vectors, looked up by 64 bytes at once: two
// 128-byte permutes by the low seven bits, the top bit choosing between them.
struct WideTable {
  __m512i part[4];
};

REBUILD_AVX512 static inline WideTable loadTable(const uint8_t table[256]) {
  WideTable t;
  for (int k = 0; k < 4; k++) t.part[k] = _mm512_loadu_si512(table + 64 * k);
  return t;
}

// permutex2var_epi8 picks by an index's low 7 bits from 128 bytes, and the index's top bit selects
// the high pair: index 200 takes byte 72 of parts 2-3, which is entry 200.
REBUILD_AVX512 static inline __m512i lookUp(const WideTable &t, __m512i index) {
  const __m512i low = _mm512_permutex2var_epi8(t.part[0], index, t.part[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.part[2], index, t.part[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

REBUILD_AVX512 static void rebuildAvx512(const GroupColours *groups, unsigned char *y,
                                         unsigned char *cr, unsigned char *cb, size_t count) {
  const WideTable group[3] = {loadTable(groups->group[0]), loadTable(groups->group[1]),
                              loadTable(groups->group[2])};
  const WideTable colour[3] = {loadTable(groups->colour[0]), loadTable(groups->colour[1]),
                               loadTable(groups->colour[2])};
  for (size_t i = 0; i + 64 <= count; i += 64) {
    const __m512i index =
        _mm512_or_si512(_mm512_or_si512(lookUp(group[0], _mm512_loadu_si512(y + i)),
                                        lookUp(group[1], _mm512_loadu_si512(cr + i))),
                        lookUp(group[2], _mm512_loadu_si512(cb + i)));
    _mm512_storeu_si512(y + i, lookUp(colour[0], index));
    _mm512_storeu_si512(cr + i, lookUp(colour[1], index));
    _mm512_storeu_si512(cb + i, lookUp(colour[2], index));
  }
}

#endif

void rebuildPixels(const GroupColours *groups, unsigned char *y, unsigned char *cr,
                   unsigned char *cb, size_t count) {
  size_t done = 0;
#if defined(__x86_64__)
  if (reducerVectors() == ReducerVectors::Avx512) {
    rebuildAvx512(groups, y, cr, cb, count);
    // The AVX-512 loop did count rounded down to a multiple of 64: count 1000 leaves 40 for the
    // plain loop.
    done = count / 64 * 64;
  }
#endif
  rebuildPlain(groups, y + done, cr + done, cb + done, count - done);
}
