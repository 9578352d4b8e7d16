// Flattening of a triangle mesh into the plane z = 0 for cutting from flat
// stock. A least-squares conformal map (two boundary nodes held) gives the
// first layout; as-rigid-as-possible iterations then minimise the strain
// energy: each facet's best rotation onto its flat image alternates with a
// global solve for the node positions that best carry the rotated facets.
// Edge strains (flat length against mesh length) measure what is left: a
// developable piece flattens with strain near zero, a doubly curved one
// cannot.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/mesh.h"

namespace {

struct Vec2 {
    double x = 0, y = 0;
};

// A sparse symmetric-or-not matrix by rows, for the iterative solvers.
struct Sparse {
    int rows = 0, cols = 0;
    std::vector<std::vector<std::pair<int, double>>> r;
    void add(int i, int j, double v) { r[size_t(i)].emplace_back(j, v); }
    void mul(const std::vector<double> &x, std::vector<double> &y) const {
        y.assign(size_t(rows), 0.0);
        for (int i = 0; i < rows; ++i)
            for (const auto &e : r[size_t(i)]) y[size_t(i)] += e.second * x[size_t(e.first)];
    }
    void mulT(const std::vector<double> &x, std::vector<double> &y) const {
        y.assign(size_t(cols), 0.0);
        for (int i = 0; i < rows; ++i)
            for (const auto &e : r[size_t(i)]) y[size_t(e.first)] += e.second * x[size_t(i)];
    }
};

double dot(const std::vector<double> &a, const std::vector<double> &b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// Least squares min |A x - b| by conjugate gradients on the normal
// equations, from the x given.
void cgls(const Sparse &A, const std::vector<double> &b, std::vector<double> &x, int iterations, double tol) {
    std::vector<double> r, s, p, q;
    A.mul(x, q);
    r.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i) r[i] = b[i] - q[i];
    A.mulT(r, s);
    p = s;
    double gamma = dot(s, s);
    const double start = gamma;
    for (int it = 0; it < iterations && gamma > tol * tol * std::max(start, 1e-300); ++it) {
        A.mul(p, q);
        const double qq = dot(q, q);
        if (qq <= 0) break;
        const double alpha = gamma / qq;
        for (size_t i = 0; i < x.size(); ++i) x[i] += alpha * p[i];
        for (size_t i = 0; i < r.size(); ++i) r[i] -= alpha * q[i];
        A.mulT(r, s);
        const double g2 = dot(s, s);
        const double beta = g2 / gamma;
        gamma = g2;
        for (size_t i = 0; i < p.size(); ++i) p[i] = s[i] + beta * p[i];
    }
}

// Conjugate gradients for a symmetric positive definite system.
void cg(const Sparse &A, const std::vector<double> &b, std::vector<double> &x, int iterations, double tol) {
    std::vector<double> r, p, q;
    A.mul(x, q);
    r.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i) r[i] = b[i] - q[i];
    p = r;
    double rr = dot(r, r);
    const double start = std::max(dot(b, b), 1e-300);
    for (int it = 0; it < iterations && rr > tol * tol * start; ++it) {
        A.mul(p, q);
        const double pq = dot(p, q);
        if (pq <= 0) break;
        const double alpha = rr / pq;
        for (size_t i = 0; i < x.size(); ++i) x[i] += alpha * p[i];
        for (size_t i = 0; i < r.size(); ++i) r[i] -= alpha * q[i];
        const double r2 = dot(r, r);
        for (size_t i = 0; i < p.size(); ++i) p[i] = r[i] + (r2 / rr) * p[i];
        rr = r2;
    }
}

struct Mesh {
    int n = 0;
    std::vector<std::array<double, 3>> P;   // nodes, 0-based
    std::vector<std::array<int, 3>> T;      // facets, 0-based nodes
    std::vector<std::array<Vec2, 3>> local; // each facet in its own plane
    std::vector<std::pair<int, int>> edges; // unique, 0-based
    std::vector<double> length;             // of each edge on the mesh
};

