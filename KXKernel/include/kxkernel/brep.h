/* Boundary representations of surface sets: one face per surface, each face
 * bounded by loops of edges, each edge carrying the contacts (adjacency
 * records) it has with other edges within a tolerance; and the topology
 * queries on them.
 *
 * Ids: one counter per build hands out ids in creation order to faces,
 * loops, edges, adjacency records and vertices alike. Return codes: 0, or a
 * kernel error code (2 out of memory, 192 a support in error, 332 not
 * connected, 385 non-manifold). */
#ifndef KXKERNEL_BREP_H
#define KXKERNEL_BREP_H

#include <stdio.h>

#include "geomtypes.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* Kinds of contact between two curves. */
enum {
    kx_CvOvrlapVERTEX = 0,
    kx_CvOvrlapDEGEN1VX = 1,
    kx_CvOvrlapDEGEN2VX = 2,
    kx_CvOvrlapDEGEN12VX = 3,
    kx_CvOvrlapRANGE = 4,
    kx_CvOvrlapNONE = 5,
    kx_CvNOverlaps = 6
};

/* Contact codes of a vertex contact. */
enum {
    VxNotSet = 0,
    VxEnd0OfCv1 = 1,
    VxEnd1OfCv1 = 2,
    VxEnd0OfCv2 = 3,
    VxEnd1OfCv2 = 4,
    VxEnd0End0 = 5,
    VxEnd0End1 = 6,
    VxEnd1End0 = 7,
    VxEnd1End1 = 8,
    VxLoopFwd = 9,
    VxLoopRev = 10,
    VxClosedEdge = 11,
    VxInterior = -1
};

typedef struct CurveOverlap {
    int32_t kind;
    union {
        struct {
            int32_t vertexId;
            int32_t contact;
            double parm1, parm2;
            double point[3];
        } vx;
        double parmRange[2][2]; /* [curve][start, end] */
    } u;
    int32_t sameDirection;
} CurveOverlap;

/* B-rep properties bits. */
enum {
    kx_BREP_CONNECTED = 0x001,
    kx_BREP_CONNECTED_UNKNOWN = 0x002,
    kx_BREP_COMPSURF = 0x004,
    kx_BREP_COMPSURF_UNKNOWN = 0x008,
    kx_BREP_CLOSED = 0x010,
    kx_BREP_CLOSED_UNKNOWN = 0x020,
    kx_BREP_CLOSED_TOO = 0x040,
    kx_BREP_DISCONNECTED_UNKNOWN = 0x080,
    kx_BREP_ORIENTABLE = 0x100,
    kx_BREP_ORIENT_UNKNOWN = 0x400,
    kx_BREP_FRESH = 0x4AA
};

/* Edge properties bits. */
enum { kx_EDGE_DEGENERATE = 0x1, kx_EDGE_REVERSED = 0x2, kx_EDGE_CLOSED = 0x4 };

struct BRepEdge;
struct BRepFace;

/* One contact between two edges, stored twice (once in each edge's list,
 * the kernel's AdjacencyList of sda.h). */
typedef struct AdjacencyRec {
    int32_t id;
    struct BRepEdge *edge1, *edge2;
    CurveOverlap overlap;
    struct AdjacencyRec *twin;
} BRepAdjacency;

typedef struct BRepEdge {
    int32_t id;
    int32_t type; /* 0 v=0, 1 u=1, 2 v=1, 3 u=0, 4 non-natural */
    kx_OBJ snake; /* null for a side of an untrimmed face */
    struct BRepFace *face;
    int32_t index;
    int32_t properties;
    AdjacencyList adjacencies;
    struct BRepEdge *next;
} BRepEdge;

typedef struct BRepLoop {
    int32_t id;
    int32_t type; /* 1 outer, 0 inner */
    int32_t index;
    BRepEdge *firstEdge;
    struct BRepLoop *next;
} BRepLoop;

typedef struct BRepFace {
    int32_t id;
    kx_OBJ surface;
    int32_t index;
    int32_t properties; /* bit 0: reversed */
    BRepLoop outer;
    struct BRepFace *next, *prev;
} BRepFace;

