// Records of trimmed-surface boundaries, shared by the boundary build, the
// point queries, the trimmed-surface evaluation and the B-rep code.
#ifndef KXKERNEL_TOPOLOGY_TRIM_INTERNAL_H
#define KXKERNEL_TOPOLOGY_TRIM_INTERNAL_H

#include <cstdint>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/geomtypes.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/sda.h"
#include "kxkernel/trimmed.h"

// One boundary support: a snake (kind 2) or a magnet or ring (kind 1).
struct TrimSegment {
    int kind = 0;
    double box[4] = {0, 0, 0, 0}; // min u, min v, max u, max v
    int boxValid = 0;
    kx_OBJ obj = nullptr;
    s_Array table{}; // [0..N][0..0][1..5]: x, y, z, u, v
    double length = 0;
    double centre[2] = {0, 0};
    double start[2] = {0, 0}, end[2] = {0, 0};
    double t0 = 0, t1 = 0; // swapped when the segment runs backwards

    TrimSegment();
    ~TrimSegment();
    TrimSegment(const TrimSegment &) = delete;
    TrimSegment &operator=(const TrimSegment &) = delete;
    bool reversed() const { return t0 > t1; }
    int rows() const { return kx_UBound(&table, 1); } // N: the last row
    double u(int i) const { return kx::A3(&table, i, 0, 4); }
    double v(int i) const { return kx::A3(&table, i, 0, 5); }
    void reverse();
};

// A point of a loop's polyline with the segment it comes from.
struct LoopPoint {
    double u, v;
    TrimSegment *seg;
};

struct TrimLoop {
    std::vector<TrimSegment *> segs; // owned
    int kind = 0;
    double box[4] = {0, 0, 0, 0};
    int boxValid = 0;
    double centre[2] = {0, 0};
    double radius = -1.0;
    double area = 0;
    bool areaSet = false;
    std::vector<LoopPoint> poly; // the segment rows in loop order, built once

    TrimLoop() = default;
    ~TrimLoop();
    TrimLoop(const TrimLoop &) = delete;
    TrimLoop &operator=(const TrimLoop &) = delete;
    void reverse();
    const std::vector<LoopPoint> &points();
    const double *boundingBox();
    double signedArea();
};

struct TrimBoundary {
    TrimLoop outer;
    std::vector<TrimLoop *> inner; // owned
    s_Array uv{};                  // [1..M][1..2]
    s_Array xyz{};                 // [1..M][1..3]
    SDAI starts{0, nullptr};
    SDAI corners{0, nullptr};
    // The base's aspect factor of the tabulation (negative until worked
    // out); a boundary built again on the same base takes it over.
    double aspect = -1.0;
    // The trimmed surface's box from the base table's nodes the loops keep
    // and the supports' boxes (valid once worked out): neither depends on
    // the tabulation, and a rebuild on the same tables and supports takes
    // it over.
    BBox keptBox{};
    bool keptBoxSet = false;

    TrimBoundary();
    ~TrimBoundary();
    TrimBoundary(const TrimBoundary &) = delete;
    TrimBoundary &operator=(const TrimBoundary &) = delete;
};

namespace kxtopo {

// Single-loop classification (1, 2, 3) with an optional surface and a 3-D
// tolerance (0: exact).
int classifyPtWrtLoop(TrimLoop &loop, const double uv[2], kx_OBJ surface, double tol, TrimSegment **seg);
// Whole-boundary classification.
int classifyPtWrtBoundary(const TrimBoundary &b, const double uv[2], kx_OBJ surface, double tol,
                          TrimSegment **seg);
// (u,v) distance from a point to a loop.
double distanceToLoop(TrimLoop &loop, const double uv[2]);
// Builds the boundary of a TrimSurf; 1, or 0 after setting the object's error.
int buildTrimSurfBoundary(kx_OBJ o, TrimBoundary *b);

// The points of a base at the n pairs (pu[i], pv[i]) into out (3 n
// doubles): a base with an exact NURBS form (valid, not being evaluated) in
// one list through the point kernel that answers kx_SurfacePt for each, so
// the same bits; any other base, or a list that fails, point by point.
// False when a point cannot be evaluated.
bool basePointsAt(kx_OBJ base, const double *pu, const double *pv, int n, double *out);
// The base and boundary supports of a TrimSurf: 0, or the error code (already reported for support errors).
int checkTrimSurfSupports(kx_OBJ o, kx_OBJ *base);

} // namespace kxtopo

namespace kxi {

// The most triangles a planar-region triangulation may be asked for, with
// the given number of boundary vertices: its vertex and triangle lists must
// stay countable in 32 bits.
int64_t maxTrianglesWanted(int boundaryVertices);
// The most triangles a trimmed surface may ask for: vertex numbers below
// 65536, and no more triangles than sides of the tolerance can cover on a
// surface of the given size; why names the bound that holds.
int64_t maxTrimSurfTriangles(int boundaryVertices, double size, double tolerance, const char **why);

} // namespace kxi

#endif
