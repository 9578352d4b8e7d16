// IGES reader, boundary representations: a manifold solid (186) made of
// shells (514) of faces (510), each face a surface bounded by loops (508)
// of edges (504) between vertices (502). Each face becomes a trimmed
// surface and the solid one B-rep solid over the faces of its shells.
//
// Edges are taken as NURB pieces: model-space pieces for faces on a plane
// (190), which lie on a bilinear patch laid over them, and the loops'
// parameter-space curves for faces on a B-spline surface (128); faces on a
// right circular cylinder (192) get a cylinder over the height of their
// edges. Every pointer, count and index from the file is checked before
// it is used.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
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
        if (!real(c, size_t(i), &v[i])) return KX_ERR_INVALID_FORMAT_REAL_CONSTANT;
    const double zt = v[0], cx = v[1], cy = v[2];
    const double r = std::hypot(v[3] - cx, v[4] - cy);
    if (!(r > 0)) return KX_ERR_INVALID_FORMAT_REAL_CONSTANT;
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
    if (entityAt(pointer, &v) || v->type != 502) return KX_ERR_EDGE_LIST_ENTITY_504_ENTITY_WRONG;
    v->hasParent = true;
    long n = 0;
    if (!integer(*v, 0, &n) || n < 0 || size_t(n) > v->params.size())
        return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    if (index < 1 || index > n) return KX_ERR_INDEX_VERTEX_VERTEX_LIST_ENTITY_502;
    double q[3];
    for (int k = 0; k < 3; ++k) {
        if (!real(*v, size_t(1 + 3 * (index - 1) + k), &q[k])) return KX_ERR_INVALID_FORMAT_REAL_CONSTANT;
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
    if (entityAt(pointer, &e) || e->type != 123) return KX_ERR_PLANE_SURFACE_ENTITY_190_ENTITY_2;
    e->hasParent = true;
    double a[3];
    for (int k = 0; k < 3; ++k)
        if (!real(*e, size_t(k), &a[k])) return KX_ERR_INVALID_FORMAT_REAL_CONSTANT;
    Matrix own;
    if (const int r = matrixOf(*e, &own, 0)) return r;
    const Matrix m = outer.after(own);
    for (int i = 0; i < 3; ++i)
        d[i] = m.r[i][0] * a[0] + m.r[i][1] * a[1] + m.r[i][2] * a[2];
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(l > 0)) return KX_ERR_PLANE_SURFACE_ENTITY_190_ENTITY_2;
    for (int i = 0; i < 3; ++i)
        d[i] /= l;
    return 0;
}

// The model-space pieces of edge number index (from 1) of an Edge List. A
// line edge runs from its start vertex to its terminate vertex; other
// curves are taken whole, as the senders write them for their edges.
int Reader::edgePieces(Entity &list, long index, std::vector<Piece> &out) {
    long n = 0;
    if (!integer(list, 0, &n) || n < 0 || size_t(n) > list.params.size() / 5)
        return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    if (index < 1 || index > n) return KX_ERR_INDEX_EDGE_EDGE_LIST_ENTITY_504_OUT;
    const size_t at = size_t(1 + 5 * (index - 1));
    long cv = 0, svp = 0, sv = 0, tvp = 0, tv = 0;
    if (!integer(list, at, &cv) || !integer(list, at + 1, &svp) || !integer(list, at + 2, &sv) ||
        !integer(list, at + 3, &tvp) || !integer(list, at + 4, &tv))
        return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    Entity *c = nullptr;
    if (entityAt(cv, &c) || c == &list) return KX_ERR_IGES_FILE_EDGE_LIST_ENTITY_504;
    const int t = c->type;
    if (!(t == 100 || t == 102 || t == 110 || t == 126)) return KX_ERR_IGES_FILE_EDGE_LIST_ENTITY_504;
    c->hasParent = true;
    double a[3], b[3];
    if (const int r = vertexOf(svp, sv, a)) return r;
    if (const int r = vertexOf(tvp, tv, b))
        return r == KX_ERR_EDGE_LIST_ENTITY_504_ENTITY_WRONG ? KX_ERR_EDGE_LIST_ENTITY_504_ENTITY_WRONG_2 : r;
    if (t == 110) {
        Piece pc;
        pc.knots = {0, 0, 1, 1};
        pc.w = {1, 1};
        pc.pts = {a[0], a[1], a[2], b[0], b[1], b[2]};
        out.push_back(std::move(pc));
        return 0;
    }
    return nurbPieces(*c, true, out, 0);
}

