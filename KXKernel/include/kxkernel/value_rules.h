/* Per-type value rules: visibility bits, kinds, integers, list item counts,
 * real lists, default attached reals and the unit-weight measure.
 *
 * Return conventions: the kx_IsValid* and kx_Has* rules answer 1 or 0; the
 * list checks return 0 or the error code of the failed rule. */
#ifndef KXKERNEL_VALUE_RULES_H
#define KXKERNEL_VALUE_RULES_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* (type number, visibility): 1 when the absolute value of the visibility uses only the bits of the type's
 * mask, else 0 */
KXAPI int kx_IsValidVisibility(int type, int vis);
/* (type number, kind): 1 when the kind is allowed for the type; a type that the table does not list reports
 * the assertion "FALSE" and answers 1 */
KXAPI int kx_IsValidKind(int type, int kind);
/* (type number, position, value): 1 when the value is allowed at that position, else 0. The position is the
 * 1-based number of the integer among the type's integer letters (b, T and i) in pattern order */
KXAPI int kx_IsValidInteger(int type, int position, int value);
/* (type number, item count of the variable-length list): 0, or the error code of the table below */
KXAPI int kx_IsLegalNumSupports(int type, int count);
/* (type number, SDAF of the list's reals): 0, or the error code of the rules below */
KXAPI int kx_QualifyFloats(int type, const SDAF *reals);
/* (type number, item count n, kernel array out): 1 when the type has default reals (the array is filled,
 * below), else 0 */
KXAPI int kx_DefaultAttachedReals(int type, int n, s_Array *out);
/* (type number): always 0 */
KXAPI int kx_HasAttachedReals(int type);
/* (type number): what the unit weight is per: 0 per point, 1 per length, 2 per area, 3 per volume, -1 none */
KXAPI int kx_GetTypeUnitWtKind(int type);

KX_END_DECLS

#endif
