// The expression texts of the hash table's assertion reports, as a user
// sees them, for the tests of every form the report takes.
#ifndef TESTS_QUANTIZE_HASH_REPORT_TEXTS_H
#define TESTS_QUANTIZE_HASH_REPORT_TEXTS_H

inline constexpr char kTableText[] = "hash && (hash->size > 0) && (hash->used >= 0) && hash->table";
inline constexpr char kIndexText[] =
    "hash && (hash->size > 0) && (hash->used >= 0) && hash->table && hash->index";
inline constexpr char kForEachText[] =
    "hash && (hash->size > 0) && (hash->used >= 0) && hash->table && hash->index && callback";

#endif
