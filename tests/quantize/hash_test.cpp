// The hash table's own behaviour: hash values, slot choice, insert, lookup,
// growth and iteration on tables that only the unit's operations built.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hash_test_support.h"

namespace {

// Each owned table is released through hashFree, and the release is checked to return 1.
struct TableDeleter {
  void operator()(HashTable *hash) const { EXPECT_EQ(hashFree(hash), 1); }
};
using Table = std::unique_ptr<HashTable, TableDeleter>;

// EXPECT rather than ASSERT, because an ASSERT cannot appear in a function that returns a value.
Table newTable() {
  HashTable *hash = hashNew();
  EXPECT_NE(hash, nullptr);
  return Table(hash);
}

std::string keyFor(int i) { return "key" + std::to_string(i); }

struct HashValueCase {
  const char *name;
  const char *key;
  uint32_t value;
};

// Makes gtest print the case name in failure output instead of the struct's bytes.
void PrintTo(const HashValueCase &c, std::ostream *os) { *os << c.name; }

class HashStringTest : public ::testing::TestWithParam<HashValueCase> {};

TEST_P(HashStringTest, GivesTheWorkedValue) {
  EXPECT_EQ(hashString(GetParam().key), GetParam().value) << "key \"" << GetParam().key << "\"";
}

// The short keys follow value * 16 + byte: 97, 97 * 16 + 98 = 1650, and 1650 * 16 + 99 = 26499.
INSTANTIATE_TEST_SUITE_P(WorkedValues, HashStringTest,
                         ::testing::Values(HashValueCase{"empty", "", 0u},
                                           HashValueCase{"a", "a", 97u},
                                           HashValueCase{"ab", "ab", 1650u},
                                           HashValueCase{"abc", "abc", 26499u},
                                           // the sixth letter first reaches bits 24-27
                                           HashValueCase{"abcdef", "abcdef", 0x00789AB0u},
                                           HashValueCase{"abcdefgh", "abcdefgh", 0x009AB660u},
                                           // signed byte: bits 28-31 stay set
                                           HashValueCase{"byte80", "\x80", 0xF0FFFF8Fu}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HashSlotTest, HomeIsTheUnsignedRemainder) {
  Table hash = newTable();
  // 26499 = 7 * 3785 + 4, so "abc" starts at slot 4.
  EXPECT_EQ(hashSlot(hash.get(), "abc"), 4);
  EXPECT_EQ(hashSlot(hash.get(), "\x80"), 2);  // 0xF0FFFF8F % 7, not a negative remainder
  EXPECT_EQ(hashSlot(hash.get(), ""), 0);
}

// The home slot is the plain unsigned remainder at every one of the sizes,
// for keys whose hash values cover the whole 32-bit range.
TEST(HashSlotTest, HomeIsTheRemainderAtEverySize) {
  // The 19 sizes for steps 0 to 18. This is the range expectConsistent allows for step.
  const int32_t primes[] = {7,      13,     31,     61,      127,    251,   509,
                            1021,   2039,   4093,   8191,    16381,  32749, 65521,
                            131071, 262139, 524269, 1048573, 2097143};
  // A fixed seed keeps the 3000 keys the same on every run.
  std::mt19937 random(7);
  for (int32_t step = 0; step < 19; ++step) {
    const int32_t size = primes[step];
    // Every slot is empty, so the search ends at the home slot. The result is then exactly the
    // remainder.
    std::vector<HashEntry> slots(static_cast<std::size_t>(size), HashEntry{nullptr, -1, 0});
    std::vector<int32_t> index(static_cast<std::size_t>(size), -1);
    HashTable hash{slots.data(), index.data(), size, 0, step};
    for (int i = 0; i < 3000; ++i) {
      char key[9];
      for (int j = 0; j < 8; ++j) {
        key[j] = static_cast<char>(1 + random() % 255);  // any byte but zero
      }
      // The terminator lands at a position from 0 to 8, which gives keys of 0 to 8 nonzero bytes.
      key[random() % 9] = '\0';
      const uint32_t value = hashString(key);
      ASSERT_EQ(hashSlot(&hash, key), static_cast<int32_t>(value % static_cast<uint32_t>(size)))
          << "size " << size << ", hash " << value;
    }
  }
}

// A hand-made 7-slot table: slots are taken one by one by other keys and the
// search for abc must follow 4, 2, 0, 5, 3, 1, 6.
TEST(HashSlotTest, ProbesEverySlotInIncrementOrder) {
  std::vector<HashEntry> slots(7, HashEntry{nullptr, -1, 0});
  std::vector<int32_t> index(7, -1);
  char other[] = "other";
  HashTable hash{slots.data(), index.data(), 7, 0, 0};
  // Each step adds 5 modulo 7: 4 + 5 = 9 goes to 2, then 2 + 5 = 7 goes to 0, and so on. All seven
  // slots are visited once.
  const int32_t expectedOrder[] = {4, 2, 0, 5, 3, 1, 6};
  for (const int32_t expected : expectedOrder) {
    ASSERT_EQ(hashSlot(&hash, "abc"), expected);
    slots[expected].key = other;
  }
  EXPECT_EQ(hashSlot(&hash, "abc"), -1) << "a full table without the key";
  // The key in slot 350's home slot is equal to "other", so the search stops at once on a full
  // table.
  EXPECT_EQ(hashSlot(&hash, "other"), static_cast<int32_t>(hashString("other") % 7));

  char abc[] = "abc";
  // The search passes slots 4, 2 and 0, which hold "other", and stops at 5. Keys are compared by
  // content, not by pointer.
  slots[5].key = abc;
  EXPECT_EQ(hashSlot(&hash, "abc"), 5) << "the search stops at the equal key";
}

TEST(HashSlotTest, KeysSharingAPrefixAreDifferentKeys) {
  std::vector<HashEntry> slots(7, HashEntry{nullptr, -1, 0});
  std::vector<int32_t> index(7, -1);
  char abcd[] = "abcd";
  HashTable hash{slots.data(), index.data(), 7, 0, 0};
  const int32_t home = hashSlot(&hash, "abc");
  // An occupied slot whose key only starts with "abc" is passed over, so "abc" must settle
  // elsewhere.
  slots[home].key = abcd;
  EXPECT_NE(hashSlot(&hash, "abc"), home);
}

TEST(HashNewTest, StartsEmptyWithSevenSlots) {
  Table hash = newTable();
  EXPECT_EQ(hash->size, 7);
  EXPECT_EQ(hash->step, 0);
  EXPECT_EQ(hash->used, 0);
  expectConsistent(hash.get());
}

TEST(HashInsertTest, FirstInsertIsNewSecondIsKnown) {
  Table hash = newTable();
  int32_t serial = 99;
  // A result of 1 means the key is new and 2 means it was known. The serial is the key's arrival
  // number, 0 for the first.
  EXPECT_EQ(hashInsert(hash.get(), "abc", &serial), 1);
  EXPECT_EQ(serial, 0);
  // The count lives in abc's home slot, 4.
  EXPECT_EQ(hash->table[4].count, 1);
  serial = 99;
  EXPECT_EQ(hashInsert(hash.get(), "abc", &serial), 2);
  EXPECT_EQ(serial, 0);

  int32_t count = -5;
  serial = -5;
  EXPECT_EQ(hashLookup(hash.get(), "abc", &count, &serial), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(serial, 0);
  EXPECT_EQ(hashLookup(hash.get(), "abc", &count, &serial), 1);
  EXPECT_EQ(count, 2) << "a lookup changes no count";
  expectConsistent(hash.get());
}

TEST(HashInsertTest, StoresItsOwnCopyOfTheKey) {
  Table hash = newTable();
  char key[] = "abc";
  ASSERT_EQ(hashInsert(hash.get(), key, nullptr), 1);
  // The table holds its own copy, so the caller may change or free its buffer afterwards.
  EXPECT_NE(hash->table[4].key, key);
  key[0] = 'x';
  int32_t count = 0;
  ASSERT_EQ(hashLookup(hash.get(), "abc", &count, nullptr), 1);
  EXPECT_EQ(count, 1);
}

TEST(HashInsertTest, SerialsFollowFirstArrival) {
  Table hash = newTable();
  // Serials count distinct keys in order of first arrival. A repeat returns 2 and gives back the
  // old serial, so eight inserts leave five keys.
  const char *const keys[] = {"b", "a", "b", "c", "", "a", "\x80", ""};
  const int32_t serials[] = {0, 1, 0, 2, 3, 1, 4, 3};
  const int32_t results[] = {1, 1, 2, 1, 1, 2, 1, 2};
  for (int i = 0; i < 8; ++i) {
    int32_t serial = -7;
    EXPECT_EQ(hashInsert(hash.get(), keys[i], &serial), results[i]) << "insert " << i;
    EXPECT_EQ(serial, serials[i]) << "insert " << i;
  }
  EXPECT_EQ(hash->used, 5);
  expectConsistent(hash.get());
}

TEST(HashInsertTest, NullSerialOutBehavesTheSameWithoutTheStore) {
  Table with = newTable();
  Table without = newTable();
  for (int i = 0; i < 20; ++i) {
    int32_t serial = 0;
    const std::string key = keyFor(i % 7);
    // The same sequence is fed to two tables. Only the serial output differs, and the stored slots
    // must come out identical.
    EXPECT_EQ(hashInsert(with.get(), key.c_str(), &serial),
              hashInsert(without.get(), key.c_str(), nullptr));
  }
  ASSERT_EQ(with->size, without->size);
  for (int32_t slot = 0; slot < with->size; ++slot) {
    EXPECT_EQ(with->table[slot].serial, without->table[slot].serial);
    EXPECT_EQ(with->table[slot].count, without->table[slot].count);
  }
}

TEST(HashInsertTest, NullKeyFailsWithoutReportOrChange) {
  CapturedAssertions reports;
  Table hash = newTable();
  ASSERT_EQ(hashInsert(hash.get(), "abc", nullptr), 1);
  int32_t serial = 42;
  // A null key gives 0 and leaves both outputs and the table untouched, with no report. This
  // differs from a broken table.
  EXPECT_EQ(hashInsert(hash.get(), nullptr, &serial), 0);
  EXPECT_EQ(serial, 42);
  int32_t count = 43;
  EXPECT_EQ(hashLookup(hash.get(), nullptr, &count, &serial), 0);
  EXPECT_EQ(count, 43);
  EXPECT_EQ(serial, 42);
  EXPECT_EQ(hash->used, 1);
  EXPECT_TRUE(CapturedAssertions::reports().empty());
}

TEST(HashLookupTest, AbsentKeyGivesMinusOneAndZero) {
  Table hash = newTable();
  ASSERT_EQ(hashInsert(hash.get(), "abc", nullptr), 1);
  const std::vector<HashEntry> before(hash->table, hash->table + hash->size);
  // "ab", "abcd" and "abd" share bytes with "abc" but are absent. Each lookup returns 1, with
  // count 0 and serial -1.
  for (const char *absent : {"abd", "", "ab", "abcd", "\x80"}) {
    int32_t count = 9;
    int32_t serial = 9;
    EXPECT_EQ(hashLookup(hash.get(), absent, &count, &serial), 1) << absent;
    EXPECT_EQ(count, 0) << absent;
    EXPECT_EQ(serial, -1) << absent;
    EXPECT_EQ(hashLookup(hash.get(), absent, nullptr, nullptr), 1) << absent;
  }
  EXPECT_EQ(hash->used, 1);
  for (int32_t slot = 0; slot < hash->size; ++slot) {
    EXPECT_EQ(hash->table[slot].key, before[slot].key);
    EXPECT_EQ(hash->table[slot].count, before[slot].count);
  }
}

TEST(HashLookupTest, EitherOutputMayBeNull) {
  Table hash = newTable();
  ASSERT_EQ(hashInsert(hash.get(), "x", nullptr), 1);
  ASSERT_EQ(hashInsert(hash.get(), "y", nullptr), 1);
  ASSERT_EQ(hashInsert(hash.get(), "y", nullptr), 2);
  int32_t count = 0;
  int32_t serial = 0;
  EXPECT_EQ(hashLookup(hash.get(), "y", &count, nullptr), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(hashLookup(hash.get(), "y", nullptr, &serial), 1);
  EXPECT_EQ(serial, 1);
}

// The growth test comes before the search: with six keys in seven slots the
// seventh insert grows first, whether its key is new or known.
class HashGrowthOnInsertTest : public ::testing::TestWithParam<const char *> {};

// Growth runs when used * 4 >= size * 3 before the insert. With 5 keys, 20 < 21, so the sixth key
// fits. With 6 keys, 24 >= 21, so the seventh insert grows to 13.
TEST_P(HashGrowthOnInsertTest, SeventhInsertGrowsToThirteenSlots) {
  Table hash = newTable();
  // Keys 0-4 inserted i + 1 times while at most five are held, then key 5 once.
  auto countOf = [](int i) { return i < 5 ? i + 1 : 1; };
  for (int i = 0; i < 6; ++i) {
    for (int repeat = 0; repeat < countOf(i); ++repeat) {
      ASSERT_NE(hashInsert(hash.get(), keyFor(i).c_str(), nullptr), 0);
    }
    EXPECT_EQ(hash->size, 7) << "after " << i + 1 << " keys";
  }
  const std::string key = GetParam();
  const bool known = key == keyFor(3);
  int32_t serial = -1;
  EXPECT_EQ(hashInsert(hash.get(), key.c_str(), &serial), known ? 2 : 1);
  EXPECT_EQ(hash->size, 13);
  EXPECT_EQ(hash->step, 1);
  // "key3" keeps serial 3 from its first arrival, and "fresh" is the seventh distinct key, so it
  // gets serial 6.
  EXPECT_EQ(serial, known ? 3 : 6);
  for (int i = 0; i < 6; ++i) {
    int32_t count = 0;
    ASSERT_EQ(hashLookup(hash.get(), keyFor(i).c_str(), &count, &serial), 1);
    EXPECT_EQ(serial, i);
    // Growth keeps every key's serial and count. Only the repeated "key3" gains one.
    EXPECT_EQ(count, countOf(i) + (known && i == 3 ? 1 : 0));
  }
  expectConsistent(hash.get());
}

INSTANTIATE_TEST_SUITE_P(NewOrKnownKey, HashGrowthOnInsertTest, ::testing::Values("fresh", "key3"));

TEST(HashGrowthTest, WalksThePrimeSizesAsKeysArrive) {
  Table hash = newTable();
  const int32_t primes[] = {7, 13, 31, 61, 127, 251, 509, 1021, 2039, 4093};
  int step = 0;
  for (int i = 0; i < 3000; ++i) {
    const int32_t usedBefore = hash->used;
    const int32_t sizeBefore = hash->size;
    ASSERT_EQ(hashInsert(hash.get(), keyFor(i).c_str(), nullptr), 1);
    // Mirrors the growth rule. With 13 slots, used 9 gives 36 < 39, while used 10 gives 40 >= 39.
    if (usedBefore * 4 >= sizeBefore * 3) {
      ++step;
    }
    ASSERT_EQ(hash->step, step) << "insert " << i;
    ASSERT_EQ(hash->size, primes[step]) << "insert " << i;
    // After an insert, used is at most one past the threshold. For example, seven slots end with 6
    // keys, and 24 < 25.
    ASSERT_LT(hash->used * 4, hash->size * 3 + 4) << "load stays near three-quarters";
  }
  // 4093 grows only once used reaches 3070, which 3000 keys never do.
  EXPECT_EQ(hash->size, 4093);
  expectConsistent(hash.get());
  for (int i = 0; i < 3000; ++i) {
    int32_t serial = -1;
    int32_t count = -1;
    ASSERT_EQ(hashLookup(hash.get(), keyFor(i).c_str(), &count, &serial), 1);
    ASSERT_EQ(serial, i);
    ASSERT_EQ(count, 1);
  }
}

TEST(HashGrowthTest, ThirteenSlotsGrowWhenTenKeysAreHeld) {
  Table hash = newTable();
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(hashInsert(hash.get(), keyFor(i).c_str(), nullptr), 1);
  }
  EXPECT_EQ(hash->size, 13);
  // The insert is of a known key, yet the table still grows, because growth comes before the
  // search.
  ASSERT_EQ(hashInsert(hash.get(), keyFor(0).c_str(), nullptr), 2);
  EXPECT_EQ(hash->size, 31);
}

TEST(HashGrowthTest, KeyStringsMoveWithoutBeingCopied) {
  Table hash = newTable();
  std::vector<const char *> copies;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(hashInsert(hash.get(), keyFor(i).c_str(), nullptr), 1);
    // index[i] is the slot holding serial i, so this records each key string's address.
    copies.push_back(hash->table[hash->index[i]].key);
  }
  ASSERT_EQ(hashGrow(hash.get()), 1);
  EXPECT_EQ(hash->size, 13);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(hash->table[hash->index[i]].key, copies[i]);
  }
  expectConsistent(hash.get());
}

// A shared store, because the plain function-pointer callbacks cannot capture state.
std::vector<std::string> &visited() {
  static std::vector<std::string> keys;
  return keys;
}

int32_t recordAll(const char *key, int32_t serial, int32_t count) {
  // Serials arrive as 0, 1, 2, ..., so each one equals the number of keys visited so far.
  EXPECT_EQ(serial, static_cast<int32_t>(visited().size()));
  EXPECT_GE(count, 1);
  visited().push_back(key);
  return 1;
}

TEST(HashForEachTest, VisitsKeysInInsertionOrderAcrossGrowth) {
  Table hash = newTable();
  std::vector<std::string> inserted;
  for (int i = 0; i < 200; ++i) {
    // 37 and 101 share no factor, so i = 0 to 100 reaches each of the 101 keys once. Later passes
    // only repeat them.
    const std::string key = keyFor((i * 37) % 101);  // revisits keys in a scrambled order
    if (hashInsert(hash.get(), key.c_str(), nullptr) == 1) {
      inserted.push_back(key);
    }
  }
  ASSERT_GT(hash->size, 7);
  visited().clear();
  EXPECT_EQ(hashForEach(hash.get(), recordAll), 1);
  EXPECT_EQ(visited(), inserted);
}

TEST(HashForEachTest, EmptyTableMakesNoCall) {
  Table hash = newTable();
  visited().clear();
  EXPECT_EQ(hashForEach(hash.get(), recordAll), 1);
  EXPECT_TRUE(visited().empty());
}

int calls = 0;
int32_t stopValue = 0;
int32_t stopAtFirst(const char *, int32_t, int32_t) {
  ++calls;
  return stopValue;
}

class HashForEachStopTest : public ::testing::TestWithParam<int32_t> {};

// Any result other than 1, including 0 and negative values, ends the walk after the first call.
// That result is what hashForEach returns.
TEST_P(HashForEachStopTest, FirstResultOtherThanOneStopsAndIsReturned) {
  Table hash = newTable();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(hashInsert(hash.get(), keyFor(i).c_str(), nullptr), 1);
  }
  calls = 0;
  stopValue = GetParam();
  EXPECT_EQ(hashForEach(hash.get(), stopAtFirst), GetParam());
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(StopValues, HashForEachStopTest, ::testing::Values(0, 5, -1, 2));

// The callback has no context argument, so the table it inserts into is passed through this
// global.
HashTable *iterated = nullptr;
int32_t insertWhileVisiting(const char *key, int32_t serial, int32_t count) {
  visited().push_back(key);
  // Serials 0-4 add child-a to child-e (serials 5-9). Serials 5-7 add child-child-a to
  // child-child-c (serials 10-12), which makes 13 keys. Inserts during the walk also grow the
  // table twice, 7 to 13 to 31.
  if (serial < 8) {
    // Each early key brings a new one; the table grows under the iteration.
    const std::string added = std::string("child-") + key;
    EXPECT_EQ(hashInsert(iterated, added.c_str(), nullptr), 1);
  }
  EXPECT_EQ(count, 1);
  return 1;
}

TEST(HashForEachTest, KeysInsertedByTheCallbackAreVisitedLater) {
  Table hash = newTable();
  const std::vector<std::string> first = {"a", "b", "c", "d", "e"};
  for (const std::string &key : first) {
    ASSERT_EQ(hashInsert(hash.get(), key.c_str(), nullptr), 1);
  }
  iterated = hash.get();
  visited().clear();
  EXPECT_EQ(hashForEach(hash.get(), insertWhileVisiting), 1);
  // Serials 0-7 each add a key: 5 + 8 keys visited, the new ones last.
  const std::vector<std::string> expected = {"a",
                                             "b",
                                             "c",
                                             "d",
                                             "e",
                                             "child-a",
                                             "child-b",
                                             "child-c",
                                             "child-d",
                                             "child-e",
                                             "child-child-a",
                                             "child-child-b",
                                             "child-child-c"};
  EXPECT_EQ(visited(), expected);
  EXPECT_EQ(hash->used, 13);
  EXPECT_EQ(hash->size, 31);
  expectConsistent(hash.get());
}

TEST(HashStrDupTest, CopiesWithTheTerminatorAndNullGivesNull) {
  EXPECT_EQ(hashStrDup(nullptr), nullptr);
  // The copy must run through the terminator even with the non-ASCII 0x80 byte in the middle. The
  // test releases it with std::free.
  const char text[] = "one\x80two";
  char *copy = hashStrDup(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_EQ(std::memcmp(copy, text, sizeof text), 0);
  std::free(copy);
  char *empty = hashStrDup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  std::free(empty);
}

TEST(HashInsertTest, EmptyStringIsAKeyOfItsOwn) {
  Table hash = newTable();
  ASSERT_EQ(hashInsert(hash.get(), "abc", nullptr), 1);
  int32_t serial = -1;
  // "" hashes to 0 and takes slot 0 as a real key, told apart from an empty slot by its non-null
  // key pointer.
  EXPECT_EQ(hashInsert(hash.get(), "", &serial), 1);
  EXPECT_EQ(serial, 1);
  EXPECT_NE(hash->table[0].key, nullptr);
  EXPECT_STREQ(hash->table[0].key, "");
  EXPECT_EQ(hashInsert(hash.get(), "", &serial), 2);
  EXPECT_EQ(serial, 1);
}

}  // namespace
