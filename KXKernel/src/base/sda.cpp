// SDA arrays: growable arrays of count elements whose block may hold more
// (appends grow it by half again). Blocks come from the C heap because hosts
// hand them back. The one exception: an object's own dependents list, which
// never reaches a host, may start in a slab block (kx_AddDependent), so the
// SDAH functions take either kind of block; a block they make is a heap one.
#include "kxkernel/sda.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/slab_pool.h"

namespace {

// Whether the arrays of type A may hold a slab block (see above).
template <class A>
constexpr bool kAnyBlock = std::is_same_v<A, SDAH>;

// The flag is fixed at compile time from the array type, so each array's blocks go back to the
// allocator family they came from. Mixing the two would hand a slab block to std::free.
template <bool anyBlock>
void freeBlock(void *p) {
    if constexpr (anyBlock) kxb::blockFree(p);
    else std::free(p);
}

// The answer is in bytes, not elements, and may exceed what was asked for, because allocators
// round sizes up.
template <bool anyBlock>
size_t capacityOf(void *p) {
    if constexpr (anyBlock) return kxb::blockCapacity(p);
    else return malloc_usable_size(p);
}

// realloc of an existing block: a heap block stays on the heap.
template <bool anyBlock>
void *reallocBlock(void *p, size_t bytes) {
    if constexpr (anyBlock) return kxb::blockRealloc(p, bytes);
    else return std::realloc(p, bytes);
}

// Generic resize for arrays of trivially copyable elements.
template <bool anyBlock, class T>
int redimBlock(int32_t &count, T *&data, int n) {
    // Both 0 and -1 empty the array. Other negative sizes are refused below and leave it as it
    // was.
    if (n == 0 || n == -1) {
        freeBlock<anyBlock>(data);
        data = nullptr;
        count = 0;
        return 0;
    }
    if (n < 0) return 1;
    // Growth within the block the allocator gave (appends grow it by half
    // again), so that a list built by appends takes linear time.
    if (data && n > count && capacityOf<anyBlock>(data) >= sizeof(T) * size_t(n)) {
        // Only the count changes here. The slots gained keep whatever bytes the block held, so the
        // caller has to fill them.
        count = n;
        return 0;
    }
    // Growth of an existing block asks for at least one and a half times the old count: going from
    // 10 to 11 elements requests 15, while going from 10 to 40 requests 40. A first allocation and
    // a shrink ask for exactly n.
    const size_t want = data && n > count ? std::max<size_t>(size_t(n), size_t(count) + size_t(count) / 2) : size_t(n);
    void *p = data ? reallocBlock<anyBlock>(data, sizeof(T) * want) : std::malloc(sizeof(T) * want);
    // Nothing in the array has been touched yet, so on failure the old block and count remain
    // valid.
    if (!p) return 1;
    data = static_cast<T *>(p);
    count = n;
    return 0;
}

// Supplies the block kind from the array type, so that callers cannot pick the wrong allocator.
template <class A>
int redimT(A *a, int n) {
    return redimBlock<kAnyBlock<A>>(a->count, a->data, n);
}

// Whether the array can grow to hold index: the count index + 1 must be an
// int, so the last int is no index.
inline bool storableIndex(int index) { return index >= 0 && index < INT32_MAX; }

// Writes v at index, growing the array when index is at or past the end; an append is the case
// index == count. Returns 0 on success and 1 when the index is not storable or memory runs out.
template <class A, class T>
int setAtT(A *a, int index, T v) {
    if (!storableIndex(index)) return 1;
    // storableIndex has already ruled out INT32_MAX, so index + 1 cannot overflow.
    if (index >= a->count && redimT(a, index + 1) != 0) return 1;
    a->data[index] = v;
    return 0;
}

template <class A>
bool inRange(const A *a, int index) {
    // The unsigned cast covers negative indices with one comparison: -1 becomes 4294967295, which
    // is above any valid count.
    return a->data && static_cast<uint32_t>(index) < static_cast<uint32_t>(a->count);
}

// Replaces dst's block with an exact-size copy of src's and returns the bytes copied, so three
// doubles give 24. An empty source or a failed allocation returns 0 and leaves dst unchanged.
// Pointer elements are copied as pointers, so both arrays then refer to the same objects.
template <class A>
int copyT(A *dst, const A *src) {
    if (src->count <= 0 || !src->data) return 0;
    using T = std::remove_pointer_t<decltype(src->data)>;
    size_t bytes = sizeof(T) * size_t(src->count);
    void *p = std::malloc(bytes);
    if (!p) return 0;
    std::memcpy(p, src->data, bytes);
    // The old block goes only after the copy is complete, so a failed allocation loses nothing and
    // copying an array onto itself works.
    freeBlock<kAnyBlock<A>>(dst->data);
    dst->data = static_cast<T *>(p);
    dst->count = src->count;
    return int(bytes);
}

// Linear search for the first equal element; pointers match by address, not by what they point to.
template <class A, class T>
int lookUpT(const A *a, T v) {
    if (!a->data) return -1;
    for (int i = 0; i < a->count; ++i)
        if (a->data[i] == v) return i;
    return -1;
}

template <class A>
int removeAtT(A *a, int index) {
    if (!inRange(a, index)) return 0;
    // Closes the gap before the block shrinks, since shrinking cuts off the last slot. With 5
    // elements and index 1, the 5 - 1 - 1 = 3 elements behind it move down. The ranges overlap,
    // hence memmove.
    std::memmove(a->data + index, a->data + index + 1, sizeof(*a->data) * size_t(a->count - index - 1));
    if (a->count == 1) {
        // The last element goes through the emptying path, because a realloc to zero bytes has no
        // dependable result.
        redimT(a, 0);
    } else {
        // Shrinking never fails in practice; keep the old block if it does.
        auto *p = reallocBlock<kAnyBlock<A>>(a->data, sizeof(*a->data) * size_t(a->count - 1));
        if (p) a->data = static_cast<decltype(a->data)>(p);
        a->count -= 1;
    }
    return 1;
}

// Removes one match at most, the last one when fromEnd is set and otherwise the first. In {7, 3,
// 7}, removing 7 takes index 2 or index 0 accordingly. Returns 1 if something was removed.
template <class A, class T>
int removeFromT(A *a, T v, int fromEnd) {
    if (!a->data || a->count == 0) return 0;
    if (fromEnd) {
        for (int i = a->count - 1; i >= 0; --i)
            if (a->data[i] == v) return removeAtT(a, i);
    } else {
        for (int i = 0; i < a->count; ++i)
            if (a->data[i] == v) return removeAtT(a, i);
    }
    return 0;
}

template <class A, class T>
int insertAtT(A *a, int index, T v) {
    if (index < 0) return 1;
    // At or past the end there is nothing to shift, so the insertion becomes a plain set that
    // grows the array.
    if (index >= a->count) return setAtT(a, index, v);
    if (a->count == INT32_MAX) return 1;
    const int n = a->count + 1;
    if (redimT(a, n) != 0) return 1;
    // This has to follow the resize, which may move the block and provides the extra slot. With 4
    // elements and index 1, n is 5 and 5 - 1 - 1 = 3 elements move up.
    std::memmove(a->data + index + 1, a->data + index, sizeof(*a->data) * size_t(n - 1 - index));
    a->data[index] = v;
    return 0;
}

template <class A, class T>
void replaceInT(A *a, T oldv, T newv) {
    if (!a->data) return;
    for (int i = 0; i < a->count; ++i)
        if (a->data[i] == oldv) a->data[i] = newv;
}

template <class A>
void xchgT(A *a, int i, int j) {
    // An index out of range makes the call do nothing, without a report.
    if (i == j || !inRange(a, i) || !inRange(a, j)) return;
    std::swap(a->data[i], a->data[j]);
}

template <class A>
void reverseT(A *a) {
    // Stops at half the count, so the middle element of an odd-sized array stays in place.
    for (int j = 0; j < a->count / 2; ++j) std::swap(a->data[j], a->data[a->count - 1 - j]);
}

// Returns a malloc copy that the caller owns. Null text becomes an empty string, so a null result
// means only that memory ran out.
char *dupText(const char *s) {
    if (!s) s = "";
    size_t n = std::strlen(s) + 1;
    char *p = static_cast<char *>(std::malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

} // namespace

extern "C" {

// ---- SDAP ----
int kx_RedimSDAP(SDAP *a, int n) { return redimT(a, n); }
int kx_SetAtSDAP(SDAP *a, int index, void *p) { return setAtT(a, index, p); }
int kx_AppendToSDAP(SDAP *a, void *p) { return setAtT(a, a->count, p); }
// Null is returned both for an index out of range and for a stored null pointer; check the size to
// tell them apart.
void *kx_GetAtSDAP(const SDAP *a, int index) { return inRange(a, index) ? a->data[index] : nullptr; }
int kx_GetSizeSDAP(const SDAP *a) { return a->count; }
int kx_CopySDAP(SDAP *dst, const SDAP *src) { return copyT(dst, src); }
int kx_LookUpSDAP(const void *p, const SDAP *a) { return lookUpT(a, const_cast<void *>(p)); }
int kx_RemoveFromSDAP(SDAP *a, const void *p, int fromEnd) { return removeFromT(a, const_cast<void *>(p), fromEnd); }
int kx_RemoveAtSDAP(SDAP *a, int index) { return removeAtT(a, index); }
// The insertion's result is dropped, so a caller can notice a failure only by the unchanged size.
void kx_InsertAtSDAP(SDAP *a, int index, void *p) { insertAtT(a, index, p); }
void kx_ReplaceInSDAP(SDAP *a, const void *oldp, void *newp) { replaceInT(a, const_cast<void *>(oldp), newp); }
void kx_XchgInSDAP(SDAP *a, int i, int j) { xchgT(a, i, j); }

// ---- SDAI ----
int kx_RedimSDAI(SDAI *a, int n) { return redimT(a, n); }
int kx_SetAtSDAI(SDAI *a, int index, int32_t v) { return setAtT(a, index, v); }
int kx_AppendToSDAI(SDAI *a, int32_t v) { return setAtT(a, a->count, v); }
// An index out of range reads as 0, the same as a stored 0.
int32_t kx_GetAtSDAI(const SDAI *a, int index) { return inRange(a, index) ? a->data[index] : 0; }
int kx_GetSizeSDAI(const SDAI *a) { return a->count; }
int kx_CopySDAI(SDAI *dst, const SDAI *src) { return copyT(dst, src); }
void kx_InsertAtSDAI(SDAI *a, int index, int32_t v) { insertAtT(a, index, v); }
void kx_XchgInSDAI(SDAI *a, int i, int j) { xchgT(a, i, j); }
int kx_LookUpSDAI(const SDAI *a, int32_t v) { return lookUpT(a, v); }
void kx_SortSDAI(SDAI *a, int reverse) {
    if (!a->data || a->count < 2) return;
    std::sort(a->data, a->data + a->count);
    if (reverse) reverseT(a);
}

// ---- SDAF ----
int kx_RedimSDAF(SDAF *a, int n) { return redimT(a, n); }
int kx_GetSizeSDAF(const SDAF *a) { return a->count; }
int kx_CopySDAF(SDAF *dst, const SDAF *src) { return copyT(dst, src); }
void kx_XchgInSDAF(SDAF *a, int i, int j) { xchgT(a, i, j); }
int kx_SetAtSDAF(SDAF *a, int index, double v) { return setAtT(a, index, v); }
int kx_AppendToSDAF(SDAF *a, double v) { return setAtT(a, a->count, v); }
void kx_GetAtSDAF(const SDAF *a, int index, double *out) {
    // With an index out of range *out keeps its value, so callers can preset a default.
    if (out && inRange(a, index)) *out = a->data[index];
}
void kx_InsertAtSDAF(SDAF *a, int index, double v) { insertAtT(a, index, v); }
// Returns the first element closer than tol, not the nearest one. The comparison is strict, so a
// tolerance of 0 matches nothing, not even an equal value.
int kx_LookUpSDAF(const SDAF *a, double x, double tol) {
    if (!a->data) return -1;
    for (int i = 0; i < a->count; ++i)
        if (std::abs(a->data[i] - x) < tol) return i;
    return -1;
}
void kx_SortSDAF(SDAF *a, int reverse) {
    if (!a->data || a->count < 2) return;
    std::sort(a->data, a->data + a->count, [](double x, double y) { return x < y; });
    if (reverse) reverseT(a);
}

// Heap sort of an index, leaving the values where they are. The entries written are 1-based
// positions in ascending order of value: {30, 10, 20} gives {2, 3, 1}. Subtract 1 before using an
// entry with the 0-based accessors.
void kx_HeapSortSDAFIndex(const SDAF *values, SDAI *index) {
    const int n = values->count;
    if (kx_RedimSDAI(index, n) != 0 || n == 0) return;
    int32_t *e = index->data - 1; // 1-based view of the entries
    const double *v = values->data - 1;
    for (int k = 1; k <= n; ++k) e[k] = k;
    // The loop below ends when r drops to exactly 1; starting from r = 1 it would step past that
    // to 0 and keep going.
    if (n == 1) return;
    // While l is above 1 the loop builds the heap from the last parent down to the root. After
    // that r marks the heap's end and shrinks as sorted entries collect behind it.
    int l = n / 2 + 1, r = n;
    for (;;) {
        int32_t t;
        if (l > 1) {
            t = e[--l];
        } else {
            // The root refers to the largest value left, so it moves to the end of the heap, and
            // the entry displaced from there is sifted down from the root.
            t = e[r];
            e[r] = e[1];
            if (--r == 1) {
                e[1] = t;
                return;
            }
        }
        int i = l, j = 2 * l;
        while (j <= r) {
            // Follow the larger child, so that the entry moved up is no smaller than its sibling.
            if (j < r && v[e[j]] < v[e[j + 1]]) ++j;
            if (v[t] < v[e[j]]) {
                e[i] = e[j];
                i = j;
                j *= 2;
            } else {
                break;
            }
        }
        e[i] = t;
    }
}

// Keeps the first of each run of close values in the original order and returns the new count.
// Marked elements still mark later ones, so closeness chains: with tolerance 1, {0, 0.6, 1.2}
// shrinks to {0}, although 1.2 is further than 1 from 0.
int kx_RemoveSDAFDuplicates(SDAF *a, double tol) {
    const int n = a->count;
    if (n < 2 || !a->data) return n;
    std::vector<char> mark(size_t(n), 0);
    bool any = false;
    for (int i = 0; i < n - 1; ++i) {
        const double x = a->data[i];
        for (int k = i + 1; k < n; ++k)
            if (!mark[size_t(k)] && std::abs(x - a->data[k]) < tol) {
                mark[size_t(k)] = 1;
                any = true;
            }
    }
    if (!any) return n;
    int m = 0;
    // Compacts in place; m never runs ahead of i, so no element is overwritten before it is read.
    // The first element is never marked, so m is at least 1 for the realloc.
    for (int i = 0; i < n; ++i)
        if (!mark[size_t(i)]) a->data[m++] = a->data[i];
    auto *p = static_cast<double *>(std::realloc(a->data, sizeof(double) * size_t(m)));
    if (p) a->data = p;
    a->count = m;
    return m;
}

// ---- SDAS ----
int kx_RedimSDAS(SDAS *a, int n) {
    if ((n == 0 || n == -1) && !a->data) {
        a->count = 0;
        return 0;
    }
    if (n == 0 || n == -1) {
        // The array owns its strings, so they are freed before the block that points to them.
        for (int i = 0; i < a->count && a->data; ++i) std::free(a->data[i]);
        std::free(a->data);
        a->data = nullptr;
        a->count = 0;
        return 0;
    }
    if (n < 0) return 1;
    if (!a->data) {
        // calloc makes the slots null, which the setters rely on, as they free a slot's old string
        // before storing a new one.
        auto *p = static_cast<char **>(std::calloc(size_t(n), sizeof(char *)));
        if (!p) return 1;
        a->data = p;
        a->count = n;
        return 0;
    }
    // Strings cut off are freed only once the reallocation succeeded.
    std::vector<char *> cut;
    for (int i = n; i < a->count; ++i) cut.push_back(a->data[i]);
    auto *p = static_cast<char **>(std::realloc(a->data, sizeof(char *) * size_t(n)));
    if (!p) return 1;
    for (char *s : cut) std::free(s);
    // realloc leaves the added slots undefined; they must be null before a setter frees or a
    // reader looks at them.
    for (int i = a->count; i < n; ++i) p[i] = nullptr;
    a->data = p;
    a->count = n;
    return 0;
}

// On success the array takes over heapText, which must come from malloc because it is later
// released with std::free. On a return of 1 it still belongs to the caller.
int kx_SetAtSDASPtr(SDAS *a, int index, char *heapText) {
    if (!storableIndex(index)) return 1;
    if (index >= a->count && kx_RedimSDAS(a, index + 1) != 0) return 1;
    // The slot's own string given back stays (freeing it would leave the
    // slot dangling).
    if (a->data[index] != heapText) std::free(a->data[index]);
    a->data[index] = heapText;
    return 0;
}
int kx_SetAtSDAS(SDAS *a, int index, const char *text) {
    if (!storableIndex(index)) return 1;
    if (index >= a->count && kx_RedimSDAS(a, index + 1) != 0) return 1;
    // The copy is made before the old string goes: the text may be that
    // string itself.
    char *copy = dupText(text);
    std::free(a->data[index]);
    a->data[index] = copy;
    return copy ? 0 : 1;
}
int kx_AppendToSDAS(SDAS *a, const char *text) { return kx_SetAtSDAS(a, a->count, text); }
// Returns the full length of the string even when the copy is cut, so a result of bufSize or more
// signals truncation: "abcdef" with a bufSize of 4 stores "abc" and returns 6. A null slot reads
// as an empty string, and bad arguments give -1.
int kx_GetAtSDAS(const SDAS *a, int index, char *buf, size_t bufSize) {
    if (!inRange(a, index) || !buf || bufSize == 0) return -1;
    const char *s = a->data[index] ? a->data[index] : "";
    const size_t len = std::strlen(s);
    const size_t n = std::min(len, bufSize - 1);
    std::memcpy(buf, s, n);
    buf[n] = '\0';
    return int(len);
}
// The string stays the array's property; the pointer is good only until that slot is overwritten
// or cut off.
const char *kx_GetAtSDASPtr(const SDAS *a, int index) { return inRange(a, index) ? a->data[index] : nullptr; }
int kx_GetSizeSDAS(const SDAS *a) { return a->count; }
// Unlike copyT, this duplicates each string, so the two arrays can be freed independently. Null
// slots stay null, and an empty source leaves dst as it is.
void kx_CopySDAS(SDAS *dst, const SDAS *src) {
    if (src->count <= 0 || !src->data) return;
    if (kx_RedimSDAS(dst, src->count) != 0) return;
    for (int i = 0; i < src->count; ++i) {
        std::free(dst->data[i]);
        dst->data[i] = src->data[i] ? dupText(src->data[i]) : nullptr;
    }
}
int kx_LookUpSDAS(const char *text, const SDAS *a) {
    if (!a->data || !text) return -1;
    for (int i = 0; i < a->count; ++i)
        if (a->data[i] && std::strcmp(a->data[i], text) == 0) return i;
    return -1;
}
void kx_InsertAtSDAS(SDAS *a, int index, const char *text) {
    if (index < 0) return;
    if (index >= a->count) {
        kx_SetAtSDAS(a, index, text);
        return;
    }
    if (a->count == INT32_MAX) return;
    // Copying first means that running out of memory here leaves the array without a half-made
    // gap.
    char *copy = dupText(text);
    if (!copy) return;
    const int n = a->count + 1;
    if (kx_RedimSDAS(a, n) != 0) {
        std::free(copy);
        return;
    }
    std::memmove(a->data + index + 1, a->data + index, sizeof(char *) * size_t(n - 1 - index));
    // After the shift this slot still holds the pointer now also at index + 1, so it is
    // overwritten without being freed.
    a->data[index] = copy;
}
// Leaves the strings in place and fills index with 0-based positions, unlike the 1-based ones of
// kx_HeapSortSDAFIndex. Null slots sort as empty strings: {"b", "a", null} gives {2, 1, 0}, or {0,
// 1, 2} when reversed.
void kx_SortSDASIndex(const SDAS *a, SDAI *index, int reverse) {
    const int n = a->count;
    if (kx_RedimSDAI(index, n) != 0 || n == 0) return;
    for (int i = 0; i < n; ++i) index->data[i] = i;
    std::sort(index->data, index->data + n, [a](int32_t x, int32_t y) {
        const char *sx = a->data[x] ? a->data[x] : "";
        const char *sy = a->data[y] ? a->data[y] : "";
        return std::strcmp(sx, sy) < 0; // strcmp compares as unsigned bytes
    });
    if (reverse) reverseT(index);
}

// Frees each inner array's block, then the inner SDAI itself, which must therefore come from
// malloc, and last the outer block. Resizing the outer array to 0 on its own would release only
// the outer block.
int kx_FreeSDAofSDAI(SDAofSDAI *a) {
    for (int i = 0; i < a->count && a->data; ++i) {
        if (a->data[i]) {
            kx_RedimSDAI(a->data[i], 0);
            std::free(a->data[i]);
        }
    }
    redimT(a, 0);
    return 0;
}

// Defines the C functions of one pointer array type on top of the shared templates. Elements are
// stored and compared as addresses, and removing, replacing or resizing does not free what they
// point to.
#define KX_DEFINE_SDA_FAMILY(FAM, ELEM)                                                          \
    int kx_Redim##FAM(FAM *a, int n) { return redimT(a, n); }                                    \
    int kx_SetAt##FAM(FAM *a, int index, ELEM p) { return setAtT(a, index, p); }                 \
    ELEM kx_GetAt##FAM(const FAM *a, int index) { return inRange(a, index) ? a->data[index] : nullptr; } \
    int kx_GetSize##FAM(const FAM *a) { return a->count; }                                       \
    int kx_Copy##FAM(FAM *dst, const FAM *src) { return copyT(dst, src); }                       \
    int kx_LookUp##FAM(ELEM p, const FAM *a) { return lookUpT(a, p); }                     \
    int kx_AppendTo##FAM(FAM *a, ELEM p) { return setAtT(a, a->count, p); }                      \
    int kx_RemoveFrom##FAM(FAM *a, ELEM p, int fromEnd) { return removeFromT(a, p, fromEnd); } \
    int kx_RemoveAt##FAM(FAM *a, int index) { return removeAtT(a, index); }                      \
    int kx_IsIn##FAM(const FAM *a, ELEM p) { return lookUpT(a, p) >= 0 ? 1 : 0; }          \
    void kx_InsertAt##FAM(FAM *a, int index, ELEM p) { insertAtT(a, index, p); }                 \
    void kx_ReplaceIn##FAM(FAM *a, ELEM oldp, ELEM newp) { replaceInT(a, oldp, newp); }    \
    void kx_XchgIn##FAM(FAM *a, int i, int j) { xchgT(a, i, j); }

// Of these families only SDAH satisfies kAnyBlock, so its functions go through the kxb block calls
// while the others use the C heap directly.
KX_DEFINE_SDA_FAMILY(SDAH, kx_OBJ)
KX_DEFINE_SDA_FAMILY(AdjacencyList, struct AdjacencyRec *)
KX_DEFINE_SDA_FAMILY(EdgeList, struct BRepEdge *)
KX_DEFINE_SDA_FAMILY(LoopList, struct BRepLoop *)
KX_DEFINE_SDA_FAMILY(NURBCurveList, struct NURBCurve *)
KX_DEFINE_SDA_FAMILY(TrimCurveList, struct TrimCurve *)
KX_DEFINE_SDA_FAMILY(SDAofSDAI, SDAI *)
KX_DEFINE_SDA_FAMILY(SDAofTMLocn, struct TMLocn *)
KX_DEFINE_SDA_FAMILY(SDAofSDAofTMLocn, SDAofTMLocn *)
KX_DEFINE_SDA_FAMILY(SDAofTMConSeg, struct TMConSeg *)
KX_DEFINE_SDA_FAMILY(SDAVLListItemMembers, struct VLListItemMember *)

} // extern "C"
