// tervik's reduction: each of Y, Cr and Cb is cut independently into groups
// of levels holding about the same number of pixels (at most 8 for Y and
// Cr, 4 for Cb), every group is represented by its most frequent level and
// each pixel is rebuilt in RGB from the representatives of its levels, so
// the result has at most 256 colours. Works in place; allocates nothing.
#ifndef REDUCER_REDUCE_H
#define REDUCER_REDUCE_H

#include <cstdint>

#include "image/image.h"

// One channel level: its pixel count, then first its group label (the level
// that opened its group) and after pickGroupModes its group's representative.
struct LevelEntry {
  int32_t count;
  unsigned char level;
};

struct LevelTable {
  LevelEntry entries[256];
};

// Y, Cr and Cb of pixel (x, y), each truncated toward zero to a byte.
void pixelToYCrCb(const Image *image, int32_t x, int32_t y, unsigned char *outY,
                  unsigned char *outCr, unsigned char *outCb);

// One step of the grouping pass for one channel and one level: adds the
// level's count to the running sum and opens a new group (label = level,
// sum restarts at 0) when the sum exceeds the limit.
void groupLevel(int32_t *runningSum, int32_t limit, int32_t count, unsigned char *entryLevel,
                unsigned char *currentLabel, int32_t level);

// Replaces every label by its group's most frequent level (lowest on ties).
void pickGroupModes(LevelTable *table);

// Reduces the image in place and returns it; cannot fail.
Image *reduceImage(Image *image);

#endif
