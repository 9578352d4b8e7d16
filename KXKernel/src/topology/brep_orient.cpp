// Orientation of composite surfaces and closed shells, and the area and
// enclosed volume of a B-rep from triangulations of its faces.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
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
// face's reversal alone; false when the triangulator fails. A face's normal
// is its (u,v) normal, negated when the face is reversed: the orientation
// propagates across edges by their (u,v) senses, so a surface's own
// orientation flag (a TrimSurf's as an untrimmed surface's) turns nothing
// here.
bool triangulateFace(const BRepFace *f, int nWanted, TrimSurfTriangulation *out) {
    kx_OBJ s = f->surface;
    const int rev = f->properties & 1;
    if (kx_GetObjectType(s) == KX_TYPE_TRIMSURF) {
        const TrimBoundary *b = kx_GetTrimSurfBoundary(s);
        if (!b) return false;
        return kx_TriangulatePlanarRegion(s, &b->uv, &b->starts, nWanted, kx_TrimSurfEdgeLength(b, nWanted), rev,
                                          out) != 0;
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
    if (!b || !kx_IsBRepClosed(b)) return KX_ERR_COMPOSITE_SURFACE_NOT_CLOSED;
    // A shell already found not orientable answers so at once.
    if (!(b->properties & kx_BREP_ORIENT_UNKNOWN))
        return (b->properties & kx_BREP_ORIENTABLE) ? 0 : KX_ERR_SHELL_NOT_ORIENTABLE;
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

// The four triangles of barycentric corners tri split at its sides'
// midpoints.
std::array<std::array<double, 9>, 4> quarters(const std::array<double, 9> &tri) {
    std::array<double, 9> m;
    for (size_t c = 0; c < 3; ++c) {
        m[c] = 0.5 * (tri[c] + tri[3 + c]);
        m[3 + c] = 0.5 * (tri[3 + c] + tri[6 + c]);
        m[6 + c] = 0.5 * (tri[6 + c] + tri[c]);
    }
    auto make = [](const std::array<double, 9> &x, int i, const std::array<double, 9> &y, int j,
                   const std::array<double, 9> &z, int k) {
        const size_t a = size_t(3 * i), b = size_t(3 * j), c = size_t(3 * k);
        return std::array<double, 9>{x[a],     x[a + 1], x[a + 2], y[b],    y[b + 1],
                                     y[b + 2], z[c],     z[c + 1], z[c + 2]};
    };
    return {make(tri, 0, m, 0, m, 2), make(m, 0, tri, 1, m, 1), make(m, 2, m, 1, tri, 2),
            make(m, 0, m, 1, m, 2)};
}

// The rule's points on the surface over the part (barycentric corners) of
// the (u, v) triangle uv whose (u, v) area is area: weight, point and unit
// normal (times sign, the sense in which the triangle turns in (u, v))
// appended to at; their weights summed in sum. False when the surface
// cannot be evaluated.
bool rulePoints(kx_OBJ surface, const double *const uv[3], double sign, const std::array<double, 9> &part,
                double area, std::vector<double> &at, double *sum) {
    *sum = 0;
    for (const auto &r : kTriRule.r) {
        double b[3], w[2], q[3], du[3], dv[3];
        for (size_t c = 0; c < 3; ++c)
            b[c] = r[0] * part[c] + r[1] * part[3 + c] + r[2] * part[6 + c];
        for (int c = 0; c < 2; ++c)
            w[c] = b[0] * uv[0][c] + b[1] * uv[1][c] + b[2] * uv[2][c];
        if (!kx_SurfacePtLevel1(surface, w, q, du, dv)) return false;
        const double m[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                             du[0] * dv[1] - du[1] * dv[0]};
        const double ml = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        if (!(ml > 0)) continue; // a pole: no area
        const double wt = area * ml * r[3];
        *sum += wt;
        at.insert(at.end(), {wt, q[0], q[1], q[2], sign * m[0] / ml, sign * m[1] / ml, sign * m[2] / ml});
    }
    return true;
}

// The rule over the part, on its quarters, and on theirs again where the
// quarters' sum differs from the part's by more than tol (1e-7 of the whole
// triangle's, down to 6 levels).
bool refine(kx_OBJ surface, const double *const uv[3], double sign, const std::array<double, 9> &part,
            double area, int depth, double tol, std::vector<double> &at) {
    std::vector<double> whole, parts;
    double s1 = 0, s4 = 0;
    if (!rulePoints(surface, uv, sign, part, area, whole, &s1)) return false;
    if (depth == 0) tol = 1e-7 * std::fabs(s1);
    const auto q = quarters(part);
    for (const auto &x : q) {
        double s = 0;
        if (!rulePoints(surface, uv, sign, x, area / 4, parts, &s)) return false;
        s4 += s;
    }
    if (depth >= 6 || std::fabs(s4 - s1) <= tol) {
        at.insert(at.end(), parts.begin(), parts.end());
        return true;
    }
    for (const auto &x : q)
        if (!refine(surface, uv, sign, x, area / 4, depth + 1, tol, at)) return false;
    return true;
}

// Calls f(weight, point, unit normal) at the quadrature points of every
// triangle of every face, normals by the faces' orientation.
template <class F> bool integrate(const BRep *b, int nWanted, F &&f) {
    std::vector<double> at; // weight, point, normal per quadrature point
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
            // (A triangle with a side on a pole is flat in space, not on
            // the surface, which still has area there.)
            if (len > 0)
                for (double &c : n)
                    c /= len;
            const double area = 0.5 * len;
            // On the face's own surface where it can be evaluated: the
            // triangle's (u, v) map through the surface, so curved faces
            // are integrated without the chords' error. The rule is refined
            // where it changes, which it does where a knot line (a kink of
            // the parametrisation) crosses the triangle.
            const double *uv[3];
            for (int k = 0; k < 3; ++k)
                uv[k] = p[k] - 2;
            const double uvSigned = 0.5 * ((uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) -
                                           (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1]));
            const double uvArea = std::fabs(uvSigned);
            at.clear();
            // A triangle whose vertices' normals are its own lies flat.
            bool flat = len > 0;
            for (int k = 0; k < 3 && flat; ++k)
                flat = std::fabs(p[k][3] * n[0] + p[k][4] * n[1] + p[k][5] * n[2]) > 1 - 1e-14;
            const bool exact = !flat && uvArea > 0 &&
                               refine(face->surface, uv, uvSigned < 0 ? -1 : 1, {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                      uvArea, 0, 0, at);
            if (!(len > 0) && !exact) continue;
            // Where the surface is flat over the triangle the triangle
            // itself is exact (and free of the evaluation's rounding).
            double sum = 0;
            for (size_t k = 0; exact && k < at.size(); k += 7)
                sum += at[k];
            if (exact && (len == 0 || std::fabs(sum - area) > 1e-9 * area)) {
                for (size_t k = 0; k < at.size(); k += 7)
                    f(at[k], &at[k + 1], &at[k + 4]);
                continue;
            }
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
