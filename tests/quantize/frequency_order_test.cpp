/*
 * Checks that an image's colour table is ordered by count: entries end in non-increasing count,
 * and ties fall exactly where a left-first nested partition sort puts them. The fixture's 1 x 1
 * image gets a table built from a list of counts, and orderOf reads the order back. Worked cases
 * pin whole orders and single partition steps, and random tables hold quantSortOrder to the nested
 * reference. A 50000-entry table must sort on a 256 KiB thread stack, and the listing and the
 * calls on missing tables or images are checked last.
 */
#include "quantize/frequency_order.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <random>

#include "table_fixtures.h"
#include "test_images.h"

namespace {

struct SortedTable : testing::Test {
  ImagePtr image = makeFilled(1, 1, Pixel{0, 0, 0});
  // Hands the counts to attachCounts for the fixture's image and returns the table; each call
  // starts the table over, which the random trials rely on.
  ColorTable *withCounts(const std::vector<int32_t> &counts) {
    return attachCounts(image.get(), counts);
  }
};

TEST_F(SortedTable, OrdersOfTheWorkedCases) {
  const struct {
    std::vector<int32_t> counts, order;
  } cases[] = {
      {{}, {}},
      {{7}, {0}},
      {{4, 1, 4, 2, 4}, {2, 4, 0, 3, 1}},
      {{5, 5, 5, 5}, {2, 3, 0, 1}},
      {{60000, 60000, 1, 60000}, {1, 3, 0, 2}},
      {{9, 7, 5, 3}, {0, 1, 2, 3}},
      {{1, 2, 3, 4}, {3, 2, 1, 0}},
  };
  // Ties are not kept in input order: four equal counts end as 2, 3, 0, 1, and the three 4s of {4,
  // 1, 4, 2, 4} as 2, 4, 0.
  for (const auto &c : cases) {
    ColorTable *table = withCounts(c.counts);
    EXPECT_EQ(1, quantSortColorTable(image.get(), 1));
    EXPECT_EQ(c.order, orderOf(table)) << "counts " << testing::PrintToString(c.counts);
  }
}

TEST_F(SortedTable, PartitionStepsOfTheWorkedExample) {
  // Replays the nested sort step by step: the whole range splits at 1, the left part [0, 1] at 0,
  // the right part [2, 4] at 3 and [2, 3] at 2, ending on the worked order; the last swap
  // exchanges only positions 0 and 4.
  ColorTable *table = withCounts({4, 1, 4, 2, 4});
  EXPECT_EQ(1, quantPartition(table, 0, 4));
  EXPECT_EQ((std::vector<int32_t>{4, 2, 1, 3, 0}), orderOf(table));
  EXPECT_EQ(0, quantPartition(table, 0, 1));
  EXPECT_EQ((std::vector<int32_t>{2, 4, 1, 3, 0}), orderOf(table));
  EXPECT_EQ(3, quantPartition(table, 2, 4));
  EXPECT_EQ((std::vector<int32_t>{2, 4, 0, 3, 1}), orderOf(table));
  EXPECT_EQ(2, quantPartition(table, 2, 3));
  EXPECT_EQ((std::vector<int32_t>{2, 4, 0, 3, 1}), orderOf(table));
  quantSwapOrder(table, 0, 4);
  EXPECT_EQ((std::vector<int32_t>{1, 4, 0, 3, 2}), orderOf(table));
}

// The sort nested on both sides, left first, as the ordering is defined.
void nestedSort(ColorTable *table, int32_t lo, int32_t hi) {
  // Depth grows with unbalanced splits, so this serves only as the reference on tables of at most
  // 600 entries.
  if (lo >= hi) return;
  const int32_t split = quantPartition(table, lo, hi);
  nestedSort(table, lo, split);
  nestedSort(table, split + 1, hi);
}

TEST_F(SortedTable, BoundedNestingGivesTheOrderOfTheNestedSort) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 200; ++trial) {
    const int size = std::uniform_int_distribution<int>(2, 600)(random);
    const int distinct = std::uniform_int_distribution<int>(1, 60)(random);
    std::vector<int32_t> counts(size);
    // Counts run from 1 to a limit that can be as low as 1, so many tables are full of ties.
    for (int32_t &c : counts) c = std::uniform_int_distribution<int>(1, distinct)(random);
    ColorTable *table = withCounts(counts);
    nestedSort(table, 0, size - 1);
    const std::vector<int32_t> expected = orderOf(table);
    // Restores the unsorted counts so quantSortOrder starts from the same table the reference
    // sorted.
    withCounts(counts);
    quantSortOrder(imageColorTable(image.get()));
    const std::vector<int32_t> order = orderOf(imageColorTable(image.get()));
    ASSERT_EQ(expected, order) << "trial " << trial;
    std::vector<int32_t> sortedCounts;
    for (int32_t entry : order) sortedCounts.push_back(counts[entry]);
    ASSERT_TRUE(std::is_sorted(sortedCounts.rbegin(), sortedCounts.rend()));
  }
}

void *sortOnThread(void *table) {
  quantSortOrder(static_cast<ColorTable *>(table));
  return nullptr;
}

// Run on a thread with a small stack: a sort nested once per entry would
// overflow it long before the end.
TEST_F(SortedTable, LongTableAlreadyInOrderSortsOnASmallStack) {
  const int32_t n = 50000;
  std::vector<int32_t> counts(n);
  // Counts n - i are already in descending order, so the expected order is the identity.
  for (int32_t i = 0; i < n; ++i) counts[i] = n - i;
  ColorTable *table = withCounts(counts);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, &attributes, sortOnThread, table));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(i, table->order[i]);
}

TEST_F(SortedTable, SortColorTableReturns1AndLeavesAnImageWithoutTable) {
  const ImagePtr bare = makeFilled(2, 2, Pixel{1, 2, 3});
  // A table-less image gives 1 for any second argument and still has no table afterwards; a null
  // image also gives 1, and quantSortOrder is called on null.
  EXPECT_EQ(1, quantSortColorTable(bare.get(), 0));
  EXPECT_EQ(1, quantSortColorTable(bare.get(), -3));
  EXPECT_EQ(nullptr, imageColorTable(bare.get()));
  EXPECT_EQ(1, quantSortColorTable(nullptr, 1));
  quantSortOrder(nullptr);
}

TEST_F(SortedTable, ListingShowsEveryPositionButTheLast) {
  withCounts({1, 5, 3});
  quantSortColorTable(image.get(), 1);
  testing::internal::CaptureStdout();
  quantPrintFrequencies(image.get());
  // Counts {1, 5, 3} sort to order 1, 2, 0; the last position, holding count 1, is not printed.
  EXPECT_EQ("frequency[0] = 5\nfrequency[1] = 3\n", testing::internal::GetCapturedStdout());
}

TEST_F(SortedTable, ListingOfTinyOrMissingTablesIsEmpty) {
  const ImagePtr bare = makeFilled(1, 1, Pixel{0, 0, 0});
  for (const std::vector<int32_t> &counts : {std::vector<int32_t>{}, std::vector<int32_t>{9}}) {
    withCounts(counts);
    testing::internal::CaptureStdout();
    quantPrintFrequencies(image.get());
    quantPrintFrequencies(bare.get());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
  }
}

}  // namespace
