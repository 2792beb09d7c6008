#include "quantize/nearest.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "quantize/allocator.h"
#include "quantize/color.h"
#include "quantize/vector_paths.h"
#include "quantize/ycc.h"

namespace {

enum class Space { Rgb, Ycc };

// Pixels and results travel as 0xRRGGBB.
uint32_t packRgb(unsigned char r, unsigned char g, unsigned char b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// The pixel's bytes in the order the table holds them.
Color keyOf(Space space, uint32_t rgb) {
  const unsigned char r = static_cast<unsigned char>(rgb >> 16);
  const unsigned char g = static_cast<unsigned char>(rgb >> 8);
  const unsigned char b = static_cast<unsigned char>(rgb);
  if (space == Space::Rgb) return Color{r, g, b};
  const unsigned char y = rgbToY(r, g, b);
  const unsigned char cr = rgbToCr(r, g, b);
  const unsigned char cb = rgbToCb(r, g, b);
  return Color{y, cr, cb};
}

uint32_t outputOf(Space space, const unsigned char *entry) {
  if (space == Space::Rgb) return packRgb(entry[0], entry[1], entry[2]);
  return packRgb(yccToRed(entry[0], entry[1], entry[2]),
                 yccToGreen(entry[0], entry[1], entry[2]),
                 yccToBlue(entry[0], entry[1], entry[2]));
}

const unsigned char *candidateAt(const ColorTable *table, int32_t position) {
  return table->colors + 3 * static_cast<size_t>(table->order[position]);
}

// The candidates gathered position by position, padded to whole blocks of
// kLanes with a colour too far away to be chosen. Channels are 16-bit and
// interleaved, (first, second) and (third, 0) per candidate, so that one
// multiply-add squares and sums two differences at once.
const int32_t kLanes = 4;
const int16_t kFarAway = 16000;

struct Palette {
  int32_t count;
  int32_t blocks;
  int16_t *pairs;   // first, second of each candidate
  int16_t *thirds;  // third, 0 of each candidate
  uint32_t *output;
};

bool gatherPalette(const ColorTable *table, int32_t count, Space space, Palette *palette) {
  // Whole pairs of blocks, so that the AVX2 search reads whole vectors.
  const int32_t blocks = (count + 2 * kLanes - 1) / (2 * kLanes) * 2;
  const size_t places = static_cast<size_t>(blocks) * kLanes;
  // Two int16 arrays of 2 per place, then the outputs.
  void *memory = quantAllocate(places, 2 * 2 * sizeof(int16_t) + sizeof(uint32_t));
  if (!memory) return false;
  int16_t *pairs = static_cast<int16_t *>(memory);
  *palette = Palette{count, blocks, pairs, pairs + 2 * places,
                     reinterpret_cast<uint32_t *>(pairs + 4 * places)};
  for (size_t k = 0; k < places; ++k) {
    const bool real = k < static_cast<size_t>(count);
    const unsigned char *entry = real ? candidateAt(table, static_cast<int32_t>(k)) : nullptr;
    palette->pairs[2 * k] = real ? entry[0] : kFarAway;
    palette->pairs[2 * k + 1] = real ? entry[1] : kFarAway;
    palette->thirds[2 * k] = real ? entry[2] : kFarAway;
    palette->thirds[2 * k + 1] = 0;
    palette->output[k] = real ? outputOf(space, entry) : 0;
  }
  return true;
}

// Least squared distance, earliest position on ties. Distances are whole
// numbers, so integers give the same choice as the doubles of corDist2, and
// nothing later can beat an exact match.
#if defined(__SSE2__)

// The lanes' results merged: least distance, then earliest position.
int32_t mergeLanes(const int32_t *bests, const int32_t *positions, int lanes) {
  int chosen = 0;
  for (int lane = 1; lane < lanes; ++lane) {
    if (bests[lane] < bests[chosen] ||
        (bests[lane] == bests[chosen] && positions[lane] < positions[chosen]))
      chosen = lane;
  }
  return positions[chosen];
}

// Each lane keeps the earliest minimum of the positions it sees (strictly
// less replaces); the lanes are then merged by value, then by position.
int32_t nearestPositionSse2(const Palette &palette, Color key) {
  const __m128i keyPair = _mm_set1_epi32(key.red | key.green << 16);
  const __m128i keyThird = _mm_set1_epi32(key.blue);
  const __m128i step = _mm_set1_epi32(kLanes);
  const __m128i zero = _mm_setzero_si128();
  __m128i best = _mm_set1_epi32(INT32_MAX);
  __m128i bestPosition = zero;
  __m128i position = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i *pairs = reinterpret_cast<const __m128i *>(palette.pairs);
  const __m128i *thirds = reinterpret_cast<const __m128i *>(palette.thirds);
  for (int32_t b = 0; b < palette.blocks; ++b) {
    const __m128i d12 = _mm_sub_epi16(keyPair, _mm_loadu_si128(pairs + b));
    const __m128i d3 = _mm_sub_epi16(keyThird, _mm_loadu_si128(thirds + b));
    const __m128i distance = _mm_add_epi32(_mm_madd_epi16(d12, d12), _mm_madd_epi16(d3, d3));
    const __m128i less = _mm_cmplt_epi32(distance, best);
    best = _mm_or_si128(_mm_and_si128(less, distance), _mm_andnot_si128(less, best));
    bestPosition =
        _mm_or_si128(_mm_and_si128(less, position), _mm_andnot_si128(less, bestPosition));
    position = _mm_add_epi32(position, step);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(distance, zero))) break;
  }
  alignas(16) int32_t bests[kLanes];
  alignas(16) int32_t positions[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i *>(bests), best);
  _mm_store_si128(reinterpret_cast<__m128i *>(positions), bestPosition);
  return mergeLanes(bests, positions, kLanes);
}


