// The formula built-in functions: their table (sorted by name on first use),
// the lookups, the argument and unit-dimension checks of one call and the
// operations themselves.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/clearances.h"
#include "core/evaluators.h"
#include "formula/formula_engine.h"
#include "formula/formula_measures.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/vecmath.h"

namespace {

// This is pi / 180, so 180 * kDeg2Rad gives pi. kRad2Deg is its reciprocal to rounding, and the
// degree variants multiply by one of the two on the way in or out.
constexpr double kDeg2Rad = 0.017453292519943295;
constexpr double kRad2Deg = 57.29577951308232;

// ---------------------------------------------------------------------------
// Evaluation services. Points, beads, magnets, frames, planes and graphs go
// through the evaluators, so they serve as soon as their types' evaluators
// are installed; arc lengths come from the curve's Hermite table
// (kx_CurveArcDistance). The other measures (clearances to curves, surfaces
// and meshes, areas and integral properties) are services of the analysis
// tools, which fill the table of formula measures; an empty slot reports
// that the object cannot be measured.

bool evalPoint(kx_OBJ o, double *p) { return kxi::evalServices().evalPoint(o, p) != 0; }

// The curve parameter of a bead or ring.
bool evalBeadParameter(kx_OBJ o, double *t) {
    // The evaluator also hands back the host object. Formulas need the parameter alone, so the
    // host is dropped here.
    kx_OBJ host = nullptr;
    return kxi::evalServices().evalBead(o, &host, t) != 0;
}

// The (u, v) of a magnet or ring: the evaluated object's host fields.
bool evalMagnetUV(kx_OBJ o, double *uv) {
    // The uv fields are read straight from the object's extension, so the validity call must come
    // before the read, and a missing extension ends in false before pointExt is used.
    if (!kx_ForceValidTable(o) || !o->ext) return false;
    uv[0] = kxi::pointExt(o)->uv[0];
    uv[1] = kxi::pointExt(o)->uv[1];
    return true;
}

// Sets d to 0 before evaluating, so a failed call leaves 0 there and not an old value. Points
// (0,0,0) and (3,4,0) give 5. Serves both opDist and the point branch of opClear.
bool eucDistance(kx_OBJ a, kx_OBJ b, double *d) {
    double p[3], q[3];
    *d = 0.0;
    if (!evalPoint(a, p) || !evalPoint(b, q)) return false;
    *d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
    return true;
}

// The angle at B between the directions to A and C, in degrees: 0 success,
// 1 a point cannot be evaluated, 2 A or C coincides with B.
int threePointAngle(kx_OBJ a, kx_OBJ b, kx_OBJ c, double *angle) {
    double pa[3], pb[3], pc[3];
    if (!evalPoint(a, pa) || !evalPoint(b, pb) || !evalPoint(c, pc)) return 1;
    // Both directions start at B, the second argument, so B is the vertex and swapping A and C
    // leaves the angle unchanged.
    const double u[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    const double v[3] = {pc[0] - pb[0], pc[1] - pb[1], pc[2] - pb[2]};
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A direction is lost when its end lies within rounding of the vertex:
    // judged against the size of the coordinates, so that a model in
    // millimetres and its twin in metres agree.
    double size = 0;
    for (int k = 0; k < 3; ++k)
        size = std::max({size, std::fabs(pa[k]), std::fabs(pb[k]), std::fabs(pc[k])});
    // With coordinates up to 1000 the limit is 1e-9. Squared lengths are compared with the squared
    // limit, which saves the roots. The comparison is <= so that three points at the origin, where
    // size and limit are both 0, still count as coincident.
    const double lost = 1e-12 * size;
    if (uu <= lost * lost || vv <= lost * lost) return 2;
    // The angle comes from atan2 of the cross product's length and the dot product. This covers 0
    // to 180 degrees, needs no unit vectors and keeps its digits near 0 and 180, where an arc
    // cosine loses them. For u = (1,0,0) and v = (0,1,0) the length is 1 and the dot product 0,
    // giving 90.
    const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    *angle = std::atan2(std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]), dot) * kRad2Deg;
    return 0;
}

