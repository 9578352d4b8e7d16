// The drag solver. Free points are placed exactly by unprojecting the
// target in the plane through their start parallel to the screen; points
// bound to curves, surfaces and meshes by searching the host's tabulated
// geometry on screen and refining; constrained points by minimising their
// screen distance to the target over their own reals. Trial values are
// evaluated on the object itself and its own values are always put back.
#include "document/drag_solver.h"

#include "document/field_templates.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/minimise.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/predicates.h>
#include <kxkernel/solvers.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/units.h>
#include <kxkernel/vecmath.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
using Mat = std::array<double, 16>;

// Matrices are stored by columns: row r of column c is at c * 4 + r. The product applies b first
// and a second, so Mul(projection, modelView) takes a model point to clip space.
Mat Mul(const Mat &a, const Mat &b) {
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[size_t(k * 4 + rr)] * b[size_t(c * 4 + k)];
            r[size_t(c * 4 + rr)] = s;
        }
    return r;
}

// Returns false and leaves out untouched when a pivot column is all zero.
bool Invert(const Mat &m, Mat &out) {
    // Gauss-Jordan on the 4 x 4 matrix with partial pivoting.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[size_t(c * 4 + r)];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        // The row with the largest entry in the column becomes the pivot row, which avoids a zero
        // pivot where another row can serve and keeps rounding errors small.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (a[p][c] == 0) return false;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[p][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        // The column is cleared above the pivot as well as below, so the right half holds the
        // inverse at the end without back substitution.
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[size_t(c * 4 + r)] = a[r][c + 4];
    return true;
}

// Takes p as a point with fourth coordinate 1 and writes four values. The caller divides by o[3]
// where the matrix can make it differ from 1.
void Apply(const Mat &m, const double *p, double *o) {
    for (int r = 0; r < 4; ++r)
        o[r] = m[size_t(r)] * p[0] + m[size_t(4 + r)] * p[1] + m[size_t(8 + r)] * p[2] + m[size_t(12 + r)];
}

double Dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A support that cannot be fetched comes back as null, which FrameOf and ReferenceOf read as the
// default frame or reference point.
kx_OBJ Sup(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    return kx_GetObjectSup(o, n, &s) == 0 ? s : nullptr;
}

int IntOf(kx_OBJ o, int n) {
    int32_t v = 0;
    kx_GetObjectInt(o, n, &v);
    return v;
}

double RealOf(kx_OBJ o, int n) {
    double v = 0;
    kx_GetObjectReal(o, n, &v);
    return v;
}

// A model without a positive size counts as size 1, so the steps and tolerances scaled from it do
// not become zero.
double ModelSize(kx_OBJ o) {
    const double s = kx_GetModelSize(kx_GetObjectModel(o));
    return s > 0 ? s : 1.0;
}

// Leaves v alone when the snap is off or its increment is not positive; RoundToMultiple divides by
// the increment.
void Snap(double &v, const DragSnaps &s, int which) {
    if (s.on[size_t(which)] && s.inc[size_t(which)] > 0) v = RoundToMultiple(v, s.inc[size_t(which)]);
}

// A frame's origin and axes (rows); the world frame for the default object.
bool FrameOf(kx_OBJ frame, double *origin, double *axes) {
    if (!frame || frame == kx_DEFAULTOBJECT) {
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::fill(origin, origin + 3, 0.0);
        std::copy(id, id + 9, axes);
        return true;
    }
    return kx_EvalFrame(frame, origin, axes) != 0;
}

// The reference point of a frame-relative point: the point when given,
// else the frame's origin.
bool ReferenceOf(kx_OBJ point, const double *frameOrigin, double *ref) {
    if (!point || point == kx_DEFAULTOBJECT) {
        std::copy(frameOrigin, frameOrigin + 3, ref);
        return true;
    }
    return kx_EvalPoint(point, ref) != 0;
}

// The fields the minimisers' objective reads.
struct ObjectiveState {
    kx_OBJ object = nullptr;
    // Points at the caller's matrices, so it holds only while SolveDragTarget is running.
    const ScreenMatrices *m = nullptr;
    double target[3] = {0, 0, 0};
    // The numbers of the reals that a trial changes; the first count entries are in use.
    int index[3] = {0, 1, 2};
    int count = 0;
    // True measures the squared distance in x and y alone, as the Newton steps want it; false
    // measures the plain distance with depth included.
    bool squared2d = false;
};
// Shared by the solvers because the simplex minimiser calls DragObjective with nothing but the
// trial array and a place for the value. SolveDragTarget fills it before a solve and clears it
// afterwards, so one solve has to end before the next begins.
ObjectiveState g_obj;

