// Orientation of composite surfaces and closed shells, and the area and
// enclosed volume of a B-rep from triangulations of its faces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"
#include "topology/brep_internal.h"
#include "topology/trim_internal.h"

namespace kxtopo {

namespace {

// Reverses a face: edge chains run the other way and non-degenerate edges
// toggle their reversed bit.
void reverseFace(BRepFace *f) {
    f->properties ^= 1;
    for (BRepLoop *l = &f->outer; l; l = l->next) {
        BRepEdge *prev = nullptr;
        for (BRepEdge *e = l->firstEdge; e;) {
            BRepEdge *next = e->next;
            if (!(e->properties & kx_EDGE_DEGENERATE)) e->properties ^= kx_EDGE_REVERSED;
            e->next = prev;
            prev = e;
            e = next;
        }
        l->firstEdge = prev;
        int i = 0;
        for (BRepEdge *e = l->firstEdge; e; e = e->next)
            e->index = i++;
    }
}

} // namespace

// The face's triangulation in its parameter plane, triangles turned by the
// face's reversal; false when the triangulator fails.
bool triangulateFace(const BRepFace *f, int nWanted, TrimSurfTriangulation *out) {
    kx_OBJ s = f->surface;
    const int rev = f->properties & 1;
    if (kx_GetObjectType(s) == KX_TYPE_TRIMSURF) {
        const TrimBoundary *b = kx_GetTrimSurfBoundary(s);
        if (!b) return false;
        int32_t orient = 0;
        kx_GetObjectInt(s, 4, &orient);
        return kx_TriangulatePlanarRegion(s, &b->uv, &b->starts, nWanted, kx_TrimSurfEdgeLength(b, nWanted),
                                          (orient != 0) != (rev != 0), out) != 0;
    }
    const int per = 8;
    kx::ScopedArray uv(kx_ARRAY_REAL);
    kx_Redim(&uv, 2, 1, 4 * per + 1, 1, 2);
    const double c[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    int r = 1;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < per; ++i, ++r) {
            kx::A2(&uv, r, 1) = c[k][0] + (c[k + 1][0] - c[k][0]) * i / per;
            kx::A2(&uv, r, 2) = c[k][1] + (c[k + 1][1] - c[k][1]) * i / per;
        }
    kx::A2(&uv, r, 1) = 0;
    kx::A2(&uv, r, 2) = 0;
    SDAI starts{0, nullptr};
    kx_AppendToSDAI(&starts, 1);
    const bool ok =
        kx_TriangulatePlanarRegion(s, &uv, &starts, nWanted, std::sqrt(1.0 / 0.433 / nWanted), rev, out) != 0;
    kx_RedimSDAI(&starts, 0);
    return ok;
}

// Area and enclosed volume (divergence theorem) of the faces' triangles.
bool areaAndVolume(const BRep *b, int nWanted, double *area, double *volume) {
    double A = 0, V = 0;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        if (!triangulateFace(f, nWanted, t)) {
            kx_FreeTrimSurfTriangulation(&t);
            return false;
        }
        for (int i = 0; i + 2 < t->triangles.count; i += 3) {
            const double *p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = t->vertices.data + 8 * (t->triangles.data[i + k] - 1) + 2;
            const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double g[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2],
                                 e[0] * g[1] - e[1] * g[0]};
            A += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            V += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                  p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                  p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
                 6.0;
        }
        kx_FreeTrimSurfTriangulation(&t);
    }
    *area = A;
    *volume = V;
    return true;
}

} // namespace kxtopo

using namespace kxtopo;

