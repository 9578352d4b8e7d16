// Implicit surfaces of cutting objects: the signed distance to a cutting
// surface, the projection of a point onto a level set and the unit normal.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/surfaces.h"

#include <algorithm>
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

// One projection step from uv, which is left where it is: the step's
// report and the change it would make in each parameter.
struct Trial {
    Step s;
    double change[2] = {0, 0};
};

Trial trial(kx_OBJ surface, const s_Array *grid, const double *p, double tol, const double uv[2]) {
    Trial t;
    double moved[2] = {uv[0], uv[1]};
    t.s = step(surface, grid, p, tol, moved);
    t.change[0] = moved[0] - uv[0];
    t.change[1] = moved[1] - uv[1];
    return t;
}

constexpr int kRefineSteps = 30;
constexpr double kShortStep = 1e-4;
// Rounds of u and v in turn, each within its own counts of steps.
constexpr int kRefineRounds = 30;

// The slope of half the squared distance from p along parameter c at uv,
// -(p - S)·S_c: negative while moving forward in c brings the surface
// nearer. False when the surface cannot be evaluated there.
bool distanceSlope(kx_OBJ surface, const double *p, const double uv[2], int c, double *slope) {
    double S[3], Su[3], Sv[3];
    if (!kx_SurfacePtLevel1(surface, uv, S, Su, Sv)) return false;
    const double d[3] = {p[0] - S[0], p[1] - S[1], p[2] - S[2]};
    *slope = -dot3(d, c == 0 ? Su : Sv);
    return std::isfinite(*slope);
}

enum class Bracket { Narrowed, Converged, Failed };

// Parameter c of uv bracketed and narrowed, v or u held: starting from the
// change one projection step makes in it, the change is doubled (within the
// parameter range) until the surface, coming nearer in the direction of the
// change, turns away again. That brackets the parameter between a value
// whose forward slope of the distance is negative and one where it is
// positive, so the bracket holds a nearest point, never a farthest one. The
// bracket is then halved, keeping that property, until the projection step
// taken from its middle, or the halving itself, is short in the parameter.
Bracket bracketParameter(kx_OBJ surface, const s_Array *grid, const double *p, double tol, double uv[2], int c,
                         double change) {
    double slope = 0;
    if (!distanceSlope(surface, p, uv, c, &slope)) return Bracket::Failed;
    if (change == 0.0 || slope == 0.0) return Bracket::Narrowed;
    // Forward is the way the surface comes nearer.
    const double forward = slope < 0 ? 1.0 : -1.0;
    double at[2] = {uv[0], uv[1]};
    double ahead = uv[c], back = uv[c], reach = forward * change;
    bool bracketed = false;
    for (int k = 0; k < kRefineSteps && !bracketed; ++k) {
        at[c] = std::clamp(uv[c] + reach, 0.0, 1.0);
        if (at[c] == ahead) return Bracket::Failed; // nearer still past the edge
        if (!distanceSlope(surface, p, at, c, &slope)) return Bracket::Failed;
        if (slope * forward >= 0.0) {
            back = at[c];
            bracketed = true;
        } else {
            ahead = at[c];
            reach *= 2.0;
        }
    }
    if (!bracketed) return Bracket::Failed;
    for (int k = 0; k < kRefineSteps; ++k) {
        at[c] = 0.5 * (ahead + back);
        const Trial t = trial(surface, grid, p, tol, at);
        if (t.s.rc > 0) return Bracket::Failed;
        uv[c] = at[c];
        if (t.s.rc < 0) return Bracket::Converged;
        if (std::fabs(t.change[c]) <= kShortStep || 0.5 * std::fabs(back - ahead) <= kShortStep)
            return Bracket::Narrowed;
        if (!distanceSlope(surface, p, at, c, &slope)) return Bracket::Failed;
        if (slope * forward < 0.0)
            ahead = at[c];
        else
            back = at[c];
    }
    return Bracket::Failed;
}

// The refinement of a projection that did not settle (an iterate that
// jumps to and fro across the foot): u and then v bracketed and narrowed in
// turn, in rounds while the parameters pull on each other (a skew
// parametrisation), until the projection step from the refined (u, v) is
// short. True, with uv moved, when it is, or a step converged on the way;
// false when an evaluation fails, a bracket is not found or not narrowed,
// a round ends where it began, or the rounds run out (uv then holds where
// it stopped). A crease gives no short step however close the bracket comes
// to it.
bool bracketRefine(kx_OBJ surface, const s_Array *grid, const double *p, double tol, double uv[2]) {
    for (int round = 0; round <= kRefineRounds; ++round) {
        const Trial t = trial(surface, grid, p, tol, uv);
        if (t.s.rc > 0) return false;
        if (t.s.rc < 0 || t.s.length <= kShortStep) return true;
        if (round == kRefineRounds) return false;
        const double from[2] = {uv[0], uv[1]};
        for (int c = 0; c < 2; ++c) {
            const Bracket b = bracketParameter(surface, grid, p, tol, uv, c, std::fabs(t.change[c]));
            if (b == Bracket::Failed) return false;
            if (b == Bracket::Converged) return true;
        }
        // A round that ends where it began (at a crease) cannot do better.
        if (std::fabs(uv[0] - from[0]) <= kShortStep && std::fabs(uv[1] - from[1]) <= kShortStep) return false;
    }
    return false;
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
        // Still jumping about after the steps: bracket the foot instead.
        const double before[2] = {uv[0], uv[1]};
        refined = bracketRefine(surface, grid, p, tol, uv);
        // The distance and residual where the refinement ended; where no
        // step can be taken there, those the steps above left.
        const Trial there = trial(surface, grid, p, tol, uv);
        if (there.s.rc > 0) {
            refined = false;
            uv[0] = before[0];
            uv[1] = before[1];
        } else {
            last = there.s;
        }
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
        // The unit axis whole: a caller that did not clear its vector gets
        // the normal, not its leftovers beside a 1.
        for (int c = 0; c < 3; ++c) normal[c] = c == s->kind - 1 ? 1.0 : 0.0;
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
