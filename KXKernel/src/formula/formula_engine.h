// Internal services of the formula engine shared by its sources: the packed
// unit-dimension code kept in real objects, operand values, and the set-up
// of the real classes' operations.
#ifndef KXKERNEL_FORMULA_ENGINE_H
#define KXKERNEL_FORMULA_ENGINE_H

#include "core/kx_internal.h"
#include "kxkernel/formula.h"

namespace kxi {

// Installs the initialise, free, clear and evaluate operations of the class
// records 1 (Variable, LSLength, LSReal) and 2 (Formula).
void installRealClassOps();

// The 32-bit dimension code of the object records: L in the low byte, then
// M, T and I.
int32_t packDims(const s_UnitDimensions &d);
s_UnitDimensions unpackDims(int32_t code);

// The value of one operand of an operator or built-in: a value operand gives
// its united real; a Real object (or an LSObject standing for one) is
// evaluated (192 when that fails); any other object gives 273.
int operandValue(const s_FormulaOperand &op, s_UnitedReal *out);

// True for the objects whose class extension is a RealExt.
bool isRealObject(kx_OBJ o);

// How many operands a compiled operator or built-in code takes (-1 for a
// code that is neither).
int operatorArity(int code);

} // namespace kxi

#endif
