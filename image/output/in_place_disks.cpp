#include "image/output/in_place_disks.h"

#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <cstdint>

namespace {

// XFS's geometry as its ioctl reports it (the fifth layout, 256 bytes);
// only the feature flags are read, after the block counts, the uuid, the
// stripe and the version.
struct XfsGeometry {
  uint32_t before[23];
  uint32_t flags;
  uint32_t rest[40];
};
static_assert(sizeof(XfsGeometry) == 256, "the layout XFS_IOC_FSGEOMETRY fills");

const unsigned long kXfsGeometry = _IOR('X', 126, XfsGeometry);
const uint32_t kXfsReflink = 1u << 20;

// XFS with reflink lets any reader clone a file's extents, at any moment:
// a reserved block can become shared, and its overwrite needs a new one.
bool xfsSharesBlocks(int fd) {
  XfsGeometry geometry{};
  return ioctl(fd, kXfsGeometry, &geometry) != 0 || (geometry.flags & kXfsReflink) != 0;
}

}  // namespace

bool overwritesInPlace(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  if (fs.f_type == XFS_SUPER_MAGIC) return !xfsSharesBlocks(fd);
  return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC ||
         fs.f_type == MSDOS_SUPER_MAGIC || fs.f_type == EXFAT_SUPER_MAGIC;
}
