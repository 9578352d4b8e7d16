// Frames: an origin and three orthonormal axes (rows x, y, z). Frame3 from
// three points, EulerFrame by intrinsic z-x-z angles and RPYFrame by roll,
// pitch and yaw about a base frame's axes.
#include <cmath>
#include <cstring>

#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

// The first point goes straight into origin, so origin may already be written when a later step
// fails. Supports count from 0 but the errors count points from 1: result 1 concerns supports 0
// and 1.
int threePointFrame(kx_OBJ f, double origin[3], double axes[3][3]) {
    double p1[3], p2[3];
    if (const int rc = pointOfSupport(f, supportOf(f, 0), origin)) return rc;
    if (const int rc = pointOfSupport(f, supportOf(f, 1), p1)) return rc;
    if (const int rc = pointOfSupport(f, supportOf(f, 2), p2)) return rc;
    switch (kx_FrameBy3Pts(origin, p1, p2, &axes[0][0])) {
    case 0:
        return 0;
    case 1:
        return KX_ERR_FRAME3_POINTS_1_2_COINCIDE;
    case 2:
        return KX_ERR_FRAME3_POINTS_1_3_COINCIDE;
    case 3:
        return KX_ERR_FRAME3_POINTS_ON_A_LINE;
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

// Replaces axes by R . axes.
void rotateAxes(const double R[3][3], double axes[3][3]) {
    // A separate result is needed because each new axis is a mix of the three old ones; writing
    // into axes directly would feed turned rows into the next.
    double out[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = R[i][0] * axes[0][j] + R[i][1] * axes[1][j] + R[i][2] * axes[2][j];
    std::memcpy(axes, out, sizeof out);
}

// Rotation rows about one axis (0 x, 1 y, 2 z) by an angle in degrees, in
// the sense that turns the frame's own axes.
void axisRotation(int axis, double degrees, double R[3][3]) {
    // For 90 degrees about z the rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 1), so the new x axis
    // is the old y and the new y is the old x reversed.
    const double a = degrees * kx_DEG2RAD, c = std::cos(a), s = std::sin(a);
    const double X[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    const double Y[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    const double Z[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    std::memcpy(R, axis == 0 ? X : axis == 1 ? Y : Z, sizeof X);
}

// Origin from support `pointSup` and axes from the base frame `frameSup`.
int originAndBase(kx_OBJ f, int pointSup, int frameSup, double origin[3], double axes[3][3]) {
    if (const int rc = pointOfSupport(f, supportOf(f, pointSup), origin)) return rc;
    // The base frame lends its axes only; its origin is read and dropped.
    double baseOrigin[3];
    return frameOfSupport(f, supportOf(f, frameSup), baseOrigin, axes);
}

int eulerFrame(kx_OBJ f, double origin[3], double axes[3][3]) {
    if (const int rc = originAndBase(f, 0, 1, origin, axes)) return rc;
    double a[3];
    for (int k = 0; k < 3; ++k)
        if (const int rc = readDimensionlessReal(f, k, &a[k])) return rc;
    // The axes are z, x, z in turn, and each rotation acts on the axes left by the one before, so
    // the order of the angles matters.
    for (int k = 0; k < 3; ++k) {
        double R[3][3];
        axisRotation(k == 1 ? 0 : 2, a[k], R);
        rotateAxes(R, axes);
    }
    return 0;
}

int rpyFrame(kx_OBJ f, double origin[3], double axes[3][3]) {
    if (const int rc = originAndBase(f, 0, 1, origin, axes)) return rc;
    // Integer 0 is the mirror switch; a frame without one reads as 0 and is not mirrored.
    const bool mirror = intOf(f, 0) > 0;
    for (int k = 0; k < 3; ++k) {
        double a = 0;
        if (const int rc = readPlainReal(f, k, &a)) return rc;
        double R[3][3];
        axisRotation(k, a, R);
        rotateAxes(R, axes);
    }
    // The z axis is reversed after the three rotations, which makes the frame left-handed.
    // Reversing it earlier would change how the later rotations mix the axes.
    if (mirror)
        for (int j = 0; j < 3; ++j)
            axes[2][j] = -axes[2][j];
    return 0;
}

// The evaluator entry used by the frame class's evaluation: the error is
// set on the frame, which is being evaluated.
int frameEntry(kx_OBJ f, double origin[3], double axes[3][3]) {
    // computeFrame answers 0 for success, while this entry answers 1, so the sense is turned here.
    // A cycle is passed on as a failure without setting an error at this point.
    const int rc = computeFrame(f, origin, axes);
    if (rc) {
        if (rc != kCycle) kx_SetObjectError(f, rc);
        return 0;
    }
    return 1;
}

} // namespace

int computeFrame(kx_OBJ f, double origin[3], double axes[3][3]) {
    // The guard lives until the function returns, so it covers the support evaluations below,
    // through which a frame could reach itself again.
    CycleGuard guard(f);
    if (guard.cycle()) return kCycle;
    switch (f->type) {
    case KX_TYPE_FRAME3:
        return threePointFrame(f, origin, axes);
    case KX_TYPE_EULERFRAME:
        return eulerFrame(f, origin, axes);
    case KX_TYPE_RPYFRAME:
        return rpyFrame(f, origin, axes);
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

void installFrameEvaluators() {
    // The loop relies on the frame type ids forming one unbroken run from Frame3 to RPYFrame.
    for (int type = KX_TYPE_FRAME3; type <= KX_TYPE_RPYFRAME; ++type)
        evaluatorsOf(type).frame = frameEntry;
}

} // namespace kxi

using namespace kxi;

extern "C" {

// Returns 1 with the result or 0 with both outputs untouched. The default object gives the
// identity frame at zero, and a point gives identity axes at its location.
int kx_EvalFrame(kx_OBJ obj, double *origin, double *axesOut) {
    static const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!obj) return 0;
    kx_OBJ o = obj;
    int rc = resolveSelection(obj, 'F', Report::WhileEvaluating, &o);
    if (rc) return 0;
    {
        if (o == kx_DEFAULTOBJECT) {
            origin[0] = origin[1] = origin[2] = 0.0;
            std::memcpy(axesOut, id, sizeof id);
            return 1;
        }
        if (kx_IsSystemObject(o)) return 0;
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_POINT) {
            double p[3];
            if (!kx_EvalPoint(o, p)) return 0;
            std::memcpy(origin, p, sizeof p);
            std::memcpy(axesOut, id, sizeof id);
            return 1;
        }
        if (cls != 6) return 0;
        // A frame at rest is served from its stored table. One that is being evaluated is computed
        // directly instead, into locals that are copied out on success.
        if (!(o->flags & KXOF_EVALUATING)) {
            if (!kx_ForceValidTable(o)) return 0;
            const FrameExt *f = frameExt(o);
            std::memcpy(origin, f->origin, sizeof f->origin);
            std::memcpy(axesOut, f->axes, sizeof f->axes);
            return 1;
        }
        double org[3], ax[3][3];
        rc = computeFrame(o, org, ax);
        if (rc == 0) {
            std::memcpy(origin, org, sizeof org);
            std::memcpy(axesOut, ax, sizeof ax);
            return 1;
        }
    }
    if ((o->flags & KXOF_EVALUATING) && rc != kCycle) kx_SetObjectError(o, rc);
    return 0;
}

// The origin goes to out[1..3] and the axes to out[5..7], out[9..11] and out[13..15], so out needs
// 16 entries; 0, 4, 8 and 12 are not written. On failure out is left as it was.
void kx_Frame(kx_OBJ obj, double *out) {
    double origin[3], axes[9];
    if (!kx_EvalFrame(obj, origin, axes)) return;
    for (int c = 0; c < 3; ++c) {
        out[1 + c] = origin[c];
        for (int r = 0; r < 3; ++r)
            out[4 * (r + 1) + 1 + c] = axes[3 * r + c];
    }
}

} // extern "C"
