// Model units: the unit table, conversion factors, the conversion of a whole
// model (its lengths scaled, its unit weights rescaled) and the unit labels of
// the report writers.
//
// A model is scaled here by the uniform-scaling rules of the types whose
// defining numbers are lengths: point coordinates and offsets, distances,
// plane and contour positions, offsets and radii, tolerance exponents and the
// Variables whose unit has a length dimension. Dimensionless numbers
// (parameters, angles, counts) are left alone; a number supplied by a Real
// support is not written, the support is scaled itself.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/units.h"

namespace {

struct UnitRow {
    const char *length;
    const char *weight;
    double feet;
    double pounds;
};

// Codes 1 to 8; the sizes are the exact constants of the table.
const UnitRow kUnits[9] = {
    {"", "", 0.0, 0.0},
    {"ft", "lb", 1.0, 1.0},
    {"m", "kg", 3.280839895013124, 2.2046226218487757},
    {"ft", "ST", 1.0, 2000.0},
    {"ft", "LT", 1.0, 2240.0},
    {"m", "MT", 3.280839895013124, 2204.622621848776},
    {"in", "lb", 0.08333333333333333, 1.0},
    {"mm", "g", 0.0032808398950131237, 0.002204622621848776},
    {"cm", "g", 0.03280839895013124, 0.002204622621848776},
};

// How a type's literal reals scale under a uniform factor s.
enum class Rule {
    Reals,        // the first `count` reals (all when count is 0) times s
    LogTolerance, // the first real, a base-10 exponent, plus log10(s)
    Inverse,      // the first real divided by s
    Variable,     // value and finite bounds times s to the power of the length dimension
    Index         // one real, at `first`, times s
};

struct ScaleRule {
    Rule rule;
    int count;
    int first;
};

const std::unordered_map<std::string, ScaleRule> &scaleRules() {
    static const std::unordered_map<std::string, ScaleRule> rules = {
        {"AbsPoint", {Rule::Reals, 3, 0}},
        {"RelPoint", {Rule::Reals, 3, 0}},
        {"FrameAbsPt", {Rule::Reals, 3, 0}},
        {"FrameRelPt", {Rule::Reals, 3, 0}},
        {"FramePoint", {Rule::Reals, 3, 0}},
        {"PolarRelPt", {Rule::Index, 1, 2}},
        {"OffsetPt", {Rule::Reals, 1, 0}},
        {"TanPoint", {Rule::Reals, 1, 0}},
        {"ArcLenBead", {Rule::Reals, 1, 0}},
        {"ArcLenRing", {Rule::Reals, 1, 0}},
        {"XYZBead", {Rule::Reals, 1, 0}},
        {"XYZRing", {Rule::Reals, 1, 0}},
        {"TMXYZRing", {Rule::Reals, 1, 0}},
        {"XYZMagnet", {Rule::Reals, 2, 0}},
        {"SolveSet", {Rule::LogTolerance, 1, 0}},
        {"IntBead2", {Rule::LogTolerance, 1, 0}},
        {"BFitCurve", {Rule::LogTolerance, 1, 0}},
        {"NUBFitCurve", {Rule::LogTolerance, 1, 0}},
        {"ContourCurv", {Rule::LogTolerance, 1, 0}},
        {"BFitSurf", {Rule::LogTolerance, 1, 0}},
        {"NUBFitSurf", {Rule::LogTolerance, 1, 0}},
        {"CompSurf", {Rule::LogTolerance, 1, 0}},
        {"BRepSolid", {Rule::LogTolerance, 1, 0}},
        {"PolyTriMesh", {Rule::LogTolerance, 1, 0}},
        {"RadiusArc", {Rule::Reals, 1, 0}},
        {"BlendSurf2", {Rule::Reals, 1, 0}},
        {"RBFillet", {Rule::Reals, 1, 0}},
        {"SuperBlend", {Rule::Reals, 0, 0}},
        {"OffsetSurf", {Rule::Reals, 0, 0}},
        {"OffsetCurv", {Rule::Reals, 2, 0}},
        {"GeoSnake", {Rule::Inverse, 1, 0}},
        {"Contours", {Rule::Reals, 2, 0}},
        {"XContours", {Rule::Reals, 2, 0}},
        {"YContours", {Rule::Reals, 2, 0}},
        {"ZContours", {Rule::Reals, 2, 0}},
        {"XPlane", {Rule::Reals, 1, 0}},
        {"YPlane", {Rule::Reals, 1, 0}},
        {"ZPlane", {Rule::Reals, 1, 0}},
        {"OffsetPlane", {Rule::Reals, 1, 0}},
        {"Variable", {Rule::Variable, 3, 0}},
    };
    return rules;
}

bool literalReal(kx_OBJ o, int n, double *v) {
    int32_t dims = 0;
    int literal = 0;
    return kx_GetObjectUnitedReal(o, n, v, &dims, &literal) == 0 && literal;
}

void store(kx_OBJ o, int n, double v) { kx_SetObjectRealConstant(o, n, std::fabs(v) < 1e-12 ? 0.0 : v); }

bool scaleObject(kx_OBJ o, double s) {
    const char *typeName = kx_GetTypeName(o->type);
    if (!typeName) return false;
    auto it = scaleRules().find(typeName);
    if (it == scaleRules().end()) return false;
    const ScaleRule &r = it->second;
    const int n = kx_NRealsAndRealSups(o);
    double v = 0;
    bool changed = false;
    switch (r.rule) {
    case Rule::Reals: {
        const int count = r.count ? std::min(r.count, n) : n;
        for (int i = 0; i < count; ++i)
            if (literalReal(o, i, &v)) {
                store(o, i, v * s);
                changed = true;
            }
        break;
    }
    case Rule::Index:
        if (r.first < n && literalReal(o, r.first, &v)) {
            store(o, r.first, v * s);
            changed = true;
        }
        break;
    case Rule::LogTolerance:
        if (n > 0 && s > 0 && literalReal(o, 0, &v)) {
            store(o, 0, v + std::log10(s));
            changed = true;
        }
        break;
    case Rule::Inverse:
        if (n > 0 && s > 1e-6 && literalReal(o, 0, &v)) {
            store(o, 0, v / s);
            changed = true;
        }
        break;
    case Rule::Variable: {
        s_UnitDimensions dims{};
        if (kx_GetRealUnitDimensions(o, &dims) != 0 || dims.power[0] == 0) break;
        const double f = std::pow(s, dims.power[0]);
        for (int i = 0; i < std::min(3, n); ++i) {
            if (!literalReal(o, i, &v)) continue;
            if (i > 0 && (v == DBL_MAX || v == -DBL_MAX)) continue; // an open bound stays open
            store(o, i, v * f);
            changed = true;
        }
        break;
    }
    }
    return changed;
}

// Scales every length of the model by s (uniformly), the tolerance and the
// stored box with it.
void scaleModel(kx_MODEL m, double s) {
    if (s == 1.0) return;
    kx_SetModelTolerance(m, 0, kx_GetModelTolerance(m, 0) * std::fabs(s));
    BBox box{};
    kx_GetModelBBox(m, 0, &box);
    bool changed = false;
    for (kx_OBJ o = m->first; o; o = o->next)
        if (scaleObject(o, s)) changed = true;
    if (changed && box.valid) {
        for (int i = 0; i < 3; ++i) {
            double a = box.min[i] * s, b = box.max[i] * s;
            if (a > b) std::swap(a, b);
            box.min[i] = a;
            box.max[i] = b;
        }
        kx_SetModelBBox(m, &box);
    }
}

int dimensionOf(kx_OBJ o) {
    switch (kx_GetObjectClass(o)) {
    case 1:
        return 0;
    case 2:
    case 4:
        return 1;
    case 3:
        return 2;
    case 7:
        return 3;
    default:
        break;
    }
    const char *t = kx_GetTypeName(o->type);
    if (t && std::strcmp(t, "CompSurf") == 0) return 2;
    if (t && std::strcmp(t, "BRepSolid") == 0) return 3;
    // Triangle meshes carry their weight over their area.
    return 2;
}

} // namespace

