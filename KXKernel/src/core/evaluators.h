// Per-type evaluators: the geometry of each entity type, called by the class
// operations while an object is being evaluated. A type whose evaluator is
// not installed fails with error 109 (the operation does not serve that
// type); it never yields a made-up result.
#ifndef KXKERNEL_EVALUATORS_H
#define KXKERNEL_EVALUATORS_H

#include "core/class_records.h"

struct ContourPoint;
struct TrimSegment;
struct TrimSurfTriangulation;

namespace kxi {

struct StreamIO;

struct TypeEvaluators {
    // Point-like objects: fill the PointExt (position and host fields).
    int (*point)(kx_OBJ o, PointExt *out) = nullptr;
    // Curves: points and derivatives up to d at every parameter,
    // table [lo..hi][0..d][1..3]; the evaluator records the curve's breaks.
    int (*curve)(kx_OBJ o, const s_Array *params, int d, s_Array *table) = nullptr;
    // Snakes: (u, v) and derivatives, table [lo..hi][0..d][1..2], and the
    // host surface.
    int (*snake)(kx_OBJ o, const s_Array *params, int d, kx_OBJ *surface, s_Array *uvTable) = nullptr;
    // Surfaces: points on the grid of the two parameter lists,
    // table [u range][v range][1..3].
    int (*surface)(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table) = nullptr;
    // Solids: points on the grid of three parameter lists.
    int (*solid)(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *table) = nullptr;
    // Frames: origin and unit axes (rows).
    int (*frame)(kx_OBJ o, double origin[3], double axes[3][3]) = nullptr;
    // Graphs: values and derivatives up to d, table [lo..hi][0..d].
    int (*graph)(kx_OBJ o, const s_Array *params, int d, s_Array *table) = nullptr;
    // Graph break parameters and orders.
    int (*graphBreaks)(kx_OBJ o, SDAF *params, SDAI *orders) = nullptr;
    // A record's own step before the curve or snake evaluation (arc data,
    // piecewise-polynomial form, poly chain, procedure drivers).
    int (*prepare)(kx_OBJ o) = nullptr;
    // Surfaces: breaklines from the supports.
    int (*collectBreaks)(kx_OBJ o) = nullptr;
    // Objects drawn as table chains only (wireframes, contours, planes,
    // meshes): build the object's state and chain.
    int (*chain)(kx_OBJ o) = nullptr;
    // Surfaces with state of their own (trimmed surfaces): built after the
    // surface's tables (0 fails the evaluation), released on clear and free.
    int (*finishSurface)(kx_OBJ o) = nullptr;
    void (*releaseSurface)(kx_OBJ o) = nullptr;
    // Types whose evaluators keep state of their own (arc data, poly
    // chains, procedure drivers, trimmed boundaries and triangulations, mesh
    // records and mesh locations): writes it to, or reads it from, an object
    // stream after the class's computed state; false as soon as a transfer
    // fails. A type with this set comes back from a stream valid.
    bool (*stream)(StreamIO &io, kx_OBJ o) = nullptr;
};

TypeEvaluators &evaluatorsOf(int type);

// Dispatchers used by the class operations and by other components.
int evalPoint(kx_OBJ o, double pos[3]);
int evalCurve(kx_OBJ o, const s_Array *params, int d, s_Array *table);
int evalSnake(kx_OBJ o, const s_Array *params, int d, kx_OBJ *surface, s_Array *uvTable);
int evalSurface(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table);
int evalSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *table);
int evalFrame(kx_OBJ o, double origin[3], double axes[3][3]);
int evalGraph(kx_OBJ o, const s_Array *params, int d, s_Array *table);

