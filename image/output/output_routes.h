// The two ways the writer changes a regular file that already exists. Both
// leave the file exactly as it was when they refuse, and neither leaves a
// file of its own behind, whatever the outcome.
#ifndef IMAGE_OUTPUT_OUTPUT_ROUTES_H
#define IMAGE_OUTPUT_OUTPUT_ROUTES_H

#include <sys/types.h>

#include "image/output/output_file.h"
#include "image/output/output_write.h"

enum class WriteOutcome {
  Written,      // the file holds the new content
  Refused,      // the new content cannot be written; the file is unchanged
  NotReplaced,  // no rename: the file is to be written in place
};

// A new file with the content renamed over `out`'s name, where that keeps
// the file exactly what it was: one link, the user's own, a folder on the
// file's own file system that takes the rename, no extended attribute (ACLs
// among them) on the old file or the new, the same owner, group, mode and
// attributes. Where the folder has no room for a second copy, nothing of it
// stays and the file is to be written in place. On NotReplaced `*staged` is
// an unnamed file holding the whole content when it was written, with the
// file's attributes (the caller closes it), or -1.
WriteOutcome replaceFile(const OutputFile &out, const OutputContent &content, int *staged);

// The file itself, once the write is proven to finish: by space reserved
// where the file system overwrites in place, otherwise by writing the
// content elsewhere on the same file system first (`staged`, or a file made
// here) and cloning or copying it in. Takes over `staged`.
WriteOutcome overwriteFile(const OutputFile &out, const OutputContent &content, int staged);

// Whether the file-size limit (RLIMIT_FSIZE) lets a file reach `length`.
bool withinFileSizeLimit(off_t length);

// Whether a failed call's error means a want of room (space, quota, size).
bool noRoomFor(int error);

#endif