// Screen distance of the object with its listed reals set to the trial
// values; the object's own values are put back. False when it cannot be
// evaluated.
bool TrialDistance(const double *trial, double &dist) {
    kx_OBJ o = g_obj.object;
    double saved[3];
    for (int i = 0; i < g_obj.count; ++i) {
        saved[i] = RealOf(o, g_obj.index[i]);
        kx_SetObjectReal(o, g_obj.index[i], trial[i]);
    }
    // The reals were written straight into the object, so it is invalidated to make the evaluation
    // below use them.
    kx_InvalidateObject(o);
    double p[3], w[3];
    bool ok = kx_EvalPoint(o, p) != 0 && g_obj.m->Project(p, w);
    if (ok) {
        // dx and dy are in pixels, while depth runs from 0 to 1 between the clipping planes and so
        // weighs little beside them.
        const double dx = w[0] - g_obj.target[0], dy = w[1] - g_obj.target[1], dz = w[2] - g_obj.target[2];
        dist = g_obj.squared2d ? dx * dx + dy * dy : std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // The old reals go back after a failed trial too. The last evaluation is made for its effect
    // on the object; its result is dropped.
    for (int i = 0; i < g_obj.count; ++i)
        kx_SetObjectReal(o, g_obj.index[i], saved[i]);
    kx_InvalidateObject(o);
    kx_EvalPoint(o, p);
    return ok;
}

// Hands a trial from the kernel's array, which counts from 1, to TrialDistance. Returns 0 without
// writing a value when the trial cannot be evaluated.
int DragObjective(s_Array *x, double *value) {
    double trial[3];
    for (int i = 0; i < g_obj.count; ++i)
        trial[i] = kx::A1(x, i + 1);
    double d = 0;
    if (!TrialDistance(trial, d)) return 0;
    *value = d;
    return 1;
}

// The model size in metres (as it is for a model without units): the
// minimiser's objective is a distance on the screen, in pixels, whatever
// the model's units, so the model size that sets its tolerance (and stands
// for a trial that cannot be evaluated) is taken as the size of the metre
// twin of the model; a millimetre model then stops where that twin stops.
double SizeInMetres(kx_OBJ o) {
    double metres = 1.0, weight = 1.0;
    const int code = kx_GetModelUnits(kx_GetObjectModel(o));
    // A failed conversion may have changed the factor, so it is set back to 1. A model of size
    // 2000 with a factor of 0.001 counts as size 2.
    if (code == KXU_M_KG || !kx_UnitConversionFactors(code, KXU_M_KG, &metres, &weight)) metres = 1.0;
    return ModelSize(o) * metres;
}

// One real by the simplex minimiser; false when nothing could be evaluated.
bool MinimizeOneReal(kx_OBJ o, int index, double step, double &value) {
    const double size = SizeInMetres(o);
    kx::ScopedArray x, scales;
    kx_Redim(x.get(), 1, 1, 1);
    kx_Redim(scales.get(), 1, 1, 1);
    kx::A1(x.get(), 1) = RealOf(o, index);
    kx::A1(scales.get(), 1) = step;
    // The solve is narrowed to a single real here. The object, matrices and target must already be
    // in g_obj.
    g_obj.index[0] = index;
    g_obj.count = 1;
    g_obj.squared2d = false;
    int evaluations = 0;
    double best = 0;
    const int rc = kx_Simplex(DragObjective, scales.get(), size * kx_NONDIM_TOL, size, x.get(), &evaluations,
                              &best, nullptr);
    // Only a search that found no point at all fails, and value is then left as it was. With any
    // other code the point reached is taken.
    if (rc == kx_SIMPLEX_NO_POINT) return false;
    value = kx::A1(x.get(), 1);
    return true;
}

// Two reals by Newton steps on a 3 x 3 grid of squared screen distances.
bool MinimizeTwoReals(double b, double *s, double &distance) {
    // Squared distances are smooth at the target, where the plain distance has a kink that would
    // spoil the second differences. The depth is left out.
    g_obj.squared2d = true;
    double f00 = 0;
    // Each round takes nine trials, so the search ends after 90 at the most.
    for (int iter = 0; iter < 10; ++iter) {
        double f[3][3];
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                const double trial[2] = {s[0] + i * b, s[1] + j * b};
                // One grid point that cannot be evaluated ends the search. s may have moved in
                // earlier rounds by then, so it is not to be used after false.
                if (!TrialDistance(trial, f[i + 1][j + 1])) return false;
            }
        f00 = f[1][1];
        kx::ScopedArray A;
        kx_Redim(A.get(), 2, 1, 2, 1, 3);
        // Second differences make up the matrix and the negated slopes the right-hand side. For f
        // = (s - 3)^2 at s = 0 with b = 1 the samples are 16, 9 and 4: the curvature is 2, the
        // right-hand side 6 and the step 3, which lands on the minimum.
        kx::A2(A.get(), 1, 1) = (f[2][1] - 2 * f[1][1] + f[0][1]) / (b * b);
        kx::A2(A.get(), 2, 2) = (f[1][2] - 2 * f[1][1] + f[1][0]) / (b * b);
        // The mixed derivative comes from the four corners of the grid, which lie 2b apart in both
        // directions.
        const double h12 = (f[2][2] + f[0][0] - f[2][0] - f[0][2]) / ((2 * b) * (2 * b));
        kx::A2(A.get(), 1, 2) = h12;
        kx::A2(A.get(), 2, 1) = h12;
        kx::A2(A.get(), 1, 3) = -(f[2][1] - f[0][1]) / (2 * b);
        kx::A2(A.get(), 2, 3) = -(f[1][2] - f[1][0]) / (2 * b);
        // A system that cannot be solved ends the search without failing it; s keeps the place
        // reached so far.
        if (kx_SVDSolveSquare(2, 1, 1e-5, A.get()) != 0) break;
        // The solver leaves the solution in the third column, in place of the right-hand side.
        const double d0 = kx::A2(A.get(), 1, 3), d1 = kx::A2(A.get(), 2, 3);
        s[0] += d0;
        s[1] += d1;
        // A step shorter than a hundredth of the grid spacing is taken as arrival.
        if (d0 * d0 + d1 * d1 < (0.01 * b) * (0.01 * b)) break;
    }
    // f00 belongs to the grid centre before the last step, so the distance is that of the point
    // the step started from.
    distance = f00 > 0 ? std::sqrt(f00) : 0;
    return true;
}

// Sets a real on the object, checks that it evaluates, and puts the old
// value back; false when the trial does not evaluate.
bool TryReal(kx_OBJ o, int index, double value) {
    const double old = RealOf(o, index);
    kx_SetObjectReal(o, index, value);
    kx_InvalidateObject(o);
    const bool ok = kx_ForceValidTable(o) != 0;
    kx_SetObjectReal(o, index, old);
    kx_InvalidateObject(o);
    // The table is built again with the old value, so that the object is left evaluated as it was
    // before the trial.
    kx_ForceValidTable(o);
    return ok;
}

// Reals 0 and 1 tried together, as TryReal.
bool TryReals(kx_OBJ o, double first, double second) {
    const double old[2] = {RealOf(o, 0), RealOf(o, 1)};
    kx_SetObjectReal(o, 0, first);
    kx_SetObjectReal(o, 1, second);
    kx_InvalidateObject(o);
    const bool ok = kx_ForceValidTable(o) != 0;
    kx_SetObjectReal(o, 0, old[0]);
    kx_SetObjectReal(o, 1, old[1]);
    kx_InvalidateObject(o);
    kx_ForceValidTable(o);
    return ok;
}

// Keeps the depth of the target, so the point moves in the plane through it parallel to the
// screen.
int SolveFreePoint(kx_OBJ o, const ScreenMatrices &m, const double *target, const DragSnaps &snaps,
                   DragSolution &out) {
    double P[3];
    if (!m.Unproject(target, P)) return 0;
    // Snaps act on the world location before it is turned into reals. A relative point therefore
    // lands on round coordinates, while its offsets need not be round.
    Snap(P[0], snaps, SNAP_X);
    Snap(P[1], snaps, SNAP_Y);
    Snap(P[2], snaps, SNAP_Z);
    // The current reals go in first, so those that the conversion does not write keep their
    // values.
    for (int k = 0; k < 3; ++k)
        out.reals[k] = RealOf(o, k);
    double loc[3];
    if (!PointRealsFromLocation(o, P, out.reals, loc)) return 0;
    // P itself is the location, because the types sent here can reach it exactly; the loc from the
    // conversion is not needed.
    std::copy(P, P + 3, out.location);
    return 1;
}