bool load(const TriMeshData *m, Mesh &M) {
    M.n = m->nnodes;
    if (M.n < 3 || m->ntris < 1) return false;
    M.P.resize(size_t(M.n));
    for (int k = 1; k <= M.n; ++k)
        for (int c = 0; c < 3; ++c) M.P[size_t(k - 1)][size_t(c)] = kx::A2(&m->xyz, k, c);
    const int32_t *tri = static_cast<const int32_t *>(m->tri.data);
    std::map<std::pair<int, int>, int> seen;
    for (int t = 0; t < m->ntris; ++t) {
        std::array<int, 3> f{tri[3 * t] - 1, tri[3 * t + 1] - 1, tri[3 * t + 2] - 1};
        bool ok = true;
        for (int k : f) ok = ok && k >= 0 && k < M.n;
        if (!ok || f[0] == f[1] || f[1] == f[2] || f[0] == f[2]) continue;
        const auto &a = M.P[size_t(f[0])], &b = M.P[size_t(f[1])], &c = M.P[size_t(f[2])];
        double e1[3], ac[3], nrm[3];
        for (int i = 0; i < 3; ++i) {
            e1[i] = b[size_t(i)] - a[size_t(i)];
            ac[i] = c[size_t(i)] - a[size_t(i)];
        }
        const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        nrm[0] = e1[1] * ac[2] - e1[2] * ac[1];
        nrm[1] = e1[2] * ac[0] - e1[0] * ac[2];
        nrm[2] = e1[0] * ac[1] - e1[1] * ac[0];
        const double ln = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        // A facet whose height is within the rounding of its longest side
        // (three nodes on a line, up to the rounding of their coordinates)
        // has no shape to lay out: it is left out, its sides with it, as
        // one of no area at all. On a piece laid out without strain the
        // flat copy keeps its three nodes on their line well within this,
        // so the readback of the flat copy leaves the same facets out.
        const double l2 = std::sqrt(ac[0] * ac[0] + ac[1] * ac[1] + ac[2] * ac[2]);
        const double l3 = std::hypot(c[0] - b[0], c[1] - b[1], c[2] - b[2]);
        const double lmax = std::max({l1, l2, l3});
        if (l1 <= 0 || !(ln > 1e-9 * lmax * lmax)) continue;
        const double x = (ac[0] * e1[0] + ac[1] * e1[1] + ac[2] * e1[2]) / l1;
        const double y = ln / l1;
        M.T.push_back(f);
        M.local.push_back({Vec2{0, 0}, Vec2{l1, 0}, Vec2{x, y}});
        for (int k = 0; k < 3; ++k) {
            int i = f[size_t(k)], j = f[size_t((k + 1) % 3)];
            if (i > j) std::swap(i, j);
            if (seen.emplace(std::make_pair(i, j), int(M.edges.size())).second) M.edges.emplace_back(i, j);
        }
    }
    if (M.T.empty()) return false;
    for (const auto &e : M.edges) {
        double s = 0;
        for (int c = 0; c < 3; ++c) s += std::pow(M.P[size_t(e.second)][size_t(c)] - M.P[size_t(e.first)][size_t(c)], 2);
        M.length.push_back(std::sqrt(s));
    }
    return true;
}

// The least-squares conformal layout with the two nodes farthest apart
// (among the first node's far ones) held on the x axis.
bool conformal(const Mesh &M, std::vector<Vec2> &U) {
    int a = M.T[0][0], b = a;
    for (int pass = 0; pass < 2; ++pass) {
        double best = -1;
        const int from = pass == 0 ? a : b;
        for (int k = 0; k < M.n; ++k) {
            double s = 0;
            for (int c = 0; c < 3; ++c) s += std::pow(M.P[size_t(k)][size_t(c)] - M.P[size_t(from)][size_t(c)], 2);
            if (s > best) {
                best = s;
                (pass == 0 ? b : a) = k;
            }
        }
    }
    if (a == b) return false;
    double d = 0;
    for (int c = 0; c < 3; ++c) d += std::pow(M.P[size_t(a)][size_t(c)] - M.P[size_t(b)][size_t(c)], 2);
    d = std::sqrt(d);
    // Unknowns: u and v of every node but the two held.
    std::vector<int> index(size_t(M.n), -1);
    int unknowns = 0;
    for (int k = 0; k < M.n; ++k)
        if (k != a && k != b) index[size_t(k)] = unknowns++;
    const Vec2 held[2] = {Vec2{0, 0}, Vec2{d, 0}};
    Sparse A;
    A.rows = int(2 * M.T.size());
    A.cols = 2 * unknowns;
    A.r.resize(size_t(A.rows));
    std::vector<double> rhs(size_t(A.rows), 0.0);
    for (size_t t = 0; t < M.T.size(); ++t) {
        const auto &q = M.local[t];
        const double area2 = q[1].x * q[2].y - q[2].x * q[1].y;
        const double s = 1.0 / std::sqrt(std::max(area2, 1e-300));
        for (int k = 0; k < 3; ++k) {
            const Vec2 &p1 = q[size_t((k + 1) % 3)], &p2 = q[size_t((k + 2) % 3)];
            const double wr = (p2.x - p1.x) * s, wi = (p2.y - p1.y) * s;
            const int node = M.T[t][size_t(k)];
            const int row = int(2 * t);
            if (index[size_t(node)] >= 0) {
                const int j = index[size_t(node)];
                A.add(row, 2 * j, wr);
                A.add(row, 2 * j + 1, -wi);
                A.add(row + 1, 2 * j, wi);
                A.add(row + 1, 2 * j + 1, wr);
            } else {
                const Vec2 &h = held[node == a ? 0 : 1];
                rhs[size_t(row)] -= wr * h.x - wi * h.y;
                rhs[size_t(row) + 1] -= wi * h.x + wr * h.y;
            }
        }
    }
    std::vector<double> x(size_t(A.cols), 0.0);
    cgls(A, rhs, x, std::max(200, 8 * A.cols), 1e-13);
    U.assign(size_t(M.n), Vec2{});
    for (int k = 0; k < M.n; ++k) {
        if (k == a) U[size_t(k)] = held[0];
        else if (k == b) U[size_t(k)] = held[1];
        else U[size_t(k)] = Vec2{x[size_t(2 * index[size_t(k)])], x[size_t(2 * index[size_t(k)] + 1)]};
        if (!std::isfinite(U[size_t(k)].x) || !std::isfinite(U[size_t(k)].y)) return false;
    }
    return true;
}

