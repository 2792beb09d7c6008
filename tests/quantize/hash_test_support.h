// Test helpers for the hash table: capturing assertion reports, making
// memory requests fail on purpose, and checking a table's invariants.
#ifndef TESTS_QUANTIZE_HASH_TEST_SUPPORT_H
#define TESTS_QUANTIZE_HASH_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "quantize/hash.h"
#include "quantize/hash_internal.h"

struct AssertReport {
  std::string expression;
  std::string source;
  int line;
};

// Installs a reporter that records every report and lets the program go on;
// the previous reporter comes back when the guard goes.
class CapturedAssertions {
 public:
  CapturedAssertions() : previous_(hashSetAssertHandler(record)) { reports().clear(); }
  ~CapturedAssertions() { hashSetAssertHandler(previous_); }
  CapturedAssertions(const CapturedAssertions &) = delete;
  CapturedAssertions &operator=(const CapturedAssertions &) = delete;

  static std::vector<AssertReport> &reports() {
    static std::vector<AssertReport> all;
    return all;
  }

 private:
  static bool record(const char *expression, const char *source, int line) {
    reports().push_back({expression, source, line});
    return true;
  }
  HashAssertHandler previous_;
};

// Makes the table's memory requests fail: the requests counted from 0 since
// the guard was made, at the positions given (or every one from `from` on).
class FailingAllocations {
 public:
  explicit FailingAllocations(std::set<long> failing, long from = -1)
      : previous_(hashSetAllocator(allocate)) {
    state() = {std::move(failing), from, 0};
  }
  ~FailingAllocations() { hashSetAllocator(previous_); }
  FailingAllocations(const FailingAllocations &) = delete;
  FailingAllocations &operator=(const FailingAllocations &) = delete;

  static long requests() { return state().requests; }

 private:
  struct State {
    std::set<long> failing;
    long from;
    long requests;
  };
  static State &state() {
    static State s;
    return s;
  }
  static void *allocate(std::size_t bytes) {
    State &s = state();
    const long n = s.requests++;
    if (s.failing.count(n) != 0 || (s.from >= 0 && n >= s.from)) {
      return nullptr;
    }
    return std::malloc(bytes);
  }
  HashAllocator previous_;
};

// A table built only by the unit's operations satisfies these.
inline void expectConsistent(const HashTable *hash) {
  ASSERT_NE(hash, nullptr);
  ASSERT_GE(hash->step, 0);
  ASSERT_LE(hash->step, 18);
  ASSERT_GE(hash->used, 0);
  ASSERT_LE(hash->used, hash->size);
  int32_t occupied = 0;
  for (int32_t slot = 0; slot < hash->size; ++slot) {
    const HashEntry &e = hash->table[slot];
    if (e.key == nullptr) {
      EXPECT_EQ(e.serial, -1) << "empty slot " << slot;
      EXPECT_EQ(e.count, 0) << "empty slot " << slot;
    } else {
      ++occupied;
      EXPECT_GE(e.count, 1) << "slot " << slot;
    }
  }
  EXPECT_EQ(occupied, hash->used);
  std::set<std::string> keys;
  for (int32_t i = 0; i < hash->size; ++i) {
    if (i >= hash->used) {
      EXPECT_EQ(hash->index[i], -1) << "index " << i;
      continue;
    }
    const int32_t slot = hash->index[i];
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, hash->size);
    ASSERT_NE(hash->table[slot].key, nullptr) << "index " << i;
    EXPECT_EQ(hash->table[slot].serial, i);
    EXPECT_TRUE(keys.insert(hash->table[slot].key).second) << "key held twice";
    EXPECT_EQ(hashSlot(hash, hash->table[slot].key), slot) << "key not found where it lies";
  }
}

#endif
