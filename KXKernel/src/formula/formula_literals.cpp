// The unit dimensions of a Formula's literals by their place in its
// expression. The code is read back into a tree; the dimensions of every
// part that holds a quantity are found bottom-up as the evaluator finds
// them (a literal takes no part), then handed top-down to the parts made of
// literals alone, which take the dimension their place asks for.
#include "formula/formula_literals.h"

#include <cmath>

#include "core/class_records.h"
#include "formula/formula_engine.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/object.h"

namespace {

constexpr s_UnitDimensions kNone{{0, 0, 0, 0}};

struct Node {
    int byte = 0;
    int first = 0; // code slice [first, last]
    int last = 0;
    int kids[3] = {-1, -1, -1};
    int nKids = 0;
    int item = -1;        // an operand's position in the list
    bool literal = false; // made of literals alone
    bool known = false;   // dims found (parts that hold a quantity)
    s_UnitDimensions dims = kNone;
};

struct Walk {
    kx_OBJ formula;
    const uint8_t *code;
    std::vector<Node> nodes;
    std::vector<kxi::LiteralDims> *out;
    std::vector<char> seen;
};


// The dimensions an operand object stands for: its declared ones (a
// Variable's, a Formula's stated ones, L for an LSLength), or what an
// LSObject picks evaluates to. False for an object that is not a number.
bool objectDims(kx_OBJ o, s_UnitDimensions *d) {
    if (!o) return false;
    if (kx_GetRealUnitDimensions(o, d) == 0) return true;
    if (kx_GetObjectType(o) == KX_TYPE_LSOBJECT) {
        s_UnitedReal r{};
        if (!kx_EvalReal(o, &r)) return false;
        *d = r.dims;
        return true;
    }
    return false;
}

// The value of a part of the code (an exponent).
bool sliceValue(const Walk &w, const Node &n, double *v) {
    s_UnitedReal r{};
    if (kx_EvalFormulaCode(w.code + n.first, n.last - n.first + 1, w.formula, &r) != 0) return false;
    *v = r.value;
    return true;
}

// Bottom-up: what the evaluator gives each part holding a quantity.
void findDims(Walk &w, Node &n) {
    if (n.literal) return;
    n.known = false;
    auto kid = [&](int k) -> Node & { return w.nodes[size_t(n.kids[k])]; };
    auto part = [&](int k) -> const s_UnitDimensions * { return kid(k).literal ? nullptr : &kid(k).dims; };
    auto kidKnown = [&](int k) { return kid(k).literal || kid(k).known; };
    if (n.item >= 0) { // an object
        n.known = objectDims(w.formula->sups.items[n.item].value.obj, &n.dims);
        return;
    }
    switch (n.byte) {
    case KXFC_ADD:
    case KXFC_SUB:
    case KXFC_MUL:
    case KXFC_DIV:
        n.known = kidKnown(0) && kidKnown(1) && kx_CombineUnitDimensions(n.byte, part(0), part(1), &n.dims) == 0;
        return;
    case KXFC_PLUS:
    case KXFC_MINUS:
    case KXFC_LONE:
        n.known = kid(0).known;
        n.dims = kid(0).dims;
        return;
    case KXFC_POW: {
        if (kid(0).literal || (kid(0).known && kx_IsDimensionless(kid(0).dims))) {
            n.known = true;
            n.dims = kNone;
            return;
        }
        double e = 0;
        n.known = kid(0).known && sliceValue(w, kid(1), &e) &&
                  kx_ScaleUnitDimensions(&kid(0).dims, nullptr, e, &n.dims) == 0;
        return;
    }
    default:
        break;
    }
    const s_FormulaFuncDef *d = kx_FormulaFuncByCode(n.byte);
    if (!d) return;
    n.known = true;
    switch (d->rule) {
    case 0:
        kx_MakeUnitDimension(KXUD_L, d->resultLengthPower, &n.dims);
        break;
    case 2:
        n.known = kidKnown(0);
        n.dims = kid(0).literal ? kNone : kid(0).dims;
        break;
    case 3:
        n.known = kidKnown(0) &&
                  (kid(0).literal || kx_ScaleUnitDimensions(&kid(0).dims, nullptr, 0.5, &n.dims) == 0);
        if (kid(0).literal) n.dims = kNone;
        break;
    case 4:
        n.known = n.nKids > 1 && kidKnown(1);
        n.dims = n.nKids > 1 && !kid(1).literal ? kid(1).dims : kNone;
        break;
    default:
        n.dims = kNone;
        break;
    }
}

int give(Walk &w, int index, const s_UnitDimensions *want);

// Each argument of a call: a pure number, or the dimension the arguments
// share (taken from those that hold a quantity, else from the place of the
// call).
int giveArgs(Walk &w, const Node &n, const s_UnitDimensions *want) {
    const s_FormulaFuncDef *d = kx_FormulaFuncByCode(n.byte);
    if (!d) return KX_ERR_PROGRAM_MATH;
    const s_UnitDimensions *shared = nullptr;
    const int from = d->rule == 4 ? 1 : 0;
    if (d->rule == 1 || d->rule == 2 || d->rule == 4)
        for (int k = from; k < n.nKids; ++k) {
            const Node &a = w.nodes[size_t(n.kids[k])];
            if (d->args[k].kind == KXFK_REAL && !a.literal) {
                if (!a.known) return KX_ERR_WRONG_UNITS_FOR_USAGE;
                shared = &a.dims;
                break;
            }
        }
    s_UnitDimensions twice = kNone;
    for (int k = 0; k < n.nKids; ++k) {
        const s_UnitDimensions *to = &kNone;
        switch (d->rule) {
        case 1:
            to = shared ? shared : &kNone;
            break;
        case 2:
            to = shared ? shared : want;
            break;
        case 3: // SQRT: the argument has twice the powers of the result
            if (!want) return KX_ERR_WRONG_UNITS_FOR_USAGE;
            for (int i = 0; i < 4; ++i) twice.power[i] = int8_t(2 * want->power[i]);
            to = &twice;
            break;
        case 4:
            to = k == 0 ? &kNone : shared ? shared : want;
            break;
        default:
            to = &d->args[k].dims;
            break;
        }
        if (const int rc = give(w, n.kids[k], to)) return rc;
    }
    return 0;
}

// Top-down: the part at index takes the dimension `want` (null: unknown)
// when it is made of literals alone; a part holding a quantity keeps its
// own and hands its literal parts the dimensions their places ask for.
int give(Walk &w, int index, const s_UnitDimensions *want) {
    const Node n = w.nodes[size_t(index)];
    if (n.item >= 0) {
        if (!n.literal) return 0;
        if (!want) return KX_ERR_WRONG_UNITS_FOR_USAGE;
        kxi::LiteralDims &slot = (*w.out)[size_t(n.item)];
        if (w.seen[size_t(n.item)] && !kx_SameUnitDimensions(slot.dims, *want)) return KX_ERR_WRONG_UNITS_FOR_USAGE;
        w.seen[size_t(n.item)] = 1;
        slot.used = true;
        slot.dims = *want;
        return 0;
    }
    if (!n.literal) want = n.known ? &n.dims : nullptr;
    auto kid = [&](int k) -> const Node & { return w.nodes[size_t(n.kids[k])]; };
    auto own = [&](int k) -> const s_UnitDimensions * { return kid(k).known ? &kid(k).dims : nullptr; };
    switch (n.byte) {
    case KXFC_ADD:
    case KXFC_SUB:
        for (int k = 0; k < 2; ++k)
            if (const int rc = give(w, n.kids[k], kid(k).literal ? want : own(k))) return rc;
        return 0;
    case KXFC_MUL:
    case KXFC_DIV:
        if (n.literal) {
            if (const int rc = give(w, n.kids[0], want)) return rc;
            return give(w, n.kids[1], &kNone);
        }
        for (int k = 0; k < 2; ++k)
            if (const int rc = give(w, n.kids[k], kid(k).literal ? &kNone : own(k))) return rc;
        return 0;
    case KXFC_PLUS:
    case KXFC_MINUS:
    case KXFC_LONE:
        return give(w, n.kids[0], kid(0).literal ? want : own(0));
    case KXFC_POW: {
        if (const int rc = give(w, n.kids[1], kid(1).literal ? &kNone : own(1))) return rc;
        if (!kid(0).literal) return give(w, n.kids[0], own(0));
        if (!n.literal || (want && kx_IsDimensionless(*want))) return give(w, n.kids[0], &kNone);
        // A literal base raised to a literal power in a place with a
        // dimension: the base has that dimension divided by the exponent.
        double e = 0;
        if (!want || !sliceValue(w, kid(1), &e) || e == 0.0) return KX_ERR_WRONG_UNITS_FOR_USAGE;
        s_UnitDimensions base = kNone;
        if (kx_ScaleUnitDimensions(want, nullptr, 1.0 / e, &base) != 0) return KX_ERR_WRONG_UNITS_FOR_USAGE;
        return give(w, n.kids[0], &base);
    }
    default:
        return giveArgs(w, n, want);
    }
}

} // namespace

