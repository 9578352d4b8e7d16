// Geometric queries of a B-rep: the clearance from a point to its faces and
// the projection of a point onto the nearest face, with where on the face
// (inside, on an edge, at a corner) the foot lies.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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
// node nearest to p refined by projection; false when that fails.
bool footOnFace(const BRepFace *f, const double p[3], double tol, double uv[2], double foot[3]) {
    kx_OBJ base = baseOf(f->surface);
    if (!base || !kx_SurfClearStart(base, p, uv)) return false;
    const bool found = kx_PrjPtOnSf(base, p, tol, uv) == 0;
    const bool inSquare = uv[0] >= -1e-12 && uv[0] <= 1 + 1e-12 && uv[1] >= -1e-12 && uv[1] <= 1 + 1e-12;
    if (!found || !inSquare) {
        // No perpendicular foot on the patch: the nearest point by a direct
        // search, kept to the parameter square (its boundary when it leaves).
        uv[0] = std::clamp(uv[0], 0.0, 1.0);
        uv[1] = std::clamp(uv[1], 0.0, 1.0);
        double value = 0;
        kx_ClosestPtOnSurf1(base, p, tol, uv, foot, &value);
        uv[0] = std::clamp(uv[0], 0.0, 1.0);
        uv[1] = std::clamp(uv[1], 0.0, 1.0);
        // On a side, the free parameter is refined by a golden-section search
        // near the search's answer.
        for (int k = 0; k < 2; ++k) {
            const int other = 1 - k;
            if (!(uv[k] == 0 || uv[k] == 1) || uv[other] == 0 || uv[other] == 1) continue;
            auto d2 = [&](double t) {
                double q[2] = {uv[0], uv[1]}, x[3];
                q[other] = t;
                return kx_SurfacePt(base, q, x)
                           ? (x[0] - p[0]) * (x[0] - p[0]) + (x[1] - p[1]) * (x[1] - p[1]) +
                                 (x[2] - p[2]) * (x[2] - p[2])
                           : 1e300;
            };
            double a = std::max(0.0, uv[other] - 0.05), b = std::min(1.0, uv[other] + 0.05);
            const double g = 0.6180339887498949;
            for (int it = 0; it < 80 && b - a > 1e-14; ++it) {
                const double x1 = b - g * (b - a), x2 = a + g * (b - a);
                if (d2(x1) < d2(x2))
                    b = x2;
                else
                    a = x1;
            }
            uv[other] = 0.5 * (a + b);
        }
    }
    return kx_SurfacePt(base, uv, foot) != 0;
}

double dist(const double a[3], const double b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Where (u, v) lies on the face: 1 inside, 2 outside, 3 on its boundary.
int classifyOnFace(const BRepFace *f, const double uv[2], TrimSegment **seg) {
    if (seg) *seg = nullptr;
    if (uv[0] < -1e-6 || uv[0] > 1 + 1e-6 || uv[1] < -1e-6 || uv[1] > 1 + 1e-6) return 2;
    if (kx_GetObjectType(f->surface) == KX_TYPE_TRIMSURF)
        return kx_ClassifyPtWrtTrimSurf(f->surface, uv, 0, seg);
    return (uv[0] == 0 || uv[0] == 1 || uv[1] == 0 || uv[1] == 1) ? 3 : 1;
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
        if (!footOnFace(f, p, b->tolerance, uv, c.foot)) return 0;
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
        if (!footOnFace(f, p, b->tolerance, c.uv, c.foot)) continue;
        const double d = dist(p, c.foot);
        c.d2 = d * d;
        cands.push_back(c);
    }
    std::stable_sort(cands.begin(), cands.end(), [](const Cand &x, const Cand &y) { return x.d2 < y.d2; });
    const Cand *win = nullptr;
    int where = 0;
    for (int want : {1, 3}) {
        for (const Cand &c : cands)
            if (classifyOnFace(c.face, c.uv, nullptr) == want) {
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
    if (where == 3 && kx_GetObjectType(win->face->surface) != KX_TYPE_TRIMSURF) {
        // A side of an untrimmed face: its edge, and at a corner, both sides.
        const double u = win->uv[0], v = win->uv[1];
        const int side = v == 0 ? 0 : u == 1 ? 1 : v == 1 ? 2 : 3;
        const bool corner = (u == 0 || u == 1) && (v == 0 || v == 1);
        rec->cls = corner ? 60 : 28;
        for (BRepEdge *e = win->face->outer.firstEdge; e; e = e->next)
            if (e->type == side) rec->edge = e;
    } else if (where == 3) {
        TrimSegment *seg = nullptr;
        classifyOnFace(win->face, win->uv, &seg);
        for (BRepLoop *l = &win->face->outer; l && !rec->edge; l = l->next)
            for (BRepEdge *e = l->firstEdge; e; e = e->next)
                if (seg && e->snake == kx_GetTrimSegmentObject(seg)) rec->edge = e;
        if (rec->edge) rec->cls = 28;
    }
    return 1;
}

} // extern "C"
