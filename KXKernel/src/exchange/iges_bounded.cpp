// IGES reader, bounded surfaces: a Plane (108) with a bounding curve, and
// the Bounded Surface (143) with its Boundaries (141). A plane has no
// parameters of its own, so its curves bound a bilinear patch laid over
// them; on any other base each boundary gives its snakes (parameter-space
// curves on the surface, or model-space curves projected onto it), which
// are joined into a loop.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"

namespace kxi {

// A plane bounded by the curve at pointer ptr: form 1 keeps the inside of
// the curve; forms 0 and -1 make a hole of it in the plane patch.
int Reader::boundedPlane(Entity &e, long ptr) {
    Entity *c = nullptr;
    if (entityAt(ptr, &c) || c == &e) return KX_ERR_IGES_PLANE_108_BAD_CURVE;
    const int t = c->type;
    if (!(t == 100 || t == 102 || t == 110 || t == 126)) return KX_ERR_IGES_PLANE_108_BAD_CURVE;
    kx_OBJ patch = nullptr;
    std::vector<kx_OBJ> snakes;
    if (const int r = planeTrims(e, {c}, &patch, snakes)) return r;
    if (opt_) kx_SetObjectLayer(patch, opt_->layers[1]);
    if (e.form != 1) {
        // The hole is an inner loop: the patch's four edges bound it.
        std::vector<kx_OBJ> edges;
        const int layer = opt_ ? opt_->layers[1] : 0;
        for (int k = 1; k <= 4; ++k) {
            kx_OBJ s = nullptr;
            if (const int r = create("EdgeSnake " + name("Es") + " 1 1 8x4 L:" + std::to_string(layer) +
                                         " / * " + std::to_string(k) + " " + kx_GetObjectName(patch) + " ;",
                                     &s))
                return r;
            edges.push_back(s);
        }
        snakes.insert(snakes.begin(), edges.begin(), edges.end());
    }
    kx_OBJ o = nullptr;
    const int r = makeTrimSurf(patch, snakes, "Ts", &o);
    if (o) e.results.push_back(o);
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
