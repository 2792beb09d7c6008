/*
 * Produces the bytes of a binary PPM (P6) image from an Image's separate red, green and blue
 * planes and writes them to a descriptor. ppmContentLength predicts the byte count, and
 * ppmWriteContent emits exactly that many. The header is formatted into the front of one heap
 * block, so the first write carries the header and the first pixels together. Plane rows are taken
 * from the highest y down and interleaved into RGB triples one block at a time. writeAll carries
 * each block across short or interrupted writes and keeps a positional offset in step.
 */
#include "image/ppm_content.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "image/pixel_copy.h"

namespace {

const char kHeader[] = "P6\n%d %d\n%d\n";
const int kMaxValue = 255;
// 21845 pixels are 65535 bytes; the extra 64 bytes allocated below hold the header.
const size_t kBlockPixels = 21845;  // just under 64 KiB of bytes

// Every byte, across short writes and interrupted calls.
bool writeAll(int fd, const unsigned char *bytes, size_t count, off_t *offset) {
  while (count > 0) {
    const ssize_t n = *offset >= 0 ? pwrite(fd, bytes, count, *offset) : write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that takes no bytes would loop forever, so it is reported as a full device.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    if (*offset >= 0) *offset += n;
  }
  return true;
}

}  // namespace

off_t ppmContentLength(const Image *image) {
  const int32_t width = image->width, height = image->height;
  // A null buffer of size 0 makes snprintf return only the length; for 2 by 3 the header is 11
  // bytes, and the whole file is 11 + 18 = 29.
  const off_t header = std::snprintf(nullptr, 0, kHeader, width, height, kMaxValue);
  if (width <= 0 || height <= 0) return header;
  return header + 3 * static_cast<off_t>(width) * height;
}

// The header and then the rows, gathered into blocks of whole pixels so that
// each write hands the system a large piece.
bool ppmWriteContent(int fd, const Image *image, off_t offset) {
  const int32_t width = image->width, height = image->height;
  unsigned char *block = static_cast<unsigned char *>(std::malloc(3 * kBlockPixels + 64));
  if (!block) {
    errno = ENOMEM;
    return false;
  }
  const int header = std::snprintf(reinterpret_cast<char *>(block), 64, kHeader, width, height,
                                   kMaxValue);
  bool ok = header > 0 && header < 64;
  // Pixels start right after the header in the first block; after each flush they start at the
  // block's front.
  unsigned char *pixels = block + header;
  size_t filled = 0;  // pixels waiting after the header (first block) or alone
  for (int32_t y = height - 1; y >= 0 && width > 0 && ok; y--) {
    const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (size_t x = 0; x < static_cast<size_t>(width) && ok;) {
      // Takes the smaller of the room left in the block and the rest of the row; for width 30000
      // an empty block takes 21845 pixels, then 8155.
      const size_t count = std::min(kBlockPixels - filled, static_cast<size_t>(width) - x);
      imageJoinPixels(image->red + base + x, image->green + base + x, image->blue + base + x,
                      count, pixels + 3 * filled);
      filled += count;
      x += count;
      if (filled == kBlockPixels) {
        ok = writeAll(fd, block, static_cast<size_t>(pixels - block) + 3 * filled, &offset);
        pixels = block;
        filled = 0;
      }
    }
  }
  // The test pixels != block also flushes a header-only block, when there are no pixels or nothing
  // has been flushed yet.
  if (ok && (filled > 0 || pixels != block))
    ok = writeAll(fd, block, static_cast<size_t>(pixels - block) + 3 * filled, &offset);
  // errno from the failing write is kept across free for the caller.
  const int saved = errno;
  std::free(block);
  errno = saved;
  return ok;
}
