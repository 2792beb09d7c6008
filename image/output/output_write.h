// Writing a file's whole content to a path, so that a failed run never
// leaves an existing file changed, nor a file of its own behind. The path
// is opened as fopen(path, "wb") opens it, only without truncating, and
// every decision is taken on the file that opened: a pipe or device gets
// the bytes directly, a file this run created is removed again if the write
// fails, and an existing file is replaced through a rename where that keeps
// it what it was, or else written in place once the write is proven to
// finish.
//
// Knows nothing of what the content is; never prints. Single-threaded use:
// it changes signal dispositions and the signal mask for the time of a call.
#ifndef IMAGE_OUTPUT_OUTPUT_WRITE_H
#define IMAGE_OUTPUT_OUTPUT_WRITE_H

#include <sys/types.h>

// The bytes to write: their number, and a function that writes all of them
// into `fd` from byte `offset` on (pwrite), or at the descriptor's position
// when `offset` is -1. It returns false with errno set when a write fails,
// and may be called more than once for one file.
struct OutputContent {
  off_t length;
  bool (*write)(int fd, off_t offset, const void *source);
  const void *source;
};

enum class OutputResult {
  Written,      // the whole content is at the path
  CannotOpen,   // the path cannot be opened as fopen "wb" would open it
  CannotWrite,  // opened, but not written; an existing file is unchanged
};

OutputResult outputWrite(const char *path, const OutputContent &content);

#endif
