#include "folder_snapshot.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

// The flags chattr sets; the others (ext4's extents, btrfs's inline data)
// are the file system's own bookkeeping, which a new file has too.
static const unsigned kChattrFlags =
    FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL | FS_APPEND_FL |
    FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_DIRSYNC_FL |
    FS_TOPDIR_FL | FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL | FS_NOCOMP_FL;

// What FS_IOC_FSGETXATTR reports that the file system sets by itself: that
// extended attributes exist (they are compared on their own), and that
// fallocate has reserved blocks.
static const unsigned kBookkeepingXflags = FS_XFLAG_HASATTR | FS_XFLAG_PREALLOC;

// The attribute flags and XFS attributes of a regular file or folder.
static void readFlags(const fs::path &path, const struct stat &st, FileState *state) {
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) state->flags = flags & kChattrFlags;
  struct fsxattr xattr {};
  if (ioctl(fd, FS_IOC_FSGETXATTR, &xattr) == 0) {
    state->xflags = xattr.fsx_xflags & ~kBookkeepingXflags;
    state->extsize = xattr.fsx_extsize;
    state->cowextsize = xattr.fsx_cowextsize;
    state->projid = xattr.fsx_projid;
  }
  close(fd);
}

// A file's bytes, read straight into place: the signal tests snapshot
// folders of 12 MB files several times per case.
static std::string bytesOf(const std::string &path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  struct stat st;
  size_t length = 0;
  // A byte more than its length, to meet the end without growing.
  if (fstat(fd, &st) == 0 && st.st_size > 0) bytes.resize(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    if (length == bytes.size()) bytes.resize(length + (1 << 16));
    const ssize_t n = read(fd, bytes.data() + length, bytes.size() - length);
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  bytes.resize(length);
  close(fd);
  return bytes;
}

// A short fingerprint (64-bit FNV-1a) that tells two contents apart in a
// failure message without printing them.
static unsigned long long fingerprint(const std::string &bytes) {
  unsigned long long hash = 14695981039346656037ull;
  for (const unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

void PrintTo(const FileState &state, std::ostream *os) {
  *os << "{mode " << std::oct << state.mode << std::dec << ", " << state.bytes.size()
      << " bytes #" << std::hex << (fingerprint(state.bytes) & 0xffffff) << std::dec
      << ", owner " << state.owner << ":" << state.group << ", inode " << state.inode;
  for (const auto &[name, value] : state.attributes)
    *os << ", " << name << " (" << value.size() << " bytes)";
  if (state.flags != 0) *os << ", flags " << std::hex << state.flags << std::dec;
  if (state.xflags != 0) *os << ", xflags " << std::hex << state.xflags << std::dec;
  if (state.extsize != 0) *os << ", extent size hint " << state.extsize;
  if (state.cowextsize != 0) *os << ", copy-on-write extent size hint " << state.cowextsize;
  if (state.projid != 0) *os << ", project " << state.projid;
  *os << "}";
}

std::map<std::string, std::string> attributesOf(const std::string &path) {
  std::map<std::string, std::string> attributes;
  const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return attributes;
  std::vector<char> names(static_cast<size_t>(size));
  const ssize_t got = llistxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < got;) {
    const std::string name(names.data() + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    const ssize_t length = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    std::string value(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    attributes[name] = value;
  }
  return attributes;
}

std::map<std::string, FileState> snapshotFolder(const std::string &folder) {
  std::map<std::string, FileState> entries;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    FileState state{"", st.st_mode, st.st_uid, st.st_gid, st.st_ino, attributesOf(entry.path())};
    if (S_ISREG(st.st_mode)) state.bytes = bytesOf(entry.path().string());
    readFlags(entry.path(), st, &state);
    // Lexically: fs::relative would follow a link and file it under its target.
    entries[entry.path().lexically_relative(folder).string()] = state;
  }
  return entries;
}
