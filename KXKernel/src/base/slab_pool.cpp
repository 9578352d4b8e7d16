// Fixed-size blocks from slabs of 2 MiB aligned on their size: one pool a
// block size (rounded to 16 bytes), no heap header and no heap search per
// block. A freed block goes back to its own slab, found from the block's
// address. Slabs whose blocks are all free are kept for the next blocks up to
// 64 of them (a model read again after it was closed then takes no page
// faults for them, as a heap keeps its freed blocks); beyond that such a
// slab is returned to the system unless it is the only one of its pool with
// room. A pool's first kSmallPool slabs take their pages as their blocks are
// handed out, so a small model (or a block size few objects use) keeps only
// the pages it touches; a pool's further slabs (a large model) are asked of
// the system as huge pages and made present in one call: a 10^6-object read
// fills about 128 slabs, and a 4 KiB page costs a fault of its own on first
// touch (on a virtual machine several microseconds each), where a huge page
// costs one a slab. The address sanitizer build takes one heap block a
// request, so that it still sees every misuse.
#include "base/slab_pool.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KX_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_SLABS 0
#endif
#endif
#ifndef KX_SLABS
#define KX_SLABS 1
#endif

namespace kxb {

namespace {

size_t roundedSize(size_t bytes) { return (std::max<size_t>(bytes, 16) + 15) & ~size_t(15); }

} // namespace

#if KX_SLABS

namespace {

constexpr size_t kSlabBytes = size_t(2) << 20;
constexpr size_t kEmptyKept = 64;
constexpr size_t kSmallPool = 2;

struct FreeBlock {
    FreeBlock *next;
};

struct Pool;

struct Slab {
    Slab *prev, *next; // the slabs of its pool with a free block
    Pool *pool;
    FreeBlock *free; // blocks freed back
    size_t bump;     // offset of the first block never handed out
    size_t live;     // blocks in use
    bool listed;
};

constexpr size_t kFirstBlock = (sizeof(Slab) + 63) & ~size_t(63);

struct Pool {
    size_t blockBytes = 0;
    Slab *roomy = nullptr; // slabs with a free block, the newest first
    size_t roomyCount = 0;
    size_t slabCount = 0; // slabs mapped for the pool
};

// A block is taken or given back in a few dozen instructions: a lock of
// one flag (a waiter yields its turn) costs a fraction of a mutex's call.
class SlabLock {
public:
    void lock() {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed)) sched_yield();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};
SlabLock slabLock;

// Which 2 MiB units of the address space hold a slab: a bit a unit, in
// leaves of 2^18 units made as needed (never freed) under a table of 2^18
// leaves, so that 57-bit addresses are covered. Bits change under the lock
// only; a reader needs no lock, since a block asked about is one of a slab
// that stands, or not a slab block at all.
constexpr int kUnitShift = 21, kLeafBits = 18;
constexpr size_t kLeafWords = (size_t(1) << kLeafBits) / 64;
std::atomic<std::atomic<uint64_t> *> slabMap[size_t(1) << kLeafBits];

bool slabMapped(uintptr_t base) {
    const uintptr_t unit = base >> kUnitShift;
    if (unit >> (2 * kLeafBits)) return false;
    const std::atomic<uint64_t> *leaf = slabMap[unit >> kLeafBits].load(std::memory_order_acquire);
    if (!leaf) return false;
    const uintptr_t low = unit & ((uintptr_t(1) << kLeafBits) - 1);
    return (leaf[low / 64].load(std::memory_order_relaxed) >> (low % 64)) & 1;
}

// Marks or clears a slab's unit; false when the slab cannot be marked.
bool markSlab(uintptr_t base, bool on) {
    const uintptr_t unit = base >> kUnitShift;
    if (unit >> (2 * kLeafBits)) return false;
    std::atomic<uint64_t> *leaf = slabMap[unit >> kLeafBits].load(std::memory_order_relaxed);
    if (!leaf) {
        if (!on) return true;
        leaf = new (std::nothrow) std::atomic<uint64_t>[kLeafWords]();
        if (!leaf) return false;
        slabMap[unit >> kLeafBits].store(leaf, std::memory_order_release);
    }
    const uintptr_t low = unit & ((uintptr_t(1) << kLeafBits) - 1);
    const uint64_t bit = uint64_t(1) << (low % 64);
    if (on) leaf[low / 64].fetch_or(bit, std::memory_order_relaxed);
    else leaf[low / 64].fetch_and(~bit, std::memory_order_relaxed);
    return true;
}
Pool pools[kSlabBlockMax / 16 + 1];
size_t emptyCount = 0; // slabs of every pool with no block in use

bool hasRoom(const Slab *s) { return s->free || s->bump + s->pool->blockBytes <= kSlabBytes; }

void listSlab(Slab *s) {
    Pool &p = *s->pool;
    s->prev = nullptr;
    s->next = p.roomy;
    if (p.roomy) p.roomy->prev = s;
    p.roomy = s;
    s->listed = true;
    ++p.roomyCount;
}

void unlistSlab(Slab *s) {
    Pool &p = *s->pool;
    if (s->prev)
        s->prev->next = s->next;
    else
        p.roomy = s->next;
    if (s->next) s->next->prev = s->prev;
    s->listed = false;
    --p.roomyCount;
}

Slab *newSlab(Pool &pool) {
    // Twice the size, then the aligned middle is kept.
    void *raw = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kSlabBytes - 1) & ~uintptr_t(kSlabBytes - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + kSlabBytes, end = start + 2 * kSlabBytes;
    if (end > tail) ::munmap(reinterpret_cast<void *>(tail), end - tail);
    if (pool.slabCount >= kSmallPool) {
#ifdef MADV_HUGEPAGE
        // Only advice: a system without huge pages gives small ones.
        ::madvise(reinterpret_cast<void *>(aligned), kSlabBytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        // The slab's pages in one call rather than one fault each as blocks
        // are handed out (a kernel without the call leaves them to the faults).
        ::madvise(reinterpret_cast<void *>(aligned), kSlabBytes, MADV_POPULATE_WRITE);
#endif
    }
    if (!markSlab(aligned, true)) {
        ::munmap(reinterpret_cast<void *>(aligned), kSlabBytes);
        return nullptr;
    }
    ++pool.slabCount;
    auto *s = reinterpret_cast<Slab *>(aligned);
    s->pool = &pool;
    s->free = nullptr;
    s->bump = kFirstBlock;
    s->live = 0;
    ++emptyCount;
    listSlab(s);
    return s;
}

} // namespace

namespace {

// The general roads, with the lock held: a pool without a roomy slab, a
// slab whose first block is taken (the count of empty slabs changes), a
// block that leaves its slab full or empty.
[[gnu::noinline]] void *allocSlow(size_t size) {
    Pool &pool = pools[size / 16];
    pool.blockBytes = size;
    Slab *s = pool.roomy ? pool.roomy : newSlab(pool);
    if (!s) return nullptr;
    void *p;
    if (s->free) {
        p = s->free;
        s->free = s->free->next;
        std::memset(p, 0, size);
    } else {
        p = reinterpret_cast<char *>(s) + s->bump; // fresh pages are zero
        s->bump += size;
    }
    if (s->live++ == 0) --emptyCount;
    if (!hasRoom(s)) unlistSlab(s);
    return p;
}

[[gnu::noinline]] void freeSlow(Slab *s, FreeBlock *f) {
    f->next = s->free;
    s->free = f;
    s->live -= 1;
    if (!s->listed) listSlab(s);
    if (s->live == 0) {
        if (emptyCount >= kEmptyKept && s->pool->roomyCount > 1) {
            unlistSlab(s);
            s->pool->slabCount -= 1;
            markSlab(reinterpret_cast<uintptr_t>(s), false);
            ::munmap(s, kSlabBytes);
        } else {
            ++emptyCount;
        }
    }
}

} // namespace

// The usual block comes from the newest roomy slab of its pool, which has
// blocks in use already and keeps room after it: the block is taken and
// counted, and nothing else changes. A block given back fills a freed
// block's place of the same size, so a reused block is zeroed (out of the
// lock: it is the caller's once taken).
void *slabAlloc(size_t bytes) {
    if (bytes > kSlabBlockMax) return nullptr;
    const size_t size = roundedSize(bytes);
    slabLock.lock();
    Slab *s = pools[size / 16].roomy;
    if (!s || s->live == 0) [[unlikely]] {
        void *p = allocSlow(size);
        slabLock.unlock();
        return p;
    }
    void *p;
    bool reused = false;
    if (FreeBlock *f = s->free) {
        s->free = f->next;
        p = f;
        reused = true;
    } else {
        p = reinterpret_cast<char *>(s) + s->bump; // fresh pages are zero
        s->bump += size;
    }
    s->live += 1;
    if (!s->free && s->bump + size > kSlabBytes) unlistSlab(s);
    slabLock.unlock();
    if (reused) std::memset(p, 0, size);
    return p;
}

// The usual block goes back to a listed slab that keeps other blocks in use.
void slabFree(void *p, size_t) {
    if (!p) return;
    auto *s = reinterpret_cast<Slab *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSlabBytes - 1));
    auto *f = static_cast<FreeBlock *>(p);
    slabLock.lock();
    if (s->listed && s->live > 1) [[likely]] {
        f->next = s->free;
        s->free = f;
        s->live -= 1;
    } else {
        freeSlow(s, f);
    }
    slabLock.unlock();
}

