// Evaluation speed of the NURBS library beside two outside geometry
// libraries and a textbook evaluator, all on the same shapes and parameters
// in one run:
//   - a bicubic 20 x 20 B-spline surface (polynomial, and rational with
//     varied weights) on a 1000 x 1000 grid and at 2^18 scattered (u, v)
//     pairs, points with derivatives of order 0, 1 and 2;
//   - a cubic curve of 50 control points at 10^6 scattered parameters,
//     points and first derivatives.
// Peers: OpenCASCADE (Geom_BSplineCurve/Surface, and GeomAdaptor with its
// span cache), SISL (s1506 on grids, s1421 at surface points, s1221 at curve
// points) and a textbook evaluator (Piegl and Tiller's basis and derivative
// algorithms, de Boor's triangle for curve points). Every row reports
// "per_point", the time per evaluated point; rows are named
// <shape>/<points>/<kind>/<evaluator> so that a row and its peers sort
// together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/nurbs.h"

#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

extern "C" {
#include <sisl.h>
}

namespace {

// Builds a surface and a curve once for each weight kind, then times several evaluators on them.
// The kernel generates the knots, and the constructors read them back and convert the same control
// data for OpenCASCADE, SISL and the textbook code, so the rows differ in evaluator and not in
// input. A benchmark takes its shape from range(0) and its derivative order from range(1),
// prepares parameters and result buffers before the timed loop, and finishes with perPoint. The
// shapes and random parameters are function-local statics shared by the rows of a run. main has to
// register the rows before it runs them.
constexpr int kNet = 20;
// Points per direction, so one grid iteration evaluates 1000 * 1000 = 10^6 points.
constexpr int kGrid = 1000;
constexpr int kScattered = 1 << 18;
constexpr int kCurvePts = 50;
constexpr int kCurveParams = 1000000;

// Values a surface evaluator returns for derivative order 0, 1, 2: the
// inline textbook rows add them all, so that none of their work is dropped
// as unused.
constexpr int kOutputs[3] = {3, 9, 18};

// Turns the work of one iteration into a time per point. The library multiplies points by the
// iteration count and divides by the elapsed time, and kInvert flips that rate: 10^6 points in an
// iteration of 50 ms are 2 * 10^7 per second, reported as 50 ns.
void perPoint(benchmark::State &state, double points) {
    state.counters["per_point"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// ---- The shapes, once, in every library's form ------------------------------

double weightOf(int i, int j) { return 1.0 + 0.25 * std::sin(i * 0.7 + j * 0.3); }

// The test surface in four forms: the kernel's, the plain arrays of the textbook code,
// OpenCASCADE's and SISL's. net keeps the weight first and the coordinates not multiplied by it,
// so whoever needs homogeneous points does that product itself. One knot vector serves both
// directions.
struct SurfaceData {
    bool rational;
    NURBSurface kx;
    std::vector<double> knots; // clamped uniform, kNet + 4 values
    Handle(Geom_BSplineSurface) occ;
    SISLSurf *sisl = nullptr;
    std::vector<double> net; // [i][j][w, x, y, z], 0-based

    // Fills the kernel surface first, because the knots of the other forms are read back from it.
    // The order of the steps matters: kx_KNOTS, then knots, then the OpenCASCADE and SISL objects
    // made from knots and net.
    explicit SurfaceData(bool rat) : rational(rat) {
        kx_InitializeNURBSurface(&kx);
        kx.uOrder = kx.vOrder = 4;
        kx.nvu = kx.nvv = kNet;
        // Order plus control points gives 4 + 20 = 24 knots, indexed from 1 as the kernel
        // accessors are used here.
        kx_Redim(&kx.uKnots, 1, 1, 4 + kNet);
        kx_Redim(&kx.vKnots, 1, 1, 4 + kNet);
        kx_KNOTS(4, kNet, &kx.uKnots);
        kx_KNOTS(4, kNet, &kx.vKnots);
        // The last index runs from 0 to 3: entry 0 is the weight, 1 to 3 are x, y and z.
        kx_Redim(&kx.ctrlNet, 3, 1, kNet, 1, kNet, 0, 3);
        net.resize(size_t(kNet) * kNet * 4);
        for (int i = 1; i <= kNet; ++i)
            for (int j = 1; j <= kNet; ++j) {
                // The weights stay between 0.75 and 1.25, so the rational surface has a positive
                // denominator throughout. x and y are simply the indices, and z makes the sheet
                // wavy.
                const double p[4] = {rational ? weightOf(i, j) : 1.0, double(i), double(j),
                                     std::sin(i * 0.4) * std::cos(j * 0.3)};
                for (int c = 0; c < 4; ++c) {
                    kx::A3(&kx.ctrlNet, i, j, c) = p[c];
                    // Shifts the 1-based indices to a flat 0-based place: i = 2, j = 3, c = 1
                    // lands at (1 * 20 + 2) * 4 + 1 = 89 and holds x = 2.
                    net[(size_t(i - 1) * kNet + size_t(j - 1)) * 4 + size_t(c)] = p[c];
                }
            }
        // The flag has to agree with the weights stored above, which are all 1.0 in the polynomial
        // case.
        kx.unif_wts = rational ? 0 : 1;
        kx.unif_knots = 1;
        for (int i = 1; i <= kNet + 4; ++i)
            knots.push_back(kx::A1(&kx.uKnots, i));

        // OpenCASCADE: distinct knots with multiplicities.
        std::vector<double> kv;
        std::vector<int> km;
        for (double t : knots) {
            // Equality is exact, so repeated knots must be bit for bit the same to be counted
            // together. The 24 clamped values become 18 distinct ones with multiplicities 4, then
            // sixteen times 1, then 4; their sum, 24, is poles + degree + 1 as OpenCASCADE
            // demands.
            if (!kv.empty() && kv.back() == t)
                ++km.back();
            else {
                kv.push_back(t);
                km.push_back(1);
            }
        }
        TColStd_Array1OfReal K(1, int(kv.size()));
        TColStd_Array1OfInteger M(1, int(km.size()));
        for (size_t q = 0; q < kv.size(); ++q) {
            K(int(q) + 1) = kv[q];
            M(int(q) + 1) = km[q];
        }
        TColgp_Array2OfPnt P(1, kNet, 1, kNet);
        TColStd_Array2OfReal W(1, kNet, 1, kNet);
        for (int i = 1; i <= kNet; ++i)
            for (int j = 1; j <= kNet; ++j) {
                const double *p = &net[(size_t(i - 1) * kNet + size_t(j - 1)) * 4];
                P(i, j) = gp_Pnt(p[1], p[2], p[3]);
                W(i, j) = p[0];
            }
        // OpenCASCADE takes the degree, 3, where the kernel and SISL take the order, 4. It wants
        // plain poles with separate weights; the constructor without weights makes a truly
        // polynomial surface.
        if (rational)
            occ = new Geom_BSplineSurface(P, W, K, K, M, M, 3, 3);
        else
            occ = new Geom_BSplineSurface(P, K, K, M, M, 3, 3);

        // SISL: u index fastest; a rational surface takes homogeneous points.
        const int dimc = rational ? 4 : 3;
        std::vector<double> coef(size_t(kNet) * kNet * size_t(dimc));
        for (int j = 0; j < kNet; ++j)
            for (int i = 0; i < kNet; ++i) {
                // net has j running fastest and SISL wants i fastest, so this copy also
                // transposes: the point i = 1, j = 2 moves from place 22 to place 41.
                const double *p = &net[(size_t(i) * kNet + size_t(j)) * 4];
                double *q = &coef[(size_t(j) * kNet + size_t(i)) * size_t(dimc)];
                if (rational) {
                    q[0] = p[0] * p[1];
                    q[1] = p[0] * p[2];
                    q[2] = p[0] * p[3];
                    q[3] = p[0];
                } else {
                    q[0] = p[1];
                    q[1] = p[2];
                    q[2] = p[3];
                }
            }
        // Kind 2 is a rational B-spline and 1 a polynomial one; the dimension stays 3 for both, as
        // the weight is not counted in it. The final 1 makes SISL copy the arrays, which it must,
        // since coef dies with this constructor.
        sisl = newSurf(kNet, kNet, 4, 4, knots.data(), knots.data(), coef.data(), rational ? 2 : 1, 3, 1);
    }
    // Releases the kernel and SISL forms by hand. The OpenCASCADE handle counts its references and
    // lets go of its surface by itself.
    ~SurfaceData() {
        kx_DeallocateNURBSurface(&kx);
        if (sisl) freeSurf(sisl);
    }
};

// The curve counterpart of SurfaceData, with weights kept apart from the points in w. Here too pts
// holds plain coordinates, and the SISL copy and textbookCurve multiply by the weight themselves.
struct CurveData {
    bool rational;
    NURBCurve kx;
    std::vector<double> knots, pts, w; // pts [j][x, y, z]
    Handle(Geom_BSplineCurve) occ;
    SISLCurve *sisl = nullptr;

    // No knots are computed here: they are read back from kx after kx_InitNURBCurve, so that call
    // has to leave a full knot vector of 4 + 50 = 54 values behind.
    explicit CurveData(bool rat) : rational(rat) {
        kx_InitializeNURBCurve(&kx);
        kx_InitNURBCurve(&kx, 4, kCurvePts, 3);
        for (int j = 1; j <= kCurvePts; ++j) {
            const double p[3] = {double(j), std::sin(j * 0.37) * 3.0, std::cos(j * 0.21) * 2.0};
            for (int c = 0; c < 3; ++c) {
                kx::A2(&kx.ctrlPts, j, c + 1) = p[c];
                pts.push_back(p[c]);
            }
            const double wj = rational ? weightOf(j, 1) : 1.0;
            kx::A1(&kx.weights, j) = wj;
            w.push_back(wj);
        }
        kx.unif_wts = rational ? 0 : 1;
        for (int i = 1; i <= kCurvePts + 4; ++i)
            knots.push_back(kx::A1(&kx.knots, i));
        std::vector<double> kv;
        std::vector<int> km;
        for (double t : knots) {
            // Same exact grouping as for the surface: 54 clamped knots give 48 distinct values,
            // the two end ones with multiplicity 4.
            if (!kv.empty() && kv.back() == t)
                ++km.back();
            else {
                kv.push_back(t);
                km.push_back(1);
            }
        }
        TColStd_Array1OfReal K(1, int(kv.size()));
        TColStd_Array1OfInteger M(1, int(km.size()));
        for (size_t q = 0; q < kv.size(); ++q) {
            K(int(q) + 1) = kv[q];
            M(int(q) + 1) = km[q];
        }
        TColgp_Array1OfPnt P(1, kCurvePts);
        TColStd_Array1OfReal W(1, kCurvePts);
        for (int j = 0; j < kCurvePts; ++j) {
            P(j + 1) = gp_Pnt(pts[size_t(3 * j)], pts[size_t(3 * j + 1)], pts[size_t(3 * j + 2)]);
            W(j + 1) = w[size_t(j)];
        }
        if (rational)
            occ = new Geom_BSplineCurve(P, W, K, M, 3);
        else
            occ = new Geom_BSplineCurve(P, K, M, 3);
        const int dimc = rational ? 4 : 3;
        std::vector<double> coef;
        for (int j = 0; j < kCurvePts; ++j) {
            const double wj = rational ? w[size_t(j)] : 1.0;
            for (int c = 0; c < 3; ++c)
                coef.push_back(wj * pts[size_t(3 * j + c)]);
            if (dimc == 4) coef.push_back(wj);
        }
        sisl = newCurve(kCurvePts, 4, knots.data(), coef.data(), rational ? 2 : 1, 3, 1);
    }
    ~CurveData() {
        kx_DeallocateNURBCurve(&kx);
        if (sisl) freeCurve(sisl);
    }
};

// The first call builds both surfaces, whichever is asked for, and they live until the process
// ends. The benchmarks call it before their timed loop, so construction is not measured.
SurfaceData &surface(bool rational) {
    static SurfaceData poly(false), rat(true);
    return rational ? rat : poly;
}

CurveData &curve(bool rational) {
    static CurveData poly(false), rat(true);
    return rational ? rat : poly;
}

// Returns n reproducible values from [0, 1), made on the first request for a given seed and length
// and reused afterwards, so that peers see the same points in the same order. The evaluators take
// them as they are, which presumes knots that run from 0 to 1.
const std::vector<double> &randomParams(int n, unsigned seed) {
    // Callers hold the reference for U while the one for V is being added. A deque keeps
    // references to its elements valid when it grows at the end; a vector would move the pairs and
    // leave the first reference dangling.
    static std::deque<std::pair<unsigned, std::vector<double>>> cache; // stable references
    for (auto &e : cache)
        if (e.first == seed && int(e.second.size()) == n) return e.second;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v)
        x = uni(rng);
    cache.emplace_back(seed, std::move(v));
    return cache.back().second;
}
const std::vector<double> &scatteredU() { return randomParams(kScattered, 12345); }
// The seed must differ from the one for U: with equal seeds and lengths both calls would return
// the same cached list, and the points would all lie on the diagonal u = v.
const std::vector<double> &scatteredV() { return randomParams(kScattered, 54321); }
const std::vector<double> &curveParams() { return randomParams(kCurveParams, 777); }

// Evenly spaced parameters with both ends included: dividing by 999 makes the last one 999 / 999 =
// 1.0 exactly, so the grid rows also exercise the closed end of the knot range.
std::vector<double> gridParams() {
    std::vector<double> g(kGrid);
    for (int i = 0; i < kGrid; ++i)
        g[size_t(i)] = i / double(kGrid - 1);
    return g;
}

// Owned kernel array.
struct KArr {
    // Handed around by reference: a memberwise copy would share the data pointer, and both
    // destructors would then act on it.
    s_Array a;
    KArr() { kx_InitializeArray(&a, kx_ARRAY_REAL); }
    ~KArr() { kx_Redim(&a, 0); }
};

// Gives the array bounds 0 to size - 1 and copies straight into its storage, which holds doubles
// because KArr is set up as kx_ARRAY_REAL.
void fill(KArr &a, const std::vector<double> &v) {
    kx_Redim(&a.a, 1, 0, int(v.size()) - 1);
    std::copy(v.begin(), v.end(), static_cast<double *>(a.a.data));
}

// ---- Textbook evaluator -------------------------------------------------------

// Piegl and Tiller: span by binary search (A2.1), basis functions and
// derivatives by the ndu table (A2.3).
struct Textbook {
    // Held by reference, so the knot vector must outlive the evaluator; the benchmarks pass the
    // one of a static shape. n is the number of control points, not the last index, and p is the
    // degree, which the fixed arrays in ders limit to 3.
    const std::vector<double> &U;
    int n, p;
    // Finds the index i of a nonempty knot interval with U[i] <= x < U[i + 1]. With knots 3 to 20
    // evenly spaced over 0 to 1 and x = 0.1, the middle goes 11, 7, 5, 4 and stops at 4, since
    // 1/17 <= 0.1 < 2/17.
    int span(double x) const {
        // The upper end belongs to no half-open interval, so it is given to the last nonempty one.
        // Without this, x = 1.0 from the grid would keep the search below from ending. The next
        // test clamps the lower end in the same way.
        if (x >= U[size_t(n)]) return n - 1;
        if (x <= U[size_t(p)]) return p;
        int lo = p, hi = n, mid = (lo + hi) / 2;
        while (x < U[size_t(mid)] || x >= U[size_t(mid) + 1]) {
            if (x < U[size_t(mid)])
                hi = mid;
            else
                lo = mid;
            mid = (lo + hi) / 2;
        }
        return mid;
    }
    // ders[k][j], k = 0..d, j = 0..p.
    void ders(int i, double u, int d, double out[3][4]) const {
        // ndu serves two purposes: on and above the diagonal, column j holds the basis values of
        // degree j; below it, row j holds the knot differences they were divided by, which the
        // derivatives need again.
        double ndu[4][4], a[2][4], left[4], right[4];
        ndu[0][0] = 1.0;
        for (int j = 1; j <= p; ++j) {
            left[j] = u - U[size_t(i + 1 - j)];
            right[j] = U[size_t(i + j)] - u;
            double saved = 0.0;
            for (int r = 0; r < j; ++r) {
                // This difference covers the whole interval i, so it is positive. For degree 1, a
                // quarter of the way into an interval of width h, it is h, and the two functions
                // become 0.75 and 0.25.
                ndu[j][r] = right[r + 1] + left[j - r];
                const double temp = ndu[r][j - 1] / ndu[j][r];
                ndu[r][j] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            ndu[j][j] = saved;
        }
        for (int j = 0; j <= p; ++j)
            out[0][j] = ndu[j][p];
        for (int r = 0; r <= p; ++r) {
            // The two rows of a hold the coefficients of the previous and the current derivative
            // order and change roles after each order, so two rows suffice for any d.
            int s1 = 0, s2 = 1;
            a[0][0] = 1.0;
            for (int k = 1; k <= d; ++k) {
                double dv = 0.0;
                const int rk = r - k, pk = p - k;
                if (r >= k) {
                    a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                    dv = a[s2][0] * ndu[rk][pk];
                }
                // The bounds j1 and j2 keep rk + j within 0 to pk, the functions that exist at the
                // lower degree. For p = 3, r = 0, k = 2 they are 2 and 1, so the loop is skipped
                // and the last term alone contributes.
                const int j1 = rk >= -1 ? 1 : -rk;
                const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
                for (int j = j1; j <= j2; ++j) {
                    a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                    dv += a[s2][j] * ndu[rk + j][pk];
                }
                if (r <= pk) {
                    a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                    dv += a[s2][k] * ndu[r][pk];
                }
                out[k][r] = dv;
                std::swap(s1, s2);
            }
        }
        // The factor p! / (p - k)! left out above: for a cubic, 3 for the first derivatives and 3
        // * 2 = 6 for the second.
        int r = p;
        for (int k = 1; k <= d; ++k) {
            for (int j = 0; j <= p; ++j)
                out[k][j] *= r;
            r *= p - k;
        }
    }
};

// Surface point with derivatives (A3.6 on homogeneous points, then A4.4's
// quotient rule). out: 6 kinds x 3.
void textbookSurface(const SurfaceData &S, const Textbook &T, double u, double v, int d, double *out) {
    // One evaluator T serves both directions, which holds because u and v share knots and degree.
    // The result is laid out as point, Su, Sv, Suu, Suv, Svv.
    const int su = T.span(u), sv = T.span(v);
    double Nu[3][4], Nv[3][4];
    T.ders(su, u, d, Nu);
    T.ders(sv, v, d, Nv);
    // A[k][l] is the homogeneous derivative, k times in u and l times in v, with the weight at
    // index 0. Entries with k + l > d stay zero and are not read.
    double A[3][3][4] = {};
    for (int k = 0; k <= d; ++k) {
        double temp[4][4] = {};
        for (int s = 0; s <= 3; ++s)
            for (int r = 0; r <= 3; ++r) {
                // su - 3 and sv - 3 are the first of the four control points per direction that
                // act on this patch. Summing over u first leaves four points in temp, which are
                // then combined for each v order.
                const double *q = &S.net[(size_t(su - 3 + r) * kNet + size_t(sv - 3 + s)) * 4];
                for (int c = 1; c < 4; ++c)
                    temp[s][c] += Nu[k][r] * q[0] * q[c];
                temp[s][0] += Nu[k][r] * q[0];
            }
        for (int l = 0; l + k <= d; ++l)
            for (int s = 0; s <= 3; ++s)
                for (int c = 0; c < 4; ++c)
                    A[k][l][c] += Nv[l][s] * temp[s][c];
    }
    // Positive, being a weighted mean of weights of at least 0.75. Polynomial surfaces take the
    // same route with W about 1, so their textbook rows do rational work as well.
    const double W = A[0][0][0];
    double P[3];
    for (int c = 0; c < 3; ++c)
        P[c] = out[c] = A[0][0][c + 1] / W;
    // The entries of out beyond this order stay unwritten; callers read just the first kOutputs[d]
    // of them.
    if (d == 0) return;
    double Su[3], Sv[3];
    for (int c = 0; c < 3; ++c) {
        // Solves the product rule A_u = w_u * P + w * S_u for S_u. With w = 2, w_u = 1, P = 5 and
        // A_u = 8 that is (8 - 5) / 2 = 1.5.
        Su[c] = out[3 + c] = (A[1][0][c + 1] - A[1][0][0] * P[c]) / W;
        Sv[c] = out[6 + c] = (A[0][1][c + 1] - A[0][1][0] * P[c]) / W;
    }
    if (d == 1) return;
    for (int c = 0; c < 3; ++c) {
        // The second derivatives reuse P, Su and Sv, so they have to come after them. The factor 2
        // is the product rule's for a repeated direction; the mixed derivative has two separate
        // cross terms instead.
        out[9 + c] = (A[2][0][c + 1] - 2 * A[1][0][0] * Su[c] - A[2][0][0] * P[c]) / W;
        out[12 + c] = (A[1][1][c + 1] - A[1][0][0] * Sv[c] - A[0][1][0] * Su[c] - A[1][1][0] * P[c]) / W;
        out[15 + c] = (A[0][2][c + 1] - 2 * A[0][1][0] * Sv[c] - A[0][2][0] * P[c]) / W;
    }
}

// Curve point by de Boor's triangle on homogeneous points; with d = 1 the
// derivative from the last two points of the triangle.
void textbookCurve(const CurveData &C, const Textbook &T, double x, int d, double *out) {
    // Starts from the four control points l - 3 to l that act on interval l. Unlike in
    // textbookSurface, the weight sits last, at index 3.
    const int l = T.span(x), p = 3;
    double D[4][4];
    for (int j = 0; j <= p; ++j) {
        const int q = l - p + j;
        const double w = C.w[size_t(q)];
        for (int c = 0; c < 3; ++c)
            D[j][c] = w * C.pts[size_t(3 * q + c)];
        D[j][3] = w;
    }
    double d0[4] = {}, d1[4] = {};
    for (int r = 1; r <= p; ++r) {
        // Must run before the last level overwrites D[p]. It is done for d = 0 too, where the
        // copies go unused.
        if (r == p)
            // The two points of the level before the last give the derivative.
            for (int c = 0; c < 4; ++c) {
                d0[c] = D[p - 1][c];
                d1[c] = D[p][c];
            }
        // Runs downwards because D[j] needs D[j - 1] from the previous level; going upwards would
        // read a value already replaced.
        for (int j = p; j >= r; --j) {
            const int i = l - p + j;
            const double a = (x - C.knots[size_t(i)]) / (C.knots[size_t(i + p + 1 - r)] - C.knots[size_t(i)]);
            for (int c = 0; c < 4; ++c)
                D[j][c] = (1 - a) * D[j - 1][c] + a * D[j][c];
        }
    }
    const double W = D[p][3];
    for (int c = 0; c < 3; ++c)
        out[c] = D[p][c] / W;
    if (d == 0) return;
    // Width of the interval span chose, nonempty and hence not zero. Degree times the difference
    // of the saved points over h is the homogeneous derivative, and the quotient rule below then
    // takes out the weight's part, using the point already in out.
    const double h = C.knots[size_t(l + 1)] - C.knots[size_t(l)];
    const double dw = p * (d1[3] - d0[3]) / h;
    for (int c = 0; c < 3; ++c)
        out[3 + c] = (p * (d1[c] - d0[c]) / h - dw * out[c]) / W;
}

// ---- Surface on a grid --------------------------------------------------------

void SurfGrid_Kernel(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    KArr u, v, res;
    fill(u, gridParams());
    fill(v, gridParams());
    // Order 0 has no index for the kind of derivative, so its result has one dimension less.
    // Otherwise that index runs over 3 kinds for d = 1 and 6 for d = 2, the latter being 18 * 10^6
    // doubles.
    if (d == 0)
        kx_Redim(&res.a, 3, 0, kGrid - 1, 0, kGrid - 1, 1, 3);
    else
        kx_Redim(&res.a, 4, 0, kGrid - 1, 0, kGrid - 1, 0, d == 2 ? 5 : 2, 1, 3);
    for (auto _ : state) {
        const int rc = kx_NURBSurfEval(&S.kx, &u.a, &v.a, d, &res.a, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
        // Makes the compiler treat the result array as read, so its stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    perPoint(state, double(kGrid) * kGrid);
}

void SurfGrid_SISL_s1506(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    // Not const, because SISL takes its parameter arrays through non-const pointers.
    std::vector<double> g = gridParams();
    // Point and partial derivatives up to order d: 1, 3 or 6 for d = 0, 1, 2. The normals get
    // their own buffer, as s1506 delivers them too.
    const size_t kinds = size_t((d + 1) * (d + 2) / 2);
    std::vector<double> der(size_t(kGrid) * kGrid * kinds * 3), nrm(size_t(kGrid) * kGrid * 3);
    for (auto _ : state) {
        int stat = 0;
        s1506(S.sisl, d, kGrid, g.data(), kGrid, g.data(), der.data(), nrm.data(), &stat);
        benchmark::DoNotOptimize(stat);
        benchmark::ClobberMemory();
    }
    perPoint(state, double(kGrid) * kGrid);
}

void SurfGrid_OCCT_GeomAdaptor(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const std::vector<double> g = gridParams();
    // Made once outside the timing, so its span cache carries over between points. With v
    // innermost, about 59 successive points fall into one of the 17 knot intervals.
    GeomAdaptor_Surface A(S.occ);
    double sum = 0;
    for (auto _ : state) {
        for (double x : g)
            for (double y : g) {
                gp_Pnt P;
                // Default vectors are zero, so the sum below may add Du and Duu at an order that
                // does not compute them. OpenCASCADE's D2 returns Dvv before Duv.
                gp_Vec Du, Dv, Duu, Dvv, Duv;
                if (d == 0)
                    A.D0(x, y, P);
                else if (d == 1)
                    A.D1(x, y, P, Du, Dv);
                else
                    A.D2(x, y, P, Du, Dv, Duu, Dvv, Duv);
                sum += P.Z() + Du.X() + Duu.X();
            }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, double(kGrid) * kGrid);
}

void SurfGrid_Textbook(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const std::vector<double> g = gridParams();
    const Textbook T{S.knots, kNet, 3};
    double sum = 0;
    for (auto _ : state) {
        for (double x : g)
            for (double y : g) {
                double out[18];
                textbookSurface(S, T, x, y, d, out);
                for (int q = 0; q < kOutputs[d]; ++q)
                    sum += out[q]; // every result used
            }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, double(kGrid) * kGrid);
}

// ---- Surface at scattered points ---------------------------------------------

// One kernel call per point, as a caller with a single (u, v) makes it.
void SurfScattered_KernelPerCall(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pu = scatteredU(), &pv = scatteredV();
    KArr u, v, res;
    // One-element arrays, dimensioned once and overwritten for each point, so the row measures the
    // call itself and not the allocation of its arguments.
    kx_Redim(&u.a, 1, 1, 1);
    kx_Redim(&v.a, 1, 1, 1);
    if (d == 0)
        kx_Redim(&res.a, 3, 1, 1, 1, 1, 1, 3);
    else
        kx_Redim(&res.a, 4, 1, 1, 1, 1, 0, d == 2 ? 5 : 2, 1, 3);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            kx::A1(&u.a, 1) = pu[size_t(i)];
            kx::A1(&v.a, 1) = pv[size_t(i)];
            kx_NURBSurfEval(&S.kx, &u.a, &v.a, d, &res.a, nullptr, nullptr);
            sum += static_cast<double *>(res.a.data)[2];
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
}

// The list path: all pairs in one call.
void SurfScattered_KernelList(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    KArr u, v, res;
    fill(u, scatteredU());
    fill(v, scatteredV());
    if (d == 0)
        kx_Redim(&res.a, 2, 0, kScattered - 1, 1, 3);
    else
        kx_Redim(&res.a, 3, 0, kScattered - 1, 0, d == 2 ? 5 : 2, 1, 3);
    for (auto _ : state) {
        // Pairs u[i] with v[i]. The grid call would combine each u with each v, 2^36 points for
        // these lists.
        const int rc = kx_NURBSurfEvalPoints(&S.kx, &u.a, &v.a, d, &res.a, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    perPoint(state, kScattered);
}

void SurfScattered_OCCT_Geom(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pu = scatteredU(), &pv = scatteredV();
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            gp_Pnt P;
            gp_Vec Du, Dv, Duu, Dvv, Duv;
            if (d == 0)
                S.occ->D0(pu[size_t(i)], pv[size_t(i)], P);
            else if (d == 1)
                S.occ->D1(pu[size_t(i)], pv[size_t(i)], P, Du, Dv);
            else
                S.occ->D2(pu[size_t(i)], pv[size_t(i)], P, Du, Dv, Duu, Dvv, Duv);
            sum += P.Z() + Du.X() + Duu.X();
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
}

void SurfScattered_OCCT_GeomAdaptor(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pu = scatteredU(), &pv = scatteredV();
    // The cache helps less here than on the grid, since successive random points seldom share a
    // knot interval in both directions.
    GeomAdaptor_Surface A(S.occ);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            gp_Pnt P;
            gp_Vec Du, Dv, Duu, Dvv, Duv;
            if (d == 0)
                A.D0(pu[size_t(i)], pv[size_t(i)], P);
            else if (d == 1)
                A.D1(pu[size_t(i)], pv[size_t(i)], P, Du, Dv);
            else
                A.D2(pu[size_t(i)], pv[size_t(i)], P, Du, Dv, Duu, Dvv, Duv);
            sum += P.Z() + Du.X() + Duu.X();
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
}

void SurfScattered_SISL_s1421(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pu = scatteredU(), &pv = scatteredV();
    double sum = 0;
    // Kept across calls: SISL takes them as its first guess at the knot intervals and writes back
    // the ones it found.
    int left1 = 0, left2 = 0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            double par[2] = {pu[size_t(i)], pv[size_t(i)]}, der[18], nrm[3];
            int stat = 0;
            s1421(S.sisl, d, par, &left1, &left2, der, nrm, &stat);
            sum += der[2];
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
}

void SurfScattered_Textbook(benchmark::State &state) {
    SurfaceData &S = surface(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pu = scatteredU(), &pv = scatteredV();
    const Textbook T{S.knots, kNet, 3};
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            double out[18];
            textbookSurface(S, T, pu[size_t(i)], pv[size_t(i)], d, out);
            for (int q = 0; q < kOutputs[d]; ++q)
                sum += out[q]; // every result used
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
}

// ---- Curve at scattered parameters ----------------------------------------

void Curve_KernelList(benchmark::State &state) {
    CurveData &C = curve(state.range(0) != 0);
    const int d = int(state.range(1));
    KArr par, res;
    fill(par, curveParams());
    // The derivative index is present for d = 0 as well, running from 0 to 0, unlike in the
    // surface calls, which drop it.
    kx_Redim(&res.a, 3, 0, kCurveParams - 1, 0, d, 1, 3);
    for (auto _ : state) {
        const int rc = kx_NURBCurveEval(&C.kx, &par.a, d, &res.a, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    perPoint(state, kCurveParams);
}

// One call per parameter, as snakes, magnets and projections make them.
void Curve_KernelPerCall(benchmark::State &state) {
    CurveData &C = curve(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pt = curveParams();
    KArr par, res;
    kx_Redim(&par.a, 1, 1, 1);
    kx_Redim(&res.a, 3, 1, 1, 0, d, 1, 3);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCurveParams; ++i) {
            kx::A1(&par.a, 1) = pt[size_t(i)];
            kx_NURBCurveEval(&C.kx, &par.a, d, &res.a, nullptr);
            // Reads the first coordinate of the highest order asked for, with the coordinate index
            // taken as the fastest: entry 0 for d = 0, entry 3 for d = 1.
            sum += static_cast<double *>(res.a.data)[d * 3];
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kCurveParams);
}

void Curve_OCCT_Geom(benchmark::State &state) {
    CurveData &C = curve(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pt = curveParams();
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCurveParams; ++i) {
            gp_Pnt P;
            gp_Vec V;
            if (d == 0)
                C.occ->D0(pt[size_t(i)], P);
            else
                C.occ->D1(pt[size_t(i)], P, V);
            sum += P.X() + V.X();
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kCurveParams);
}

void Curve_OCCT_GeomAdaptor(benchmark::State &state) {
    CurveData &C = curve(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pt = curveParams();
    GeomAdaptor_Curve A(C.occ);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCurveParams; ++i) {
            gp_Pnt P;
            gp_Vec V;
            if (d == 0)
                A.D0(pt[size_t(i)], P);
            else
                A.D1(pt[size_t(i)], P, V);
            sum += P.X() + V.X();
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kCurveParams);
}

void Curve_SISL_s1221(benchmark::State &state) {
    CurveData &C = curve(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pt = curveParams();
    double sum = 0;
    int left = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCurveParams; ++i) {
            // Room for a point and one derivative, two vectors of three.
            double der[6];
            int stat = 0;
            s1221(C.sisl, d, pt[size_t(i)], &left, der, &stat);
            sum += der[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kCurveParams);
}

void Curve_Textbook(benchmark::State &state) {
    CurveData &C = curve(state.range(0) != 0);
    const int d = int(state.range(1));
    const auto &pt = curveParams();
    const Textbook T{C.knots, kCurvePts, 3};
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCurveParams; ++i) {
            double out[6];
            textbookCurve(C, T, pt[size_t(i)], d, out);
            for (int q = 0; q < 3 * (d + 1); ++q)
                sum += out[q]; // every result used
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kCurveParams);
}

// Registers fn for every (rational, derivative order) pair under
// <group>/<rat|poly>/D<d>/<name>, so that peers sort together.
void registerAll(const char *group, const char *name, void (*fn)(benchmark::State &), int maxD) {
    // With maxD = 2 this makes six rows, such as SurfGrid/rational/D2/kernel. The pair given to
    // Args comes back in the benchmark as range(0) and range(1), in that order, so it has to stay
    // in step with the name.
    for (int rat = 0; rat <= 1; ++rat)
        for (int d = 0; d <= maxD; ++d) {
            const std::string n =
                std::string(group) + (rat ? "/rational" : "/poly") + "/D" + std::to_string(d) + "/" + name;
            benchmark::RegisterBenchmark(n.c_str(), fn)
                ->Args({rat, d})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
        }
}

} // namespace

int main(int argc, char **argv) {
    // Order 2 is the limit for surfaces: kOutputs, the 18-value buffers and the arrays in ders end
    // there.
    registerAll("SurfGrid", "kernel", SurfGrid_Kernel, 2);
    registerAll("SurfGrid", "sisl_s1506", SurfGrid_SISL_s1506, 2);
    registerAll("SurfGrid", "occt_adaptor", SurfGrid_OCCT_GeomAdaptor, 2);
    registerAll("SurfGrid", "textbook", SurfGrid_Textbook, 2);
    registerAll("SurfScattered", "kernel_list", SurfScattered_KernelList, 2);
    registerAll("SurfScattered", "kernel_per_call", SurfScattered_KernelPerCall, 2);
    registerAll("SurfScattered", "occt_geom", SurfScattered_OCCT_Geom, 2);
    registerAll("SurfScattered", "occt_adaptor", SurfScattered_OCCT_GeomAdaptor, 2);
    registerAll("SurfScattered", "sisl_s1421", SurfScattered_SISL_s1421, 2);
    registerAll("SurfScattered", "textbook", SurfScattered_Textbook, 2);
    // Curves stop at order 1, as their evaluators know just point and first derivative and their
    // buffers hold six values.
    registerAll("Curve", "kernel_list", Curve_KernelList, 1);
    registerAll("Curve", "kernel_per_call", Curve_KernelPerCall, 1);
    registerAll("Curve", "occt_geom", Curve_OCCT_Geom, 1);
    registerAll("Curve", "occt_adaptor", Curve_OCCT_GeomAdaptor, 1);
    registerAll("Curve", "sisl_s1221", Curve_SISL_s1221, 1);
    registerAll("Curve", "textbook", Curve_Textbook, 1);
    // Reads the library's own flags, such as the row filter, so it has to come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
