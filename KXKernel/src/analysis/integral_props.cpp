// Integral properties of objects: the measure of a point, curve, contour,
// surface or solid with its first and second moments about the origin, and
// the integrator over a surface's parameter domain (cells interpolated in
// the surface's cached table, so integration costs no evaluations).
#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <vector>

#include "analysis/real_array.h"
#include "kxkernel/brep.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"

namespace {

// Adds an element of weight w at p: measure, first moments, second moments
// about the axes and the products yz, zx, xy.
void accumulate(double w, const double p[3], s_IntegralProps *props) {
    // The element is treated as a point mass at p, so its own spread is ignored and accuracy comes
    // from small elements. The cyclic indices pair the slots: i = 0 gives j = 1, k = 2, so v[4]
    // gets y² + z² and v[7] gets yz. With w = 2 at (1, 2, 3), v[4] grows by 2·(4 + 9) = 26 and
    // v[7] by 2·6 = 12. The sums are only added to, so the caller must clear them first.
    double *v = props->v;
    v[0] += w;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        v[1 + i] += w * p[i];
        v[4 + i] += w * (p[j] * p[j] + p[k] * p[k]);
        v[7 + i] += w * p[j] * p[k];
    }
}

void setCentroid(s_IntegralProps *props) {
    double *v = props->v;
    // Slots 10 to 12 are derived from the sums and are valid only once the last element is in. A
    // zero measure gives the origin instead of a division by zero.
    for (int i = 0; i < 3; ++i)
        v[10 + i] = v[0] != 0 ? v[1 + i] / v[0] : 0.0;
}

