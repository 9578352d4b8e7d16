// Model units: the unit table, conversion factors, the conversion of a whole
// model (its lengths scaled, its unit weights rescaled) and the unit labels of
// the report writers.
//
// A model is scaled by the transforms' uniform scaling (every type's rule for
// its lengths, areas and volumes, the tolerance and the stored box with
// them); the transforms are reached through core's table. The conversion
// carries what a scaling does not: the literals of Formulas by the
// dimension of their place in the expression, graphs that drive a length,
// the mass of Variables, and the unit weights.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/kx_internal.h"
#include "core/transform_services.h"
#include "formula/formula_literals.h"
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

// A literal of a Formula and the factor its dimension gives it.
struct LiteralScale {
    kx_OBJ formula;
    int item;
    double factor;
};

// The factor of a quantity of the given dimensions: the length factor to
// the power of its length, the weight factor to that of its mass (time and
// current have no unit of their own in a model).
double dimensionFactor(const s_UnitDimensions &d, double L, double W) {
    double f = 1.0;
    if (d.power[KXUD_L] != 0) f *= std::pow(L, d.power[KXUD_L]);
    if (d.power[KXUD_M] != 0) f *= std::pow(W, d.power[KXUD_M]);
    return f;
}

int formulaLiterals(kx_MODEL model, double L, double W, std::vector<LiteralScale> &out) {
    if (L == 1.0 && W == 1.0) return 0;
    std::vector<kxi::LiteralDims> dims;
    for (kx_OBJ o = model->first; o; o = o->next) {
        // A Formula in a syntax error keeps its text, and its code is not
        // a whole expression: it has nothing to carry.
        if (o->type != KX_TYPE_FORMULA || kx_IsSystemObject(o) || kx_HasSyntaxError(o)) continue;
        const int rc = kxi::formulaLiteralDims(o, dims);
        if (rc == KX_ERR_PROGRAM_MATH) continue;
        if (rc) return rc;
        for (size_t i = 0; i < dims.size(); ++i) {
            if (!dims[i].used) continue;
            const double f = dimensionFactor(dims[i].dims, L, W);
            if (f != 1.0) out.push_back(LiteralScale{o, int(i), f});
        }
    }
    return 0;
}

// A graph in a slot of a traced object (ProcCurve, ProcSnake, ProcCvSurf)
// gives its values to the moving object's real of that slot, so they carry
// that real's dimension: a graph that drives a length is scaled with the
// lengths. Every other use of a graph (a relabel, a multiplier of a radius
// or a curvature, a parameter map) takes its values as they are. A graph
// asked for two different factors (a length in one place, a ratio in
// another) cannot be carried: KX_ERR_WRONG_UNITS_FOR_USAGE, before
// anything changes. A PolyGraph passes its factor on to its components.
struct GraphScale {
    kx_OBJ graph;
    double factor;
};

bool isGraph(kx_OBJ o) { return o && o != kx_DEFAULTOBJECT && kx_GetObjectSubClass(o) == 'h'; }

int graphFactors(kx_MODEL model, double L, std::vector<GraphScale> &out) {
    if (L == 1.0 || !kxi::transformServices().realSizePower) return 0;
    std::unordered_map<kx_OBJ, double> want;
    std::vector<kx_OBJ> order;
    bool conflict = false;
    auto ask = [&](kx_OBJ g, double f) {
        auto [it, fresh] = want.emplace(g, f);
        if (fresh)
            order.push_back(g);
        else if (it->second != f)
            conflict = true;
    };
    for (kx_OBJ o = model->first; o; o = o->next) {
        if (o->type < 0 || o->type == KX_TYPE_POLYGRAPH || kx_IsSystemObject(o)) continue;
        const int n = kx_NUnrealSupports(o);
        int first = n, slot = 0;
        kx_OBJ moving = nullptr;
        if (o->type == KX_TYPE_PROCCURVE || o->type == KX_TYPE_PROCSNAKE) first = 2;
        if (o->type == KX_TYPE_PROCCVSURF) first = 1;
        if (first < n && kx_GetObjectUnrealSup(o, first - 1, &moving) != 0) moving = nullptr;
        for (int k = 0; k < n; ++k) {
            kx_OBJ e = nullptr;
            if (kx_GetObjectUnrealSup(o, k, &e) != 0) continue;
            if (k >= first && (e == nullptr || e == kx_DEFAULTOBJECT || isGraph(e))) {
                const int i = slot++;
                if (!isGraph(e)) continue;
                const int p = moving && moving != kx_DEFAULTOBJECT
                                  ? kxi::transformServices().realSizePower(moving, i) : -1;
                ask(e, p > 0 ? std::pow(L, p) : 1.0);
            } else if (isGraph(e)) {
                ask(e, 1.0);
            }
        }
    }
    // A PolyGraph's components take its factor (a component reached twice
    // with different factors conflicts as above); the list grows as
    // PolyGraphs inside PolyGraphs are reached.
    for (size_t i = 0; i < order.size(); ++i) {
        kx_OBJ g = order[i];
        if (g->type != KX_TYPE_POLYGRAPH) continue;
        const double f = want[g];
        const int n = kx_NUnrealSupports(g);
        for (int k = 0; k < n; ++k) {
            kx_OBJ c = nullptr;
            if (kx_GetObjectUnrealSup(g, k, &c) == 0 && isGraph(c)) ask(c, f);
        }
    }
    if (conflict) return KX_ERR_WRONG_UNITS_FOR_USAGE;
    for (kx_OBJ g : order)
        if (want[g] != 1.0 && g->type == KX_TYPE_BGRAPH) out.push_back(GraphScale{g, want[g]});
    return 0;
}

