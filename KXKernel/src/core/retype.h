// Changing an object's entity type in place (replace.cpp).
#ifndef KXKERNEL_RETYPE_H
#define KXKERNEL_RETYPE_H

#include "kxkernel/kxkernel_core.h"

namespace kxi {

// Changes the type within the object's class-operations record without
// looking at its arguments, for a converter that reshapes them for the new
// pattern right after (kx_SetObjectType refuses arguments the new type
// cannot hold). 0, or KX_ERR_UNKNOWN_ENTITY when refused.
int retypeObject(kx_OBJ obj, int type);

} // namespace kxi

#endif
