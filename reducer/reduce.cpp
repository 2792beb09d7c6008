#include "reducer/reduce.h"

#include <algorithm>
#include <cstddef>

#include "reducer/rebuild_pixels.h"
#include "reducer/ycrcb.h"

void pixelToYCrCb(const Image *image, int32_t x, int32_t y, unsigned char *outY,
                  unsigned char *outCr, unsigned char *outCb) {
  convertToYCrCb(imageRed(image, x, y), imageGreen(image, x, y), imageBlue(image, x, y), outY,
                 outCr, outCb);
}

void groupLevel(int32_t *runningSum, int32_t limit, int32_t count, unsigned char *entryLevel,
                unsigned char *currentLabel, int32_t level) {
  *runningSum += count;
  if (*runningSum > limit) {
    *currentLabel = static_cast<unsigned char>(level);
    *runningSum = 0;
  }
  *entryLevel = *currentLabel;
}

void pickGroupModes(LevelTable *table) {
  LevelEntry *e = table->entries;
  int first = 0;
  while (first < 256) {
    const unsigned char label = e[first].level;
    int end = first;
    int mode = first;
    int32_t best = 0;
    while (end < 256 && e[end].level == label) {
      if (e[end].count > best) {
        best = e[end].count;
        mode = end;
      }
      end++;
    }
    for (int level = first; level < end; level++) e[level].level = static_cast<unsigned char>(mode);
    first = end;
  }
}

namespace {

// Truncation toward zero, then the low 8 bits: -1 becomes 255, 256 becomes 0.
unsigned char lowByte(double value) {
  return static_cast<unsigned char>(static_cast<int32_t>(value) & 0xFF);
}

// Each level's group, and the colour of every combination of groups rebuilt
// once, by the formulas, from their representatives.
void rebuildGroups(const LevelTable tables[3], GroupColours *out) {
  static const int kShift[3] = {5, 2, 0};
  unsigned char reps[3][8];
  for (int c = 0; c < 3; c++) {
    int groups = 0;
    for (int level = 0; level < 256; level++) {
      const unsigned char rep = tables[c].entries[level].level;
      if (groups == 0 || reps[c][groups - 1] != rep) reps[c][groups++] = rep;
      out->group[c][level] = static_cast<uint8_t>((groups - 1) << kShift[c]);
    }
    for (int g = groups; g < 8; g++) reps[c][g] = reps[c][groups - 1];
  }
  for (int index = 0; index < 256; index++) {
    const int ry = reps[0][index >> 5], rcr = reps[1][(index >> 2) & 7], rcb = reps[2][index & 3];
    const double dy = ry;
    const unsigned char r = lowByte(dy + static_cast<double>(rcr - 128) * 1.402);
    const unsigned char g = lowByte(dy - static_cast<double>(rcb - 128) * 0.34414 -
                                    static_cast<double>(rcr - 128) * 0.71414);
    const unsigned char b = lowByte(dy + static_cast<double>(rcb - 128) * 1.772);
    out->colour[0][index] = r;
    out->colour[1][index] = g;
    out->colour[2][index] = b;
  }
}

// Adds the bytes of one run of a plane to its counts; four interleaved
// tallies keep runs of equal levels from waiting on each other's increments.
void countLevels(const unsigned char *plane, size_t count, int32_t tally[4][256]) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    tally[0][plane[i]]++;
    tally[1][plane[i + 1]]++;
    tally[2][plane[i + 2]]++;
    tally[3][plane[i + 3]]++;
  }
  for (; i < count; i++) tally[0][plane[i]]++;
}

// The histogram pass: each run of pixels is converted in place and its
// levels counted while the run is still in the processor's cache.
void convertAndCount(unsigned char *planes[3], size_t total, LevelTable tables[3]) {
  const size_t kRun = 4096;
  int32_t tally[3][4][256] = {};
  for (size_t start = 0; start < total; start += kRun) {
    const size_t count = std::min(kRun, total - start);
    convertPlanesToYCrCb(planes[0] + start, planes[1] + start, planes[2] + start, count);
    for (int c = 0; c < 3; c++) countLevels(planes[c] + start, count, tally[c]);
  }
  for (int c = 0; c < 3; c++)
    for (int level = 0; level < 256; level++)
      tables[c].entries[level].count =
          tally[c][0][level] + tally[c][1][level] + tally[c][2][level] + tally[c][3][level];
}

}  // namespace

// The histogram pass leaves each pixel's Y, Cr and Cb in its own planes, so
// the final pass converts nothing again: it reads the levels back and looks
// the result up. The image is reduced in place either way.
Image *reduceImage(Image *image) {
  LevelTable tables[3];  // Y, Cr, Cb
  const int32_t width = imageWidth(image), height = imageHeight(image);
  const int32_t total = height * width;
  unsigned char *planes[3] = {imageRedPlane(image), imageGreenPlane(image),
                              imageBluePlane(image)};
  convertAndCount(planes, static_cast<size_t>(total), tables);

  const int32_t limits[3] = {total / 8, total / 8, total / 4};
  int32_t sums[3] = {0, 0, 0};
  unsigned char labels[3] = {0, 0, 0};
  for (int32_t level = 0; level < 256; level++)
    for (int c = 0; c < 3; c++)
      groupLevel(&sums[c], limits[c], tables[c].entries[level].count,
                 &tables[c].entries[level].level, &labels[c], level);
  for (LevelTable &t : tables) pickGroupModes(&t);

  GroupColours groups;
  rebuildGroups(tables, &groups);
  rebuildPixels(&groups, planes[0], planes[1], planes[2], static_cast<size_t>(total));
  return image;
}
