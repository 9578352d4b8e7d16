// Internal services of the point-like evaluators (points, beads, rings),
// frames, planes, knot lists, object lists and the small geometric services
// they share. Only kernel sources include this header.
#ifndef KXKERNEL_POINT_EVALUATORS_H
#define KXKERNEL_POINT_EVALUATORS_H

#include "core/class_records.h"
#include "core/evaluators.h"
#include "eval/eval_toolkit.h"

#include "core/cycle_guard.h"

struct ImplicitSurface;

namespace kxi {

// The members of an object list (kx_EvalObjectList): with asHeld, as the
// list holds them (a member picked from another list stays that pick), else
// each pick read as the object it selects. 1, or 0 when the list fails.
int evalObjectListMembers(kx_OBJ list, SDAH *members, bool asHeld);

// The answer of a computing face asked again for an object whose own
// computation is running (its supports lead back to it): the request fails
// instead of recursing without end. The guard itself is core's CycleGuard.
constexpr int kCycle = -1;

// Fills the evaluator table entries of the point, bead, ring, frame, plane
// and LSObject types.
void installPointEvaluators();

// The rows of two tables [0..a] and [0..b] (first `dims` coordinates of
// derivative row 0) that lie closest together, as parameters i/a and j/b,
// with their distance. 1, or 0 when a table has fewer than two rows.
int closestTableRows(const s_Array *T1, int a, const s_Array *T2, int b, int dims, double *t1, double *t2,
                     double *distance);

// Point and derivatives of a curve (or a snake evaluated as a 3-D curve) at
// one parameter: nd 0 gives the point, 1 the point and first derivative.
// 1 on success, 0 when the host cannot be evaluated there.
int curvePointAt(kx_OBJ curve, double t, double p[3], double d1[3]);
// Marks a procedural trace on this thread while it lives: the objects
// between its drivers and its moving object are cleared at every step, and
// a Line among them is read from its points without building its table.
struct DriverTrace {
    DriverTrace();
    ~DriverTrace();
    DriverTrace(const DriverTrace &) = delete;
    DriverTrace &operator=(const DriverTrace &) = delete;
};
// The curve's (u, v) and surface at one parameter (snakes); 1 or 0.
int snakePointAt(kx_OBJ snake, double t, kx_OBJ *surface, double uv[2], double duv[2]);
// Points of a surface at one (u, v), with first partial derivatives when
// su and sv are given; 1 or 0.
int surfacePointAt(kx_OBJ surface, double u, double v, double p[3], double su[3], double sv[3]);

// Per-subclass computation of a bead, ring or point while it is being
// evaluated (the KXOF_EVALUATING face).
int computeBead(kx_OBJ bead, kx_OBJ *host, double *t);
int computeRing(kx_OBJ ring, kx_OBJ *snake, double *t, kx_OBJ *surface, double uv[2]);

// The bead evaluators by type (also the ring types that share them):
// 0 or an error code.
int beadTypeEvaluator(kx_OBJ o, kx_OBJ *host, double *t);

// Implicit surfaces of targets, their values, arc lengths and the
// proximity search.
int makeImplicitSurface(kx_OBJ target, struct ImplicitSurface *s);
int implicitValue(const struct ImplicitSurface *s, const double p[3], double *value);
int arcDistance(kx_OBJ curve, double t0, double t1, double *length);
int exactArcLength(kx_OBJ curve, double *length);
int proxPointOnCurve(kx_OBJ curve, const struct ImplicitSurface *target, int startGiven, int maximise,
                     int clamp, double *t, double *value);

// IntPoint's location by the intersection solvers
// (services/intersection_points.cpp): 0 or an error code.
int intPoint(kx_OBJ o, double out[3]);

// Install functions of the component files.
void installBeadEvaluators();
void installRingEvaluators();
void installFrameEvaluators();
void installPlaneEvaluators();
void installLSObjectEvaluator();

// Frames by the entity type while the frame is being evaluated.
int computeFrame(kx_OBJ f, double origin[3], double axes[3][3]);

} // namespace kxi

#endif