typedef struct BRep {
    BRepFace *firstFace;
    int32_t properties;
    double tolerance;
} BRep;

/* A solid: an outer shell strictly containing disjoint void shells. */
typedef struct BRepSolid {
    BRep outer;
    BRep *voids;
    int32_t nVoids;
} BRepSolid;

/* Point class bits: 1 inside, 2 outside, 4 on the shell, 8 on a face, 16 on an edge, 32 at a vertex. */
enum {
    kx_PT_INSIDE = 1,
    kx_PT_OUTSIDE = 2,
    kx_PT_ON_FACE = 12,  /* on the shell and on a face */
    kx_PT_ON_EDGE = 28,  /* on a face and on one of its edges */
    kx_PT_AT_VERTEX = 60 /* on an edge and at one of its vertices */
};
/* Where a point lies with respect to a B-rep: the class word; the face, edge and vertex (the vertex id field
 * of the contact record at that point) or null; the point and its (u, v) on the face; the edge's parameter. */
typedef struct BRepPointClass {
    int32_t cls;
    BRepFace *face;
    BRepEdge *edge;
    int32_t *vertex;
    double point[3];
    double u, v;
    double edgeParm;
} BRepPointClass;

/* (surfaces: handles of valid surface objects, tolerance, brep out): one face a surface, their loops, edges and
 * contacts within the tolerance; 0, 2 out of memory or 192 (a trim curve's magnet cannot be evaluated); on
 * an error the faces made stay in brep for the caller to free. No surfaces give a B-rep without faces. */
KXAPI int kx_GetBRepOfSurfaces(const SDAH *surfaces, double tolerance, BRep *brep);
/* Frees every face, loop, edge and adjacency record; properties and tolerance stay. */
KXAPI void kx_FreeBRep(BRep *brep);
/* (title, B-rep or null, open text file): writes "BRep of <title> -- <date and time>", then each face
 * with its surface, its loops, their edges and each edge's adjacency records */
KXAPI void kx_DumpBRep(const char *title, const BRep *brep, FILE *f);
KXAPI int kx_NFacesOfBRep(const BRep *brep);
/* 1 when the curves touch (kind not NONE), else 0; the overlap is filled either way. */
KXAPI int kx_DoCurvesOverlap(kx_OBJ curve1, kx_OBJ curve2, double tolerance, CurveOverlap *overlap);

/* Topology. */
/* (brep, count out): number of connected components; 0 or 2 */
KXAPI int kx_CountConnectedComponentsOfBRep(BRep *brep, int *count);
KXAPI int kx_IsBRepConnected(BRep *brep);
/* Callback of the edge-coincidence walk: (class 0 free, 1 degenerate, 2 covered, 3 gapped, 4 non-manifold,
 * edge, previous record, next record, gap, user data). */
typedef void (*kx_EdgeCoincidenceFn)(int cls, BRepEdge *edge, BRepAdjacency *prev, BRepAdjacency *next,
                                     double gap, void *user);
/* The callback record: the function and the user data it is handed. */
typedef struct EdgeCoincidenceCallback {
    kx_EdgeCoincidenceFn fn;
    void *user;
} EdgeCoincidenceCallback;
/* (brep, callback record or null): calls the function for every edge with a partner or a degenerate end, with
 * its class (free edges are not reported); result 0. Without a callback: bit 0 of the result set when some edge
 * is open (classes 0, 3, 4), bit 1 when some edge is non-manifold */
KXAPI int kx_ClassifyEdgeCoincidence(BRep *brep, const EdgeCoincidenceCallback *callback);
/* (brep, file path): writes each non-manifold edge with its partners; 0, or 4 when the file cannot be opened
 */
KXAPI int kx_PrintEdgeCoincidence(BRep *brep, const char *path);
/* (brep, error out): 1 when the faces form a composite surface; error 332 not connected, 385 non-manifold */
KXAPI int kx_IsBRepACompSurf(BRep *brep, int *error);
KXAPI int kx_IsBRepClosed(BRep *brep);
/* Faces, edges (distinct range contacts), vertices (distinct vertex ids) and genus; 0 */
KXAPI int kx_GetBRepBoundaryInfo(const BRep *brep, int *faces, int *edges, int *vertices, int *genus);

