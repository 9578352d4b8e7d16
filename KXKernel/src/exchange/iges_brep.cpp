// IGES reader, boundary representations: a manifold solid (186) made of
// shells (514) of faces (510), each face a surface bounded by loops (508)
// of edges (504) between vertices (502). Each face becomes a trimmed
// surface and the solid one B-rep solid over the faces of its shells.
//
// Edges are taken as NURB pieces between their vertices: model-space
// pieces for faces on a plane (190), which lie on a bilinear patch laid
// over them, and on a cylinder, cone, sphere or torus (192 to 198), which
// get the exact NURB form of their surface; the loops' parameter-space
// curves for faces on a B-spline surface (128, 114); on the other
// parametric surfaces (and B-spline surfaces without those curves) the
// model-space pieces projected onto the surface. Every pointer, count and
// index from the file is checked before it is used.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/surfaces.h"

namespace kxi {

void reversePiece(Reader::Piece &pc) {
    const double k0 = pc.knots.front(), k1 = pc.knots.back();
    std::vector<double> kn(pc.knots.rbegin(), pc.knots.rend());
    for (double &k : kn)
        k = k0 + k1 - k;
    pc.knots = std::move(kn);
    std::reverse(pc.w.begin(), pc.w.end());
    const size_t n = pc.w.size();
    for (size_t i = 0; i < n / 2; ++i)
        for (int k = 0; k < 3; ++k)
            std::swap(pc.pts[3 * i + size_t(k)], pc.pts[3 * (n - 1 - i) + size_t(k)]);
}

// A circular arc (100) as a rational quadratic piece: counterclockwise
// from its start to its end about its centre at the height ZT, in arcs of
// at most a quarter turn; start and end within the resolution make a
// full circle.
int Reader::arcPiece(Entity &c, Piece &pc) {
    double v[7];
    for (int i = 0; i < 7; ++i)
        if (!real(c, size_t(i), &v[i])) return KX_ERR_IGES_BAD_REAL;
    const double zt = v[0], cx = v[1], cy = v[2];
    const double r = std::hypot(v[3] - cx, v[4] - cy);
    if (!(r > 0)) return KX_ERR_IGES_BAD_REAL;
    const double a0 = std::atan2(v[4] - cy, v[3] - cx);
    double sweep = std::atan2(v[6] - cy, v[5] - cx) - a0;
    const double res = g_.minResolution / (g_.unitFactor > 0 ? g_.unitFactor : 1);
    if (std::hypot(v[5] - v[3], v[6] - v[4]) < res) sweep = 0;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    const int n = std::max(1, int(std::ceil(sweep / (M_PI / 2) - 1e-9)));
    const double d = sweep / n, w = std::cos(d / 2);
    pc.p = 2;
    pc.knots.assign(3, 0.0);
    for (int i = 1; i < n; ++i)
        pc.knots.insert(pc.knots.end(), 2, double(i));
    pc.knots.insert(pc.knots.end(), 3, double(n));
    pc.w.clear();
    pc.pts.clear();
    auto add = [&](double ang, double rad, double weight) {
        pc.pts.insert(pc.pts.end(), {cx + rad * std::cos(ang), cy + rad * std::sin(ang), zt});
        pc.w.push_back(weight);
    };
    for (int i = 0; i < n; ++i) {
        add(a0 + i * d, r, 1);
        add(a0 + (i + 0.5) * d, r / w, w);
    }
    add(a0 + sweep, r, 1);
    return 0;
}

// Vertex number index (from 1) of the Vertex List entity at pointer, in
// model space.
int Reader::vertexOf(long pointer, long index, double *p) {
    Entity *v = nullptr;
    if (entityAt(pointer, &v) || v->type != 502) return KX_ERR_IGES_EDGE_LIST_504_BAD_START_VERTEX;
    v->hasParent = true;
    long n = 0;
    if (!integer(*v, 0, &n) || n < 0 || size_t(n) > v->params.size())
        return KX_ERR_IGES_BAD_INTEGER;
    if (index < 1 || index > n) return KX_ERR_IGES_VERTEX_LIST_502_INDEX;
    double q[3];
    for (int k = 0; k < 3; ++k) {
        if (!real(*v, size_t(1 + 3 * (index - 1) + k), &q[k])) return KX_ERR_IGES_BAD_REAL;
        q[k] *= g_.unitFactor;
    }
    Matrix m;
    if (const int r = matrixOf(*v, &m, 0)) return r;
    m.apply(q, p);
    return 0;
}

// The unit direction of the Direction entity (123) at pointer, turned by
// its own matrix and then by outer.
int Reader::directionOf(long pointer, const Matrix &outer, double *d) {
    Entity *e = nullptr;
    if (entityAt(pointer, &e) || e->type != 123) return KX_ERR_IGES_PLANE_SURFACE_190_BAD_NORMAL;
    e->hasParent = true;
    double a[3];
    for (int k = 0; k < 3; ++k)
        if (!real(*e, size_t(k), &a[k])) return KX_ERR_IGES_BAD_REAL;
    Matrix own;
    if (const int r = matrixOf(*e, &own, 0)) return r;
    const Matrix m = outer.after(own);
    for (int i = 0; i < 3; ++i)
        d[i] = m.r[i][0] * a[0] + m.r[i][1] * a[1] + m.r[i][2] * a[2];
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(l > 0)) return KX_ERR_IGES_PLANE_SURFACE_190_BAD_NORMAL;
    for (int i = 0; i < 3; ++i)
        d[i] /= l;
    return 0;
}