double dist(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

int integrateTriangles(const TrimSurfTriangulation *t, kx_SurfaceIntegrand f, void *user) {
    const int nt = kx_GetSizeSDAI(&t->triangles) / 3;
    // A vertex takes eight doubles, with its position in the third to fifth; that is why 2 is
    // added below. Vertex 3 has its x at index 8·2 + 2 = 18.
    const int nvx = kx_GetSizeSDAF(&t->vertices) / 8;
    const double *vx = t->vertices.data;
    for (int k = 0; k < nt; ++k) {
        const int *tri = t->triangles.data + 3 * k;
        // Vertex numbers count from 1.
        if (tri[0] < 1 || tri[1] < 1 || tri[2] < 1 || tri[0] > nvx || tri[1] > nvx || tri[2] > nvx)
            return 0;
        const double *a = vx + 8 * (tri[0] - 1) + 2, *b = vx + 8 * (tri[1] - 1) + 2,
                     *c = vx + 8 * (tri[2] - 1) + 2;
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                     e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        // The cross product is twice the triangle's area long, hence the weight len / 2 at the
        // centroid.
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double p[3] = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        // A triangle without area is still passed on, with weight 0 and a zero normal, so an
        // integrand must not count on a unit normal.
        const double un[3] = {len > 0 ? n[0] / len : 0, len > 0 ? n[1] / len : 0, len > 0 ? n[2] / len : 0};
        // A zero from the integrand ends the integration as a failure. What it has gathered up to
        // then stays in user, and the caller has to discard it.
        if (!f(len / 2, p, un, user)) return 0;
    }
    return 1;
}

int integrateSurface(kx_OBJ surface, kx_SurfaceIntegrand f, void *user) {
    // The table is brought up to date first because the triangulation or the interpolation below
    // relies on it.
    if (!kx_ForceValidTable(surface)) return 0;
    if (kx_GetObjectType(surface) == KX_TYPE_TRIMSURF) {
        const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(surface);
        return t ? integrateTriangles(t, f, user) : 0;
    }
    int nu1, nu2, nv1, nv2, fifth;
    if (!kx_SurfDivn(surface, 1, &nu1, &nu2, &nv1, &nv2, &fifth)) return 0;
    int nu = std::max(nu1 * nu2, 16), nv = std::max(nv1 * nv2, 16);
    // Scales the grid to about 1024 cells and keeps the ratio of its sides. 16 by 256 has 4096
    // cells, so fct = 2 and the grid becomes 8 by 128; the smallest case, 16 by 16, has fct = 0.5
    // and becomes 32 by 32.
    const double fct = std::sqrt(double(nu) * nv / 1024.0);
    if (fct == 0)
        nu = nv = 32;
    else {
        // A very long grid could truncate to no cells across, so at least one is kept.
        nu = std::max(1, int(nu / fct));
        nv = std::max(1, int(nv / fct));
    }
    kxi::RealArray us, vs, pts;
    // The tables are extended by a row at either end: rows 1 to nu + 1 span the domain and rows 0
    // and nu + 2 lie beyond it. Only the inner rows are read below.
    if (kx_Redim(us.get(), 1, 0, nu + 2) || kx_Redim(vs.get(), 1, 0, nv + 2) ||
        kx_Redim(pts.get(), 3, 0, nu + 2, 0, nv + 2, 1, 3))
        return 0;
    kx_FillParamList(1, 0.0, 1.0, us.get());
    kx_FillParamList(1, 0.0, 1.0, vs.get());
    if (!kx_InterpSurfaceTable(surface, us.get(), vs.get(), pts.get())) return 0;
    auto P = [&](int i, int j, int c) { return kx::A3(pts.get(), i, j, c); };
    // Sized for direct use of the indices 1 to nu + 1 and 1 to nv + 1; row and column 0 stay
    // unused.
    std::vector<double> density(size_t(nu + 2) * size_t(nv + 2), 0.0);
    auto D = [&](int i, int j) -> double & { return density[size_t(i) * size_t(nv + 2) + size_t(j)]; };
    for (int i = 1; i <= nu + 1; ++i)
        for (int j = 1; j <= nv + 1; ++j) {
            // Differences are central inside the grid and one-sided on its border, where ip - im
            // is 1 instead of 2. Neighbouring nodes are 1/nu apart, so multiplying by nu / (ip -
            // im) gives the derivative.
            const int im = std::max(i - 1, 1), ip = std::min(i + 1, nu + 1);
            const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nv + 1);
            double xu[3], xv[3];
            for (int c = 1; c <= 3; ++c) {
                xu[c - 1] = (P(ip, j, c) - P(im, j, c)) * nu / (ip - im);
                xv[c - 1] = (P(i, jp, c) - P(i, jm, c)) * nv / (jp - jm);
            }
            const double E = xu[0] * xu[0] + xu[1] * xu[1] + xu[2] * xu[2];
            const double F = xu[0] * xv[0] + xu[1] * xv[1] + xu[2] * xv[2];
            const double G = xv[0] * xv[0] + xv[1] * xv[1] + xv[2] * xv[2];
            // E·G - F² is the squared length of the cross product of the two derivatives, so its
            // root is the surface area per unit of parameter area. Rounding can make it slightly
            // negative where the surface is degenerate; the density is then 0, not NaN.
            const double g = E * G - F * F;
            D(i, j) = g > 0 ? std::sqrt(g) : 0.0;
        }
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            // The mean density of the four corners times the cell's parameter area, 1 / (nu·nv).
            const double w = (D(i, j) + D(i + 1, j) + D(i, j + 1) + D(i + 1, j + 1)) / 4 / nu / nv;
            double p[3], eu[3], ev[3];
            for (int c = 1; c <= 3; ++c) {
                p[c - 1] = (P(i, j, c) + P(i + 1, j, c) + P(i, j + 1, c) + P(i + 1, j + 1, c)) / 4;
                // The normal comes from the two edges that meet at corner (i, j). If one of them
                // has no length, as at a pole, the normal passed on is zero although w may be
                // positive.
                eu[c - 1] = (P(i + 1, j, c) - P(i, j, c)) * nu;
                ev[c - 1] = (P(i, j + 1, c) - P(i, j, c)) * nv;
            }
            double n[3] = {eu[1] * ev[2] - eu[2] * ev[1], eu[2] * ev[0] - eu[0] * ev[2],
                           eu[0] * ev[1] - eu[1] * ev[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len > 0)
                for (double &c : n)
                    c /= len;
            if (!f(w, p, n, user)) return 0;
        }
    return 1;
}

int accumulateElement(double w, const double point[3], const double *, void *user) {
    // The normal is not needed for these sums. user must point to an s_IntegralProps that was
    // cleared before the integration began.
    accumulate(w, point, static_cast<s_IntegralProps *>(user));
    return 1;
}