// Only finds the reals. SolveDragTarget snaps them afterwards and evaluates the location from the
// snapped values.
int SolveConstrainedFramePoint(kx_OBJ o, int typeInt, const double *target, DragSolution &out) {
    // Each set bit of typeInt holds the real of that number fixed, and the row lists the free
    // ones, with -1 for none. typeInt 5 has bits 0 and 2 set, so row 5 leaves real 1 free.
    static const int freeReals[7][2] = {{0, 1}, {1, 2}, {0, 2}, {2, -1}, {0, 1}, {1, -1}, {0, -1}};
    // With 7 all three reals are fixed and nothing is left to drag; 0 is a free point and goes to
    // SolveFreePoint instead.
    if (typeInt >= 7 || typeInt < 1) return 0;
    const int a = freeReals[typeInt][0], b = freeReals[typeInt][1];
    const double size = ModelSize(o);
    double saved[3];
    for (int k = 0; k < 3; ++k)
        saved[k] = out.reals[k] = RealOf(o, k);
    std::copy(target, target + 3, g_obj.target);
    if (b < 0) {
        double v = 0;
        if (!MinimizeOneReal(o, a, 0.1 * size, v)) return 0;
        out.reals[a] = v;
    } else {
        g_obj.index[0] = a;
        g_obj.index[1] = b;
        g_obj.count = 2;
        double s[2] = {saved[a], saved[b]}, d = 0;
        // The grid spacing follows the model size, so the finite differences keep the same
        // proportion to models of different sizes.
        if (!MinimizeTwoReals(100 * size * kx_NONDIM_TOL, s, d)) return 0;
        out.reals[a] = s[0];
        out.reals[b] = s[1];
    }
    // Reals 0, 1, 2 snap with the X, Y and Z snaps.
    return 1;
}

// Minimises over real 0, rounds the result, and then evaluates the object with the rounded value
// so that the reported location agrees with the real.
int SolveOneReal(kx_OBJ o, int type, const double *target, const DragSnaps &snaps, DragSolution &out) {
    const double size = ModelSize(o);
    std::copy(target, target + 3, g_obj.target);
    const double old = RealOf(o, 0);
    double v = old;
    // The first simplex step is a fixed 0.1 for a tangent magnet and a tenth of the model size for
    // the other types.
    if (!MinimizeOneReal(o, 0, type == KX_TYPE_TANMAGNET ? 0.1 : 0.1 * size, v)) return 0;
    // Only the tangent magnet uses a snap here, that of u, and is rounded to 1e-5 without one. The
    // other types are rounded to the model's decimal places.
    if (type == KX_TYPE_TANMAGNET) {
        if (snaps.on[SNAP_U] && snaps.inc[SNAP_U] > 0)
            v = RoundToMultiple(v, snaps.inc[SNAP_U]);
        else
            v = RoundToMultiple(v, 1e-5);
    } else {
        v = kx_Round(v, kx_GetModelPlaces(kx_GetObjectModel(o)));
    }
    out.reals[0] = v;
    kx_SetObjectReal(o, 0, v);
    kx_InvalidateObject(o);
    double p[3];
    bool ok = kx_EvalPoint(o, p) != 0;
    if (ok) std::copy(p, p + 3, out.location);
    if (ok && type == KX_TYPE_TANMAGNET) {
        kx_OBJ host = nullptr;
        double uv[2];
        if (kx_EvalMagnet(o, &host, uv)) {
            out.location[4] = uv[0];
            out.location[5] = uv[1];
        }
    }
    // The object's own value returns whether or not the evaluation succeeded; the caller gets the
    // new one through out.
    kx_SetObjectReal(o, 0, old);
    kx_InvalidateObject(o);
    kx_EvalPoint(o, p);
    return ok ? 1 : 0;
}

// The reference point and frame axis k (1..3) of an XYZ type: supports 1 (frame) and 2 (point).
bool AxisAndReference(kx_OBJ o, int k, double *axis, double *ref) {
    double origin[3], axes[9];
    if (!FrameOf(Sup(o, 1), origin, axes)) return false;
    if (!ReferenceOf(Sup(o, 2), origin, ref)) return false;
    if (k < 1 || k > 3) {
        kx_Assert("FALSE", "wireview", __LINE__);
        return false;
    }
    // The axes are stored as rows and k counts from 1, so k = 2 copies elements 3 to 5.
    std::copy(axes + 3 * (k - 1), axes + 3 * k, axis);
    return true;
}

