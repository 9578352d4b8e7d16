// s_Array: one block holding 2 x nDim bounds followed by the elements in
// row-major order.
#include "kxkernel/array.h"
#include "kxkernel/error_codes.h"
#include "base/array_blocks.h"
#include "base/replacing_file.h"
#include "base/slab_pool.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// REAL and DOUBLE elements are both stored as 8-byte doubles; the two kinds differ in name, not in
// layout.
size_t elemSize(int kind) {
    switch (kind) {
    case kx_ARRAY_INT:
    case kx_ARRAY_INT2:
        return 4;
    case kx_ARRAY_REAL:
    case kx_ARRAY_DOUBLE:
        return 8;
    case kx_ARRAY_PTR:
        return sizeof(void *);
    default: return 8;
    }
}

// Bounds are inclusive, so 0..4 by 1..3 holds 5 * 3 = 15 elements. An array without a block counts
// as 0, which lets the copying and zeroing functions skip it.
size_t elemCount(const s_Array *a) {
    if (a->nDim <= 0 || !a->lower) return 0;
    size_t n = 1;
    for (int d = 0; d < a->nDim; ++d) n *= size_t(a->upper[d] - a->lower[d] + 1);
    return n;
}

// Small blocks come from slabs, larger ones from the heap: the tables of a
// model's curves and surfaces are mostly small blocks made by the thousand,
// and from slabs they lie together and, in a large model, on huge pages.
void freeBlock(s_Array *a) {
    // lower is the start of the whole block, so this one call gives back the bounds and the
    // elements together. nDim is left as it was; callers must reset it or set up a new block.
    if (a->lower) kxb::blockFree(a->lower);
    a->lower = a->upper = nullptr;
    a->data = nullptr;
}

// Allocates the block for nDim bounds and count elements; bounds are left to
// the caller. Returns false when the block cannot be had.
bool allocBlock(s_Array *a, int nDim, size_t count) {
    // For two dimensions of 3 doubles each, lower starts at byte 0, upper at byte 8 and the
    // elements at byte 16, so the block takes 16 + 72 = 88 bytes. reshapeArrayBlock relies on this
    // same layout.
    const size_t es = elemSize(a->kind);
    const size_t boundsBytes = 8 * size_t(nDim);
    // Keep the elements aligned to 8 bytes whatever nDim is.
    const size_t head = (boundsBytes + 7) & ~size_t(7);
    size_t bytes;
    if (__builtin_mul_overflow(count, es, &bytes) || __builtin_add_overflow(bytes, head, &bytes)) return false;
    void *p = bytes <= kxb::kSlabBlockMax ? kxb::slabAlloc(bytes) : nullptr;
    if (!p) p = std::malloc(bytes);
    if (!p) return false;
    a->lower = static_cast<int32_t *>(p);
    a->upper = a->lower + nDim;
    a->data = static_cast<char *>(p) + head;
    a->nDim = nDim;
    return true;
}

// Offset of the element whose indices follow in the argument list.
size_t offsetOf(const s_Array *a, va_list ap) {
    // Each step scales the offset so far by the next dimension's extent. With bounds 1..2 and
    // 0..2, the indices (2, 1) give 1, then 1 * 3 + 1 = 4. The caller must pass nDim indices, each
    // an int within its bounds.
    long off = 0;
    for (int d = 0; d < a->nDim; ++d) {
        const int i = va_arg(ap, int);
        off = off * (a->upper[d] - a->lower[d] + 1) + (i - a->lower[d]);
    }
    return size_t(off);
}

bool writeStamp(FILE *f) {
    char buf[64];
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "%d-%b-%Y  %H:%M:%S" with English month names whatever the locale.
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d  %02d:%02d:%02d", tmv.tm_mday, months[tmv.tm_mon],
                  tmv.tm_year + 1900, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    return std::fprintf(f, "%s\n", buf) >= 0;
}

// Kinds 0 and 3 are handed to fprintf as 32-bit integers and the others as doubles, so this choice
// must stay in step with the one in printElem.
const char *defaultFormat(int kind) { return (kind == 0 || kind == 3) ? " %7d" : " %7.3f"; }

void printElem(FILE *f, const s_Array *a, size_t k, const char *fmt) {
    if (a->kind == 0 || a->kind == 3)
        std::fprintf(f, fmt, static_cast<const int32_t *>(a->data)[k]);
    else
        std::fprintf(f, fmt, static_cast<const double *>(a->data)[k]);
}

