// Relaxing a control point of a CCurve or XCurve: the point moves towards the
// curve that the other control points give on their own. That curve is built
// as a temporary object from the curve's record with the point left out, and
// cut with the plane through the point normal to the curve (or to an axis).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/point_moves.h"
#include "core/quiet_errors.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/shaping.h"
#include "kxkernel/strutil.h"
#include "kxkernel/vecmath.h"

namespace {

bool isRelaxableCurve(kx_OBJ c) {
    const int t = c ? kx_GetObjectType(c) : -1;
    return t == KX_TYPE_CCURVE || t == KX_TYPE_XCURVE;
}

// The point's support index among the curve's supports, or -1.
int supportIndex(kx_OBJ curve, kx_OBJ point) {
    const int count = kx_NUnrealSupports(curve);
    for (int k = 0; k < count; ++k)
        if (kxi::unrealSupport(curve, k) == point) return k;
    return -1;
}

// Destroys the temporary curve on every way out.
struct TempObject {
    kx_OBJ obj = nullptr;
    ~TempObject() {
        if (obj) kx_ObjectDestroy(obj);
    }
};

} // namespace

KX_EXTERN_C KXAPI int kx_QualifyForRelax(kx_OBJ *curve, kx_OBJ point) {
    if (!curve || !point || !kxi::isMovablePointType(kx_GetObjectType(point))) return 0;
    kx_OBJ given = *curve;
    if (given && !isRelaxableCurve(given)) return 0;
    int found = 0;
    const int nd = kx_NDependents(point);
    for (int i = 0; i < nd; ++i) {
        kx_OBJ dep = nullptr;
        if (kx_GetObjectDep(point, i, &dep) != 0 || !isRelaxableCurve(dep)) continue;
        const int count = kx_NUnrealSupports(dep);
        const int k = supportIndex(dep, point);
        if (k < 2 || k > count - 2) continue;
        if (!given) {
            *curve = dep;
            ++found;
        } else if (dep == given) {
            ++found;
        }
    }
    return found == 1 ? 1 : 0;
}