/* Copies every record (surfaces and snakes shared); 0 or 2. */
KXAPI int kx_CopyBRep(BRep *dst, const BRep *src);
/* 1 when the two agree record by record (ids, handles, properties, contacts), else 0 */
KXAPI int kx_AreBRepsEqual(const BRep *a, const BRep *b);
/* (brep, out array of component B-reps (kernel-allocated, may be null), count out): the source's face chain
 * is relinked component by component; 0 or 2 */
KXAPI int kx_GetConnectedComponentsOfBRep(BRep *brep, BRep **out, int *count);
/* (closed shell, point, record out (cleared first)): class 1 inside, 2 outside, or on the shell 12 (a face),
 * 28 (an edge) or 60 (a vertex) with the face, edge and vertex; 1, or 0 when the shell is not closed or a
 * face cannot be evaluated */
KXAPI int kx_ClassifyPointWrtShell(BRep *shell, const double point[3], BRepPointClass *record);
/* (candidate, closed shell, class out): 0 inside, 1 crossing, 2 outside; 0, 333 or 192 */
KXAPI int kx_ClassifyBRepWrtShell(BRep *candidate, BRep *shell, int *cls);
/* (old, new): the new B-rep's faces, loops, edges, contacts and vertices take the ids of the old records
 * they match (faces by surface, edges by snake or side, loops by their edges); 0 */
KXAPI int kx_MaintainIdentityInBRep(BRep *oldBrep, BRep *newBrep);
KXAPI int kx_MaintainIdentityInBRepSolid(BRepSolid *oldSolid, BRepSolid *newSolid);
/* Solids. */
/* (brep, solid out): 0, 334 (not an outer shell with disjoint voids inside it), 192 or 2 */
KXAPI int kx_GetBRepSolid(BRep *brep, BRepSolid *solid);
KXAPI void kx_FreeBRepSolid(BRepSolid *solid);
/* Copies the outer shell and every void; 0 or 2 (the destination is then freed) */
KXAPI int kx_CopyBRepSolid(BRepSolid *dst, const BRepSolid *src);
/* Outer shell inward, voids outward: 0, 334, 337 or 192 */
KXAPI int kx_OrientSolid(BRepSolid *solid);
/* (BRepSolid object, solid out): evaluates the object; 1 with its solid (owned by the object), else 0 */
KXAPI int kx_EvalBRepSolid(kx_OBJ obj, BRepSolid **solid);

/* Orientation. */
/* (brep, start face, reversed flag): consistent orientation from the start face; 0, or 335 not orientable
 * (also when the composite-surface test fails: its code), cached once known */
KXAPI int kx_OrientCompSurf(BRep *brep, BRepFace *start, int reversed);
/* (closed brep, inward flag): consistent orientation with normals pointing out of (in) the enclosed volume;
 * 0, 333 not closed, 335 not orientable, 192 a face cannot be triangulated */
KXAPI int kx_OrientShell(BRep *brep, int inward);
/* (brep, triangles wanted a face, area out, volume out): area of the faces and the volume they enclose
 * (positive when the normals point outwards), from triangulations of the faces; 0 or 192 */
KXAPI int kx_BRepAreaAndVolume(const BRep *brep, int nWanted, double *area, double *volume);

/* Integral properties, 13 entries.
 * Face set: 0 area, 1-3 integrals of x, y, z over the area, 4-6 of y²+z², x²+z², x²+y², 7-9 of yz, xz, xy,
 * 10-12 the centroid. Shell and solid: the same integrals over the enclosed volume (0 the volume); a shell
 * oriented with normals into the material gives negative values, a solid its outer shell less its voids.
 * 1, or 0 when a face cannot be triangulated, the shell is not closed or the solid's volume is not
 * positive. */