// Evaluates the graph at the single parameter x through the array interface of kxi::evalGraph: one
// input value, and a table whose first entry is the result. y is written only on success. The
// caller tests g for null first.
bool evalGraph(kx_OBJ g, double x, double *y) {
    if (kx_GetObjectClass(g) != KX_CLASS_GRAPH) return false;
    s_Array params, table;
    kx_InitializeArray(&params, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&table, kx_ARRAY_DOUBLE);
    // The second array is sized only when the first succeeded, and neither data pointer is touched
    // unless both calls returned 0.
    bool ok = kx_Redim(&params, 1, 0, 0) == 0 && kx_Redim(&table, 2, 0, 0, 0, 0) == 0;
    if (ok) {
        static_cast<double *>(params.data)[0] = x;
        ok = kxi::evalGraph(g, &params, 0, &table) != 0;
        if (ok) *y = static_cast<double *>(table.data)[0];
    }
    // Reached on success and failure alike, and only after the result has been copied out of the
    // table. A new early return above would skip this step for both arrays.
    kx_Redim(&params, 0);
    kx_Redim(&table, 0);
    return ok;
}

// origin takes three reals and axes nine, the sizes opFramepos provides.
bool evalFrame(kx_OBJ f, double *origin, double *axes) {
    return kxi::evalServices().evalFrame(f, origin, axes) != 0;
}

// The four measure wrappers share one pattern: read the slot, treat an empty one as failure, then
// turn the service's return code into a bool. The operations report false as
// KX_ERR_SUPPORT_IN_ERROR.
bool surfaceArea(kx_OBJ o, double *area) {
    const auto f = kxi::formulaMeasures().surfaceArea;
    return f && f(o, area) != 0;
}
bool integralProps(kx_OBJ o, double *props) {
    const auto f = kxi::formulaMeasures().integralProps;
    return f && f(o, props) != 0;
}
bool clearancePointCurve(kx_OBJ p, const double *pt, kx_OBJ curve, double *d) {
    const auto f = kxi::formulaMeasures().clearancePointCurve;
    return f && f(p, pt, curve, d) != 0;
}
// A return of 0 counts as success here, whereas the three wrappers above take nonzero as success.
bool clearancePointTriMesh(kx_OBJ p, const double *pt, kx_OBJ mesh, double *d) {
    const auto f = kxi::formulaMeasures().clearancePointTriMesh;
    return f && f(p, pt, mesh, d) == 0;
}

// Number of images of the model's symmetry: 2 for each mirror flag set,
// times the rotational copies when a rotation axis is set.
int countSymmetryImages(kx_MODEL m) {
    // An object without a model counts as one image, so a multiplication by the result leaves the
    // measure as it is.
    if (!m) return 1;
    const int32_t *s = kx_GetModelSymmetry(m);
    int n = 1;
    for (int i = 1; i <= 3; ++i)
        if (s[i]) n *= 2;
    // s[5] counts the copies besides the original, hence the + 1. Two mirror flags and s[5] = 3
    // give 2 * 2 * 4 = 16 images.
    if (s[4] != 0) n *= s[5] + 1;
    return n;
}

// ---------------------------------------------------------------------------
// Class tests of the object arguments.

bool isPointClass(kx_OBJ o) { return o && kx_GetObjectClass(o) == KX_CLASS_POINT; }

// Rings pass both this test and isMagnetOrRing, because a ring has a curve parameter as well as a
// (u, v) position.
bool isBeadOrRing(kx_OBJ o) {
    if (!o || kx_GetObjectClass(o) != KX_CLASS_POINT) return false;
    const char s = kx_GetObjectSubClass(o);
    return s == 'e' || s == 'r';
}

bool isMagnetOrRing(kx_OBJ o) {
    if (!o || kx_GetObjectClass(o) != KX_CLASS_POINT) return false;
    const char s = kx_GetObjectSubClass(o);
    return s == 'm' || s == 'r';
}

// ---------------------------------------------------------------------------
// Operations. Each receives real arguments as values and other arguments as
// object handles; out->dims is already set by the dimension rule.

double arg(const s_FormulaOperand *a, int i) { return a[i].value.value; }

// Writes the value and leaves out->dims alone, since kx_CallFormulaFunc has set them. Returning 0
// lets an operation store its result and report success in one statement.
int setValue(s_UnitedReal *out, double v) {
    out->value = v;
    return 0;
}

