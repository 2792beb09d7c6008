// Orders a ColorTable by frequency: the order is sorted in place so that it
// names the entries from the highest count down, by a Hoare quicksort whose
// pivot is always the count at the range's first position. That exact
// scheme decides how equal counts end up, and so which colours the nearest-
// colour mapping picks; keep it.
//
// Limits: colours and counts are never moved; nothing is allocated; the
// nesting of sorts stays below about log2(n). Keys already in non-increasing
// order cost time quadratic in n. Only quantPrintFrequencies prints.
#ifndef QUANTIZE_FREQUENCY_ORDER_H
#define QUANTIZE_FREQUENCY_ORDER_H

#include <cstdint>

#include "image/image.h"

// Sorts the table the image carries, if any; `unused` is ignored. Always 1.
int quantSortColorTable(Image *image, int unused);

// Sorts positions 0 to n - 1; a null table or n below 2 is left alone.
void quantSortOrder(ColorTable *table);

// Sorts positions first to last, both inclusive.
void quantQuickSort(ColorTable *table, int32_t first, int32_t last);

// Hoare partition of first..last (first < last); returns the split s, with
// every key in first..s >= every key in s+1..last.
int32_t quantPartition(ColorTable *table, int32_t first, int32_t last);

void quantSwapOrder(ColorTable *table, int32_t a, int32_t b);

// Prints "frequency[p] = count\n" for positions 0 to n - 2 (not the last).
void quantPrintFrequencies(Image *image);

#endif