// Returns 0 once the file is committed. A wrong number of dimensions returns the array's own nDim,
// a pointer array returns 4, and a file that cannot be opened or committed returns dims. A
// caller's fmt is applied to one element at a time, so it needs exactly one conversion, of the
// type that printElem passes.
int dump(const s_Array *a, int dims, const char *file, const char *title, const char *fmt) {
    if (a->nDim != dims) return a->nDim;
    if (a->kind == kx_ARRAY_PTR) return 4;
    if (!fmt) fmt = defaultFormat(a->kind);
    kxb::ReplacingFile out(file ? file : "");
    FILE *f = out.open();
    if (!f) return dims;
    writeStamp(f);
    if (title) std::fprintf(f, "%s\n", title);
    std::fprintf(f, "\n");
    if (dims == 1) {
        char line[256];
        std::snprintf(line, sizeof line, "%%4d  %s\n", fmt);
        for (int i = a->lower[0]; i <= a->upper[0]; ++i) {
            std::fprintf(f, "%4d  ", i);
            printElem(f, a, size_t(i - a->lower[0]), fmt);
            std::fprintf(f, "\n");
        }
    } else {
        // Elements are stored row after row, so element j of row i lies i - lower[0] full rows of
        // cols elements into the data. Nothing is printed between the columns but what fmt itself
        // holds, which is why the default formats begin with a space.
        const size_t cols = size_t(a->upper[1] - a->lower[1] + 1);
        for (int i = a->lower[0]; i <= a->upper[0]; ++i) {
            std::fprintf(f, "%4d", i);
            for (size_t j = 0; j < cols; ++j) printElem(f, a, size_t(i - a->lower[0]) * cols + j, fmt);
            std::fprintf(f, "\n");
        }
    }
    return out.commit() ? 0 : dims;
}

} // namespace

namespace kxb {

// The kind stays, so the array can be given new bounds later without being initialized again.
void releaseArrayBlock(s_Array *a) {
    freeBlock(a);
    a->nDim = 0;
}

// The old block goes first, so the old elements are lost even when the new bounds are refused, and
// every failure leaves an array with no dimensions. For the same reason lo and hi must not point
// into the array's own bounds.
int redimArray(s_Array *a, int n, const int32_t *lo, const int32_t *hi) {
    freeBlock(a);
    a->nDim = 0;
    if (n <= 0) return 0;
    // The count of elements; once it overflows it stays marked so (a later
    // dimension out of order is still reported by its number).
    size_t count = 1;
    bool overflow = false;
    for (int j = 0; j < n; ++j) {
        // Worked out in 64 bits, since the extent of two int32_t bounds may not fit in 32. An
        // empty or reversed range returns its dimension number negated: 1..0 as the second
        // dimension gives -2.
        const int64_t ext = int64_t(hi[j]) - lo[j] + 1;
        if (ext <= 0) return -(j + 1);
        overflow |= __builtin_mul_overflow(count, size_t(ext), &count);
    }
    if (overflow || !allocBlock(a, n, count)) {
        a->nDim = 0;
        return KX_ERR_ARRAY_OUT_OF_MEMORY;
    }
    // The bounds written through the block's own pointers (read once).
    int32_t *const lower = a->lower, *const upper = a->upper;
    for (int j = 0; j < n; ++j) {
        lower[j] = lo[j];
        upper[j] = hi[j];
    }
    return 0;
}

int reshapeArrayBlock(s_Array *a, int nDim, const int32_t *lo, const int32_t *hi) {
    // Only a slab block is reused in place. Heap blocks, and bounds that do not fit or are out of
    // order, go on to kx_Redim below, which also makes the error code for them.
    if (nDim >= 1 && nDim <= 4 && a->lower && kxb::slabOwns(a->lower)) {
        size_t count = 1;
        bool fits = true;
        for (int j = 0; j < nDim && fits; ++j) {
            // The extent and the running count are each held to kSlabBlockMax before the next
            // multiplication, so the product stays small enough not to wrap.
            fits = hi[j] >= lo[j] && int64_t(hi[j]) - lo[j] < int64_t(kxb::kSlabBlockMax);
            if (fits) count *= size_t(int64_t(hi[j]) - lo[j] + 1);
            fits = fits && count <= kxb::kSlabBlockMax;
        }
        const size_t head = (8 * size_t(nDim) + 7) & ~size_t(7);
        const size_t es = elemSize(a->kind);
        // The test is against the block's capacity, not its present contents, so an array may grow
        // in place as well as shrink.
        if (fits && head + count * es <= kxb::blockCapacity(a->lower)) {
            // The layout allocBlock gives, the elements zero as a new slab
            // block's are.
            a->nDim = nDim;
            // upper and data depend on the number of dimensions, so both are placed anew: going
            // from one dimension to two moves the elements from byte 8 to byte 16.
            a->upper = a->lower + nDim;
            a->data = reinterpret_cast<char *>(a->lower) + head;
            for (int j = 0; j < nDim; ++j) {
                a->lower[j] = lo[j];
                a->upper[j] = hi[j];
            }
            // The block still holds the elements of its former shape, which would otherwise show
            // through under the new bounds.
            std::memset(a->data, 0, count * es);
            return 0;
        }
    }
    switch (nDim) {
    case 1: return kx_Redim(a, 1, lo[0], hi[0]);
    case 2: return kx_Redim(a, 2, lo[0], hi[0], lo[1], hi[1]);
    case 3: return kx_Redim(a, 3, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    case 4: return kx_Redim(a, 4, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], lo[3], hi[3]);
    default: return kx_Redim(a, 0);
    }
}

} // namespace kxb

