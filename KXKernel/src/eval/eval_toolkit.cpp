// The shared helpers of the evaluators and geometric services.
#include <cmath>

#include "core/pattern_util.h"
#include "eval/eval_toolkit.h"
#include "formula/formula_engine.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

namespace kxi {

double modelSizeOf(kx_OBJ o) {
    kx_MODEL m = o ? kx_GetObjectModel(o) : nullptr;
    const double s = m ? kx_GetModelSize(m) : 0.0;
    return (s > 0.0 && std::isfinite(s)) ? s : 1.0;
}

bool evaluating(kx_OBJ o) { return o && !kx_IsSystemObject(o) && (o->flags & KXOF_EVALUATING) != 0; }

void errorIfEvaluating(kx_OBJ o, int code) {
    if (evaluating(o)) kx_SetObjectError(o, code);
}

kx_OBJ supportOf(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectUnrealSup(o, n, &s) != 0) return nullptr;
    // A support picked from an object list is read as the object it picks,
    // so that every evaluator meets the same object whether it was given
    // directly or through a pick. A pick that cannot be resolved is kept:
    // evaluating it fails, and the caller reports it as its support error.
    if (s && !kx_IsSystemObject(s) && s->type == KX_TYPE_LSOBJECT) {
        kx_OBJ item = s;
        if (kx_ResolveLSObject(&item, 0) == 0 && item) return item;
    }
    return s;
}

int readReal(kx_OBJ o, int n, Unit unit, double *value) {
    // A number written in the record has no units to check.
    if (fixedRealLiteral(o, n, value)) return 0;
    double v = 0.0;
    int32_t dims = 0;
    int literal = 0;
    const int rc = kx_GetObjectUnitedReal(o, n, &v, &dims, &literal);
    if (rc != 0) return rc;
    if (!literal) {
        const int power = unit == Unit::None ? 0 : unit == Unit::Length ? 1 : -1;
        if (!kx_IsLengthPower(unpackDims(dims), power)) return KX_ERR_SUPPORT_UNITS_WRONG;
    }
    *value = v;
    return 0;
}

int readRealItem(kx_OBJ o, int index, Unit unit, double *value) {
    double v = 0.0;
    int32_t dims = 0;
    int literal = 0;
    const int rc = kx_GetObjectUnitedRealItem(o, index, &v, &dims, &literal);
    if (rc != 0) return rc;
    if (!literal) {
        const int power = unit == Unit::None ? 0 : unit == Unit::Length ? 1 : -1;
        if (!kx_IsLengthPower(unpackDims(dims), power)) return KX_ERR_SUPPORT_UNITS_WRONG;
    }
    *value = v;
    return 0;
}

int readLengthReal(kx_OBJ o, int n, double *value) { return readReal(o, n, Unit::Length, value); }
int readDimensionlessReal(kx_OBJ o, int n, double *value) { return readReal(o, n, Unit::None, value); }
int readInverseLengthReal(kx_OBJ o, int n, double *value) {
    return readReal(o, n, Unit::InverseLength, value);
}

int readPlainReal(kx_OBJ o, int n, double *value) {
    double v = 0.0;
    int32_t dims = 0;
    int literal = 0;
    const int rc = kx_GetObjectUnitedReal(o, n, &v, &dims, &literal);
    if (rc == 0) *value = v;
    return rc;
}

int intOf(kx_OBJ o, int n) {
    int32_t v = 0;
    return kx_GetObjectInt(o, n, &v) == 0 ? v : 0;
}

int pointOfSupport(kx_OBJ o, kx_OBJ sup, double p[3]) {
    if (sup && kx_EvalPoint(sup, p)) return 0;
    return kx_ReportSupportError(o, sup);
}

int frameOfSupport(kx_OBJ o, kx_OBJ sup, double origin[3], double axes[3][3]) {
    if (sup && kx_EvalFrame(sup, origin, &axes[0][0])) return 0;
    return kx_ReportSupportError(o, sup);
}

int planeOfSupport(kx_OBJ o, kx_OBJ sup, double point[3], double normal[3]) {
    if (sup && kx_EvalPlane(sup, point, normal)) return 0;
    return kx_ReportSupportError(o, sup);
}

int resolveSelection(kx_OBJ original, char letter, Report report, kx_OBJ *out) {
    *out = original;
    // Only an LSObject selects (the system objects have no type).
    if (!original || original->type != KX_TYPE_LSOBJECT) return 0;
    const int rc = kx_ResolveLSObject(out, letter);
    if (rc && original && !kx_IsSystemObject(original)) {
        if (report == Report::Object)
            kx_SetObjectError(original, rc);
        else if (report == Report::WhileEvaluating)
            errorIfEvaluating(original, rc);
    }
    return rc;
}

int resolveOrReport(kx_OBJ original, char letter, kx_OBJ *out) {
    return resolveSelection(original, letter, Report::Object, out);
}

} // namespace kxi