// Finds the host parameter nearest to the cursor in three stages: the closest sample on screen, a
// parabola through it and its neighbours, and then Gauss-Newton steps. The parameter is limited
// and snapped, and finally turned into the real that the bead's type stores.
int SolveBead(kx_OBJ o, int type, const ScreenMatrices &m, const double *target, const DragSnaps &snaps,
              DragSolution &out) {
    kx_OBJ host = nullptr;
    double t0 = 0;
    // Only the host is needed from this; t0 is not used, so the search does not depend on where
    // the bead is now.
    if (!kx_EvalBead(o, &host, &t0) || !host) return 0;
    if (!kx_ForceValidTable(host)) return 0;
    const bool meshSnake = kx_GetTypeSubClass(kx_GetObjectType(host)) == 'N';
    // Samples j = -1 .. n+1 at parameters j/n.
    std::vector<std::array<double, 3>> pts;
    int n = 0;
    bool uniformLine = false;
    if (meshSnake) {
        kx_CurvDivn(host, 1, &n);
        if (n < 1) return 0;
    } else if (kx_GetTypeClass(kx_GetObjectType(host)) == KX_CLASS_CURVE) {
        const s_Array *table = kx_GetCurveTable(host, &n);
        if (!table || table->nDim != 3) return 0;
        // Remembered for the limits below: a uniform straight line may be followed any distance
        // past its ends.
        double a[4], b[4];
        uniformLine = kx_IsCurveUniformLine(table, ModelSize(o) * kx_NONDIM_TOL, a, b) != 0;
        // A table with fewer than 16 divisions is too coarse to start from. pts then stays empty,
        // and the curve is sampled below at 16 divisions.
        if (n >= 16) {
            // Sample j is kept at index j + 1. With n = 16 there are 19 entries, from j = -1 at
            // index 0 to j = 17 at index 18.
            pts.resize(size_t(n) + 3);
            for (int j = 0; j <= n; ++j)
                for (int k = 0; k < 3; ++k)
                    pts[size_t(j + 1)][size_t(k)] = kx::A3(table, j, 0, k + 1);
            // The ends beyond the table come from the curve itself.
            double p[3];
            if (!kx_CurvePt(host, -1.0 / n, p)) std::copy(pts[1].begin(), pts[1].end(), p);
            std::copy(p, p + 3, pts[0].begin());
            if (!kx_CurvePt(host, 1.0 + 1.0 / n, p)) std::copy(pts[size_t(n + 1)].begin(), pts[size_t(n + 1)].end(), p);
            std::copy(p, p + 3, pts[size_t(n + 2)].begin());
        }
    } else {
        return 0;
    }
    // A mesh snake keeps its own number of divisions, however small.
    if (!meshSnake && n < 16) n = 16;
    if (pts.empty()) {
        pts.resize(size_t(n) + 3);
        for (int j = 0; j <= n; ++j) {
            double p[3];
            if (!kx_CurvePt(host, double(j) / n, p)) return 0;
            std::copy(p, p + 3, pts[size_t(j + 1)].begin());
        }
        // The samples a step beyond the ends: a host that is not evaluated
        // past its ends (an open mesh snake) repeats its end there.
        for (const int j : {-1, n + 1}) {
            double p[3];
            if (!kx_CurvePt(host, double(j) / n, p)) {
                const auto &end = pts[size_t(j < 0 ? 1 : n + 1)];
                std::copy(end.begin(), end.end(), p);
            }
            std::copy(p, p + 3, pts[size_t(j + 1)].begin());
        }
    }
    std::vector<double> d(size_t(n) + 3);
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    // -1 is a real sample number here, so -2 marks the start.
    int best = -2; // none yet
    for (int j = -1; j <= n + 1; ++j) {
        double w[3];
        if (!m.Project(pts[size_t(j + 1)].data(), w)) return 0;
        const double dx = w[0] - target[0], dy = w[1] - target[1];
        d[size_t(j + 1)] = dx * dx + dy * dy;
        if (best == -2 || d[size_t(j + 1)] < d[size_t(best + 1)]) best = j;
        xmin = std::min(xmin, w[0]);
        xmax = std::max(xmax, w[0]);
        ymin = std::min(ymin, w[1]);
        ymax = std::max(ymax, w[1]);
    }
    // A host that covers less than a pixel both ways is seen end-on, and the cursor cannot tell
    // its points apart.
    if (xmax - xmin < 1 && ymax - ymin < 1) return 0;
    // Held to 0..n so that the sample has a neighbour on both sides in d, even when an outer
    // sample was the nearest.
    const int j = std::clamp(best, 0, n);
    double t = double(j) / n;
    // The lowest point of the parabola through three squared distances. With dm = 4, d0 = 1 and dp
    // = 2, den is 8 and the shift is 2 / 8, a quarter of a sample towards dp. When den is 0 the
    // three lie on a line, and t stays at the sample.
    const double dm = d[size_t(j)], d0 = d[size_t(j + 1)], dp = d[size_t(j + 2)];
    const double den = 2 * (dm - 2 * d0 + dp);
    if (den != 0) t += (dm - dp) / den / n;
    // The table only places the cursor between samples: a few Gauss-Newton
    // steps on the screen distance bring the host point under the cursor.
    for (int step = 0; step < 4; ++step) {
        const double h = 1e-4;
        double p0[3], p1[3], w0[3], w1[3];
        if (!kx_CurvePt(host, t, p0) || !kx_CurvePt(host, t + h, p1) || !m.Project(p0, w0) || !m.Project(p1, w1))
            break;
        // The host's speed on screen in pixels per unit of t, by a forward difference.
        const double gx = (w1[0] - w0[0]) / h, gy = (w1[1] - w0[1]) / h, g2 = gx * gx + gy * gy;
        if (g2 <= 0) break;
        // The part of the pixel error that lies along the curve, divided by the speed. At 200
        // pixels per unit to the right, a cursor 10 pixels to the right asks for dt = 0.05.
        const double dt = ((target[0] - w0[0]) * gx + (target[1] - w0[1]) * gy) / g2;
        // A move is held to one sample spacing, so that a nearly end-on stretch with a tiny speed
        // cannot throw t far away.
        t += std::clamp(dt, -1.0 / n, 1.0 / n);
        // dt times the speed is the move in pixels, and a hundredth of a pixel is close enough.
        if (std::fabs(dt) * std::sqrt(g2) < 0.01) break;
    }
    // Other hosts may be followed for one full parameter length past either end. An open mesh
    // snake is then held to its own range, since it is not evaluated outside it.
    if (!uniformLine) t = std::clamp(t, -1.0, 2.0);
    if (meshSnake && !kx_GetTMSnakePeriodic(host)) t = std::clamp(t, 0.0, 1.0);
    // Snapped before the location and the reals are taken, so that both describe the same t.
    Snap(t, snaps, SNAP_T);
    double p[3];
    if (!kx_CurvePt(host, t, p)) return 0;
    std::copy(p, p + 3, out.location);
    out.location[3] = t;
    const char sc = kx_GetTypeSubClass(type);
    if (meshSnake) {
        // A mesh ring's place on its mesh: the first two barycentric
        // coordinates in its triangle, as a mesh magnet's.
        kx_OBJ mesh = nullptr;
        TMLocn at{};
        if (kx_TMSnakePt(host, t, 0, &mesh, &at)) {
            out.location[4] = at.weights[0];
            out.location[5] = at.weights[1];
        }
    } else if (sc == 'r' || sc == 'W') {
        double uv[2];
        kx_OBJ surf = nullptr;
        if (kx_EvalSnake(host, &t, 1, 0, 0, &surf, uv)) {
            out.location[4] = uv[0];
            out.location[5] = uv[1];
        }
    }
    // The parameter that relative and arc length types count from. A missing support or a curve
    // gives 0, the start of the host. For a relative bead, a base at 0.25 and t = 0.4 store 0.15.
    auto baseParameter = [&]() {
        kx_OBJ base = Sup(o, 0);
        if (!base || kx_GetTypeClass(kx_GetObjectType(base)) == KX_CLASS_CURVE) return 0.0;
        kx_OBJ h = nullptr;
        double tb = 0;
        kx_EvalBead(base, &h, &tb);
        return tb;
    };
    switch (type) {
    case KX_TYPE_ABSBEAD:
    case KX_TYPE_ABSRING:
    case KX_TYPE_TMABSRING:
        out.reals[0] = t;
        break;
    case KX_TYPE_RELBEAD:
    case KX_TYPE_RELRING:
        out.reals[0] = t - baseParameter();
        break;
    case KX_TYPE_ARCLENBEAD:
    case KX_TYPE_ARCLENRING: {
        double len = 0;
        const double tb = baseParameter();
        // The real is the arc length from the base parameter to t, measured on the host itself; a
        // mesh snake has its own call for it.
        const int ok = meshSnake ? kx_TMSnakeArcDistance(host, tb, t, &len) : kx_CurveArcDistance(host, tb, t, &len);
        if (!ok) return 0;
        out.reals[0] = len;
        break;
    }
    case KX_TYPE_XYZBEAD:
    case KX_TYPE_XYZRING:
    case KX_TYPE_TMXYZRING: {
        double axis[3], ref[3];
        // Integer 0 of the object chooses the frame axis along which the coordinate is measured.
        if (!AxisAndReference(o, IntOf(o, 0), axis, ref)) return 0;
        const double v[3] = {p[0] - ref[0], p[1] - ref[1], p[2] - ref[2]};
        out.reals[0] = Dot3(v, axis);
        // Not every coordinate has a point on the host, so the old one is kept when the object
        // does not evaluate with the new one.
        if (!TryReal(o, 0, out.reals[0])) out.reals[0] = RealOf(o, 0);
        break;
    }
    default:
        kx_Assert("FALSE", "wireview", __LINE__);
        return 0;
    }
    return 1;
}

