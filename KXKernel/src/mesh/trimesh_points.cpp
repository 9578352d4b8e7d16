// Points on meshes: mesh magnets (a location on the coarse mesh) and mesh
// rings (a point at a parameter of a mesh snake), the point of a mesh at a
// location, and the location of a mesh snake at one parameter.
//
// A magnet or ring keeps its coarse location in its point record: the
// facet and the three weights (in uvw); its host mesh in host2 and, for a
// ring, its snake in host1 and its parameter in t.
#include <cmath>
#include <cstdlib>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "eval/eval_toolkit.h"
#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/minimise.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "math/small_vectors.h"
#include "mesh/mesh_evaluators.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// A mesh magnet's facet index below 0 or past the evaluated mesh's facets.
constexpr int kFacetOutOfRange = 365;

bool isMeshType(kx_OBJ o) { return o && kx_GetObjectClass(o) == 14; }

TriMeshData *validMesh(kx_OBJ mesh) {
    if (!isMeshType(mesh) || !kx_ForceValidTable(mesh)) return nullptr;
    TriMeshData *d = kx_GetTriMeshDataXYZ(mesh);
    return d && d->ntris > 0 ? d : nullptr;
}

void keep(kxi::PointExt *p, kx_OBJ host, const TMLocn &l) {
    p->host2 = host;
    p->facet = l.facet;
    for (int k = 0; k < 3; ++k)
        p->uvw[k] = l.weights[k];
}

TMLocn kept(const kxi::PointExt *p) { return TMLocn{p->facet, {p->uvw[0], p->uvw[1], p->uvw[2]}}; }

