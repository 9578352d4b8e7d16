// Projected, mirrored and rotated curves and surfaces: the image of a base
// object under the affine map p -> O + M (p - O) built from a plane, line
// or point target, or from a rotation axis and an angle. Curve breaks are
// carried over with their points and tangents mapped.
#include <cmath>

#include "derived/surface_derived.h"
#include "eval/curve_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "services/nurb_forms_util.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

// Which kind of target an object is: 'a' plane (a frame is the plane of
// its first two axes), 'l' line, 'p' point, or 0.
char targetLetter(kx_OBJ t) {
    if (!t) return 0;
    if (t == kx_DEFAULTOBJECT) return 'p';
    if (kx_WhichSystemPlane(t)) return 'a';
    if (kx_IsSystemObject(t)) return 0;
    kx_OBJ r = t;
    if (resolveSelection(t, 0, Report::Silent, &r) || !r) return 0;
    const int cls = kx_GetObjectClass(r);
    if (cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME) return 'a';
    if (cls == 1) return 'p';
    if (cls == 2 && kx_GetTypeSubClass(r->type) == 'l') return 'l';
    return 0;
}

void mapPoint(const double O[3], const double M[9], double p[3]) {
    double q[3];
    kx_TransformPt(p, M, O, q);
    for (int c = 0; c < 3; ++c)
        p[c] = q[c];
}

void mapVector(const double M[9], double d[3]) { kx_MultVectByMx(M, d, d); }

// The map of a ProjCurve/ProjSurf, MirrCurve/MirrSurf or RotatCurve/
// RotatSurf with its target: 0, a support error, or the object's code.
int mapOf(kx_OBJ o, int type, kx_OBJ target, double O[3], double M[9]) {
    if (target == kx_INVALIDOBJECT) return supportFailure(o, target);
    int rc;
    switch (type) {
    case KX_TYPE_PROJCURVE:
    case KX_TYPE_PROJSURF:
        rc = kx_ProjectionMatrix(target, O, M);
        break;
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_MIRRSURF:
        rc = kx_MirrorMatrix(target, O, M);
        break;
    case KX_TYPE_ROTATCURVE:
    case KX_TYPE_ROTATSURF: {
        double angle = 0;
        if (int e = readDimensionlessReal(o, 0, &angle)) return e;
        rc = kx_RotationAxisMatrix(target, angle, O, M);
        break;
    }
    default:
        return KX_ERR_PROGRAM_MATH;
    }
    return rc == KX_ERR_SUPPORT_IN_ERROR ? supportFailure(o, target) : rc;
}

} // namespace

extern "C" {

int kx_EvalMirrorTarget(kx_OBJ target, double point[3], double vector[3], char *letter) {
    const char l = targetLetter(target);
    if (letter) *letter = l;
    for (int c = 0; c < 3; ++c)
        point[c] = vector[c] = 0.0;
    switch (l) {
    case 'a':
        return kx_EvalPlane(target, point, vector) ? 0 : KX_ERR_SUPPORT_IN_ERROR;
    case 'l': {
        const int r = kx_EvalLine(target, point, vector);
        if (r == 1) return KX_ERR_SUPPORT_IN_ERROR;
        if (r == 2) return KX_ERR_PROJECTION_AXIS_ZERO;
        return 0;
    }
    case 'p':
        return kx_EvalPoint(target, point) ? 0 : KX_ERR_SUPPORT_IN_ERROR;
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

int kx_ProjectionMatrix(kx_OBJ target, double origin[3], double M[9]) {
    double v[3];
    char l = 0;
    const int rc = kx_EvalMirrorTarget(target, origin, v, &l);
    if (rc) return rc;
    if (l == 'a')
        kx_PlProjMx(v, M);
    else if (l == 'l')
        kx_LnProjMx(v, M);
    else
        kx_ScalingMx(0.0, M);
    return 0;
}

int kx_MirrorMatrix(kx_OBJ target, double origin[3], double M[9]) {
    double v[3];
    char l = 0;
    const int rc = kx_EvalMirrorTarget(target, origin, v, &l);
    if (rc) return rc;
    if (l == 'a')
        kx_PlMirrMx(v, M);
    else if (l == 'l')
        kx_LnMirrMx(v, M);
    else
        kx_ScalingMx(-1.0, M);
    return 0;
}

int kx_RotationAxisMatrix(kx_OBJ axis, double degrees, double origin[3], double M[9]) {
    double end[3], d[3];
    if (!axis || axis == kx_INVALIDOBJECT || !kx_CurvePt(axis, 0.0, origin) || !kx_CurvePt(axis, 1.0, end))
        return KX_ERR_SUPPORT_IN_ERROR;
    for (int c = 0; c < 3; ++c)
        d[c] = end[c] - origin[c];
    // No turn needs no axis; nor does a turn of rounding (a Formula's 1e-15
    // for 0), which moves no point by more than the rounding of its
    // coordinates: below 1e-12 of a radian the turn is none.
    if (!(std::fabs(degrees * kx_DEG2RAD) > 1e-12)) {
        kx_IdentityMx(M);
        return 0;
    }
    // An axis whose ends are apart by the rounding of their coordinates only
    // has no direction, as the line of a projection or a mirror has none.
    double size = 0;
    for (int c = 0; c < 3; ++c)
        size = std::fmax(size, std::fmax(std::fabs(origin[c]), std::fabs(end[c])));
    if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > 1e-12 * size))
        return KX_ERR_ROTATION_AXIS_ZERO;
    if (!kx_RotMx(d, degrees * kx_DEG2RAD, M)) return KX_ERR_ROTATION_AXIS_ZERO;
    return 0;
}

int kx_EvalProjCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    kx_OBJ base = sup(o, 1), target = sup(o, 2);
    if (!kx_Curve(base, params, 0, nd, out)) return finish(o, supportFailure(o, base));
    double O[3], M[9];
    if (int rc = mapOf(o, kx_GetObjectType(o), target, O, M)) return finish(o, rc);
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        for (int d = 0; d <= nd; ++d) {
            double p[3] = {kx::A3(out, i, d, 1), kx::A3(out, i, d, 2), kx::A3(out, i, d, 3)};
            if (d == 0)
                mapPoint(O, M, p);
            else
                mapVector(M, p);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, d, c + 1) = p[c];
        }
    if (evaluating(o)) {
        const int n = kx_NumCurveBreaks(base, -1);
        for (int k = 1; k <= n; ++k) {
            const s_Break *b = kx_GetCurveBreak(base, -1, k);
            if (!b) continue;
            s_Break c;
            kx_CopyBreak(&c, b);
            c.dim = 3;
            mapPoint(O, M, c.value);
            mapVector(M, c.left);
            mapVector(M, c.right);
            kx_AddCvSnBreak(o, &c, 0);
        }
    }
    return 1;
}

