// The block of a kernel array as kx_Redim makes and frees it (from slabs or
// the heap), for sources that free arrays by the thousand without the
// variadic call.
#ifndef KXKERNEL_ARRAY_BLOCKS_H
#define KXKERNEL_ARRAY_BLOCKS_H

#include "kxkernel/array.h"

namespace kxb {

// Frees the array's block as kx_Redim(a, 0) does: nDim 0, no block.
void releaseArrayBlock(s_Array *a);

} // namespace kxb

#endif