// The same search eight candidates at a time where the processor has AVX2:
// the lanes and their merge work as above.
__attribute__((target("avx2"))) int32_t nearestPositionAvx2(const Palette &palette, Color key) {
  const __m256i keyPair = _mm256_set1_epi32(key.red | key.green << 16);
  const __m256i keyThird = _mm256_set1_epi32(key.blue);
  const __m256i step = _mm256_set1_epi32(2 * kLanes);
  const __m256i zero = _mm256_setzero_si256();
  __m256i best = _mm256_set1_epi32(INT32_MAX);
  __m256i bestPosition = zero;
  __m256i position = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i *pairs = reinterpret_cast<const __m256i *>(palette.pairs);
  const __m256i *thirds = reinterpret_cast<const __m256i *>(palette.thirds);
  for (int32_t b = 0; b < palette.blocks / 2; ++b) {
    const __m256i d12 = _mm256_sub_epi16(keyPair, _mm256_loadu_si256(pairs + b));
    const __m256i d3 = _mm256_sub_epi16(keyThird, _mm256_loadu_si256(thirds + b));
    const __m256i distance =
        _mm256_add_epi32(_mm256_madd_epi16(d12, d12), _mm256_madd_epi16(d3, d3));
    const __m256i less = _mm256_cmpgt_epi32(best, distance);
    best = _mm256_blendv_epi8(best, distance, less);
    bestPosition = _mm256_blendv_epi8(bestPosition, position, less);
    position = _mm256_add_epi32(position, step);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(distance, zero))) break;
  }
  alignas(32) int32_t bests[2 * kLanes];
  alignas(32) int32_t positions[2 * kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i *>(bests), best);
  _mm256_store_si256(reinterpret_cast<__m256i *>(positions), bestPosition);
  return mergeLanes(bests, positions, 2 * kLanes);
}


int32_t nearestPosition(const Palette &palette, Color key) {
  return quantVectors() != QuantVectors::Sse2 ? nearestPositionAvx2(palette, key)
                                              : nearestPositionSse2(palette, key);
}

#else

int32_t nearestPosition(const Palette &palette, Color key) {
  int32_t best = INT32_MAX;
  int32_t chosen = 0;
  for (int32_t k = 0; k < palette.count; ++k) {
    const int32_t d1 = key.red - palette.pairs[2 * k];
    const int32_t d2 = key.green - palette.pairs[2 * k + 1];
    const int32_t d3 = key.blue - palette.thirds[2 * k];
    const int32_t distance = d1 * d1 + d2 * d2 + d3 * d3;
    if (distance < best) {
      best = distance;
      chosen = k;
      if (distance == 0) break;
    }
  }
  return chosen;
}

#endif

// Used only when the palette cannot be allocated: the same choice, reading
// the table where it lies.
uint32_t mapInPlace(const ColorTable *table, int32_t count, Space space, uint32_t rgb) {
  const Color key = keyOf(space, rgb);
  double best = 1e8;
  int32_t chosen = 0;
  for (int32_t k = 0; k < count; ++k) {
    const unsigned char *entry = candidateAt(table, k);
    const double distance = corDist2(key, Color{entry[0], entry[1], entry[2]});
    if (distance < best) {
      best = distance;
      chosen = k;
    }
    if (distance < 0.00001) break;
  }
  return outputOf(space, candidateAt(table, chosen));
}

