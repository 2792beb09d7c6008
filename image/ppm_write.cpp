// PPM P6 writer. The output is opened as fopen "wb" opens it, only without
// truncating (output_file), and each decision is taken on the file that
// opened: a pipe or device is written directly, a file this run created is
// written and removed again if that fails, and an existing file is either
// replaced through a rename or written in place once the write is known to
// finish (output_routes), so that a failed run never leaves an existing
// file (not even its own input) changed.
#include <sys/stat.h>

#include <cstdio>

#include "image/output_file.h"
#include "image/output_routes.h"
#include "image/ppm.h"
#include "image/ppm_content.h"
#include "image/write_signals.h"

namespace {

void reportOpenFailure(const char *path) {
  std::printf("\nN\xe3o foi possivel abrir o arquivo %s\n", path);
}

void reportWriteFailure(const char *path) {
  std::printf("\nNao foi possivel gravar o arquivo %s\n", path);
}

// A file this run created: a failure, or a terminating signal (from the
// moment of its creation), takes it away.
bool writeCreated(OutputFile *out, const Image *image, off_t length) {
  bool written = withinFileSizeLimit(length) && ppmWriteContent(out->fd, image, 0);
  written = close(out->fd) == 0 && written;
  out->fd = -1;
  if (!written) outputRemoveCreated(*out);
  signalsStopRemoving();
  return written;
}

bool writeExisting(OutputFile *out, const Image *image, off_t length) {
  if (!withinFileSizeLimit(length)) return false;
  int staged = -1;
  WriteOutcome outcome = replaceFile(*out, image, &staged);
  if (outcome == WriteOutcome::NotReplaced) outcome = overwriteFile(*out, image, length, staged);
  return outcome == WriteOutcome::Written;
}

bool writeRegular(OutputFile *out, const Image *image) {
  const off_t length = ppmContentLength(image);
  return out->created ? writeCreated(out, image, length) : writeExisting(out, image, length);
}

}  // namespace

int imageWritePpm(const Image *image, const char *path) {
  struct sigaction fileSize;
  signalsIgnoreFileSize(&fileSize);
  OutputFile out;
  bool opened = outputOpen(path, &out);
  bool written = false;
  if (opened) {
    written = S_ISREG(out.st.st_mode) ? writeRegular(&out, image)
                                      : ppmWriteContent(out.fd, image, -1);
    written = outputClose(&out) && written;
  }
  signalsRestoreFileSize(&fileSize);
  if (!opened) {
    reportOpenFailure(path);
    return 0;
  }
  if (!written) {
    reportWriteFailure(path);
    return 0;
  }
  std::printf("\nO %s foi gerado com sucesso.\n", path);
  return 1;
}
