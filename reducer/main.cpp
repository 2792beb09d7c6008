// tervik IN.ppm OUT.ppm: reduces a PPM image to at most 256 colours and
// prints the seconds the reduction took. Exit status 0 only when the output
// file was written.
#include <cstdio>

#include "image/ppm.h"
#include "reducer/clock.h"
#include "reducer/reduce.h"

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::printf("Formato: TERVIK IMG IMG256\n");
    return 1;
  }
  Image *image = imageReadPpm(argv[1]);
  if (!image) return 1;

  const int64_t t0 = elapsedMilliseconds();
  reduceImage(image);
  const int64_t t1 = elapsedMilliseconds();
  const double seconds = static_cast<double>(t1 - t0) / 1000;

  const int written = imageWritePpm(image, argv[2]);
  imageDestroy(image);
  std::printf("%lf\n", seconds);
  return written ? 0 : 1;
}
