// The string-keyed hash table (source name "hash"): maps zero-terminated
// byte strings to their serial (order of first arrival, 0, 1, ...) and their
// count (number of inserts that named them).
//
// Limits: the slot array is always one of 19 primes, 7 to 2097143, so a table
// holds at most 2097143 keys. Open addressing; a table grows before an insert
// once three-quarters full, never shrinks and never removes a key.
// It keeps its own copies of the keys; the only allocation per key is that
// copy. It never prints, except through the assertion report below, and is
// used by one thread at a time.
#ifndef QUANTIZE_HASH_H
#define QUANTIZE_HASH_H

#include <cstdint>

struct HashEntry {
  char *key;       // the table's own copy; null while the slot is empty
  int32_t serial;  // -1 while empty
  int32_t count;   // 0 while empty
};

struct HashTable {
  HashEntry *table;  // size slots
  int32_t *index;    // index[i] is the slot of the key with serial i; -1 past used
  int32_t size;
  int32_t used;
  int32_t step;  // position of size among the prime sizes, 0 to 18
};

// Called with the key (the table's copy, valid until hashFree), its serial
// and its count; any result other than 1 stops the iteration.
using HashCallback = int32_t (*)(const char *key, int32_t serial, int32_t count);

// A new empty table with 7 slots, owned by the caller (hashFree), or null
// when memory runs out (then nothing stays allocated).
HashTable *hashNew();

// 1 when the key was new, 2 when it was already held, 0 on failure (no
// memory, table full, null key); the key's serial goes to *serialOut unless
// serialOut is null or the result is 0.
int32_t hashInsert(HashTable *hash, const char *key, int32_t *serialOut);

// 1 when the search was made: an absent key gives serial -1 and count 0.
// 0 for a null key or a broken table, and then nothing is written.
int32_t hashLookup(HashTable *hash, const char *key, int32_t *countOut, int32_t *serialOut);

// Calls back for every key in insertion order. 1 when every call returned 1
// (or none was made), else the first other result; 0 for a broken table.
int32_t hashForEach(HashTable *hash, HashCallback callback);

// Releases the table with its keys: 1, or 0 for a broken table.
int32_t hashFree(HashTable *hash);

// The assertion report of a violated precondition (a null or broken table,
// a null callback): the expression text, the source name "hash" and a line
// number. Returns true to let the program continue (the operation then
// returns 0 and changes nothing), false to end it (abort). The default
// writes the report on standard error and, when standard input is a
// terminal, asks there; otherwise it continues. A front end may install its
// own (a dialog box); null puts the default back. Returns the previous one.
using HashAssertHandler = bool (*)(const char *expression, const char *source, int line);
HashAssertHandler hashSetAssertHandler(HashAssertHandler handler);

#endif
