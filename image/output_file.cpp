#include "image/output_file.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "image/write_signals.h"

namespace {

const int kWriteFlags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC;

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder and name that hold `out`'s file under `full` (a path to it),
// if they still do.
bool locateAt(const std::string &full, OutputFile *out) {
  const size_t slash = full.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(st, out->st)) {
    close(dir);
    return false;
  }
  out->folder = dir;
  out->name = name;
  return true;
}

// The name the kernel gives the open file, else the path as given (which
// holds the file itself unless it is a link).
void locate(const char *path, OutputFile *out) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", out->fd);
  char named[PATH_MAX];
  const ssize_t length = readlink(link, named, sizeof named);
  if (length > 0 && length < static_cast<ssize_t>(sizeof named) &&
      locateAt(std::string(named, static_cast<size_t>(length)), out))
    return;
  locateAt(path, out);
}

// What the open gave: its file, and where a regular file is named. A file
// this run created is removed if a terminating signal comes from here on.
bool settle(const char *path, OutputFile *out) {
  if (fstat(out->fd, &out->st) != 0) {
    const int saved = errno;
    close(out->fd);
    out->fd = -1;
    errno = saved;
    return false;
  }
  if (out->created && !(S_ISREG(out->st.st_mode) && out->st.st_size == 0)) out->created = false;
  if (S_ISREG(out->st.st_mode)) locate(path, out);
  if (out->created) signalsRemoveOnExit(out->folder, out->name.c_str(), out->st);
  return true;
}

}  // namespace

// An exclusive create first: where it succeeds the file is this run's own.
// Otherwise the open with O_CREAT alone, the one fopen makes, decides.
// Terminating signals wait while a file may come into being, so that none
// can leave it behind; never while an open may wait (for a FIFO's reader).
bool outputOpen(const char *path, OutputFile *out) {
  sigset_t mask;
  signalsHold(&mask);
  out->fd = open(path, kWriteFlags | O_EXCL, 0666);
  out->created = out->fd >= 0;
  bool opened = out->created && settle(path, out);
  signalsRelease(&mask);
  if (out->created) return opened;
  // A name that leads nowhere yet: a link whose file this open creates.
  const int probe = open(path, O_PATH | O_CLOEXEC);
  const bool leadsNowhere = probe < 0 && errno == ENOENT;
  if (probe >= 0) close(probe);
  if (leadsNowhere) signalsHold(&mask);
  out->fd = open(path, kWriteFlags, 0666);
  out->created = leadsNowhere;
  opened = out->fd >= 0 && settle(path, out);
  if (leadsNowhere) signalsRelease(&mask);
  return opened;
}

bool outputStillNamed(const OutputFile &out) {
  struct stat st;
  return out.folder >= 0 && fstatat(out.folder, out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(st, out.st);
}

void outputRemoveCreated(const OutputFile &out) {
  if (out.created && outputStillNamed(out)) unlinkat(out.folder, out.name.c_str(), 0);
}

bool outputClose(OutputFile *out) {
  const bool ok = out->fd < 0 || close(out->fd) == 0;
  if (out->folder >= 0) close(out->folder);
  out->fd = out->folder = -1;
  return ok;
}

bool outputHasAttributes(int fd) {
  const ssize_t size = flistxattr(fd, nullptr, 0);
  if (size < 0) return errno != ENOTSUP;
  return size > 0;
}
