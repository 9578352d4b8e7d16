// Contour following on a tabulated surface. A scalar field (the value of an
// implicit surface, or the angle of the surface normal to a plane) is
// tabulated at the nodes of a grid of surface points; kx_Contour marks the
// grid edges where the field crosses a level and follows each contour line
// from cell to cell, placing every node on its cell edge by the surface's
// cubic Hermite data (plane cuts) or by a quadratic through the edge's
// midpoint (point, line and surface cuts).
//
// Grid conventions. Hermite grid: the nodes of the surface's Hermite table,
// tables [0..NI][0..NJ], parameters from the surface's u and v lists.
// Uniform grid: the point table is [-1..NI+1][-1..NJ+1][1..3], the others
// [0..NI][0..NJ], parameters i/NI and j/NJ. Cell (i, j), 1 <= i <= NI,
// 1 <= j <= NJ, spans nodes i-1..i and j-1..j; its sides are 0 (the edge at
// j-1), 1 (at i-1), 2 (at j) and 3 (at i). Crossing flags: one byte a
// node, bit 2 for the edge from (i-1, j) to (i, j), bit 1 for the edge from
// (i, j-1) to (i, j).
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/analysis_util.h"
#include "analysis/report_writer.h"
#include "core/evaluators.h"
#include "core/trace_files.h"
#include "derived/contour_follower.h"
#include "kxkernel/strutil.h"

namespace {

using kxa::cross3;
using kxa::dot3;

constexpr uint8_t kEdgeU = 2; // edge from (i-1, j) to (i, j)
constexpr uint8_t kEdgeV = 1; // edge from (i, j-1) to (i, j)

struct Grid {
    kx_OBJ surface;
    int uniform;
    const s_Array *P, *Du, *Dv, *F;
    const s_Array *U = nullptr, *V = nullptr; // parameter lists of the Hermite grid
    int NI = 0, NJ = 0;