// The literal values of a graph times its factor.
void scaleGraph(const GraphScale &s) {
    const int n = kx_NRealsAndRealSups(s.graph);
    for (int i = 0; i < n; ++i) {
        double v = 0;
        int32_t code = 0;
        int literal = 0;
        if (kx_GetObjectUnitedReal(s.graph, i, &v, &code, &literal) != 0 || !literal) continue;
        kx_SetObjectReal(s.graph, i, v * s.factor);
    }
}

// The scaling of the model gives a Variable its length factor; a Variable
// with a mass (a weight, a weight per length) also takes the weight factor
// to the power of its mass. An open bound stays open.
void scaleMassOfVariables(kx_MODEL model, double W) {
    if (W == 1.0) return;
    for (kx_OBJ o = model->first; o; o = o->next) {
        if (o->type != KX_TYPE_VARIABLE || kx_IsSystemObject(o)) continue;
        s_UnitDimensions d{};
        if (kx_GetRealUnitDimensions(o, &d) != 0 || d.power[KXUD_M] == 0) continue;
        const double f = std::pow(W, d.power[KXUD_M]);
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            int32_t code = 0;
            int literal = 0;
            if (kx_GetObjectUnitedReal(o, i, &v, &code, &literal) != 0 || !literal) continue;
            if ((i == 1 && v == -DBL_MAX) || (i == 2 && v == DBL_MAX)) continue;
            kx_SetObjectReal(o, i, v * f);
        }
    }
}

} // namespace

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
    if (!model || newCode < 0 || newCode > 8) return KX_ERR_BAD_MODEL_UNITS;
    const int oldCode = kx_GetModelUnits(model);
    double L = 1.0, W = 1.0;
    if (!kx_UnitConversionFactors(oldCode, newCode, &L, &W)) return KX_ERR_BAD_MODEL_UNITS;
    // Every literal of every Formula is weighed before anything changes: a
    // literal without a single dimension leaves the model as it was.
    std::vector<LiteralScale> literals;
    if (const int rc = formulaLiterals(model, L, W, literals)) return rc;
    std::vector<GraphScale> graphs;
    if (const int rc = graphFactors(model, L, graphs)) return rc;
    if (const int rc = kx_SetModelUnits(model, newCode)) return rc;
    if (L != 1.0) {
        const double factors[3] = {L, L, L};
        if (kxi::transformServices().scaleModel) kxi::transformServices().scaleModel(model, factors);
    }
    for (const LiteralScale &s : literals) {
        s_RealSupItem item{};
        if (kx_GetObjectRealSup(s.formula, s.item, &item) != 0 || item.kind != KXRS_LITERAL) continue;
        item.value.real *= s.factor;
        kx_SetObjectItem(s.formula, s.item, &item);
    }
    for (const GraphScale &g : graphs) scaleGraph(g);
    scaleMassOfVariables(model, W);
    kx_ConvertUnitWts(model, L, W);
    // The decimal places follow the length factor, so that a length written
    // to the places is as fine in the new unit as it was in the old one:
    // millimetres at 3 places become metres at 6, metres at 3 millimetres
    // at 0, feet at 3 metres at 4 (one place finer than the factor asks).
    if (L != 1.0 && L > 0) {
        const int shift = int(std::ceil(-std::log10(L) - 1e-6));
        const int places = std::clamp(kx_GetModelPlaces(model) + shift, 0, 15);
        if (places != kx_GetModelPlaces(model)) kx_SetModelPlaces(model, places);
    }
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