// Walks the surface table from the magnet's present place towards the cursor, refines the node
// found with damped Newton steps, and turns the parameters into the reals of the magnet's type.
int SolveMagnet(kx_OBJ o, int type, const ScreenMatrices &m, const double *target, const DragSnaps &snaps,
                DragSolution &out) {
    kx_OBJ surf = nullptr;
    double u0 = 0, v0 = 0;
    if (!kx_Magnet(o, &surf, &u0, &v0) || !surf) return 0;
    int nu = 0, nv = 0;
    const s_Array *table = kx_GetSurfaceTable(surf, &nu, &nv);
    if (!table || table->nDim != 3 || nu < 1 || nv < 1) return 0;
    auto dist = [&](int i, int j) {
        const double p[3] = {kx::A3(table, i, j, 1), kx::A3(table, i, j, 2), kx::A3(table, i, j, 3)};
        double w[3];
        // A node that does not project gets a huge distance, so the walk passes it over for one
        // that does.
        if (!m.Project(p, w)) return 1e300;
        const double dx = w[0] - target[0], dy = w[1] - target[1];
        return dx * dx + dy * dy;
    };
    // Starts at the table node nearest to the magnet: u0 = 0.37 with nu = 10 gives floor(4.2) = 4.
    // The clamp brings a magnet outside the table to its edge.
    int i = std::clamp(int(std::floor(nu * u0 + 0.5)), 0, nu), j = std::clamp(int(std::floor(nv * v0 + 0.5)), 0, nv);
    double d = dist(i, j);
    // Moves to the best of the surrounding nodes until none is nearer. A move has to lower the
    // distance, so the walk cannot circle. It ends at a minimum reached from the magnet's own
    // place, which need not be the nearest node of the whole table.
    for (int moves = 0; moves < 10000; ++moves) {
        int bi = i, bj = j;
        double bd = d;
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj) {
                const int ci = i + di, cj = j + dj;
                if (ci < 0 || cj < 0 || ci > nu || cj > nv) continue;
                const double cd = dist(ci, cj);
                if (cd < bd) {
                    bd = cd;
                    bi = ci;
                    bj = cj;
                }
            }
        if (bi == i && bj == j) break;
        i = bi;
        j = bj;
        d = bd;
    }
    double u = double(i) / nu, v = double(j) / nv;
    // The steps refine the table point and keep the best place found: on a
    // surface seen nearly edge-on a step can throw the point away from the
    // cursor, even off the surface's edge.
    double bestU = u, bestV = v, bestD = d;
    for (int step = 0; step < 3; ++step) {
        double p0[3], pu[3], pv[3], w0[3], wu[3], wv[3];
        const double a[2] = {u, v}, b[2] = {u + 0.01, v}, c[2] = {u, v + 0.01};
        // Where the surface cannot be evaluated near the trial point, the magnet's present
        // parameters are taken instead of the table's.
        if (!kx_SurfacePt(surf, a, p0) || !kx_SurfacePt(surf, b, pu) || !kx_SurfacePt(surf, c, pv)) {
            u = u0;
            v = v0;
            break;
        }
        if (!m.Project(p0, w0) || !m.Project(pu, wu) || !m.Project(pv, wv)) break;
        kx::ScopedArray A;
        kx_Redim(A.get(), 2, 1, 2, 1, 3);
        // The first two columns are pixels per unit of u and v; the factor 100 undoes the
        // parameter step of 0.01. The third is the pixel error to be removed.
        kx::A2(A.get(), 1, 1) = (wu[0] - w0[0]) * 100;
        kx::A2(A.get(), 2, 1) = (wu[1] - w0[1]) * 100;
        kx::A2(A.get(), 1, 2) = (wv[0] - w0[0]) * 100;
        kx::A2(A.get(), 2, 2) = (wv[1] - w0[1]) * 100;
        kx::A2(A.get(), 1, 3) = target[0] - w0[0];
        kx::A2(A.get(), 2, 3) = target[1] - w0[1];
        if (kx_SVDSolveSquare(2, 1, 1e-4, A.get()) != 0) break;
        const double du = kx::A2(A.get(), 1, 3), dv = kx::A2(A.get(), 2, 3);
        // Small steps pass almost unchanged and large ones stay below 1: 0.1 becomes about 0.0995
        // and 10 about 0.995.
        u += du / std::sqrt(du * du + 1);
        v += dv / std::sqrt(dv * dv + 1);
        const double n[2] = {u, v};
        double pn[3], wn[3];
        const double dn = kx_SurfacePt(surf, n, pn) && m.Project(pn, wn)
                              ? (wn[0] - target[0]) * (wn[0] - target[0]) + (wn[1] - target[1]) * (wn[1] - target[1])
                              : 1e300;
        // A step that ends farther from the cursor, or where the surface cannot be evaluated, is
        // taken back and ends the refinement.
        if (dn > bestD) {
            u = bestU;
            v = bestV;
            break;
        }
        bestU = u;
        bestV = v;
        bestD = dn;
    }
    Snap(u, snaps, SNAP_U);
    Snap(v, snaps, SNAP_V);
    const double uv[2] = {u, v};
    double p[3];
    // Evaluated after snapping, so the location belongs to the snapped parameters.
    if (!kx_SurfacePt(surf, uv, p)) return 0;
    std::copy(p, p + 3, out.location);
    out.location[3] = 0;
    out.location[4] = u;
    out.location[5] = v;
    switch (type) {
    case KX_TYPE_ABSMAGNET:
        out.reals[0] = u;
        out.reals[1] = v;
        break;
    case KX_TYPE_RELMAGNET: {
        kx_OBJ h = nullptr;
        double bu = 0, bv = 0;
        // Support 0 is the magnet that the stored offsets are measured from.
        kx_Magnet(Sup(o, 0), &h, &bu, &bv);
        out.reals[0] = u - bu;
        out.reals[1] = v - bv;
        break;
    }
    case KX_TYPE_XYZMAGNET: {
        // The two axes whose coordinates the reals hold, in order, for integer 0 from 1 to 3; row
        // 0 only fills the place. k = 2 gives axis 3 and then axis 1.
        static const int pairs[4][2] = {{0, 0}, {2, 3}, {3, 1}, {1, 2}};
        const int k = IntOf(o, 0);
        if (k < 1 || k > 3) {
            kx_Assert("FALSE", "wireview", __LINE__);
            return 0;
        }
        for (int r = 0; r < 2; ++r) {
            double axis[3], ref[3];
            if (!AxisAndReference(o, pairs[k][r], axis, ref)) return 0;
            const double w[3] = {p[0] - ref[0], p[1] - ref[1], p[2] - ref[2]};
            out.reals[r] = Dot3(w, axis);
        }
        // The two coordinates are tried together: on a frame turned against
        // the surface, one new coordinate with the other old may find no
        // point on it although the pair does. Only when the pair fails is
        // each tried alone.
        if (!TryReals(o, out.reals[0], out.reals[1]))
            for (int r = 0; r < 2; ++r)
                if (!TryReal(o, r, out.reals[r])) out.reals[r] = RealOf(o, r);
        break;
    }
    default:
        kx_Assert("FALSE", "wireview", __LINE__);
        return 0;
    }
    return 1;
}

