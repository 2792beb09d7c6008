#include "quantize/hash.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "quantize/hash_internal.h"

// Primes just below 2^3 .. 2^21. Under 2^19 the size is 524269, not the
// larger prime 524287: the sequence is fixed and stays as it is.
static constexpr int32_t kPrimeSizes[] = {
    7,    13,    31,    61,    127,    251,    509,    1021,    2039,    4093,
    8191, 16381, 32749, 65521, 131071, 262139, 524269, 1048573, 2097143,
};
static constexpr int32_t kLastStep = static_cast<int32_t>(std::size(kPrimeSizes)) - 1;

static const char kSourceName[] = "hash";

// Fixed report line numbers, part of each report so that a user's report
// names the same check whatever this file's layout.
static const int kInsertCheckLine = 91;
static const int kLookupCheckLine = 143;
static const int kForEachCheckLine = 180;
static const int kFreeCheckLine = 208;
static const int kGrowCheckLine = 264;

static bool reportOnStandardError(const char *expression, const char *source, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, source, line);
  std::fflush(stderr);
  if (!isatty(STDIN_FILENO)) {
    return true;  // nobody to ask: a batch run goes on
  }
  for (;;) {
    std::fputs("End the program or continue? [e/c] ", stderr);
    std::fflush(stderr);
    char answer[80];
    if (!std::fgets(answer, sizeof answer, stdin)) {
      return true;
    }
    if (answer[0] == 'e' || answer[0] == 'E') {
      return false;
    }
    if (answer[0] == 'c' || answer[0] == 'C') {
      return true;
    }
  }
}

static HashAssertHandler assertHandler = reportOnStandardError;
static HashAllocator allocate = std::malloc;

HashAssertHandler hashSetAssertHandler(HashAssertHandler handler) {
  const HashAssertHandler previous = assertHandler;
  assertHandler = handler ? handler : reportOnStandardError;
  return previous;
}

HashAllocator hashSetAllocator(HashAllocator allocator) {
  const HashAllocator previous = allocate;
  allocate = allocator ? allocator : std::malloc;
  return previous;
}

static void raiseAssertion(const char *expression, int line) {
  if (!assertHandler(expression, kSourceName, line)) {
    std::abort();
  }
}

// The expression is spelled here exactly as the report shows it; after a
// report the user chose to survive, it is tested again and the call gives 0.
#define HASH_REQUIRE(expression, line)   \
  do {                                   \
    if (!(expression)) {                 \
      raiseAssertion(#expression, line); \
    }                                    \
    if (!(expression)) {                 \
      return 0;                          \
    }                                    \
  } while (0)

template <typename T>
static T *allocateArray(int32_t count) {
  return static_cast<T *>(allocate(sizeof(T) * static_cast<std::size_t>(count)));
}

static void clearSlots(HashEntry *table, int32_t *index, int32_t size) {
  for (int32_t i = 0; i < size; ++i) {
    table[i].key = nullptr;
    table[i].serial = -1;
    table[i].count = 0;
    index[i] = -1;
  }
}

uint32_t hashString(const char *key) {
  uint32_t h = 0;
  for (const char *p = key; *p != '\0'; ++p) {
    const int32_t c = static_cast<signed char>(*p);
    h = h * 16u + static_cast<uint32_t>(c);
    const uint32_t g = h & 0x0F000000u;
    h ^= g >> 24;  // a no-op when g is 0, so no test is needed
    h &= ~g;
  }
  return h;
}

// Remainder by one of the prime sizes through a precomputed 64-bit
// reciprocal (exact for every 32-bit dividend): a division per probe chain
// is the dearest step of a lookup that hits at once.
static constexpr std::array<uint64_t, std::size(kPrimeSizes)> kReciprocals = [] {
  std::array<uint64_t, std::size(kPrimeSizes)> r{};
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = UINT64_MAX / static_cast<uint32_t>(kPrimeSizes[i]) + 1;
  }
  return r;
}();

static uint32_t remainderBySize(uint32_t value, const HashTable *hash) {
  const uint32_t size = static_cast<uint32_t>(hash->size);
  if (hash->step < 0 || hash->step > kLastStep || kPrimeSizes[hash->step] != hash->size) {
    return value % size;
  }
  const uint64_t lowBits = kReciprocals[hash->step] * value;
  return static_cast<uint32_t>((static_cast<unsigned __int128>(lowBits) * size) >> 64);
}

