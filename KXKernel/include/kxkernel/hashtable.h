/* Chained hash tables (the model's object-name index and other sets) and
 * two comparison functions for sorting.
 *
 * Return conventions: insert and remove return 0 or an error code
 * (KX_ERR_OUT_OF_MEMORY, KX_ERR_DUPLICATE_KEY); finds return the item or
 * null; the comparison functions return negative, 0 or positive. */
#ifndef KXKERNEL_HASHTABLE_H
#define KXKERNEL_HASHTABLE_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

typedef struct s_HashTable s_HashTable;

typedef struct s_HashTableDesc {
    const void *(*key)(const void *item);
    int (*compare)(const void *a, const void *b);
    uint32_t (*hash)(const void *key);
    int32_t requestedSize;
    int32_t nodeBlockCount;
} s_HashTableDesc;

/* (descriptor): a new empty table, or null (descriptor null, requested size 0, node block count 0, or no
 * memory) */
KXAPI s_HashTable *kx_ConstructHashTable(const s_HashTableDesc *desc);
/* (requested size, node block count): a table keyed by object name (functions as above) */
KXAPI s_HashTable *kx_ConstructNameHashTable(int requestedSize, int nodeBlockCount);
/* (table, item): 0 inserted; 609 an item with an equal key is already in the table (nothing inserted); 2 no
 * memory */
KXAPI int kx_InsertInHashTable(s_HashTable *table, void *item);
/* (table, key): the item with an equal key, or null */
KXAPI void *kx_FindInHashTable(const s_HashTable *table, const void *key);
/* (table, item): 1 when this very item (compared by identity, found in the bucket of its current key) was
 * removed, 0 when it is not there or the table has no buckets */
KXAPI int kx_RemoveFromHashTable(s_HashTable *table, void *item);
/* (table, function(user data, item), user data): calls the function for every item, bucket by bucket;
 * returns 0 as soon as a call returns 0, else 1 (also for a null table) */
KXAPI int kx_ForEachInHashTable(s_HashTable *table, int (*fn)(void *user, void *item), void *user);
/* (table): item count */
KXAPI int kx_SizeOfHashTable(const s_HashTable *table);
/* The number of buckets of the table; 0 for a null table. */
KXAPI int kx_BucketCountOfHashTable(const s_HashTable *table);
/* (table): releases every node and block, the buckets and the table */
KXAPI void kx_DestroyHashTable(s_HashTable *table);

/* qsort comparisons: by address, and doubles ascending. */
/* (two pointers to pointer elements): the difference of the two pointer values (sorting by address) */
KXAPI int kx_ComparePointers(const void *a, const void *b);
/* (two pointers to doubles): 1 when the first is greater, -1 when smaller, 0 when equal */
KXAPI int kx_CompareDoubles(const void *a, const void *b);

/* List-size attributes of variable-length lists. */
KXAPI int kx_FormatListSizeAttributes(char *buf, size_t bufSize, kx_MODEL model, int nLists, ...);

KX_END_DECLS

#endif
