#include "quantize/histogram.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "quantize/allocator.h"
#include "quantize/ycc_products.h"

static const int32_t kBins = 1 << 21;
static const uint16_t kCountCap = 60000;

// Out of memory is not something the quantizers can report to a caller;
// the run ends, visibly failed.
static void *allocateOrExit(std::size_t count, std::size_t size) {
  void *memory = quantAllocate(count, size);
  if (!memory) {
    std::printf("Not enough memory!");
    std::fflush(stdout);
    std::exit(1);
  }
  return memory;
}

static int32_t binIndex(unsigned char first, unsigned char second, unsigned char third) {
  return ((first >> 1) << 14) | ((second >> 1) << 7) | (third >> 1);
}

struct RgbBin {
  int32_t operator()(unsigned char r, unsigned char g, unsigned char b) const {
    return binIndex(r, g, b);
  }
};

struct YccBin {
  const YccProducts &products = yccProducts();
  int32_t operator()(unsigned char r, unsigned char g, unsigned char b) const {
    const unsigned char y = yccFastY(products, r, g, b);
    const unsigned char cr = yccFastCr(products, r, g, b);
    const unsigned char cb = yccFastCb(products, r, g, b);
    return binIndex(y, cr, cb);
  }
};

// The record goes onto the image before any pixel is read, so a run that
// dies of memory later still leaves it owned by the image.
static ColorTable *attachNewTable(Image *image) {
  imageFreeColorTable(image);
  image->table = static_cast<ColorTable *>(allocateOrExit(1, sizeof(ColorTable)));
  return image->table;
}

template <typename Bin>
static void countPixels(const Image *image, uint16_t *histogram, Bin bin) {
  const int32_t width = imageWidth(image);
  for (int32_t y = imageHeight(image) - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t index = bin(imageRed(image, x, y), imageGreen(image, x, y),
                                imageBlue(image, x, y));
      if (histogram[index] < kCountCap) ++histogram[index];
    }
  }
}

static void fillTable(ColorTable *table, const uint16_t *histogram) {
  int32_t n = 0;
  for (int32_t j = 0; j < kBins; ++j)
    if (histogram[j] != 0) ++n;
  *table = ColorTable{nullptr, nullptr, nullptr, n, 0};
  table->colors = static_cast<unsigned char *>(allocateOrExit(static_cast<size_t>(n), 3));
  table->counts = static_cast<int32_t *>(allocateOrExit(static_cast<size_t>(n), sizeof(int32_t)));
  table->order = static_cast<int32_t *>(allocateOrExit(static_cast<size_t>(n), sizeof(int32_t)));
  int32_t i = 0;
  for (int32_t j = 0; j < kBins && i < n; ++j) {
    if (histogram[j] == 0) continue;
    table->colors[3 * i] = static_cast<unsigned char>(((j >> 14) & 127) * 2);
    table->colors[3 * i + 1] = static_cast<unsigned char>(((j >> 7) & 127) * 2);
    table->colors[3 * i + 2] = static_cast<unsigned char>((j & 127) * 2);
    table->counts[i] = histogram[j];
    table->order[i] = i;
    ++i;
  }
}

template <typename Bin>
static void buildTable(Image *image, Bin bin) {
  if (!image || !imageRedPlane(image) || !imageBluePlane(image) || !imageGreenPlane(image))
    return;
  uint16_t *histogram = static_cast<uint16_t *>(allocateOrExit(kBins, sizeof(uint16_t)));
  ColorTable *table = attachNewTable(image);
  countPixels(image, histogram, bin);
  fillTable(table, histogram);
  std::free(histogram);
}

void quantHistogramRgb(Image *image) { buildTable(image, RgbBin{}); }

void quantHistogramYcc(Image *image) { buildTable(image, YccBin{}); }
