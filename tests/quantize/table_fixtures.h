// Colour tables written by hand for the ordering and mapping tests, in
// memory that imageFreeColorTable can release.
#ifndef TESTS_QUANTIZE_TABLE_FIXTURES_H
#define TESTS_QUANTIZE_TABLE_FIXTURES_H

#include <cstdlib>
#include <vector>

#include "image/image.h"

// Attaches a table with these counts (colours all black, order the
// identity) to the image, which then owns it.
inline ColorTable *attachCounts(Image *image, const std::vector<int32_t> &counts) {
  const size_t n = counts.size();
  ColorTable *table = static_cast<ColorTable *>(std::calloc(1, sizeof(ColorTable)));
  table->colors = static_cast<unsigned char *>(std::calloc(n ? 3 * n : 1, 1));
  table->counts = static_cast<int32_t *>(std::calloc(n ? n : 1, sizeof(int32_t)));
  table->order = static_cast<int32_t *>(std::calloc(n ? n : 1, sizeof(int32_t)));
  for (size_t i = 0; i < n; ++i) {
    table->counts[i] = counts[i];
    table->order[i] = static_cast<int32_t>(i);
  }
  table->numColors = static_cast<int32_t>(n);
  imageFreeColorTable(image);
  image->table = table;
  return table;
}

inline std::vector<int32_t> orderOf(const ColorTable *table) {
  return std::vector<int32_t>(table->order, table->order + table->numColors);
}

#endif
