#include "quantize/allocator.h"

#include <cstdlib>

static void *systemCalloc(std::size_t count, std::size_t size) {
  return std::calloc(count, size);
}

static QuantAllocator currentAllocator = systemCalloc;

void *quantAllocate(std::size_t count, std::size_t size) { return currentAllocator(count, size); }

QuantAllocator quantSetAllocator(QuantAllocator allocator) {
  const QuantAllocator previous = currentAllocator;
  currentAllocator = allocator ? allocator : systemCalloc;
  return previous;
}
