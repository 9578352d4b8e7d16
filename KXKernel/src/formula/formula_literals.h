// The unit dimensions that the literal numbers of a Formula take in its
// expression, for the callers that rescale a model's numbers by their
// dimension (a change of units).
#ifndef KXKERNEL_FORMULA_LITERALS_H
#define KXKERNEL_FORMULA_LITERALS_H

#include <vector>

#include "kxkernel/formula.h"

namespace kxi {

// One entry per item of the formula's supports-and-reals list.
struct LiteralDims {
    bool used = false; // a literal item the code reads
    s_UnitDimensions dims{{0, 0, 0, 0}};
};

// The dimension of every literal of the formula, by the place it takes in
// the expression: a literal added to, subtracted from or compared with a
// quantity takes that quantity's dimension ({ x + 1 }, x a length: the 1 is
// a length; { ( x + 1 ) ^ 2 }: the 1 is a length and the 2 a pure number);
// a factor, a divisor, an exponent and the argument of a function that wants
// a pure number are pure numbers; an expression of literals alone takes the
// dimension its place asks for, carried by its first factor ({ x + 2 * 3 }:
// 2 a length, 3 a pure number). 0, or KX_ERR_WRONG_UNITS_FOR_USAGE when a
// literal has no single dimension: read at two places that ask for
// different ones, or at a place whose dimension cannot be known (a power of
// a quantity by an exponent that cannot be evaluated, a literal base whose
// power has a dimension its exponent does not divide); KX_ERR_PROGRAM_MATH
// for code that is not a whole expression. `out` gets one entry per item.
int formulaLiteralDims(kx_OBJ formula, std::vector<LiteralDims> &out);

} // namespace kxi

#endif
