// Which file systems overwrite a file's blocks where they lie. Only there is
// room reserved with fallocate room that the write cannot run out of, and
// are blocks freed free at once.
#ifndef IMAGE_OUTPUT_IN_PLACE_DISKS_H
#define IMAGE_OUTPUT_IN_PLACE_DISKS_H

// Whether the file system of `fd` overwrites in place, with no block of a
// file shared with another one (by a clone made before or during the
// write). False when that cannot be told.
bool overwritesInPlace(int fd);

#endif