// A mesh magnet or ring, or a mesh standing for its first facet's middle:
// the host and a fine starting location. 0, or an error code for `o`.
int hostAndStart(kx_OBJ o, kx_OBJ sup, kx_OBJ *host, TMLocn *start) {
    const char sc = sup ? kx_GetObjectSubClass(sup) : 0;
    if (sc == 'G' || sc == 'W') {
        if (!kx_EvalTMMagnet(sup, 1, host, start) || !*host) return kx_ReportSupportError(o, sup);
        return 0;
    }
    if (isMeshType(sup)) {
        *host = sup;
        *start = TMLocn{1, {1.0 / 3, 1.0 / 3, 1.0 / 3}};
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

// Along `dir` through p onto the mesh from the start facet: the first hit.
int projectAlong(const TriMeshData *m, const double p[3], const double dir[3], int facet, TMLocn *out) {
    const double len = std::sqrt(kxm::dot3(dir, dir));
    if (!(len > 0)) return KX_ERR_PROJECTION_FAILED;
    const double line[6] = {p[0], p[1], p[2], dir[0] / len, dir[1] / len, dir[2] / len};
    SDAofTMLocn hits{0, nullptr};
    kx_LineXTriMesh(line, m, facet >= 1 && facet <= m->ntris ? facet : 1, &hits);
    int code = KX_ERR_PROJECTION_FAILED;
    if (hits.count > 0) {
        *out = *hits.data[0];
        code = 0;
    }
    kx_FreeSDAofTMLocn(&hits);
    return code;
}

// The largest magnitude of two points' coordinates.
double sizeOf(const double a[3], const double b[3]) {
    double s = 0;
    for (int k = 0; k < 3; ++k)
        s = std::fmax(s, std::fmax(std::fabs(a[k]), std::fabs(b[k])));
    return s;
}

// The direction from a projection target toward p: a plane's normal, the
// perpendicular from a line, or from a point. 0 or an error code.
int directionFrom(kx_OBJ o, kx_OBJ target, const double p[3], double dir[3]) {
    const char sc = kx_GetObjectSubClass(target);
    if (sc == 'a' || sc == 'F' || kx_WhichSystemPlane(target)) {
        double q[3];
        if (!kx_EvalPlane(target, q, dir)) return kx_ReportSupportError(o, target);
        return 0;
    }
    if (sc == 'l') {
        s_Array *t = kx_GetCurveTable(target, nullptr);
        if (!t) return kx_ReportSupportError(o, target);
        double a[3], b[3], d[3], ap[3];
        int n = 0;
        kx_GetCurveTable(target, &n);
        for (int k = 0; k < 3; ++k) {
            a[k] = kx::A3(t, 0, 0, k + 1);
            b[k] = kx::A3(t, n, 0, k + 1);
            d[k] = b[k] - a[k];
            ap[k] = p[k] - a[k];
        }
        // An axis, and p's distance from it, within the rounding of the
        // coordinates (1e-12 of their largest) are none: a direction of
        // rounding would send p anywhere.
        const double tol = 1e-12 * std::fmax(sizeOf(a, b), sizeOf(p, p));
        const double dd = kxm::dot3(d, d);
        if (!(dd > tol * tol)) return KX_ERR_PROJECTION_AXIS_ZERO;
        const double s = kxm::dot3(ap, d) / dd;
        for (int k = 0; k < 3; ++k)
            dir[k] = ap[k] - s * d[k];
        if (!(kxm::dot3(dir, dir) > tol * tol)) return KX_ERR_PROJECTION_FAILED;
        return 0;
    }
    double b[3];
    if (!kx_EvalPoint(target, b)) return kx_ReportSupportError(o, target);
    for (int k = 0; k < 3; ++k)
        dir[k] = p[k] - b[k];
    const double tol = 1e-12 * sizeOf(p, b);
    if (!(kxm::dot3(dir, dir) > tol * tol)) return KX_ERR_PROJECTION_FAILED;
    return 0;
}

int absMagnet(kx_OBJ o, kx_OBJ *host, TMLocn *l) {
    kx_OBJ mesh = kxi::supportOf(o, 0);
    TriMeshData *m = validMesh(mesh);
    if (!m) return kx_ReportSupportError(o, mesh);
    const int facet = kxi::intOf(o, 0);
    // Facet 0 and a facet that only the subdivided mesh has pass here and
    // find no point on the coarse mesh (235).
    if (facet < 0 || facet > m->ntris) return kFacetOutOfRange;
    double u = 0, v = 0;
    kx_GetObjectReal(o, 0, &u);
    kx_GetObjectReal(o, 1, &v);
    *host = mesh;
    *l = TMLocn{facet, {u, v, 1 - u - v}};
    return 0;
}

int projMagnet(kx_OBJ o, kx_OBJ *host, TMLocn *l) {
    double p[3];
    if (int c = kxi::pointOfSupport(o, kxi::supportOf(o, 0), p)) return c;
    TMLocn start{};
    if (int c = hostAndStart(o, kxi::supportOf(o, 1), host, &start)) return c;
    TriMeshData *m = validMesh(*host);
    if (!m) return kx_ReportSupportError(o, *host);
    kx_OBJ target = kxi::supportOf(o, 2);
    if (!target) return KX_ERR_PROGRAM_MATH;
    TMLocn hit{};
    if (isMeshType(target)) {
        if (target != *host) return KX_ERR_PROJECTION_MIRROR_SURFACE;
        kx_TriMeshClosestPoint(m, p, &start, nullptr, &hit, nullptr);
    } else {
        double dir[3];
        if (int c = directionFrom(o, target, p, dir)) return c;
        if (int c = projectAlong(m, p, dir, start.facet, &hit)) return c;
    }
    kx_UnSubdivideLocn(kx_GetTriMeshDegree(*host), &hit);
    *l = hit;
    return 0;
}

int meshMagnetPoint(kx_OBJ o, kxi::PointExt *out) {
    kx_OBJ host = nullptr;
    TMLocn l{};
    if (!kx_EvalTMMagnet(o, 0, &host, &l)) return 0;
    keep(out, host, l);
    if (!kx_TriMeshPoint(host, 1, &l, out->pos)) {
        kx_SetObjectError(o,
                          validMesh(host) ? KX_ERR_HOST_SURFACE_EVALUATION : kx_ReportSupportError(o, host));
        return 0;
    }
    return 1;
}

int meshRingPoint(kx_OBJ o, kxi::PointExt *out) {
    kx_OBJ snake = nullptr, host = nullptr;
    double t = 0;
    TMLocn l{};
    if (!kx_EvalTMRing(o, &snake, &t, &host, &l)) return 0;
    keep(out, host, l);
    out->host1 = snake;
    out->t = t;
    if (!kx_TriMeshPoint(host, 1, &l, out->pos)) {
        kx_SetObjectError(o,
                          validMesh(host) ? KX_ERR_HOST_SURFACE_EVALUATION : kx_ReportSupportError(o, host));
        return 0;
    }
    return 1;
}

// The snake and parameter of a copy ring: the parameter of a bead, ring or
// mesh ring (support 0), carried through an optional graph (support 2),
// on the mesh snake of support 1. 0 or an error code.
int copyRingParameter(kx_OBJ o, kx_OBJ *snake, double *t) {
    kx_OBJ src = kxi::supportOf(o, 0), ignored = nullptr;
    double t0 = 0;
    if (!src || !kx_EvalBead(src, &ignored, &t0)) return kx_ReportSupportError(o, src);
    *snake = kxi::supportOf(o, 1);
    if (!*snake || !kx_ForceValidTable(*snake)) return kx_ReportSupportError(o, *snake);
    kx_OBJ graph = kxi::supportOf(o, 2);
    if (graph == kx_DEFAULTOBJECT) {
        *t = t0;
        return 0;
    }
    double g[2] = {0, 0};
    if (!graph || kx_IsSystemObject(graph) || kx_GetObjectClass(graph) != KX_CLASS_GRAPH ||
        !kx_ForceValidTable(graph) || !kx_EvalGraph(graph, &t0, 1, 0, g))
        return kx_ReportSupportError(o, graph);
    *t = g[0];
    return 0;
}

// The snake and parameter of a mesh ring of any type. 0 or an error code.
int ringParameter(kx_OBJ o, kx_OBJ *snake, double *t) {
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_TMABSRING:
        kx_SolveFreeObjectSolveSet(o);
        *snake = kxi::supportOf(o, 0);
        if (!*snake || !kx_ForceValidTable(*snake)) return kx_ReportSupportError(o, *snake);
        kx_GetObjectReal(o, 0, t);
        return 0;
    case KX_TYPE_TMXYZRING: {
        // The coordinate rule of beads and rings, solved on the snake as it
        // evaluates on the mesh (not on its table's straight spans).
        const int rc = kxi::beadTypeEvaluator(o, snake, t);
        // A mesh magnet standing for a snake has no parameter to solve for:
        // the support does not serve.
        kx_OBJ s0 = kxi::supportOf(o, 0);
        if (rc == KX_ERR_PROGRAM_MATH && s0 && kx_GetObjectSubClass(s0) != 'N' && kx_GetObjectSubClass(s0) != 'W')
            return kx_ReportSupportError(o, s0);
        return rc;
    }
    case KX_TYPE_TMCOPYRING:
        return copyRingParameter(o, snake, t);
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

} // namespace

KXAPI int kx_TriMeshPoint(kx_OBJ mesh, int coarse, const TMLocn *locn, double point[3]) {
    if (point) point[0] = point[1] = point[2] = 0;
    TriMeshData *m = validMesh(mesh);
    if (!m || !locn || !point) return 0;
    TMLocn l = *locn;
    const int d = kx_GetTriMeshDegree(mesh);
    if (coarse && d > 0) {
        int n = m->ntris;
        for (int i = 0; i < d; ++i)
            n /= 4;
        if (l.facet < 1 || l.facet > n) return 0;
        kx_SubdivideLocn(d, &l);
    }
    return kx_TriMeshDataPoint(m, &l, point);
}

KXAPI int kx_EvalTMMagnet(kx_OBJ obj, int fine, kx_OBJ *host, TMLocn *locn) {
    if (host) *host = nullptr;
    kx_OBJ o = nullptr;
    if (!obj || kxi::resolveSelection(obj, 'G', kxi::Report::Object, &o)) return 0;
    kx_OBJ h = nullptr;
    TMLocn l{};
    if (kxi::evaluating(o)) {
        const int type = kx_GetObjectType(o);
        int code = KX_ERR_PROGRAM_MATH;
        if (type == KX_TYPE_TMABSMAGNET)
            code = absMagnet(o, &h, &l);
        else if (type == KX_TYPE_TMPROJMAGNET)
            code = projMagnet(o, &h, &l);
        if (code) {
            kx_SetObjectError(o, code);
            return 0;
        }
    } else {
        const char sc = kx_GetObjectSubClass(o);
        if ((sc != 'G' && sc != 'W') || !kx_ForceValidTable(o)) return 0;
        const kxi::PointExt *p = kxi::pointExt(o);
        h = p->host2;
        l = kept(p);
    }
    if (fine && h) kx_SubdivideLocn(kx_GetTriMeshDegree(h), &l);
    if (host) *host = h;
    if (locn) *locn = l;
    return 1;
}

KXAPI int kx_EvalTMRing(kx_OBJ obj, kx_OBJ *snake, double *t, kx_OBJ *host, TMLocn *locn) {
    if (snake) *snake = nullptr;
    if (host) *host = nullptr;
    kx_OBJ o = nullptr;
    if (!obj || kxi::resolveSelection(obj, 'W', kxi::Report::Object, &o)) return 0;
    if (!kxi::evaluating(o)) {
        if (kx_GetObjectSubClass(o) != 'W' || !kx_ForceValidTable(o)) return 0;
        const kxi::PointExt *p = kxi::pointExt(o);
        if (snake) *snake = p->host1;
        if (host) *host = p->host2;
        if (t) *t = p->t;
        if (locn) *locn = kept(p);
        return 1;
    }
    kx_OBJ s = nullptr;
    double tt = 0;
    const int code = ringParameter(o, &s, &tt);
    if (code) {
        kx_SetObjectError(o, code);
        return 0;
    }
    kx_OBJ h = nullptr;
    TMLocn l{};
    if (!kx_TMSnakePt(s, tt, 0, &h, &l)) {
        kx_SetObjectError(o, kx_ReportSupportError(o, s));
        return 0;
    }
    if (snake) *snake = s;
    if (host) *host = h;
    if (t) *t = tt;
    if (locn) *locn = l;
    return 1;
}

KXAPI int kx_TMSnakePt(kx_OBJ snake, double t, int fine, kx_OBJ *host, TMLocn *locn) {
    if (host) *host = nullptr;
    // Whether the snake closes on itself is known once it is valid (while it
    // is being evaluated, its evaluation has just set it).
    if (!snake || (!kxi::evaluating(snake) && !kx_ForceValidTable(snake))) return 0;
    if ((t < 0 || t > 1) && !kx_GetTMSnakePeriodic(snake)) return 0;
    kx::ScopedArray params(kx_ARRAY_REAL);
    kx_Redim(params.get(), 1, 0, 0);
    kx::A1(params.get(), 0) = t;
    SDAofTMLocn out{0, nullptr};
    kx_OBJ h = nullptr;
    const int ok = kx_TMSnake(snake, params.get(), 0, 0, &h, &out, nullptr);
    if (ok && out.count == 1) {
        TMLocn l = *out.data[0];
        if (!fine && h) kx_UnSubdivideLocn(kx_GetTriMeshDegree(h), &l);
        if (locn) *locn = l;
        if (host) *host = h;
    }
    kx_FreeSDAofTMLocn(&out);
    return ok && h ? 1 : 0;
}

namespace kxmesh {
void installMeshPointEvaluators() {
    for (int t : {KX_TYPE_TMABSMAGNET, KX_TYPE_TMPROJMAGNET})
        kxi::evaluatorsOf(t).point = meshMagnetPoint;
    for (int t : {KX_TYPE_TMABSRING, KX_TYPE_TMXYZRING, KX_TYPE_TMCOPYRING})
        kxi::evaluatorsOf(t).point = meshRingPoint;
}
} // namespace kxmesh