// Evaluations and services of the eval and services families that core,
// formula and modelfile need. Those families sit above them, so they reach
// these only through this table, which the basic evaluators' installer
// fills when the kernel starts; the functions behave as the kx_ functions of
// the same name.
struct EvalServices {
    int (*evalPoint)(kx_OBJ o, double *point) = nullptr;
    int (*evalPlane)(kx_OBJ o, double *point, double *normal) = nullptr;
    int (*evalFrame)(kx_OBJ o, double *origin, double *axes) = nullptr;
    int (*evalBead)(kx_OBJ bead, kx_OBJ *host, double *t) = nullptr;
    int (*resolveListStep)(kx_OBJ lsobject, char letter, kx_OBJ *item) = nullptr;
    int (*isRelabelIdentity)(kx_OBJ relabel, double tol) = nullptr;
    int (*relabelToPPSpline)(kx_OBJ relabel, PPSpline *pp) = nullptr;
    int (*inverseRelabel)(kx_OBJ relabel, const PPSpline *pp, double s, double *t, double *d) = nullptr;
    int (*curve)(kx_OBJ curve, const s_Array *params, int reversed, int nd, s_Array *out) = nullptr;
    int (*curveFromHermiteTable)(kx_OBJ o, const s_Array *params, int nd, s_Array *out) = nullptr;
    int (*xyzFromUVList)(kx_OBJ snake, kx_OBJ surface, const s_Array *uv, int nd, s_Array *out) = nullptr;
    int (*isCurveNURBExact)(kx_OBJ curve, double tolerance, NURBCurve *form) = nullptr;
    int (*isSnakeNURBExact)(kx_OBJ snake, double tolerance, NURBCurve *form) = nullptr;
    int (*evalSnake)(kx_OBJ snake, const double *params, int n, int reversed, int nd, kx_OBJ *host,
                     double *out) = nullptr;
    int (*surfPointLevel1)(kx_OBJ surface, const double uv[2], const int side[2], double point[3],
                           double du[3], double dv[3], int onBreak[2]) = nullptr;
    s_Array *(*cvSnBezierPoints)(kx_OBJ o, int snake) = nullptr;
    void (*bezierToPowerCoeffs)(const double in[4], double out[4]) = nullptr;
    double (*hermiteArcLengths)(const s_Array *knots, const s_Array *table, s_Array *lengths) = nullptr;
    TableChain *(*curveChain)(kx_OBJ o) = nullptr;
    TableChain *(*surfaceNetChain)(kx_OBJ o) = nullptr;
    // The signed clearance of a point (the object, may be null, and its
    // position) from a surface, as kx_ClearancePointSurface answers it; the
    // analysis family fills it (core/clearances.h routes through it).
    int (*clearancePointSurface)(kx_OBJ point, const double *p, kx_OBJ surface, double *clearance) = nullptr;
    // The signed distance from a cutting surface, as kx_CuttingSurfaceDistance
    // answers it (the analysis family fills it; core/clearances.h routes).
    int (*cuttingSurfaceDistance)(kx_OBJ surface, const double *p, double tol, double *foot,
                                  double *distance) = nullptr;
    // The total arc length of a curve whose construction gives it exactly,
    // as kx_ExactArcLength answers it (the analysis family fills it; the
    // length rules of beads and rings call it).
    int (*exactArcLength)(kx_OBJ curve, double *length) = nullptr;
    // The nearest point of a surface's parameter square to q, as
    // kx_ClosestPtOnSurf answers it (0 when found); the analysis family
    // fills it, the B-rep queries of the topology family call it.
    int (*closestPtOnSurf)(kx_OBJ surface, const s_Array *table, const double q[3], double tol, double uv[2],
                           double foot[3], double *dist2) = nullptr;
    // A triangle-mesh snake evaluated as a curve (points and derivatives at
    // a parameter list, rows as kx_Curve writes them); the mesh family fills
    // it.
    int (*meshSnakeCurve)(kx_OBJ snake, const s_Array *params, int reversed, int nd, s_Array *out) = nullptr;
    // The reflection of a mirrored object's target (its origin and matrix),
    // as kx_MirrorMatrix answers it; the derived family fills it, the NURB
    // approximation of a mirrored surface calls it.
    int (*mirrorMatrix)(kx_OBJ target, double origin[3], double M[9]) = nullptr;
};

EvalServices &evalServices();

// Follows a pick of a pick to the object it selects, each step checked for
// the class letter (0 for any): 0 with *o the object selected, or the code
// of the step that failed (*o then the pick that failed).
int resolvePick(kx_OBJ *o, char letter);

// The object that a support picked from an object list stands for (picks of
// picks followed to their end); any other support as it is, and a pick that
// cannot be resolved as it is too (its evaluation fails).
kx_OBJ pickedObject(kx_OBJ s);

// The error of o's supports picked from object lists, each followed to its
// end and checked against the pattern letter of its slot: 0, or the
// selection's code (145, 151, 163 or its list's support error), which is
// o's error before its evaluator runs.
int listSelectionError(kx_OBJ o);

// Trimmed-surface services that the derived and mesh families need (point
// classes and crossings of a trimmed boundary, contour clipping, surface
// triangulation): the topology family fills the table when it installs its
// evaluators; the functions behave as the kx_ functions of the same name.
struct TrimServices {
    int (*classifyPoint)(kx_OBJ trimsurf, const double uv[2], double tol, TrimSegment **seg) = nullptr;
    int (*intersectSegment)(kx_OBJ trimsurf, const double from[2], const double to[2], int which,
                            double *fraction, double uv[2], double point[3]) = nullptr;
    int (*clipContour)(kx_OBJ trimsurf, ContourPoint **list, int *count, SDAI *tags) = nullptr;
    int (*triangulate)(kx_OBJ obj, int nu, int nv, int mode, TrimSurfTriangulation *out) = nullptr;
};

TrimServices &trimServices();

// Fills a parameter list [lo..hi] evenly; with `margin` the first and last
// values fall on the second and second-to-last entries.
void fillParamList(int margin, double first, double last, s_Array *list);

// Installs the class operations of records 3 to 28, then runs the
// evaluator installers.
void installClassOps();

// The families above core fill the evaluator and service tables through
// installers that they add while the library loads (a static
// EvaluatorInstaller in one of their sources), so that core never names
// them. runEvaluatorInstallers calls them once, lowest rank first.
enum InstallerRank : int {
    kInstallBasic = 0,    // eval: the basic evaluators and the services table
    kInstallMesh = 1,     // triangle meshes
    kInstallTopology = 2, // trimmed surfaces, composite surfaces, B-reps
    kInstallDerived = 3   // derived types last: they may take a basic type over
};

struct EvaluatorInstaller {
    EvaluatorInstaller(InstallerRank rank, void (*install)());
};

void runEvaluatorInstallers();

} // namespace kxi

#endif
