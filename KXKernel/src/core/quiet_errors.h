// A scope in which object errors are not reported to the host: for objects
// the kernel makes and tries on its own (temporary curves, tuning tries),
// which the user never made and cannot mend.
#pragma once

#include "kxkernel/access.h"

namespace kxi {

struct QuietObjectErrors {
    kx_CallbackFn saved = kx_GetCallback(KXCB_OBJECT_ERROR);
    QuietObjectErrors() { kx_SetCallback(KXCB_OBJECT_ERROR, nullptr); }
    ~QuietObjectErrors() { kx_SetCallback(KXCB_OBJECT_ERROR, saved); }
    QuietObjectErrors(const QuietObjectErrors &) = delete;
    QuietObjectErrors &operator=(const QuietObjectErrors &) = delete;
};

} // namespace kxi
