// Chained hash tables with pooled nodes; the model's object-name index is one.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/mixed_hash.h"
#include "base/slab_pool.h"
#include "core/hash_watch.h"
#include "core/kx_internal.h"
#include "core/object_build.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/object.h"

// A node holds an item with the hash of its key (a lookup passes over the
// other keys of a chain without reaching into their items) and the link to
// the next node of its chain. Nodes lie in a pool that links name by number
// (16 bytes a node); the table hands them out in address order.
struct Node {
    void *item;
    uint32_t hash; // a free node: the number of the next free node plus one (0: none)
    uint32_t link; // 0: a free node; 1: the chain ends here; n + 2: node n is next
};

// A bucket names the first node of its chain and keeps marks of the hashes
// of its first two nodes (their top 16 and 14 bits) and how many nodes it
// has (1, 2, or more): a lookup of a key that is not there reads only the
// bucket, unless it shares the bucket with three keys or more, or with one
// whose hash has the same mark.
struct Bucket {
    uint32_t tag; // bits 16-31: the first node's mark; 2-15: the second's; 0-1: 1, 2, or 3 for more nodes
    uint32_t first; // the first node's number plus one; 0: the bucket is empty
};

namespace {
// The pool grows by chunks of 1024 nodes (16 kB): node n is node n % 1024
// of chunk n / 1024. The first kHeapChunks chunks are heap blocks of their
// own; later ones (a table past 131,072 items) are cut from runs of
// kRunChunks chunks taken as one large block (huge pages, see largeAlloc).
constexpr uint32_t kChunkBits = 10;
constexpr uint32_t kChunkNodes = uint32_t(1) << kChunkBits;
constexpr uint32_t kHeapChunks = 128;
constexpr uint32_t kRunChunks = 128;
constexpr size_t kRunBytes = sizeof(Node) * kChunkNodes * kRunChunks;
} // namespace

