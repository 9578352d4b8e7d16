// The block of a kernel array as kx_Redim makes and frees it (from slabs or
// the heap), for sources that free arrays by the thousand without the
// variadic call.
#ifndef KXKERNEL_ARRAY_BLOCKS_H
#define KXKERNEL_ARRAY_BLOCKS_H

#include "kxkernel/array.h"

namespace kxb {

// Frees the array's block as kx_Redim(a, 0) does: nDim 0, no block.
void releaseArrayBlock(s_Array *a);

// Gives a the nDim bounds lo[j]..hi[j] with every element zero, as kx_Redim
// does, in the block a already has when that is a slab block large enough
// (no block freed and made); else as kx_Redim. Its result is kx_Redim's.
int reshapeArrayBlock(s_Array *a, int nDim, const int32_t *lo, const int32_t *hi);

// kx_Redim(a, nDim, lo[0], hi[0], lo[1], hi[1], ...) with the bounds in
// arrays, for the kernel's own frequent callers (no argument list to walk);
// the same block, bounds and result.
int redimArray(s_Array *a, int nDim, const int32_t *lo, const int32_t *hi);

} // namespace kxb

#endif
