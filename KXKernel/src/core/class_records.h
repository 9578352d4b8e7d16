// Class extensions of the object record: what each class-operations record
// adds to the common head and computes when the object is evaluated. The
// record's initialise operation allocates its extension (tagKX_OBJ::ext) and
// its free operation releases it.
#ifndef KXKERNEL_CLASS_RECORDS_H
#define KXKERNEL_CLASS_RECORDS_H

#include "core/kx_internal.h"
#include "base/slab_pool.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/ppspline.h"

namespace kxi {

// Records 1 (Variable, LSLength, LSReal) and 2 (Formula).
struct RealExt : kxb::SlabAllocated<RealExt> {
    double value = 0.0;
    int32_t dims = 0;        // four signed bytes: L, M, T, I exponents
    int32_t statedDims = 0;  // Formula: the dimensions it was read or created with
    uint8_t *code = nullptr; // Formula: postfix expression code (heap, owned)
    uint8_t codeLen = 0;
    int32_t evalError = 0; // the error code the last evaluation recorded, 0 for none
};

inline RealExt *realExt(kx_OBJ o) { return static_cast<RealExt *>(o->ext); }

// Record 3: graphs.
struct GraphExt : kxb::SlabAllocated<GraphExt> {
    SDAP breaks{0, nullptr}; // s_Break records, dimension 1
};

// Record 5: frames.
struct FrameExt : kxb::SlabAllocated<FrameExt> {
    double origin[3] = {0, 0, 0};
    double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Records 6 to 10, 26 and 28: point-like objects. Each record uses the
// fields its class needs (bead: t and curve; magnet: uv and surface; ring:
// t, uv, snake and surface; seed: uvw and solid; mesh points: mesh host).
struct PointExt : kxb::SlabAllocated<PointExt> {
    double pos[3] = {0, 0, 0};
    double t = 0;
    double uv[2] = {0, 0};
    double uvw[3] = {0, 0, 0};
    kx_OBJ host1 = nullptr; // curve, snake or mesh snake
    kx_OBJ host2 = nullptr; // surface, mesh or solid
    int32_t facet = 0;      // mesh points: facet of the coarse location, its weights in uvw
};

// Records 12, 22 and 23 (snakes): the (u, v) image on the host surface.
// Allocated with the extension for snake records only.
struct SnakePart : kxb::SlabAllocated<SnakePart> {
    s_Array uvTable; // [-1..n+1][0..1][1..2]
    kx_OBJ surface = nullptr;
    SDAP snakeBreaks{0, nullptr};
    s_Array uvBezier;
    NURBSRepCurve uvRep;
};

// Record 19 (B-spline curves): the piecewise-polynomial form, allocated the
// first time the evaluator builds it.
// Whether it holds the current curve is the extension's ppValid (there it
// takes no slot of its own: the part is 80 bytes, a slab size).
struct PPPart : kxb::SlabAllocated<PPPart> {
    PPSpline pp;
};

// The exact NURB form of a curve, made when first kept or asked for.
struct RepPart : kxb::SlabAllocated<RepPart> {
    NURBSRepCurve rep;
};

// Records 11, 12 and 18 to 23: curves and snakes. What only some records
// use hangs off pointers: the snake part (snake records, from the start),
// the exact form and the piecewise-polynomial form (when first made), the
// arc data
// (record 18) and the chain or drivers (records 20 to 23), so that a plain
// curve carries none of them.
struct CurveExt : kxb::SlabAllocated<CurveExt> {
    s_Array table;   // [-1..n+1][0..1][1..3]
    SDAP breaks{0, nullptr};
    s_Array bezier;
    RepPart *repPart = nullptr; // the exact form, see repOf
    SnakePart *snake = nullptr;
    // Record 18 (arcs): circle data filled by the arc evaluator.
    void *arcData = nullptr;
    int32_t arcFlag = 0;
    int32_t ppValid = 0; // pp holds the current curve (read only while pp is there)
    PPPart *pp = nullptr;
    // Records 20 and 22: poly chain; 21 and 23: procedure drivers. Owned by
    // their evaluators, which free them through these hooks.
    void *chain = nullptr;
    void (*freeChain)(void *) = nullptr;
};

// The snake part of a curve extension; for a record that is no snake, an
// empty part that must not be written (no table, no host, no breaks).
SnakePart *snakeOf(CurveExt *c);
// The curve's exact-form cache, made on first use; null when memory is short.
NURBSRepCurve *repOf(CurveExt *c);
// The piecewise-polynomial part, made on first use; null when memory is short.
PPPart *ppPartOf(CurveExt *c);
// A B-spline curve's NURB form built by its evaluator's preparation, handed
// to the step of the same evaluation that keeps the exact form (which then
// does not build it again). Takes the form's arrays over; a form not taken
// by the end of that evaluation is dropped.
void offerExactCurveForm(kx_OBJ o, NURBCurve *form);
// As kx_GetObjectRelabel; while o's own table is being built, the answer
// read the first time is given again (its steps ask in turn, and nothing
// of the curve changes meanwhile).
int curveRelabel(kx_OBJ o, kx_OBJ *support);

// Records 13, 14 and 24: surfaces.
struct SurfaceExt : kxb::SlabAllocated<SurfaceExt> {
    // A surface with an exact form owes its derivative tables, its Hermite
    // lists and table until they are first asked for (makeOwedSurfaceTables):
    // the form makes them then, the same numbers as at its evaluation. A
    // B-spline or NURBS surface may owe its point table too (dropFormTables).
    s_Array table;  // [-1..nu+1][-1..nv+1][1..3]
    s_Array uDer;   // [0..nu][0..nv][1..3]
    s_Array vDer;
    s_Array uvDer;
    s_Array uList;  // Hermite u parameters
    s_Array vList;
    s_Array hermite; // [0..mu][0..mv][0..3][1..3]
    SDAP uBreaks{0, nullptr};
    SDAP vBreaks{0, nullptr};
    NURBSRepSurface rep;
    uint8_t closure = 0;
    uint8_t owed = 0; // bits of the tables to be made (kOwedDerivatives, kOwedPoints)
    int32_t nu = 0, nv = 0; // the divisions the tables were made for
    SDAI edgeFlags{0, nullptr};
    SDAI mcReversals{0, nullptr};
    // Record 14 (TrimSurf).
    void *boundary = nullptr;
    void *triangulation = nullptr;
    // Record 24 (DevSurf): ruling offsets.
    s_Array offsets;
    s_Array breakOffsets;
};

// Record 15: solids.
struct SolidExt : kxb::SlabAllocated<SolidExt> {
    s_Array table; // [-1..a+1][-1..b+1][-1..c+1][1..3]
};

// Records 16, 17, 25 and 27: mesh and topology data, owned by that code.
struct MeshExt : kxb::SlabAllocated<MeshExt> {
    void *data = nullptr;
    void (*freeData)(void *) = nullptr;
    kx_OBJ host = nullptr;
    s_Array table;
    int32_t periodic = 0;
};

inline CurveExt *curveExt(kx_OBJ o) { return static_cast<CurveExt *>(o->ext); }
inline SurfaceExt *surfExt(kx_OBJ o) { return static_cast<SurfaceExt *>(o->ext); }
inline PointExt *pointExt(kx_OBJ o) { return static_cast<PointExt *>(o->ext); }
inline GraphExt *graphExt(kx_OBJ o) { return static_cast<GraphExt *>(o->ext); }
inline FrameExt *frameExt(kx_OBJ o) { return static_cast<FrameExt *>(o->ext); }
inline SolidExt *solidExt(kx_OBJ o) { return static_cast<SolidExt *>(o->ext); }
inline MeshExt *meshExt(kx_OBJ o) { return static_cast<MeshExt *>(o->ext); }

// A valid surface evaluated again from its tables on (its box, display
// chain, closure and its type's finish), the tables kept: for a change that
// only the finish reads (a trimmed surface's triangle count), the same
// outcome as invalidating it and forcing its evaluation, R-tree, extents
// and evaluated note included. 1 valid, 0 failed; -1 (nothing done) for a
// surface that is not valid, is being evaluated, is in error, has an exact
// form or has dependents.
int refinishSurface(kx_OBJ o);

// The tables a surface with an exact form may owe.
constexpr uint8_t kOwedDerivatives = 1; // the three derivative tables and the Hermite table
constexpr uint8_t kOwedPoints = 2;      // the point table
constexpr uint8_t kOwedLists = 4;       // the Hermite lists (made with the Hermite table too)
constexpr uint8_t kOwedAll = kOwedDerivatives | kOwedPoints | kOwedLists;

// Makes those of the tables of which (bits as above) that a valid surface
// with an exact form owes, on the bytes its evaluation counted for them.
// True when they stand (made now or before); false when they cannot be
// made: the surface is not valid, the budget has no room left for them, or
// the form's evaluation fails.
bool makeOwedSurfaceTables(kx_OBJ o, uint8_t which = kOwedAll);

// Frees the blocks of the tables that the exact form of a valid B-spline or
// NURBS surface makes again, the same numbers, when they are first asked
// for (its point table; its derivative and Hermite tables are owed from its
// evaluation on), their bytes still counted. For a reader that makes many
// surfaces and asks for none of their tables. Nothing done for any other
// object.
void dropFormTables(kx_OBJ o);

// Which extension an object carries, by its class-operations record.
int opsIndexOf(kx_OBJ o);
bool isCurveRecord(int rec);   // 11, 12, 18..23
bool isSnakeRecord(int rec);   // 12, 22, 23
bool isSurfaceRecord(int rec); // 13, 14, 24
bool isPointRecord(int rec);   // 6..10, 26, 28

} // namespace kxi

#endif