namespace kxi {

int formulaLiteralDims(kx_OBJ formula, std::vector<LiteralDims> &out) {
    out.clear();
    if (!isRealObject(formula) || formula->type != KX_TYPE_FORMULA) return KX_ERR_LIST_SHAPE;
    const RealExt *x = realExt(formula);
    const int nItems = formula->sups.reals + formula->sups.supports;
    out.assign(size_t(nItems > 0 ? nItems : 0), LiteralDims{});
    if (!x->code || x->codeLen == 0) return 0;
    Walk w{formula, x->code, {}, &out, std::vector<char>(out.size(), 0)};
    std::vector<int> stack;
    for (int i = 0; i < x->codeLen; ++i) {
        const int b = x->code[i];
        Node n;
        n.byte = b;
        n.last = i;
        if (b <= KXFC_MAX_OPERAND) {
            if (b >= nItems) return KX_ERR_PROGRAM_MATH;
            n.first = i;
            n.item = b;
            n.literal = formula->sups.items[b].kind == KXRS_LITERAL;
        } else {
            const int k = kxi::operatorArity(b);
            if (k < 1 || k > 3 || int(stack.size()) < k) return KX_ERR_PROGRAM_MATH;
            n.nKids = k;
            n.literal = true;
            for (int j = 0; j < k; ++j) {
                n.kids[j] = stack[stack.size() - size_t(k) + size_t(j)];
                if (!w.nodes[size_t(n.kids[j])].literal) n.literal = false;
            }
            n.first = w.nodes[size_t(n.kids[0])].first;
            stack.resize(stack.size() - size_t(k));
        }
        w.nodes.push_back(n);
        findDims(w, w.nodes.back());
        stack.push_back(int(w.nodes.size()) - 1);
    }
    if (stack.size() != 1) return KX_ERR_PROGRAM_MATH;
    // The whole expression has the formula's stated dimensions.
    const s_UnitDimensions stated = unpackDims(x->statedDims);
    return give(w, stack[0], &stated);
}

} // namespace kxi
