/* Model units: the unit table (codes KXU_NONE to KXU_CM_G), unit texts, the
 * sizes of the units in feet and pounds, conversion factors between codes,
 * the conversion of a whole model and the rescaling of unit weights. */
#ifndef KXKERNEL_UNITS_H
#define KXKERNEL_UNITS_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* (model, length text out, weight text out; buffers of 3 characters): the texts of the model's code (both
 * empty for code 0); the code */
KXAPI int kx_GetUnitNames(kx_MODEL model, char *lengthText, char *weightText);
/* (code, feet per length unit out, pounds per weight unit out): 1 for codes 1 to 8, else 0 with the outputs
 * untouched */
KXAPI int kx_UnitEquivalents(int code, double *feetPerLengthUnit, double *poundsPerWeightUnit);
/* (from code, to code, length factor out, weight factor out): the factors that take a length and a weight
 * from the first code's units to the second's; with either code 0 the length factor is 1 and the weight
 * factor untouched (result 1); 0 for a code outside the table */
KXAPI int kx_UnitConversionFactors(int fromCode, int toCode, double *lengthFactor, double *weightFactor);
/* (model, new code): gives the model the code and converts its lengths and unit weights; 0, or 57 for a
 * code outside 0 to 8 (the model is left as it was) */
KXAPI int kx_ConvertModelUnits(kx_MODEL model, int newCode);
/* (model, length factor, weight factor): rescales every non-zero unit weight by the weight factor over the
 * length factor to the power of what the weight is spread over; the number of objects changed */
KXAPI int kx_ConvertUnitWts(kx_MODEL model, double lengthFactor, double weightFactor);

KX_END_DECLS

#endif
