// Fuzz target for imageReadPpm. The reader takes a path, so every input is
// written to one private file on tmpfs and read back from there. Built once
// per image build (IMAGE_LUMIVEX_BUILD or IMAGE_TERVIK_BUILD).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/ppm.h"
#include "tests/support/same_pixels.h"

namespace {

std::string inputPath;
std::string outputPath;

void removeFiles() {
  unlink(inputPath.c_str());
  unlink(outputPath.c_str());
}

// A folder in memory keeps the fuzzer from hitting the disk on every run.
std::string pickFolder() {
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char *tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

[[noreturn]] void fail(const char *why) {
  std::fprintf(stderr, "ppm_read_fuzz: %s\n", why);
  std::abort();
}

bool writeAll(int fd, const uint8_t *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Whatever the reader accepted, the writer must store and the reader must
// take back unchanged.
void checkRoundTrip(const Image *image) {
  if (!imageWritePpm(image, outputPath.c_str())) fail("the writer refused an image the reader gave");
  Image *again = imageReadPpm(outputPath.c_str());
  if (!again) fail("the reader refused the writer's file");
  if (!samePixels(image, again)) fail("the pixels changed on the way through the writer");
  imageDestroy(again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The reader reports every refused file on stdout; millions of lines only
  // slow the run down.
  if (!std::freopen("/dev/null", "w", stdout)) fail("cannot silence stdout");
  const std::string stem = pickFolder() + "/ppm_read_fuzz." + std::to_string(getpid());
  inputPath = stem + ".in.ppm";
  outputPath = stem + ".out.ppm";
  std::atexit(removeFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int fd = open(inputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || !writeAll(fd, data, size) || close(fd) != 0) fail("cannot write the input file");

  Image *image = imageReadPpm(inputPath.c_str());
  if (image) {
    const int64_t pixels = static_cast<int64_t>(imageWidth(image)) * imageHeight(image);
    // A file never yields more pixels than it holds bytes for.
    if (pixels < 0 || 3 * pixels > static_cast<int64_t>(size)) fail("more pixels than the file holds");
    checkRoundTrip(image);
  }
  imageDestroy(image);
  return 0;
}