int opSin(const s_FormulaOperand *a, s_UnitedReal *out) { return setValue(out, std::sin(arg(a, 0))); }
int opSind(const s_FormulaOperand *a, s_UnitedReal *out) {
    return setValue(out, std::sin(arg(a, 0) * kDeg2Rad));
}
int opCos(const s_FormulaOperand *a, s_UnitedReal *out) { return setValue(out, std::cos(arg(a, 0))); }
int opCosd(const s_FormulaOperand *a, s_UnitedReal *out) {
    return setValue(out, std::cos(arg(a, 0) * kDeg2Rad));
}

// opTand converts to radians first, so these tests see radians for both functions. 90 degrees
// gives about 1.6e16 and no range error, because pi / 2 has no exact double.
int tangent(double x, s_UnitedReal *out) {
    if (x == 0.0) return KX_ERR_TAN_ZERO;
    if (!std::isfinite(x)) return KX_ERR_TAN_DOMAIN;
    const double r = std::tan(x);
    if (!std::isfinite(r)) return KX_ERR_TAN_RANGE;
    return setValue(out, r);
}
int opTan(const s_FormulaOperand *a, s_UnitedReal *out) { return tangent(arg(a, 0), out); }
int opTand(const s_FormulaOperand *a, s_UnitedReal *out) { return tangent(arg(a, 0) * kDeg2Rad, out); }

int opAtn(const s_FormulaOperand *a, s_UnitedReal *out) { return setValue(out, std::atan(arg(a, 0))); }
int opAtnd(const s_FormulaOperand *a, s_UnitedReal *out) {
    return setValue(out, std::atan(arg(a, 0)) * kRad2Deg);
}

int opLog(const s_FormulaOperand *a, s_UnitedReal *out) {
    // The negated comparison also refuses NaN, which a plain <= 0 test would let through.
    if (!(arg(a, 0) > 0.0)) return KX_ERR_LOG_NOT_POSITIVE;
    return setValue(out, std::log(arg(a, 0)));
}
int opLog10(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (!(arg(a, 0) > 0.0)) return KX_ERR_LOG_NOT_POSITIVE;
    return setValue(out, std::log10(arg(a, 0)));
}

int opExp(const s_FormulaOperand *a, s_UnitedReal *out) {
    // Arguments from about -708.4 to 709.78 pass; beyond them the result falls below DBL_MIN or
    // becomes infinite. A NaN argument fails the isfinite test.
    const double r = std::exp(arg(a, 0));
    // Overflow, and underflow to zero or below the normal range, are range
    // errors of the computation.
    if (!std::isfinite(r) || r < DBL_MIN) return KX_ERR_EXP_RANGE;
    return setValue(out, r);
}

int opAbs(const s_FormulaOperand *a, s_UnitedReal *out) { return setValue(out, std::fabs(arg(a, 0))); }

int opSqrt(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (arg(a, 0) < 0.0) return KX_ERR_SQRT_NEGATIVE;
    return setValue(out, std::sqrt(arg(a, 0)));
}

// Nearest integer with halves away from zero. The whole part is taken in
// double precision, so magnitudes beyond 32-bit integers round as well.
int opRound(const s_FormulaOperand *a, s_UnitedReal *out) {
    const double x = arg(a, 0);
    const double s = x >= 0.0 ? 1.0 : -1.0;
    const double m = std::fabs(x);
    const double n = std::floor(m);
    // For -2.5, m is 2.5 and n is 2, the fraction 0.5 rounds up and the result is -3. Testing the
    // fraction instead of taking floor(m + 0.5) keeps 0.49999999999999994 at 0, as that sum would
    // itself round to 1.
    return setValue(out, s * (m - n >= 0.5 ? n + 1.0 : n));
}

// The class test comes before the evaluation, so a wrong kind of object and a bead that fails to
// evaluate give different errors. The other position functions follow the same order.
int opTpos(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (!isBeadOrRing(a[0].object)) return KX_ERR_TPOS_ARGUMENT;
    double t = 0;
    if (!evalBeadParameter(a[0].object, &t)) return KX_ERR_SUPPORT_IN_ERROR;
    return setValue(out, t);
}

