/* Reals with unit dimensions: Variables, LSLength, LSReal and Formulas, the
 * compiled formula code with its evaluator and printer, unit-dimension
 * arithmetic and text, and the formula built-in functions.
 *
 * Return conventions: kx_EvalReal and the "1 when" predicates answer 1 or
 * 0; the other int functions return 0 or a kernel error code
 * (error_codes.h); values and unit dimensions come back through "out"
 * parameters. */
#ifndef KXKERNEL_FORMULA_H
#define KXKERNEL_FORMULA_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Unit dimensions: signed exponents of length, mass, time and electric
 * current, in that order. All zero is dimensionless. */
enum { KXUD_L = 0, KXUD_M = 1, KXUD_T = 2, KXUD_I = 3 };

typedef struct s_UnitDimensions {
    int8_t power[4];
} s_UnitDimensions;

/* A value with its unit dimensions. */
typedef struct s_UnitedReal {
    double value;
    s_UnitDimensions dims;
} s_UnitedReal;

/* Formula code bytes: 0..126 operand positions in the formula's supports and
 * reals list, then the operators and the built-in function codes. */
enum {
    KXFC_MAX_OPERAND = 126,
    KXFC_ADD = 127,
    KXFC_PLUS = 128,
    KXFC_SUB = 129,
    KXFC_MINUS = 130,
    KXFC_MUL = 131,
    KXFC_DIV = 132,
    KXFC_POW = 133,
    KXFC_LONE = 134,
    KXFC_FIRST_FUNC = 135,
    KXFC_LAST_FUNC = 168,
    KXFC_MAX_LENGTH = 253
};

/* Real objects. kx_EvalReal returns 1, or 0 with the object's error set. */
KXAPI int kx_EvalReal(kx_OBJ obj, s_UnitedReal *out);
/* (real object, out double): the value through kx_EvalReal; result 1, or 0 with the out-parameter untouched */
KXAPI int kx_GetRealValue(kx_OBJ obj, double *value);
/* (real object, unit dimensions): 1 when kx_EvalReal succeeds and the result's four exponents equal the
 * given ones, else 0 */
KXAPI int kx_CheckRealUnitDimensions(kx_OBJ obj, s_UnitDimensions dims);
/* (real object, out unit dimensions): Variable and Formula: their declared dimensions. LSLength: L^1.
 * LSReal: dimensionless. Result 0, or 4 for any other type. */
KXAPI int kx_GetRealUnitDimensions(kx_OBJ obj, s_UnitDimensions *dims);
/* (real object, unit dimensions): sets the declared dimensions of a Variable or Formula; result 0, or 4 for
 * any other type */
KXAPI int kx_SetRealUnitDimensions(kx_OBJ obj, s_UnitDimensions dims);
/* (object, range out): range[0] the minimum and range[1] the maximum of a Variable; 1, or 0 (range the
 * whole double range) for any other object or unreadable bounds */
KXAPI int kx_GetVariableRange(kx_OBJ obj, double range[2]);

/* Stores a Formula's compiled code (at most 253 bytes, copied) and its
 * stated unit dimensions. 0; 4 when the object is not a Formula; 3 for a
 * missing code or a length outside 1..253; 512 when out of memory. */
KXAPI int kx_SetFormulaCode(kx_OBJ formula, const uint8_t *code, int length, s_UnitDimensions stated);

/* Evaluates formula code against the formula's supports and reals; 0 or an
 * error code. */
KXAPI int kx_EvalFormulaCode(const uint8_t *code, int length, kx_OBJ formula, s_UnitedReal *out);

/* Expression text of formula code. With a null buffer: the text's length + 1.
 * Otherwise writes the text when it fits in size characters (terminator
 * included) and returns 0; when it does not fit, writes an empty text (size
 * > 0) and returns the size needed. -1 for code that cannot be printed. */
/* (code, length, formula or null, buffer out or null, buffer size): writes the expression text of the code;
 * 0 when written, the size needed (terminator included) for a null or too small buffer (then emptied), -1
 * when the code cannot be printed */
KXAPI int kx_PrintFormulaCode(const uint8_t *code, int length, kx_OBJ formula, char *buf, size_t size);

/* Unit-dimension arithmetic. */
/* clears all four exponents, then sets the one at the index. A power whose magnitude is 128 or more is
 * refused (result 0, the vector left dimensionless); success gives 1. */
