// Per-type value rules: which visibility bits, kinds and integers a type
// accepts, how many items its list may have, how its real list must run, its
// default attached reals and what its unit weight is measured per.
#include <cmath>
#include <initializer_list>

#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/value_rules.h"

namespace {

bool typeIn(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

bool typeIs(int type, int t) { return type == t; }

// Types that attach one real to each support, and what its default is.
enum class AttachedReals { None, Labels, Blend, UnitWeights };

// Both kx_HasAttachedReals and kx_DefaultAttachedReals take their answer from here, so a type
// added to one of these lists changes the two together. LTNurbSurf falls through to None and gets
// its own test in kx_DefaultAttachedReals.
AttachedReals attachedReals(int type) {
    if (typeIn(type, {KX_TYPE_POLYGRAPH, KX_TYPE_POLYCURVE, KX_TYPE_POLYSNAKE, KX_TYPE_POLYSURF}))
        return AttachedReals::Labels;                            // transition parameters (i + 1) / n
    if (type == KX_TYPE_BLENDPOINT) return AttachedReals::Blend; // equal weights 1 / n
    if (typeIn(type, {KX_TYPE_NURBCURVE, KX_TYPE_NURBSNAKE, KX_TYPE_NURBSURF})) // unit weights
        return AttachedReals::UnitWeights;
    return AttachedReals::None;
}

} // namespace

extern "C" {

// Builds the mask of bits the type accepts and passes vis when it sets no bit outside it. A BCurve
// has mask 7, so 5 passes; a curve with mask 3 refuses 4, because 4 & ~3 leaves 4. Zero passes for
// every type, and a type that matches no branch keeps mask 1. In the solid branch 239 is 255
// without bit 16, which is left to BSolid.
int kx_IsValidVisibility(int type, int vis) {
    const int cls = kx_GetTypeClass(type);
    unsigned mask = 1;
    // Tested ahead of the class branches, so a WireFrame gets mask 3 whatever class it reports.
    if (typeIs(type, KX_TYPE_WIREFRAME))
        mask = 3;
    else if (cls == KX_CLASS_CURVE)
        mask = typeIn(type, {KX_TYPE_ARC, KX_TYPE_RADIUSARC, KX_TYPE_BCURVE, KX_TYPE_CCURVE, KX_TYPE_FCURVE,
                             KX_TYPE_MCURVE, KX_TYPE_XCURVE, KX_TYPE_NURBCURVE, KX_TYPE_BFITCURVE,
                             KX_TYPE_NUBFITCURVE, KX_TYPE_GEOSNAKE, KX_TYPE_ARCSNAKE, KX_TYPE_BSNAKE,
                             KX_TYPE_CSNAKE, KX_TYPE_FSNAKE, KX_TYPE_NURBSNAKE, KX_TYPE_BFITSNAKE,
                             KX_TYPE_NUBFITSNAKE})
                   ? 7
                   : 3;
    else if (cls == KX_CLASS_SURFACE)
        mask = typeIn(type, {KX_TYPE_BSURF, KX_TYPE_NURBSURF, KX_TYPE_BFITSURF, KX_TYPE_NUBFITSURF,
                             KX_TYPE_TRIMSURF, KX_TYPE_EXPDSURF, KX_TYPE_LTNURBSURF})
                   ? 31
                   : 15;
    else if (cls == KX_CLASS_SOLID)
        mask = typeIs(type, KX_TYPE_BSOLID) ? 255 : 239;
    else if (cls == KX_CLASS_COMPOSITE)
        mask = 15;
    else if (cls == KX_CLASS_TRIMESH)
        mask = typeIn(type, {KX_TYPE_LTTRIMESH, KX_TYPE_TRIMESH}) ? 7 : 3;
    // A negative value is judged by its magnitude, so -5 is checked as 5. Subtracting in unsigned
    // arithmetic keeps this defined for the lowest int, which has no positive counterpart in int.
    const unsigned a = vis < 0 ? 0u - unsigned(vis) : unsigned(vis);
    return (a & ~mask) == 0 ? 1 : 0;
}

// The first list that holds the type decides, and the later ones are not reached. The accepted
// kinds are a closed range, two ranges with a gap between them, or an open range from 1 upwards.
int kx_IsValidKind(int type, int k) {
    auto range = [k](int lo, int hi) { return k >= lo && k <= hi; };
    if (typeIn(type, {KX_TYPE_SOLVESET, KX_TYPE_PROXBEAD, KX_TYPE_PROXRING, KX_TYPE_PROXMAGNET,
                      KX_TYPE_CONTOURCURV, KX_TYPE_TMEDGESNAKE, KX_TYPE_TMINTSNAKE}))
        return range(0, 1);
    if (typeIn(type, {KX_TYPE_RELABEL, KX_TYPE_BGRAPH, KX_TYPE_BCURVE, KX_TYPE_NURBCURVE, KX_TYPE_BRELCURVE,
                      KX_TYPE_BSUBCURVE, KX_TYPE_BSNAKE, KX_TYPE_NURBSNAKE, KX_TYPE_BSUBSNAKE,
                      KX_TYPE_TABSNAKE, KX_TYPE_BLOFTSURF, KX_TYPE_BSURF, KX_TYPE_NURBSURF,
                      KX_TYPE_BLOFTSOLID, KX_TYPE_BSOLID, KX_TYPE_LTNURBSURF, KX_TYPE_TMBSUBSNAKE}))
        return k >= 1;
    if (typeIn(type, {KX_TYPE_EXPRELABEL, KX_TYPE_BLENDCTR, KX_TYPE_FILLET})) return range(1, 2);
    if (typeIn(type, {KX_TYPE_VARIABLE, KX_TYPE_FORMULA, KX_TYPE_BLENDPOINT, KX_TYPE_SUPERBLEND}))
        return range(0, 2);
    if (typeIn(type, {KX_TYPE_FRAMEPOINT, KX_TYPE_ABSSEED, KX_TYPE_RELSEED})) return range(0, 7);
    if (typeIn(type,
               {KX_TYPE_POLARPOINT, KX_TYPE_COMPSURF, KX_TYPE_BREPSOLID, KX_TYPE_LTTRIMESH, KX_TYPE_TRIMESH,
                KX_TYPE_TMTRIM1, KX_TYPE_SURFTRIMESH, KX_TYPE_COPYTRIMESH, KX_TYPE_POLYTRIMESH}))
        return k == 0;
    if (typeIn(type, {KX_TYPE_XYZBEAD, KX_TYPE_XYZRING, KX_TYPE_XYZMAGNET, KX_TYPE_RADIUSARC, KX_TYPE_CCURVE,
                      KX_TYPE_XCURVE, KX_TYPE_CSNAKE, KX_TYPE_CLOFTSURF, KX_TYPE_XLOFTSURF, KX_TYPE_TMBSNAKE,
                      KX_TYPE_TMXYZRING}))
        return range(1, 3);
    if (typeIn(type, {KX_TYPE_ARC, KX_TYPE_ARCSNAKE, KX_TYPE_ALOFTSURF})) return range(1, 6);
    if (typeIs(type, KX_TYPE_CONIC)) return range(1, 4);
    // Two separate ranges: 5 and 101 pass, while 6 to 100 are refused.
    if (typeIn(type, {KX_TYPE_FCURVE, KX_TYPE_FSNAKE, KX_TYPE_FLOFTSURF}))
        return range(1, 5) || range(101, 255);
    if (typeIn(type, {KX_TYPE_BFITCURVE, KX_TYPE_NUBFITCURVE, KX_TYPE_BFITSNAKE, KX_TYPE_NUBFITSNAKE,
                      KX_TYPE_BFITSURF, KX_TYPE_NUBFITSURF}))
        return range(1, 5);
    // The sign is part of the kind here and in the next two rules, and 0 lies in the gap between
    // the ranges, so it is refused.
    if (typeIn(type, {KX_TYPE_EXPDCURVE, KX_TYPE_EXPDSURF})) return range(-3, -1) || range(1, 3);
    if (typeIs(type, KX_TYPE_EDGESNAKE)) return range(-4, -1) || range(1, 4);
    if (typeIn(type, {KX_TYPE_UVSNAKE, KX_TYPE_DEGENSURF})) return range(-2, -1) || range(1, 2);
    if (typeIn(type, {KX_TYPE_BLENDSURF2, KX_TYPE_BLISTER})) return range(0, 15);
    // A trimmed surface's kind is its boundary-point mode: 0 takes no points
    // between the ends of its snakes (and makes no triangulation), 1 to 3
    // take them by length, by subdivision or by every table row.
    if (typeIn(type, {KX_TYPE_RBFILLET, KX_TYPE_TRIMSURF})) return range(0, 3);
    // Reached by a type that stands in none of the lists above. If kx_Assert returns, the kind is
    // accepted, so a new type with kinds needs its own rule here.
    kx_Assert("FALSE", "kxtype", __LINE__);
    return 1;
}

// pos is the integer's position in the object, and it matters just for the types whose rule tests
// it; the others apply one rule at every position. A type without a rule, or a position its rule
// does not name, gives 0.
int kx_IsValidInteger(int type, int pos, int v) {
    if (typeIn(type, {KX_TYPE_SOLVESET, KX_TYPE_TABPOINT, KX_TYPE_TABCURVE, KX_TYPE_TABSNAKE, KX_TYPE_TABSURF,
                      KX_TYPE_TMABSMAGNET}))
        return v >= 1;
    // Position 1 takes a value of either sign but not 0, position 2 takes whatever it is given,
    // and other positions are refused.
    if (typeIs(type, KX_TYPE_CTRLPOINT)) return pos == 1 ? v != 0 : pos == 2;
    if (typeIn(type, {KX_TYPE_BREAKBEAD, KX_TYPE_BREAKRING}))
        return pos == 1 ? v >= -1 : (pos == 2 ? v != 0 : 0);
    if (typeIn(type, {KX_TYPE_CONTOURCURV, KX_TYPE_CONTOURS, KX_TYPE_XCONTOURS, KX_TYPE_YCONTOURS,
                      KX_TYPE_ZCONTOURS, KX_TYPE_CVCONTOURS, KX_TYPE_NCONTOURS}))
        return 1;
    // The integers come in two pairs, 10 with 11 and 12 with 13; the first of each pair must be at
    // least 1 and the second at least 3.
    if (typeIs(type, KX_TYPE_SUPERBLEND)) {
        if (pos == 10 || pos == 12) return v >= 1;
        if (pos == 11 || pos == 13) return v >= 3;
        return 0;
    }
    if (typeIn(type, {KX_TYPE_BSURF, KX_TYPE_NURBSURF, KX_TYPE_BSOLID, KX_TYPE_LTNURBSURF})) return v >= 2;
    if (typeIs(type, KX_TYPE_TRIMSURF)) return v >= 1 && v <= 10000;
    if (typeIs(type, KX_TYPE_EXPDSURF)) {
        if (pos == 7 || pos == 8) return v >= 1;
        if (pos == 9) return v >= -1 && v <= 1;
        return 0;
    }
    if (typeIs(type, KX_TYPE_COMPSURF)) return v >= 1 && v <= 100000;
    if (typeIn(type, {KX_TYPE_LTTRIMESH, KX_TYPE_TRIMESH, KX_TYPE_TMTRIM1, KX_TYPE_COPYTRIMESH,
                      KX_TYPE_POLYTRIMESH}))
        return v >= 0;
    if (typeIs(type, KX_TYPE_SURFTRIMESH)) {
        if (pos == 2) return v >= 0;
        if (pos == 3 || pos == 4) return v >= 1;
        if (pos == 5) return v >= 0 && v <= 2;
        return 0;
    }
    if (typeIn(type, {KX_TYPE_TMBSNAKE, KX_TYPE_TMBSUBSNAKE})) return v == 0 || v == 1;
    return 0;
}

// Returns 0 for a legal count and an error code otherwise, the opposite sense to the kx_IsValid
// functions above. A type without a rule accepts every count.
int kx_IsLegalNumSupports(int type, int count) {
    // As unsigned, a negative count becomes huge and fails the equality and upper-bound tests
    // below. Relabel has no upper bound, so it needs the extra count >= 0 test.
    const unsigned c = unsigned(count);
    if (typeIs(type, KX_TYPE_RELABEL)) return c >= 2u && count >= 0 ? 0 : KX_ERR_RELABEL_TOO_FEW_ENTRIES;
    if (typeIn(type, {KX_TYPE_FCURVE, KX_TYPE_FSNAKE, KX_TYPE_FLOFTSURF}))
        return (c >= 3u && c <= 5u) ? 0 : KX_ERR_FOIL_CONTROL_POINTS;
    if (typeIn(type, {KX_TYPE_BLENDSURF, KX_TYPE_BLENDCTR}))
        return c == 4u ? 0 : KX_ERR_BLENDSURF_CURVE_COUNT;
    if (typeIs(type, KX_TYPE_RELSURF)) return (c == 1u || c == 4u) ? 0 : KX_ERR_RELSURF_POINT_COUNT;
    if (typeIs(type, KX_TYPE_OFFSETSURF)) return (c == 1u || c == 4u) ? 0 : KX_ERR_OFFSETSURF_OFFSET_COUNT;
    if (typeIs(type, KX_TYPE_SUBSURF)) return (c == 2u || c == 4u) ? 0 : KX_ERR_SUBSURF_SNAKE_COUNT;
    return 0;
}

// Returns 0 when the list is acceptable, else the error code of the first rule broken. A null list
// is treated as an empty one, and types without a rule pass unread.
int kx_QualifyFloats(int type, const SDAF *reals) {
    const int n = reals ? reals->count : 0;
    const double *v = reals ? reals->data : nullptr;
    if (typeIn(type, {KX_TYPE_KNOTLIST, KX_TYPE_KNOTLIST2})) {
        for (int i = 1; i < n; ++i)
            if (v[i] < v[i - 1]) return KX_ERR_KNOTS_DECREASING;
        // Equal neighbours are allowed, but the whole list must span more than 1e-12. The n == 0
        // test must come first, since v may be null then. The negated comparison also turns away a
        // NaN span.
        if (n == 0 || !(v[n - 1] - v[0] > 1e-12)) return KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS;
        return 0;
    }
    // The ends must be exactly 0 and 1 and the values between must stay within them, but their
    // order is not tested: 0, 0.8, 0.3, 1 passes.
    if (typeIs(type, KX_TYPE_RELABEL)) {
        if (n == 0 || v[0] != 0.0 || v[n - 1] != 1.0) return KX_ERR_RELABEL_VALUES;
        for (int i = 0; i < n; ++i)
            if (v[i] < 0.0 || v[i] > 1.0) return KX_ERR_RELABEL_VALUES;
        return 0;
    }
    int code = 0;
    if (typeIs(type, KX_TYPE_POLYGRAPH))
        code = KX_ERR_POLYGRAPH_LABELS;
    else if (typeIs(type, KX_TYPE_POLYCURVE))
        code = KX_ERR_POLYCURVE_LABELS;
    else if (typeIs(type, KX_TYPE_POLYSNAKE))
        code = KX_ERR_POLYSNAKE_LABELS;
    else if (typeIs(type, KX_TYPE_POLYSURF))
        code = KX_ERR_POLYSURF_LABELS;
    if (!code) return 0;
    // The last value counts as 1 whatever it holds.
    double prev = 0.0;
    // Labels must be above 0 and strictly rising. With the last one read as 1, the earlier ones
    // must also stay below 1: 0.25, 0.5, 0.9 passes as 0.25, 0.5, 1, while 0.5, 1, 1 fails at its
    // third value. An empty list passes.
    for (int i = 0; i < n; ++i) {
        const double x = (i == n - 1) ? 1.0 : v[i];
        if (!(x > 0.0)) return code;
        if (i > 0 && !(x > prev)) return code;
        prev = x;
    }
    return 0;
}

// Returns 1 when the type has reals to attach, even if n or out leaves nothing to write, and 0
// when it has none or the resize fails. The array must hold doubles, because its data is written
// through a double pointer.
int kx_DefaultAttachedReals(int type, int n, s_Array *out) {
    const AttachedReals kind = attachedReals(type);
    if (type == KX_TYPE_LTNURBSURF) return 1; // reals of its own groups; nothing to fill
    if (kind == AttachedReals::None) return 0;
    if (n <= 0 || !out) return 1;
    if (kx_Redim(out, 1, 0, n - 1) != 0) return 0;
    double *d = static_cast<double *>(out->data);
    // For n = 4 the labels are 0.25, 0.5, 0.75, 1, the blend weights are 0.25 each and the NURBS
    // weights are 1 each. Labels made this way rise strictly and end at 1, as kx_QualifyFloats
    // requires.
    for (int i = 0; i < n; ++i)
        d[i] = kind == AttachedReals::Labels  ? double(i + 1) / n
               : kind == AttachedReals::Blend ? 1.0 / n
                                              : 1.0;
    return 1;
}

// Answers 0 for LTNurbSurf, although kx_DefaultAttachedReals returns 1 for it, so the two results
// are not interchangeable.
int kx_HasAttachedReals(int type) { return attachedReals(type) != AttachedReals::None ? 1 : 0; }

// The result is the power of length the unit weight is measured per: 0 for a point, 1 along a
// curve, 2 over an area, 3 through a volume, and -1 where there is none.
int kx_GetTypeUnitWtKind(int type) {
    // These two types are settled before the name and class are looked up. dimensionOf in
    // units.cpp gives them the same 2 and 3 when it rescales unit weights, so the two places must
    // be changed together.
    if (typeIs(type, KX_TYPE_COMPSURF)) return 2;
    if (typeIs(type, KX_TYPE_BREPSOLID)) return 3;
    if (kx_GetTypeName(type) == nullptr) return -1;
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_POINT:
        return 0;
    case KX_CLASS_CURVE:
    case KX_CLASS_CONTOURS:
        return 1;
    case KX_CLASS_SURFACE:
    case KX_CLASS_TRIMESH:
        return 2;
    case KX_CLASS_SOLID:
        return 3;
    default: return -1;
    }
}

} // extern "C"