// Shared by opUpos and opVpos; which is 0 for u and 1 for v.
int surfaceParameter(const s_FormulaOperand *a, int which, s_UnitedReal *out) {
    if (!isMagnetOrRing(a[0].object)) return KX_ERR_UPOS_VPOS_ARGUMENT;
    double uv[2] = {0, 0};
    if (!evalMagnetUV(a[0].object, uv)) return KX_ERR_SUPPORT_IN_ERROR;
    return setValue(out, uv[which]);
}
int opUpos(const s_FormulaOperand *a, s_UnitedReal *out) { return surfaceParameter(a, 0, out); }
int opVpos(const s_FormulaOperand *a, s_UnitedReal *out) { return surfaceParameter(a, 1, out); }

int coordinate(const s_FormulaOperand *a, int which, s_UnitedReal *out) {
    if (!isPointClass(a[0].object)) return KX_ERR_XYZPOS_ARGUMENT;
    double p[3] = {0, 0, 0};
    if (!evalPoint(a[0].object, p)) return KX_ERR_SUPPORT_IN_ERROR;
    return setValue(out, p[which]);
}
int opXpos(const s_FormulaOperand *a, s_UnitedReal *out) { return coordinate(a, 0, out); }
int opYpos(const s_FormulaOperand *a, s_UnitedReal *out) { return coordinate(a, 1, out); }
int opZpos(const s_FormulaOperand *a, s_UnitedReal *out) { return coordinate(a, 2, out); }

int opAtn2(const s_FormulaOperand *a, s_UnitedReal *out) {
    // The first argument is the ordinate and the second the abscissa, so (1, 0) gives pi / 2. The
    // direction is undefined when both are zero; a negative zero compares equal to 0.0 and is
    // refused too.
    if (arg(a, 0) == 0.0 && arg(a, 1) == 0.0) return KX_ERR_ATN2_ZEROS;
    return setValue(out, std::atan2(arg(a, 0), arg(a, 1)));
}
int opAtn2d(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (arg(a, 0) == 0.0 && arg(a, 1) == 0.0) return KX_ERR_ATN2_ZEROS;
    return setValue(out, std::atan2(arg(a, 0), arg(a, 1)) * kRad2Deg);
}

int opMin(const s_FormulaOperand *a, s_UnitedReal *out) {
    return setValue(out, arg(a, 0) >= arg(a, 1) ? arg(a, 1) : arg(a, 0));
}
int opMax(const s_FormulaOperand *a, s_UnitedReal *out) {
    return setValue(out, arg(a, 0) > arg(a, 1) ? arg(a, 0) : arg(a, 1));
}

int opDist(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (!isPointClass(a[0].object) || !isPointClass(a[1].object)) return KX_ERR_DIST_ARGUMENTS;
    double d = 0;
    if (!eucDistance(a[0].object, a[1].object, &d)) return KX_ERR_SUPPORT_IN_ERROR;
    return setValue(out, d);
}

int opClear(const s_FormulaOperand *a, s_UnitedReal *out) {
    kx_OBJ p = a[0].object, o = a[1].object;
    if (!isPointClass(p) || !o) return KX_ERR_CLEAR_ARGUMENTS;
    const int cls = kx_GetObjectClass(o);
    // Frames count as planes, and a system plane is accepted whatever class it reports. The plane
    // case is therefore decided before the class filter and is also the first branch below.
    const bool plane = cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME || kx_WhichSystemPlane(o) != 0;
    if (!plane && cls != KX_CLASS_POINT && cls != KX_CLASS_CURVE && cls != KX_CLASS_SURFACE &&
        cls != KX_CLASS_TRIMESH)
        return KX_ERR_CLEAR_ARGUMENTS;
    double pt[3] = {0, 0, 0};
    if (!evalPoint(p, pt)) return KX_ERR_SUPPORT_IN_ERROR;
    double d = 0;
    if (plane) {
        if (!kxi::clearancePointPlane(pt, o, &d)) return KX_ERR_SUPPORT_IN_ERROR;
    } else if (cls == KX_CLASS_POINT) {
        if (!eucDistance(p, o, &d)) return KX_ERR_SUPPORT_IN_ERROR;
    } else if (cls == KX_CLASS_CURVE) {
        if (!clearancePointCurve(p, pt, o, &d)) return KX_ERR_SUPPORT_IN_ERROR;
    } else if (cls == KX_CLASS_SURFACE) {
        // This service returns a code and not a flag: 0 is success, 2 means the projection did not
        // converge and has its own error, and other values are reported as a support in error.
        const int rc = kxi::clearancePointSurface(p, pt, o, &d);
        if (rc == 2) return KX_ERR_PROJECTION_NO_CONVERGENCE;
        if (rc != 0) return KX_ERR_SUPPORT_IN_ERROR;
    } else if (!clearancePointTriMesh(p, pt, o, &d)) {
        return KX_ERR_SUPPORT_IN_ERROR;
    }
    return setValue(out, d);
}

