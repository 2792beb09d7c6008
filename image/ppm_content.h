// The bytes of a PPM file for one image: the header "P6\n%d %d\n255\n" and
// the rows, top row first. Handed to the output module, which decides
// where the bytes go; nothing here opens, closes or prints.
#ifndef IMAGE_PPM_CONTENT_H
#define IMAGE_PPM_CONTENT_H

#include <sys/types.h>

#include "image/image.h"

// The number of bytes ppmWriteContent writes.
off_t ppmContentLength(const Image *image);

// Writes the whole content into `fd`, from byte `offset` on (pwrite), or at
// the descriptor's position when `offset` is -1 (pipes and devices). False
// with errno set when a write fails or memory for the block runs out.
bool ppmWriteContent(int fd, const Image *image, off_t offset);

#endif
