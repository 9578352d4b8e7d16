// Values of the real objects (Variable, LSLength, LSReal, Formula): their
// class operations, the evaluation of formula code and the accessors of
// their unit dimensions and ranges.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/class_records.h"
#include "core/cycle_guard.h"
#include "core/work_counts.h"
#include "formula/formula_engine.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"

namespace {

constexpr s_UnitDimensions kNoDims{{0, 0, 0, 0}};

// Evaluates an object once per invalidation; true when its state is current.
bool forceValid(kx_OBJ o) { return o && kx_ForceValidTable(o) != 0; }

bool isLSObject(kx_OBJ o) { return o && o->type == KX_TYPE_LSOBJECT && !kx_IsSystemObject(o); }

int selectItem(kx_OBJ o, char letter, kx_OBJ *item);
int resolveLSObject(kx_OBJ *h, char letter);

// The members of the object list an LSObject, LSLength or LSReal selects
// from: every support of an ObjectList (Real objects included), or the
// members of the list that an LSList (or an LSObject) stands for.
int listMembersAt(kx_OBJ o, kx_OBJ list, std::vector<kx_OBJ> *members);

// Nesting of lists, LSLists and LSObjects being resolved; deeper nesting
// than the limit can only be objects that select each other.
int listNesting = 0;

int listMembers(kx_OBJ o, kx_OBJ list, std::vector<kx_OBJ> *members) {
    if (listNesting >= 256) return KX_ERR_SUPPORT_IN_ERROR;
    ++listNesting;
    const int rc = listMembersAt(o, list, members);
    --listNesting;
    return rc;
}

int listMembersAt(kx_OBJ o, kx_OBJ list, std::vector<kx_OBJ> *members) {
    if (isLSObject(list)) {
        if (const int rc = resolveLSObject(&list, 'q')) return rc;
    }
    if (!list || kx_IsSystemObject(list)) return kx_ReportSupportError(o, list);
    if (list->type == KX_TYPE_LSLIST) {
        kx_OBJ selected = nullptr;
        if (const int rc = selectItem(list, 'q', &selected)) return rc;
        return listMembers(o, selected, members);
    }
    if (list->type != KX_TYPE_OBJECTLIST) return KX_ERR_PROGRAM_MATH;
    if (!forceValid(list)) return list->error != 0 ? list->error : kx_ReportSupportError(o, list);
    const int n = kx_NSupports(list);
    for (int i = 0; i < n; ++i) {
        kx_OBJ it = nullptr;
        kx_GetObjectSup(list, i, &it);
        members->push_back(it);
    }
    return 0;
}

// One selection step of an LSObject, LSLength, LSReal or LSList: the member
// whose number is the object's first real rounded to the nearest integer,
// checked against the pattern letter (0 accepts anything; an LSObject
// member passes and is resolved further by the caller).
int selectItem(kx_OBJ o, char letter, kx_OBJ *item) {
    kx_OBJ list = nullptr;
    kx_GetObjectSup(o, 0, &list);
    double x = 0;
    int rc = kx_GetObjectReal(o, 0, &x);
    if (rc != 0) return rc;
    const double n = std::floor(x + 0.5);
    if (!(n > 0.0)) return KX_ERR_LIST_INDEX_NOT_POSITIVE;
    std::vector<kx_OBJ> members;
    if ((rc = listMembers(o, list, &members)) != 0) return rc;
    if (n > double(members.size())) return KX_ERR_LIST_INDEX_PAST_END;
    kx_OBJ it = members[size_t(n) - 1];
    if (!it) return KX_ERR_LIST_INDEX_PAST_END;
    if (letter && !isLSObject(it) && !kx_CanServeAs(it, letter, 0)) return KX_ERR_LIST_SELECTION_WRONG_CLASS;
    *item = it;
    return 0;
}

// Replaces an LSObject by the object it stands for, through any chain of
// LSObjects. On an error the handle is left at the last object reached.
int resolveLSObject(kx_OBJ *h, char letter) {
    // A chain longer than this can only be a cycle of LSObjects.
    for (int steps = 0; isLSObject(*h); ++steps) {
        if (steps > 4096) return KX_ERR_SUPPORT_IN_ERROR;
        kx_OBJ next = nullptr;
        const int rc = selectItem(*h, letter, &next);
        if (rc != 0) return rc;
        *h = next;
    }
    return 0;
}

int evalVariable(kx_OBJ o, s_UnitedReal *out) {
    const s_UnitDimensions D = kxi::unpackDims(kxi::realExt(o)->dims);
    double v[3] = {0, 0, 0};
    for (int n = 0; n < 3; ++n) {
        int32_t d = 0;
        int lit = 0;
        const int rc = kx_GetObjectUnitedReal(o, n, &v[n], &d, &lit);
        if (rc != 0) return rc;
        if (!lit && !kx_SameUnitDimensions(kxi::unpackDims(d), D)) return KX_ERR_SUPPORT_UNITS_WRONG;
    }
    if (v[2] < v[1]) return KX_ERR_VARIABLE_RANGE_INVERTED;
    if (v[0] < v[1]) return KX_ERR_VARIABLE_BELOW_RANGE;
    if (v[0] > v[2]) return KX_ERR_VARIABLE_ABOVE_RANGE;
    out->value = v[0];
    out->dims = D;
    return 0;
}

int evalListReal(kx_OBJ o, s_UnitedReal *out) {
    kx_OBJ item = nullptr;
    const int rc = selectItem(o, 'f', &item);
    if (rc != 0) return rc;
    s_UnitedReal r{};
    if (!kx_EvalReal(item, &r)) return kx_ReportSupportError(o, item);
    const bool fits = o->type == KX_TYPE_LSLENGTH ? kx_IsLengthPower(r.dims, 1) : kx_IsDimensionless(r.dims);
    if (!fits) return KX_ERR_WRONG_UNITS_FOR_USAGE;
    *out = r;
    return 0;
}

int evalFormula(kx_OBJ o, s_UnitedReal *out) {
    kxi::RealExt *x = kxi::realExt(o);
    if (!x->code || x->codeLen == 0) return KX_ERR_PROGRAM_MATH;
    s_UnitedReal r{};
    const int rc = kx_EvalFormulaCode(x->code, x->codeLen, o, &r);
    if (rc != 0) return rc;
    if (!kx_SameUnitDimensions(r.dims, kxi::unpackDims(x->statedDims))) return KX_ERR_FORMULA_UNITS_DIFFER;
    *out = r;
    return 0;
}

int computeByType(kx_OBJ o, s_UnitedReal *out) {
    switch (o->type) {
    case KX_TYPE_VARIABLE:
        return evalVariable(o, out);
    case KX_TYPE_LSLENGTH:
    case KX_TYPE_LSREAL:
        return evalListReal(o, out);
    case KX_TYPE_FORMULA:
        return evalFormula(o, out);
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

// ---------------------------------------------------------------------------
// Class operations of records 1 and 2.

void realInit(kx_OBJ o) {
    kxi::baseInit(o);
    auto *x = kxi::realExt(o);
    if (x) {
        std::free(x->code);
        *x = kxi::RealExt{};
    } else {
        o->ext = new (std::nothrow) kxi::RealExt{};
    }
}

void realFree(kx_OBJ o) {
    if (auto *x = kxi::realExt(o)) {
        std::free(x->code);
        delete x;
        o->ext = nullptr;
    }
    kxi::baseFree(o);
}

void realClear(kx_OBJ o) {
    kxi::baseClear(o);
    auto *x = kxi::realExt(o);
    if (!x) return;
    x->value = 0.0;
    // The unit errors 94 to 96 have the numbers of syntax errors, which
    // invalidation keeps; found by the last evaluation, they go with it.
    if (x->evalError != 0 && o->error == x->evalError) kx_SetObjectError(o, 0);
    x->evalError = 0;
}

int realEvaluate(kx_OBJ o) {
    auto *x = kxi::realExt(o);
    if (!x) return 0;
    s_UnitedReal r{};
    if (!kx_EvalReal(o, &r)) return 0;
    x->value = r.value;
    x->dims = kxi::packDims(r.dims);
    return 1;
}

// ---------------------------------------------------------------------------
// Formula code.

struct Entry {
    bool isRef;
    uint8_t pos;
    bool literal;
    s_UnitedReal value;
};


// A stack entry as an operand: a literal item or a computed value gives a
// value, any other item its object handle.
bool entryOperand(kx_OBJ formula, const Entry &e, s_FormulaOperand *op) {
    *op = s_FormulaOperand{};
    if (!e.isRef) {
        op->value = e.value;
        op->literal = e.literal ? 1 : 0;
        return true;
    }
    const s_RealSupItem &it = formula->sups.items[e.pos];
    if (it.kind == KXRS_LITERAL) {
        op->value = s_UnitedReal{it.value.real, kNoDims};
        op->literal = 1;
    } else {
        // An empty support slot stands for no object at all: not a real.
        op->object = it.value.obj ? it.value.obj : kx_INVALIDOBJECT;
    }
    return true;
}

bool isLiteral(const s_FormulaOperand &op) { return !op.object && op.literal; }

int applyUnary(int b, const s_FormulaOperand &a, s_UnitedReal *r) {
    int rc = kxi::operandValue(a, r);
    if (rc == KX_ERR_FORMULA_OPERAND) rc = b == KXFC_PLUS ? KX_ERR_UNARY_PLUS_OPERAND : KX_ERR_UNARY_MINUS_OPERAND;
    if (rc != 0) return rc;
    if (b == KXFC_MINUS) r->value = -r->value;
    return 0;
}

int applyBinary(int b, const s_FormulaOperand &a, const s_FormulaOperand &c, s_UnitedReal *r) {
    const int notReal = b == KXFC_ADD   ? KX_ERR_PLUS_OPERANDS
                        : b == KXFC_SUB ? KX_ERR_MINUS_OPERANDS
                        : b == KXFC_MUL ? KX_ERR_TIMES_OPERANDS
                                        : KX_ERR_DIVIDE_OPERANDS;
    s_UnitedReal x{}, y{};
    int rc = kxi::operandValue(a, &x);
    if (rc == 0) rc = kxi::operandValue(c, &y);
    if (rc == KX_ERR_FORMULA_OPERAND) rc = notReal;
    if (rc != 0) return rc;
    double v = 0;
    switch (b) {
    case KXFC_ADD:
        v = x.value + y.value;
        break;
    case KXFC_SUB:
        v = x.value - y.value;
        break;
    case KXFC_MUL:
        v = x.value * y.value;
        break;
    default:
        if (y.value == 0.0) return KX_ERR_DIVISION_BY_ZERO;
        v = x.value / y.value;
        break;
    }
    if (!std::isfinite(v)) return KX_ERR_ARITHMETIC_RANGE;
    r->value = v;
    return kx_CombineUnitDimensions(b, isLiteral(a) ? nullptr : &x.dims, isLiteral(c) ? nullptr : &y.dims,
                                    &r->dims);
}

int applyPower(const s_FormulaOperand &a, const s_FormulaOperand &c, s_UnitedReal *r) {
    s_UnitedReal x{}, y{};
    int rc = kxi::operandValue(a, &x);
    if (rc == 0) rc = kxi::operandValue(c, &y);
    if (rc == KX_ERR_FORMULA_OPERAND) rc = KX_ERR_POWER_OPERANDS;
    if (rc != 0) return rc;
    if (x.value == 0.0 && !(y.value >= 0.0)) return KX_ERR_NEGATIVE_POWER_OF_ZERO;
    if (x.value < 0.0) {
        const bool int32 =
            y.value >= -2147483648.0 && y.value <= 2147483647.0 && y.value == std::trunc(y.value);
        if (!int32) return KX_ERR_NON_INTEGRAL_POWER;
    }
    const double v = std::pow(x.value, y.value);
    // Overflow, and underflow below the normal range, are range errors.
    if (!std::isfinite(v) || (v == 0.0 && x.value != 0.0) || (v != 0.0 && std::fabs(v) < DBL_MIN))
        return KX_ERR_POWER_RANGE;
    r->value = v;
    return kx_ScaleUnitDimensions(&x.dims, &y.dims, y.value, &r->dims);
}

} // namespace

namespace kxi {

int operatorArity(int b) {
    switch (b) {
    case KXFC_ADD:
    case KXFC_SUB:
    case KXFC_MUL:
    case KXFC_DIV:
    case KXFC_POW:
        return 2;
    case KXFC_PLUS:
    case KXFC_MINUS:
    case KXFC_LONE:
        return 1;
    default: {
        const s_FormulaFuncDef *d = kx_FormulaFuncByCode(b);
        return d ? d->nArgs : -1;
    }
    }
}

bool isRealObject(kx_OBJ o) {
    return o && o->type >= KX_TYPE_VARIABLE && o->type <= KX_TYPE_FORMULA && o->ext != nullptr;
}

int operandValue(const s_FormulaOperand &op, s_UnitedReal *out) {
    if (!op.object) {
        *out = op.value;
        return 0;
    }
    if (kx_GetObjectClass(op.object) == KX_CLASS_REAL || isLSObject(op.object))
        return kx_EvalReal(op.object, out) ? 0 : KX_ERR_SUPPORT_IN_ERROR;
    return KX_ERR_FORMULA_OPERAND;
}

int evalReal(kx_OBJ o, double *value, int32_t *dims) {
    s_UnitedReal r{};
    if (!kx_EvalReal(o, &r)) return (o && o->error != 0) ? o->error : KX_ERR_SUPPORT_IN_ERROR;
    if (value) *value = r.value;
    if (dims) *dims = packDims(r.dims);
    return 0;
}

void installRealClassOps() {
    for (int rec : {KX_OPS_REAL, KX_OPS_FORMULA}) {
        s_ClassOps *ops = mutableClassOpsRecord(rec);
        if (!ops) continue;
        ops->init = realInit;
        ops->free = realFree;
        ops->clear = realClear;
        ops->evaluate = realEvaluate;
    }
}

} // namespace kxi

extern "C" {

int kx_EvalReal(kx_OBJ obj, s_UnitedReal *out) {
    kx_OBJ o = obj;
    if (!o) return 0;
    if (isLSObject(o)) {
        const int rc = resolveLSObject(&o, 'f');
        if (rc != 0) {
            kx_SetObjectError(o, rc);
            return 0;
        }
    }
    // Only the real classes have a value; any other object has none, and
    // keeps its own error state.
    if (!kxi::isRealObject(o)) return 0;
    kxi::RealExt *x = kxi::realExt(o);
    if (!(o->flags & KXOF_EVALUATING)) {
        if (!forceValid(o)) return 0;
        if (out) *out = s_UnitedReal{x->value, kxi::unpackDims(x->dims)};
        return 1;
    }
    s_UnitedReal r{};
    int rc = 0;
    {
        kxi::CycleGuard guard(o, kxi::CycleChannel::RealValue);
        if (guard.cycle()) return 0; // reached again through its own supports
        rc = computeByType(o, &r);
    }
    if (rc != 0) {
        kx_SetObjectError(o, rc);
        x->evalError = rc;
        return 0;
    }
    if (out) *out = r;
    return 1;
}

int kx_GetRealValue(kx_OBJ obj, double *value) {
    s_UnitedReal r{};
    if (!kx_EvalReal(obj, &r)) return 0;
    if (value) *value = r.value;
    return 1;
}

int kx_CheckRealUnitDimensions(kx_OBJ obj, s_UnitDimensions dims) {
    s_UnitedReal r{};
    return (kx_EvalReal(obj, &r) && kx_SameUnitDimensions(r.dims, dims)) ? 1 : 0;
}

int kx_GetRealUnitDimensions(kx_OBJ obj, s_UnitDimensions *dims) {
    if (!kxi::isRealObject(obj)) return KX_ERR_LIST_SHAPE;
    s_UnitDimensions d = kNoDims;
    switch (obj->type) {
    case KX_TYPE_VARIABLE:
        d = kxi::unpackDims(kxi::realExt(obj)->dims);
        break;
    case KX_TYPE_FORMULA:
        d = kxi::unpackDims(kxi::realExt(obj)->statedDims);
        break;
    case KX_TYPE_LSLENGTH:
        d.power[KXUD_L] = 1;
        break;
    default:
        break;
    }
    if (dims) *dims = d;
    return 0;
}

int kx_SetRealUnitDimensions(kx_OBJ obj, s_UnitDimensions dims) {
    if (!kxi::isRealObject(obj) || (obj->type != KX_TYPE_VARIABLE && obj->type != KX_TYPE_FORMULA))
        return KX_ERR_LIST_SHAPE;
    int32_t &field = obj->type == KX_TYPE_VARIABLE ? kxi::realExt(obj)->dims : kxi::realExt(obj)->statedDims;
    const int32_t packed = kxi::packDims(dims);
    if (field == packed) return 0;
    kxi::undoLogObjectChange(obj, kxi::kUndoContent);
    field = packed;
    // What was computed from the old units no longer holds. A Variable or
    // Formula without dependents (every Variable as a model is read) is
    // cleared as the walk over dependents would clear it: the walk reaches
    // that object alone, clears it and counts one visit (its walk number,
    // kept in the object only to tell visited objects within one walk, is
    // read by no later walk).
    if (obj->deps.count == 0 && !kx_IsSystemObject(obj)) {
        kx_InvalidateObject(obj);
        kxi::countWork(KXW_INVALIDATE_VISITS, 1);
        return 0;
    }
    kx_InvalidateObjectAndDependencies(obj);
    return 0;
}

int kx_GetVariableRange(kx_OBJ obj, double range[2]) {
    double lo = -1.7976931348623157e308, hi = 1.7976931348623157e308;
    int ok = 0;
    if (obj && obj->type == KX_TYPE_VARIABLE) {
        double a = 0, b = 0;
        if (kx_GetObjectReal(obj, 1, &a) == 0 && kx_GetObjectReal(obj, 2, &b) == 0) {
            lo = a;
            hi = b;
            ok = 1;
        }
    }
    if (range) {
        range[0] = lo;
        range[1] = hi;
    }
    return ok;
}

int kx_SetFormulaCode(kx_OBJ formula, const uint8_t *code, int length, s_UnitDimensions stated) {
    if (!kxi::isRealObject(formula) || formula->type != KX_TYPE_FORMULA) return KX_ERR_LIST_SHAPE;
    if (!code || length < 1 || length > KXFC_MAX_LENGTH) return KX_ERR_OUT_OF_RANGE;
    auto *copy = static_cast<uint8_t *>(std::malloc(size_t(length)));
    if (!copy) return KX_ERR_ARRAY_OUT_OF_MEMORY;
    std::memcpy(copy, code, size_t(length));
    kxi::undoLogObjectChange(formula, kxi::kUndoContent);
    kxi::RealExt *x = kxi::realExt(formula);
    std::free(x->code);
    x->code = copy;
    x->codeLen = uint8_t(length);
    x->statedDims = kxi::packDims(stated);
    return 0;
}

int kx_EvalFormulaCode(const uint8_t *code, int length, kx_OBJ formula, s_UnitedReal *out) {
    if (!code || !formula || length < 1 || length > KXFC_MAX_LENGTH) return KX_ERR_PROGRAM_MATH;
    const int nItems = formula->sups.reals + formula->sups.supports;
    // The work stack never holds more entries than the code has bytes. Short
    // codes, the usual ones, keep it on the machine stack; formulas of
    // formulas evaluate recursively, so each level is kept small.
    Entry small[32];
    std::unique_ptr<Entry[]> large;
    Entry *stack = small;
    if (length > 32) {
        large.reset(new (std::nothrow) Entry[size_t(length)]);
        if (!large) return KX_ERR_ARRAY_OUT_OF_MEMORY;
        stack = large.get();
    }
    int sp = 0;
    for (int i = 0; i < length; ++i) {
        const int b = code[i];
        if (b <= KXFC_MAX_OPERAND) {
            if (b >= nItems) return KX_ERR_PROGRAM_MATH;
            stack[sp++] = Entry{true, uint8_t(b), false, s_UnitedReal{0.0, kNoDims}};
            continue;
        }
        const int n = kxi::operatorArity(b);
        if (n < 1 || n > 3 || sp < n) return KX_ERR_PROGRAM_MATH;
        s_FormulaOperand ops[3];
        bool allLiteral = true;
        for (int k = 0; k < n; ++k) {
            entryOperand(formula, stack[sp - n + k], &ops[k]);
            if (!isLiteral(ops[k])) allLiteral = false;
        }
        sp -= n;
        s_UnitedReal r{0.0, kNoDims};
        int rc = 0;
        if (n == 1 && b <= KXFC_LONE)
            rc = applyUnary(b, ops[0], &r);
        else if (b == KXFC_POW)
            rc = applyPower(ops[0], ops[1], &r);
        else if (b < KXFC_POW)
            rc = applyBinary(b, ops[0], ops[1], &r);
        else
            rc = kx_CallFormulaFunc(b, ops, n, &r);
        if (rc != 0) return rc;
        stack[sp++] = Entry{false, 0, allLiteral, r};
    }
    // A whole expression leaves exactly one computed value.
    if (sp != 1 || stack[0].isRef) return KX_ERR_PROGRAM_MATH;
    if (out) *out = stack[0].value;
    return 0;
}

} // extern "C"
