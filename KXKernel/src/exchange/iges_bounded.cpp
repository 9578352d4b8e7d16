// IGES reader, bounded surfaces: a Plane (108) with a bounding curve, and
// the Bounded Surface (143) with its Boundaries (141). A plane has no
// parameters of its own, so its curves bound a plane patch laid over
// them; on any other base each boundary gives its snakes (parameter-space
// curves on the surface, or model-space curves projected onto it), which
// are joined into a loop.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/access.h"
#include "kxkernel/clearance.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"
#include "kxkernel/vecmath.h"

namespace kxi {

// A plane bounded by the curve at pointer ptr: form 1 keeps the inside of
// the curve; forms 0 and -1 make a hole of it in the plane patch. The curve
// is made as it is and projected onto a plane patch laid over it, along
// the plane's normal, so that the trim follows the curve when it is
// edited.
int Reader::boundedPlane(Entity &e, long ptr) {
    Entity *c = nullptr;
    if (entityAt(ptr, &c) || c == &e) return KX_ERR_IGES_PLANE_108_BAD_CURVE;
    const int t = c->type;
    // Any curve entity: arc, composite, conic, copious data, line,
    // parametric spline, B-spline, offset curve. What it makes must be
    // curves (a copious data of points is refused below).
    if (!(t == 100 || t == 102 || t == 104 || t == 106 || t == 110 || t == 112 || t == 126 || t == 130))
        return KX_ERR_IGES_PLANE_108_BAD_CURVE;
    double coef[4];
    for (int i = 0; i < 4; ++i)
        if (!real(e, size_t(i), &coef[i])) return KX_ERR_IGES_BAD_REAL;
    // A coefficient of the normal within rounding of the largest counts as
    // 0, as for the unbounded plane: a plane written with rounding noise in
    // one coefficient lies along its axis. The coefficients are directions,
    // not lengths: a real tilt stays whatever the file's unit.
    const int axis = normalAxis(coef);
    if (axis < 0) return KX_ERR_IGES_BAD_PLANE_EQUATION;
    Matrix pm;
    if (const int r = matrixOf(e, &pm, 0)) return r;
    // The plane's normal and a point of it in model space.
    double n[3], at[3] = {0, 0, 0}, p[3];
    for (int i = 0; i < 3; ++i)
        n[i] = pm.r[i][0] * coef[0] + pm.r[i][1] * coef[1] + pm.r[i][2] * coef[2];
    at[axis] = coef[3] / coef[axis] * g_.unitFactor;
    pm.apply(at, p);
    c->hasParent = true;
    if (const int r = translate(*c)) return r;
    const std::vector<kx_OBJ> curves = c->results;
    if (curves.empty()) return KX_ERR_IGES_PLANE_108_BAD_CURVE;
    for (kx_OBJ o : curves)
        if (kx_GetObjectClass(o) != KX_CLASS_CURVE) return KX_ERR_IGES_PLANE_108_BAD_CURVE;
    const int layer = opt_ ? opt_->layers[1] : 0;
    kx_OBJ patch = nullptr;
    if (const int r = boundedPlaneOfCurves(curves, p, n, &patch)) return r;
    // The direction of projection: the plane's normal, as one of the
    // system's planes when it lies along an axis.
    kx_OBJ along = nullptr;
    if (const int r = projectionPlane(n, &along)) return r;
    if (opt_ && !kx_IsSystemObject(along)) kx_SetObjectLayer(along, layer);
    // Each snake is tabulated at the points of its curve's table, all of
    // them divisions: the trim's triangles are sized from the divisions of
    // its boundary, so that a hole keeps its outline in a patch many times
    // its size.
    std::vector<kx_OBJ> projected;
    for (kx_OBJ o : curves) {
        int32_t div[4] = {8, 4, 0, 0};
        int count = 0;
        kx_GetObjectDivisions(o, div, &count);
        if (div[0] < 1 || div[1] < 1) div[0] = 8, div[1] = 4;
        if (opt_) kx_SetObjectLayer(o, layer);
        kx_OBJ s = nullptr;
        if (const int r = create("ProjSnake " + name("Pk") + " 1 1 " + std::to_string(div[0] * div[1]) +
                                     "x1 L:" + std::to_string(layer) + " / * " + kx_GetObjectName(o) +
                                     " " + kx_GetObjectName(patch) + " " + kx_GetObjectName(along) + " ;",
                                 &s))
            return r;
        projected.push_back(s);
    }
    if (const int r = fixLoopOrder(projected, g_.minResolution)) return r;
    std::vector<kx_OBJ> snakes;
    if (e.form != 1) {
        // The hole is an inner loop: the patch's edges bound it.
        std::vector<kx_OBJ> edges;
        if (const int r = edgeSnakes(patch, edges)) return r;
        for (kx_OBJ s : edges) {
            bool keep = true;
            if (const int r = usefulTrimSnake(s, &keep)) return r;
            if (keep) snakes.push_back(s);
        }
    }
    if (const int r = filterTrimSnakes(projected)) return r;
    snakes.insert(snakes.end(), projected.begin(), projected.end());
    kx_OBJ o = nullptr;
    const int r = makeTrimSurf(patch, snakes, "Ts", &o);
    if (o) e.results.push_back(o);
    return r;
}

// A plane patch at the point p normal to n over the box of the curves: the
// box's corners projected onto the plane give a range along each of two
// directions in it, and each range is widened at both ends by the larger
// of the two.
int Reader::boundedPlaneOfCurves(const std::vector<kx_OBJ> &curves, const double *p, const double *normal,
                                 kx_OBJ *patch) {
    SDAH list{0, nullptr};
    for (kx_OBJ o : curves) {
        kx_ForceValidTable(o);
        kx_AppendToSDAH(&list, o);
    }
    BBox box;
    kx_GetCombinedBBox(&list, &box);
    kx_RedimSDAH(&list, 0);
    if (!box.valid) return KX_ERR_IGES_BAD_PLANE_EQUATION;
    const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(len > 0)) return KX_ERR_IGES_BAD_PLANE_EQUATION;
    const double n[3] = {normal[0] / len, normal[1] / len, normal[2] / len};
    double u[3], w[3];
    planeAxes(n, u, w);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int k = 0; k < 8; ++k) {
        const double q[3] = {(k & 1) ? box.max[0] : box.min[0], (k & 2) ? box.max[1] : box.min[1],
                             (k & 4) ? box.max[2] : box.min[2]};
        double f[3];
        kx_PrjPtNormalToPl(q, p, n, f);
        const double d[3] = {f[0] - p[0], f[1] - p[1], f[2] - p[2]};
        const double a = d[0] * u[0] + d[1] * u[1] + d[2] * u[2], b = d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
        lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
        lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
    }
    return planeOverRange(p, u, w, lo, hi, patch);
}

