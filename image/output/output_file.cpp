#include "image/output/output_file.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "image/output/write_signals.h"

#ifndef F_SEAL_FUTURE_WRITE
#define F_SEAL_FUTURE_WRITE 0x0010
#endif

namespace {

const int kWriteFlags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC;

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool namesFile(int folder, const char *name, const struct stat &file) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, file);
}

// The folder and name that hold `out`'s file under `full` (a path to it),
// if they still do and the folder lies on the file's file system (not so
// where a file of another disk is mounted onto the name).
void holdFolder(const std::string &full, OutputFile *out) {
  const size_t slash = full.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return;
  const int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  struct stat st;
  if (!namesFile(dir, name.c_str(), out->st) || fstat(dir, &st) != 0 ||
      st.st_dev != out->st.st_dev) {
    close(dir);
    return;
  }
  out->folder = dir;
  out->name = name;
}

// The name the kernel gives the open file, else the path as given (which
// holds the file itself unless it is a link). Looking a path up takes no
// descriptor: even where none is left for the folder, the path is known.
void locate(const char *path, OutputFile *out) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", out->fd);
  char named[PATH_MAX];
  const ssize_t length = readlink(link, named, sizeof named);
  std::string candidates[2] = {"", path};
  if (length > 0 && length < static_cast<ssize_t>(sizeof named))
    candidates[0].assign(named, static_cast<size_t>(length));
  for (const std::string &full : candidates) {
    if (full.empty() || !namesFile(AT_FDCWD, full.c_str(), out->st)) continue;
    out->path = full;
    holdFolder(full, out);
    return;
  }
}

// Where the file this run created is removed from: its folder and name,
// else (no descriptor was left for the folder) the path it opened under.
bool removalPlace(const OutputFile &out, int *folder, const char **name) {
  *folder = out.folder >= 0 ? out.folder : AT_FDCWD;
  *name = out.folder >= 0 ? out.name.c_str() : out.path.c_str();
  return out.folder >= 0 || !out.path.empty();
}

// A memfd sealed against shrinking cannot be truncated, so fopen's open
// fails there (EPERM) unless the file is empty already.
bool truncationAllowed(const OutputFile &out) {
  return !(out.seals & F_SEAL_SHRINK) || out.st.st_size == 0;
}

// What the open gave: its file, and where a regular file is named. A file
// this run created is removed if a terminating signal comes from here on.
bool settle(const char *path, OutputFile *out) {
  int error = 0;
  if (fstat(out->fd, &out->st) != 0) {
    error = errno;
  } else if (S_ISREG(out->st.st_mode)) {
    const int seals = fcntl(out->fd, F_GET_SEALS);
    out->seals = seals > 0 ? seals : 0;
    if (!truncationAllowed(*out)) error = EPERM;
  }
  if (error != 0) {
    close(out->fd);
    out->fd = -1;
    errno = error;
    return false;
  }
  if (out->created && !(S_ISREG(out->st.st_mode) && out->st.st_size == 0)) out->created = false;
  if (S_ISREG(out->st.st_mode)) locate(path, out);
  int folder;
  const char *name;
  if (out->created && removalPlace(*out, &folder, &name)) signalsRemoveOnExit(folder, name, out->st);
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

// Sealed against writes, or against growth (which fopen's write after its
// truncation would need): refused before a byte changes.
bool outputSealsAllowWriting(const OutputFile &out) {
  return (out.seals & (F_SEAL_WRITE | F_SEAL_FUTURE_WRITE | F_SEAL_GROW)) == 0;
}

bool outputStillNamed(const OutputFile &out) {
  return out.folder >= 0 && namesFile(out.folder, out.name.c_str(), out.st);
}

void outputRemoveCreated(const OutputFile &out) {
  int folder;
  const char *name;
  if (out.created && removalPlace(out, &folder, &name) && namesFile(folder, name, out.st))
    unlinkat(folder, name, 0);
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