int opAngle(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (!isPointClass(a[0].object) || !isPointClass(a[1].object) || !isPointClass(a[2].object))
        return KX_ERR_ANGLE_ARGUMENTS;
    double angle = 0;
    // Code 2 (A or C on the vertex) has its own error; the remaining nonzero code means that a
    // point could not be evaluated.
    const int rc = threePointAngle(a[0].object, a[1].object, a[2].object, &angle);
    if (rc == 2) return KX_ERR_ANGLE_COINCIDENT_POINTS;
    if (rc != 0) return KX_ERR_SUPPORT_IN_ERROR;
    return setValue(out, angle);
}

// Arguments 1 and 2 are the parameters between which the length is taken. A failure of the arc
// length service is reported as a math error, not as a support in error.
int opArclen(const s_FormulaOperand *a, s_UnitedReal *out) {
    if (!a[0].object || kx_GetObjectClass(a[0].object) != KX_CLASS_CURVE) return KX_ERR_ARCLEN_NOT_A_CURVE;
    double len = 0;
    if (!kx_CurveArcDistance(a[0].object, arg(a, 1), arg(a, 2), &len)) return KX_ERR_PROGRAM_MATH;
    return setValue(out, len);
}

int opGraph(const s_FormulaOperand *a, s_UnitedReal *out) {
    double y = 0;
    if (!a[0].object || !evalGraph(a[0].object, arg(a, 1), &y)) return KX_ERR_PROGRAM_MATH;
    return setValue(out, y);
}

// The condition must be strictly positive: with 0 the third argument is chosen, and likewise with
// NaN. Both alternatives have already been evaluated by then, so an error in the one not chosen
// still fails the call.
int opIf(const s_FormulaOperand *a, s_UnitedReal *out) {
    return setValue(out, arg(a, 0) > 0.0 ? arg(a, 1) : arg(a, 2));
}

// The symmetry flag of AREA, VOLUME and CENTROID: 0 or 1 after rounding.
bool symmetryFlag(double x, int *flag) {
    // Values from -0.5 up to but not including 1.5 pass: 0.4 gives 0, 0.5 gives 1, and 1.5 rounds
    // to 2 and is refused. NaN equals neither number and is refused as well.
    const double r = std::floor(x + 0.5);
    if (r != 0.0 && r != 1.0) return false;
    *flag = int(r);
    return true;
}

// A coordinate index 1 to 3 after rounding.
bool coordinateIndex(double x, int *index) {
    // Accepts 0.5 up to but not including 3.5. The negated range test refuses NaN before the
    // conversion to int, which would be undefined for it.
    const double r = std::floor(x + 0.5);
    if (!(r >= 1.0 && r <= 3.0)) return false;
    *index = int(r);
    return true;
}

int opArea(const s_FormulaOperand *a, s_UnitedReal *out) {
    int flag = 0;
    if (!symmetryFlag(arg(a, 1), &flag)) return KX_ERR_SYMMETRY_FLAG_RANGE;
    double area = 0;
    if (!a[0].object || !surfaceArea(a[0].object, &area)) return KX_ERR_SUPPORT_IN_ERROR;
    // The images are congruent, so only the object itself is measured and the result multiplied:
    // an area of 12 with one mirror flag gives 24. opVolume does the same.
    if (flag) area *= countSymmetryImages(kx_GetObjectModel(a[0].object));
    return setValue(out, area);
}

int opVolume(const s_FormulaOperand *a, s_UnitedReal *out) {
    int flag = 0;
    if (!symmetryFlag(arg(a, 1), &flag)) return KX_ERR_SYMMETRY_FLAG_RANGE;
    // The service fills 13 reals. This file reads entry 0 as the volume and entries 10 to 12 as
    // the centroid.
    double props[13] = {};
    if (!a[0].object || !integralProps(a[0].object, props)) return KX_ERR_SUPPORT_IN_ERROR;
    double v = props[0];
    if (flag) v *= countSymmetryImages(kx_GetObjectModel(a[0].object));
    return setValue(out, v);
}

