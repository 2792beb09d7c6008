// PPM P6 writer. A regular file is never written in place: the image goes
// to a temporary file in the same folder, which replaces the target only
// once it is complete and closed, so a failed write cannot truncate an
// existing file (tervik may be asked to overwrite its own input). Devices
// and pipes are written directly.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/ppm.h"

namespace {

void reportOpenFailure(const char *path) {
  std::printf("\nN\xe3o foi possivel abrir o arquivo %s\n", path);
}

void reportWriteFailure(const char *path) {
  std::printf("\nNao foi possivel gravar o arquivo %s\n", path);
}

// Header and rows, top row first. Returns false on any failed write.
bool writeContent(FILE *file, const Image *image) {
  const int32_t width = image->width, height = image->height;
  if (std::fprintf(file, "P6\n%d %d\n%d\n", width, height, 255) < 0) return false;
  if (width <= 0 || height <= 0) return true;
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  unsigned char *row = static_cast<unsigned char *>(std::malloc(rowBytes));
  if (!row) return false;
  bool ok = true;
  for (int32_t y = height - 1; y >= 0 && ok; y--) {
    const size_t base = static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; x++) {
      // In size_t: 3 * x passes 2^31 in rows wider than 715827882 pixels.
      unsigned char *pixel = row + 3 * static_cast<size_t>(x);
      pixel[0] = image->red[base + x];
      pixel[1] = image->green[base + x];
      pixel[2] = image->blue[base + x];
    }
    ok = std::fwrite(row, 1, rowBytes, file) == rowBytes;
  }
  std::free(row);
  return ok;
}

// Writes into an already open stream and closes it; false if anything failed.
bool writeAndClose(FILE *file, const Image *image) {
  bool ok = writeContent(file, image);
  ok = (std::fflush(file) == 0) && ok;
  ok = (std::fclose(file) == 0) && ok;
  return ok;
}

// The file that writing `path` really changes: symbolic links are followed.
std::string resolveTarget(const char *path) {
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
  }
  return path;
}

std::string folderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int writeDirect(const Image *image, const char *target, const char *path) {
  FILE *file = std::fopen(target, "wb");
  if (!file) {
    reportOpenFailure(path);
    return 0;
  }
  if (!writeAndClose(file, image)) {
    reportWriteFailure(path);
    return 0;
  }
  return 1;
}

int writeReplacing(const Image *image, const std::string &target, bool exists,
                   const struct stat &old, const char *path) {
  if (exists && access(target.c_str(), W_OK) != 0) {
    reportOpenFailure(path);
    return 0;
  }
  std::string temp = folderOf(target) + "/." + baseOf(target) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    reportOpenFailure(path);
    return 0;
  }
  if (exists) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not the owner: the new file stays ours, with the old mode.
    }
    fchmod(fd, old.st_mode & 07777);
  } else {
    fchmod(fd, newFileMode());
  }
  FILE *file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temp.c_str());
    reportOpenFailure(path);
    return 0;
  }
  if (!writeAndClose(file, image) || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    reportWriteFailure(path);
    return 0;
  }
  return 1;
}

}  // namespace

int imageWritePpm(const Image *image, const char *path) {
  const std::string target = resolveTarget(path);
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  const int written = (exists && !S_ISREG(st.st_mode))
                          ? writeDirect(image, target.c_str(), path)
                          : writeReplacing(image, target, exists, st, path);
  if (written) std::printf("\nO %s foi gerado com sucesso.\n", path);
  return written;
}