// What the mapping remembers of the pixel colours it has searched, so that
// most pixels need no search. A direct-mapped cache, small enough to stay in
// the processor's caches: the colour is mixed by an odd multiplier modulo
// 2^24, a bijection, whose top kMemoBits bits pick the slot and whose other
// bits are kept as a tag, so a slot names its colour exactly. Up to 256
// candidates a slot is 16 bits (valid, tag, position); beyond that it is
// 64 bits (colour and position). A collision costs one more search, never
// a wrong answer; without memory for it, every pixel is searched.
const int kMemoBits = 20;
const uint32_t kTagBits = 24 - kMemoBits;
const uint32_t kMix = 0x9E3779B1u;
const uint16_t kSlotValid = 0x8000;
const uint64_t kWideSlotUsed = uint64_t{1} << 24;

struct Memo {
  uint16_t *narrow;  // kSlotValid | tag << 8 | position
  uint64_t *wide;    // (colour | kWideSlotUsed) << 32 | position
};

Memo createMemo(int32_t count) {
  const size_t slots = size_t{1} << kMemoBits;
  if (count <= 256)
    return Memo{static_cast<uint16_t *>(quantAllocate(slots, sizeof(uint16_t))), nullptr};
  return Memo{nullptr, static_cast<uint64_t *>(quantAllocate(slots, sizeof(uint64_t)))};
}

void destroyMemo(Memo memo) {
  std::free(memo.narrow);
  std::free(memo.wide);
}

int32_t rememberedPosition(Memo &memo, const Palette &palette, Space space, uint32_t rgb) {
  const uint32_t mixed = (rgb * kMix) & 0xFFFFFFu;
  const uint32_t slot = mixed >> kTagBits;
  if (memo.narrow) {
    const uint16_t want =
        static_cast<uint16_t>(kSlotValid | (mixed & ((1u << kTagBits) - 1)) << 8);
    uint16_t &entry = memo.narrow[slot];
    if ((entry & 0xFF00) != want) {
      entry = static_cast<uint16_t>(want | nearestPosition(palette, keyOf(space, rgb)));
    }
    return entry & 0xFF;
  }
  if (memo.wide) {
    uint64_t &entry = memo.wide[slot];
    if ((entry >> 32) != (rgb | kWideSlotUsed)) {
      const uint32_t position = static_cast<uint32_t>(nearestPosition(palette, keyOf(space, rgb)));
      entry = (uint64_t{rgb | kWideSlotUsed} << 32) | position;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(entry));
  }
  return nearestPosition(palette, keyOf(space, rgb));
}

Image *mapFrequent(const Image *source, int32_t n, Space space) {
  const ColorTable *table = source->table;
  const int64_t pixels = static_cast<int64_t>(imageWidth(source)) * imageHeight(source);
  if (pixels > 0 && (!table || table->numColors <= 0)) return nullptr;
  Image *result = imageCreate(imageWidth(source), imageHeight(source));
  if (!result || pixels <= 0) return result;

  // With n <= 0 nothing is searched and position 0 is chosen, which is what
  // a search of position 0 alone chooses.
  const int32_t count = std::max(1, std::min(n, table->numColors));
  Palette palette{};
  const bool gathered = gatherPalette(table, count, space, &palette);
  Memo memo = gathered ? createMemo(count) : Memo{nullptr, nullptr};

  const unsigned char *red = source->red, *green = source->green, *blue = source->blue;
  unsigned char *outRed = result->red, *outGreen = result->green, *outBlue = result->blue;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint32_t rgb = packRgb(red[i], green[i], blue[i]);
    const uint32_t out = gathered ? palette.output[rememberedPosition(memo, palette, space, rgb)]
                                  : mapInPlace(table, count, space, rgb);
    outRed[i] = static_cast<unsigned char>(out >> 16);
    outGreen[i] = static_cast<unsigned char>(out >> 8);
    outBlue[i] = static_cast<unsigned char>(out);
  }
  destroyMemo(memo);
  if (gathered) std::free(palette.pairs);
  return result;
}

}  // namespace

Image *quantFrequentRgb(const Image *source, int32_t n) { return mapFrequent(source, n, Space::Rgb); }

Image *quantFrequentYcc(const Image *source, int32_t n) { return mapFrequent(source, n, Space::Ycc); }
