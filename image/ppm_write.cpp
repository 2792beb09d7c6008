// PPM P6 writer: the content is the header and the rows (ppm_content); where
// and how it lands in the file is the output module's (image/output), so
// that a failed run never leaves an existing file changed.
#include <cstdio>

#include "image/output/output_write.h"
#include "image/ppm.h"
#include "image/ppm_content.h"

namespace {

bool writeImage(int fd, off_t offset, const void *image) {
  return ppmWriteContent(fd, static_cast<const Image *>(image), offset);
}

}  // namespace

int imageWritePpm(const Image *image, const char *path) {
  const OutputContent content = {ppmContentLength(image), writeImage, image};
  switch (outputWrite(path, content)) {
    case OutputResult::CannotOpen:
      std::printf("\nN\xe3o foi possivel abrir o arquivo %s\n", path);
      return 0;
    case OutputResult::CannotWrite:
      std::printf("\nNao foi possivel gravar o arquivo %s\n", path);
      return 0;
    case OutputResult::Written: break;
  }
  std::printf("\nO %s foi gerado com sucesso.\n", path);
  return 1;
}
