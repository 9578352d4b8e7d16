// IGES reader, bounded surfaces: a Plane (108) with a bounding curve, and
// the Bounded Surface (143) with its Boundaries (141). A plane has no
// parameters of its own, so its curves bound a bilinear patch laid over
// them; on a B-spline surface the boundaries' parameter-space curves are
// taken through its knot box.
#include <algorithm>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/error_codes.h"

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

// A Bounded Surface: its base trimmed by the curves of its boundaries.
int Reader::boundedSurface(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_BOUNDED_SURFACE_143_FORM, e.sequence, e.type);
    long type = 0, surf = 0, n = 0;
    if (!integer(e, 0, &type) || !integer(e, 1, &surf) || !integer(e, 2, &n))
        return KX_ERR_IGES_BAD_INTEGER;
    if (type != 0 && type != 1) return KX_ERR_IGES_BOUNDED_SURFACE_143_TYPE;
    if (n < 0 || size_t(n) > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
    Entity *b = nullptr;
    if (entityAt(surf, &b) || b == &e) return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE;
    const int st = b->type;
    if (!(st == 114 || st == 118 || st == 120 || st == 122 || st == 128 || st == 140 ||
          (st == 108 && type == 0)))
        return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE;
    b->hasParent = true;
    // The curves of the boundaries: model space (with their senses) and
    // parameter space.
    std::vector<Entity *> space;
    std::vector<Piece> uv;
    for (long i = 0; i < n; ++i) {
        long bp = 0;
        Entity *bd = nullptr;
        if (!integer(e, size_t(3 + i), &bp)) return KX_ERR_IGES_BAD_INTEGER;
        if (entityAt(bp, &bd) || bd->type != 141) return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BOUNDARY;
        bd->hasParent = true;
        long nc = 0;
        if (!integer(*bd, 3, &nc) || nc < 0 || size_t(nc) > bd->params.size())
            return KX_ERR_IGES_BAD_INTEGER;
        size_t at = 4;
        for (long j = 0; j < nc; ++j) {
            long cp = 0, sense = 1, k = 0;
            if (!integer(*bd, at, &cp) || !integer(*bd, at + 1, &sense) || !integer(*bd, at + 2, &k))
                return KX_ERR_IGES_BAD_INTEGER;
            if (k < 0 || size_t(k) > bd->params.size()) return KX_ERR_IGES_UNEXPECTED_END;
            Entity *c = nullptr;
            if (entityAt(cp, &c) || c == bd) return KX_ERR_IGES_BAD_INTEGER;
            c->hasParent = true;
            space.push_back(c);
            for (long q = 0; q < k && type == 1; ++q) {
                long pp = 0;
                Entity *pc = nullptr;
                if (!integer(*bd, at + 3 + size_t(q), &pp)) return KX_ERR_IGES_BAD_INTEGER;
                if (entityAt(pp, &pc) || pc == bd) return KX_ERR_IGES_BAD_INTEGER;
                pc->hasParent = true;
                const size_t f = uv.size();
                if (const int r = nurbPieces(*pc, false, uv, 0)) return r;
                if (sense == 2) {
                    for (size_t x = f; x < uv.size(); ++x)
                        reversePiece(uv[x]);
                    std::reverse(uv.begin() + long(f), uv.end());
                }
            }
            at += size_t(3 + k);
        }
    }
    kx_OBJ base = nullptr;
    std::vector<kx_OBJ> snakes;
    if (st == 108) {
        if (const int r = planeTrims(*b, space, &base, snakes)) return r;
    } else if ((st == 128 || st == 114) && type == 1) {
        if (const int r = translate(*b)) return r;
        if (b->results.size() != 1) return KX_ERR_IGES_BOUNDED_SURFACE_143_BAD_BASE;
        base = b->results[0];
        if (const int r = knotBoxSnakes(*b, base, uv, snakes)) return r;
    } else {
        // Model-space boundaries on curved surfaces would need projecting.
        return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
    }
    kx_OBJ o = nullptr;
    const int r = makeTrimSurf(base, snakes, "Bs", &o);
    if (o) {
        e.results.push_back(o);
        if (opt_) kx_SetObjectLayer(base, opt_->layers[1]);
    }
    return r;
}

} // namespace kxi