bool kxi::scaleObjectLengths(kx_OBJ o, double s) { return o && s != 1.0 && scaleObject(o, s); }

extern "C" {

int kx_GetUnitNames(kx_MODEL model, char *lengthText, char *weightText) {
    const int code = model ? kx_GetModelUnits(model) : 0;
    const UnitRow &r = kUnits[(code >= 0 && code <= 8) ? code : 0];
    if (lengthText) std::strcpy(lengthText, r.length);
    if (weightText) std::strcpy(weightText, r.weight);
    return code;
}

int kx_UnitEquivalents(int code, double *feet, double *pounds) {
    if (code < 1 || code > 8) return 0;
    if (feet) *feet = kUnits[code].feet;
    if (pounds) *pounds = kUnits[code].pounds;
    return 1;
}

int kx_UnitConversionFactors(int fromCode, int toCode, double *lengthFactor, double *weightFactor) {
    if (fromCode == 0 || toCode == 0) {
        if (lengthFactor) *lengthFactor = 1.0;
        return 1;
    }
    double f1 = 0, p1 = 0, f2 = 0, p2 = 0;
    if (!kx_UnitEquivalents(fromCode, &f1, &p1) || !kx_UnitEquivalents(toCode, &f2, &p2)) return 0;
    if (lengthFactor) *lengthFactor = f1 / f2;
    if (weightFactor) *weightFactor = p1 / p2;
    return 1;
}

int kx_ConvertUnitWts(kx_MODEL model, double L, double W) {
    if (!model) return 0;
    int count = 0;
    for (kx_OBJ o = model->first; o; o = o->next) {
        if (o->type < 0 || !kx_IsWeightType(o->type) || o->unitWt == 0.0) continue;
        const double f = W / std::pow(L, dimensionOf(o));
        kx_SetObjectUnitWt(o, o->unitWt * f);
        ++count;
    }
    return count;
}

int kx_ConvertModelUnits(kx_MODEL model, int newCode) {
    if (!model) return KX_ERR_BAD_MODEL_UNITS;
    const int oldCode = kx_GetModelUnits(model);
    const int rc = kx_SetModelUnits(model, newCode);
    if (rc) return rc;
    double L = 1.0, W = 1.0;
    if (!kx_UnitConversionFactors(oldCode, newCode, &L, &W)) return KX_ERR_BAD_MODEL_UNITS;
    scaleModel(model, L);
    kx_ConvertUnitWts(model, L, W);
    kx_InvalidateAllObjects(model);
    return 0;
}

int kx_FormatUnitLabel(kx_MODEL model, int lengthFirst, int wpow, int lpow, char *label) {
    label[0] = '\0';
    if (wpow == 0 && lpow == 0) return 0;
    char L[3] = {0}, W[3] = {0};
    if (kx_GetUnitNames(model, L, W) == 0) return 0;
    std::string s;
    // Only the last decimal digit of an exponent is written.
    auto digit = [](int v) { return char('0' + std::abs(v % 10)); };
    if (lengthFirst) {
        if (!(wpow == 1 && lpow > 0)) kx_Assert("wpow == 1 && lpow > 0", "kxunits", __LINE__);
        s = L;
        if (lpow > 1) {
            s += '^';
            s += digit(lpow);
        }
        s += "-";
        s += W;
    } else {
        if (std::abs(lpow) >= 10)
            kx_Assert("abs(lpow) < 10 && ((wpow == 0) || (wpow = 1))", "kxunits", __LINE__);
        if (wpow != 0) {
            s = W;
            if (lpow < 0)
                s += "/";
            else if (lpow > 0)
                s += "-";
        } else if (lpow < 0) {
            s = "1/";
        }
        if (lpow != 0) {
            s += L;
            if (std::abs(lpow) > 1) {
                s += '^';
                s += digit(lpow);
            }
        }
    }
    std::strcpy(label, s.c_str());
    return int(s.size());
}

} // extern "C"