static bool sameKey(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static uint32_t homeSlot(const HashTable *hash, const char *key) {
  return remainderBySize(hashString(key), hash);
}

// The probe sequence from home: every slot once, since size is prime and the
// increment lies between 1 and size - 1. Stops at the first slot that
// `stop` accepts; -1 when none does.
template <typename Stop>
static int32_t probeFrom(const HashTable *hash, uint32_t home, Stop stop) {
  const uint32_t size = static_cast<uint32_t>(hash->size);
  if (stop(hash->table[home])) {
    return static_cast<int32_t>(home);
  }
  // Only a collision needs the increment (and its division).
  const uint32_t increment = home % (size - 1) + 1;
  uint32_t slot = home;
  for (uint32_t probes = 1; probes < size; ++probes) {
    slot += increment;
    if (slot >= size) {
      slot -= size;
    }
    if (stop(hash->table[slot])) {
      return static_cast<int32_t>(slot);
    }
  }
  return -1;
}

int32_t hashSlot(const HashTable *hash, const char *key) {
  return probeFrom(hash, homeSlot(hash, key), [key](const HashEntry &entry) {
    return entry.key == nullptr || sameKey(entry.key, key);
  });
}

// Growth re-places keys that are known to differ, so the slot hashSlot
// would give is the first empty one: no key needs comparing.
static void replaceAll(HashTable *hash, const HashEntry *oldTable, const int32_t *oldIndex,
                       int32_t oldUsed) {
  for (int32_t i = 0; i < oldUsed; ++i) {
    const HashEntry &entry = oldTable[oldIndex[i]];
    const int32_t slot = probeFrom(hash, homeSlot(hash, entry.key),
                                   [](const HashEntry &held) { return held.key == nullptr; });
    hash->table[slot] = entry;
    hash->index[i] = slot;
    hash->used += 1;
  }
}

char *hashStrDup(const char *text) {
  if (text == nullptr) {
    return nullptr;
  }
  const std::size_t bytes = std::strlen(text) + 1;
  char *copy = static_cast<char *>(allocate(bytes));
  if (copy != nullptr) {
    std::memcpy(copy, text, bytes);
  }
  return copy;
}

HashTable *hashNew() {
  HashTable *hash = static_cast<HashTable *>(allocate(sizeof(HashTable)));
  if (hash == nullptr) {
    return nullptr;
  }
  hash->step = 0;
  hash->size = kPrimeSizes[0];
  hash->table = allocateArray<HashEntry>(hash->size);
  hash->index = hash->table ? allocateArray<int32_t>(hash->size) : nullptr;
  if (hash->table == nullptr || hash->index == nullptr) {
    std::free(hash->table);
    std::free(hash);
    return nullptr;
  }
  clearSlots(hash->table, hash->index, hash->size);
  hash->used = 0;
  return hash;
}

int32_t hashGrow(HashTable *hash) {
  HASH_REQUIRE(hash && (hash->size > 0) && (hash->used >= 0) && hash->table && hash->index,
               kGrowCheckLine);
  if (hash->step >= kLastStep) {
    return 0;
  }
  // The table itself is touched only once both new arrays exist, so a
  // failure leaves it exactly as it was.
  const int32_t newSize = kPrimeSizes[hash->step + 1];
  HashEntry *const newTable = allocateArray<HashEntry>(newSize);
  int32_t *const newIndex = newTable ? allocateArray<int32_t>(newSize) : nullptr;
  if (newTable == nullptr || newIndex == nullptr) {
    std::free(newTable);
    return 0;
  }
  clearSlots(newTable, newIndex, newSize);

  HashEntry *const oldTable = hash->table;
  int32_t *const oldIndex = hash->index;
  const int32_t oldUsed = hash->used;
  hash->table = newTable;
  hash->index = newIndex;
  hash->size = newSize;
  hash->step += 1;
  hash->used = 0;
  replaceAll(hash, oldTable, oldIndex, oldUsed);
  std::free(oldTable);
  std::free(oldIndex);
  return 1;
}

int32_t hashInsert(HashTable *hash, const char *key, int32_t *serialOut) {
  HASH_REQUIRE(hash && (hash->size > 0) && (hash->used >= 0) && hash->table, kInsertCheckLine);
  if (key == nullptr) {
    return 0;
  }
  // Tested before the search, so a known key may also trigger growth.
  if (int64_t{hash->used} * 4 >= int64_t{hash->size} * 3) {
    if (!hashGrow(hash) && hash->used >= hash->size) {
      return 0;
    }
  }
  const int32_t slot = hashSlot(hash, key);
  if (slot < 0) {
    return 0;
  }
  HashEntry &entry = hash->table[slot];
  int32_t result = 2;
  if (entry.key == nullptr) {
    char *const copy = hashStrDup(key);
    if (copy == nullptr) {
      return 0;
    }
    entry.key = copy;
    entry.serial = hash->used;
    hash->index[hash->used] = slot;
    hash->used += 1;
    result = 1;
  }
  entry.count += 1;
  if (serialOut != nullptr) {
    *serialOut = entry.serial;
  }
  return result;
}

int32_t hashLookup(HashTable *hash, const char *key, int32_t *countOut, int32_t *serialOut) {
  HASH_REQUIRE(hash && (hash->size > 0) && (hash->used >= 0) && hash->table, kLookupCheckLine);
  if (key == nullptr) {
    return 0;
  }
  const int32_t slot = hashSlot(hash, key);
  const bool present = slot >= 0 && hash->table[slot].key != nullptr;
  if (serialOut != nullptr) {
    *serialOut = present ? hash->table[slot].serial : -1;
  }
  if (countOut != nullptr) {
    *countOut = present ? hash->table[slot].count : 0;
  }
  return 1;
}

int32_t hashForEach(HashTable *hash, HashCallback callback) {
  HASH_REQUIRE(
      hash && (hash->size > 0) && (hash->used >= 0) && hash->table && hash->index && callback,
      kForEachCheckLine);
  // used, index and table are read afresh each pass: the callback may insert
  // into this very table and make it grow.
  for (int32_t i = 0; i < hash->used; ++i) {
    const HashEntry &entry = hash->table[hash->index[i]];
    const int32_t result = callback(entry.key, entry.serial, entry.count);
    if (result != 1) {
      return result;
    }
  }
  return 1;
}

int32_t hashFree(HashTable *hash) {
  HASH_REQUIRE(hash && (hash->size > 0) && (hash->used >= 0) && hash->table && hash->index,
               kFreeCheckLine);
  for (int32_t i = 0; i < hash->used; ++i) {
    std::free(hash->table[hash->index[i]].key);
  }
  std::free(hash->index);
  std::free(hash->table);
  std::free(hash);
  return 1;
}
