#include "image/large_alloc.h"

#include <sys/mman.h>

#include <cstdlib>

static const size_t kHugePage = size_t{2} << 20;

void *imageAllocateLarge(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < kHugePage) return std::malloc(bytes);
  // aligned_alloc wants a multiple of the alignment; the tail is never touched.
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes) return nullptr;
  void *memory = std::aligned_alloc(kHugePage, rounded);
  if (memory) madvise(memory, rounded, MADV_HUGEPAGE);  // only a hint: ignore a refusal
  return memory;
}
