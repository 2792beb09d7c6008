// Memory for large pixel buffers (image planes, histograms, memos). On these
// machines the first touch of a 4 KiB page is expensive, so a buffer of 2 MiB
// or more is aligned to 2 MiB and asks the kernel for transparent huge pages:
// one fault per 2 MiB instead of 512. Where the system offers no huge pages
// the buffer is simply ordinary memory.
//
// The memory is not zeroed and is released with std::free. Nothing here
// prints or exits.
#ifndef IMAGE_LARGE_ALLOC_H
#define IMAGE_LARGE_ALLOC_H

#include <cstddef>

// `bytes` of memory, or null when there is none (or `bytes` is 0).
void *imageAllocateLarge(size_t bytes);

#endif
