// Flattening of a surface into the plane and the ExpdSurf evaluator.
//
// The flattening works on a (2n+1) x (2m+1) grid of the surface. Stage 1
// finds the conformal factor phi (flat lengths are e^phi times surface
// lengths) that makes the metric flat: g * LaplaceBeltrami(phi) = LN - M^2
// with phi = 0 on the boundary. Stage 2 lays the flat metric out in the
// plane by least squares on the Gauss equations X_ij = Gamma^k_ij X_k.
// Stage 3 scales the pattern to the surface's perimeter and applies the
// caller's constraint on phi.
#include <algorithm>
#include <cmath>
#include <vector>

#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/developables.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;
using kxi::blend::beingEvaluated;
using kxi::blend::failWith;
using kxi::blend::intParam;
using kxi::blend::supportFailure;
using kxi::blend::unrealSupport;

namespace {

constexpr int kOk = 0, kNoSurface = 1, kSingular = 3;

using kxm::cross3;
using kxm::dot3;

// Christoffel symbols of the metric array [0..a][0..b][0..3] (det, E, F,
// G) at node (i, j): 1, or 0 when det is 0 there.
int christoffel(const s_Array *g, int i, int j, double out[8]) {
    const int a = g->upper[0], b = g->upper[1];
    const double det = kx::A3(g, i, j, 0);
    if (det == 0) return 0;
    auto du = [&](int c) {
        if (i == 0) return (kx::A3(g, 1, j, c) - kx::A3(g, 0, j, c)) * a;
        if (i == a) return (kx::A3(g, a, j, c) - kx::A3(g, a - 1, j, c)) * a;
        return (kx::A3(g, i + 1, j, c) - kx::A3(g, i - 1, j, c)) * a / 2;
    };
    auto dv = [&](int c) {
        if (j == 0) return (kx::A3(g, i, 1, c) - kx::A3(g, i, 0, c)) * b;
        if (j == b) return (kx::A3(g, i, b, c) - kx::A3(g, i, b - 1, c)) * b;
        return (kx::A3(g, i, j + 1, c) - kx::A3(g, i, j - 1, c)) * b / 2;
    };
    const double E = kx::A3(g, i, j, 1), F = kx::A3(g, i, j, 2), G = kx::A3(g, i, j, 3);
    const double Eu = du(1), Fu = du(2), Gu = du(3), Ev = dv(1), Fv = dv(2), Gv = dv(3);
    const double g11 = G / det, g12 = -F / det, g22 = E / det;
    out[0] = g11 * Eu / 2 + g12 * (Fu - Ev / 2);
    out[1] = g12 * Eu / 2 + g22 * (Fu - Ev / 2);
    out[2] = g11 * Ev / 2 + g12 * Gu / 2;
    out[3] = g12 * Ev / 2 + g22 * Gu / 2;
    out[4] = out[2];
    out[5] = out[3];
    out[6] = g11 * (Fv - Gu / 2) + g12 * Gv / 2;
    out[7] = g12 * (Fv - Gu / 2) + g22 * Gv / 2;
    return 1;
}

// Sums of chord lengths along the selected edges of a grid [0..a][0..b][lo..hi].
void edgeLengths(const s_Array *grid, int mask, double lengths[4]) {
    const int a = grid->upper[0], b = grid->upper[1], lo = grid->lower[2], hi = grid->upper[2];
    auto chord = [&](int i0, int j0, int i1, int j1) {
        double s = 0;
        for (int c = lo; c <= hi; ++c) {
            const double d = kx::A3(grid, i1, j1, c) - kx::A3(grid, i0, j0, c);
            s += d * d;
        }
        return std::sqrt(s);
    };
    auto along = [&](bool inU, int fixed) {
        double L = 0;
        const int n = inU ? a : b;
        for (int k = 0; k < n; ++k)
            L += inU ? chord(k, fixed, k + 1, fixed) : chord(fixed, k, fixed, k + 1);
        return L;
    };
    if (mask & 1) lengths[0] = along(true, 0);
    if (mask & 2) lengths[1] = along(false, a);
    if (mask & 4) lengths[2] = along(true, b);
    if (mask & 8) lengths[3] = along(false, 0);
}

// A square system whose matrix has p sub- and p super-diagonals, solved by
// Gaussian elimination with partial pivoting inside the band (the upper
// band grows to 2p). The same solution as the dense elimination at a cost
// of N p^2 rather than N^3.
class BandSystem {
public:
    BandSystem(int n, int p)
        : n_(n), p_(p), w_(3 * p + 1), a_(size_t(n) * size_t(3 * p + 1), 0.0), b_(size_t(n), 0.0) {}
    double &at(int i, int j) { return a_[size_t(i) * size_t(w_) + size_t(j - i + p_)]; }
    double &rhs(int i) { return b_[size_t(i)]; }
    // Solves in place; false for a singular matrix. x gets the solution.
    bool solve(std::vector<double> &x) {
        for (int k = 0; k < n_; ++k) {
            const int last = std::min(n_ - 1, k + p_), right = std::min(n_ - 1, k + 2 * p_);
            int piv = k;
            for (int i = k + 1; i <= last; ++i)
                if (std::fabs(at(i, k)) > std::fabs(at(piv, k))) piv = i;
            if (at(piv, k) == 0.0) return false;
            if (piv != k) {
                for (int j = k; j <= right; ++j)
                    std::swap(at(k, j), at(piv, j));
                std::swap(b_[size_t(k)], b_[size_t(piv)]);
            }
            const double d = at(k, k);
            for (int i = k + 1; i <= last; ++i) {
                const double f = at(i, k) / d;
                if (f == 0.0) continue;
                at(i, k) = 0.0;
                for (int j = k + 1; j <= right; ++j)
                    at(i, j) -= f * at(k, j);
                b_[size_t(i)] -= f * b_[size_t(k)];
            }
        }
        x.assign(size_t(n_), 0.0);
        for (int i = n_ - 1; i >= 0; --i) {
            double s = b_[size_t(i)];
            for (int j = i + 1; j <= std::min(n_ - 1, i + 2 * p_); ++j)
                s -= at(i, j) * x[size_t(j)];
            x[size_t(i)] = s / at(i, i);
            if (!std::isfinite(x[size_t(i)])) return false;
        }
        return true;
    }

private:
    int n_, p_, w_;
    std::vector<double> a_, b_;
};

// Least squares of a banded overdetermined system with two right-hand
// sides by Givens rotations, row by row, into a banded triangle R (upper
// bandwidth w - 1, w the widest row). Solves the same problem as the
// singular value decomposition of a full-rank matrix at a cost of rows w^2.
class BandLeastSquares {
public:
    BandLeastSquares(int cols, int width)
        : n_(cols), w_(width), r_(size_t(cols) * size_t(width), 0.0), q_(size_t(cols) * 2, 0.0),
          used_(size_t(cols), false) {}
    // Adds the row with entries at columns first..first + width - 1.
    void addRow(int first, std::vector<double> row, double b0, double b1) {
        int k = first;
        while (k < n_) {
            const int off = k - first;
            if (off >= int(row.size())) break;
            const double a = row[size_t(off)];
            if (a == 0.0) {
                ++k;
                continue;
            }
            const int span = std::min(w_, n_ - k);
            if (!used_[size_t(k)]) {
                for (int j = 0; j < span; ++j)
                    R(k, j) = off + j < int(row.size()) ? row[size_t(off + j)] : 0.0;
                q_[size_t(k) * 2] = b0;
                q_[size_t(k) * 2 + 1] = b1;
                used_[size_t(k)] = true;
                return;
            }
            const double rkk = R(k, 0), h = std::hypot(rkk, a), c = rkk / h, s = a / h;
            // The row grows to the triangle's row width from column k on.
            if (int(row.size()) < off + span) row.resize(size_t(off + span), 0.0);
            for (int j = 0; j < span; ++j) {
                const double x = R(k, j), y = row[size_t(off + j)];
                R(k, j) = c * x + s * y;
                row[size_t(off + j)] = -s * x + c * y;
            }
            row[size_t(off)] = 0.0;
            const double x0 = q_[size_t(k) * 2], x1 = q_[size_t(k) * 2 + 1];
            q_[size_t(k) * 2] = c * x0 + s * b0;
            q_[size_t(k) * 2 + 1] = c * x1 + s * b1;
            b0 = -s * x0 + c * b0;
            b1 = -s * x1 + c * b1;
            ++k;
        }
    }
    // Back substitution; false when R is singular (relative to its largest
    // diagonal).
    bool solve(std::vector<double> &x, std::vector<double> &y) {
        double big = 0;
        for (int k = 0; k < n_; ++k)
            big = std::max(big, used_[size_t(k)] ? std::fabs(R(k, 0)) : 0.0);
        x.assign(size_t(n_), 0.0);
        y.assign(size_t(n_), 0.0);
        for (int k = n_ - 1; k >= 0; --k) {
            if (!used_[size_t(k)] || !(std::fabs(R(k, 0)) > 1e-13 * big)) return false;
            double s0 = q_[size_t(k) * 2], s1 = q_[size_t(k) * 2 + 1];
            for (int j = 1; j < w_ && k + j < n_; ++j) {
                s0 -= R(k, j) * x[size_t(k + j)];
                s1 -= R(k, j) * y[size_t(k + j)];
            }
            x[size_t(k)] = s0 / R(k, 0);
            y[size_t(k)] = s1 / R(k, 0);
        }
        return true;
    }

private:
    double &R(int k, int j) { return r_[size_t(k) * size_t(w_) + size_t(j)]; }
    int n_, w_;
    std::vector<double> r_, q_;
    std::vector<bool> used_;
};

// A sparse row of the layout system: (node, coefficient) pairs.
struct Row {
    std::vector<std::pair<int, double>> terms;
    void add(int node, double c) { terms.emplace_back(node, c); }
};

struct Grid {
    int n, m, Nu, Nv;
    int node(int i, int j) const { return j * (Nu + 1) + i; }
};

// A node whose area element |r_u x r_v| is below this part of the grid's
// largest has no metric: on the boundary it is an apex (a point of a curve
// that rulings fan out from, an edge drawn together to a point), inside it
// is a singularity of the surface.
constexpr double kApexArea = 1e-6;

// Stage 1: phi at every node (0 on the boundary), the grid's metric and the
// apex nodes. An apex is a cone's apex: phi is 0 there as on the whole
// boundary, and the differences beside it are taken on the side away from
// it (its metric is nothing, and the quotients of it that the equation
// differences have no value there).
int conformalFactor(const Grid &gr, const s_Array *R, std::vector<double> &phi, s_Array *metric,
                    std::vector<char> &apex) {
    const int n = gr.n, m = gr.m, Nu = gr.Nu, Nv = gr.Nv;
    kx_Redim(metric, 3, 0, Nu, 0, Nv, 0, 3);
    std::vector<double> qE(size_t((Nu + 1) * (Nv + 1))), qF(qE.size()), qG(qE.size()), area(qE.size());
    apex.assign(qE.size(), 0);
    double largest = 0;
    for (int i = 0; i <= Nu; ++i)
        for (int j = 0; j <= Nv; ++j) {
            double ru[3], rv[3], c[3];
            for (int k = 0; k < 3; ++k) {
                ru[k] = at4(R, i, j, 1, k + 1);
                rv[k] = at4(R, i, j, 2, k + 1);
            }
            // EG - F^2 as the squared area element, without the cancellation
            // of the difference where the derivatives are nearly parallel.
            cross3(ru, rv, c);
            const double a = std::sqrt(dot3(c, c));
            const size_t k = size_t(gr.node(i, j));
            area[k] = a;
            if (!std::isfinite(a)) return kSingular;
            largest = std::max(largest, a);
            kx::A3(metric, i, j, 0) = a * a;
            kx::A3(metric, i, j, 1) = dot3(ru, ru);
            kx::A3(metric, i, j, 2) = dot3(ru, rv);
            kx::A3(metric, i, j, 3) = dot3(rv, rv);
        }
    if (!(largest > 0)) return kSingular;
    for (int i = 0; i <= Nu; ++i)
        for (int j = 0; j <= Nv; ++j) {
            const size_t k = size_t(gr.node(i, j));
            if (!(area[k] > kApexArea * largest)) {
                if (i > 0 && i < Nu && j > 0 && j < Nv) return kSingular;
                apex[k] = 1;
                continue;
            }
            qE[k] = kx::A3(metric, i, j, 1) / area[k];
            qF[k] = kx::A3(metric, i, j, 2) / area[k];
            qG[k] = kx::A3(metric, i, j, 3) / area[k];
        }
    const int ni = Nu - 1, nj = Nv - 1, N = ni * nj;
    phi.assign(size_t((Nu + 1) * (Nv + 1)), 0.0);
    if (N <= 0) return kOk;
    // Unknowns by rows of interior nodes: neighbours lie within ni + 1.
    BandSystem A(N, ni + 1);
    auto var = [&](int i, int j) { return (j - 1) * ni + i - 1; };
    auto inner = [&](int i, int j) { return i > 0 && i < Nu && j > 0 && j < Nv; };
    for (int j = 1; j < Nv; ++j)
        for (int i = 1; i < Nu; ++i) {
            double ru[3][3], rv[3][3]; // [-1, 0, +1] neighbours
            auto rd = [&](int di, int dj, int kind, double *out) {
                for (int c = 0; c < 3; ++c)
                    out[c] = at4(R, i + di, j + dj, kind, c + 1);
            };
            rd(0, 0, 1, ru[1]);
            rd(0, 0, 2, rv[1]);
            rd(-1, 0, 1, ru[0]);
            rd(1, 0, 1, ru[2]);
            double ruj0[3], ruj2[3], rvi0[3], rvi2[3], rvj0[3], rvj2[3];
            rd(0, -1, 1, ruj0);
            rd(0, 1, 1, ruj2);
            rd(-1, 0, 2, rvi0);
            rd(1, 0, 2, rvi2);
            rd(0, -1, 2, rvj0);
            rd(0, 1, 2, rvj2);
            double ruu[3], rvv[3], ruv[3], U[3];
            for (int c = 0; c < 3; ++c) {
                ruu[c] = (ru[2][c] - ru[0][c]) * n;
                rvv[c] = (rvj2[c] - rvj0[c]) * m;
                ruv[c] = ((rvi2[c] - rvi0[c]) * n + (ruj2[c] - ruj0[c]) * m) / 2;
            }
            cross3(ru[1], rv[1], U);
            const double len = std::sqrt(dot3(U, U));
            if (!(len > 0)) return kSingular;
            for (double &x : U)
                x /= len;
            const double L = dot3(ruu, U), M = dot3(ruv, U), Nn = dot3(rvv, U);
            const double E = kx::A3(metric, i, j, 1), F = kx::A3(metric, i, j, 2),
                         G = kx::A3(metric, i, j, 3);
            const double sg = std::sqrt(kx::A3(metric, i, j, 0));
            auto q = [&](const std::vector<double> &f, int di, int dj) {
                return f[size_t(gr.node(i + di, j + dj))];
            };
            auto open = [&](int di, int dj) { return !apex[size_t(gr.node(i + di, j + dj))]; };
            // Central differences, one-sided beside an apex.
            auto dU = [&](const std::vector<double> &f) {
                const bool lo = open(-1, 0), hi = open(1, 0);
                if (lo && hi) return (q(f, 1, 0) - q(f, -1, 0)) * n;
                if (hi) return (q(f, 1, 0) - q(f, 0, 0)) * Nu;
                return lo ? (q(f, 0, 0) - q(f, -1, 0)) * Nu : 0.0;
            };
            auto dV = [&](const std::vector<double> &f) {
                const bool lo = open(0, -1), hi = open(0, 1);
                if (lo && hi) return (q(f, 0, 1) - q(f, 0, -1)) * m;
                if (hi) return (q(f, 0, 1) - q(f, 0, 0)) * Nv;
                return lo ? (q(f, 0, 0) - q(f, 0, -1)) * Nv : 0.0;
            };
            const double au = sg * (dU(qG) - dV(qF));
            const double av = sg * (dV(qE) - dU(qF));
            const int r = var(i, j);
            auto put = [&](int ii, int jj, double c) {
                if (inner(ii, jj)) A.at(r, var(ii, jj)) += c;
            };
            const double Nu2 = double(Nu) * Nu, Nv2 = double(Nv) * Nv, cross = double(Nu) * Nv / 2 * F;
            put(i, j, -2 * Nu2 * G - 2 * Nv2 * E);
            put(i + 1, j, Nu2 * G + n * au);
            put(i - 1, j, Nu2 * G - n * au);
            put(i, j + 1, Nv2 * E + m * av);
            put(i, j - 1, Nv2 * E - m * av);
            put(i + 1, j + 1, -cross);
            put(i - 1, j - 1, -cross);
            put(i + 1, j - 1, cross);
            put(i - 1, j + 1, cross);
            A.rhs(r) = L * Nn - M * M;
        }
    std::vector<double> x;
    if (!A.solve(x)) return kSingular;
    for (int j = 1; j < Nv; ++j)
        for (int i = 1; i < Nu; ++i)
            phi[size_t(gr.node(i, j))] = x[size_t(var(i, j))];
    return kOk;
}

// Stage 2: the flat layout of the conformal metric; x and y per node. An
// apex has no Christoffel symbols: the equations at it, and those of the
// cells it is a corner of, are left out, and its place in the flat is
// fixed by its neighbours' equations (along the rulings into it).
int layout(const Grid &gr, const s_Array *cmetric, const std::vector<char> &apex, std::vector<double> &X,
           std::vector<double> &Y) {
    const int n = gr.n, m = gr.m, Nu = gr.Nu, Nv = gr.Nv;
    const int nodes = (Nu + 1) * (Nv + 1);
    auto isApex = [&](int i, int j) { return apex[size_t(gr.node(i, j))] != 0; };
    std::vector<double> gam(size_t(nodes) * 8);
    for (int i = 0; i <= Nu; ++i)
        for (int j = 0; j <= Nv; ++j)
            if (!isApex(i, j) && !christoffel(cmetric, i, j, &gam[size_t(gr.node(i, j)) * 8]))
                return kSingular;
    auto G = [&](int i, int j, int k) { return gam[size_t(gr.node(i, j)) * 8 + size_t(k)]; };
    std::vector<Row> rows;
    const double hu = 1.0 / Nu, hv = 1.0 / Nv;
    // X_u and X_v terms at (i, j), central inside, one-sided at the ends.
    auto addXu = [&](Row &r, int i, int j, double c) {
        if (i == 0)
            r.add(gr.node(1, j), c * Nu), r.add(gr.node(0, j), -c * Nu);
        else if (i == Nu)
            r.add(gr.node(Nu, j), c * Nu), r.add(gr.node(Nu - 1, j), -c * Nu);
        else
            r.add(gr.node(i + 1, j), c * n), r.add(gr.node(i - 1, j), -c * n);
    };
    auto addXv = [&](Row &r, int i, int j, double c) {
        if (j == 0)
            r.add(gr.node(i, 1), c * Nv), r.add(gr.node(i, 0), -c * Nv);
        else if (j == Nv)
            r.add(gr.node(i, Nv), c * Nv), r.add(gr.node(i, Nv - 1), -c * Nv);
        else
            r.add(gr.node(i, j + 1), c * m), r.add(gr.node(i, j - 1), -c * m);
    };
    const double Nu2 = double(Nu) * Nu, Nv2 = double(Nv) * Nv;
    for (int i = 1; i < Nu; ++i)
        for (int j = 0; j <= Nv; ++j) {
            if (isApex(i, j)) continue;
            Row r;
            r.add(gr.node(i + 1, j), Nu2);
            r.add(gr.node(i, j), -2 * Nu2);
            r.add(gr.node(i - 1, j), Nu2);
            addXu(r, i, j, -G(i, j, 0));
            addXv(r, i, j, -G(i, j, 1));
            rows.push_back(std::move(r));
        }
    for (int j = 1; j < Nv; ++j)
        for (int i = 0; i <= Nu; ++i) {
            if (isApex(i, j)) continue;
            Row r;
            r.add(gr.node(i, j + 1), Nv2);
            r.add(gr.node(i, j), -2 * Nv2);
            r.add(gr.node(i, j - 1), Nv2);
            addXu(r, i, j, -G(i, j, 6));
            addXv(r, i, j, -G(i, j, 7));
            rows.push_back(std::move(r));
        }
    for (int i = 1; i <= Nu; ++i)
        for (int j = 1; j <= Nv; ++j) {
            if (isApex(i, j) || isApex(i - 1, j) || isApex(i, j - 1) || isApex(i - 1, j - 1)) continue;
            double g1 = 0, g2 = 0;
            for (int di = 0; di < 2; ++di)
                for (int dj = 0; dj < 2; ++dj) {
                    g1 += G(i - di, j - dj, 2) / 4;
                    g2 += G(i - di, j - dj, 3) / 4;
                }
            Row r;
            const double cuv = double(Nu) * Nv;
            r.add(gr.node(i, j), cuv);
            r.add(gr.node(i - 1, j), -cuv);
            r.add(gr.node(i, j - 1), -cuv);
            r.add(gr.node(i - 1, j - 1), cuv);
            const double cu = -g1 * Nu / 2, cv = -g2 * Nv / 2;
            r.add(gr.node(i, j - 1), cu);
            r.add(gr.node(i - 1, j - 1), -cu);
            r.add(gr.node(i, j), cu);
            r.add(gr.node(i - 1, j), -cu);
            r.add(gr.node(i - 1, j), cv);
            r.add(gr.node(i - 1, j - 1), -cv);
            r.add(gr.node(i, j), cv);
            r.add(gr.node(i, j - 1), -cv);
            rows.push_back(std::move(r));
        }
    // The frame at the centre: the centre node at the origin, its u and v
    // neighbours tied across it by the centre's tangents.
    const int centre = gr.node(n, m), up = gr.node(n + 1, m), um = gr.node(n - 1, m);
    const int vp = gr.node(n, m + 1), vm = gr.node(n, m - 1);
    const double cE = kx::A3(cmetric, n, m, 1), cF = kx::A3(cmetric, n, m, 2),
                 cdet = kx::A3(cmetric, n, m, 0);
    if (!(cE > 0) || !(cdet > 0)) return kSingular;
    const double Xu[2] = {std::sqrt(cE), 0}, Xv[2] = {cF / std::sqrt(cE), std::sqrt(cdet / cE)};
    std::vector<int> column(size_t(nodes), 0);
    int cols = 0;
    for (int k = 0; k < nodes; ++k)
        if (k != centre && k != up && k != vp) column[size_t(k)] = ++cols;
    // Rows over the free columns (0-based), with the known steps of the
    // tied nodes moved to the right-hand sides.
    struct Mapped {
        int first = 0;
        std::vector<double> a;
        double b[2] = {0, 0};
    };
    std::vector<Mapped> mapped(rows.size());
    int width = 1;
    for (size_t r = 0; r < rows.size(); ++r) {
        Mapped &m2 = mapped[r];
        int lo = cols, hi = -1;
        std::vector<std::pair<int, double>> terms;
        for (const auto &[node, c] : rows[r].terms) {
            int k = node;
            double shift[2] = {0, 0};
            if (k == centre) continue;
            if (k == up) {
                k = um;
                shift[0] = 2 * hu * Xu[0];
                shift[1] = 2 * hu * Xu[1];
            } else if (k == vp) {
                k = vm;
                shift[0] = 2 * hv * Xv[0];
                shift[1] = 2 * hv * Xv[1];
            }
            const int col = column[size_t(k)] - 1;
            terms.emplace_back(col, c);
            lo = std::min(lo, col);
            hi = std::max(hi, col);
            m2.b[0] -= c * shift[0];
            m2.b[1] -= c * shift[1];
        }
        if (hi < lo) continue;
        m2.first = lo;
        m2.a.assign(size_t(hi - lo + 1), 0.0);
        for (const auto &[col, c] : terms)
            m2.a[size_t(col - lo)] += c;
        width = std::max(width, hi - lo + 1);
    }
    BandLeastSquares ls(cols, width);
    for (Mapped &m2 : mapped)
        if (!m2.a.empty()) ls.addRow(m2.first, std::move(m2.a), m2.b[0], m2.b[1]);
    std::vector<double> sx, sy;
    if (!ls.solve(sx, sy)) return kSingular;
    X.assign(size_t(nodes), 0.0);
    Y.assign(size_t(nodes), 0.0);
    for (int k = 0; k < nodes; ++k)
        if (column[size_t(k)]) {
            X[size_t(k)] = sx[size_t(column[size_t(k)] - 1)];
            Y[size_t(k)] = sy[size_t(column[size_t(k)] - 1)];
            if (!std::isfinite(X[size_t(k)]) || !std::isfinite(Y[size_t(k)])) return kSingular;
        }
    X[size_t(up)] = X[size_t(um)] + 2 * hu * Xu[0];
    Y[size_t(up)] = Y[size_t(um)] + 2 * hu * Xu[1];
    X[size_t(vp)] = X[size_t(vm)] + 2 * hv * Xv[0];
    Y[size_t(vp)] = Y[size_t(vm)] + 2 * hv * Xv[1];
    return kOk;
}

int flatten(kx_OBJ surface, int n, int m, int constraint, s_Array *xy, s_Array *phiOut) {
    if (n < 1 || m < 1) return kSingular;
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s) || !s || !kx_ForceValidTable(s))
        return kNoSurface;
    const Grid gr{n, m, 2 * n, 2 * m};
    KArray U, V, R;
    kx_Redim(&U, 1, 0, gr.Nu);
    kx_Redim(&V, 1, 0, gr.Nv);
    for (int i = 0; i <= gr.Nu; ++i)
        kx::A1(&U, i) = double(i) / gr.Nu;
    for (int j = 0; j <= gr.Nv; ++j)
        kx::A1(&V, j) = double(j) / gr.Nv;
    kx_Redim(&R, 4, 0, gr.Nu, 0, gr.Nv, 0, 2, 1, 3);
    if (!kx_SurfaceFromHermiteTable(s, &U, &V, 1, &R)) return kNoSurface;
    std::vector<double> phi;
    std::vector<char> apex;
    KArray metric;
    if (const int rc = conformalFactor(gr, &R, phi, &metric, apex)) return rc;
    // The conformal metric.
    for (int i = 0; i <= gr.Nu; ++i)
        for (int j = 0; j <= gr.Nv; ++j) {
            const double e2 = std::exp(2 * phi[size_t(gr.node(i, j))]);
            kx::A3(&metric, i, j, 0) *= e2 * e2;
            for (int c = 1; c <= 3; ++c)
                kx::A3(&metric, i, j, c) *= e2;
        }
    std::vector<double> X, Y;
    if (const int rc = layout(gr, &metric, apex, X, Y)) return rc;

    // Stage 3: the surface's perimeter, then the constraint on phi.
    KArray flat;
    kx_Redim(&flat, 3, 0, gr.Nu, 0, gr.Nv, 0, 1);
    for (int i = 0; i <= gr.Nu; ++i)
        for (int j = 0; j <= gr.Nv; ++j) {
            kx::A3(&flat, i, j, 0) = X[size_t(gr.node(i, j))];
            kx::A3(&flat, i, j, 1) = Y[size_t(gr.node(i, j))];
        }
    double flatL[4] = {0, 0, 0, 0}, surfL[4] = {0, 0, 0, 0};
    edgeLengths(&flat, 15, flatL);
    const double flatSum = flatL[0] + flatL[1] + flatL[2] + flatL[3];
    double scale = 1.0;
    if (kx_SurfaceEdgeLengths(s, 15, surfL) && flatSum > 0)
        scale = (surfL[0] + surfL[1] + surfL[2] + surfL[3]) / flatSum;
    double shift = 0;
    if (constraint == 1 || constraint == -1) {
        double lo = phi[0], hi = phi[0];
        for (double p : phi) {
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        shift = constraint == 1 ? -lo : -hi;
    }
    scale *= std::exp(shift);
    kx_Redim(xy, 3, 0, gr.Nu, 0, gr.Nv, 0, 1);
    kx_Redim(phiOut, 2, 0, gr.Nu, 0, gr.Nv);
    for (int i = 0; i <= gr.Nu; ++i)
        for (int j = 0; j <= gr.Nv; ++j) {
            kx::A3(xy, i, j, 0) = scale * kx::A3(&flat, i, j, 0);
            kx::A3(xy, i, j, 1) = scale * kx::A3(&flat, i, j, 1);
            kx::A2(phiOut, i, j) = phi[size_t(gr.node(i, j))] + shift;
        }
    return kOk;
}

