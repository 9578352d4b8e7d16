// Geometric queries of a B-rep: the clearance from a point to its faces and
// the projection of a point onto the nearest face, with where on the face
// (inside, on an edge, at a corner) the foot lies.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/evaluators.h"
#include "kxkernel/brep.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "topology/trim_internal.h"

namespace {

kx_OBJ baseOf(kx_OBJ s) { return kx_GetObjectType(s) == KX_TYPE_TRIMSURF ? kx_GetTrimSurfBaseSurf(s) : s; }

// Foot of the perpendicular from p on the face's base surface: the table
// node nearest to p refined by projection; false when that fails. The
// search runs to the surface's own tolerance (a millionth of its size): the
// B-rep's tolerance says which faces meet, and a foot found only to it would
// lie off by up to that much.
bool footOnFace(const BRepFace *f, const double p[3], double uv[2], double foot[3]) {
    kx_OBJ base = baseOf(f->surface);
    if (!base || !kx_SurfClearStart(base, p, uv)) return false;
    const double tol = 1e-6 * kx_GetObjectSize(base);
    const bool found = kx_PrjPtOnSf(base, p, tol, uv) == 0;
    const bool inSquare = uv[0] >= -1e-12 && uv[0] <= 1 + 1e-12 && uv[1] >= -1e-12 && uv[1] <= 1 + 1e-12;
    if (!found || !inSquare) {
        // No perpendicular foot on the patch (beyond a side, or below a
        // crease where no normal passes through p): the nearest point of
        // the parameter square.
        int nu = 0, nv = 0;
        const s_Array *table = kx_GetSurfaceTable(base, &nu, &nv);
        double d2 = 0;
        const auto nearest = kxi::evalServices().closestPtOnSurf;
        if (!table || !nearest || nearest(base, table, p, 1e-9, uv, foot, &d2) != 0) return false;
        uv[0] = std::clamp(uv[0], 0.0, 1.0);
        uv[1] = std::clamp(uv[1], 0.0, 1.0);
    }
    // A foot within rounding of a side lies on it.
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(uv[k]) < 1e-9) uv[k] = 0;
        if (std::fabs(uv[k] - 1) < 1e-9) uv[k] = 1;
    }
    return kx_SurfacePt(base, uv, foot) != 0;
}

double dist(const double a[3], const double b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The side of a trimmed surface's loops nearest to (u, v) in the
// parameters, when the surface's point at (u, v) lies within tol of the
// surface's point at its foot on that side; else null.
TrimSegment *sideWithin(kx_OBJ trimmed, const double uv[2], double tol) {
    TrimBoundary *b = kx_GetTrimSurfBoundary(trimmed);
    kx_OBJ base = kx_GetTrimSurfBaseSurf(trimmed);
    if (!b || !base) return nullptr;
    double best = 1e300, foot[2] = {0, 0};
    TrimSegment *seg = nullptr;
    std::vector<TrimLoop *> loops{&b->outer};
    loops.insert(loops.end(), b->inner.begin(), b->inner.end());
    for (TrimLoop *l : loops) {
        const auto &pts = l->points();
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            const LoopPoint &V = pts[i], &W = pts[(i + 1) % n];
            const double ex = W.u - V.u, ey = W.v - V.v, D2 = ex * ex + ey * ey;
            const double s = D2 > 0 ? std::clamp(((uv[0] - V.u) * ex + (uv[1] - V.v) * ey) / D2, 0.0, 1.0) : 0.0;
            const double q[2] = {V.u + s * ex, V.v + s * ey};
            const double d = std::hypot(uv[0] - q[0], uv[1] - q[1]);
            if (d < best) {
                best = d;
                foot[0] = q[0];
                foot[1] = q[1];
                seg = V.seg;
            }
        }
    }
    double a[3], c[3];
    if (!seg || !kx_SurfacePt(base, uv, a) || !kx_SurfacePt(base, foot, c)) return nullptr;
    return dist(a, c) <= tol ? seg : nullptr;
}

