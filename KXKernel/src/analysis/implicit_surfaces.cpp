// Implicit surfaces of cutting objects: the signed distance to a cutting
// surface, the projection of a point onto a level set and the unit normal.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/surfaces.h"

#include <cmath>
#include <cstring>

#include "analysis/analysis_util.h"

namespace {

using kxa::dot3;

// The part of p - point perpendicular to the unit direction.
void perpendicular(const ImplicitSurface *s, const double *p, double *w) {
    double d[3] = {p[0] - s->origin[0], p[1] - s->origin[1], p[2] - s->origin[2]};
    const double a = dot3(d, s->normal);
    for (int c = 0; c < 3; ++c) w[c] = d[c] - a * s->normal[c];
}

struct Step {
    int rc = 0;
    double foot[3] = {0, 0, 0}, normal = 0, tangential = 0, length = 0;
};

Step step(kx_OBJ surface, const s_Array *grid, const double *p, double tol, double uv[2]) {
    Step s;
    s.rc = kx_ProjectPtOnSurfStep(surface, grid, p, tol, uv, s.foot, &s.normal, &s.tangential, &s.length);
    return s;
}

} // namespace

extern "C" {

int kx_CuttingSurfaceDistance(kx_OBJ surface, const double p[3], double tol, double foot[2], double *distance) {
    *distance = 0.0;
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(surface, &nu, &nv);
    if (!grid) return 1;
    double uv[2];
    if (!kx_SurfClearStart(surface, p, uv)) return 1;
    const double size = kx_GetObjectSize(surface);
    if (tol <= 0.0) tol = size * 1e-6;
    Step last;
    for (int i = 0; i < 30; ++i) {
        last = step(surface, grid, p, tol, uv);
        if (last.rc > 0) return last.rc;
        if (last.rc < 0 || last.length <= 1e-4) break;
    }
    bool refined = true;
    if (last.length > 0.01) {
        // Refinement: damped steps, each taking a shrinking share of the
        // projection's change, until the share is short enough.
        refined = false;
        double scale = 0.5;
        for (int i = 0; i < 30 && !refined; ++i) {
            double trial[2] = {uv[0], uv[1]};
            const Step s = step(surface, grid, p, tol, trial);
            if (s.rc > 0) return s.rc;
            for (int c = 0; c < 2; ++c) uv[c] += scale * (trial[c] - uv[c]);
            refined = s.rc < 0 || s.length * scale <= 1e-4;
            scale *= 0.5;
        }
        last = step(surface, grid, p, tol, uv);
        if (last.rc > 0) return last.rc;
    }
    if (!refined) {
        const double d = std::fabs(last.normal);
        if (d < 0.5 * size && (0.1 * d < std::fabs(last.tangential) || last.length > 0.01)) return 2;
    }
    // A foot where the surface has no normal (a side collapsed to a point,
    // a fold) gives no signed distance to trust.
    double q[3], nrm[3];
    const int nc = kx_SurfaceNormal(surface, uv, q, nrm);
    if (nc == 1) return 1;
    if (nc != 0) return 2;
    *distance = last.normal;
    if (foot) std::memcpy(foot, uv, 2 * sizeof(double));
    return 0;
}

void kx_ProjectPtToImplicitSurface(const ImplicitSurface *s, double level, double p[3]) {
    switch (s->kind) {
    case 0: {
        const double d[3] = {p[0] - s->origin[0], p[1] - s->origin[1], p[2] - s->origin[2]};
        const double move = level - dot3(d, s->normal);
        for (int c = 0; c < 3; ++c) p[c] += move * s->normal[c];
        break;
    }
    case 1:
    case 2:
    case 3:
        p[s->kind - 1] = level + s->origin[s->kind - 1];
        break;
    case -1: {
        double w[3] = {p[0] - s->origin[0], p[1] - s->origin[1], p[2] - s->origin[2]};
        const double L = std::sqrt(dot3(w, w));
        if (L > 0)
            for (int c = 0; c < 3; ++c) p[c] = s->origin[c] + level / L * w[c];
        break;
    }
    case -2: {
        double w[3];
        perpendicular(s, p, w);
        const double L = std::sqrt(dot3(w, w));
        if (L > 0)
            for (int c = 0; c < 3; ++c) p[c] += (level / L - 1.0) * w[c];
        break;
    }
    default:
        break;
    }
}

int kx_UnitNormalToImplicitSurface(const ImplicitSurface *s, const double p[3], double normal[3]) {
    switch (s->kind) {
    case 0:
        std::memcpy(normal, s->normal, 3 * sizeof(double));
        return 1;
    case 1:
    case 2:
    case 3:
        normal[s->kind - 1] = 1.0;
        return 1;
    case -3: {
        double uv[2], foot[3], point[3];
        if (kx_ClosestPtOnSurf(s->surface, nullptr, p, 1e-5, uv, foot, nullptr) != 0) return 0;
        return kx_SurfaceNormal(s->surface, uv, point, normal) == 0 ? 1 : 0;
    }
    case -1:
    case -2: {
        double w[3] = {p[0] - s->origin[0], p[1] - s->origin[1], p[2] - s->origin[2]};
        if (s->kind == -2) perpendicular(s, p, w);
        const double L = std::sqrt(dot3(w, w));
        if (!(L > 0)) return 0;
        for (int c = 0; c < 3; ++c) normal[c] = w[c] / L;
        return 1;
    }
    default:
        return 1;
    }
}

} // extern "C"