KX_EXTERN_C KXAPI int kx_RelaxControlPoint(kx_MODEL model, kx_OBJ curve, kx_OBJ point, double factor,
                                           int axis) {
    if (!model || !point || !isRelaxableCurve(curve)) return 1;
    const int ptype = kx_GetObjectType(point);
    double P[3];
    if (!kxi::isMovablePointType(ptype) || !kx_EvalPoint(point, P)) return 1;
    if (kx_GetObjectType(curve) == KX_TYPE_XCURVE) {
        int32_t a = 0;
        axis = kx_GetObjectInt(curve, 2, &a) == 0 ? a : 0;
    }
    if (axis < 0 || axis > 3) axis = 0;
    double N[3] = {0, 0, 0};
    if (axis) N[axis - 1] = 1.0;

    // The temporary curve: the curve's record under a new name, without the
    // point among its supports.
    const int need = kx_GetObjectSyntax(curve, 0, nullptr);
    if (need <= 0) return 1;
    const char *oldName = kx_GetObjectName(curve);
    const char *pointName = kx_GetObjectName(point);
    char newName[64] = {0};
    if (!oldName || !pointName || !kx_MakeUniqueName(model, "", newName)) return 1;
    if (std::strlen(newName) > std::strlen(oldName))
        kx_Assert("strlen( new_name ) <= strlen( kx_GetObjectName( cv ) )", "relax_point", __LINE__);
    // Room for the record, a longer name in every place and the blanks.
    const size_t size = static_cast<size_t>(need) * 2 + 64;
    std::vector<char> text(size, '\0');
    if (kx_GetObjectSyntax(curve, 0, text.data()) != 0) return 1;
    if (kx_ReplaceWordInLine(text.data(), size, oldName, newName) < 1) return 1;
    if (kx_ReplaceWordInLine(text.data(), size, pointName, " ") != 1)
        kx_Assert("nsubs == 1", "relax_point", __LINE__);
    kxi::QuietObjectErrors quiet;
    TempObject temp;
    temp.obj = kx_CreateObjectFromSyntax(model, text.data(), nullptr);
    if (!temp.obj) {
        kx_Assert("err == ERR_NOERROR", "relax_point", __LINE__);
        return 1;
    }
    // A temporary curve that does not evaluate (another support of the curve
    // fails) is the model's trouble, not the program's: the steps below meet
    // it and answer with their codes.
    kx_ForceValidTable(temp.obj);

    // The nearest place of the point on the given curve starts the cut and,
    // without an axis, gives the cutting plane's normal.
    ImplicitSurface near{};
    near.kind = -1;
    for (int j = 0; j < 3; ++j)
        near.origin[j] = P[j];
    double t = 0.5;
    if (kx_ProxPointOnCurve(curve, &near, 0, 0, 0, &t, nullptr) != 0) {
        if (axis == 0) return 3;
        t = 0.5;
    }
    if (axis == 0) {
        double pt[3], d1[3];
        if (!kx_CurvePtLevel1(curve, t, pt, d1)) return 2;
        const double len = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
        if (!(len > 0.0)) return 2;
        for (int j = 0; j < 3; ++j)
            N[j] = d1[j] / len;
    }

    ImplicitSurface cut{};
    cut.kind = 0;
    for (int j = 0; j < 3; ++j) {
        cut.normal[j] = N[j];
        cut.origin[j] = P[j];
    }
    double Q[3];
    kx_OBJ failed = nullptr;
    const int rc = kx_CurveXCut(temp.obj, &cut, 0.0, &t, Q, &failed);
    if (rc == 1) return 4;
    if (rc == 2) return 5;
    if (rc != 0) return 1;

    double D[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    if (axis) D[axis - 1] = 0.0;
    kx_OBJ s0 = kxi::unrealSupport(point, 0);
    const bool defaultFrame = !s0 || s0 == kx_DEFAULTOBJECT;
    switch (ptype) {
    case KX_TYPE_ABSPOINT:
    case KX_TYPE_RELPOINT: {
        const double d[3] = {factor * D[0], factor * D[1], factor * D[2]};
        if (!kxi::addToReals(point, d, 3)) return 1;
        break;
    }
    case KX_TYPE_FRAMEABSPT:
    case KX_TYPE_FRAMERELPT:
    case KX_TYPE_FRAMEPOINT: {
        if (ptype == KX_TYPE_FRAMEPOINT && !s0) break; // no frame: left alone
        double d[3] = {factor * D[0], factor * D[1], factor * D[2]};
        if (!defaultFrame) {
            double origin[3], axes[9], df[3];
            if (!kx_EvalFrame(s0, origin, axes)) return 1;
            kx_WorldToFrame(d, axes, nullptr, df);
            for (int j = 0; j < 3; ++j)
                d[j] = df[j];
        }
        if (!kxi::addToReals(point, d, 3)) return 1;
        break;
    }
    case KX_TYPE_POLARRELPT:
    case KX_TYPE_POLARPOINT: {
        kx_OBJ frame = ptype == KX_TYPE_POLARPOINT ? s0 : nullptr;
        kx_OBJ base = ptype == KX_TYPE_POLARPOINT ? kxi::unrealSupport(point, 1) : s0;
        double X[3] = {P[0] + factor * D[0], P[1] + factor * D[1], P[2] + factor * D[2]};
        const bool hasBase = base && base != kx_DEFAULTOBJECT;
        double Bp[3] = {0, 0, 0};
        if (hasBase && !kx_EvalPoint(base, Bp)) return 1;
        if (frame && frame != kx_DEFAULTOBJECT) {
            double origin[3], axes[9], tmp[3];
            if (!kx_EvalFrame(frame, origin, axes)) return 1;
            kx_WorldToFrame(X, axes, origin, tmp);
            for (int j = 0; j < 3; ++j)
                X[j] = tmp[j];
            kx_WorldToFrame(Bp, axes, origin, tmp);
            for (int j = 0; j < 3; ++j)
                Bp[j] = tmp[j];
        }
        if (hasBase)
            for (int j = 0; j < 3; ++j)
                X[j] -= Bp[j];
        double lat = 0, lon = 0, len = 0;
        kx_Cartesian2Polar(X, &lat, &lon, &len);
        if (kx_SetObjectReal(point, 0, lat) != 0 || kx_SetObjectReal(point, 1, lon) != 0 ||
            kx_SetObjectReal(point, 2, len) != 0)
            return 1;
        break;
    }
    default:
        return 1;
    }
    return 0;
}