KXAPI int kx_MakeUnitDimension(int index, int power, s_UnitDimensions *out);
/* The exponent at index 0 to 3 (L, M, T, I); 0 for another index. */
KXAPI int kx_GetUnitDimensionPower(s_UnitDimensions dims, int index);
/* 1 when all four exponents are 0, else 0. */
KXAPI int kx_IsDimensionless(s_UnitDimensions dims);
/* 1 when the dimensions are length to the power n (no mass, time or current), else 0. */
KXAPI int kx_IsLengthPower(s_UnitDimensions dims, int n);
/* 1 when all four exponents are equal. */
KXAPI int kx_SameUnitDimensions(s_UnitDimensions a, s_UnitDimensions b);
/* op is a binary operator code (KXFC_ADD, KXFC_SUB, KXFC_MUL, KXFC_DIV); a
 * null operand takes no part (an all-literal operand). 0, 94, 95 or 96. */
KXAPI int kx_CombineUnitDimensions(int op, const s_UnitDimensions *a, const s_UnitDimensions *b,
                                   s_UnitDimensions *out);
/* Dimensions of x ^ power; exponentDims null for a dimensionless exponent.
 * 0, 325, 323 or 95. */
KXAPI int kx_ScaleUnitDimensions(const s_UnitDimensions *x, const s_UnitDimensions *exponentDims,
                                 double power, s_UnitDimensions *out);
/* Text such as " L^2 M T^-2" (empty when dimensionless). Writes at most size
 * characters including the terminator (nothing with a null buffer) and
 * returns the length of the whole text. */
KXAPI int kx_FormatUnitDimensions(s_UnitDimensions dims, char *buf, size_t size);

/* Built-in functions. */
/* Argument kind masks. */
enum {
    KXFK_REAL = 4,
    KXFK_OBJECT = 8,
    KXFK_POINT = 24,
    KXFK_BEAD = 56,
    KXFK_MAGNET = 88,
    KXFK_RING = 120,
    KXFK_CURVE = 128,
    KXFK_GRAPH = 256,
    KXFK_SURFACE = 512,
    KXFK_SOLID = 1024,
    KXFK_FRAME = 2048
};

/* One operand of a built-in call: an object (object non-null) or a value
 * with its all-literal flag. */
typedef struct s_FormulaOperand {
    kx_OBJ object;
    s_UnitedReal value;
    int32_t literal;
} s_FormulaOperand;

typedef int (*kx_FormulaFuncOp)(const s_FormulaOperand *args, s_UnitedReal *out);

typedef struct s_FormulaArgDesc {
    uint32_t kind;
    s_UnitDimensions dims;
} s_FormulaArgDesc;

typedef struct s_FormulaFuncDef {
    const char *name;
    kx_FormulaFuncOp op;
    s_FormulaArgDesc args[3];
    uint32_t resultKind;
    int8_t resultLengthPower;
    uint8_t nArgs;
    uint8_t code;
    uint8_t rule;
} s_FormulaFuncDef;

typedef struct s_FormulaFuncInfoArg {
    int32_t kindIndex;
    s_UnitDimensions dims;
} s_FormulaFuncInfoArg;

typedef struct s_FormulaFuncInfo {
    const char *name;
    int32_t nArgs;
    s_FormulaFuncInfoArg args[3];
    int32_t resultKindIndex;
    s_UnitDimensions resultDims;
    int32_t rule;
} s_FormulaFuncInfo;

/* 34 */
KXAPI int kx_NFormulaFuncDefs(void);
/* (index, out s_FormulaFuncInfo): describes the built-in at that index of the table in name order (ABS,
 * ANGLE, ARCLEN, AREA, ATN, ATN2, ATN2D, ATND, CENTROID, CLEAR, COS, COSD, DIST, EXP, FRAMEPOS, GRAPH, IF,
 * LOG, LOG10, MAX, MIN, ROUND, SIN, SIND, SQRT, TAN, TAND, TPOS, UPOS, VOLUME, VPOS, XPOS, YPOS, ZPOS);
 * result 0, or 3 when the index is 34 or more (taken unsigned) */
KXAPI int kx_GetFormulaFuncDef(unsigned int index, s_FormulaFuncInfo *info);
/* (name): the descriptor of the built-in of exactly that name (case-sensitive), or null; used by the lexer */
KXAPI const s_FormulaFuncDef *kx_FindFormulaFunc(const char *name);
/* (code): the descriptor with that code, or null */
KXAPI const s_FormulaFuncDef *kx_FormulaFuncByCode(int code);
/* Checks and evaluates one call; nArgs must equal the function's argument
 * count (else 109). 0 or an error code. */
KXAPI int kx_CallFormulaFunc(int code, const s_FormulaOperand *args, int nArgs, s_UnitedReal *out);

KX_END_DECLS

#endif