int kx_EvalProjMirrRotatSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ base = sup(o, 0), target = sup(o, 1);
    if (base && kx_GetObjectType(base) == KX_TYPE_TRIMSURF)
        return finish(o, KX_ERR_TRIMSURF_AS_SUPPORT);
    if (!kx_Surface(base, U, V, 0, out)) return finish(o, supportFailure(o, base));
    double O[3], M[9];
    if (int rc = mapOf(o, kx_GetObjectType(o), target, O, M)) return finish(o, rc);
    for (int i = U->lower[0]; i <= U->upper[0]; ++i)
        for (int j = V->lower[0]; j <= V->upper[0]; ++j) {
            double p[3] = {kx::A3(out, i, j, 1), kx::A3(out, i, j, 2), kx::A3(out, i, j, 3)};
            mapPoint(O, M, p);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) = p[c];
        }
    return 1;
}

} // extern "C"

namespace kxi::sd {

// The map of an object for its exact NURB form: as mapOf, but a failing
// target only answers its code and leaves the object's error alone.
int exactFormMap(kx_OBJ o, double O[3], double M[9]) {
    const int type = kx_GetObjectType(o);
    const bool curve = type == KX_TYPE_PROJCURVE || type == KX_TYPE_MIRRCURVE || type == KX_TYPE_ROTATCURVE;
    kx_OBJ target = sup(o, curve ? 2 : 1);
    if (!target || target == kx_INVALIDOBJECT) return KX_ERR_SUPPORT_IN_ERROR;
    switch (type) {
    case KX_TYPE_PROJCURVE:
    case KX_TYPE_PROJSURF:
        return kx_ProjectionMatrix(target, O, M);
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_MIRRSURF:
        return kx_MirrorMatrix(target, O, M);
    default: {
        double angle = 0;
        if (int e = readDimensionlessReal(o, 0, &angle)) return e;
        return kx_RotationAxisMatrix(target, angle, O, M);
    }
    }
}

void installTransformed() {
    for (int t : {KX_TYPE_PROJCURVE, KX_TYPE_MIRRCURVE, KX_TYPE_ROTATCURVE, KX_TYPE_PROJSURF,
                  KX_TYPE_MIRRSURF, KX_TYPE_ROTATSURF})
        nf::registerTransformMap(t, exactFormMap);
    for (int t : {KX_TYPE_PROJCURVE, KX_TYPE_MIRRCURVE, KX_TYPE_ROTATCURVE})
        cv::registerCurveEvaluator(t, kx_EvalProjCurve);
    for (int t : {KX_TYPE_PROJSURF, KX_TYPE_MIRRSURF, KX_TYPE_ROTATSURF})
        registerSurfaceEvaluator(t, kx_EvalProjMirrRotatSurf);
}

} // namespace kxi::sd