// Sends a line of sight through the cursor and puts the magnet where it meets the mesh. The
// magnet's own triangle is tried first, then the whole mesh; on a miss the magnet goes to an edge
// of its triangle.
int SolveMeshMagnet(kx_OBJ o, const ScreenMatrices &m, const double *target, const DragSnaps &snaps,
                    DragSolution &out) {
    kx_OBJ host = nullptr;
    TMLocn cur{};
    if (!kx_EvalTMMagnet(o, 1, &host, &cur) || !host) return 0;
    const TriMeshData *mesh = kx_GetTriMeshData(host);
    if (!mesh || mesh->ntris < 1) return 0;
    const int degree = kx_GetTriMeshDegree(host);
    // Two screen points with the same x and y but different depths unproject to two model points
    // on the line of sight.
    double a[3] = {target[0], target[1], target[2]}, b[3] = {target[0], target[1], target[2] + 1};
    double pa[3], pb[3];
    if (!m.Unproject(a, pa) || !m.Unproject(b, pb)) return 0;
    double dir[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const double len = std::sqrt(Dot3(dir, dir));
    if (len == 0) return 0;
    for (double &c : dir)
        c /= len;
    const double line[6] = {pa[0], pa[1], pa[2], dir[0], dir[1], dir[2]};
    // Writes the nine coordinates of a facet's corners, those of corner k starting at c9[k * 3].
    auto corners = [&](int facet, double *c9) {
        for (int k = 0; k < 3; ++k) {
            int32_t node = 0;
            kx_GetArray(&mesh->tri, facet, k, &node);
            for (int q = 0; q < 3; ++q)
                kx_GetArray(&mesh->xyz, int(node), q, &c9[k * 3 + q]);
        }
    };
    TMLocn loc = cur;
    bool missed = false;
    double c9[9], tHit = 0, wts[3], hit[3];
    corners(cur.facet, c9);
    // The line meets the plane of the triangle inside it only when all three weights lie between 0
    // and 1.
    if (kx_LineXTriangle(line, c9, &tHit, wts, hit) && wts[0] >= 0 && wts[0] <= 1 && wts[1] >= 0 && wts[1] <= 1 &&
        wts[2] >= 0 && wts[2] <= 1) {
        std::copy(wts, wts + 3, loc.weights);
    } else {
        SDAofTMLocn hits{0, nullptr};
        kx_LineXTriMesh(line, mesh, cur.facet, &hits);
        if (hits.count > 0) {
            // The first hit is copied out, because the list is freed below.
            loc = *hits.data[0];
        } else {
            missed = true;
            // The smallest weight becomes 0 and each of the others gets half of it, so the sum is
            // kept: 0.2, 0.3, 0.5 turns into 0, 0.4, 0.6.
            int k = 0;
            for (int q = 1; q < 3; ++q)
                if (loc.weights[q] < loc.weights[k]) k = q;
            const double half = loc.weights[k] / 2;
            for (int q = 0; q < 3; ++q)
                if (q != k) loc.weights[q] += half;
            loc.weights[k] = 0;
        }
        kx_FreeSDAofTMLocn(&hits);
    }
    kx_UnSubdivideLocn(degree, &loc);
    // A magnet put on an edge is not snapped, since that could take it off the edge.
    if (!missed) {
        Snap(loc.weights[0], snaps, SNAP_U);
        Snap(loc.weights[1], snaps, SNAP_V);
        // The third weight is made from the other two, so that the three still add up to 1 after
        // snapping.
        loc.weights[2] = 1 - loc.weights[0] - loc.weights[1];
    }
    double p[3];
    if (!kx_TriMeshPoint(host, 1, &loc, p)) return 0;
    std::copy(p, p + 3, out.location);
    out.location[4] = loc.weights[0];
    out.location[5] = loc.weights[1];
    out.reals[0] = loc.weights[0];
    out.reals[1] = loc.weights[1];
    // The facet goes back with the weights, since the magnet may have moved to another triangle
    // and the weights mean nothing without it.
    out.ints[0] = loc.facet;
    return 1;
}
} // namespace

bool ScreenMatrices::Project(const double *p, double *win) const {
    double e[4], c[4];
    Apply(modelView, p, e);
    // Divided here because Apply takes its input as a point with fourth coordinate 1.
    const double e3[3] = {e[0] / e[3], e[1] / e[3], e[2] / e[3]};
    Apply(projection, e3, c);
    // A point with a zero fourth coordinate has no place on the screen.
    if (c[3] == 0) return false;
    for (int i = 0; i < 3; ++i)
        c[i] /= c[3];
    // Maps -1..1 onto the viewport: 0.5 in a viewport 800 wide starting at 0 gives 1.5 * 800 / 2 =
    // 600. Depth is mapped to 0..1.
    win[0] = viewport[0] + (c[0] + 1) * viewport[2] / 2;
    win[1] = viewport[1] + (c[1] + 1) * viewport[3] / 2;
    win[2] = (c[2] + 1) / 2;
    return true;
}

bool ScreenMatrices::Unproject(const double *win, double *p) const {
    Mat inv;
    // Undoes Project with a single inverse. A viewport without width or height is refused first,
    // because the scaling below divides by both.
    if (viewport[2] == 0 || viewport[3] == 0 || !Invert(Mul(projection, modelView), inv)) return false;
    const double ndc[3] = {(win[0] - viewport[0]) * 2 / viewport[2] - 1, (win[1] - viewport[1]) * 2 / viewport[3] - 1,
                           win[2] * 2 - 1};
    double o[4];
    Apply(inv, ndc, o);
    if (o[3] == 0) return false;
    for (int i = 0; i < 3; ++i)
        p[i] = o[i] / o[3];
    return true;
}

// The reciprocal of the step is taken first: with a decimal step such as 0.1
// a typed half-way value (0.15) then lands on 1.5 exactly and goes up, where
// dividing by the step falls just short of it and would snap down.
double RoundToMultiple(double v, double s) {
    const double perStep = 1.0 / s;
    // Halves go up for negative values as well: -0.15 with step 0.1 gives floor(-1.5 + 0.5) = -1,
    // so -0.1. The step must not be 0.
    return s * std::floor(v * perStep + 0.5);
}

