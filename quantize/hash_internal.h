// The hash table's own steps, for the unit itself and its tests; no other
// module calls them. Includes the allocation hook that lets tests make the
// table's memory requests fail.
#ifndef QUANTIZE_HASH_INTERNAL_H
#define QUANTIZE_HASH_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "quantize/hash.h"

// The key's hash value: 32-bit shift-and-add over its bytes taken as signed,
// with bits 24-27 folded into bits 0-3.
uint32_t hashString(const char *key);

// The slot that holds key, or the empty slot where it belongs; -1 only when
// every slot is taken by other keys (a full table).
int32_t hashSlot(const HashTable *hash, const char *key);

// Moves the table to the next prime size: 1, or 0 with the table exactly as
// before (no memory, already the last size, broken table).
int32_t hashGrow(HashTable *hash);

// A copy owned by the caller (free), or null for null or when memory runs out.
char *hashStrDup(const char *text);

// Every memory request of the unit goes through this function (malloc by
// default; null puts malloc back); the unit releases with free. Returns the
// previous one.
using HashAllocator = void *(*)(std::size_t bytes);
HashAllocator hashSetAllocator(HashAllocator allocator);

#endif
