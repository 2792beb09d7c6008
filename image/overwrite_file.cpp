// Writing an existing file in place, where a rename would not keep it what
// it was. Nothing is changed before the write is known to finish:
// - where the file system overwrites blocks where they lie (ext2/3/4,
//   tmpfs, XFS once no extent is shared), fallocate reserves every block the
//   new content needs, holes included;
// - elsewhere (copy-on-write file systems such as btrfs, no fallocate)
//   statfs proves nothing and only a write does: the content is first
//   written to an unnamed file beside this one, then cloned in at once
//   (FICLONE keeps the inode, its links, owner and ACL), or copied in where
//   cloning is not offered. Without a folder to write in, the content is
//   tried out past the file's end on the first kind, and refused on the
//   second: a refusal on a nearly full disk is the price of never losing a
//   file.
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "image/output_routes.h"
#include "image/ppm_content.h"
#include "image/temp_file.h"
#include "image/write_signals.h"

namespace {

// File systems that overwrite a file's blocks where they lie, so that
// room reserved with fallocate is room the write cannot run out of, and
// blocks freed are free at once. XFS does so where no extent is shared with
// another file, which unsharing first ensures.
bool overwritesInPlace(int fd, bool *isXfs) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  *isXfs = fs.f_type == XFS_SUPER_MAGIC;
  return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC || *isXfs ||
         fs.f_type == MSDOS_SUPER_MAGIC || fs.f_type == EXFAT_SUPER_MAGIC;
}

bool notOffered(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == ENOTTY; }

// Cuts or extends the file to `length`. A nearly full copy-on-write file
// system may need room even to shrink a file: that room comes back once it
// has committed what was freed.
bool setLength(int fd, off_t length) {
  if (ftruncate(fd, length) == 0) return true;
  if (errno != ENOSPC && errno != EDQUOT) return false;
  syncfs(fd);
  return ftruncate(fd, length) == 0;
}

// Back to the length the file had, where a failed step changed it; if even
// that fails, the failure is reported all the same.
void restoreLength(int fd, off_t length) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size != length) setLength(fd, length);
}

// The new content over the old, cut to its length.
bool overwriteContent(const OutputFile &out, const Image *image, off_t length) {
  return ppmWriteContent(out.fd, image, 0) && setLength(out.fd, length);
}

bool noRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

enum class Reservation { Made, Refused, NotOffered };

Reservation reserve(const OutputFile &out, off_t length, bool isXfs) {
  bool made = fallocate(out.fd, 0, 0, length) == 0;
  if (made && isXfs) made = fallocate(out.fd, FALLOC_FL_UNSHARE_RANGE, 0, length) == 0;
  if (made) return Reservation::Made;
  const int error = errno;
  restoreLength(out.fd, out.st.st_size);
  return notOffered(error) || error == EINVAL ? Reservation::NotOffered : Reservation::Refused;
}

// The overwrite with terminating signals held back, so that it is never
// left half done.
bool writeOver(const OutputFile &out, const Image *image, off_t length) {
  sigset_t mask;
  signalsHold(&mask);
  const bool ok = overwriteContent(out, image, length);
  signalsRelease(&mask);
  return ok;
}

// The whole of `staged` in place of the file's content. It is padded to
// the file's old length first: a clone may end inside a block only where
// it also ends the file.
WriteOutcome cloneOrCopy(const OutputFile &out, const Image *image, off_t length, int staged,
                         bool releasesAtOnce) {
  sigset_t mask;
  signalsHold(&mask);
  WriteOutcome outcome = WriteOutcome::Refused;
  if (!setLength(staged, std::max(out.st.st_size, length))) {
    close(staged);
  } else if (ioctl(out.fd, FICLONE, staged) == 0) {
    close(staged);
    if (setLength(out.fd, length)) outcome = WriteOutcome::Written;
  } else {
    const int error = errno;
    close(staged);
    // No room even for the clone: the file is as it was. Otherwise cloning
    // is not offered here, and the staged blocks, free again once a
    // copy-on-write file system has committed their release, are the room
    // the copy needs.
    if (!noRoom(error)) {
      if (!releasesAtOnce) syncfs(out.fd);
      if (overwriteContent(out, image, length)) outcome = WriteOutcome::Written;
    }
  }
  signalsRelease(&mask);
  return outcome;
}

// Where no file can be made beside this one: the content written past the
// file's end proves the room, is cut off again, and then copied in. Only
// where blocks freed are free at once.
WriteOutcome tryPastTheEnd(const OutputFile &out, const Image *image, off_t length) {
  const off_t block = out.st.st_blksize > 0 ? out.st.st_blksize : 4096;
  const off_t start = (out.st.st_size + block - 1) / block * block;
  if (!withinFileSizeLimit(start + length)) return WriteOutcome::Refused;
  sigset_t mask;
  signalsHold(&mask);
  const bool room = ppmWriteContent(out.fd, image, start);
  restoreLength(out.fd, out.st.st_size);
  const bool written = room && overwriteContent(out, image, length);
  signalsRelease(&mask);
  return written ? WriteOutcome::Written : WriteOutcome::Refused;
}

}  // namespace

bool withinFileSizeLimit(off_t length) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<unsigned long long>(length) <= limit.rlim_cur;
}

WriteOutcome overwriteFile(const OutputFile &out, const Image *image, off_t length, int staged) {
  bool isXfs = false;
  const bool inPlace = overwritesInPlace(out.fd, &isXfs);
  if (inPlace) {
    if (staged >= 0) close(staged);  // its room is the room the reservation needs
    staged = -1;
    switch (reserve(out, length, isXfs)) {
      case Reservation::Made:
        return writeOver(out, image, length) ? WriteOutcome::Written : WriteOutcome::Refused;
      case Reservation::Refused: return WriteOutcome::Refused;
      case Reservation::NotOffered: break;
    }
  }
  TempFile temp;
  if (staged < 0 && out.folder >= 0) {
    if (tempCreateUnnamed(out.folder, &temp)) {
      staged = temp.fd;
      if (!ppmWriteContent(staged, image, 0)) {
        close(staged);
        return WriteOutcome::Refused;
      }
    } else if (noRoom(errno)) {
      return WriteOutcome::Refused;
    }
  }
  if (staged >= 0) return cloneOrCopy(out, image, length, staged, inPlace);
  // Nothing short of the overwrite itself could show whether it fits.
  return inPlace ? tryPastTheEnd(out, image, length) : WriteOutcome::Refused;
}
