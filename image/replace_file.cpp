// Replacing through a rename: the content goes into a new file in the same
// folder (temp_file), renamed over the old one once complete.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "image/output_routes.h"
#include "image/ppm_content.h"
#include "image/temp_file.h"

namespace {

// The flags chattr sets: a new file that lacks one of the old file's would
// not be the same file.
const int kAttributeFlags = FS_FL_USER_MODIFIABLE | FS_NOCOW_FL | FS_NOCOMP_FL | FS_PROJINHERIT_FL;

bool sameAttributeFlags(int a, int b) {
  int flagsA = 0, flagsB = 0;
  const bool hasA = ioctl(a, FS_IOC_GETFLAGS, &flagsA) == 0;
  const bool hasB = ioctl(b, FS_IOC_GETFLAGS, &flagsB) == 0;
  return hasA == hasB && (flagsA & kAttributeFlags) == (flagsB & kAttributeFlags);
}

// An append-only or immutable folder would take the new name but refuse to
// give it up again.
bool folderTakesRenames(int folder) {
  struct statx st;
  if (statx(folder, "", AT_EMPTY_PATH, 0, &st) != 0) return false;
  const unsigned long long fixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  return (st.stx_attributes & st.stx_attributes_mask & fixed) == 0;
}

// The old file's owner, group and mode (setuid and setgid included, as far
// as the kernel lets this user keep them); false when the new file cannot
// take all of them.
bool takeOver(int fd, const struct stat &old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 || fchmod(fd, old.st_mode & 07777) != 0) return false;
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace

WriteOutcome replaceFile(const OutputFile &out, const Image *image, int *staged) {
  *staged = -1;
  if (out.st.st_nlink != 1 || out.st.st_uid != geteuid() || out.folder < 0 ||
      outputHasAttributes(out.fd) || !folderTakesRenames(out.folder))
    return WriteOutcome::NotReplaced;
  TempFile temp;
  if (!tempCreate(out.folder, &temp)) return WriteOutcome::NotReplaced;
  if (outputHasAttributes(temp.fd) || !takeOver(temp.fd, out.st) ||
      !sameAttributeFlags(out.fd, temp.fd)) {
    tempDiscard(out.folder, &temp);
    return WriteOutcome::NotReplaced;
  }
  if (!ppmWriteContent(temp.fd, image, 0)) {
    tempDiscard(out.folder, &temp);
    return WriteOutcome::Refused;
  }
  // The last look at the name comes right before the rename.
  if (outputStillNamed(out) && tempRenameOver(out.folder, &temp, out.name.c_str())) {
    tempDiscard(out.folder, &temp);
    return WriteOutcome::Written;
  }
  *staged = temp.fd;  // unnamed again: the content for writing in place
  return WriteOutcome::NotReplaced;
}
