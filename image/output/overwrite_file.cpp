// Writing an existing file in place, where a rename would not keep it what
// it was. Nothing is changed before the write is known to finish, and a
// proof counts only where it shows the very room the write will use:
// - where the file system overwrites blocks where they lie and no other
//   file can share them (ext2/3/4, tmpfs, XFS without reflink), fallocate
//   reserves every block the new content needs, holes included;
// - elsewhere (copy-on-write file systems such as btrfs and XFS with
//   reflink, no fallocate) statfs proves nothing and only a write does: the
//   content is first written to an unnamed file beside this one, on its own
//   file system and with its flags for room (no copy-on-write,
//   compression), then cloned in at once (FICLONE keeps the inode, its
//   links, owner and ACL), or copied in where cloning is not offered.
//   Without a folder on the file's own file system, the content is tried
//   out past the file's end on the first kind, and refused on the second: a
//   refusal on a nearly full disk is the price of never losing a file.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "image/output/file_attributes.h"
#include "image/output/in_place_disks.h"
#include "image/output/output_routes.h"
#include "image/output/temp_file.h"
#include "image/output/write_signals.h"

namespace {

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
bool overwriteContent(const OutputFile &out, const OutputContent &content) {
  return content.write(out.fd, 0, content.source) && setLength(out.fd, content.length);
}

enum class Reservation { Made, Refused, NotOffered };

Reservation reserve(const OutputFile &out, off_t length) {
  if (fallocate(out.fd, 0, 0, length) == 0) return Reservation::Made;
  const int error = errno;
  restoreLength(out.fd, out.st.st_size);
  return notOffered(error) || error == EINVAL ? Reservation::NotOffered : Reservation::Refused;
}

// The room reserved, then the content written over the old, with
// terminating signals held back from the first change (a reservation may
// lengthen the file) to the last, so that the file is never left half done.
// NotOffered leaves the file as it was.
Reservation reserveAndWrite(const OutputFile &out, const OutputContent &content, bool *written) {
  sigset_t mask;
  signalsHold(&mask);
  const Reservation reservation = reserve(out, content.length);
  *written = reservation == Reservation::Made && overwriteContent(out, content);
  signalsRelease(&mask);
  return reservation;
}

// The content written beside the file into `*staged`, where it takes the
// room it takes in the file. `*staged` is -1 where no file could be made
// there for a reason other than room; false where the content did not fit.
bool stage(const OutputFile &out, const OutputContent &content, int *staged,
           bool *roomFlagsAgree) {
  *staged = -1;
  TempFile temp;
  if (!tempCreateUnnamed(out.folder, &temp)) return !noRoomFor(errno);
  *roomFlagsAgree = takeRoomFlags(out.fd, temp.fd);
  if (!content.write(temp.fd, 0, content.source)) {
    close(temp.fd);
    return false;
  }
  *staged = temp.fd;
  return true;
}

enum class Clone { Made, Refused, NotMade };

// The staged content cloned over the file's. A clone may end inside a block
// only where it also ends the file, so `staged` is padded to the file's old
// length first, where the file-size limit lets it grow so far (NotMade
// otherwise). Refused where even the clone finds no room: the file is as it
// was.
Clone cloneStaged(const OutputFile &out, int staged, off_t length) {
  const off_t padded = std::max(out.st.st_size, length);
  if (!withinFileSizeLimit(padded)) return Clone::NotMade;
  if (!setLength(staged, padded)) return Clone::Refused;
  if (ioctl(out.fd, FICLONE, staged) == 0) return Clone::Made;
  return noRoomFor(errno) ? Clone::Refused : Clone::NotMade;
}

// The whole of `staged` in place of the file's content: cloned in, or where
// no clone is made, copied, but only where the staged file proved the
// copy's room: on the file system that frees its blocks (at once, or once
// committed), with the flags that decide how much room the content takes.
WriteOutcome cloneOrCopy(const OutputFile &out, const OutputContent &content, int staged,
                         bool roomFlagsAgree, bool releasesAtOnce) {
  sigset_t mask;
  signalsHold(&mask);
  const Clone clone = cloneStaged(out, staged, content.length);
  close(staged);
  bool written = false;
  if (clone == Clone::Made) {
    written = setLength(out.fd, content.length);
  } else if (clone == Clone::NotMade && roomFlagsAgree) {
    if (!releasesAtOnce) syncfs(out.fd);
    written = overwriteContent(out, content);
  }
  signalsRelease(&mask);
  return written ? WriteOutcome::Written : WriteOutcome::Refused;
}

// Where no file can be made beside this one: the content written past the
// file's end proves the room, is cut off again, and then copied in. Only
// where blocks freed are free at once.
WriteOutcome tryPastTheEnd(const OutputFile &out, const OutputContent &content) {
  const off_t block = out.st.st_blksize > 0 ? out.st.st_blksize : 4096;
  const off_t start = (out.st.st_size + block - 1) / block * block;
  if (!withinFileSizeLimit(start + content.length)) return WriteOutcome::Refused;
  sigset_t mask;
  signalsHold(&mask);
  const bool room = content.write(out.fd, start, content.source);
  restoreLength(out.fd, out.st.st_size);
  const bool written = room && overwriteContent(out, content);
  signalsRelease(&mask);
  return written ? WriteOutcome::Written : WriteOutcome::Refused;
}

}  // namespace

bool noRoomFor(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool withinFileSizeLimit(off_t length) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<unsigned long long>(length) <= limit.rlim_cur;
}

WriteOutcome overwriteFile(const OutputFile &out, const OutputContent &content, int staged) {
  const bool inPlace = overwritesInPlace(out.fd);
  if (inPlace) {
    if (staged >= 0) close(staged);  // its room is the room the reservation needs
    staged = -1;
    bool written = false;
    switch (reserveAndWrite(out, content, &written)) {
      case Reservation::Made: return written ? WriteOutcome::Written : WriteOutcome::Refused;
      case Reservation::Refused: return WriteOutcome::Refused;
      case Reservation::NotOffered: break;
    }
  }
  // A staged file from the rename route has the file's attributes already.
  bool roomFlagsAgree = true;
  if (staged < 0 && out.folder >= 0 &&
      !stage(out, content, &staged, &roomFlagsAgree))
    return WriteOutcome::Refused;
  if (staged >= 0) return cloneOrCopy(out, content, staged, roomFlagsAgree, inPlace);
  // Nothing short of the overwrite itself could show whether it fits.
  return inPlace ? tryPastTheEnd(out, content) : WriteOutcome::Refused;
}