extern "C" {

// Clears the pointers without freeing anything, so it is for an array that owns no block; one in
// use is emptied with kx_Redim(a, 0) first. The kind set here decides the element size in every
// later allocation.
s_Array *kx_InitializeArray(s_Array *a, int kind) {
    std::memset(a, 0, sizeof *a);
    a->kind = kind;
    return a;
}

// The bounds follow as n pairs of int, lower then upper. They are gathered into two lists for
// redimArray, on the stack for up to 64 dimensions and on the heap beyond that.
int kx_Redim(s_Array *a, int n, ...) {
    if (n <= 0) return kxb::redimArray(a, 0, nullptr, nullptr);
    int32_t lo[64], hi[64];
    int32_t *lob = n <= 64 ? lo : static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(n)));
    int32_t *hib = n <= 64 ? hi : static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(n)));
    int rc;
    if (!lob || !hib) {
        // Empties the array here too, so running out of memory leaves the same state as a failure
        // inside redimArray.
        kxb::redimArray(a, 0, nullptr, nullptr);
        rc = KX_ERR_ARRAY_OUT_OF_MEMORY;
    } else {
        va_list ap;
        va_start(ap, n);
        for (int j = 0; j < n; ++j) {
            lob[j] = va_arg(ap, int);
            hib[j] = va_arg(ap, int);
        }
        va_end(ap);
        rc = kxb::redimArray(a, n, lob, hib);
    }
    if (lob != lo) std::free(lob);
    if (hib != hi) std::free(hib);
    return rc;
}

int kx_NDims(const s_Array *a) { return a->nDim; }

// dim counts from 1 and is clamped, so asking a 2-D array for dimension 5 answers for dimension 2.
// An array with no dimensions gives 0 here and in kx_UBound, so a loop between the two would still
// run once; kx_NDims tells that case apart.
int kx_LBound(const s_Array *a, int dim) {
    if (a->nDim <= 0) return 0;
    if (dim < 1) dim = 1;
    if (dim > a->nDim) dim = a->nDim;
    return a->lower[dim - 1];
}

int kx_UBound(const s_Array *a, int dim) {
    if (a->nDim <= 0) return 0;
    if (dim < 1) dim = 1;
    if (dim > a->nDim) dim = a->nDim;
    return a->upper[dim - 1];
}

void kx_SetArray(s_Array *a, ...) {
    va_list ap;
    va_start(ap, a);
    const size_t off = offsetOf(a, ap);
    // The kind decides the type in which the value is read, and the compiler cannot check it: a
    // REAL or DOUBLE array needs 1.0, since a plain 1 would be passed as an int.
    switch (a->kind) {
    case kx_ARRAY_REAL:
    case kx_ARRAY_DOUBLE:
        static_cast<double *>(a->data)[off] = va_arg(ap, double);
        break;
    case kx_ARRAY_INT:
    case kx_ARRAY_INT2:
        static_cast<int32_t *>(a->data)[off] = va_arg(ap, int);
        break;
    case kx_ARRAY_PTR:
        static_cast<void **>(a->data)[off] = va_arg(ap, void *);
        break;
    default: break;
    }
    va_end(ap);
}

void kx_GetArray(const s_Array *a, ...) {
    va_list ap;
    va_start(ap, a);
    const size_t off = offsetOf(a, ap);
    // The caller's last argument must point to the stored type: a double for REAL as well as
    // DOUBLE, an int32_t for the integer kinds, a void pointer for PTR.
    switch (a->kind) {
    case kx_ARRAY_REAL:
    case kx_ARRAY_DOUBLE:
        *va_arg(ap, double *) = static_cast<const double *>(a->data)[off];
        break;
    case kx_ARRAY_INT:
    case kx_ARRAY_INT2:
        *va_arg(ap, int32_t *) = static_cast<const int32_t *>(a->data)[off];
        break;
    case kx_ARRAY_PTR:
        *va_arg(ap, void **) = static_cast<void *const *>(a->data)[off];
        break;
    default: break;
    }
    va_end(ap);
}

