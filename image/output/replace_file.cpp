// Replacing through a rename: the content goes into a new file in the same
// folder (temp_file), renamed over the old one once complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "image/output/file_attributes.h"
#include "image/output/output_routes.h"
#include "image/output/temp_file.h"

namespace {

// An append-only or immutable folder would take the new name but refuse to
// give it up again.
bool folderTakesRenames(int folder) {
  struct statx st;
  if (statx(folder, "", AT_EMPTY_PATH, 0, &st) != 0) return false;
  const unsigned long long fixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  return (st.stx_attributes & st.stx_attributes_mask & fixed) == 0;
}

// The old file's owner and group; false when the new file cannot take them.
bool takeOwner(int fd, const struct stat &old) {
  struct stat now;
  return fchown(fd, old.st_uid, old.st_gid) == 0 && fstat(fd, &now) == 0 &&
         now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// The old file's mode, setuid and setgid included as far as the kernel lets
// this user keep them. Set once the content is in, since a write by a user
// without CAP_FSETID clears both bits.
bool takeMode(int fd, const struct stat &old) {
  struct stat now;
  return fchmod(fd, old.st_mode & 07777) == 0 && fstat(fd, &now) == 0 &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace

WriteOutcome replaceFile(const OutputFile &out, const OutputContent &content, int *staged) {
  *staged = -1;
  if (out.st.st_nlink != 1 || out.st.st_uid != geteuid() || out.folder < 0 ||
      outputHasAttributes(out.fd) || !folderTakesRenames(out.folder))
    return WriteOutcome::NotReplaced;
  TempFile temp;
  if (!tempCreate(out.folder, &temp)) return WriteOutcome::NotReplaced;
  if (outputHasAttributes(temp.fd) || !takeOwner(temp.fd, out.st) ||
      !sameAttributes(out.fd, temp.fd)) {
    tempDiscard(out.folder, &temp);
    return WriteOutcome::NotReplaced;
  }
  if (!content.write(temp.fd, 0, content.source)) {
    // No room for a second copy: the file's own blocks may hold the content.
    const bool inPlaceMayFit = noRoomFor(errno);
    tempDiscard(out.folder, &temp);
    return inPlaceMayFit ? WriteOutcome::NotReplaced : WriteOutcome::Refused;
  }
  // The last look at the name comes right before the rename.
  if (takeMode(temp.fd, out.st) && outputStillNamed(out) &&
      tempRenameOver(out.folder, &temp, out.name.c_str())) {
    tempDiscard(out.folder, &temp);
    return WriteOutcome::Written;
  }
  // The content for writing in place, without a name left behind.
  tempUnname(out.folder, &temp);
  *staged = temp.fd;
  return WriteOutcome::NotReplaced;
}
