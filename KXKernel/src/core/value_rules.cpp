// Per-type value rules: which visibility bits, kinds and integers a type
// accepts, how many items its list may have, how its real list must run, its
// default attached reals and what its unit weight is measured per.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/value_rules.h"

namespace {

bool typeIn(int type, std::initializer_list<const char *> names) {
    const char *name = kx_GetTypeName(type);
    if (!name) return false;
    for (const char *n : names)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

bool typeIs(int type, const char *name) { return typeIn(type, {name}); }

} // namespace

extern "C" {

int kx_IsValidVisibility(int type, int vis) {
    const int cls = kx_GetTypeClass(type);
    unsigned mask = 1;
    if (typeIs(type, "WireFrame")) mask = 3;
    else if (cls == 2)
        mask = typeIn(type, {"Arc", "RadiusArc", "BCurve", "CCurve", "FCurve", "MCurve", "XCurve", "NURBCurve",
                             "BFitCurve", "NUBFitCurve", "GeoSnake", "ArcSnake", "BSnake", "CSnake", "FSnake",
                             "NURBSnake", "BFitSnake", "NUBFitSnake"})
                   ? 7
                   : 3;
    else if (cls == 3)
        mask = typeIn(type, {"BSurf", "NURBSurf", "BFitSurf", "NUBFitSurf", "TrimSurf", "ExpdSurf", "LtNURBSurf"}) ? 31
                                                                                                                 : 15;
    else if (cls == 7) mask = typeIs(type, "BSolid") ? 255 : 239;
    else if (cls == 8) mask = 15;
    else if (cls == 14) mask = typeIn(type, {"LtTriMesh", "TriMesh"}) ? 7 : 3;
    const unsigned a = vis < 0 ? 0u - unsigned(vis) : unsigned(vis);
    return (a & ~mask) == 0 ? 1 : 0;
}

int kx_IsValidKind(int type, int k) {
    auto range = [k](int lo, int hi) { return k >= lo && k <= hi; };
    if (typeIn(type, {"SolveSet", "ProxBead", "ProxRing", "ProxMagnet", "ContourCurv", "TMEdgeSnake", "TMIntSnake"}))
        return range(0, 1);
    if (typeIn(type, {"Relabel", "BGraph", "BCurve", "NURBCurve", "BRelCurve", "BSubCurve", "BSnake", "NURBSnake",
                      "BSubSnake", "TabSnake", "BLoftSurf", "BSurf", "NURBSurf", "BLoftSolid", "BSolid", "LtNURBSurf",
                      "TMBSubSnake"}))
        return k >= 1;
    if (typeIn(type, {"ExpRelabel", "BlendCtr", "Fillet"})) return range(1, 2);
    if (typeIn(type, {"Variable", "Formula", "BlendPoint", "SuperBlend"})) return range(0, 2);
    if (typeIn(type, {"FramePoint", "AbsSeed", "RelSeed"})) return range(0, 7);
    if (typeIn(type, {"PolarPoint", "CompSurf", "BRepSolid", "LtTriMesh", "TriMesh", "TMTrim1", "SurfTriMesh",
                      "CopyTriMesh", "PolyTriMesh"}))
        return k == 0;
    if (typeIn(type, {"XYZBead", "XYZRing", "XYZMagnet", "RadiusArc", "CCurve", "XCurve", "CSnake", "CLoftSurf",
                      "XLoftSurf", "TrimSurf", "TMBSnake", "TMXYZRing"}))
        return range(1, 3);
    if (typeIn(type, {"Arc", "ArcSnake", "ALoftSurf"})) return range(1, 6);
    if (typeIs(type, "Conic")) return range(1, 4);
    if (typeIn(type, {"FCurve", "FSnake", "FLoftSurf"})) return range(1, 5) || range(101, 255);
    if (typeIn(type, {"BFitCurve", "NUBFitCurve", "BFitSnake", "NUBFitSnake", "BFitSurf", "NUBFitSurf"}))
        return range(1, 5);
    if (typeIn(type, {"ExpdCurve", "ExpdSurf"})) return range(-3, -1) || range(1, 3);
    if (typeIs(type, "EdgeSnake")) return range(-4, -1) || range(1, 4);
    if (typeIn(type, {"UVSnake", "DegenSurf"})) return range(-2, -1) || range(1, 2);
    if (typeIn(type, {"BlendSurf2", "Blister"})) return range(0, 15);
    if (typeIs(type, "RBFillet")) return range(0, 3);
    kx_Assert("FALSE", "kxtype", __LINE__);
    return 1;
}

int kx_IsValidInteger(int type, int pos, int v) {
    if (typeIn(type, {"SolveSet", "TabPoint", "TabCurve", "TabSnake", "TabSurf", "TMAbsMagnet"})) return v >= 1;
    if (typeIs(type, "CtrlPoint")) return pos == 1 ? v != 0 : pos == 2;
    if (typeIn(type, {"BreakBead", "BreakRing"})) return pos == 1 ? v >= -1 : (pos == 2 ? v != 0 : 0);
    if (typeIn(type, {"ContourCurv", "Contours", "XContours", "YContours", "ZContours", "CvContours", "NContours"}))
        return 1;
    if (typeIs(type, "SuperBlend")) {
        if (pos == 10 || pos == 12) return v >= 1;
        if (pos == 11 || pos == 13) return v >= 3;
        return 0;
    }
    if (typeIn(type, {"BSurf", "NURBSurf", "BSolid", "LtNURBSurf"})) return v >= 2;
    if (typeIs(type, "TrimSurf")) return v >= 1 && v <= 10000;
    if (typeIs(type, "ExpdSurf")) {
        if (pos == 7 || pos == 8) return v >= 1;
        if (pos == 9) return v >= -1 && v <= 1;
        return 0;
    }
    if (typeIs(type, "CompSurf")) return v >= 1 && v <= 100000;
    if (typeIn(type, {"LtTriMesh", "TriMesh", "TMTrim1", "CopyTriMesh", "PolyTriMesh"})) return v >= 0;
    if (typeIs(type, "SurfTriMesh")) {
        if (pos == 2) return v >= 0;
        if (pos == 3 || pos == 4) return v >= 1;
        if (pos == 5) return v >= 0 && v <= 2;
        return 0;
    }
    if (typeIn(type, {"TMBSnake", "TMBSubSnake"})) return v == 0 || v == 1;
    return 0;
}

int kx_IsLegalNumSupports(int type, int count) {
    const unsigned c = unsigned(count);
    if (typeIs(type, "Relabel")) return c >= 2u && count >= 0 ? 0 : 178;
    if (typeIn(type, {"FCurve", "FSnake", "FLoftSurf"})) return (c >= 3u && c <= 5u) ? 0 : 120;
    if (typeIn(type, {"BlendSurf", "BlendCtr"})) return c == 4u ? 0 : 153;
    if (typeIs(type, "RelSurf")) return (c == 1u || c == 4u) ? 0 : 146;
    if (typeIs(type, "OffsetSurf")) return (c == 1u || c == 4u) ? 0 : 147;
    if (typeIs(type, "SubSurf")) return (c == 2u || c == 4u) ? 0 : 152;
    return 0;
}

int kx_QualifyFloats(int type, const SDAF *reals) {
    const int n = reals ? reals->count : 0;
    const double *v = reals ? reals->data : nullptr;
    if (typeIn(type, {"KnotList", "KnotList2"})) {
        for (int i = 1; i < n; ++i)
            if (v[i] < v[i - 1]) return 144;
        if (n == 0 || !(v[n - 1] - v[0] > 1e-12)) return 142;
        return 0;
    }
    if (typeIs(type, "Relabel")) {
        if (n == 0 || v[0] != 0.0 || v[n - 1] != 1.0) return 342;
        for (int i = 0; i < n; ++i)
            if (v[i] < 0.0 || v[i] > 1.0) return 342;
        return 0;
    }
    int code = 0;
    if (typeIs(type, "PolyGraph")) code = 245;
    else if (typeIs(type, "PolyCurve")) code = 123;
    else if (typeIs(type, "PolySnake")) code = 162;
    else if (typeIs(type, "PolySurf")) code = 176;
    if (!code) return 0;
    // The last value counts as 1 whatever it holds.
    double prev = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = (i == n - 1) ? 1.0 : v[i];
        if (!(x > 0.0)) return code;
        if (i > 0 && !(x > prev)) return code;
        prev = x;
    }
    return 0;
}

int kx_DefaultAttachedReals(int type, int n, s_Array *out) {
    const bool poly = typeIn(type, {"PolyGraph", "PolyCurve", "PolySnake", "PolySurf"});
    const bool blend = typeIs(type, "BlendPoint");
    const bool nurb = typeIn(type, {"NURBCurve", "NURBSnake", "NURBSurf"});
    if (typeIs(type, "LtNURBSurf")) return 1;
    if (!(poly || blend || nurb)) return 0;
    if (n <= 0 || !out) return 1;
    if (kx_Redim(out, 1, 0, n - 1) != 0) return 0;
    double *d = static_cast<double *>(out->data);
    for (int i = 0; i < n; ++i) d[i] = poly ? double(i + 1) / n : blend ? 1.0 / n : 1.0;
    return 1;
}

int kx_HasAttachedReals(int) { return 0; }

int kx_GetTypeUnitWtKind(int type) {
    if (typeIs(type, "CompSurf")) return 2;
    if (typeIs(type, "BRepSolid")) return 3;
    if (kx_GetTypeName(type) == nullptr) return -1;
    switch (kx_GetTypeClass(type)) {
    case 1: return 0;
    case 2:
    case 4: return 1;
    case 3:
    case 14: return 2;
    case 7: return 3;
    default: return -1;
    }
}

} // extern "C"