int kx_CopyArray(s_Array *dst, const s_Array *src) {
    // Without this early return, freeing dst below would destroy the source of the copy.
    if (dst == src) return 1;
    // Refused before dst is touched, so differing kinds leave it intact, whereas a failed
    // allocation further down leaves it empty.
    if (dst->kind != src->kind) return 0;
    freeBlock(dst);
    dst->nDim = 0;
    if (src->nDim <= 0) return 1;
    const size_t count = elemCount(src);
    if (!allocBlock(dst, src->nDim, count)) return 0;
    std::memcpy(dst->lower, src->lower, sizeof(int32_t) * size_t(src->nDim));
    std::memcpy(dst->upper, src->upper, sizeof(int32_t) * size_t(src->nDim));
    std::memcpy(dst->data, src->data, count * elemSize(src->kind));
    return 1;
}

// Keeps the bounds of dst and replaces only its elements, matched by position in the block and not
// by index. The number copied comes from src, so dst must hold at least as many elements.
int kx_CopyArrayContents(s_Array *dst, const s_Array *src) {
    if (dst->kind != src->kind || dst->nDim != src->nDim) return 0;
    const size_t n = elemCount(src);
    if (n && dst != src) std::memmove(dst->data, src->data, n * elemSize(src->kind));
    return 1;
}

int kx_ZeroArray(s_Array *a) {
    const size_t n = elemCount(a);
    if (n) std::memset(a->data, 0, n * elemSize(a->kind));
    return 0;
}

int kx_MultiplyArrays(const s_Array *A, const s_Array *B, s_Array *C) {
    if (A->nDim != 2 || B->nDim != 2) return 0;
    // The inner bounds must agree exactly, not just in extent: columns 0..2 of A go with rows 0..2
    // of B, but rows 1..3 are refused. The product takes its row bounds from A and its column
    // bounds from B.
    if (A->lower[1] != B->lower[0] || A->upper[1] != B->upper[0]) return 0;
    // The product is written as doubles into an array that keeps its kind.
    if (C->kind != 1 && C->kind != 2) return 0;
    const int l1 = A->lower[0], u1 = A->upper[0], l2 = A->lower[1], u2 = A->upper[1];
    const int l4 = B->lower[1], u4 = B->upper[1];
    s_Array tmp;
    kx_InitializeArray(&tmp, 1);
    if (kx_Redim(&tmp, 2, l1, u1, l4, u4) != 0) return 0;
    for (int i = l1; i <= u1; ++i)
        for (int j = l4; j <= u4; ++j) {
            double s = 0;
            for (int k = l2; k <= u2; ++k) s += kx::A2(A, i, k) * kx::A2(B, k, j);
            kx::A2(&tmp, i, j) = s;
        }
    // C may alias A or B: build into a temporary and move it in.
    kx_Redim(C, 0);
    // C takes over the block of tmp, which is therefore not freed here; releasing it would leave C
    // pointing at freed memory. C keeps its own kind, which fits because kinds 1 and 2 both hold
    // doubles.
    C->nDim = tmp.nDim;
    C->lower = tmp.lower;
    C->upper = tmp.upper;
    C->data = tmp.data;
    return 1;
}

// Copies as many doubles as the first dimension of src has and returns the number of bytes, so 3
// elements give 24. dst must already have room for them; its bounds are neither read nor changed.
int kx_Copy1FArray(s_Array *dst, const s_Array *src) {
    if (src->nDim < 1) return 0;
    const size_t n = size_t(src->upper[0] - src->lower[0] + 1);
    std::memmove(dst->data, src->data, n * sizeof(double));
    return int(n * sizeof(double));
}

// Returns the index, in the array's own bounds, of the element nearest to x, and through diff the
// signed element minus x. With values 0, 1, 3 at indices 1..3 and x = 2, the differences are -2,
// -1 and 1, so the result is 2 with diff -1. An empty array returns 0 and leaves diff alone.
int kx_FindIn1FArray(const s_Array *a, double x, double *diff) {
    if (a->nDim < 1 || a->upper[0] < a->lower[0]) return 0;
    const double *v = static_cast<const double *>(a->data);
    int best = a->lower[0];
    double bestd = v[0] - x;
    for (int i = a->lower[0] + 1; i <= a->upper[0]; ++i) {
        const double d = v[i - a->lower[0]] - x;
        // The strict comparison lets the lower index win when two elements are equally near.
        if (std::abs(d) < std::abs(bestd)) {
            best = i;
            bestd = d;
        }
    }
    if (diff) *diff = bestd;
    return best;
}

int kx_Dump1Array(const s_Array *a, const char *title, const char *fmt) {
    return dump(a, 1, "%1ARRAY.TXT", title, fmt);
}

int kx_Dump2Array(const s_Array *a, const char *title, const char *fmt) {
    return dump(a, 2, "%2ARRAY.TXT", title, fmt);
}

} // extern "C"
