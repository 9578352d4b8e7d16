// Fixed-size blocks from slabs: object records and the class extensions of
// objects, allocated by the size their type needs. A model of 10^6 objects
// makes 10^6 records and as many extensions; from slabs they take no heap
// header and no heap search each, and the blocks of one size lie together.
#ifndef KXKERNEL_SLAB_POOL_H
#define KXKERNEL_SLAB_POOL_H

#include <cstddef>
#include <new>

namespace kxb {

// A zero-filled block of `bytes` bytes (at most kSlabBlockMax), 16-byte
// aligned; null when memory is short. Released with slabFree, given the
// same size.
void *slabAlloc(size_t bytes);
void slabFree(void *p, size_t bytes);
// Whether p is a block handed out by slabAlloc and not yet freed from a
// slab that still stands (false for any heap block).
bool slabOwns(const void *p);

// Growable blocks that are slab blocks while small and heap blocks beyond:
// blockAlloc gives zero-filled memory; blockRealloc keeps the contents as
// realloc does (a heap block stays on the heap) and returns null, leaving p
// as it was, when memory is short; blockFree takes either kind (and null);
// blockCapacity is the usable size of either.
void *blockAlloc(size_t bytes);
void *blockRealloc(void *p, size_t bytes);
void blockFree(void *p);
size_t blockCapacity(const void *p);
constexpr size_t kSlabBlockMax = 4096;

// Zero-filled blocks of any size for large tables (a model's name index):
// from 2 MiB on they are mapped on their own and advised as huge pages (a
// fresh 4 KiB page costs a fault of its own on first touch), smaller ones
// are heap blocks. Released with largeFree, given the same size.
void *largeAlloc(size_t bytes);
void largeFree(void *p, size_t bytes);

// Base of a class extension allocated from slabs: `new (std::nothrow) Ext`
// and `delete ext` take and give back slab blocks.
template <class Ext> struct SlabAllocated {
    static void *operator new(size_t bytes, const std::nothrow_t &) noexcept { return slabAlloc(bytes); }
    static void *operator new(size_t bytes) {
        if (void *p = slabAlloc(bytes)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void *p, size_t bytes) noexcept { slabFree(p, bytes); }
    static void operator delete(void *p, const std::nothrow_t &) noexcept { slabFree(p, sizeof(Ext)); }
};

} // namespace kxb

#endif