// As-rigid-as-possible refinement: facet rotations, then the node positions
// that carry the rotated facets best (node 0 of the first facet held).
void rigid(const Mesh &M, std::vector<Vec2> &U, int rounds) {
    const int hold = M.T[0][0];
    std::vector<int> index(size_t(M.n), -1);
    int unknowns = 0;
    std::vector<bool> used(size_t(M.n), false);
    for (const auto &f : M.T)
        for (int k : f) used[size_t(k)] = true;
    for (int k = 0; k < M.n; ++k)
        if (k != hold && used[size_t(k)]) index[size_t(k)] = unknowns++;
    Sparse L;
    L.rows = L.cols = unknowns;
    L.r.resize(size_t(unknowns));
    {
        std::map<std::pair<int, int>, double> w;
        for (const auto &f : M.T)
            for (int k = 0; k < 3; ++k) {
                const int i = f[size_t(k)], j = f[size_t((k + 1) % 3)];
                w[{i, i}] += 1;
                w[{j, j}] += 1;
                w[{i, j}] -= 1;
                w[{j, i}] -= 1;
            }
        for (const auto &e : w) {
            const int i = index[size_t(e.first.first)], j = index[size_t(e.first.second)];
            if (i >= 0 && j >= 0) L.add(i, j, e.second);
        }
    }
    std::vector<double> bx, by, x(static_cast<size_t>(unknowns)), y(static_cast<size_t>(unknowns));
    for (int round = 0; round < rounds; ++round) {
        bx.assign(size_t(unknowns), 0.0);
        by.assign(size_t(unknowns), 0.0);
        for (size_t t = 0; t < M.T.size(); ++t) {
            const auto &f = M.T[t];
            const auto &q = M.local[t];
            double s00 = 0, s01 = 0, s10 = 0, s11 = 0;
            for (int k = 0; k < 3; ++k) {
                const int i = f[size_t(k)], j = f[size_t((k + 1) % 3)];
                const double ux = U[size_t(i)].x - U[size_t(j)].x, uy = U[size_t(i)].y - U[size_t(j)].y;
                const double qx = q[size_t(k)].x - q[size_t((k + 1) % 3)].x,
                             qy = q[size_t(k)].y - q[size_t((k + 1) % 3)].y;
                s00 += ux * qx;
                s01 += ux * qy;
                s10 += uy * qx;
                s11 += uy * qy;
            }
            const double th = std::atan2(s10 - s01, s00 + s11);
            const double c = std::cos(th), s = std::sin(th);
            for (int k = 0; k < 3; ++k) {
                const int i = f[size_t(k)], j = f[size_t((k + 1) % 3)];
                const double qx = q[size_t(k)].x - q[size_t((k + 1) % 3)].x,
                             qy = q[size_t(k)].y - q[size_t((k + 1) % 3)].y;
                const double rx = c * qx - s * qy, ry = s * qx + c * qy;
                if (index[size_t(i)] >= 0) {
                    bx[size_t(index[size_t(i)])] += rx;
                    by[size_t(index[size_t(i)])] += ry;
                }
                if (index[size_t(j)] >= 0) {
                    bx[size_t(index[size_t(j)])] -= rx;
                    by[size_t(index[size_t(j)])] -= ry;
                }
            }
        }
        // The held node's terms move to the right-hand side.
        for (int k = 0; k < M.n; ++k) {
            if (index[size_t(k)] < 0) continue;
            x[size_t(index[size_t(k)])] = U[size_t(k)].x - U[size_t(hold)].x;
            y[size_t(index[size_t(k)])] = U[size_t(k)].y - U[size_t(hold)].y;
        }
        cg(L, bx, x, std::max(200, 4 * unknowns), 1e-12);
        cg(L, by, y, std::max(200, 4 * unknowns), 1e-12);
        const Vec2 h = U[size_t(hold)];
        for (int k = 0; k < M.n; ++k)
            if (index[size_t(k)] >= 0) U[size_t(k)] = Vec2{h.x + x[size_t(index[size_t(k)])], h.y + y[size_t(index[size_t(k)])]};
    }
}

} // namespace