// Where (u, v) lies on the face: 1 inside, 2 outside, 3 on its boundary.
// On a trimmed face a foot within tol (the B-rep's) of a trimming loop lies
// on it, inside or out: the rounding of a computed foot decides no side.
int classifyOnFace(const BRepFace *f, const double uv[2], TrimSegment **seg, double tol) {
    if (seg) *seg = nullptr;
    if (uv[0] < -1e-6 || uv[0] > 1 + 1e-6 || uv[1] < -1e-6 || uv[1] > 1 + 1e-6) return 2;
    if (kx_GetObjectType(f->surface) == KX_TYPE_TRIMSURF) {
        const int r = kx_ClassifyPtWrtTrimSurf(f->surface, uv, 0, seg);
        if (r == 3 || !(tol > 0)) return r;
        TrimSegment *near = sideWithin(f->surface, uv, tol);
        if (!near) return r;
        if (seg) *seg = near;
        return 3;
    }
    return (uv[0] == 0 || uv[0] == 1 || uv[1] == 0 || uv[1] == 1) ? 3 : 1;
}

// The boundary details of a foot on a face's boundary: its edge (class 28)
// with the edge's parameter, and at a contact point of a VERTEX or DEGEN
// record, that record's vertex (class 60).
void onFaceDetails(BRepFace *face, double tol, BRepPointClass *rec) {
    const double u = rec->u, v = rec->v;
    if (kx_GetObjectType(face->surface) != KX_TYPE_TRIMSURF) {
        // A side of an untrimmed face: its edge, and at a corner, both sides.
        const int side = v == 0 ? 0 : u == 1 ? 1 : v == 1 ? 2 : 3;
        for (BRepEdge *e = face->outer.firstEdge; e; e = e->next)
            if (e->type == side) rec->edge = e;
        rec->edgeParm = (side == 0 || side == 2) ? u : v;
        rec->cls = ((u == 0 || u == 1) && (v == 0 || v == 1)) ? kx_PT_AT_VERTEX : kx_PT_ON_EDGE;
    } else {
        TrimSegment *seg = nullptr;
        const double uv[2] = {u, v};
        classifyOnFace(face, uv, &seg, tol);
        kx_OBJ snake = seg ? kx_GetTrimSegmentObject(seg) : nullptr;
        for (BRepLoop *l = &face->outer; l && !rec->edge; l = l->next)
            for (BRepEdge *e = l->firstEdge; e; e = e->next)
                if (snake && e->snake == snake) rec->edge = e;
        if (!rec->edge) return;
        // The edge parameter: the snake's nearest point, by samples and a
        // golden-section search around the best.
        auto d2 = [&](double t) {
            double x[3];
            return kx_CurvePt(snake, t, x) ? (x[0] - rec->point[0]) * (x[0] - rec->point[0]) +
                                                 (x[1] - rec->point[1]) * (x[1] - rec->point[1]) +
                                                 (x[2] - rec->point[2]) * (x[2] - rec->point[2])
                                           : 1e300;
        };
        const int n = 64;
        int best = 0;
        for (int i = 1; i <= n; ++i)
            if (d2(double(i) / n) < d2(double(best) / n)) best = i;
        double a = std::max(0.0, (best - 1.0) / n), c = std::min(1.0, (best + 1.0) / n);
        const double g = 0.6180339887498949;
        for (int it = 0; it < 80 && c - a > 1e-14; ++it) {
            const double x1 = c - g * (c - a), x2 = a + g * (c - a);
            if (d2(x1) < d2(x2))
                c = x2;
            else
                a = x1;
        }
        rec->edgeParm = 0.5 * (a + c);
        if (std::sqrt(d2(rec->edgeParm)) > tol) {
            rec->edge = nullptr;
            rec->edgeParm = 0;
            return;
        }
        rec->cls = kx_PT_ON_EDGE;
    }
    if (!rec->edge) return;
    for (int k = 0; k < rec->edge->adjacencies.count; ++k) {
        BRepAdjacency *a = rec->edge->adjacencies.data[k];
        if (a->overlap.kind < kx_CvOvrlapVERTEX || a->overlap.kind > kx_CvOvrlapDEGEN12VX) continue;
        if (dist(a->overlap.u.vx.point, rec->point) <= tol) {
            rec->vertex = &a->overlap.u.vx.vertexId;
            rec->cls = kx_PT_AT_VERTEX;
            return;
        }
    }
}

} // namespace

