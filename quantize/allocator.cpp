#include "quantize/allocator.h"

#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "image/large_alloc.h"

// Large buffers (the histogram, memos, bitmaps) come in huge pages where the
// system has them: their first touch is most of what they cost.
static void *systemCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const std::size_t bytes = count * size;
  if (bytes < (std::size_t{2} << 20)) return std::calloc(count, size);
  void *memory = imageAllocateLarge(bytes);
  if (memory) std::memset(memory, 0, bytes);
  return memory;
}

static QuantAllocator currentAllocator = systemCalloc;

void *quantAllocate(std::size_t count, std::size_t size) { return currentAllocator(count, size); }

QuantAllocator quantSetAllocator(QuantAllocator allocator) {
  const QuantAllocator previous = currentAllocator;
  currentAllocator = allocator ? allocator : systemCalloc;
  return previous;
}
