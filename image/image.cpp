/*
 * Creates and destroys Images. Each of the three planes is its own width x height byte block from
 * imageAllocateLarge, taken red, green, then blue, and a failure at any step frees the planes
 * already taken. Lumivex's build turns a non-positive size into an empty image with null planes
 * and table, and also frees the attached ColorTable on destroy.
 */
#include "image/image.h"

#include <cstdlib>

#include "image/large_alloc.h"

// The product is checked in 64 bits before the size_t multiply: 50000 x 50000 is 2.5e9, above
// 2147483647, so the create returns null.
static const int64_t kMaxPixels = INT32_MAX;

static bool allocatePlanes(Image *image, int32_t width, int32_t height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  image->height = height;
  image->width = width;
  image->red = static_cast<unsigned char *>(imageAllocateLarge(bytes));
  image->green = image->red ? static_cast<unsigned char *>(imageAllocateLarge(bytes)) : nullptr;
  image->blue = image->green ? static_cast<unsigned char *>(imageAllocateLarge(bytes)) : nullptr;
  if (image->blue) return true;
  std::free(image->green);
  std::free(image->red);
  return false;
}

#ifdef IMAGE_LUMIVEX_BUILD

Image *imageCreate(int32_t width, int32_t height) {
  Image *image = static_cast<Image *>(std::malloc(sizeof(Image)));
  if (!image) return nullptr;
  if (width <= 0 || height <= 0) {
    *image = Image{0, 0, nullptr, nullptr, nullptr, nullptr};
    return image;
  }
  if (static_cast<int64_t>(width) * height > kMaxPixels) {
    std::free(image);
    return nullptr;
  }
  // malloc leaves the field undefined, and imageFreeColorTable must later see no table.
  image->table = nullptr;
  if (!allocatePlanes(image, width, height)) {
    std::free(image);
    return nullptr;
  }
  return image;
}

void imageFreeColorTable(Image *image) {
  if (!image || !image->table) return;
  std::free(image->table->colors);
  std::free(image->table->counts);
  std::free(image->table->order);
  std::free(image->table);
  image->table = nullptr;
}

#else

Image *imageCreate(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  if (static_cast<int64_t>(width) * height > kMaxPixels) return nullptr;
  Image *image = static_cast<Image *>(std::malloc(sizeof(Image)));
  if (!image) return nullptr;
  if (!allocatePlanes(image, width, height)) {
    std::free(image);
    return nullptr;
  }
  return image;
}

#endif

void imageDestroy(Image *image) {
  if (!image) return;
  std::free(image->red);
  std::free(image->green);
  std::free(image->blue);
#ifdef IMAGE_LUMIVEX_BUILD
  imageFreeColorTable(image);
#endif
  std::free(image);
}