int opCentroid(const s_FormulaOperand *a, s_UnitedReal *out) {
    int flag = 0, index = 0;
    if (!symmetryFlag(arg(a, 1), &flag)) return KX_ERR_SYMMETRY_FLAG_RANGE;
    if (!coordinateIndex(arg(a, 2), &index)) return KX_ERR_CENTROID_INDEX_RANGE;
    kx_OBJ o = a[0].object;
    if (!o) return KX_ERR_SUPPORT_IN_ERROR;
    if (flag && kx_GetObjectModel(o)) {
        // A mirror in this axis, or a rotation about another axis, puts the
        // centroid of all images on the axis.
        const int32_t *s = kx_GetModelSymmetry(kx_GetObjectModel(o));
        // With a rotation about axis 3, indices 1 and 2 return 0 and index 3 is measured. This
        // return comes before integralProps, so it succeeds even when that measure is not
        // available.
        if (s[index] != 0 || (s[4] != 0 && s[4] != index)) return setValue(out, 0.0);
    }
    double props[13] = {};
    if (!integralProps(o, props)) return KX_ERR_SUPPORT_IN_ERROR;
    return setValue(out, props[9 + index]);
}

int opFramepos(const s_FormulaOperand *a, s_UnitedReal *out) {
    int index = 0;
    if (!coordinateIndex(arg(a, 2), &index)) return KX_ERR_FRAMEPOS_INDEX_RANGE;
    double p[3] = {0, 0, 0}, origin[3] = {0, 0, 0}, axes[9] = {};
    if (!a[0].object || !evalPoint(a[0].object, p)) return KX_ERR_SUPPORT_IN_ERROR;
    if (!a[1].object || !evalFrame(a[1].object, origin, axes)) return KX_ERR_SUPPORT_IN_ERROR;
    double local[3] = {0, 0, 0};
    kx_WorldToFrame(p, axes, origin, local);
    // kx_WorldToFrame turns the world point into frame coordinates. The formula's index runs from
    // 1 to 3, the array's from 0.
    return setValue(out, local[index - 1]);
}

// ---------------------------------------------------------------------------
// The table.

struct Row {
    s_FormulaFuncDef def;
    // Returned in place of KX_ERR_FORMULA_OPERAND when a real argument has no real value, so the
    // message can name the function's own requirement.
    int16_t nonRealError;
    // Returned when the function's dimension rule finds the arguments' units in conflict.
    int16_t unitsError;
};

// The dimensions are all zero, so under rule 0 a real argument that is not a literal must be
// dimensionless.
constexpr s_FormulaArgDesc argDesc(uint32_t kind) { return s_FormulaArgDesc{kind, {{0, 0, 0, 0}}}; }

// Each row gives three argument kinds even if the function takes fewer; nArgs tells how many
// count. The code is stored in a uint8_t, so codes must stay within 0 to 255.
#define ROW(code, name, op, k1, k2, k3, lenPower, nArgs, rule, nonReal, units)                               \
    Row{s_FormulaFuncDef{name,                                                                               \
                         op,                                                                                 \
                         {argDesc(k1), argDesc(k2), argDesc(k3)},                                            \
                         4u,                                                                                 \
                         int8_t(lenPower),                                                                   \
                         uint8_t(nArgs),                                                                     \
                         uint8_t(code),                                                                      \
                         uint8_t(rule)},                                                                     \
        int16_t(nonReal), int16_t(units)},
// Not const, because sortTable reorders the rows in place. Nothing may rely on the order in which
// the included file lists them.
Row table[] = {
#include "formula_builtins_table.inc"
};
#undef ROW

constexpr int kNFuncs = int(sizeof table / sizeof table[0]);
// The count comes from the included rows, so adding or removing a function there requires changing
// this number too.
static_assert(kNFuncs == 34, "34 built-in functions");

bool sorted = false;

// The first characters of the names: most words looked up in a formula are
// object names, which then need no search.
bool nameStarts[256];

