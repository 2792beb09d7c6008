// Raw PPM (P6) files: one byte per sample, first file row = top image row.
// Both functions print their messages on standard output, open and close
// the file within the call and keep nothing between calls.
#ifndef IMAGE_PPM_H
#define IMAGE_PPM_H

#include "image/image.h"

// A new image owned by the caller (imageDestroy), or null when the file
// cannot be opened, is not P6, ends early or its image cannot be created.
// In Lumivex's build a non-positive size gives the empty image.
Image *imageReadPpm(const char *path);

// 1 when the whole file was written, 0 otherwise. An existing file is only
// replaced once the new content is complete; where a replacement would not
// keep its owner, group, mode or other links, it is written in place once
// room for the new content is reserved. Either way a full disk leaves it
// intact.
int imageWritePpm(const Image *image, const char *path);

#endif
