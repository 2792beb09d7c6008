#include "image/output/file_attributes.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

namespace {

// The flags chattr sets: a new file that lacks one of the old file's would
// not be the same file.
const int kAttributeFlags = FS_FL_USER_MODIFIABLE | FS_NOCOW_FL | FS_NOCOMP_FL |
                            FS_PROJINHERIT_FL | FS_JOURNAL_DATA_FL;
const int kRoomFlags = FS_NOCOW_FL | FS_NOCOMP_FL | FS_COMPR_FL;

// Whether a file has extended attributes is not an attribute of its own
// here: the routes look at the attributes themselves.
const unsigned kIgnoredXflags = FS_XFLAG_HASATTR;

bool flagsOf(int fd, int *flags) {
  *flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, flags) == 0;
}

bool sameFlags(int a, int b, int mask) {
  int flagsA, flagsB;
  const bool hasA = flagsOf(a, &flagsA), hasB = flagsOf(b, &flagsB);
  return hasA == hasB && (flagsA & mask) == (flagsB & mask);
}

bool sameExtendedAttributes(int a, int b) {
  struct fsxattr xa {}, xb {};
  const bool hasA = ioctl(a, FS_IOC_FSGETXATTR, &xa) == 0;
  const bool hasB = ioctl(b, FS_IOC_FSGETXATTR, &xb) == 0;
  if (hasA != hasB) return false;
  return !hasA || ((xa.fsx_xflags & ~kIgnoredXflags) == (xb.fsx_xflags & ~kIgnoredXflags) &&
                   xa.fsx_extsize == xb.fsx_extsize && xa.fsx_projid == xb.fsx_projid &&
                   xa.fsx_cowextsize == xb.fsx_cowextsize);
}

}  // namespace

bool sameAttributes(int a, int b) {
  return sameFlags(a, b, kAttributeFlags) && sameExtendedAttributes(a, b);
}

bool takeRoomFlags(int from, int to) {
  int wanted, flags;
  if (!flagsOf(from, &wanted)) return true;  // no flags on this file system
  if (flagsOf(to, &flags) && (flags & kRoomFlags) != (wanted & kRoomFlags)) {
    flags = (flags & ~kRoomFlags) | (wanted & kRoomFlags);
    ioctl(to, FS_IOC_SETFLAGS, &flags);
  }
  return sameFlags(from, to, kRoomFlags);
}
