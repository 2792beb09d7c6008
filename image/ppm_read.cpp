// PPM P6 reader. The header is parsed byte by byte with the exact line rules
// (a discarded piece is at most 79 bytes in Lumivex, 255 in tervik); the
// pixel data then go through the same 64 KiB buffer, split into the planes
// a block at a time.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/pixel_copy.h"
#include "image/ppm.h"

namespace {

#ifdef IMAGE_LUMIVEX_BUILD
const int kLineLimit = 79;
#else
const int kLineLimit = 255;
#endif

const size_t kBufferSize = 1 << 16;

// A read buffer over the open file; `offset` counts the bytes handed out.
struct Source {
  FILE *file;
  unsigned char buffer[kBufferSize];
  size_t pos;
  size_t len;
  long long offset;
};

bool refill(Source *src) {
  src->pos = 0;
  src->len = std::fread(src->buffer, 1, kBufferSize, src->file);
  return src->len > 0;
}

int nextByte(Source *src) {
  if (src->pos == src->len && !refill(src)) return EOF;
  src->offset++;
  return src->buffer[src->pos++];
}

int peekByte(Source *src) {
  if (src->pos == src->len && !refill(src)) return EOF;
  return src->buffer[src->pos];
}

bool isSpace(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// One line of at most kLineLimit bytes, stopping after a line feed.
// Returns the number of bytes read into `line` (which holds kLineLimit).
int readLine(Source *src, unsigned char *line) {
  int n = 0;
  while (n < kLineLimit) {
    const int c = nextByte(src);
    if (c == EOF) break;
    line[n++] = static_cast<unsigned char>(c);
    if (c == '\n') break;
  }
  return n;
}

// Discards the rest of a line whose first byte was already taken.
void discardLine(Source *src) {
  for (int n = 1; n < kLineLimit; n++) {
    const int c = nextByte(src);
    if (c == EOF || c == '\n') return;
  }
}

// A header number. Text that does not begin with a number is discarded a
// line piece at a time and the number tried again. Returns false at the end
// of the file; `overflow` is set for values beyond the 32-bit signed range.
bool readHeaderNumber(Source *src, int32_t *value, bool *overflow) {
  for (;;) {
    int c = nextByte(src);
    while (isSpace(c)) c = nextByte(src);
    if (c == EOF) return false;
    const bool sign = (c == '+' || c == '-');
    if (isDigit(c) || (sign && isDigit(peekByte(src)))) {
      const bool negative = (c == '-');
      if (sign) c = nextByte(src);
      long long magnitude = 0;
      bool tooBig = false;
      for (;;) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) {
          tooBig = true;
          magnitude = 2147483648LL;
        }
        if (!isDigit(peekByte(src))) break;
        c = nextByte(src);
      }
      const long long v = negative ? -magnitude : magnitude;
      if (tooBig || v > INT32_MAX || v < INT32_MIN) {
        *overflow = true;
        *value = 0;
      } else {
        *value = static_cast<int32_t>(v);
      }
      return true;
    }
    discardLine(src);
  }
}

Image *failAllocation(FILE *file, const char *path) {
  std::printf("N\xe3o foi possivel alocar a imagem %s \n", path);
  std::fclose(file);
  return nullptr;
}

Image *failIncomplete(FILE *file, const char *path, Image *image) {
  std::printf("%s esta incompleto\n", path);
  imageDestroy(image);
  std::fclose(file);
  return nullptr;
}

// Moves the unread bytes (fewer than one pixel) to the front of the buffer
// and fills the rest from the file. False when no whole pixel could be had.
bool refillPixels(Source *src) {
  const size_t kept = src->len - src->pos;
  std::memmove(src->buffer, src->buffer + src->pos, kept);
  src->pos = 0;
  src->len = kept + std::fread(src->buffer + kept, 1, kBufferSize - kept, src->file);
  return src->len >= 3;
}

// The pixel data, file rows from the top image row down, straight from the
// read buffer into the planes. False when the file ends first.
bool readPixels(Source *src, Image *image) {
  const size_t width = static_cast<size_t>(image->width);
  for (int32_t y = image->height - 1; y >= 0; y--) {
    const size_t base = static_cast<size_t>(y) * width;
    for (size_t x = 0; x < width;) {
      if (src->len - src->pos < 3 && !refillPixels(src)) return false;
      const size_t whole = (src->len - src->pos) / 3;
      const size_t count = whole < width - x ? whole : width - x;
      imageSplitPixels(src->buffer + src->pos, count, image->red + base + x,
                       image->green + base + x, image->blue + base + x);
      src->pos += 3 * count;
      x += count;
    }
  }
  return true;
}

// Pixel bytes left in a regular file, or -1 when that cannot be known.
long long bytesLeft(Source *src) {
  struct stat st;
  if (fstat(fileno(src->file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size) - src->offset;
}

}  // namespace

Image *imageReadPpm(const char *path) {
  FILE *file = std::fopen(path, "rb");
  if (!file) {
    std::printf("%s nao pode ser aberto\n", path);
    return nullptr;
  }
  Source *src = static_cast<Source *>(std::malloc(sizeof(Source)));
  if (!src) return failAllocation(file, path);
  *src = Source{};
  src->file = file;

  unsigned char line[kLineLimit];
  const int n = readLine(src, line);
  int32_t width = 0, height = 0, maxValue = 0;
  bool overflow = false;
  if (n != 3 || std::memcmp(line, "P6\n", 3) != 0 ||
      !readHeaderNumber(src, &width, &overflow) ||
      !readHeaderNumber(src, &height, &overflow) ||
      !readHeaderNumber(src, &maxValue, &overflow)) {
    std::free(src);
    std::fclose(file);
    return nullptr;
  }
  (void)maxValue;  // every sample is one byte, whatever the maximum says
  nextByte(src);   // the one separator byte

  if (overflow) {
    std::free(src);
    return failAllocation(file, path);
  }
  const long long pixels = static_cast<long long>(width) * height;
  const long long left = bytesLeft(src);
  if (width > 0 && height > 0 && pixels <= INT32_MAX && left >= 0 && left < 3 * pixels) {
    std::free(src);
    return failIncomplete(file, path, nullptr);
  }

  Image *image = imageCreate(width, height);
  if (!image) {
    std::free(src);
    return failAllocation(file, path);
  }
  if (!readPixels(src, image)) {
    std::free(src);
    return failIncomplete(file, path, image);
  }
  std::free(src);
  std::fclose(file);
  return image;
}