    Grid(kx_OBJ s, int uni, const s_Array *p, const s_Array *du, const s_Array *dv, const s_Array *f)
        : surface(s), uniform(uni), P(p), Du(du), Dv(dv), F(f)
    {
        if (P && P->nDim == 3) {
            NI = P->upper[0] - (uniform ? 1 : 0);
            NJ = P->upper[1] - (uniform ? 1 : 0);
        }
        if (!uniform) {
            U = kx_GetSurfaceUList(s);
            V = kx_GetSurfaceVList(s);
        }
    }
    bool ok() const
    {
        if (!P || !Du || !Dv || !F || NI < 1 || NJ < 1 || F->nDim != 2 || F->upper[0] < NI || F->upper[1] < NJ)
            return false;
        if (!uniform && (!U || !V || U->nDim != 1 || V->nDim != 1 || U->upper[0] < NI || V->upper[0] < NJ))
            return false;
        return true;
    }
    double u(int i) const { return uniform ? double(i) / NI : kx::A1(U, i); }
    double v(int j) const { return uniform ? double(j) / NJ : kx::A1(V, j); }
    void point(int i, int j, double p[3]) const
    {
        for (int c = 0; c < 3; ++c)
            p[c] = kx::A3(P, i, j, c + 1);
    }
    void deriv(const s_Array *D, int i, int j, double d[3]) const
    {
        for (int c = 0; c < 3; ++c)
            d[c] = kx::A3(D, i, j, c + 1);
    }
    double value(int i, int j) const { return kx::A2(F, i, j); }
    bool inside(int i, int j) const { return i >= 0 && i <= NI && j >= 0 && j <= NJ; }
    // Normal-angle tables: the direction the angles were measured against,
    // recovered from the table (see fitAngleDirection); set only when every
    // node's angle agrees with it.
    bool haveDir = false;
    double dir[3] = {0, 0, 0};
};

// The angle in degrees of the unit normal n to the plane square to d.
double angleTo(const double n[3], const double d[3]) {
    return std::asin(std::clamp(dot3(n, d), -1.0, 1.0)) * 180.0 / M_PI;
}

// The unit normal Su x Sv at a node of the derivative tables; false where
// it has no direction.
bool tableNormal(const Grid &g, int i, int j, double n[3]) {
    double du[3], dv[3];
    g.deriv(g.Du, i, j, du);
    g.deriv(g.Dv, i, j, dv);
    cross3(du, dv, n);
    const double len = std::sqrt(dot3(n, n)), scale = dot3(du, du) + dot3(dv, dv);
    if (!(len > 1e-10 * scale)) return false;
    for (int c = 0; c < 3; ++c)
        n[c] /= len;
    return true;
}

// A table of normal angles holds at each node asin(n . d) of one direction
// d, which the table does not carry: d is the least-squares solution of
// n_k . d = sin(angle_k) over the nodes (the shortest one where the normals
// span a plane only, as on a cylinder; the part of d they never meet plays
// no part). It is kept only when it gives back every node's angle, so that
// a table of other values is placed linearly as before.
void fitAngleDirection(Grid &g) {
    double A[3][3] = {}, b[3] = {};
    for (int i = 0; i <= g.NI; ++i)
        for (int j = 0; j <= g.NJ; ++j) {
            double n[3];
            if (!tableNormal(g, i, j, n)) continue;
            const double s = std::sin(g.value(i, j) * M_PI / 180.0);
            for (int r = 0; r < 3; ++r) {
                b[r] += s * n[r];
                for (int c = 0; c < 3; ++c)
                    A[r][c] += n[r] * n[c];
            }
        }
    const double eps = 1e-12 * (A[0][0] + A[1][1] + A[2][2]);
    if (!(eps > 0)) return;
    for (int r = 0; r < 3; ++r)
        A[r][r] += eps;
    // Cramer's rule on the symmetric 3 x 3 system.
    auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double D = det3(A);
    if (!(std::fabs(D) > 0)) return;
    double d[3];
    for (int k = 0; k < 3; ++k) {
        double M[3][3];
        std::memcpy(M, A, sizeof M);
        for (int r = 0; r < 3; ++r)
            M[r][k] = b[r];
        d[k] = det3(M) / D;
    }
    for (int i = 0; i <= g.NI; ++i)
        for (int j = 0; j <= g.NJ; ++j) {
            double n[3];
            if (!tableNormal(g, i, j, n)) continue;
            // Compared as sines: the angle itself is ill-conditioned at 90 degrees.
            if (!(std::fabs(dot3(n, d) - std::sin(g.value(i, j) * M_PI / 180.0)) <= 1e-9)) return;
        }
    std::memcpy(g.dir, d, sizeof d);
    g.haveDir = true;
}

// The normal angle of the surface at (u, v) against the grid's direction
// (the normal Su x Sv of the surface itself, as the tables give it); false
// where the normal has no direction: at a pole the cross product is
// rounding, as in tableNormal.
bool surfaceAngle(const Grid &g, const double uv[2], double p[3], double *angle) {
    double du[3], dv[3], n[3];
    if (!kx_SurfacePtLevel1(g.surface, uv, p, du, dv)) return false;
    cross3(du, dv, n);
    const double len = std::sqrt(dot3(n, n)), scale = dot3(du, du) + dot3(dv, dv);
    if (!(len > 1e-10 * scale)) return false;
    for (int c = 0; c < 3; ++c)
        n[c] /= len;
    *angle = angleTo(n, g.dir);
    return true;
}

// A normal-angle node solved onto its level along the edge from uvA to uvB
// on the surface itself (regula falsi, Illinois steps): false when the
// surface's angles at the ends do not straddle the level. An end where the
// surface has no normal of its own (a pole, a collapsed edge) takes the
// table's angle there, the one the crossing was found with; the steps
// stay inside the edge.
bool solveAngleNode(const Grid &g, double level, const double uvA[2], const double uvB[2], double tableA,
                    double tableB, double xyz[3], double uv[2]) {
    double p[3], fa = 0, fb = 0;
    if (!surfaceAngle(g, uvA, p, &fa)) fa = tableA;
    if (!surfaceAngle(g, uvB, p, &fb)) fb = tableB;
    fa -= level, fb -= level;
    if ((fa >= 0) == (fb >= 0)) return false;
    double a = 0, b = 1, t = 0;
    int side = 0;
    for (int it = 0; it < 100; ++it) {
        t = (a * fb - b * fa) / (fb - fa);
        const double q[2] = {(1 - t) * uvA[0] + t * uvB[0], (1 - t) * uvA[1] + t * uvB[1]};
        double f = 0;
        if (!surfaceAngle(g, q, p, &f)) return false;
        f -= level;
        if (f == 0 || b - a < 1e-15) break;
        if ((f >= 0) == (fa >= 0)) {
            a = t, fa = f;
            if (side == -1) fb /= 2;
            side = -1;
        } else {
            b = t, fb = f;
            if (side == 1) fa /= 2;
            side = 1;
        }
        if (std::fabs(f) < 1e-11) break;
    }
    uv[0] = (1 - t) * uvA[0] + t * uvB[0];
    uv[1] = (1 - t) * uvA[1] + t * uvB[1];
    return surfaceAngle(g, uv, xyz, &fa);
}

// A mask of integers [0..NI][0..NJ]; every node counts as trusted without one.
bool trusted(const s_Array *mask, int i, int j)
{
    if (!mask || mask->nDim != 2 || !mask->data)
        return true;
    const long e1 = mask->upper[1] - mask->lower[1] + 1;
    return static_cast<const int32_t *>(mask->data)[long(i - mask->lower[0]) * e1 + (j - mask->lower[1])] == 1;
}

bool above(double value, double level) { return value - level >= 0; }

// The follower's trace (diagnostic number 1): lines appended to
// "%contour.txt" in the diagnostic folder, the file opened and closed for
// each line (during an evaluation that writes the whole of that trace, the
// lines go into its text).
bool traceOn() { return kx_IsDiagnosticObject(1) != 0; }

// Appends one line (its numbers written by the C-locale writer).
void trace(const std::string &line) {
    const std::string path = kxi::diagnosticFilePath("%contour.txt");
    if (path.empty()) return;
    kxi::appendToLog(path, [&](std::FILE *f) { std::fputs(line.c_str(), f); });
}

// A text followed by integers, each after a blank, and a line end.
std::string numbered(const char *text, std::initializer_list<int> values) {
    kxi::ReportWriter w;
    w.text(text);
    for (int v : values)
        w.text(" ").integer(v);
    w.endLine();
    return w.str();
}

struct Flags {
    int NI, NJ;
    std::vector<uint8_t> bits;
    Flags(int ni, int nj) : NI(ni), NJ(nj), bits(size_t(ni + 1) * size_t(nj + 1), 0) {}
    uint8_t &at(int i, int j) { return bits[size_t(j) * size_t(NI + 1) + size_t(i)]; }
};

// The node and bit of side s of cell (i, j).
void sideEdge(int i, int j, int s, int &ni, int &nj, uint8_t &bit)
{
    switch (s & 3) {
    case 0: ni = i, nj = j - 1, bit = kEdgeU; break;
    case 1: ni = i - 1, nj = j, bit = kEdgeV; break;
    case 2: ni = i, nj = j, bit = kEdgeU; break;
    default: ni = i, nj = j, bit = kEdgeV; break;
    }
}

// The node an edge of direction m (0 smaller i, 1 larger j, 2 larger i,
// 3 smaller j) reaches from (i, j).
void edgeEnd(int i, int j, int m, int &bi, int &bj)
{
    bi = i + (m == 2) - (m == 0);
    bj = j + (m == 1) - (m == 3);
}

void normalize(double v[3])
{
    const double n = std::sqrt(dot3(v, v));
    if (n > 0)
        for (int c = 0; c < 3; ++c)
            v[c] /= n;
}

struct Node {
    double xyz[3], uv[2], tangent[3];
};

int interp(const Grid &g, double level, int i0, int j0, int m, int refine, const ImplicitSurface *rec, Node &out)
{
    int i1 = 0, j1 = 0;
    edgeEnd(i0, j0, m, i1, j1);
    const double fA = g.value(i0, j0) - level, fB = g.value(i1, j1) - level;
    const double t = fA == fB ? 0.0 : fA / (fA - fB);
    // A value that is not a number puts the node off its edge; the caller
    // hears of it and the line goes on.
    if (!(t >= 0.0 && t <= 1.0)) kx_Assert("xih >= 0. && xih <= 1.", "GSWIRE", __LINE__);
    double pA[3], pB[3];
    g.point(i0, j0, pA);
    g.point(i1, j1, pB);
    const double uvA[2] = {g.u(i0), g.v(j0)}, uvB[2] = {g.u(i1), g.v(j1)};
    for (int c = 0; c < 3; ++c) {
        out.xyz[c] = (1 - t) * pA[c] + t * pB[c];
        out.tangent[c] = 0;
    }
    for (int c = 0; c < 2; ++c)
        out.uv[c] = (1 - t) * uvA[c] + t * uvB[c];
    if (!rec) {
        // Normal angles: the angle is far from linear along an edge (on
        // a paraboloid's 30-degree ring a grid of quarters puts the linear
        // nodes up to 2 % off the circle), so the node is solved on the
        // surface where the direction is known.
        if (g.haveDir) {
            double xyz[3], uv[2];
            if (solveAngleNode(g, level, uvA, uvB, g.value(i0, j0), g.value(i1, j1), xyz, uv)) {
                std::memcpy(out.xyz, xyz, sizeof xyz);
                std::memcpy(out.uv, uv, sizeof uv);
            }
        }
        return 0;
    }

    double surfNormal[3] = {0, 0, 0};
    bool haveNormal = false;
    if (rec->kind >= 0 && rec->kind <= 3) {
        // L the end of smaller index, H the other; s the linear fraction
        // from L; D the derivatives along the edge, delta its parameter step.
        const bool alongI = m == 0 || m == 2;
        const bool forward = m == 1 || m == 2;
        const int iL = forward ? i0 : i1, jL = forward ? j0 : j1, iH = forward ? i1 : i0, jH = forward ? j1 : j0;
        const double s = forward ? t : 1 - t;
        const s_Array *D = alongI ? g.Du : g.Dv;
        const double delta = alongI ? g.u(iH) - g.u(iL) : g.v(jH) - g.v(jL);
        double PL[3], PH[3], DL[3], DH[3];
        g.point(iL, jL, PL);
        g.point(iH, jH, PH);
        g.deriv(D, iL, jL, DL);
        g.deriv(D, iH, jH, DH);
        double h[4];
        if (rec->kind == 0) {
            const double dL[3] = {PL[0] - rec->origin[0], PL[1] - rec->origin[1], PL[2] - rec->origin[2]};
            const double dH[3] = {PH[0] - rec->origin[0], PH[1] - rec->origin[1], PH[2] - rec->origin[2]};
            h[0] = dot3(dL, rec->normal);
            h[1] = dot3(DL, rec->normal) * delta;
            h[2] = dot3(dH, rec->normal);
            h[3] = dot3(DH, rec->normal) * delta;
        } else {
            const int a = rec->kind - 1;
            h[0] = PL[a];
            h[1] = DL[a] * delta;
            h[2] = PH[a];
            h[3] = DH[a] * delta;
        }
        double c[4], roots[3];
        kx_HermiteToPowerCoeffs(h, c);
        c[0] -= level;
        const int n = kx_SolveCubic(c, roots);
        double r = s, best = 2.0;
        for (int k = 0; k < n; ++k)
            if (roots[k] > 0 && roots[k] < 1 && std::fabs(roots[k] - s) < best) {
                best = std::fabs(roots[k] - s);
                r = roots[k];
            }
        const double uvL[2] = {g.u(iL), g.v(jL)}, uvH[2] = {g.u(iH), g.v(jH)};
        for (int k = 0; k < 2; ++k)
            out.uv[k] = (1 - r) * uvL[k] + r * uvH[k];
        // Across the edge, the cell on the side of the next parameter value.
        int side[2] = {0, 0};
        if (alongI)
            side[1] = g.uniform ? (jL < g.NJ) : (jL < g.NJ && kx::A1(g.V, jL + 1) > kx::A1(g.V, jL));
        else
            side[0] = g.uniform ? (iL < g.NI) : (iL < g.NI && kx::A1(g.U, iL + 1) > kx::A1(g.U, iL));
        double p[3], ru[3], rv[3];
        if (kx_SurfaceHermitePoint(g.surface, out.uv, side, 1, 1, p, ru, rv, nullptr, nullptr) == 1) {
            std::memcpy(out.xyz, p, sizeof p);
            if (rec->kind >= 1)
                out.xyz[rec->kind - 1] = level;
            haveNormal = kx_UnitNormal(out.uv, ru, rv, nullptr, 0, surfNormal) == 0;
        } else {
            for (int c2 = 0; c2 < 3; ++c2)
                out.xyz[c2] = (1 - r) * PL[c2] + r * PH[c2];
            if (rec->kind >= 1)
                out.xyz[rec->kind - 1] = level;
        }
    } else if (refine) {
        const double uvm[2] = {0.5 * (uvA[0] + uvB[0]), 0.5 * (uvA[1] + uvB[1])};
        double Pm[3];
        if (!kx_SurfacePt(g.surface, uvm, Pm))
            return 1;
        double fm = 0;
        if (const int e = kx_EvalImplicitSurface(rec, Pm, &fm))
            return e;
        fm -= level;
        const double c2 = 2 * (fA - 2 * fm + fB), c1 = 4 * fm - 3 * fA - fB, c0 = fA;
        if (c2 != 0) {
            const double rad = c1 * c1 - 4 * c2 * c0;
            const double q = rad > 0 ? std::sqrt(rad) : 0.0;
            double r = c1 < 0 ? (q - c1) / (2 * c2) : -2 * c0 / (c1 + q);
            if (!(r >= 0 && r <= 1) && r != 0) {
                const double other = c0 / (c2 * r);
                if (other >= 0 && other <= 1)
                    r = other;
            }
            auto weights = [](double x, double w[3]) {
                w[0] = (2 * x - 3) * x + 1;
                w[1] = 4 * x * (1 - x);
                w[2] = (2 * x - 1) * x;
            };
            double w[3];
            weights(r, w);
            for (int c = 0; c < 3; ++c)
                out.xyz[c] = w[0] * pA[c] + w[1] * Pm[c] + w[2] * pB[c];
            const double f = w[0] * fA + w[1] * fm + w[2] * fB;
            const double fd = (4 * r - 3) * fA + (4 - 8 * r) * fm + (4 * r - 1) * fB;
            if (fd != 0) {
                r -= f / fd;
                weights(r, w);
                for (int c = 0; c < 3; ++c)
                    out.xyz[c] = w[0] * pA[c] + w[1] * Pm[c] + w[2] * pB[c];
                for (int c = 0; c < 2; ++c)
                    out.uv[c] = w[0] * uvA[c] + w[1] * uvm[c] + w[2] * uvB[c];
            }
        }
    }

    // The tangent: the surface normal crossed with the field's normal.
    double fieldNormal[3] = {0, 0, 0};
    if (rec->kind == 0)
        std::memcpy(fieldNormal, rec->normal, sizeof fieldNormal);
    else if (rec->kind >= 1 && rec->kind <= 3)
        fieldNormal[rec->kind - 1] = 1;
    else
        kx_UnitNormalToImplicitSurface(rec, out.xyz, fieldNormal);
    if (!haveNormal) {
        double p[3];
        kx_SurfaceNormal(g.surface, out.uv, p, surfNormal);
    }
    cross3(surfNormal, fieldNormal, out.tangent);
    if (rec->kind >= 1 && rec->kind <= 3)
        out.tangent[rec->kind - 1] = 0;
    normalize(out.tangent);
    return 0;
}

// A micrometre in the length unit of the surface's model (a model without
// units counts as metres): two nodes nearer than that in space are one, in
// millimetres as in metres.
double micrometreOf(kx_OBJ surface)
{
    double feet = 0;
    const kx_MODEL m = surface ? kx_GetObjectModel(surface) : nullptr;
    if (!m || !kx_UnitEquivalents(kx_GetModelUnits(m), &feet, nullptr) || !(feet > 0)) return 1e-6;
    return 1e-6 * (3.280839895013124 / feet);
}

bool differs(const Node &a, const Node &b, double micrometre)
{
    const double du = a.uv[0] - b.uv[0], dv = a.uv[1] - b.uv[1];
    return std::sqrt(du * du + dv * dv) > 1e-6 || std::sqrt(kxa::dist2(a.xyz, b.xyz)) > micrometre;
}

// The nodes of one line appended to the list: false when out of memory.
bool appendLine(ContourPoint **list, const std::vector<Node> &line)
{
    for (size_t k = 0; k < line.size(); ++k) {
        ContourPoint rec{};
        rec.pen = k == 0 ? 0 : 1;
        std::memcpy(rec.xyz, line[k].xyz, sizeof rec.xyz);
        std::memcpy(rec.uv, line[k].uv, sizeof rec.uv);
        std::memcpy(rec.tangent, line[k].tangent, sizeof rec.tangent);
        ContourPoint *last = kx_AppendContourNode(*list, &rec);
        if (!last)
            return false;
        *list = last;
    }
    return true;
}

int follow(const Grid &g, double level, Flags &flags, int i, int j, int s, const s_Array *mask, int refine,
           ContourPoint **list, const ImplicitSurface *rec, int *count)
{
    *count = 0;
    const double same = micrometreOf(g.surface);
    // The entry edge: its start node and direction.
    static const int entryStart[4][2] = {{-1, -1}, {-1, 0}, {0, 0}, {0, -1}};
    static const int entryDir[4] = {2, 3, 0, 1};
    static const int exitStart[4][2] = {{0, -1}, {-1, -1}, {-1, 0}, {0, 0}};
    static const int exitDir[4] = {0, 1, 2, 3};
    bool valid = true;
    auto check = [&](int ai, int aj, int m) {
        int bi = 0, bj = 0;
        edgeEnd(ai, aj, m, bi, bj);
        if (!trusted(mask, ai, aj) || !trusted(mask, bi, bj))
            valid = false;
    };
    std::vector<Node> line;
    Node n{};
    // One node on the edge from (ai, aj) in direction m; which = 1 for the
    // line's first node, 2 for the others.
    auto place = [&](int which, int ai, int aj, int m) {
        const bool on = traceOn();
        if (on)
            trace(numbered(which == 1 ? "      Calling kx_ContourInterp(1). ii0,jj0,m3"
                                      : "      Calling kx_ContourInterp(2). ii0,jj0,m3",
                           {ai, aj, m}));
        const int e = interp(g, level, ai, aj, m, refine, rec, n);
        if (on && e == 0) {
            // "      Returned uv: %7.4f %7.4f xyz: %7.3f %7.3f %7.3f\n"
            kxi::ReportWriter w;
            w.text("      Returned uv: ").fixed(n.uv[0], 4, 7).text(" ").fixed(n.uv[1], 4, 7).text(" xyz:");
            for (int c = 0; c < 3; ++c)
                w.text(" ").fixed(n.xyz[c], 3, 7);
            trace(w.endLine().str());
        }
        return e;
    };
    {
        const int ai = i + entryStart[s][0], aj = j + entryStart[s][1];
        check(ai, aj, entryDir[s]);
        if (const int e = place(1, ai, aj, entryDir[s])) return e;
        line.push_back(n);
    }
    const int i0 = i, j0 = j, s0 = s;
    const long limit = 2L * (g.NI + 1) * (g.NJ + 1);
    long step = 0;
    for (; step < limit; ++step) {
        int e = (s + 2) & 3;
        for (int d : {1, 3, 2}) {
            int ni = 0, nj = 0;
            uint8_t bit = 0;
            sideEdge(i, j, s + d, ni, nj, bit);
            if (flags.at(ni, nj) & bit) {
                e = (s + d) & 3;
                break;
            }
        }
        const int ai = i + exitStart[e][0], aj = j + exitStart[e][1];
        check(ai, aj, exitDir[e]);
        if (const int err = place(2, ai, aj, exitDir[e])) {
            appendLine(list, line);
            *count = int(line.size());
            return err;
        }
        int ni = 0, nj = 0;
        uint8_t bit = 0;
        sideEdge(i, j, e, ni, nj, bit);
        flags.at(ni, nj) &= uint8_t(~bit);
        i += (e == 3) - (e == 1);
        j += (e == 2) - (e == 0);
        s = (e + 2) & 3;
        if (i == i0 && j == j0 && s == s0)
            break; // closed: the node placed last repeats the first
        if (differs(n, line.back(), same))
            line.push_back(n);
        if (i < 1 || i > g.NI || j < 1 || j > g.NJ)
            break;
    }
    if (step == limit) kx_Assert("i < i9", "GSWIRE", __LINE__);
    // Tangents point along the line's run.
    double sum = 0;
    for (size_t k = 1; k < line.size(); ++k)
        for (int c = 0; c < 3; ++c)
            sum += (line[k].xyz[c] - line[k - 1].xyz[c]) * 0.5 * (line[k].tangent[c] + line[k - 1].tangent[c]);
    if (line.size() >= 2 && sum < 0)
        for (Node &p : line)
            for (double &c : p.tangent)
                c = -c;
    if (!appendLine(list, line))
        return 1;
    *count = int(line.size());
    return valid ? 0 : 3;
}

// Copies the Hermite table's points and first derivatives into the three
// grid tables [0..NI][0..NJ]: false without a table.
bool hermiteGrid(kx_OBJ surface, s_Array *P, s_Array *Du, s_Array *Dv, int &NI, int &NJ)
{
    if (!kx_ForceValidTable(surface))
        return false;
    const s_Array *T = kx_GetSurfaceHermiteTable(surface);
    if (!T || T->nDim != 4 || !kx_GetSurfaceHermiteTableDims(surface, &NI, &NJ) || NI < 1 || NJ < 1)
        return false;
    for (s_Array *a : {P, Du, Dv})
        if (kx_Redim(a, 3, 0, NI, 0, NJ, 1, 3) != 0)
            return false;
    for (int i = 0; i <= NI; ++i)
        for (int j = 0; j <= NJ; ++j)
            for (int c = 1; c <= 3; ++c) {
                kx::A3(P, i, j, c) = kx::A4(T, i, j, 0, c);
                kx::A3(Du, i, j, c) = kx::A4(T, i, j, 1, c);
                kx::A3(Dv, i, j, c) = kx::A4(T, i, j, 2, c);
            }
    return true;
}

// The uniform grid: the surface at even parameters over [0, 1] with a row
// of margin, and its derivatives; false when it cannot be evaluated.
bool uniformGrid(kx_OBJ surface, s_Array *P, s_Array *Du, s_Array *Dv, int &NI, int &NJ)
{
    int32_t d[4] = {0, 0, 0, 0};
    int count = 4;
    if (!kx_GetObjectDivisions(surface, d, &count))
        return false;
    NI = d[0] * d[1];
    NJ = d[2] * d[3];
    if (NI < 1 || NJ < 1)
        return false;
    const int mult = std::max(1, kx_GetModelDivMult(kx_GetObjectModel(surface)));
    while (NI < 4)
        NI *= 2;
    while (NJ < 4)
        NJ *= 2;
    NI *= mult;
    NJ *= mult;
    kx::ScopedArray U, V, twist;
    kx_Redim(U.get(), 1, -1, NI + 1);
    kx_Redim(V.get(), 1, -1, NJ + 1);
    for (int i = -1; i <= NI + 1; ++i)
        kx::A1(U.get(), i) = double(i) / NI;
    for (int j = -1; j <= NJ + 1; ++j)
        kx::A1(V.get(), j) = double(j) / NJ;
    if (kx_Redim(P, 3, -1, NI + 1, -1, NJ + 1, 1, 3) != 0 || !kx_Surface(surface, U.get(), V.get(), 0, P))
        return false;
    return kx_TabulateSurfHermite(surface, NI, NJ, P, Du, Dv, twist.get()) != 0;
}

} // namespace