bool curveProps(kx_OBJ o, s_IntegralProps *props) {
    int divs = 0;
    kx_CurvDivn(o, 1, &divs);
    // divs stays 0 if the call does not set it, and the minimum of 32 chords then applies.
    const int n = std::max(divs, 32);
    kxi::RealArray ts, pts;
    if (kx_Redim(ts.get(), 1, 0, n) || kx_Redim(pts.get(), 3, 0, n, 0, 0, 1, 3)) return false;
    kx_FillParamList(0, 0.0, 1.0, ts.get());
    if (!kx_Curve(o, ts.get(), 0, 0, pts.get())) return false;
    for (int k = 1; k <= n; ++k) {
        double a[3], b[3], m[3];
        for (int c = 0; c < 3; ++c) {
            a[c] = kx::A3(pts.get(), k - 1, 0, c + 1);
            b[c] = kx::A3(pts.get(), k, 0, c + 1);
            m[c] = (a[c] + b[c]) / 2;
        }
        // Each chord counts as a mass at its midpoint. Chords cut corners, so the length found
        // does not exceed the curve's own, apart from rounding.
        accumulate(dist(a, b), m, props);
    }
    return true;
}

bool contourProps(kx_OBJ o, s_IntegralProps *props) {
    const int nodes = kx_GetTableChainNumNodes(o);
    for (int node = 0; node < nodes; ++node) {
        const TableChain *n = kx_GetObjectTableChainNode(o, node);
        // Missing nodes and lines are passed over without an error, so contours with nothing in
        // them succeed with a zero length.
        if (!n) continue;
        for (int l = 0; l < n->lines; ++l) {
            int count = 0, stride = 0;
            const double *p = kx_GetTableChainNodeLine(o, node, l, &count, &stride);
            if (!p) continue;
            for (int k = 1; k < count; ++k) {
                // stride is the distance between points in doubles and may be more than three; the
                // coordinates are the first three of each point. A line with fewer than two points
                // adds nothing.
                const double *a = p + size_t(stride) * size_t(k - 1), *b = p + size_t(stride) * size_t(k);
                const double m[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
                accumulate(dist(a, b), m, props);
            }
        }
    }
    return true;
}

bool solidProps(kx_OBJ o, s_IntegralProps *props) {
    int d[7];
    if (!kx_SolidDivn(o, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6])) return false;
    const int nu = std::max(d[0] * d[1], 8), nv = std::max(d[2] * d[3], 8), nw = std::max(d[4] * d[5], 8);
    kxi::RealArray us, vs, ws, pts;
    if (kx_Redim(us.get(), 1, 0, nu) || kx_Redim(vs.get(), 1, 0, nv) || kx_Redim(ws.get(), 1, 0, nw) ||
        kx_Redim(pts.get(), 4, 0, nu, 0, nv, 0, nw, 1, 3))
        return false;
    kx_FillParamList(0, 0.0, 1.0, us.get());
    kx_FillParamList(0, 0.0, 1.0, vs.get());
    kx_FillParamList(0, 0.0, 1.0, ws.get());
    if (!kx_Solid(o, us.get(), vs.get(), ws.get(), pts.get())) return false;
    int32_t orient = 0;
    // orient is preset to 0, so an object for which the call sets nothing counts as not reversed.
    kx_GetObjectOrient(o, &orient);
    const double sign = orient ? -1.0 : 1.0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            for (int k = 0; k < nw; ++k) {
                // c becomes the mean of the cell's eight corners, and xu, xv and xw the mean of
                // its four edges in each direction: four corners count positive and four negative,
                // divided by 4. A box of 2 by 3 by 4 gives (2,0,0), (0,3,0) and (0,0,4), and the
                // triple product below gives 24.
                double c[3] = {0, 0, 0}, xu[3] = {0, 0, 0}, xv[3] = {0, 0, 0}, xw[3] = {0, 0, 0};
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b)
                        for (int e = 0; e < 2; ++e)
                            for (int q = 0; q < 3; ++q) {
                                const double p = kx::A4(pts.get(), i + a, j + b, k + e, q + 1);
                                c[q] += p / 8;
                                xu[q] += (a ? p : -p) / 4;
                                xv[q] += (b ? p : -p) / 4;
                                xw[q] += (e ? p : -p) / 4;
                            }
                const double vol = xu[0] * (xv[1] * xw[2] - xv[2] * xw[1]) +
                                   xu[1] * (xv[2] * xw[0] - xv[0] * xw[2]) +
                                   xu[2] * (xv[0] * xw[1] - xv[1] * xw[0]);
                // The triple product is negative where u, v, w form a left-handed system. The
                // orientation sign is applied to the weight, so it reverses volume and moments
                // together and leaves the centroid unchanged.
                accumulate(sign * vol, c, props);
            }
    return true;
}

} // namespace

