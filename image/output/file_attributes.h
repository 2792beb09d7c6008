// The attributes that make a new file the same file as an old one, beyond
// owner, group and mode: the flags chattr sets and the extended ones that
// FS_IOC_FSGETXATTR reads (xflags such as DAX, the extent size hints, the
// project id). Nothing here prints or changes a file's content.
#ifndef IMAGE_OUTPUT_FILE_ATTRIBUTES_H
#define IMAGE_OUTPUT_FILE_ATTRIBUTES_H

// Whether the files `a` and `b` carry the same attributes; false when one
// of them cannot be read where the other can.
bool sameAttributes(int a, int b);

// Gives the empty file `to` the flags of `from` that decide how much room
// content takes on disk (no copy-on-write, compression), so that content
// written to `to` takes the room it would take in `from`. True when the two
// agree on them afterwards.
bool takeRoomFlags(int from, int to);

#endif