// Writes only the reals that the type derives from a location, so the caller fills in the others
// beforehand. locOut is the place those reals describe: P itself, except for the types bound to a
// normal or a tangent, where it is the nearest point on that line.
int PointRealsFromLocation(kx_OBJ o, const double *P, double *reals, double *locOut) {
    const int type = kx_GetObjectType(o);
    std::copy(P, P + 3, locOut);
    switch (type) {
    case KX_TYPE_ABSPOINT:
        std::copy(P, P + 3, reals);
        return 1;
    case KX_TYPE_RELPOINT:
    case KX_TYPE_POLARRELPT: {
        double base[3];
        if (!kx_EvalPoint(Sup(o, 0), base)) return 0;
        const double v[3] = {P[0] - base[0], P[1] - base[1], P[2] - base[2]};
        if (type == KX_TYPE_RELPOINT) {
            std::copy(v, v + 3, reals);
            return 1;
        }
        return kx_Cartesian2Polar(v, &reals[0], &reals[1], &reals[2]) ? 1 : 0;
    }
    case KX_TYPE_FRAMEABSPT:
    case KX_TYPE_FRAMERELPT:
    case KX_TYPE_FRAMEPOINT:
    case KX_TYPE_POLARPOINT: {
        double origin[3], axes[9], ref[3];
        if (!FrameOf(Sup(o, 0), origin, axes)) return 0;
        // This type is measured from the frame's origin; the others here may have a reference
        // point of their own in support 1.
        if (type == KX_TYPE_FRAMEABSPT) {
            std::copy(origin, origin + 3, ref);
        } else if (!ReferenceOf(Sup(o, 1), origin, ref)) {
            return 0;
        }
        const double v[3] = {P[0] - ref[0], P[1] - ref[1], P[2] - ref[2]};
        double c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = Dot3(v, axes + 3 * k);
        if (type == KX_TYPE_POLARPOINT) return kx_Cartesian2Polar(c, &reals[0], &reals[1], &reals[2]) ? 1 : 0;
        // Set bits mark fixed coordinates, whose reals stay as the caller passed them. A mask of 3
        // lets only real 2 change.
        const int fixed = type == KX_TYPE_FRAMEPOINT ? IntOf(o, 0) : 0;
        for (int k = 0; k < 3; ++k)
            if (!(fixed & (1 << k))) reals[k] = c[k];
        return 1;
    }
    case KX_TYPE_OFFSETPT: {
        kx_OBJ magnet = Sup(o, 0), surf = nullptr;
        double uv[2], mp[3], normal[3];
        if (!kx_EvalMagnet(magnet, &surf, uv) || !kx_SurfaceNormal(surf, uv, mp, normal)) return 0;
        const double v[3] = {P[0] - mp[0], P[1] - mp[1], P[2] - mp[2]};
        // The signed distance along the surface normal. Any sideways part of the drag is dropped,
        // and locOut is put back on the normal.
        reals[0] = Dot3(v, normal);
        for (int k = 0; k < 3; ++k)
            locOut[k] = mp[k] + reals[0] * normal[k];
        return 1;
    }
    case KX_TYPE_TANPOINT: {
        kx_OBJ bead = Sup(o, 0), host = nullptr;
        double t = 0, bp[3], d1[3];
        if (!kx_EvalBead(bead, &host, &t) || !kx_CurvePtLevel1(host, t, bp, d1)) return 0;
        // The tangent is brought to length 1 so that the real is a distance in model units. A zero
        // tangent has no direction to measure along.
        const double n = std::sqrt(Dot3(d1, d1));
        if (n == 0) return 0;
        for (double &c : d1)
            c /= n;
        const double v[3] = {P[0] - bp[0], P[1] - bp[1], P[2] - bp[2]};
        reals[0] = Dot3(v, d1);
        for (int k = 0; k < 3; ++k)
            locOut[k] = bp[k] + reals[0] * d1[k];
        return 1;
    }
    default:
        kx_Assert("FALSE", "wireview", __LINE__);
        return 0;
    }
}

// Picks the solver for the point's type and returns nonzero when it found a place. The object
// itself is left with its own values; the caller sets the reals and ints of out to carry out the
// drag.
int SolveDragTarget(kx_OBJ o, const ScreenMatrices &m, double x, double y, double z, const DragSnaps &snaps,
                    DragSolution &out) {
    out = DragSolution{};
    const int type = kx_GetObjectType(o);
    if (kx_GetTypeClass(type) != KX_CLASS_POINT) kx_Assert("kx_GetObjectClass( hObj ) == 1", "wireview", __LINE__);
    if (!kx_ForceValidTable(o)) return 0;
    out.nReals = out.nInts = out.sumOfDims = 0;
    // The kernel tells how many reals and integers the drag changes, and which of t and u,v the
    // status text shows.
    kx_GetDragDimensions(type, &out.nReals, &out.nInts, &out.sumOfDims);
    const double target[3] = {x, y, z};
    // Filled before any solver runs, because the minimisers reach the object, matrices and target
    // only through g_obj.
    g_obj = ObjectiveState{};
    g_obj.object = o;
    g_obj.m = &m;
    std::copy(target, target + 3, g_obj.target);
    int ok = 0;
    switch (type) {
    case KX_TYPE_ABSPOINT:
    case KX_TYPE_RELPOINT:
    case KX_TYPE_POLARRELPT:
    case KX_TYPE_FRAMEABSPT:
    case KX_TYPE_FRAMERELPT:
    case KX_TYPE_POLARPOINT:
        ok = SolveFreePoint(o, m, target, snaps, out);
        break;
    case KX_TYPE_FRAMEPOINT: {
        const int typeInt = IntOf(o, 0);
        if (typeInt == 0) {
            ok = SolveFreePoint(o, m, target, snaps, out);
            break;
        }
        ok = SolveConstrainedFramePoint(o, typeInt, target, out);
        if (ok) {
            // Only free reals are snapped; rounding a fixed one would move the point off its
            // constraint.
            for (int k = 0; k < 3; ++k)
                if (!(typeInt & (1 << k))) Snap(out.reals[k], snaps, SNAP_X + k);
            double saved[3];
            for (int k = 0; k < 3; ++k) {
                saved[k] = RealOf(o, k);
                // The snapped reals are put on the object only to learn where they place it, and
                // its own are put back below even when that fails.
                kx_SetObjectReal(o, k, out.reals[k]);
            }
            kx_InvalidateObject(o);
            double p[3];
            ok = kx_EvalPoint(o, p) != 0;
            if (ok) std::copy(p, p + 3, out.location);
            for (int k = 0; k < 3; ++k)
                kx_SetObjectReal(o, k, saved[k]);
            kx_InvalidateObject(o);
            kx_EvalPoint(o, p);
        }
        break;
    }
    case KX_TYPE_OFFSETPT:
    case KX_TYPE_TANPOINT:
    case KX_TYPE_TANMAGNET:
    case KX_TYPE_ROTATPOINT:
        ok = SolveOneReal(o, type, target, snaps, out);
        break;
    case KX_TYPE_ABSBEAD:
    case KX_TYPE_RELBEAD:
    case KX_TYPE_ARCLENBEAD:
    case KX_TYPE_XYZBEAD:
    case KX_TYPE_ABSRING:
    case KX_TYPE_RELRING:
    case KX_TYPE_ARCLENRING:
    case KX_TYPE_XYZRING:
    case KX_TYPE_TMABSRING:
    case KX_TYPE_TMXYZRING:
        ok = SolveBead(o, type, m, target, snaps, out);
        break;
    case KX_TYPE_ABSMAGNET:
    case KX_TYPE_RELMAGNET:
    case KX_TYPE_XYZMAGNET:
        ok = SolveMagnet(o, type, m, target, snaps, out);
        break;
    case KX_TYPE_TMABSMAGNET:
        ok = SolveMeshMagnet(o, m, target, snaps, out);
        break;
    default:
        kx_Assert("FALSE", "wireview", __LINE__);
        break;
    }
    // Drops the pointer to the caller's matrices before returning.
    g_obj = ObjectiveState{};
    return ok;
}

