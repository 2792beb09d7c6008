// The two ways the PPM writer changes a regular file that already exists.
// Both leave the file exactly as it was when they refuse, and neither
// leaves a file of its own behind, whatever the outcome.
#ifndef IMAGE_OUTPUT_ROUTES_H
#define IMAGE_OUTPUT_ROUTES_H

#include <sys/types.h>

#include "image/image.h"
#include "image/output_file.h"

enum class WriteOutcome {
  Written,      // the file holds the new content
  Refused,      // the new content cannot be written; the file is unchanged
  NotReplaced,  // no rename: the file is to be written in place
};

// A new file with the content renamed over `out`'s name, where that keeps
// the file exactly what it was: one link, the user's own, a folder that
// takes the rename, no extended attribute (ACLs among them) on the old file
// or the new, the same owner, group, mode and attribute flags. On
// NotReplaced `*staged` is an unnamed file holding the whole content when it
// was written (the caller closes it), or -1.
WriteOutcome replaceFile(const OutputFile &out, const Image *image, int *staged);

// The file itself, once the write is proven to finish: by space reserved
// where the file system overwrites in place, otherwise by writing the
// content elsewhere on the same file system first (`staged`, or a file made
// here) and cloning or copying it in. Takes over `staged`.
WriteOutcome overwriteFile(const OutputFile &out, const Image *image, off_t length, int staged);

// Whether the file-size limit (RLIMIT_FSIZE) lets a file reach `length`.
bool withinFileSizeLimit(off_t length);

#endif