// The ExpdSurf grid [0..2hu][0..2hv][1..6] (point, normal): 0 or an error
// code (support errors recorded already).
// The tolerance a flat pattern is judged by: the model's, or a thousandth
// of the surface's size when the model sets none.
double flatTolerance(kx_OBJ s) {
    const double t = kx_GetModelTolerance(kx_GetObjectModel(s), 0);
    return t > 0 ? t : 1e-3 * kx_GetObjectSize(s);
}

// The finest half count the refinement of a pattern goes to.
constexpr int kFinestHalf = 16;

int expandedGrid(kx_OBJ o, kx_OBJ s, int type, const double origin[3], const double axes[9], s_Array *grid,
                 double *flatDev) {
    const int a = std::abs(type);
    const int ia = a - 1, ib = a % 3, in = (a + 1) % 3;
    const double sign = type < 1 ? -1.0 : 1.0;
    const int hu = intParam(o, 6), hv = intParam(o, 7), constraint = intParam(o, 8);
    if (hu < 1 || hv < 1) return KX_ERR_OUT_OF_RANGE;
    kx_Redim(grid, 3, 0, 2 * hu, 0, 2 * hv, 1, 6);
    const double size = kx_GetObjectSize(s);
    if (!kx_IsSurfPlanar(s, 1e-6 * size, nullptr, nullptr)) {
        // The pattern of the asked grid is judged by the pattern of the
        // grid twice as fine: while their common nodes lie farther apart
        // than the tolerance, the finer grid is taken and judged in turn,
        // up to halves of kFinestHalf; the nodes of the asked grid are
        // then read from the finest pattern. Its last step goes to
        // *flatDev, so that a pattern that misses the tolerance says so.
        const double tol = flatTolerance(s);
        KArray xy, phi;
        int step = 1;
        auto fail = [&](int rc) {
            if (rc == kNoSurface) return supportFailure(o, s);
            if (rc == 2) return int(KX_ERR_EXPDSURF_NO_CONVERGENCE);
            if (rc == kSingular) return int(KX_ERR_EXPDSURF_SINGULAR);
            if (rc == 4) return int(KX_ERR_EXPDSURF_SINGULARITY);
            return rc;
        };
        if (const int rc = flatten(s, hu, hv, constraint, &xy, &phi)) return fail(rc);
        *flatDev = 0;
        while (true) {
            if (2 * step * std::max(hu, hv) > kFinestHalf) break;
            KArray fxy, fphi;
            // A finer grid that cannot be solved leaves the coarser one.
            if (flatten(s, 2 * step * hu, 2 * step * hv, constraint, &fxy, &fphi) != kOk) break;
            double d = 0;
            for (int i = 0; i <= 2 * step * hu; ++i)
                for (int j = 0; j <= 2 * step * hv; ++j)
                    d = std::max(d, std::hypot(kx::A3(&xy, i, j, 0) - kx::A3(&fxy, 2 * i, 2 * j, 0),
                                               kx::A3(&xy, i, j, 1) - kx::A3(&fxy, 2 * i, 2 * j, 1)));
            *flatDev = d;
            if (d <= tol) break;
            kx::CopyReals(&xy, &fxy);
            kx::CopyReals(&phi, &fphi);
            step *= 2;
        }
        for (int i = 0; i <= 2 * hu; ++i)
            for (int j = 0; j <= 2 * hv; ++j) {
                double c[3] = {0, 0, 0}, p[3];
                c[ia] = kx::A3(&xy, step * i, step * j, 0);
                c[ib] = sign * kx::A3(&xy, step * i, step * j, 1);
                kx_FrameToWorld(c, axes, origin, p);
                for (int k = 0; k < 3; ++k) {
                    kx::A3(grid, i, j, k + 1) = p[k];
                    kx::A3(grid, i, j, k + 4) = k == in ? 1.0 : 0.0;
                }
            }
        return 0;
    }
    // A plane is moved rigidly: its own frame at the centre onto the
    // ExpdSurf's frame.
    KArray U, V, P;
    kx_Redim(&U, 1, 0, 2 * hu);
    kx_Redim(&V, 1, 0, 2 * hv);
    for (int i = 0; i <= 2 * hu; ++i)
        kx::A1(&U, i) = double(i) / (2 * hu);
    for (int j = 0; j <= 2 * hv; ++j)
        kx::A1(&V, j) = double(j) / (2 * hv);
    kx_Redim(&P, 3, 0, 2 * hu, 0, 2 * hv, 1, 3);
    if (!kx_Surface(s, &U, &V, 0, &P)) return supportFailure(o, s);
    const double mid[2] = {0.5, 0.5};
    double centre[3], ru[3], rv[3], np[3], nrm[3];
    if (!kx_SurfacePtLevel1(s, mid, centre, ru, rv)) return supportFailure(o, s);
    const double len = std::sqrt(dot3(ru, ru));
    if (len == 0) return KX_ERR_EXPDSURF_SINGULARITY;
    if (kx_SurfaceNormal(s, mid, np, nrm) != 0) return supportFailure(o, s);
    double local[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, side[3];
    for (int k = 0; k < 3; ++k) {
        local[3 * ia + k] = ru[k] / len;
        local[3 * in + k] = nrm[k];
    }
    cross3(nrm, &local[3 * ia], side);
    for (int k = 0; k < 3; ++k)
        local[3 * ib + k] = sign * side[k];
    for (int i = 0; i <= 2 * hu; ++i)
        for (int j = 0; j <= 2 * hv; ++j) {
            const double w[3] = {kx::A3(&P, i, j, 1), kx::A3(&P, i, j, 2), kx::A3(&P, i, j, 3)};
            double c[3], p[3];
            kx_WorldToFrame(w, local, centre, c);
            kx_FrameToWorld(c, axes, origin, p);
            for (int k = 0; k < 3; ++k) {
                kx::A3(grid, i, j, k + 1) = p[k];
                kx::A3(grid, i, j, k + 4) = nrm[k];
            }
        }
    return 0;
}

int expdSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    kx_OBJ s = unrealSupport(o, 0), frame = unrealSupport(o, 1);
    if (s && s != kx_DEFAULTOBJECT && kx_GetObjectType(s) == KX_TYPE_TRIMSURF)
        return KX_ERR_TRIMSURF_AS_SUPPORT;
    if (!s || !kx_ForceValidTable(s)) return supportFailure(o, s);
    double origin[3], axes[9];
    if (!kx_EvalFrame(frame, origin, axes)) return supportFailure(o, frame);
    // Type 0 names no axis pair: refused rather than read as one.
    const int type = intParam(o, 5);
    if (type == 0 || type < -3 || type > 3) return KX_ERR_OUT_OF_RANGE;
    KArray grid;
    double flatDev = 0;
    if (const int rc = expandedGrid(o, s, type, origin, axes, &grid, &flatDev)) return rc;
    const double tol = 1e-3 * kx_GetObjectSize(s);
    const int order[2] = {-4, -4}, count[2] = {2, 2};
    const int limit[2] = {grid.a.upper[0] + 1, grid.a.upper[1] + 1}, takeLast[2] = {0, 0},
              uniform[2] = {0, 0};
    const s_Array *const knots[2] = {nullptr, nullptr};
    NURBSurface fit;
    kx_InitializeNURBSurface(&fit);
    double rmsN = 0, rmsT = 0, dev[3] = {0, 0, 0};
    const int rc =
        kx_SeekNUBSurfFit(&grid, tol, order, count, limit, takeLast, uniform, knots, &fit, &rmsN, &rmsT, dev);
    if (rc != 0 && rc != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) {
        kx_DeallocateNURBSurface(&fit);
        return rc;
    }
    NURBSRepSurface rep;
    kx_InitializeNURBSRepSurface(&rep);
    rep.valid = 1;
    rep.exact = 1;
    rep.tolerance = tol;
    rep.rmsNormal = rmsN;
    rep.rmsTangential = rmsT;
    for (int k = 0; k < 3; ++k)
        rep.maxDev[k] = dev[k];
    // A pattern that still moves by more than its tolerance on the finest
    // grid tells it here: its largest deviation is that move, at no
    // particular node.
    if (flatDev > flatTolerance(s) && flatDev > rep.maxDev[0]) {
        rep.maxDev[0] = flatDev;
        rep.maxDev[1] = rep.maxDev[2] = 0.5;
    }
    rep.nurb = fit;
    kx_SetSurfNURBSRep(o, &rep);
    double fu = 0, fv = 0;
    const int bad = kx_NURBSurfEval(&fit, u, v, 0, out, &fu, &fv);
    kx_DeallocateNURBSurface(&fit);
    return bad ? KX_ERR_PROGRAM_MATH : 0;
}

} // namespace

