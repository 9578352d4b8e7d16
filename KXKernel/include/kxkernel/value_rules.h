/* Per-type value rules: visibility bits, kinds, integers, list item counts,
 * real lists, default attached reals and the unit-weight measure. */
#ifndef KXKERNEL_VALUE_RULES_H
#define KXKERNEL_VALUE_RULES_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

KXAPI int kx_IsValidVisibility(int type, int vis);
KXAPI int kx_IsValidKind(int type, int kind);
KXAPI int kx_IsValidInteger(int type, int position, int value);
KXAPI int kx_IsLegalNumSupports(int type, int count);
KXAPI int kx_QualifyFloats(int type, const SDAF *reals);
KXAPI int kx_DefaultAttachedReals(int type, int n, s_Array *out);
KXAPI int kx_HasAttachedReals(int type);
KXAPI int kx_GetTypeUnitWtKind(int type);

KX_END_DECLS

#endif