extern "C" {

int kx_OrientCompSurf(BRep *b, BRepFace *start, int reversed) {
    if (!b || !start) return KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    // The answer is cached once known: success only when orientable.
    if (!(b->properties & kx_BREP_ORIENT_UNKNOWN))
        return (b->properties & kx_BREP_ORIENTABLE) ? 0 : KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    int error = 0;
    if (!kx_IsBRepACompSurf(b, &error)) {
        b->properties &= ~kx_BREP_ORIENT_UNKNOWN;
        // A test made earlier on this B-rep reports no code: still not oriented.
        return error ? error : KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    }
    std::vector<std::pair<BRepFace *, int>> stack{{start, reversed ? 1 : 0}};
    std::vector<BRepFace *> visited;
    auto isVisited = [&](BRepFace *f) {
        return std::find(visited.begin(), visited.end(), f) != visited.end();
    };
    bool conflict = false;
    while (!stack.empty() && !conflict) {
        auto [f, rev] = stack.back();
        stack.pop_back();
        if (isVisited(f)) continue;
        if ((f->properties & 1) != rev) reverseFace(f);
        visited.push_back(f);
        for (BRepLoop *l = &f->outer; l; l = l->next)
            for (BRepEdge *e = l->firstEdge; e; e = e->next)
                for (int k = 0; k < e->adjacencies.count; ++k) {
                    const BRepAdjacency *a = e->adjacencies.data[k];
                    if (a->overlap.kind != kx_CvOvrlapRANGE) continue;
                    BRepEdge *o = a->edge1 == e ? a->edge2 : a->edge1;
                    if (o->face == f) continue;
                    // Neighbours must run their shared stretch in opposite senses.
                    const bool sameRev =
                        (e->properties & kx_EDGE_REVERSED) == (o->properties & kx_EDGE_REVERSED);
                    const int needed = (a->overlap.sameDirection != 0) == sameRev ? 1 : 0;
                    if (!isVisited(o->face))
                        stack.push_back({o->face, (o->face->properties & 1) ^ needed});
                    else if (needed)
                        conflict = true;
                }
    }
    b->properties &= ~kx_BREP_ORIENT_UNKNOWN;
    if (conflict || int(visited.size()) != kx_NFacesOfBRep(b)) return KX_ERR_COMPOSITE_SURFACE_NOT_ORIENTABLE;
    b->properties |= kx_BREP_ORIENTABLE;
    return 0;
}

int kx_OrientShell(BRep *b, int inward) {
    if (!b || !kx_IsBRepClosed(b)) return KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED_AND;
    // A shell already found not orientable answers so at once.
    if (!(b->properties & kx_BREP_ORIENT_UNKNOWN))
        return (b->properties & kx_BREP_ORIENTABLE) ? 0 : KX_ERR_SHELL_FOUND_NOT_ORIENTABLE;
    if (const int rc = kx_OrientCompSurf(b, b->firstFace, 0)) return rc;
    // Consistent now; the sign of the enclosed volume says which way the
    // normals point (positive: outwards).
    double area = 0, volume = 0;
    if (!areaAndVolume(b, 50, &area, &volume)) return KX_ERR_SUPPORT_IN_ERROR;
    if ((volume > 0) == (inward != 0))
        for (BRepFace *f = b->firstFace; f; f = f->next)
            reverseFace(f);
    return 0;
}

int kx_BRepAreaAndVolume(const BRep *b, int nWanted, double *area, double *volume) {
    double a = 0, v = 0;
    if (!b || !areaAndVolume(b, nWanted > 0 ? nWanted : 1, &a, &v)) return KX_ERR_SUPPORT_IN_ERROR;
    if (area) *area = a;
    if (volume) *volume = v;
    return 0;
}

} // extern "C"

namespace {

// The seven-point degree-5 rule on a triangle: barycentric points and
// weights summing to 1.
struct TriRule {
    double r[7][4];
    TriRule() {
        const double q = std::sqrt(15.0);
        const double a = (6 - q) / 21, b = (9 + 2 * q) / 21, c = (6 + q) / 21, d = (9 - 2 * q) / 21;
        const double wa = (155 - q) / 1200, wc = (155 + q) / 1200;
        const double rows[7][4] = {{1.0 / 3, 1.0 / 3, 1.0 / 3, 9.0 / 40},
                                   {a, a, b, wa},
                                   {a, b, a, wa},
                                   {b, a, a, wa},
                                   {c, c, d, wc},
                                   {c, d, c, wc},
                                   {d, c, c, wc}};
        std::copy(&rows[0][0], &rows[0][0] + 28, &r[0][0]);
    }
};
const TriRule kTriRule;

// Calls f(weight, point, unit normal) at the quadrature points of every
// triangle of every face, normals by the faces' orientation.
template <class F> bool integrate(const BRep *b, int nWanted, F &&f) {
    for (BRepFace *face = b->firstFace; face; face = face->next) {
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        if (!kxtopo::triangulateFace(face, nWanted, t)) {
            kx_FreeTrimSurfTriangulation(&t);
            return false;
        }
        for (int i = 0; i + 2 < t->triangles.count; i += 3) {
            const double *p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = t->vertices.data + 8 * (t->triangles.data[i + k] - 1) + 2;
            const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double g[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!(len > 0)) continue;
            for (double &c : n)
                c /= len;
            const double area = 0.5 * len;
            for (const auto &r : kTriRule.r) {
                double q[3];
                for (int c = 0; c < 3; ++c)
                    q[c] = r[0] * p[0][c] + r[1] * p[1][c] + r[2] * p[2][c];
                f(area * r[3], q, n);
            }
        }
        kx_FreeTrimSurfTriangulation(&t);
    }
    return true;
}

void centroid(double props[13]) {
    for (int c = 0; c < 3; ++c)
        props[10 + c] = props[0] != 0 ? props[1 + c] / props[0] : 0.0;
}

} // namespace

