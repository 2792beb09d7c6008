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

// 1 when the whole file was written, 0 otherwise. The path is opened as
// fopen "wb" opens it, so the kernel refuses what fopen would be refused.
// A failed write leaves an existing file as it was and a new one removed;
// a nearly full disk may therefore refuse an overwrite that fopen would
// have started (and not finished).
int imageWritePpm(const Image *image, const char *path);

#endif