// Orders the rows by strcmp, the same order the binary search in kx_FindFormulaFunc relies on; the
// two must change together. The flag is set last, once both the order and nameStarts are complete.
void sortTable() {
    if (sorted) return;
    std::sort(std::begin(table), std::end(table),
              [](const Row &x, const Row &y) { return std::strcmp(x.def.name, y.def.name) < 0; });
    for (const Row &r : table)
        nameStarts[static_cast<unsigned char>(r.def.name[0])] = true;
    sorted = true;
}

// Searches linearly, as the table is ordered by name and not by code. Sorting first matters even
// so: the returned pointer goes into the table, and a later sort would put another row under it.
const Row *rowByCode(int code) {
    sortTable();
    for (const Row &r : table)
        if (r.def.code == code) return &r;
    return nullptr;
}

// These numbers reach callers through kx_GetFormulaFuncDef, so renumbering a case changes what
// they see. An unknown kind gives -1.
int kindIndex(uint32_t kind) {
    switch (kind) {
    case KXFK_REAL:
        return 0;
    case KXFK_OBJECT:
        return 1;
    case KXFK_POINT:
        return 2;
    case KXFK_BEAD:
        return 3;
    case KXFK_MAGNET:
        return 4;
    case KXFK_RING:
        return 5;
    case KXFK_CURVE:
        return 6;
    case KXFK_GRAPH:
        return 7;
    case KXFK_SURFACE:
        return 8;
    case KXFK_SOLID:
        return 9;
    case KXFK_FRAME:
        return 10;
    default:
        return -1;
    }
}

// The pattern letter an object argument of this kind is selected with; 0
// accepts any object.
char kindLetter(uint32_t kind) {
    switch (kind) {
    case KXFK_POINT:
        return 'p';
    case KXFK_BEAD:
        return 'e';
    case KXFK_MAGNET:
        return 'm';
    case KXFK_RING:
        return 'r';
    case KXFK_CURVE:
        return 'Z';
    case KXFK_GRAPH:
        return 'h';
    case KXFK_SURFACE:
        return 's';
    case KXFK_SOLID:
        return 'o';
    case KXFK_FRAME:
        return 'F';
    default:
        return 0;
    }
}

// Dimensions with the given power of length and zero for the others: 1 for a length, 2 for an
// area, 0 for a plain number.
s_UnitDimensions lengthPower(int n) {
    s_UnitDimensions d{{0, 0, 0, 0}};
    d.power[KXUD_L] = int8_t(n);
    return d;
}

} // namespace

// The one table shared by the whole program. As a function-local static it is constructed on first
// use, so it can be filled from another file's start-up code whatever the initialization order.
kxi::FormulaMeasures &kxi::formulaMeasures() {
    static FormulaMeasures measures;
    return measures;
}