// The plane that gives a projection its direction, normal to n: the
// system's plane when n lies exactly along an axis, else a plane through
// the origin made of two points.
int Reader::projectionPlane(const double *n, kx_OBJ *out) {
    if (n[0] == 1 && n[1] == 0 && n[2] == 0) return *out = kx_PLANEX0OBJECT, 0;
    if (n[0] == 0 && n[1] == 1 && n[2] == 0) return *out = kx_PLANEY0OBJECT, 0;
    if (n[0] == 0 && n[1] == 0 && n[2] == 1) return *out = kx_PLANEZ0OBJECT, 0;
    const std::string layer = " L:" + std::to_string(opt_ ? opt_->layers[1] : 0);
    kx_OBJ a = nullptr, b = nullptr;
    int r = create("AbsPoint " + name("Pt") + " 1 1" + layer + " / 0 0 0 ;", &a);
    if (!r)
        r = create("AbsPoint " + name("Pt") + " 1 1" + layer + " /" + formatReal(n[0]) + formatReal(n[1]) +
                       formatReal(n[2]) + " ;",
                   &b);
    if (!r)
        r = create("Plane2 " + name("Pl") + " 1 1 / " + std::string(kx_GetObjectName(a)) + " " +
                       kx_GetObjectName(b) + " ;",
                   out);
    return r;
}