extern "C" {

int kx_IntegralPropertiesOfBRep(const BRep *b, double props[13]) {
    if (!b || !props || !b->firstFace) return 0;
    std::fill(props, props + 13, 0.0);
    const bool ok = integrate(b, 200, [&](double w, const double *x, const double *) {
        props[0] += w;
        for (int c = 0; c < 3; ++c)
            props[1 + c] += w * x[c];
        props[4] += w * (x[1] * x[1] + x[2] * x[2]);
        props[5] += w * (x[0] * x[0] + x[2] * x[2]);
        props[6] += w * (x[0] * x[0] + x[1] * x[1]);
        props[7] += w * x[1] * x[2];
        props[8] += w * x[0] * x[2];
        props[9] += w * x[0] * x[1];
    });
    if (!ok) return 0;
    centroid(props);
    return 1;
}

int kx_IntegralPropertiesOfShell(BRep *b, double props[13]) {
    if (!b || !props || !kx_IsBRepClosed(b)) return 0;
    std::fill(props, props + 13, 0.0);
    // Divergence theorem: each entry is the flux of a field whose divergence
    // is the integrand.
    const bool ok = integrate(b, 200, [&](double w, const double *x, const double *n) {
        const double xyz = x[0] * x[1] * x[2];
        props[0] += w * x[0] * n[0];
        for (int c = 0; c < 3; ++c)
            props[1 + c] += w * n[c] * x[c] * x[c] / 2;
        props[4] += w * n[0] * x[0] * (x[1] * x[1] + x[2] * x[2]);
        props[5] += w * n[1] * x[1] * (x[0] * x[0] + x[2] * x[2]);
        props[6] += w * n[2] * x[2] * (x[0] * x[0] + x[1] * x[1]);
        props[7] += w * n[0] * xyz;
        props[8] += w * n[1] * xyz;
        props[9] += w * n[2] * xyz;
    });
    if (!ok) return 0;
    centroid(props);
    return 1;
}

int kx_IntegralPropertiesOfSolid(BRepSolid *s, double props[13]) {
    if (!s || !props || !kx_IntegralPropertiesOfShell(&s->outer, props)) return 0;
    // The outer shell's normals point into the material.
    for (int k = 0; k < 10; ++k)
        props[k] = -props[k];
    if (props[0] == 0) return 0;
    for (int i = 0; i < s->nVoids; ++i) {
        double v[13];
        if (!kx_IntegralPropertiesOfShell(&s->voids[i], v)) return 0;
        for (int k = 0; k < 10; ++k)
            props[k] -= v[k];
    }
    centroid(props);
    return props[0] < 0 ? 0 : 1;
}

int kx_GetBBoxOfBRep(const BRep *b, BBox *box) {
    if (!b || !box) return 0;
    box->valid = 0;
    for (int c = 0; c < 3; ++c) {
        box->min[c] = 1e300;
        box->max[c] = -1e300;
    }
    for (const BRepFace *f = b->firstFace; f; f = f->next) {
        BBox s;
        if (!kx_ForceValidTable(f->surface) || !kx_GetObjectBBox(f->surface, &s)) return 0;
        for (int c = 0; c < 3; ++c) {
            box->min[c] = std::min(box->min[c], s.min[c]);
            box->max[c] = std::max(box->max[c], s.max[c]);
        }
        box->valid = 1;
    }
    return box->valid;
}

} // extern "C"