extern "C" {

int kx_ClearancePointBRep(const double p[3], const BRep *b, BRepClearance **out, int *count) {
    if (out) *out = nullptr;
    if (count) *count = 0;
    if (!p || !b || !out || !count) return 0;
    std::vector<BRepClearance> inside, outside;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        BRepClearance c{};
        c.face = f;
        double uv[2];
        if (!footOnFace(f, p, uv, c.foot)) return 0;
        c.u = uv[0];
        c.v = uv[1];
        c.distance = dist(p, c.foot);
        const double tiny = 1e-12;
        (uv[0] >= -tiny && uv[0] <= 1 + tiny && uv[1] >= -tiny && uv[1] <= 1 + tiny ? inside : outside)
            .push_back(c);
    }
    std::vector<BRepClearance> &use = inside.empty() ? outside : inside;
    if (use.empty()) return 1;
    std::stable_sort(use.begin(), use.end(),
                     [](const BRepClearance &x, const BRepClearance &y) { return x.distance < y.distance; });
    size_t n = 1;
    while (n < use.size() && use[n].distance - use[0].distance <= b->tolerance)
        ++n;
    auto *arr = static_cast<BRepClearance *>(std::malloc(sizeof(BRepClearance) * n));
    if (!arr) return 0;
    std::copy(use.begin(), use.begin() + long(n), arr);
    *out = arr;
    *count = int(n);
    return 1;
}

int kx_ClearancePointBRepSolid(const double p[3], const BRepSolid *solid, BRepClearance **out, int *count) {
    if (out) *out = nullptr;
    if (count) *count = 0;
    if (!p || !solid || !out || !count) return 0;
    std::vector<BRepClearance> all;
    for (int s = -1; s < solid->nVoids; ++s) {
        BRepClearance *r = nullptr;
        int n = 0;
        if (!kx_ClearancePointBRep(p, s < 0 ? &solid->outer : &solid->voids[s], &r, &n)) return 0;
        all.insert(all.end(), r, r + n);
        std::free(r);
    }
    if (all.empty()) return 1;
    std::stable_sort(all.begin(), all.end(),
                     [](const BRepClearance &x, const BRepClearance &y) { return x.distance < y.distance; });
    auto *arr = static_cast<BRepClearance *>(std::malloc(sizeof(BRepClearance) * all.size()));
    if (!arr) return 0;
    std::copy(all.begin(), all.end(), arr);
    *out = arr;
    *count = int(all.size());
    return 1;
}

int kx_ProjectPointOnBRep(const BRep *b, const double p[3], BRepPointClass *rec) {
    if (!b || !p || !rec) return 0;
    *rec = BRepPointClass{};
    struct Cand {
        BRepFace *face;
        double d2, uv[2], foot[3];
    };
    std::vector<Cand> cands;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        Cand c{f, 0, {0.5, 0.5}, {0, 0, 0}};
        if (!footOnFace(f, p, c.uv, c.foot)) continue;
        const double d = dist(p, c.foot);
        c.d2 = d * d;
        cands.push_back(c);
    }
    std::stable_sort(cands.begin(), cands.end(), [](const Cand &x, const Cand &y) { return x.d2 < y.d2; });
    const Cand *win = nullptr;
    int where = 0;
    for (int want : {1, 3}) {
        for (const Cand &c : cands)
            if (classifyOnFace(c.face, c.uv, nullptr, b->tolerance) == want) {
                win = &c;
                where = want;
                break;
            }
        if (win) break;
    }
    if (!win) return 0;
    rec->cls = 12;
    rec->face = win->face;
    rec->u = win->uv[0];
    rec->v = win->uv[1];
    std::copy(win->foot, win->foot + 3, rec->point);
    if (where == 3) onFaceDetails(win->face, b->tolerance, rec);
    return 1;
}

} // extern "C"