// The model-space pieces of edge number index (from 1) of an Edge List,
// from its start vertex to its terminate vertex.
int Reader::edgePieces(Entity &list, long index, std::vector<Piece> &out) {
    long n = 0;
    if (!integer(list, 0, &n) || n < 0 || size_t(n) > list.params.size() / 5)
        return KX_ERR_IGES_BAD_INTEGER;
    if (index < 1 || index > n) return KX_ERR_IGES_EDGE_LIST_504_INDEX;
    const size_t at = size_t(1 + 5 * (index - 1));
    long cv = 0, svp = 0, sv = 0, tvp = 0, tv = 0;
    if (!integer(list, at, &cv) || !integer(list, at + 1, &svp) || !integer(list, at + 2, &sv) ||
        !integer(list, at + 3, &tvp) || !integer(list, at + 4, &tv))
        return KX_ERR_IGES_BAD_INTEGER;
    Entity *c = nullptr;
    if (entityAt(cv, &c) || c == &list) return KX_ERR_IGES_EDGE_LIST_504_BAD_CURVE;
    const int t = c->type;
    if (!(t == 100 || t == 102 || t == 110 || t == 126)) return KX_ERR_IGES_EDGE_LIST_504_BAD_CURVE;
    c->hasParent = true;
    double a[3], b[3];
    if (const int r = vertexOf(svp, sv, a)) return r;
    if (const int r = vertexOf(tvp, tv, b))
        return r == KX_ERR_IGES_EDGE_LIST_504_BAD_START_VERTEX ? KX_ERR_IGES_EDGE_LIST_504_BAD_END_VERTEX : r;
    if (t == 110) {
        Piece pc;
        pc.knots = {0, 0, 1, 1};
        pc.w = {1, 1};
        pc.pts = {a[0], a[1], a[2], b[0], b[1], b[2]};
        out.push_back(std::move(pc));
        return 0;
    }
    // Other curves are cut at the vertices' places on them.
    std::vector<Piece> chain;
    if (const int r = nurbPieces(*c, true, chain, 0)) return r;
    trimChain(chain, a, b, g_.minResolution);
    out.insert(out.end(), chain.begin(), chain.end());
    return 0;
}

