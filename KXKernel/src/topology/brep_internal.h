// Shared pieces of the B-rep build and queries.
#ifndef KXKERNEL_TOPOLOGY_BREP_INTERNAL_H
#define KXKERNEL_TOPOLOGY_BREP_INTERNAL_H

#include <cstdio>

#include "kxkernel/brep.h"
#include "kxkernel/geomtypes.h"

namespace kxi {
struct StreamIO;
}

namespace kxtopo {

// A B-rep in an object stream (brep_stream.cpp): written from b, or read
// into b (which must hold nothing); false as soon as a transfer fails or
// what is read does not link up, with nothing left allocated.
bool streamBRep(kxi::StreamIO &io, BRep &b);
// Whether every face read has its surface and every trimming edge its
// snake: a name the model no longer holds reads as none, and such a B-rep
// is made again from the supports instead of being used.
bool brepReferencesResolved(const BRep &b);
// A triangulation in an object stream: presence flag, then its vertices,
// triangles, boundary and corners. Reading frees the one held first.
bool streamTriangulation(kxi::StreamIO &io, struct TrimSurfTriangulation *&t);

// The B-rep of n surfaces (kx_GetBRepOfSurfaces on a plain array).
int brepOfSurfaces(const kx_OBJ *surfaces, int n, double tol, BRep *brep);

// Closest point of a curve to p (parameter in [0, 1], distance); false when
// the curve has no table. With farther > 0 a point clearly farther than
// that from the curve gets the table's answer without refinement.
bool projectOnCurve(kx_OBJ c, const double p[3], double *t, double *d, double farther = 0);
// The overlap test with the two curves' degeneracy already known.
void overlapCore(kx_OBJ c1, kx_OBJ c2, double tol, bool degen1, bool degen2, CurveOverlap *o);
bool curveIsDegenerate(kx_OBJ c, double tol);
// Arc length of a curve or snake from t0 to t1 by 64 chords.
double arcLength(kx_OBJ c, double t0, double t1);
// Two valid boxes meet within tol.
bool boxesMeet(const BBox &a, const BBox &b, double tol);
// The composite-surface evaluation's trace while it builds its B-rep: the
// builder writes its lines there. Null (the default) while no evaluation
// traces; the evaluation sets it for the length of the build only.
std::FILE *brepTraceStream();
void setBRepTraceStream(std::FILE *f);
// Area of a surface (a trimmed one's from its triangulation); false when it
// cannot be evaluated.
bool surfaceArea(kx_OBJ surface, double *area);
// The merged triangle mesh of an evaluated composite surface's B-rep, its
// faces sharing their vertices along their edges; null when a face cannot
// be triangulated.
struct TrimSurfTriangulation *tessellateCompSurf(kx_OBJ object, const BRep &brep);

} // namespace kxtopo

#endif