namespace {

// Newton solve of p0 + s d = S(u, v) from a start; false when it does not
// converge or the system is singular.
bool lineSurfaceNewton(kx_OBJ s, const double p0[3], const double d[3], double uv[2], double *t, double tol) {
    for (int it = 0; it < 30; ++it) {
        double x[3], su[3], sv[3];
        if (!kx_SurfacePtLevel1(s, uv, x, su, sv)) return false;
        const double f[3] = {x[0] - p0[0] - *t * d[0], x[1] - p0[1] - *t * d[1], x[2] - p0[2] - *t * d[2]};
        if (std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) <= tol) return true;
        // J = [su sv -d]; solve J delta = -f by Cramer's rule.
        const double m[3][3] = {{su[0], sv[0], -d[0]}, {su[1], sv[1], -d[1]}, {su[2], sv[2], -d[2]}};
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        if (std::fabs(det) < 1e-300) return false;
        double delta[3];
        for (int k = 0; k < 3; ++k) {
            double a[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    a[r][c] = c == k ? -f[r] : m[r][c];
            delta[k] = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                        a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                        a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
                       det;
        }
        uv[0] += delta[0];
        uv[1] += delta[1];
        *t += delta[2];
        if (std::fabs(uv[0]) > 10 || std::fabs(uv[1]) > 10) return false;
    }
    return false;
}

} // namespace

