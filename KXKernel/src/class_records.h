// Class extensions of the object record: what each class-operations record
// adds to the common head and computes when the object is evaluated. The
// record's initialise operation allocates its extension (tagKX_OBJ::ext) and
// its free operation releases it.
#ifndef KXKERNEL_CLASS_RECORDS_H
#define KXKERNEL_CLASS_RECORDS_H

#include "kx_internal.h"

namespace kxi {

// Records 1 (Variable, LSLength, LSReal) and 2 (Formula).
struct RealExt {
    double value = 0.0;
    int32_t dims = 0;       // four signed bytes: L, M, T, I exponents
    int32_t statedDims = 0; // Formula: the dimensions it was read or created with
    uint8_t *code = nullptr; // Formula: postfix expression code (heap, owned)
    uint8_t codeLen = 0;
};

inline RealExt *realExt(kx_OBJ o) { return static_cast<RealExt *>(o->ext); }

} // namespace kxi

#endif