// A Bounded Surface: its base trimmed by the snakes of its boundaries, of
// either type, on any surface a boundary may bound. On a Plane, which has
// no parameters of its own, one patch is laid under the model-space curves
// of all the boundaries.
int Reader::boundedSurface(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_BOUNDED_SURFACE_143_FORM, e.sequence, e.type);
    long type = 0, surf = 0, n = 0;
    if (!integer(e, 0, &type) || !integer(e, 1, &surf) || !integer(e, 2, &n)) return KX_ERR_IGES_BAD_INTEGER;
    if (type != 0 && type != 1) return KX_ERR_IGES_BOUNDED_SURFACE_143_TYPE;
    if (n < 0 || size_t(n) > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
    Entity *b = nullptr;
    if (entityAt(surf, &b) || b == &e) return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE;
    const int st = b->type;
    if (!(st == 114 || st == 118 || st == 120 || st == 122 || st == 128 || st == 140 ||
          (st == 108 && type == 0)))
        return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE;
    b->hasParent = true;
    std::vector<Entity *> bounds;
    for (long i = 0; i < n; ++i) {
        long bp = 0;
        Entity *bd = nullptr;
        if (!integer(e, size_t(3 + i), &bp)) return KX_ERR_IGES_BAD_INTEGER;
        if (entityAt(bp, &bd) || bd->type != 141) return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BOUNDARY;
        bd->hasParent = true;
        bounds.push_back(bd);
    }
    kx_OBJ base = nullptr;
    std::vector<kx_OBJ> snakes;
    if (st == 108) {
        // The model-space curves of every boundary bound one patch.
        std::vector<Entity *> space;
        for (Entity *bd : bounds) {
            long nc = 0;
            if (!integer(*bd, 3, &nc) || nc < 0 || size_t(nc) > bd->params.size())
                return KX_ERR_IGES_BAD_INTEGER;
            size_t at = 4;
            for (long j = 0; j < nc; ++j) {
                long cp = 0, k = 0;
                if (!integer(*bd, at, &cp) || !integer(*bd, at + 2, &k)) return KX_ERR_IGES_BAD_INTEGER;
                if (k < 0 || size_t(k) > bd->params.size()) return KX_ERR_IGES_UNEXPECTED_END;
                Entity *c = nullptr;
                if (entityAt(cp, &c) || c == bd) return KX_ERR_IGES_BOUNDARY_141_BAD_MODEL_CURVE;
                c->hasParent = true;
                space.push_back(c);
                at += size_t(3 + k);
            }
        }
        if (const int r = planeTrims(*b, space, &base, snakes)) return r;
    } else {
        if (const int r = translate(*b)) return r;
        if (b->results.size() != 1 || kx_GetObjectClass(b->results[0]) != KX_CLASS_SURFACE)
            return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE;
        base = b->results[0];
        for (Entity *bd : bounds) {
            if (const int r = translate(*bd)) return r;
            std::vector<kx_OBJ> loop;
            if (const int r = buildLoop(bd->results, loop)) return r;
            snakes.insert(snakes.end(), loop.begin(), loop.end());
        }
    }
    kx_OBJ o = nullptr;
    const int r = makeTrimSurf(base, snakes, "Bs", &o);
    if (o) {
        e.results.push_back(o);
        if (opt_) kx_SetObjectLayer(base, opt_->layers[0]);
    }
    return r;
}

// The loop of one boundary's snakes: one as it is; several put in joining
// order (all but the first turned round when the first's end meets
// neither end of the second), chained closed, and those of no length left
// out.
int Reader::buildLoop(const std::vector<kx_OBJ> &in, std::vector<kx_OBJ> &out) {
    out = in;
    if (in.size() < 2) return 0;
    std::vector<kx_OBJ> v = in;
    if (v.size() >= 3) {
        double e0[3], a[3], b[3];
        if (kx_CurvePt(v[0], 1.0, e0) && kx_CurvePt(v[1], 0.0, a) && kx_CurvePt(v[1], 1.0, b)) {
            auto d = [](const double *p, const double *q) {
                return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                 (p[2] - q[2]) * (p[2] - q[2]));
            };
            if (d(e0, a) > g_.minResolution && d(e0, b) > g_.minResolution)
                std::reverse(v.begin() + 1, v.end());
        }
    }
    std::vector<kx_OBJ> chain;
    if (const int r = chainSnakes(true, v, chain)) return r;
    if (const int r = filterTrimSnakes(chain)) return r;
    out = std::move(chain);
    return 0;
}

} // namespace kxi