extern "C" {

int kx_LineSegXSurface(const double p0[3], const double p1[3], kx_OBJ surface, double tol,
                       BRepSegmentHit **hits, int *count) {
    if (hits) *hits = nullptr;
    if (count) *count = 0;
    if (!p0 || !p1 || !surface || !hits || !count || !kx_ForceValidTable(surface)) return 0;
    const double dv[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double L = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
    if (!(L > 0)) return 0;
    BBox box;
    if (!kx_GetObjectBBox(surface, &box)) return 0;
    for (int c = 0; c < 3; ++c)
        if (std::min(p0[c], p1[c]) > box.max[c] + tol || std::max(p0[c], p1[c]) < box.min[c] - tol) return 1;
    const double d[3] = {dv[0] / L, dv[1] / L, dv[2] / L};
    kx_OBJ base = baseOf(surface);
    int nu = 0, nv = 0;
    const s_Array *tab = kx_GetSurfaceTable(base, &nu, &nv);
    if (!tab || nu < 1 || nv < 1) return 0;
    std::vector<BRepSegmentHit> found;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // The cell's plane through its corner and two neighbours.
            double c0[3], cu[3], cv[3];
            for (int k = 0; k < 3; ++k) {
                c0[k] = kx::A3(tab, i, j, k + 1);
                cu[k] = kx::A3(tab, i + 1, j, k + 1) - c0[k];
                cv[k] = kx::A3(tab, i, j + 1, k + 1) - c0[k];
            }
            const double n[3] = {cu[1] * cv[2] - cu[2] * cv[1], cu[2] * cv[0] - cu[0] * cv[2],
                                 cu[0] * cv[1] - cu[1] * cv[0]};
            const double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
            if (std::fabs(nd) < 1e-300) continue;
            const double s0 = (n[0] * (c0[0] - p0[0]) + n[1] * (c0[1] - p0[1]) + n[2] * (c0[2] - p0[2])) / nd;
            const double q[3] = {p0[0] + s0 * d[0] - c0[0], p0[1] + s0 * d[1] - c0[1],
                                 p0[2] + s0 * d[2] - c0[2]};
            // Cell coordinates of the plane hit (least squares on the two sides).
            const double uu = cu[0] * cu[0] + cu[1] * cu[1] + cu[2] * cu[2],
                         vv = cv[0] * cv[0] + cv[1] * cv[1] + cv[2] * cv[2];
            const double uvd = cu[0] * cv[0] + cu[1] * cv[1] + cu[2] * cv[2];
            const double qu = q[0] * cu[0] + q[1] * cu[1] + q[2] * cu[2],
                         qv = q[0] * cv[0] + q[1] * cv[1] + q[2] * cv[2];
            const double det = uu * vv - uvd * uvd;
            if (!(det > 0)) continue;
            const double a = (qu * vv - qv * uvd) / det, b = (qv * uu - qu * uvd) / det;
            // On a curved surface the cell is no parallelogram: near its far
            // corner the line may pass outside the parallelogram yet through
            // the cell. A quarter of a cell more on every side keeps such a
            // crossing; the Newton solve then finds it on the surface, and
            // a crossing found from two cells is kept once.
            const double ea = 0.25 + tol / std::sqrt(uu), eb = 0.25 + tol / std::sqrt(vv);
            if (a < -ea || a > 1 + ea || b < -eb || b > 1 + eb) continue;
            double uv[2] = {(i + a) / nu, (j + b) / nv}, t = s0;
            if (!lineSurfaceNewton(base, p0, d, uv, &t, 0.01 * tol)) continue;
            for (double &x : uv) {
                if (x < -1e-6 || x > 1 + 1e-6) t = -1e300;
                x = std::clamp(x, 0.0, 1.0);
            }
            if (t < -tol || t > L + tol) continue;
            BRepSegmentHit h{};
            h.t = t / L;
            h.u = uv[0];
            h.v = uv[1];
            for (int k = 0; k < 3; ++k)
                h.point[k] = p0[k] + t * d[k];
            bool dup = false;
            for (const BRepSegmentHit &o : found)
                dup = dup || dist(o.point, h.point) <= 2 * tol;
            if (dup) continue;
            if (kx_GetObjectType(surface) == KX_TYPE_TRIMSURF) {
                const double q2[2] = {h.u, h.v};
                if (kx_ClassifyPtWrtTrimSurf(surface, q2, tol, nullptr) == 2) continue;
            }
            found.push_back(h);
        }
    std::sort(found.begin(), found.end(),
              [](const BRepSegmentHit &x, const BRepSegmentHit &y) { return x.t < y.t; });
    if (found.empty()) return 1;
    auto *arr = static_cast<BRepSegmentHit *>(std::malloc(sizeof(BRepSegmentHit) * found.size()));
    if (!arr) return 0;
    std::copy(found.begin(), found.end(), arr);
    *hits = arr;
    *count = int(found.size());
    return 1;
}

int kx_LineSegXBRep(const double p0[3], const double p1[3], const BRep *b, BRepGroupedHit **hits,
                    int *count) {
    if (hits) *hits = nullptr;
    if (count) *count = 0;
    if (!b || !hits || !count) return 0;
    std::vector<BRepGroupedHit> all;
    int groups = 0;
    for (BRepFace *f = b->firstFace; f; f = f->next) {
        BRepSegmentHit *h = nullptr;
        int n = 0;
        if (!kx_LineSegXSurface(p0, p1, f->surface, b->tolerance, &h, &n)) return 0;
        for (int k = 0; k < n; ++k) {
            BRepGroupedHit g{};
            g.face = f;
            g.hit = h[k];
            g.group = -1;
            for (const BRepGroupedHit &o : all)
                if (dist(o.hit.point, g.hit.point) <= b->tolerance) {
                    g.group = o.group;
                    break;
                }
            if (g.group < 0) g.group = groups++;
            all.push_back(g);
        }
        std::free(h);
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const BRepGroupedHit &x, const BRepGroupedHit &y) { return x.group < y.group; });
    if (all.empty()) return 1;
    auto *arr = static_cast<BRepGroupedHit *>(std::malloc(sizeof(BRepGroupedHit) * all.size()));
    if (!arr) return 0;
    std::copy(all.begin(), all.end(), arr);
    *hits = arr;
    *count = int(all.size());
    return 1;
}

} // extern "C"
