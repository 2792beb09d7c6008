// The one allocator of the quantization engine's own working memory
// (histograms, colour tables, search copies and memos), so that tests can
// make an allocation fail and reach the paths that handle it.
//
// Limits: memory comes back zero-filled and is released with std::free;
// buffers of 2 MiB and more ask for huge pages (image/large_alloc.h).
// The replacement is process-wide and meant for tests only; nothing here
// prints or exits.
#ifndef QUANTIZE_ALLOCATOR_H
#define QUANTIZE_ALLOCATOR_H

#include <cstddef>

// Zero-filled memory for count items of size bytes, or null; std::free it.
void *quantAllocate(std::size_t count, std::size_t size);

// Replaces the allocator behind quantAllocate and returns the previous one;
// null restores std::calloc.
using QuantAllocator = void *(*)(std::size_t count, std::size_t size);
QuantAllocator quantSetAllocator(QuantAllocator allocator);

#endif
