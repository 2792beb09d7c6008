#include "quantize/count_colors.h"

#include <cstdlib>

#include "quantize/allocator.h"
#include "quantize/hash.h"

// Six characters, one per 4-bit nibble of red, green and blue, each '@' plus
// the nibble: never a zero byte, and, unlike hexadecimal digits, no two
// colours share a hash value, so only the slot remainder makes collisions.
static void makeColorKey(unsigned char red, unsigned char green, unsigned char blue, char key[7]) {
  key[0] = static_cast<char>('@' + (red >> 4));
  key[1] = static_cast<char>('@' + (red & 0x0F));
  key[2] = static_cast<char>('@' + (green >> 4));
  key[3] = static_cast<char>('@' + (green & 0x0F));
  key[4] = static_cast<char>('@' + (blue >> 4));
  key[5] = static_cast<char>('@' + (blue & 0x0F));
  key[6] = '\0';
}

// A colour already in the table would only report a serial that was noted
// when it was new, so each distinct colour is inserted until an insert of it
// succeeds, and known colours are passed over: the count is the same as with
// an insert per pixel, at a fraction of the memory traffic. Without memory
// for the bitmap, every pixel is inserted.
static const size_t kColorBitmapBytes = (size_t{1} << 24) / 8;

int32_t quantCountColors(const Image *image) {
  HashTable *const table = hashNew();
  if (table == nullptr) {
    return 0;
  }
  unsigned char *const inserted = static_cast<unsigned char *>(quantAllocate(kColorBitmapBytes, 1));
  // Rows from 0 up, x along each row: the planes in their own order.
  const unsigned char *const reds = image->red;
  const unsigned char *const greens = image->green;
  const unsigned char *const blues = image->blue;
  const int32_t pixels = imageWidth(image) * imageHeight(image);
  int32_t highestSerial = -1;  // serials start at 0: -1 means none noted
  char key[7];
  for (int32_t i = 0; i < pixels; ++i) {
    const uint32_t colour = (uint32_t{reds[i]} << 16) | (uint32_t{greens[i]} << 8) | blues[i];
    if (inserted && (inserted[colour >> 3] >> (colour & 7) & 1)) continue;
    makeColorKey(reds[i], greens[i], blues[i], key);
    int32_t serial = -1;
    if (hashInsert(table, key, &serial) == 0) continue;
    if (inserted) inserted[colour >> 3] |= static_cast<unsigned char>(1u << (colour & 7));
    if (serial > highestSerial) highestSerial = serial;
  }
  std::free(inserted);
  hashFree(table);
  return highestSerial + 1;
}
