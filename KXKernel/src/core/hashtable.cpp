// Chained hash tables with pooled nodes; the model's object-name index is one.
#include <cstdlib>
#include <cstring>

#include "base/mixed_hash.h"
#include "core/hash_watch.h"
#include "core/kx_internal.h"
#include "core/object_build.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/object.h"

// Each node keeps the hash of its item's key: a lookup passes over the
// other keys of its chain without reaching into their items.
struct HashNode {
    HashNode *next;
    void *item;
    uint32_t hash;
};

struct HashBlock {
    HashBlock *next;
    HashNode nodes[1]; // `size` nodes follow
};

struct s_HashTable {
    const void *(*key)(const void *);
    int (*compare)(const void *, const void *);
    uint32_t (*hash)(const void *);
    int32_t size;
    uint64_t sizeInverse; // for bucketOf
    int32_t nodeBlockCount;
    HashNode **buckets;
    int32_t count;
    HashNode *freeNodes; // nodes given back
    HashNode *fresh, *freshEnd; // nodes of the newest block never handed out
    HashBlock *blocks;
    kxi::HashWatch *watch; // told of removed keys; owned
};

namespace {

// The bucket of a hash: its remainder by the (prime) bucket count, worked
// out by two multiplications with the count's inverse rather than a
// division (exact for every 32-bit hash and count).
uint64_t inverseOf(int32_t size) { return UINT64_C(0xFFFFFFFFFFFFFFFF) / uint32_t(size) + 1; }
uint32_t remainder(uint32_t h, uint64_t inverse, int32_t size) {
    return uint32_t((static_cast<unsigned __int128>(inverse * h) * uint32_t(size)) >> 64);
}
uint32_t bucketOf(const s_HashTable *t, uint32_t h) { return remainder(h, t->sizeInverse, t->size); }

const int32_t primes[] = {503,  1009, 1511, 2003, 2503, 3001, 3511, 4001, 4507, 5003,
                          5501, 6007, 6521, 7001, 7507, 8009, 8501, 9001, 9511, 10007};

bool isPrime(int64_t n) {
    if (n < 2) return false;
    if (n < 4) return true;
    if (n % 2 == 0) return false;
    for (int64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

int32_t bucketCount(int32_t requested) {
    for (int32_t p : primes)
        if (p > requested) return p;
    int64_t n = requested;
    while (!isPrime(n)) ++n;
    return int32_t(n);
}

const void *nameKey(const void *item) { return kx_GetObjectName(static_cast<kx_OBJ>(const_cast<void *>(item))); }
int nameCompare(const void *a, const void *b) {
    return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}
// Names come from model files: a seeded, mixed hash, so that no file can
// give names that share a bucket.
uint32_t nameHash(const void *key) { return kxb::mixedTextHash(static_cast<const char *>(key)); }

void releaseAllNodes(s_HashTable *t) {
    while (t->blocks) {
        HashBlock *b = t->blocks;
        t->blocks = b->next;
        std::free(b);
    }
    t->freeNodes = nullptr;
    t->fresh = t->freshEnd = nullptr;
    if (t->buckets) std::memset(t->buckets, 0, sizeof(HashNode *) * size_t(t->size));
    t->count = 0;
}

// A node given back, else the next of the newest block, else the first of
// a new block. A block's nodes are handed out in address order as they are
// needed, so the pages of its unused tail are never touched (a block is as
// large as the bucket array, 10^6 nodes in a model of 10^6 objects).
HashNode *takeNode(s_HashTable *t) {
    if (HashNode *n = t->freeNodes) {
        t->freeNodes = n->next;
        return n;
    }
    if (t->fresh == t->freshEnd) {
        const size_t bytes = sizeof(HashBlock) + sizeof(HashNode) * size_t(t->size - 1);
        auto *b = static_cast<HashBlock *>(std::malloc(bytes));
        if (!b) return nullptr;
        b->next = t->blocks;
        t->blocks = b;
        t->fresh = b->nodes;
        t->freshEnd = b->nodes + t->size;
    }
    return t->fresh++;
}

// Moves every node into a new, larger bucket array; nothing changes when
// the array cannot be had.
void rehash(s_HashTable *t, int32_t newSize) {
    auto **nb = static_cast<HashNode **>(std::calloc(size_t(newSize), sizeof(HashNode *)));
    if (!nb) return;
    const uint64_t inverse = inverseOf(newSize);
    for (int32_t b = 0; b < t->size; ++b)
        for (HashNode *n = t->buckets[b]; n;) {
            HashNode *next = n->next;
            const uint32_t k = remainder(n->hash, inverse, newSize);
            n->next = nb[k];
            nb[k] = n;
            n = next;
        }
    std::free(t->buckets);
    t->buckets = nb;
    t->size = newSize;
    t->sizeInverse = inverse;
}

} // namespace

namespace kxi {
uint32_t objectNameHash(const char *name) { return nameHash(name); }

HashWatch *hashWatch(const s_HashTable *t) { return t ? t->watch : nullptr; }

void setHashWatch(s_HashTable *t, HashWatch *w) {
    if (!t) {
        delete w;
        return;
    }
    delete t->watch;
    t->watch = w;
}
} // namespace kxi

namespace {

int insertHashed(s_HashTable *t, void *item, const void *key, uint32_t h) {
    const uint32_t b = bucketOf(t, h);
    for (HashNode *n = t->buckets[b]; n; n = n->next)
        if (n->hash == h && t->compare(key, t->key(n->item)) == 0) return KX_ERR_DUPLICATE_KEY;
    HashNode *n = takeNode(t);
    if (!n) return KX_ERR_OUT_OF_MEMORY;
    n->item = item;
    n->hash = h;
    n->next = t->buckets[b];
    t->buckets[b] = n;
    t->count += 1;
    // Keep chains short as the table fills (about one node a bucket), so
    // that lookups stay near constant time in large models.
    if (t->count > t->size) rehash(t, bucketCount(t->size * 2));
    return 0;
}

void *findHashed(const s_HashTable *t, const void *key, uint32_t h) {
    const uint32_t b = bucketOf(t, h);
    for (HashNode *n = t->buckets[b]; n; n = n->next)
        if (n->hash == h && t->compare(key, t->key(n->item)) == 0) return n->item;
    return nullptr;
}

} // namespace

namespace kxi {

void *findNameHashed(const s_HashTable *t, const char *name, uint32_t hash) {
    if (!t || !name) return nullptr;
    return findHashed(t, name, t->hash == nameHash ? hash : t->hash(name));
}

int insertNameHashed(s_HashTable *t, void *item, uint32_t hash) {
    if (!t) return KX_ERR_OUT_OF_MEMORY;
    const void *key = t->key(item);
    return insertHashed(t, item, key, t->hash == nameHash && t->key == nameKey ? hash : t->hash(key));
}

} // namespace kxi

extern "C" {

s_HashTable *kx_ConstructHashTable(const s_HashTableDesc *desc) {
    if (!desc || desc->requestedSize <= 0 || desc->nodeBlockCount == 0) return nullptr;
    auto *t = static_cast<s_HashTable *>(std::calloc(1, sizeof(s_HashTable)));
    if (!t) return nullptr;
    t->key = desc->key;
    t->compare = desc->compare;
    t->hash = desc->hash;
    t->size = bucketCount(desc->requestedSize);
    t->sizeInverse = inverseOf(t->size);
    t->nodeBlockCount = desc->nodeBlockCount;
    t->buckets = static_cast<HashNode **>(std::calloc(size_t(t->size), sizeof(HashNode *)));
    if (!t->buckets) {
        std::free(t);
        return nullptr;
    }
    return t;
}

s_HashTable *kx_ConstructNameHashTable(int requestedSize, int nodeBlockCount) {
    s_HashTableDesc d{nameKey, nameCompare, nameHash, requestedSize, nodeBlockCount};
    return kx_ConstructHashTable(&d);
}

int kx_InsertInHashTable(s_HashTable *t, void *item) {
    if (!t) return KX_ERR_OUT_OF_MEMORY;
    const void *key = t->key(item);
    return insertHashed(t, item, key, t->hash(key));
}

void *kx_FindInHashTable(const s_HashTable *t, const void *key) {
    if (!t || !key) return nullptr;
    return findHashed(t, key, t->hash(key));
}

int kx_RemoveFromHashTable(s_HashTable *t, void *item) {
    if (!t || !t->buckets) return 0;
    const uint32_t b = bucketOf(t, t->hash(t->key(item)));
    for (HashNode **pn = &t->buckets[b]; *pn; pn = &(*pn)->next) {
        if ((*pn)->item == item) {
            if (t->watch) t->watch->keyRemoved(t->key(item));
            HashNode *n = *pn;
            *pn = n->next;
            n->next = t->freeNodes;
            t->freeNodes = n;
            if (--t->count == 0) releaseAllNodes(t);
            return 1;
        }
    }
    return 0;
}

int kx_ForEachInHashTable(s_HashTable *t, int (*fn)(void *, void *), void *user) {
    if (!t) return 1;
    for (int32_t b = 0; b < t->size; ++b)
        for (HashNode *n = t->buckets[b]; n;) {
            HashNode *next = n->next; // the callback may remove its item
            if (fn(user, n->item) == 0) return 0;
            n = next;
        }
    return 1;
}

int kx_SizeOfHashTable(const s_HashTable *t) { return t ? t->count : 0; }
int kx_BucketCountOfHashTable(const s_HashTable *t) { return t ? t->size : 0; }

void kx_DestroyHashTable(s_HashTable *t) {
    if (!t) return;
    delete t->watch;
    releaseAllNodes(t);
    std::free(t->buckets);
    std::free(t);
}

int kx_ComparePointers(const void *a, const void *b) {
    const auto pa = reinterpret_cast<uintptr_t>(*static_cast<void *const *>(a));
    const auto pb = reinterpret_cast<uintptr_t>(*static_cast<void *const *>(b));
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

int kx_CompareDoubles(const void *a, const void *b) {
    const double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}

} // extern "C"