KX_EXTERN_C KXAPI int kx_FlattenTriMeshData(TriMeshData *mesh, s_Array *strain, double *maxAbsStrain,
                                            double *dMax) {
    if (maxAbsStrain) *maxAbsStrain = 0.0;
    if (dMax) *dMax = 0.0;
    if (!mesh) return 1;
    Mesh M;
    if (!load(mesh, M)) return 1;
    std::vector<Vec2> U;
    if (!conformal(M, U)) return 2;
    // The conformal layout's scale is set by the held pair; bring it to the
    // mesh's before the rigid rounds.
    double flatSum = 0, meshSum = 0;
    for (size_t e = 0; e < M.edges.size(); ++e) {
        const Vec2 &a = U[size_t(M.edges[e].first)], &b = U[size_t(M.edges[e].second)];
        flatSum += std::hypot(b.x - a.x, b.y - a.y);
        meshSum += M.length[e];
    }
    if (!(flatSum > 0)) return 2;
    for (Vec2 &u : U) {
        u.x *= meshSum / flatSum;
        u.y *= meshSum / flatSum;
    }
    rigid(M, U, 30);
    const int ne = int(M.edges.size());
    if (strain && kx_Redim(strain, 1, 1, ne) != 0) return 3;
    double worst = 0, worstChange = 0;
    for (int e = 0; e < ne; ++e) {
        const Vec2 &a = U[size_t(M.edges[size_t(e)].first)], &b = U[size_t(M.edges[size_t(e)].second)];
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return 2;
        const double flat = std::hypot(b.x - a.x, b.y - a.y);
        const double L = M.length[size_t(e)];
        const double s = L > 0 ? (flat - L) / L : 0.0;
        if (strain) {
            double v = s;
            kx_SetArray(strain, e + 1, v);
        }
        worst = std::max(worst, std::fabs(s));
        worstChange = std::max(worstChange, std::fabs(flat - L));
    }
    for (int k = 1; k <= mesh->nnodes; ++k) {
        kx::A2(&mesh->xyz, k, 0) = U[size_t(k - 1)].x;
        kx::A2(&mesh->xyz, k, 1) = U[size_t(k - 1)].y;
        kx::A2(&mesh->xyz, k, 2) = 0.0;
    }
    if (maxAbsStrain) *maxAbsStrain = worst;
    if (dMax) *dMax = worstChange;
    return 0;
}

KX_EXTERN_C KXAPI double kx_FlatteningRMSStrain(const TriMeshData *flat, const s_Array *strain, double *weight) {
    if (weight) *weight = 0.0;
    if (!flat || !strain || kx_NDims(strain) != 1) return 0.0;
    // Edge lengths of the flat layout give each strain its weight (the
    // mesh length is the flat one over 1 + strain).
    Mesh M;
    if (!load(flat, M) || int(M.edges.size()) != kx_UBound(strain, 1)) return 0.0;
    double s2 = 0, sl = 0;
    for (size_t e = 0; e < M.edges.size(); ++e) {
        double s = 0.0;
        kx_GetArray(strain, int(e) + 1, &s);
        const double L = M.length[e] / (1.0 + s);
        s2 += L * s * s;
        sl += L;
    }
    // The weight: the piece's area, so that its square root scales the
    // strain to a length.
    double area = 0;
    for (const auto &q : M.local) area += 0.5 * (q[1].x * q[2].y - q[2].x * q[1].y);
    if (weight) *weight = area;
    return sl > 0 ? std::sqrt(s2 / sl) : 0.0;
}