extern "C" {

int kx_NFormulaFuncDefs(void) { return kNFuncs; }

// The index follows the sorted order, so stepping from 0 to kx_NFormulaFuncDefs() - 1 lists the
// names in strcmp order. A null info only tests the index. Entries of info->args past nArgs are
// left untouched.
int kx_GetFormulaFuncDef(unsigned int index, s_FormulaFuncInfo *info) {
    if (index >= unsigned(kNFuncs)) return KX_ERR_OUT_OF_RANGE;
    sortTable();
    if (!info) return 0;
    const s_FormulaFuncDef &d = table[index].def;
    info->name = d.name;
    info->nArgs = d.nArgs;
    for (int i = 0; i < d.nArgs && i < 3; ++i) {
        info->args[i].kindIndex = kindIndex(d.args[i].kind);
        info->args[i].dims = d.args[i].dims;
    }
    info->resultKindIndex = kindIndex(d.resultKind);
    info->resultDims = lengthPower(d.resultLengthPower);
    info->rule = d.rule;
    return 0;
}

const s_FormulaFuncDef *kx_FindFormulaFunc(const char *name) {
    if (!name) return nullptr;
    sortTable();
    // Must follow sortTable, which fills nameStarts; before that every name would be turned away.
    if (!nameStarts[static_cast<unsigned char>(name[0])]) return nullptr;
    const Row *first = std::begin(table), *last = std::end(table);
    const Row *it = std::lower_bound(
        first, last, name, [](const Row &r, const char *n) { return std::strcmp(r.def.name, n) < 0; });
    // lower_bound gives the first name not less than the one sought, which may be a longer or
    // different one, so equality is checked. The match is case-sensitive.
    if (it != last && std::strcmp(it->def.name, name) == 0) return &it->def;
    return nullptr;
}

const s_FormulaFuncDef *kx_FormulaFuncByCode(int code) {
    const Row *r = rowByCode(code);
    return r ? &r->def : nullptr;
}

// Runs one call in three steps: prepare the arguments in a local copy, check their units and
// derive the result's, then run the operation. The first error ends the call, and out is written
// only on success. A null out still runs all the checks and the operation.
int kx_CallFormulaFunc(int code, const s_FormulaOperand *args, int nArgs, s_UnitedReal *out) {
    const Row *row = rowByCode(code);
    if (!row || nArgs != row->def.nArgs || (nArgs > 0 && !args)) return KX_ERR_PROGRAM_MATH;
    const s_FormulaFuncDef &d = row->def;

    // Real arguments become values; other arguments pass their handles.
    s_FormulaOperand v[3] = {};
    for (int i = 0; i < nArgs; ++i) {
        v[i] = args[i];
        if (d.args[i].kind != KXFK_REAL) {
            // An LSObject stands for the object it picks, as it does as a
            // support of any other object.
            kx_OBJ o = v[i].object;
            // Null and invalid handles are excluded before the type is asked for. They pass on
            // unchanged, and the operation's own class test deals with them.
            if (o && o != kx_INVALIDOBJECT && kx_GetObjectType(o) == KX_TYPE_LSOBJECT && !kx_IsSystemObject(o)) {
                if (const int rc = kxi::resolvePick(&o, kindLetter(d.args[i].kind))) return rc;
                v[i].object = o;
            }
            continue;
        }
        s_UnitedReal ur{};
        int rc = kxi::operandValue(args[i], &ur);
        if (rc == KX_ERR_FORMULA_OPERAND) rc = row->nonRealError;
        if (rc != 0) return rc;
        v[i].object = nullptr;
        v[i].value = ur;
        // A value that came from an object is never a literal, even when the operand carries the
        // flag, so its units are always checked.
        v[i].literal = args[i].object ? 0 : (args[i].literal ? 1 : 0);
    }

    // Unit dimensions of the real arguments that are not all-literal.
    s_UnitDimensions result = lengthPower(d.resultLengthPower);
    const s_UnitDimensions none{{0, 0, 0, 0}};
    // A bare number fits any units: comparing a length with the literal 0 raises no units error,
    // because the literal is left out of the tests.
    auto tested = [&](int i) { return d.args[i].kind == KXFK_REAL && !v[i].literal; };
    auto dimsOf = [&](int i) { return v[i].literal ? none : v[i].value.dims; };
    switch (d.rule) {
    case 0:
        for (int i = 0; i < nArgs; ++i)
            if (tested(i) && !kx_SameUnitDimensions(v[i].value.dims, d.args[i].dims)) return row->unitsError;
        break;
    case 1:
    case 2: {
        // The first argument that is not a literal sets the dimensions and later ones must match
        // it. With a length, a literal and an area, the area is compared with the length and
        // fails.
        const s_UnitDimensions *shared = nullptr;
        for (int i = 0; i < nArgs; ++i) {
            if (!tested(i)) continue;
            if (!shared)
                shared = &v[i].value.dims;
            else if (!kx_SameUnitDimensions(*shared, v[i].value.dims))
                return row->unitsError;
        }
        if (d.rule == 2) result = dimsOf(0);
        break;
    }
    case 3:
        result = none;
        // The result has half the argument's powers, as for a square root: an area (length power
        // 2) gives a length (power 1). A literal argument leaves the result dimensionless.
        if (tested(0) && kx_ScaleUnitDimensions(&v[0].value.dims, nullptr, 0.5, &result) != 0)
            return row->unitsError;
        break;
    case 4:
        // Only the two alternatives must agree in units; argument 0, the condition, may have any.
        if (nArgs >= 3 && tested(1) && tested(2) && !kx_SameUnitDimensions(v[1].value.dims, v[2].value.dims))
            return row->unitsError;
        result = dimsOf(1);
        break;
    default:
        return KX_ERR_PROGRAM_MATH;
    }

    // The dimensions go in before the call because the operations set only the value.
    s_UnitedReal r{0.0, result};
    const int rc = d.op(v, &r);
    if (rc == 0 && out) *out = r;
    return rc;
}

} // extern "C"