// Labels.

QStringList GetDragParamLabels(int type, int *realsCount) {
    int reals = 0, ints = 0, sum = 0;
    kx_GetDragDimensions(type, &reals, &ints, &sum);
    if (realsCount) *realsCount = reals;
    // The labels are those of the type's real fields in its field template
    // (the same table the object dialogs are built from).
    QStringList labels;
    for (const TemplateLine &line : TemplateLines(type)) {
        // Stops at the number of reals that a drag changes, since the template may list further
        // real fields.
        if (labels.size() >= reals) break;
        if (line.letters == QLatin1String("d") || line.letters == QLatin1String("t") ||
            line.letters == QLatin1String("f") || line.letters == QLatin1String("K"))
            labels << line.label;
    }
    return labels;
}

// Names the coordinates of points held by frame axes, and returns false with labels untouched for
// the other types.
bool MakeAxisDragLabels(kx_OBJ object, QStringList &labels) {
    const int type = kx_GetObjectType(object);
    if (type != KX_TYPE_XYZBEAD && type != KX_TYPE_XYZRING && type != KX_TYPE_XYZMAGNET) return false;
    labels.clear();
    const int k = IntOf(object, 0);
    std::vector<char> letters;
    if (type == KX_TYPE_XYZMAGNET) {
        // Gives the same axes as the pairs in SolveMagnet: k = 1 yields y and z, k = 2 yields z
        // and x.
        letters.push_back(char('x' + (k % 3)));
        letters.push_back(char('x' + ((k + 1) % 3)));
    } else {
        // 'w' comes just before 'x', so k = 1 gives x.
        letters.push_back(char('w' + k));
    }
    kx_OBJ frame = Sup(object, 1), ref = Sup(object, 2);
    double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Capitals mean world axes. A frame keeps them only when its axes match the world's within
    // 1e-6; one that is turned or cannot be evaluated gets small letters.
    bool upper = true;
    if (frame && frame != kx_DEFAULTOBJECT) {
        upper = false;
        if (kx_EvalFrame(frame, origin, axes)) {
            upper = true;
            // Elements 0, 4 and 8 form the diagonal of the 3 x 3 axes.
            for (int i = 0; i < 9; ++i)
                if (std::fabs(axes[i] - ((i % 4) == 0 ? 1.0 : 0.0)) > 1e-6) upper = false;
        }
    }
    // A reference point at the frame's origin changes nothing, so the label stays a plain
    // coordinate. One elsewhere, or one that cannot be evaluated, makes it a difference marked
    // with "d".
    bool blank = true;
    if (ref && ref != kx_DEFAULTOBJECT) {
        double p[3];
        blank = false;
        if (kx_EvalPoint(ref, p)) {
            const double v[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
            blank = Dot3(v, v) < 1e-8 * kx_GetModelSize(kx_GetObjectModel(object));
        }
    }
    for (char c : letters) {
        const char l = upper ? char(c - 'a' + 'A') : c;
        // World axes without a reference point give " X"; a turned frame with a distant one gives
        // "dx".
        labels << QString::asprintf("%s%c", blank ? " " : "d", l);
    }
    return true;
}

QStringList DragLabels(kx_OBJ object) {
    QStringList labels;
    if (MakeAxisDragLabels(object, labels)) return labels;
    return GetDragParamLabels(kx_GetObjectType(object), nullptr);
}

// True for types whose reals are curve or surface parameters or mesh weights, not lengths in model
// units.
bool DragShowsSixPlaces(int type) {
    switch (type) {
    case KX_TYPE_ABSBEAD:
    case KX_TYPE_RELBEAD:
    case KX_TYPE_ABSRING:
    case KX_TYPE_RELRING:
    case KX_TYPE_ABSMAGNET:
    case KX_TYPE_RELMAGNET:
    case KX_TYPE_TMABSMAGNET:
    case KX_TYPE_TMABSRING:
        return true;
    default:
        return false;
    }
}

QString DragStatusText(const QString &title, int type, const DragSolution &s, const QStringList &labels) {
    QString text = title + QString::asprintf("   at (%3.3f, %3.3f, %3.3f) ", s.location[0], s.location[1], s.location[2]);
    if (type == KX_TYPE_TMABSMAGNET) text += QString::asprintf("tri = %d ", s.ints[0]);
    // sumOfDims tells which places were found: 4 for t on a curve, 5 for u,v on a surface or mesh,
    // and 6 for both.
    switch (s.sumOfDims) {
    case 4:
        text += QString::asprintf("t = %.5f ", s.location[3]);
        break;
    case 5:
        text += QString::asprintf("u,v = (%.5f, %.5f) ", s.location[4], s.location[5]);
        break;
    case 6:
        text += QString::asprintf("t = %.5f u,v = (%.5f, %.5f) ", s.location[3], s.location[4], s.location[5]);
        break;
    default:
        break;
    }
    // The reals of these types already stand in the text as the location, t or u,v, so they are
    // not written again.
    if (type != KX_TYPE_ABSPOINT && type != KX_TYPE_ABSBEAD && type != KX_TYPE_ABSRING && type != KX_TYPE_ABSMAGNET &&
        type != KX_TYPE_TMABSMAGNET)
        for (int i = 0; i < s.nReals && i < labels.size(); ++i)
            text += QString::asprintf("  %s = %3.3f", labels[i].toLatin1().constData(), s.reals[i]);
    return text;
}