int kx_IntegrateOverSurface(kx_OBJ surface, kx_SurfaceIntegrand integrand, void *user) {
    if (!surface || !integrand) return 0;
    // An exhausted heap is turned into the ordinary failure result, so the exception does not
    // reach the caller. An integrand may have been called several times by then.
    try {
        return integrateSurface(surface, integrand, user);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

int kx_ObjectIntegralProps(kx_OBJ object, s_IntegralProps *props) {
    if (!props) return 0;
    // Cleared before the object is looked at, so a null object or an invalid table also leaves
    // zeros and no stale values.
    for (double &v : props->v)
        v = 0;
    if (!object || !kx_ForceValidTable(object)) return 0;
    bool ok = true;
    try {
        switch (kx_GetObjectClass(object)) {
        case KX_CLASS_POINT: {
            double p[3];
            ok = kx_EvalPoint(object, p) != 0;
            // A point counts as measure 1, which makes its centroid the point itself and lets a
            // unit weight act as its whole weight.
            if (ok) accumulate(1.0, p, props);
            break;
        }
        case KX_CLASS_CURVE:
            ok = curveProps(object, props);
            break;
        case KX_CLASS_SURFACE:
            ok = kx_IntegrateOverSurface(object, accumulateElement, props) != 0;
            break;
        case KX_CLASS_CONTOURS:
            ok = contourProps(object, props);
            break;
        case KX_CLASS_SOLID:
            ok = solidProps(object, props);
            break;
        case KX_CLASS_COMPOSITE:
            // These two types have their own integrators, which fill the same array directly.
            // Other composites keep ok true and succeed with zeros.
            if (kx_GetObjectType(object) == KX_TYPE_COMPSURF)
                ok = kx_IntegralPropertiesOfCompSurf(object, 0, props->v);
            else if (kx_GetObjectType(object) == KX_TYPE_BREPSOLID)
                ok = kx_IntegralPropertiesOfBRepSolid(object, props->v);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok) {
        // Sums gathered before the failure are wiped, so callers see either a complete result or
        // zeros. The weight schedule relies on this when it adds up an object in error.
        for (double &v : props->v)
            v = 0;
        return 0;
    }
    setCentroid(props);
    return 1;
}

int kx_SurfaceArea(kx_OBJ object, double *area) {
    if (area) *area = 0;
    if (!object || !area) return 0;
    kx_OBJ s = object;
    // Resolution works on the local handle s, and the class is tested on what it yields. A
    // composite surface is refused here, unlike in kx_ObjectIntegralProps.
    if (kx_ResolveLSObject(&s, 's') != 0 || kx_GetObjectClass(s) != KX_CLASS_SURFACE) return 0;
    // Must start at zero, since the integrand only adds to it.
    s_IntegralProps p{};
    const int rc = kx_IntegrateOverSurface(s, accumulateElement, &p);
    *area = rc ? p.v[0] : 0.0;
    return rc;
}

void kx_InterpTableXYZ(int extended, int nu, int nv, const s_Array *table, double u, double v,
                       double out[3]) {
    const int e = extended ? 1 : 0;
    // An extended table has an extra row in front, so the cell index moves up by e. With nu = 32,
    // not extended, u = 0.1 gives 3.2, so i = 3 and fu = 0.2; u = 1 gives 32, clamped to 31, and
    // fu = 1 then picks row 32 exactly instead of reading past the end.
    int i = int(std::floor(nu * u)) + e;
    i = std::clamp(i, 0, std::max(0, nu - 1 + 2 * e));
    int j = int(std::floor(nv * v)) + e;
    j = std::clamp(j, 0, std::max(0, nv - 1 + 2 * e));
    // Taken after the clamp, so a parameter beyond the table extends the border cell linearly,
    // with a fraction below 0 or above 1.
    const double fu = nu * u + e - i, fv = nv * v + e - j;
    for (int c = 1; c <= 3; ++c)
        out[c - 1] = fu * fv * kx::A3(table, i + 1, j + 1, c) + (1 - fu) * fv * kx::A3(table, i, j + 1, c) +
                     fu * (1 - fv) * kx::A3(table, i + 1, j, c) +
                     (1 - fu) * (1 - fv) * kx::A3(table, i, j, c);
}

// The zero point of std::clock is not fixed, so only the difference between two readings means
// anything.
double kx_RealTime(void) { return double(std::clock()) / CLOCKS_PER_SEC; }