KXAPI int kx_IntegralPropertiesOfBRep(const BRep *brep, double props[13]);
KXAPI int kx_IntegralPropertiesOfShell(BRep *brep, double props[13]);
KXAPI int kx_IntegralPropertiesOfSolid(BRepSolid *solid, double props[13]);
/* (brep, box out): the union of the faces' boxes; 1, or 0 when a face is not valid */
KXAPI int kx_GetBBoxOfBRep(const BRep *brep, BBox *box);

/* Clearance of a point from a face: the face, the distance, the foot's (u, v) and point. */
typedef struct BRepClearance {
    BRepFace *face;
    double distance;
    double u, v;
    double foot[3];
} BRepClearance;
/* (point, brep, records out (free with free()), count out): the nearest faces (those within the tolerance of
 * the nearest), feet inside the parameter square preferred; 1, or 0 when a face's foot cannot be found */
KXAPI int kx_ClearancePointBRep(const double point[3], const BRep *brep, BRepClearance **records, int *count);
/* (point, solid, records out (free with free()), count out): the records of the outer shell and of every
 * void, sorted by distance; 1, or 0 when a face's foot cannot be found (nothing handed out) */
KXAPI int kx_ClearancePointBRepSolid(const double point[3], const BRepSolid *solid, BRepClearance **records,
                                     int *count);
/* (brep, point, record out): the foot on the nearest face that takes it inside (else on its boundary); 1, or
 * 0 when no face takes the projection */
KXAPI int kx_ProjectPointOnBRep(const BRep *brep, const double point[3], BRepPointClass *record);

/* A crossing of a line segment with a surface: t from 0 at the start to 1 at the end, (u, v), point. */
typedef struct BRepSegmentHit {
    double t;
    double u, v;
    double point[3];
} BRepSegmentHit;
/* A crossing with a face of a B-rep; crossings within the tolerance of each other share a group. */
typedef struct BRepGroupedHit {
    int32_t group;
    BRepFace *face;
    BRepSegmentHit hit;
} BRepGroupedHit;
/* (start, end, surface, tolerance, hits out (free with free()), count out): crossings ordered along the
 * segment, a trimmed surface's only inside its region; 1 (also with no hits), 0 when the surface cannot be
 * evaluated or the segment has no length */
KXAPI int kx_LineSegXSurface(const double p0[3], const double p1[3], kx_OBJ surface, double tolerance,
                             BRepSegmentHit **hits, int *count);
/* (start, end, brep, hits out (free with free()), count out): crossings with every face, grouped; 1 or 0 */
KXAPI int kx_LineSegXBRep(const double p0[3], const double p1[3], const BRep *brep, BRepGroupedHit **hits,
                          int *count);

/* Composite surfaces. */
struct TrimSurfTriangulation;
/* (CompSurf, B-rep out): evaluates the object; 1 with its B-rep (owned by the object), else 0 */
KXAPI int kx_EvalCompSurf(kx_OBJ obj, BRep **brep);
/* (CompSurf) → its merged triangle mesh (owned by the object), null when it cannot be made */
KXAPI struct TrimSurfTriangulation *kx_GetCompSurfTriangulation(kx_OBJ obj);

/* Queries of composite-surface and solid objects (each evaluates the object first; 0 when it cannot). */
/* (point object or null, coordinates used without one, CompSurf, records out, count out): 1 or 0 */
KXAPI int kx_ClearancePointCompSurf(kx_OBJ point, const double p[3], kx_OBJ compSurf, BRepClearance **records,
                                    int *count);
/* (CompSurf, closed flag: volume properties of its shell, else area properties of its faces, props): 1 or 0
 */
KXAPI int kx_IntegralPropertiesOfCompSurf(kx_OBJ compSurf, int closed, double props[13]);
KXAPI int kx_IntegralPropertiesOfBRepSolid(kx_OBJ solid, double props[13]);
KXAPI int kx_ProjectPointOnCompSurf(kx_OBJ compSurf, const double p[3], BRepPointClass *record);
/* (closed CompSurf, point, record out): kx_ClassifyPointWrtShell on its B-rep; 1 or 0 */
KXAPI int kx_ClassifyPointWrtClosedCompSurf(kx_OBJ compSurf, const double p[3], BRepPointClass *record);

KX_END_DECLS

#endif
