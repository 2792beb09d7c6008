// PPM P6 writer. A new or replaced regular file is written to a temporary
// file in the same folder, renamed over the target only once it is complete
// and closed, so a failed write cannot truncate an existing file (tervik may
// be asked to overwrite its own input). Where the rename would not leave the
// file what it was (a folder we cannot write, other hard links, an owner,
// group or mode the new file cannot take) the file is written in place, as
// fopen "wb" would, but with its new length reserved first, so a full disk
// shows before a byte changes. Devices and pipes are written directly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/pixel_copy.h"
#include "image/ppm.h"

namespace {

const char kHeader[] = "P6\n%d %d\n%d\n";
const int kMaxValue = 255;
// As many links as the kernel follows in one path (MAXSYMLINKS).
const int kMaxLinkHops = 40;

void reportOpenFailure(const char *path) {
  std::printf("\nN\xe3o foi possivel abrir o arquivo %s\n", path);
}

void reportWriteFailure(const char *path) {
  std::printf("\nNao foi possivel gravar o arquivo %s\n", path);
}

// Header and rows, top row first, gathered into blocks of whole pixels so
// that each write hands the system a large piece. Returns false on any
// failed write.
bool writeContent(FILE *file, const Image *image) {
  const int32_t width = image->width, height = image->height;
  if (std::fprintf(file, kHeader, width, height, kMaxValue) < 0) return false;
  if (width <= 0 || height <= 0) return true;
  const size_t kBlockPixels = 21845;  // just under 64 KiB of bytes
  unsigned char *block = static_cast<unsigned char *>(std::malloc(3 * kBlockPixels));
  if (!block) return false;
  bool ok = true;
  size_t filled = 0;  // pixels waiting in the block
  for (int32_t y = height - 1; y >= 0 && ok; y--) {
    const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (size_t x = 0; x < static_cast<size_t>(width) && ok;) {
      const size_t count = std::min(kBlockPixels - filled, static_cast<size_t>(width) - x);
      imageJoinPixels(image->red + base + x, image->green + base + x, image->blue + base + x,
                      count, block + 3 * filled);
      filled += count;
      x += count;
      if (filled == kBlockPixels) {
        ok = std::fwrite(block, 1, 3 * filled, file) == 3 * filled;
        filled = 0;
      }
    }
  }
  if (ok && filled > 0) ok = std::fwrite(block, 1, 3 * filled, file) == 3 * filled;
  std::free(block);
  return ok;
}

// The number of bytes writeContent writes.
off_t contentLength(const Image *image) {
  const int32_t width = image->width, height = image->height;
  const off_t header = std::snprintf(nullptr, 0, kHeader, width, height, kMaxValue);
  if (width <= 0 || height <= 0) return header;
  return header + 3 * static_cast<off_t>(width) * height;
}

// Writes into an already open stream and closes it; false if anything failed.
// A file written in place is cut to `length` once the content is out.
bool writeAndClose(FILE *file, const Image *image, off_t length = -1) {
  bool ok = writeContent(file, image);
  ok = (std::fflush(file) == 0) && ok;
  if (ok && length >= 0) ok = ftruncate(fileno(file), length) == 0;
  ok = (std::fclose(file) == 0) && ok;
  return ok;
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

// The file that writing `path` really changes: symbolic links are followed,
// also to a file that does not exist yet, which is then created (a relative
// link names a file beside the link). A loop is left a link, for fopen to
// refuse.
std::string resolveTarget(const char *path) {
  std::string target = path;
  for (int hops = 0; hops < kMaxLinkHops; hops++) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char named[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), named, sizeof named);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof named)) break;
    const std::string next(named, static_cast<size_t>(length));
    target = next[0] == '/' ? next : folderOf(target) + "/" + next;
  }
  return target;
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool mayWrite(const std::string &path, int how) {
  return faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// Zeros from the old end to `length`: the reservation of a file system
// without fallocate. The old bytes already have their blocks.
bool extendWithZeros(int fd, off_t end, off_t length) {
  static const char zeros[65536] = {};
  while (end < length) {
    const size_t chunk = static_cast<size_t>(std::min<off_t>(length - end, sizeof zeros));
    const ssize_t n = pwrite(fd, zeros, chunk, end);
    if (n <= 0) return false;
    end += n;
  }
  return true;
}

// Claims the disk space for `length` bytes without changing a byte already
// there. On failure the file is taken back to its old length.
bool reserve(int fd, off_t length) {
  struct stat before;
  if (fstat(fd, &before) != 0) return false;
  bool ok = fallocate(fd, 0, 0, length) == 0;
  if (!ok && (errno == EOPNOTSUPP || errno == ENOSYS))
    ok = extendWithZeros(fd, before.st_size, length);
  if (ok) return true;
  struct stat after;
  if (fstat(fd, &after) == 0 && after.st_size != before.st_size &&
      ftruncate(fd, before.st_size) != 0) {
    // Nothing more to try: the write failure is reported all the same.
  }
  return false;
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

// The existing file itself: opened without truncating, so that a failed
// reservation leaves it as it was.
int writeInPlace(const Image *image, const std::string &target, const char *path) {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    reportOpenFailure(path);
    return 0;
  }
  const off_t length = contentLength(image);
  FILE *file = reserve(fd, length) ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    close(fd);
    reportWriteFailure(path);
    return 0;
  }
  if (!writeAndClose(file, image, length)) {
    reportWriteFailure(path);
    return 0;
  }
  return 1;
}

// Gives the temporary file the old file's owner, group and mode; false
// when it cannot take all three.
bool takeOver(int fd, const struct stat &old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 || fchmod(fd, old.st_mode & 07777) != 0) return false;
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Through a temporary file renamed over `target` (see the top of the file);
// `old` is null for a new file. An existing file whose likeness the
// temporary file cannot take is written in place instead.
int writeReplacing(const Image *image, const std::string &target, const struct stat *old,
                   const char *path) {
  std::string temp = folderOf(target) + "/." + baseOf(target) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    if (old) return writeInPlace(image, target, path);
    reportOpenFailure(path);
    return 0;
  }
  if (!old) fchmod(fd, newFileMode());
  FILE *file = (!old || takeOver(fd, *old)) ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    close(fd);
    unlink(temp.c_str());
    if (old) return writeInPlace(image, target, path);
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

// A rename keeps the name's file only where we may write both it and its
// folder and no other name links to it.
bool renameKeepsFile(const std::string &target, const struct stat &st) {
  return st.st_nlink == 1 && mayWrite(target, W_OK) && mayWrite(folderOf(target), W_OK | X_OK);
}

int writeExisting(const Image *image, const std::string &target, const struct stat &st,
                  const char *path) {
  if (!S_ISREG(st.st_mode)) return writeDirect(image, target.c_str(), path);
  if (!renameKeepsFile(target, st)) return writeInPlace(image, target, path);
  return writeReplacing(image, target, &st, path);
}

}  // namespace

int imageWritePpm(const Image *image, const char *path) {
  const std::string target = resolveTarget(path);
  struct stat st;
  int written;
  if (lstat(target.c_str(), &st) == 0)
    written = writeExisting(image, target, st, path);
  else if (errno == ENOENT && !target.empty())
    written = writeReplacing(image, target, nullptr, path);
  else  // fopen meets the same obstacle and says so
    written = writeDirect(image, target.c_str(), path);
  if (written) std::printf("\nO %s foi gerado com sucesso.\n", path);
  return written;
}