namespace {
// The block size of the slab holding p, 0 when p is not in a slab.
size_t slabBlockBytes(const void *p) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSlabBytes - 1);
    if (!p || !slabMapped(base)) return 0;
    return reinterpret_cast<const Slab *>(base)->pool->blockBytes;
}
} // namespace

bool slabOwns(const void *p) { return slabBlockBytes(p) != 0; }

size_t blockCapacity(const void *p) {
    if (!p) return 0;
    const size_t b = slabBlockBytes(p);
    return b ? b : malloc_usable_size(const_cast<void *>(p));
}

void *blockRealloc(void *p, size_t bytes) {
    if (!p) return blockAlloc(bytes);
    const size_t cap = slabBlockBytes(p);
    if (!cap) return std::realloc(p, std::max<size_t>(bytes, 1));
    if (bytes <= cap) return p;
    void *q = blockAlloc(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, cap);
    slabFree(p, cap);
    return q;
}

namespace {
constexpr size_t kHugeBytes = size_t(2) << 20;
size_t mappedBytes(size_t bytes) { return (bytes + kHugeBytes - 1) & ~(kHugeBytes - 1); }
} // namespace

void *largeAlloc(size_t bytes) {
    if (bytes < kHugeBytes) return std::calloc(1, std::max<size_t>(bytes, 1));
    // Mapped one huge page more than needed, then cut down to the run that
    // starts on a huge-page boundary, so that every page of it can be huge.
    const size_t size = mappedBytes(bytes);
    if (size < bytes || size + kHugeBytes < size) return nullptr;
    void *raw = ::mmap(nullptr, size + kHugeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugeBytes - 1) & ~uintptr_t(kHugeBytes - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + size, end = start + size + kHugeBytes;
    if (end > tail) ::munmap(reinterpret_cast<void *>(tail), end - tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE); // only advice
#endif
    return reinterpret_cast<void *>(aligned);
}

void largeFree(void *p, size_t bytes) {
    if (!p) return;
    if (bytes < kHugeBytes) std::free(p);
    else ::munmap(p, mappedBytes(bytes));
}

#else

void *largeAlloc(size_t bytes) { return std::calloc(1, std::max<size_t>(bytes, 1)); }
void largeFree(void *p, size_t) { std::free(p); }

void *slabAlloc(size_t bytes) { return bytes > kSlabBlockMax ? nullptr : std::calloc(1, roundedSize(bytes)); }
void slabFree(void *p, size_t) { std::free(p); }
// Slab blocks are heap blocks here: whoever asks frees them with free.
bool slabOwns(const void *) { return false; }
size_t blockCapacity(const void *p) { return p ? malloc_usable_size(const_cast<void *>(p)) : 0; }
void *blockRealloc(void *p, size_t bytes) { return std::realloc(p, std::max<size_t>(bytes, 1)); }

#endif

void *blockAlloc(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes <= kSlabBlockMax)
        if (void *p = slabAlloc(bytes)) return p;
    return std::calloc(1, bytes);
}

void blockFree(void *p) {
    if (!p) return; // what free does with it, without the call
    if (slabOwns(p)) slabFree(p, 0);
    else std::free(p);
}

} // namespace kxb
