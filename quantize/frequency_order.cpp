#include "quantize/frequency_order.h"

#include <cassert>
#include <cstdio>

static int32_t keyAt(const ColorTable *table, int32_t position) {
  return table->counts[table->order[position]];
}

void quantSwapOrder(ColorTable *table, int32_t a, int32_t b) {
  const int32_t held = table->order[a];
  table->order[a] = table->order[b];
  table->order[b] = held;
}

int32_t quantPartition(ColorTable *table, int32_t first, int32_t last) {
  assert(first < last);
  const int32_t pivot = keyAt(table, first);
  int32_t i = first - 1;
  int32_t j = last + 1;
  for (;;) {
    do --j; while (keyAt(table, j) < pivot);
    do ++i; while (keyAt(table, i) > pivot);
    if (i >= j) return j;
    quantSwapOrder(table, i, j);
  }
}

// The shorter side is sorted by a nested call and the longer one by the
// loop, which bounds the nesting however the splits fall; the two sides are
// disjoint, so this gives what sorting the left side first would give.
void quantQuickSort(ColorTable *table, int32_t first, int32_t last) {
  while (first < last) {
    const int32_t split = quantPartition(table, first, last);
    if (split - first < last - split) {
      quantQuickSort(table, first, split);
      first = split + 1;
    } else {
      quantQuickSort(table, split + 1, last);
      last = split;
    }
  }
}

void quantSortOrder(ColorTable *table) {
  if (!table || table->numColors < 2) return;
  quantQuickSort(table, 0, table->numColors - 1);
}

int quantSortColorTable(Image *image, int /*unused*/) {
  if (image) quantSortOrder(imageColorTable(image));
  return 1;
}

void quantPrintFrequencies(Image *image) {
  const ColorTable *table = image ? imageColorTable(image) : nullptr;
  if (!table) return;
  for (int32_t p = 0; p < table->numColors - 1; ++p)
    std::printf("frequency[%d] = %d\n", p, keyAt(table, p));
}