// The pieces of a loop's edges in loop order, each turned to run the way
// the loop uses it: model-space pieces into space, and the parameter-space
// curves that go with the edges into uv; allUv tells whether every edge
// has them.
int Reader::loopPieces(Entity &loop, std::vector<Piece> &space, std::vector<Piece> &uv, bool *allUv) {
    loop.hasParent = true;
    if (loop.form != 1) report(IGESMSG_ENTITY, KX_ERR_IGES_LOOP_508_FORM, loop.sequence, loop.type);
    long n = 0;
    if (!integer(loop, 0, &n) || n < 0 || size_t(n) > loop.params.size())
        return KX_ERR_IGES_BAD_INTEGER;
    size_t at = 1;
    for (long i = 0; i < n; ++i) {
        long type = 0, edge = 0, ndx = 0, of = 0, k = 0;
        if (!integer(loop, at, &type) || !integer(loop, at + 1, &edge) || !integer(loop, at + 2, &ndx) ||
            !integer(loop, at + 3, &of) || !integer(loop, at + 4, &k))
            return KX_ERR_IGES_BAD_INTEGER;
        if (k < 0 || size_t(k) > loop.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
        Entity *list = nullptr;
        if (type == 1) {
            if (entityAt(edge, &list) || list->type != 502) return KX_ERR_IGES_LOOP_508_BAD_VERTEX_LIST;
            at += size_t(5 + 2 * k);
            continue; // a vertex tuple bounds nothing
        }
        if (type != 0) return KX_ERR_IGES_LOOP_508_TUPLE_TYPE;
        if (entityAt(edge, &list) || list->type != 504) return KX_ERR_IGES_LOOP_508_BAD_EDGE_LIST;
        list->hasParent = true;
        const size_t first = space.size();
        if (const int r = edgePieces(*list, ndx, space)) return r;
        if (of == 0)
            for (size_t j = first; j < space.size(); ++j)
                reversePiece(space[j]);
        if (of == 0) std::reverse(space.begin() + long(first), space.end());
        // The parameter-space curves of the edge on this face.
        if (k == 0) *allUv = false;
        for (long j = 0; j < k; ++j) {
            long cptr = 0;
            Entity *c = nullptr;
            if (!integer(loop, at + 6 + size_t(2 * j), &cptr)) return KX_ERR_IGES_BAD_INTEGER;
            if (cptr == 0 || entityAt(cptr, &c) || c == &loop) {
                *allUv = false;
                continue;
            }
            c->hasParent = true;
            const size_t f = uv.size();
            if (nurbPieces(*c, false, uv, 0)) {
                uv.resize(f);
                *allUv = false;
                continue;
            }
            if (of == 0) {
                for (size_t q = f; q < uv.size(); ++q)
                    reversePiece(uv[q]);
                std::reverse(uv.begin() + long(f), uv.end());
            }
        }
        at += size_t(5 + 2 * k);
    }
    return 0;
}

// The pieces as curves in space projected onto the surface base.
int Reader::projectedSnakes(kx_OBJ base, const std::vector<Piece> &space, std::vector<kx_OBJ> &snakes) {
    const int layer = opt_ ? opt_->layers[1] : 0;
    for (const Piece &pc : space) {
        kx_OBJ curve = nullptr;
        if (const int r = pieceCurve(pc, &curve)) return r;
        int32_t div[4] = {8, 4, 0, 0};
        int count = 0;
        kx_GetObjectDivisions(curve, div, &count);
        kx_OBJ o = nullptr;
        if (const int r = create("ProjSnake " + name("Pk") + " 1 1 " + std::to_string(div[0]) + "x" +
                                     std::to_string(div[1]) + " L:" + std::to_string(layer) + " / * " +
                                     kx_GetObjectName(curve) + " " + kx_GetObjectName(base) + " " +
                                     kx_GetObjectName(base) + " ;",
                                 &o))
            return r;
        snakes.push_back(o);
    }
    return 0;
}

// A face: its surface trimmed by the pieces of its loops.
int Reader::face(Entity &e) {
    if (e.form != 1) report(IGESMSG_ENTITY, KX_ERR_IGES_FACE_510_FORM, e.sequence, e.type);
    long surf = 0, n = 0;
    if (!integer(e, 0, &surf) || !integer(e, 1, &n)) return KX_ERR_IGES_BAD_INTEGER;
    if (n < 0 || size_t(n) > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
    Entity *s = nullptr;
    if (entityAt(surf, &s) || s == &e) return KX_ERR_IGES_FACE_510_BAD_SURFACE;
    const int st = s->type;
    if (!(st == 114 || (st == 118 && s->form == 1) || st == 120 || st == 122 || st == 128 || st == 140 ||
          (st >= 190 && st <= 198 && st % 2 == 0)))
        return KX_ERR_IGES_FACE_510_BAD_SURFACE;
    s->hasParent = true;
    std::vector<std::vector<Piece>> loops;
    std::vector<Piece> space, uv;
    bool allUv = true;
    for (long i = 0; i < n; ++i) {
        long lp = 0;
        Entity *l = nullptr;
        if (!integer(e, size_t(3 + i), &lp)) return KX_ERR_IGES_BAD_INTEGER;
        if (entityAt(lp, &l) || l->type != 508) return KX_ERR_IGES_FACE_510_BAD_LOOP;
        loops.emplace_back();
        if (const int r = loopPieces(*l, loops.back(), uv, &allUv)) return r;
        space.insert(space.end(), loops.back().begin(), loops.back().end());
    }
    kx_OBJ base = nullptr;
    std::vector<kx_OBJ> snakes;
    if (st == 190) {
        if (s->form != 0 && s->form != 1) return KX_ERR_IGES_PLANE_SURFACE_190_FORM;
        long loc = 0, nrm = 0;
        if (!integer(*s, 0, &loc) || !integer(*s, 1, &nrm)) return KX_ERR_IGES_BAD_INTEGER;
        Entity *p = nullptr;
        if (entityAt(loc, &p) || p->type != 116) return KX_ERR_IGES_PLANE_SURFACE_190_BAD_POINT;
        p->hasParent = true;
        Matrix m;
        if (const int r = matrixOf(*s, &m, 0)) return r;
        double normal[3];
        if (const int r = directionOf(nrm, m, normal)) return r;
        if (const int r = planePatch(normal, space, &base, snakes)) return r;
    } else if ((st == 128 || st == 114) && allUv && !uv.empty()) {
        if (const int r = translate(*s)) return r;
        if (s->results.size() != 1) return KX_ERR_IGES_FACE_510_BAD_SURFACE;
        base = s->results[0];
        if (const int r = knotBoxSnakes(*s, base, uv, snakes)) return r;
    } else if (st >= 192 && st <= 198) {
        if (const int r = revolvedFace(*s, loops, &base, snakes)) return r;
    } else {
        // Other parametric surfaces: the edges are projected onto the
        // surface's object.
        if (const int r = translate(*s)) return r;
        if (s->results.size() != 1 || kx_GetObjectClass(s->results[0]) != KX_CLASS_SURFACE)
            return KX_ERR_IGES_FACE_510_BAD_SURFACE;
        base = s->results[0];
        if (const int r = projectedSnakes(base, space, snakes)) return r;
    }
    kx_OBJ o = nullptr;
    const int r = makeTrimSurf(base, snakes, "Face", &o);
    if (o) {
        e.results.push_back(o);
        if (opt_) kx_SetObjectLayer(base, opt_->layers[1]);
    }
    return r;
}

// The trimmed surfaces of the faces of a Shell, in order.
int Reader::shellFaces(Entity &shell, std::vector<kx_OBJ> &faces) {
    shell.hasParent = true;
    if (shell.form != 1)
        report(IGESMSG_ENTITY, KX_ERR_IGES_SHELL_514_FORM, shell.sequence, shell.type);
    long n = 0;
    if (!integer(shell, 0, &n) || n < 0 || size_t(n) > shell.params.size() / 2)
        return KX_ERR_IGES_BAD_INTEGER;
    int first = 0;
    for (long i = 0; i < n; ++i) {
        long fp = 0;
        Entity *f = nullptr;
        if (!integer(shell, size_t(1 + 2 * i), &fp)) return KX_ERR_IGES_BAD_INTEGER;
        if (entityAt(fp, &f) || f->type != 510) return KX_ERR_IGES_SHELL_514_BAD_FACE;
        f->hasParent = true;
        // A face that fails is reported on its own; the shell's other faces
        // are still built, so that none of them is lost, and the shell then
        // fails with the first error.
        const int r = translate(*f);
        if (!first) first = r ? r : f->results.size() != 1 ? KX_ERR_IGES_SHELL_514_BAD_FACE : 0;
        if (!r && f->results.size() == 1) faces.push_back(f->results[0]);
    }
    return first;
}

// A manifold solid: the faces of its outer shell and then of its void
// shells, as one B-rep solid.
int Reader::brepSolid(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_SOLID_186_FORM, e.sequence, e.type);
    long shell = 0, n = 0;
    if (!integer(e, 0, &shell) || !integer(e, 2, &n)) return KX_ERR_IGES_BAD_INTEGER;
    // The pairs follow the count; the last void's flag may be left off.
    if (n < 0 || size_t(n) > (e.params.size() - 2) / 2) return KX_ERR_IGES_UNEXPECTED_END;
    std::vector<Entity *> shells;
    for (long i = -1; i < n; ++i) {
        long sp = shell;
        if (i >= 0 && !integer(e, size_t(3 + 2 * i), &sp)) return KX_ERR_IGES_BAD_INTEGER;
        Entity *s = nullptr;
        if (entityAt(sp, &s) || s->type != 514)
            return i < 0 ? KX_ERR_IGES_SOLID_186_BAD_OUTER_SHELL : KX_ERR_IGES_SOLID_186_BAD_INNER_SHELL;
        shells.push_back(s);
    }
    std::vector<kx_OBJ> faces;
    for (Entity *s : shells) {
        s->hasParent = true;
        if (const int r = translate(*s)) return r;
        faces.insert(faces.end(), s->results.begin(), s->results.end());
    }
    std::string list;
    for (kx_OBJ f : faces) {
        list += ' ';
        list += kx_GetObjectName(f);
    }
    const double value = g_.minResolution > 0 ? std::log10(g_.minResolution) : -6;
    kx_OBJ o = nullptr;
    const int r =
        create("BRepSolid " + name("Part") + " 1 1 0 / 0" + formatReal(value) + " {" + list + " } ;", &o);
    if (o) e.results.push_back(o);
    return r;
}

} // namespace kxi
