#include "quantize/count_colors.h"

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

int32_t quantCountColors(const Image *image) {
  HashTable *const table = hashNew();
  if (table == nullptr) {
    return 0;
  }
  const int32_t width = imageWidth(image);
  const int32_t height = imageHeight(image);
  int32_t highestSerial = -1;  // serials start at 0: -1 means none noted
  char key[7];
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      makeColorKey(imageRed(image, x, y), imageGreen(image, x, y), imageBlue(image, x, y), key);
      int32_t serial = -1;
      if (hashInsert(table, key, &serial) != 0 && serial > highestSerial) {
        highestSerial = serial;
      }
    }
  }
  hashFree(table);
  return highestSerial + 1;
}
