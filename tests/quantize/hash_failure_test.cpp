// The hash table when memory runs out or its slots are all taken: creation
// leaves nothing behind, growth rolls back, a failed key copy changes
// nothing, and a full table refuses every insert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_test_support.h"

namespace {

std::string keyFor(int i) { return "key" + std::to_string(i); }

// A copy of everything a table is made of, to compare before and after.
struct Snapshot {
  explicit Snapshot(const HashTable *hash)
      : record(*hash),
        slots(hash->table, hash->table + hash->size),
        index(hash->index, hash->index + hash->size) {}
  HashTable record;
  std::vector<HashEntry> slots;
  std::vector<int32_t> index;
};

void expectUnchanged(const HashTable *hash, const Snapshot &before) {
  EXPECT_EQ(hash->table, before.record.table);
  EXPECT_EQ(hash->index, before.record.index);
  EXPECT_EQ(hash->size, before.record.size);
  EXPECT_EQ(hash->used, before.record.used);
  EXPECT_EQ(hash->step, before.record.step);
  for (int32_t slot = 0; slot < hash->size; ++slot) {
    EXPECT_EQ(hash->table[slot].key, before.slots[slot].key) << "slot " << slot;
    EXPECT_EQ(hash->table[slot].serial, before.slots[slot].serial) << "slot " << slot;
    EXPECT_EQ(hash->table[slot].count, before.slots[slot].count) << "slot " << slot;
    EXPECT_EQ(hash->index[slot], before.index[slot]) << "index " << slot;
  }
}

// Six keys in seven slots: the next insert grows first. Key i was inserted
// i + 1 times (key 5 once) so that counts can be told apart.
HashTable *tableAboutToGrow() {
  HashTable *hash = hashNew();
  for (int i = 0; i < 6; ++i) {
    const int times = i < 5 ? i + 1 : 1;
    for (int t = 0; t < times; ++t) {
      EXPECT_NE(hashInsert(hash, keyFor(i).c_str(), nullptr), 0);
    }
  }
  EXPECT_EQ(hash->size, 7);
  EXPECT_EQ(hash->used, 6);
  return hash;
}

// hashNew asks for the record, the slots and the index, in that order.
class HashNewFailureTest : public ::testing::TestWithParam<long> {};

TEST_P(HashNewFailureTest, GivesNullAndKeepsNothing) {
  FailingAllocations failing({GetParam()});
  EXPECT_EQ(hashNew(), nullptr);
  EXPECT_EQ(FailingAllocations::requests(), GetParam() + 1) << "nothing asked after the failure";
  // Anything it kept would show as a leak in the sanitizer build.
}

INSTANTIATE_TEST_SUITE_P(RecordSlotsIndex, HashNewFailureTest, ::testing::Values(0L, 1L, 2L));

// hashGrow asks for the new slots, then the new index.
class HashGrowFailureTest : public ::testing::TestWithParam<long> {};

TEST_P(HashGrowFailureTest, LeavesTheTableExactlyAsBefore) {
  HashTable *hash = tableAboutToGrow();
  const Snapshot before(hash);
  {
    FailingAllocations failing({GetParam()});
    EXPECT_EQ(hashGrow(hash), 0);
  }
  expectUnchanged(hash, before);
  expectConsistent(hash);
  EXPECT_EQ(hashGrow(hash), 1) << "grows once memory is back";
  EXPECT_EQ(hash->size, 13);
  EXPECT_EQ(hashFree(hash), 1);
}

INSTANTIATE_TEST_SUITE_P(SlotsOrIndex, HashGrowFailureTest, ::testing::Values(0L, 1L));

TEST(HashInsertFailureTest, GoesOnInTheCurrentSlotsWhenGrowthFails) {
  HashTable *hash = tableAboutToGrow();
  {
    FailingAllocations failing({0});  // the new slot array; the key copy succeeds
    int32_t serial = -1;
    EXPECT_EQ(hashInsert(hash, "seventh", &serial), 1);
    EXPECT_EQ(serial, 6);
  }
  EXPECT_EQ(hash->size, 7);
  EXPECT_EQ(hash->used, 7);
  expectConsistent(hash);

  // Memory back: the next insert tries again, and this time grows.
  int32_t serial = -1;
  EXPECT_EQ(hashInsert(hash, keyFor(2).c_str(), &serial), 2);
  EXPECT_EQ(serial, 2);
  EXPECT_EQ(hash->size, 13);
  expectConsistent(hash);
  EXPECT_EQ(hashFree(hash), 1);
}

TEST(HashInsertFailureTest, FullTableRefusesEveryInsertAndStillAnswersLookups) {
  HashTable *hash = tableAboutToGrow();
  FailingAllocations failing({0});
  ASSERT_EQ(hashInsert(hash, "seventh", nullptr), 1);
  ASSERT_EQ(hash->used, hash->size);

  const Snapshot before(hash);
  FailingAllocations noMemory({}, 0);
  int32_t serial = 77;
  EXPECT_EQ(hashInsert(hash, keyFor(0).c_str(), &serial), 0) << "known key";
  EXPECT_EQ(hashInsert(hash, "eighth", &serial), 0) << "new key";
  EXPECT_EQ(serial, 77) << "a failed insert writes no serial";
  expectUnchanged(hash, before);

  int32_t count = 5;
  EXPECT_EQ(hashLookup(hash, "eighth", &count, &serial), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(serial, -1);
  EXPECT_EQ(hashLookup(hash, "seventh", &count, &serial), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(serial, 6);
  EXPECT_EQ(hashFree(hash), 1);
}

TEST(HashInsertFailureTest, FailedKeyCopyLeavesTheSlotEmpty) {
  HashTable *hash = hashNew();
  ASSERT_EQ(hashInsert(hash, "first", nullptr), 1);
  const Snapshot before(hash);
  {
    FailingAllocations failing({0});
    int32_t serial = 31;
    EXPECT_EQ(hashInsert(hash, "abc", &serial), 0);
    EXPECT_EQ(serial, 31);
  }
  expectUnchanged(hash, before);
  int32_t count = 1;
  int32_t serial = 1;
  EXPECT_EQ(hashLookup(hash, "abc", &count, &serial), 1);
  EXPECT_EQ(serial, -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(hashInsert(hash, "abc", &serial), 1) << "the key goes in once memory is back";
  EXPECT_EQ(serial, 1);
  EXPECT_EQ(hashFree(hash), 1);
}

TEST(HashInsertFailureTest, GrowthBeforeAFailedKeyCopyStays) {
  HashTable *hash = tableAboutToGrow();
  {
    FailingAllocations failing({2});  // new slots and index succeed, the copy fails
    EXPECT_EQ(hashInsert(hash, "seventh", nullptr), 0);
  }
  EXPECT_EQ(hash->size, 13);
  EXPECT_EQ(hash->step, 1);
  EXPECT_EQ(hash->used, 6);
  expectConsistent(hash);
  int32_t serial = 0;
  int32_t count = 0;
  EXPECT_EQ(hashLookup(hash, "seventh", &count, &serial), 1);
  EXPECT_EQ(serial, -1);
  EXPECT_EQ(hashLookup(hash, keyFor(4).c_str(), &count, &serial), 1);
  EXPECT_EQ(serial, 4);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(hashFree(hash), 1);
}

TEST(HashStrDupFailureTest, GivesNullWhenMemoryRunsOut) {
  FailingAllocations failing({0});
  EXPECT_EQ(hashStrDup("abc"), nullptr);
}

// Six characters per number, one per nibble: distinct numbers give distinct
// keys and distinct hash values, which keeps filling the table quick.
std::string nibbleKey(uint32_t n) {
  std::string key(6, '@');
  for (int i = 0; i < 6; ++i) {
    key[i] = static_cast<char>('@' + ((n >> (20 - 4 * i)) & 0x0F));
  }
  return key;
}

TEST(HashFullTableTest, LargestTableHoldsEveryKeyItCanAndThenRefuses) {
  const int32_t kLargest = 2097143;
  HashTable *hash = hashNew();
  ASSERT_NE(hash, nullptr);
  for (int32_t i = 0; i < kLargest; ++i) {
    int32_t serial = -1;
    ASSERT_EQ(hashInsert(hash, nibbleKey(static_cast<uint32_t>(i)).c_str(), &serial), 1) << i;
    ASSERT_EQ(serial, i);
  }
  EXPECT_EQ(hash->step, 18);
  EXPECT_EQ(hash->size, kLargest);
  EXPECT_EQ(hash->used, kLargest);
  EXPECT_EQ(hashGrow(hash), 0) << "there is no size after the last";
  EXPECT_EQ(hash->size, kLargest);

  int32_t serial = -9;
  EXPECT_EQ(hashInsert(hash, nibbleKey(kLargest).c_str(), &serial), 0) << "new key";
  EXPECT_EQ(hashInsert(hash, nibbleKey(12345).c_str(), &serial), 0) << "known key";
  EXPECT_EQ(serial, -9);
  EXPECT_EQ(hash->used, kLargest);

  int32_t count = -9;
  EXPECT_EQ(hashLookup(hash, nibbleKey(12345).c_str(), &count, &serial), 1);
  EXPECT_EQ(count, 1) << "the refused insert added nothing";
  EXPECT_EQ(serial, 12345);
  EXPECT_EQ(hashLookup(hash, nibbleKey(kLargest).c_str(), &count, &serial), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(serial, -1);
  EXPECT_EQ(hashFree(hash), 1);
}

}  // namespace