// The pieces of a loop's edges in loop order, each turned to run the way
// the loop uses it: model-space pieces into space, and the parameter-space
// curves that go with the edges into uv; allUv tells whether every edge
// has them.
int Reader::loopPieces(Entity &loop, std::vector<Piece> &space, std::vector<Piece> &uv, bool *allUv) {
    loop.hasParent = true;
    if (loop.form != 1) report(IGESMSG_ENTITY, KX_ERR_LOOP_ENTITY_508_ONLY_FORM_1, loop.sequence, loop.type);
    long n = 0;
    if (!integer(loop, 0, &n) || n < 0 || size_t(n) > loop.params.size())
        return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    size_t at = 1;
    for (long i = 0; i < n; ++i) {
        long type = 0, edge = 0, ndx = 0, of = 0, k = 0;
        if (!integer(loop, at, &type) || !integer(loop, at + 1, &edge) || !integer(loop, at + 2, &ndx) ||
            !integer(loop, at + 3, &of) || !integer(loop, at + 4, &k))
            return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
        if (k < 0 || size_t(k) > loop.params.size()) return KX_ERR_IGES_INPUT_FILE_ENDS_PREMATURELY;
        Entity *list = nullptr;
        if (type == 1) {
            if (entityAt(edge, &list) || list->type != 502) return KX_ERR_LOOP_ENTITY_508_ENTITY_WRONG_TYPE_2;
            at += size_t(5 + 2 * k);
            continue; // a vertex tuple bounds nothing
        }
        if (type != 0) return KX_ERR_TYPE_EDGE_TUPLE_LOOP_ENTITY_508_ONLY;
        if (entityAt(edge, &list) || list->type != 504) return KX_ERR_LOOP_ENTITY_508_ENTITY_WRONG_TYPE;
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
            if (!integer(loop, at + 6 + size_t(2 * j), &cptr)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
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

// A face on a right circular cylinder (192): the translation surface of a
// circle (a full arc from the reference direction) along a generator line
// over the height of the face's edges. Its parameters run along the axis
// and with the angle, so the lines along the axis and the circular arcs of
// the edges are straight lines in them and their snakes are exact.
int Reader::cylinderFace(Entity &s, const std::vector<Piece> &space, kx_OBJ *base,
                         std::vector<kx_OBJ> &snakes) {
    if (s.form != 0 && s.form != 1) return KX_ERR_RIGHT_CIRCULAR_CYLINDRICAL_SURFACE;
    long loc = 0, ax = 0, ref = 0;
    double R = 0;
    if (!integer(s, 0, &loc) || !integer(s, 1, &ax) || !real(s, 2, &R))
        return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    if (!(R > 0)) return KX_ERR_RADIUS_RIGHT_CIRCULAR_CYLINDRICAL;
    R *= g_.unitFactor;
    Matrix m;
    if (const int r = matrixOf(s, &m, 0)) return r;
    Entity *p = nullptr;
    if (entityAt(loc, &p) || p->type != 116) return KX_ERR_RIGHT_CIRCULAR_CYLINDRICAL_SURFACE_2;
    p->hasParent = true;
    double L[3], q[3];
    for (int k = 0; k < 3; ++k) {
        if (!real(*p, size_t(k), &q[k])) return KX_ERR_INVALID_FORMAT_REAL_CONSTANT;
        q[k] *= g_.unitFactor;
    }
    Matrix pm;
    if (const int r = matrixOf(*p, &pm, 0)) return r;
    double q2[3];
    pm.apply(q, q2);
    m.apply(q2, L);
    double a[3], r[3];
    if (directionOf(ax, m, a)) return KX_ERR_RIGHT_CIRCULAR_CYLINDRICAL_SURFACE_3;
    auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    if (s.form == 1 && integer(s, 3, &ref) && ref != 0) {
        if (directionOf(ref, m, r)) return KX_ERR_RIGHT_CIRCULAR_CYLINDRICAL_SURFACE_4;
    } else {
        const double t[3] = {std::fabs(a[0]) < 0.9 ? 1.0 : 0.0, std::fabs(a[0]) < 0.9 ? 0.0 : 1.0, 0};
        const double d = dot(t, a);
        for (int k = 0; k < 3; ++k)
            r[k] = t[k] - d * a[k];
    }
    // The reference direction made normal to the axis.
    const double ra = dot(r, a);
    for (int k = 0; k < 3; ++k)
        r[k] -= ra * a[k];
    const double rl = std::sqrt(dot(r, r));
    if (!(rl > 0)) return KX_ERR_RIGHT_CIRCULAR_CYLINDRICAL_SURFACE_4;
    for (double &x : r)
        x /= rl;
    double w[3] = {a[1] * r[2] - a[2] * r[1], a[2] * r[0] - a[0] * r[2], a[0] * r[1] - a[1] * r[0]};
    if (space.empty()) return KX_ERR_CURVE_DEFINED_PARAMETRIC_SPACE;
    double h0 = HUGE_VAL, h1 = -HUGE_VAL;
    for (const Piece &pc : space)
        for (size_t i = 0; i + 2 < pc.pts.size(); i += 3) {
            const double d[3] = {pc.pts[i] - L[0], pc.pts[i + 1] - L[1], pc.pts[i + 2] - L[2]};
            h0 = std::min(h0, dot(d, a)), h1 = std::max(h1, dot(d, a));
        }
    if (!(h1 - h0 > g_.minResolution)) return KX_ERR_CURVE_DEFINED_PARAMETRIC_SPACE;
    // The circle at the foot of the generator, from the reference direction
    // a quarter turn towards axis x reference first, and the generator.
    auto at = [&](double h, double rad, const double *dir, kx_OBJ *out) {
        double x[3];
        for (int k = 0; k < 3; ++k)
            x[k] = L[k] + h * a[k] + rad * dir[k];
        const int layer = opt_ ? opt_->layers[1] : 0;
        return create("AbsPoint " + name("Pt") + " 1 1 L:" + std::to_string(layer) + " /" + formatReal(x[0]) +
                          formatReal(x[1]) + formatReal(x[2]) + " ;",
                      out);
    };
    kx_OBJ g0 = nullptr, g1 = nullptr, c0 = nullptr, q0 = nullptr, gen = nullptr, circ = nullptr;
    int rc = at(h0, R, r, &g0);
    if (!rc) rc = at(h1, R, r, &g1);
    if (!rc) rc = at(h0, 0, r, &c0);
    if (!rc) rc = at(h0, R, w, &q0);
    if (!rc)
        rc = create("Line " + name("DirX") + " 1 1 1x1 / * " + kx_GetObjectName(g0) + " " +
                        kx_GetObjectName(g1) + " ;",
                    &gen);
    if (!rc)
        rc = create("Arc " + name("Circ") + " 1 1 64x4 / * 3 " + kx_GetObjectName(g0) + " " +
                        kx_GetObjectName(c0) + " " + kx_GetObjectName(q0) + " ;",
                    &circ);
    if (!rc)
        rc = create("TranSurf " + name("CirCyl") + " 1 3 1x1 64x4 0 / " + kx_GetObjectName(gen) + " " +
                        kx_GetObjectName(circ) + " ;",
                    base);
    if (rc) return rc;
    for (kx_OBJ o : {g0, g1, c0, q0, gen, circ})
        if (opt_) kx_SetObjectLayer(o, opt_->layers[1]);
    // The sense in which the angle runs: the point a quarter turn on.
    const double uv[2] = {0, 0.25};
    double x[3];
    if (kx_SurfacePt(*base, uv, x) != 1) return KX_ERR_SUPPORT_IN_ERROR;
    double e[3] = {x[0] - L[0] - h0 * a[0], x[1] - L[1] - h0 * a[1], x[2] - L[2] - h0 * a[2]};
    if (dot(e, w) < 0)
        for (double &c : w)
            c = -c;
    // Each piece as a straight line in (height, angle): its ends and the
    // angles of its control points, unwrapped so that an arc's sense shows.
    const double tol = std::max(g_.minResolution, 1e-9 * (h1 - h0 + R));
    std::vector<Piece> uvs;
    for (const Piece &pc : space) {
        const size_t n = pc.w.size();
        std::vector<double> th(n), hh(n);
        for (size_t i = 0; i < n; ++i) {
            const double d[3] = {pc.pts[3 * i] - L[0], pc.pts[3 * i + 1] - L[1], pc.pts[3 * i + 2] - L[2]};
            hh[i] = dot(d, a);
            th[i] = std::atan2(dot(d, w), dot(d, r));
            if (i) {
                while (th[i] - th[i - 1] > M_PI)
                    th[i] -= 2 * M_PI;
                while (th[i] - th[i - 1] <= -M_PI)
                    th[i] += 2 * M_PI;
            }
        }
        const bool alongAxis = std::fabs(th[n - 1] - th[0]) < 1e-12 && n == 2;
        bool level = true;
        for (size_t i = 1; i < n; ++i)
            level = level && std::fabs(hh[i] - hh[0]) < tol;
        if (!alongAxis && !level) return KX_ERR_ENTITY_NOT_SUPPORTED_PROGRAM_VERSION;
        double t0 = th[0], t1 = th[n - 1];
        const double eps = 1e-9;
        if (level) {
            // Start angle in [0, 2 pi) for an arc that turns forward, in
            // (0, 2 pi] for one that turns back.
            const bool forward = t1 > t0;
            while (forward ? t0 < -eps : t0 <= eps)
                t0 += 2 * M_PI, t1 += 2 * M_PI;
            while (forward ? t0 >= 2 * M_PI - eps : t0 > 2 * M_PI + eps)
                t0 -= 2 * M_PI, t1 -= 2 * M_PI;
        } else {
            while (t0 < -eps)
                t0 += 2 * M_PI;
            while (t0 >= 2 * M_PI - eps)
                t0 -= 2 * M_PI;
            t1 = t0;
        }
        Piece u;
        u.p = 1;
        u.knots = {0, 0, 1, 1};
        u.w = {1, 1};
        u.pts = {(hh[0] - h0) / (h1 - h0),     t0 / (2 * M_PI), 0,
                 (hh[n - 1] - h0) / (h1 - h0), t1 / (2 * M_PI), 0};
        uvs.push_back(std::move(u));
    }
    // A line on the seam lies at angle 0 or at a full turn: the one that
    // joins the pieces before or after it.
    for (size_t i = 0; i < uvs.size(); ++i) {
        Piece &u = uvs[i];
        if (u.pts[1] != u.pts[4] || std::fabs(u.pts[1]) > 1e-9) continue;
        const Piece &prev = uvs[(i + uvs.size() - 1) % uvs.size()], &next = uvs[(i + 1) % uvs.size()];
        if (std::fabs(prev.pts[4] - 1) < 1e-9 || std::fabs(next.pts[1] - 1) < 1e-9) u.pts[1] = u.pts[4] = 1;
    }
    Entity unit;
    return knotBoxSnakes(unit, *base, uvs, snakes);
}

// A face: its surface trimmed by the pieces of its loops.
int Reader::face(Entity &e) {
    if (e.form != 1) report(IGESMSG_ENTITY, KX_ERR_FACE_ENTITY_510_ONLY_FORM_1, e.sequence, e.type);
    long surf = 0, n = 0;
    if (!integer(e, 0, &surf) || !integer(e, 1, &n)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    if (n < 0 || size_t(n) > e.params.size()) return KX_ERR_IGES_INPUT_FILE_ENDS_PREMATURELY;
    Entity *s = nullptr;
    if (entityAt(surf, &s) || s == &e) return KX_ERR_FACE_ENTITY_510_ENTITY_WRONG_TYPE_2;
    const int st = s->type;
    if (!(st == 114 || (st == 118 && s->form == 1) || st == 120 || st == 122 || st == 128 || st == 140 ||
          (st >= 190 && st <= 198 && st % 2 == 0)))
        return KX_ERR_FACE_ENTITY_510_ENTITY_WRONG_TYPE_2;
    s->hasParent = true;
    std::vector<Piece> space, uv;
    bool allUv = true;
    for (long i = 0; i < n; ++i) {
        long lp = 0;
        Entity *l = nullptr;
        if (!integer(e, size_t(3 + i), &lp)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
        if (entityAt(lp, &l) || l->type != 508) return KX_ERR_FACE_ENTITY_510_ENTITY_WRONG_TYPE;
        if (const int r = loopPieces(*l, space, uv, &allUv)) return r;
    }
    kx_OBJ base = nullptr;
    std::vector<kx_OBJ> snakes;
    if (st == 190) {
        if (s->form != 0 && s->form != 1) return KX_ERR_PLANE_SURFACE_ENTITY_190_ONLY_FORM_0;
        long loc = 0, nrm = 0;
        if (!integer(*s, 0, &loc) || !integer(*s, 1, &nrm)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
        Entity *p = nullptr;
        if (entityAt(loc, &p) || p->type != 116) return KX_ERR_PLANE_SURFACE_ENTITY_190_ENTITY;
        p->hasParent = true;
        Matrix m;
        if (const int r = matrixOf(*s, &m, 0)) return r;
        double normal[3];
        if (const int r = directionOf(nrm, m, normal)) return r;
        if (const int r = planePatch(normal, space, &base, snakes)) return r;
    } else if ((st == 128 || st == 114) && allUv && !uv.empty()) {
        if (const int r = translate(*s)) return r;
        if (s->results.size() != 1) return KX_ERR_FACE_ENTITY_510_ENTITY_WRONG_TYPE_2;
        base = s->results[0];
        if (const int r = knotBoxSnakes(*s, base, uv, snakes)) return r;
    } else if (st == 192) {
        if (const int r = cylinderFace(*s, space, &base, snakes)) return r;
    } else {
        // Faces on the other analytic surfaces and on parametric
        // surfaces without parameter-space curves are not built yet.
        return KX_ERR_ENTITY_NOT_SUPPORTED_PROGRAM_VERSION;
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
        report(IGESMSG_ENTITY, KX_ERR_SHELL_ENTITY_514_ONLY_FORM_1, shell.sequence, shell.type);
    long n = 0;
    if (!integer(shell, 0, &n) || n < 0 || size_t(n) > shell.params.size() / 2)
        return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    int first = 0;
    for (long i = 0; i < n; ++i) {
        long fp = 0;
        Entity *f = nullptr;
        if (!integer(shell, size_t(1 + 2 * i), &fp)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
        if (entityAt(fp, &f) || f->type != 510) return KX_ERR_SHELL_ENTITY_514_ENTITY_WRONG_TYPE;
        f->hasParent = true;
        // A face that fails is reported on its own; the shell's other faces
        // are still built, so that none of them is lost, and the shell then
        // fails with the first error.
        const int r = translate(*f);
        if (!first) first = r ? r : f->results.size() != 1 ? KX_ERR_SHELL_ENTITY_514_ENTITY_WRONG_TYPE : 0;
        if (!r && f->results.size() == 1) faces.push_back(f->results[0]);
    }
    return first;
}

// A manifold solid: the faces of its outer shell and then of its void
// shells, as one B-rep solid.
int Reader::brepSolid(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_MANIFOLD_SOLID_BOUNDARY_OBJECT, e.sequence, e.type);
    long shell = 0, n = 0;
    if (!integer(e, 0, &shell) || !integer(e, 2, &n)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
    if (n < 0 || size_t(n) > e.params.size() / 2) return KX_ERR_IGES_INPUT_FILE_ENDS_PREMATURELY;
    std::vector<Entity *> shells;
    for (long i = -1; i < n; ++i) {
        long sp = shell;
        if (i >= 0 && !integer(e, size_t(3 + 2 * i), &sp)) return KX_ERR_INVALID_FORMAT_INTEGER_CONSTANT;
        Entity *s = nullptr;
        if (entityAt(sp, &s) || s->type != 514)
            return i < 0 ? KX_ERR_MANIFOLD_SOLID_BOUNDARY_OBJECT_2 : KX_ERR_MANIFOLD_SOLID_BOUNDARY_OBJECT_3;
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
