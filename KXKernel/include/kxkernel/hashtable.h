/* Chained hash tables (the model's object-name index and other sets) and
 * two comparison functions for sorting. */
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

KXAPI s_HashTable *kx_ConstructHashTable(const s_HashTableDesc *desc);
KXAPI s_HashTable *kx_ConstructNameHashTable(int requestedSize, int nodeBlockCount);
KXAPI int kx_InsertInHashTable(s_HashTable *table, void *item);
KXAPI void *kx_FindInHashTable(const s_HashTable *table, const void *key);
KXAPI int kx_RemoveFromHashTable(s_HashTable *table, void *item);
KXAPI int kx_ForEachInHashTable(s_HashTable *table, int (*fn)(void *user, void *item), void *user);
KXAPI int kx_SizeOfHashTable(const s_HashTable *table);
KXAPI int kx_BucketCountOfHashTable(const s_HashTable *table);
KXAPI void kx_DestroyHashTable(s_HashTable *table);

/* qsort comparisons: by address, and doubles ascending. */
KXAPI int kx_ComparePointers(const void *a, const void *b);
KXAPI int kx_CompareDoubles(const void *a, const void *b);

/* List-size attributes of variable-length lists. */
KXAPI int kx_FormatListSizeAttributes(char *buf, size_t bufSize, kx_MODEL model, int nLists, ...);

KX_END_DECLS

#endif
