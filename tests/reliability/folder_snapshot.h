// What a folder holds (names, bytes, modes, owners, inodes, extended
// attributes, attribute flags), to show that a run changed nothing it should
// not have.
#ifndef TESTS_RELIABILITY_FOLDER_SNAPSHOT_H
#define TESTS_RELIABILITY_FOLDER_SNAPSHOT_H

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>

struct FileState {
  std::string bytes;  // empty for anything but a regular file
  mode_t mode;        // type and permission bits
  uid_t owner = 0;
  gid_t group = 0;
  ino_t inode = 0;
  // Every extended attribute by name: ACLs (system.posix_acl_access and
  // _default) and user.* among them.
  std::map<std::string, std::string> attributes;
  // Of a regular file or folder, where the file system keeps them (else 0):
  // the flags chattr sets (FS_IOC_GETFLAGS: append-only, no copy-on-write,
  // data journalling, ...), and what FS_IOC_FSGETXATTR reports (XFS's DAX
  // and extent size flags, the hints in bytes, the project id).
  unsigned flags = 0;
  unsigned xflags = 0;
  unsigned extsize = 0;
  unsigned cowextsize = 0;
  unsigned projid = 0;
  bool operator==(const FileState &) const = default;
};

// For readable failure messages.
void PrintTo(const FileState &state, std::ostream *os);

// The extended attributes of `path` itself (a link is not followed).
std::map<std::string, std::string> attributesOf(const std::string &path);

// Every entry below `folder`, by its path relative to it; links not followed.
std::map<std::string, FileState> snapshotFolder(const std::string &folder);

#endif