extern "C" {

int kx_TabulateImplicitValues(kx_OBJ surface, const ImplicitSurface *cut, int uniform, s_Array *points,
                              s_Array *du, s_Array *dv, s_Array *values, s_Array *mask)
{
    if (!surface || !cut || !points || !du || !dv || !values)
        return 1;
    int NI = 0, NJ = 0;
    if (!(uniform ? uniformGrid(surface, points, du, dv, NI, NJ) : hermiteGrid(surface, points, du, dv, NI, NJ)))
        return 1;
    if (kx_Redim(values, 2, 0, NI, 0, NJ) != 0)
        return 1;
    if (mask && kx_Redim(mask, 2, 0, NI, 0, NJ) != 0)
        return 1;
    for (int i = 0; i <= NI; ++i)
        for (int j = 0; j <= NJ; ++j) {
            const double p[3] = {kx::A3(points, i, j, 1), kx::A3(points, i, j, 2), kx::A3(points, i, j, 3)};
            double f = 0;
            const int e = kx_EvalImplicitSurface(cut, p, &f);
            // A node whose distance to a cutting surface has no foot is
            // kept, untrusted; any other failure ends the tabulation.
            if (e && !(cut->kind == -3 && e == 2))
                return e;
            kx::A2(values, i, j) = e ? 0.0 : f;
            if (mask)
                kx_SetArray(mask, i, j, e ? 0 : 1);
        }
    return 0;
}

int kx_TabulateNormalAngles(kx_OBJ surface, const double direction[3], s_Array *points, s_Array *du, s_Array *dv,
                            s_Array *values)
{
    if (!surface || !direction || !points || !du || !dv || !values)
        return 1;
    int NI = 0, NJ = 0;
    if (!hermiteGrid(surface, points, du, dv, NI, NJ) || kx_Redim(values, 2, 0, NI, 0, NJ) != 0)
        return 1;
    const s_Array *U = kx_GetSurfaceUList(surface), *V = kx_GetSurfaceVList(surface);
    if (!U || !V)
        return 1;
    for (int i = 0; i <= NI; ++i)
        for (int j = 0; j <= NJ; ++j) {
            const double uv[2] = {kx::A1(U, i), kx::A1(V, j)};
            double p[3], n[3] = {0, 0, 0}, x[3];
            if (kx_SurfaceNormalFromHermiteTable(surface, uv, p, n) != 0)
                n[0] = n[1] = n[2] = 0;
            cross3(n, direction, x);
            kx::A2(values, i, j) = std::atan2(dot3(n, direction), std::sqrt(dot3(x, x))) * 180.0 / M_PI;
        }
    return 0;
}

int kx_ContourInterp(kx_OBJ surface, int uniform, const s_Array *points, const s_Array *du, const s_Array *dv,
                     const s_Array *values, double level, int i0, int j0, int direction, int refine, double point[3],
                     double uv[2], double tangent[3], const ImplicitSurface *cut)
{
    Grid g(surface, uniform, points, du, dv, values);
    if (!cut && g.ok()) fitAngleDirection(g);
    int i1 = 0, j1 = 0;
    edgeEnd(i0, j0, direction, i1, j1);
    if (!g.ok() || direction < 0 || direction > 3 || !g.inside(i0, j0) || !g.inside(i1, j1))
        return 1;
    Node n{};
    const int e = interp(g, level, i0, j0, direction, refine, cut, n);
    if (e == 0) {
        std::memcpy(point, n.xyz, sizeof n.xyz);
        std::memcpy(uv, n.uv, sizeof n.uv);
        std::memcpy(tangent, n.tangent, sizeof n.tangent);
    }
    return e;
}

int kx_FollowContour(kx_OBJ surface, int uniform, const s_Array *points, const s_Array *du, const s_Array *dv,
                     const s_Array *values, double level, unsigned char *crossings, int i, int j, int side,
                     const s_Array *mask, int refine, ContourPoint **list, const ImplicitSurface *cut, int *count)
{
    *count = 0;
    Grid g(surface, uniform, points, du, dv, values);
    if (!cut && g.ok()) fitAngleDirection(g);
    if (!g.ok() || !crossings || !list || i < 1 || i > g.NI || j < 1 || j > g.NJ || side < 0 || side > 3)
        return 1;
    Flags flags(g.NI, g.NJ);
    std::memcpy(flags.bits.data(), crossings, flags.bits.size());
    const int rc = follow(g, level, flags, i, j, side, mask, refine, list, cut, count);
    std::memcpy(crossings, flags.bits.data(), flags.bits.size());
    return rc;
}

int kx_Contour(kx_OBJ surface, double level, const ImplicitSurface *cut, int uniform, const s_Array *points,
               const s_Array *du, const s_Array *dv, const s_Array *values, int refine, const s_Array *mask,
               ContourPoint **list, int *count, SDAI *lineFlags)
{
    *count = 0;
    const bool tracing = traceOn();
    if (tracing) {
        char title[260] = "", stamp[32] = "";
        if (surface) kx_GetModelTitle(kx_GetObjectModel(surface), title);
        kx_DateTime(sizeof stamp, stamp);
        trace(std::string(title) + "  " + stamp + "\n");
    }
    Grid g(surface, uniform, points, du, dv, values);
    if (!cut && g.ok()) fitAngleDirection(g);
    if (!g.ok() || !list)
        return 1;
    const int NI = g.NI, NJ = g.NJ;
    Flags flags(NI, NJ);
    bool any = false;
    for (int j = 0; j <= NJ; ++j)
        for (int i = 1; i <= NI; ++i)
            if (above(g.value(i, j), level) != above(g.value(i - 1, j), level)) {
                flags.at(i, j) |= kEdgeU;
                any = true;
            }
    for (int i = 0; i <= NI; ++i)
        for (int j = 1; j <= NJ; ++j)
            if (above(g.value(i, j), level) != above(g.value(i, j - 1), level)) {
                flags.at(i, j) |= kEdgeV;
                any = true;
            }
    if (!any)
        return 0;

    int lastCount = 0;
    // One line from cell (i, j) entering through side; kind 1 an open line,
    // 2 a closed one.
    auto run = [&](int kind, int i, int j, int side) -> int {
        if (tracing)
            trace(numbered(kind == 1 ? "   Calling kx_FollowContour(1). i,j,k"
                                     : "   Calling kx_FollowContour(2). i,j,k",
                           {i, j, side}));
        int n = 0;
        const int rc = follow(g, level, flags, i, j, side, mask, refine, list, cut, &n);
        if (tracing) trace(numbered("   Returned; err =", {rc}));
        *count += n;
        lastCount = n;
        if (rc == 0 || rc == 3) {
            if (lineFlags)
                kx_AppendToSDAI(lineFlags, rc == 0 ? 1 : 0);
            return 0;
        }
        return rc;
    };
    // The end of the run: the trace's closing lines, then the result.
    auto finish = [&](int rc) {
        if (!tracing) return rc;
        trace(numbered("   Exiting kx_Contour; err =", {rc}));
        if (*list && lastCount > 0) {
            trace("  i  pen    X       Y       Z      u      v     ut\n");
            const ContourPoint *p = (*list)->next;
            for (int k = 1; k <= lastCount && p; ++k, p = p->next) {
                // "%4d %2d  %7.3f %7.3f %7.3f %6.3f %6.3f %7.3f %7.3f %7.3f\n"
                kxi::ReportWriter w;
                w.integer(k, 4).text(" ").integer(p->pen, 2).text("  ").fixed(p->xyz[0], 3, 7);
                w.text(" ").fixed(p->xyz[1], 3, 7).text(" ").fixed(p->xyz[2], 3, 7);
                w.text(" ").fixed(p->uv[0], 3, 6).text(" ").fixed(p->uv[1], 3, 6);
                for (int c = 0; c < 3; ++c)
                    w.text(" ").fixed(p->tangent[c], 3, 7);
                trace(w.endLine().str());
                if (p == *list) break;
            }
        }
        return rc;
    };
    // Open lines: once around the boundary, clockwise in (u, v).
    struct Start {
        int ni, nj;
        uint8_t bit;
        int ci, cj, side;
    };
    std::vector<Start> walk;
    for (int i = NI; i >= 1; --i)
        walk.push_back({i, 0, kEdgeU, i, 1, 0});
    for (int j = 1; j <= NJ; ++j)
        walk.push_back({0, j, kEdgeV, 1, j, 1});
    for (int i = 1; i <= NI; ++i)
        walk.push_back({i, NJ, kEdgeU, i, NJ, 2});
    for (int j = NJ; j >= 1; --j)
        walk.push_back({NI, j, kEdgeV, NI, j, 3});
    for (const Start &s : walk) {
        if (!(flags.at(s.ni, s.nj) & s.bit))
            continue;
        const int rc = run(1, s.ci, s.cj, s.side);
        flags.at(s.ni, s.nj) &= uint8_t(~s.bit);
        if (rc) return finish(rc);
    }
    // Closed lines inside the grid.
    if (NJ > 1)
        for (int i = 1; i <= NI - 1; ++i)
            for (int j = 1; j <= NJ; ++j)
                if (flags.at(i, j) & kEdgeV) {
                    if (const int rc = run(2, i, j, 3)) return finish(rc);
                    flags.at(i, j) &= uint8_t(~kEdgeV);
                }
    return finish(0);
}

void kx_SetContourNodeTangents(kx_OBJ surface, const double direction[3], int count, ContourPoint *list)
{
    if (!surface || !direction || !list || count < 1)
        return;
    std::vector<ContourPoint *> nodes;
    ContourPoint *first = list->next;
    for (ContourPoint *p = first; p && int(nodes.size()) < count; p = p->next) {
        nodes.push_back(p);
        if (p == list)
            break;
    }
    const int n = int(nodes.size());
    std::vector<std::array<double, 3>> at(size_t(n), {0, 0, 0});
    for (int k = 0; k < n; ++k) {
        ContourPoint *p = nodes[size_t(k)];
        double P[3], Pu[3], Pv[3], Puu[3], Puv[3], Pvv[3], N[3], Nu[3], Nv[3];
        if (!kx_SurfacePtLevel2(surface, p->uv, P, Pu, Pv, Puu, Puv, Pvv) ||
            kx_DerivsOfUnitNormal1(surface, p->uv, N, Nu, Nv) == 3) {
            std::memcpy(at[size_t(k)].data(), p->xyz, sizeof p->xyz);
            continue;
        }
        std::memcpy(at[size_t(k)].data(), P, sizeof P);
        const double a = dot3(Nu, direction), b = dot3(Nv, direction);
        for (int c = 0; c < 3; ++c)
            p->tangent[c] = a * Pv[c] - b * Pu[c];
        normalize(p->tangent);
    }
    // The chord of each node runs between its neighbours on its own line
    // (a node of pen 0 starts a line), so that the first and last nodes of a
    // line are not turned by the line before or after it.
    int lineStart = 0, last = -1;
    for (int k = 0; k < n; ++k) {
        if (k > last) {
            lineStart = last = k;
            while (last + 1 < n && nodes[size_t(last + 1)]->pen != 0)
                ++last;
        }
        const auto &from = at[size_t(std::max(k - 1, lineStart))], &to = at[size_t(std::min(k + 1, last))];
        const double chord[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        ContourPoint *p = nodes[size_t(k)];
        if (dot3(chord, p->tangent) < 0)
            for (double &c : p->tangent)
                c = -c;
    }
}

} // extern "C"

namespace {

// The derived family's intersection snakes contour through these.
void installContourFollower() {
    kxi::dv::ContourFollower &f = kxi::dv::contourFollower();
    f.tabulate = kx_TabulateImplicitValues;
    f.contour = kx_Contour;
}

const kxi::EvaluatorInstaller installer(kxi::kInstallDerived, installContourFollower);

} // namespace