struct s_HashTable {
    const void *(*key)(const void *);
    int (*compare)(const void *, const void *);
    uint32_t (*hash)(const void *);
    int32_t size;
    uint64_t sizeInverse; // for bucketOf
    int32_t nodeBlockCount;
    Bucket *buckets;
    int32_t count;
    uint32_t freeHead; // the first free node given back, plus one (0: none)
    uint32_t fresh; // nodes before this number have been handed out at least once
    uint32_t chunkCount;
    uint32_t chunkRoom; // entries of chunks
    Node **chunks;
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

Node *node(const s_HashTable *t, uint32_t n) { return t->chunks[n >> kChunkBits] + (n & (kChunkNodes - 1)); }

// Whether a bucket's tag lets a key of hash h be in the chain.
bool tagMayHold(uint32_t tag, uint32_t h) {
    if ((tag ^ h) >> 16 == 0) return true;
    switch (tag & 3) {
    case 1: return false;
    case 2: return ((tag >> 2) & 0x3FFF) == h >> 18;
    default: return true;
    }
}

size_t bucketBytes(int32_t size) { return sizeof(Bucket) * size_t(size); }

// Frees every chunk of the pool; the buckets are left as they are.
void releaseAllNodes(s_HashTable *t) {
    for (uint32_t c = 0; c < t->chunkCount; ++c) {
        if (c < kHeapChunks)
            std::free(t->chunks[c]);
        else if ((c - kHeapChunks) % kRunChunks == 0)
            kxb::largeFree(t->chunks[c], kRunBytes);
    }
    std::free(t->chunks);
    t->chunks = nullptr;
    t->chunkCount = t->chunkRoom = 0;
    t->fresh = 0;
    t->freeHead = 0;
}

bool addChunk(s_HashTable *t) {
    if (t->chunkCount == (UINT32_MAX >> kChunkBits) - 1) return false; // node numbers up to 2^32 - 3
    if (t->chunkCount == t->chunkRoom) {
        const uint32_t room = t->chunkRoom ? 2 * t->chunkRoom : 8;
        auto *cs = static_cast<Node **>(std::realloc(t->chunks, sizeof(Node *) * room));
        if (!cs) return false;
        t->chunks = cs;
        t->chunkRoom = room;
    }
    Node *c = nullptr;
    const uint32_t k = t->chunkCount;
    if (k < kHeapChunks)
        c = static_cast<Node *>(std::malloc(sizeof(Node) * kChunkNodes));
    else if ((k - kHeapChunks) % kRunChunks == 0)
        c = static_cast<Node *>(kxb::largeAlloc(kRunBytes));
    else
        c = t->chunks[k - 1] + kChunkNodes; // the next chunk of the current run
    if (!c) return false;
    t->chunks[t->chunkCount++] = c;
    return true;
}

// The number of a node to use: the last given back, else the next never
// handed out (in address order, so that the pages of a chunk's unused tail
// are never touched), else the first of a new chunk; UINT32_MAX when no
// memory.
uint32_t takeNode(s_HashTable *t) {
    if (t->freeHead) {
        const uint32_t n = t->freeHead - 1;
        t->freeHead = node(t, n)->hash;
        return n;
    }
    if (t->fresh == (t->chunkCount << kChunkBits) && !addChunk(t)) return UINT32_MAX;
    return t->fresh++;
}

void giveNode(s_HashTable *t, uint32_t n) {
    Node *s = node(t, n);
    s->item = nullptr;
    s->link = 0;
    s->hash = t->freeHead;
    t->freeHead = n + 1;
}

// Puts node n (its item and hash set) first in its bucket b.
void pushFront(Bucket *b, uint32_t n, Node *s) {
    // The first node's mark becomes the second's.
    const uint32_t count = b->first ? std::min<uint32_t>((b->tag & 3) + 1, 3) : 1;
    const uint32_t tag = (s->hash & 0xFFFF0000u) | (b->first ? (b->tag >> 18) << 2 : 0) | count;
    s->link = b->first ? b->first + 1 : 1;
    *b = Bucket{tag, n + 1};
}

// Moves every item into a new, larger bucket array; nothing changes when
// the array cannot be had. The nodes stay where they are and are read in
// address order: no item is reached at random.
void rehash(s_HashTable *t, int32_t newSize) {
    auto *nb = static_cast<Bucket *>(kxb::largeAlloc(bucketBytes(newSize)));
    if (!nb) return;
    const uint64_t inverse = inverseOf(newSize);
    for (uint32_t c = 0; c < t->chunkCount; ++c) {
        const uint32_t first = c << kChunkBits;
        if (first >= t->fresh) break;
        const uint32_t end = std::min(t->fresh - first, kChunkNodes);
        Node *chunk = t->chunks[c];
        for (uint32_t i = 0; i < end; ++i)
            if (chunk[i].link) pushFront(&nb[remainder(chunk[i].hash, inverse, newSize)], first + i, &chunk[i]);
    }
    kxb::largeFree(t->buckets, bucketBytes(t->size));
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

// The item of bucket b with a key equal to key (hash h), or null.
void *findIn(const s_HashTable *t, Bucket b, const void *key, uint32_t h) {
    if (!b.first || !tagMayHold(b.tag, h)) return nullptr;
    for (const Node *s = node(t, b.first - 1);; s = node(t, s->link - 2)) {
        if (s->hash == h && t->compare(key, t->key(s->item)) == 0) return s->item;
        if (s->link == 1) return nullptr;
    }
}

void *findHashed(const s_HashTable *t, const void *key, uint32_t h) {
    return findIn(t, t->buckets[bucketOf(t, h)], key, h);
}

int insertHashed(s_HashTable *t, void *item, const void *key, uint32_t h) {
    Bucket *b = &t->buckets[bucketOf(t, h)];
    if (findIn(t, *b, key, h)) return KX_ERR_DUPLICATE_KEY;
    const uint32_t n = takeNode(t);
    if (n == UINT32_MAX) return KX_ERR_OUT_OF_MEMORY;
    Node *s = node(t, n);
    s->item = item;
    s->hash = h;
    pushFront(b, n, s);
    t->count += 1;
    // Keep chains short as the table fills (about one node a bucket), so
    // that lookups stay near constant time in large models.
    if (t->count > t->size) rehash(t, bucketCount(t->size * 2));
    return 0;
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
    t->buckets = static_cast<Bucket *>(kxb::largeAlloc(bucketBytes(t->size)));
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
    Bucket *b = &t->buckets[bucketOf(t, t->hash(t->key(item)))];
    if (!b->first) return 0;
    Node *prev = nullptr;
    uint32_t n = b->first - 1;
    Node *s = node(t, n);
    while (s->item != item) {
        if (s->link == 1) return 0;
        prev = s;
        n = s->link - 2;
        s = node(t, n);
    }
    if (t->watch) t->watch->keyRemoved(t->key(item));
    if (prev)
        prev->link = s->link;
    else
        b->first = s->link == 1 ? 0 : s->link - 1;
    giveNode(t, n);
    b->tag = 0;
    if (b->first) {
        const Node *f = node(t, b->first - 1);
        b->tag = (f->hash & 0xFFFF0000u) | 1;
        if (f->link != 1) {
            const Node *g = node(t, f->link - 2);
            b->tag = (b->tag & ~3u) | ((g->hash >> 18) << 2) | (g->link != 1 ? 3 : 2);
        }
    }
    // Emptied buckets are zero again: the table is as new once its last
    // item leaves, with its pool released.
    if (--t->count == 0) releaseAllNodes(t);
    return 1;
}

int kx_ForEachInHashTable(s_HashTable *t, int (*fn)(void *, void *), void *user) {
    if (!t) return 1;
    for (int32_t i = 0; i < t->size; ++i) {
        for (uint32_t next = t->buckets[i].first + 1; next > 1;) {
            const Node *s = node(t, next - 2);
            next = s->link; // read before the callback may give the node back
            if (fn(user, s->item) == 0) return 0;
        }
    }
    return 1;
}

int kx_SizeOfHashTable(const s_HashTable *t) { return t ? t->count : 0; }
int kx_BucketCountOfHashTable(const s_HashTable *t) { return t ? t->size : 0; }

void kx_DestroyHashTable(s_HashTable *t) {
    if (!t) return;
    delete t->watch;
    releaseAllNodes(t);
    kxb::largeFree(t->buckets, bucketBytes(t->size));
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