extern "C" {

int kx_FlattenSurfCore(kx_OBJ surface, int n, int m, int constraint, s_Array *xy, s_Array *phi) {
    return flatten(surface, n, m, constraint, xy, phi);
}

int kx_FlattenSurfX(kx_OBJ surface, int n, int m, int constraint, s_Array *xy, s_Array *phi) {
    return flatten(surface, n, m, constraint, xy, phi) == kOk ? 1 : 0;
}

int kx_SurfaceEdgeLengths(kx_OBJ surface, int mask, double lengths[4]) {
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s) || !s) return 0;
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(s, &nu, &nv);
    if (!t || nu < 1 || nv < 1) return 0;
    // The table's nodes 0..nu x 0..nv.
    KArray g;
    kx_Redim(&g, 3, 0, nu, 0, nv, 1, 3);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A3(&g, i, j, c) = kx::A3(t, i, j, c);
    edgeLengths(&g, mask, lengths);
    return 1;
}

void kx_GridEdgeLengths(const s_Array *grid, int mask, double lengths[4]) {
    edgeLengths(grid, mask, lengths);
}

int kx_ExpansionDifficulty(kx_OBJ surface, double *difficulty) {
    *difficulty = 0;
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s) || !s || !kx_ForceValidTable(s))
        return 0;
    const double size = kx_GetObjectSize(s);
    if (kx_IsSurfPlanar(s, 1e-6 * size, nullptr, nullptr)) return 1;
    KArray L, G;
    kx_Redim(&L, 1, -1, 11);
    for (int i = -1; i <= 11; ++i)
        kx::A1(&L, i) = 0.1 * i;
    kx_Redim(&G, 3, -1, 11, -1, 11, 1, 3);
    if (!kx_Surface(s, &L, &L, 0, &G)) return 0;
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    double sum = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            double nrm[4], first[4], second[4];
            kx_FundForms(10, 10, &G, 2, orient ? 1 : 0, i, j, nrm, first, second);
            const double w = 0.25 * (1 + (i > 0 && i < 10)) * (1 + (j > 0 && j < 10));
            const double det = first[1] * first[3] - first[2] * first[2];
            if (std::fabs(det) > kx_TINY * size) {
                const double k = second[1] * second[3] - second[2] * second[2];
                sum += w * k * k / det;
            }
        }
    *difficulty = sum / 100;
    return 1;
}

int kx_EvalExpdSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    const int rc = expdSurf(o, u, v, out);
    if (rc && beingEvaluated(o) && kx_GetObjectError(o) != rc) failWith(o, rc);
    return rc == 0;
}

int kx_ChristoffelSymbols(const s_Array *metric, int i, int j, double out[8]) {
    if (!metric || !out || metric->nDim != 3 || metric->lower[0] != 0 || metric->lower[1] != 0 ||
        metric->lower[2] > 0 || metric->upper[2] < 3 || metric->upper[0] < 1 || metric->upper[1] < 1 || i < 0 ||
        j < 0 || i > metric->upper[0] || j > metric->upper[1])
        return 0;
    return christoffel(metric, i, j, out);
}

} // extern "C"
