// Every iterative solver of the kernel, driven where it can only stop early
// (a tolerance no iterate can meet, so its iteration cap or a stalled step
// ends it): a stop that is not convergence must answer as a failure. The
// table prints every solver that calls such a stop converged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

struct Arr : kx::ScopedArray {
    Arr() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

// Rosenbrock's valley in n = 2: its minimisers crawl along the valley.
int rosenbrock(s_Array *x, double *value) {
    const double a = kx::A1(x, 1), b = kx::A1(x, 2);
    *value = 100 * (b - a * a) * (b - a * a) + (1 - a) * (1 - a);
    return 1;
}

// A smooth bowl in the unit square with its bottom inside, not quadratic
// (so no Newton step lands on it exactly).
int bowl(s_Array *x, double *value) {
    const double a = kx::A1(x, 1) - 0.31, b = kx::A1(x, 2) - 0.57;
    *value = std::cosh(3 * a) + std::cosh(2 * b) + a * b * b - 2;
    return 1;
}

class SolverStops : public kxtest::KernelTest {
protected:
    kxtest::SurfaceBuilder sb{nullptr};
    void SetUp() override {
        KernelTest::SetUp();
        sb.model = model;
    }
    // A doubly curved patch over [0, 4] x [0, 2].
    kx_OBJ dome() {
        kxtest::Net pts;
        for (double y : {0.0, 1.0, 2.0})
            for (double x : {0.0, 2.0, 4.0})
                pts.push_back({x, y, 0.4 * (x - 2) * (x - 2) - 0.3 * (y - 1) * (y - 1)});
        return sb.bsurf(pts, 3, 2, 2, 8);
    }
};

struct Row {
    const char *solver;
    // Runs the solver with a tolerance it cannot meet (or judges a success
    // by the solver's own residual): true when it calls an early stop
    // converged, with its result in `what`.
    std::function<bool(std::string &)> calledConverged;
    // Where the solver's own contract calls its limit a success: the case
    // is printed, not failed.
    const char *contract = nullptr;
};

TEST_F(SolverStops, AStopThatIsNotConvergenceAnswersAsAFailure) {
    kx_OBJ s = dome();
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    kx_OBJ flat = sb.plane(-1, -1, 6, 4, 0.1);
    ASSERT_EQ(kx_ForceValidTable(flat), 1);
    kx_OBJ wall = sb.bsurf({{1.0, -1, -2}, {1.4, 3, -2}, {1.0, -1, 2}, {1.4, 3, 2}}, 2, 1, 1, 8);
    ASSERT_EQ(kx_ForceValidTable(wall), 1);
    const std::vector<Row> rows = {
        {"geodesic relaxation (kx_SnapGeodesic)",
         [&](std::string &what) {
             Arr pts, nrm, ctl, st;
             int nu = 0, nv = 0;
             if (!kx_TabulateNormals(s, 0, &nu, &nv, &pts, &nrm)) return what = "no normals", true;
             kx_Redim(&ctl, 2, 1, 2, 1, 2);
             kx::A2(&ctl, 1, 1) = 0.05;
             kx::A2(&ctl, 1, 2) = 0.1;
             kx::A2(&ctl, 2, 1) = 0.95;
             kx::A2(&ctl, 2, 2) = 0.8;
             double length = 0;
             const int rc = kx_SnapGeodesic(s, nu, nv, &nrm, 0.0, &ctl, 1e-300, 0.0, kx_DEFAULTOBJECT, 1, 12,
                                            &st, &length);
             what = "result " + std::to_string(rc);
             return rc == 0;
         }},
        {"geodesic relaxation judged at the stations it returns (kx_SnapGeodesic)",
         [&](std::string &what) {
             // The tilted plane z = x/2 + 0.3 y, parameterised unevenly: a
             // success must leave every returned station's residual (with
             // the plane's normal) below the tolerance.
             kxtest::Net net;
             for (double y : {0.0, 1.0, 2.0})
                 for (double x : {0.0, 0.1, 4.0})
                     net.push_back({x, y, 0.5 * x + 0.3 * y});
             kx_OBJ p = sb.bsurf(net, 3, 2, 2, 8);
             Arr pts, nrm, ctl, st, n;
             int nu = 0, nv = 0;
             if (!kx_ForceValidTable(p) || !kx_TabulateNormals(p, 0, &nu, &nv, &pts, &nrm))
                 return what = "no normals", true;
             kx_Redim(&ctl, 2, 1, 3, 1, 2);
             const double c[3][2] = {{0.1, 0.1}, {0.1, 0.9}, {0.9, 0.3}};
             for (int i = 0; i < 3; ++i)
                 for (int j = 0; j < 2; ++j)
                     kx::A2(&ctl, i + 1, j + 1) = c[i][j];
             double length = 0;
             const double tol = 1e-9;
             const int rc =
                 kx_SnapGeodesic(p, nu, nv, &nrm, 0.0, &ctl, tol, 0.0, kx_DEFAULTOBJECT, 1, 8, &st, &length);
             what = "result " + std::to_string(rc);
             if (rc) return false;
             const double len = std::sqrt(1 + 0.25 + 0.09);
             kx_Redim(&n, 2, -1, 9, 1, 3);
             for (int i = -1; i <= 9; ++i) {
                 kx::A2(&n, i, 1) = -0.5 / len;
                 kx::A2(&n, i, 2) = -0.3 / len;
                 kx::A2(&n, i, 3) = 1 / len;
             }
             double worst = 0;
             for (int j = 1; j < 8; ++j)
                 worst = std::fmax(worst, std::fabs(kx_GeodesicResidual(j, &st, &n)));
             what += ", largest residual " + std::to_string(worst);
             return worst >= tol;
         }},
        {"GeoSnake",
         [&](std::string &what) {
             kx_OBJ a = kxtest::build(model, "GA", "AbsMagnet", {s, 0.05, 0.1});
             kx_OBJ b = kxtest::build(model, "GB", "AbsMagnet", {s, 0.95, 0.8});
             kx_OBJ g = kxtest::build(model, "G", "GeoSnake",
                                      {kx_DEFAULTOBJECT, 0.0, kx_DEFAULTOBJECT, -300.0, a, b}, {12, 1}, {2});
             const int ok = kx_ForceValidTable(g);
             what = "error " + std::to_string(kx_GetObjectError(g));
             return ok == 1;
         }},
        {"direction set (kx_DirectionSet)",
         [&](std::string &what) {
             Arr x, xi;
             kx_Redim(&x, 1, 1, 2);
             kx::A1(&x, 1) = -1.2;
             kx::A1(&x, 2) = 1;
             kx_Redim(&xi, 2, 1, 2, 1, 2);
             for (int i = 1; i <= 2; ++i)
                 for (int j = 1; j <= 2; ++j)
                     kx::A2(&xi, i, j) = i == j;
             int evals = 0;
             double value = 0;
             const int rc = kx_DirectionSet(rosenbrock, &x, &xi, -1.0, &evals, &value, nullptr, nullptr);
             what = "result " + std::to_string(rc);
             return rc == kx_DIRSET_CONVERGED;
         }},
        {"downhill simplex (kx_Simplex)",
         [&](std::string &what) {
             Arr x;
             kx_Redim(&x, 1, 1, 2);
             kx::A1(&x, 1) = -1.2;
             kx::A1(&x, 2) = 1;
             int evals = 0;
             double value = 0;
             const int rc = kx_Simplex(rosenbrock, nullptr, -1.0, 1e30, &x, &evals, &value, nullptr);
             what = "result " + std::to_string(rc);
             return rc == kx_SIMPLEX_CONVERGED;
         }},
        {"hypercube minimiser (kx_HypercubicProgramming)",
         [&](std::string &what) {
             Arr x;
             kx_Redim(&x, 1, 1, 2);
             kx::A1(&x, 1) = 0.9;
             kx::A1(&x, 2) = 0.1;
             int evals = 0;
             double value = 0;
             const int rc = kx_HypercubicProgramming(bowl, 1e-5, -1.0, &x, &evals, &value);
             what = "result " + std::to_string(rc);
             return rc == 0;
         }},
        {"line through a surface (kx_LineXSurfNewton)",
         [&](std::string &what) {
             const double P[3] = {1.3, 0.7, 5}, D[3] = {0.1, 0.05, -1};
             double uv[2] = {0.5, 0.5}, hit[3];
             const int rc = kx_LineXSurfNewton(s, 0.0, P, D, 0.0, uv, hit);
             what = "result " + std::to_string(rc);
             return rc == 0;
         }},
        {"plane and two surfaces (kx_IntPointPlaneSurfSurf)",
         [&](std::string &what) {
             const double plane[6] = {0, 1, 0, 0, 1, 0}, off[3] = {0, 0, 0};
             double uv1[2] = {0.4, 0.5}, uv2[2] = {0.5, 0.5}, pt[3];
             const int rc = kx_IntPointPlaneSurfSurf(plane, s, wall, off, -1.0, uv1, uv2, pt);
             what = "result " + std::to_string(rc);
             return rc == 0;
         }},
        {"three surfaces (kx_IntPointSurfSurfSurf)",
         [&](std::string &what) {
             const double off[3] = {0, 0, 0};
             double uv1[2] = {0.4, 0.5}, uv2[2] = {0.5, 0.5}, uv3[2] = {0.5, 0.5}, pt[3];
             const int rc = kx_IntPointSurfSurfSurf(s, wall, flat, off, -1.0, uv1, uv2, uv3, pt);
             what = "result " + std::to_string(rc);
             return rc == 0;
         }},
        {"projection onto a surface, judged by its tangential distance (kx_PrjPtOnSf)",
         [&](std::string &what) {
             // It stops when its Newton step in (u, v) falls below 1e-6, a
             // stall that is convergence only where the foot is met: the
             // vector from the foot to the point must be along the normal.
             const double q[3] = {1.3, 0.6, 2.0}, tol = 1e-9;
             double uv[2] = {0.5, 0.5};
             const int rc = kx_PrjPtOnSf(s, q, tol, uv);
             what = "result " + std::to_string(rc);
             if (rc) return false;
             double S[3], N[3];
             if (kx_SurfaceNormal(s, uv, S, N) != 0) return what += ", no normal", true;
             const double d[3] = {q[0] - S[0], q[1] - S[1], q[2] - S[2]};
             const double dn = d[0] * N[0] + d[1] * N[1] + d[2] * N[2];
             const double t = std::hypot(d[0] - dn * N[0], d[1] - dn * N[1], d[2] - dn * N[2]);
             what += ", tangential distance " + std::to_string(t);
             return t >= tol;
         }},
        {"Newton conforming (kx_ConformWithNewtonRaphson)",
         [&](std::string &what) {
             // Residuals with no common zero: x1^2 + 1 and x2 - x1.
             auto fn = [](s_Array *x, s_Array *r) {
                 kx::A1(r, 1) = kx::A1(x, 1) * kx::A1(x, 1) + 1;
                 kx::A1(r, 2) = kx::A1(x, 2) - kx::A1(x, 1);
                 return 1;
             };
             Arr x;
             kx_Redim(&x, 1, 1, 2);
             kx::A1(&x, 1) = 0.7;
             kx::A1(&x, 2) = -0.4;
             int evals = 0;
             double rms = 0;
             const int rc = kx_ConformWithNewtonRaphson(fn, 2, &x, &evals, &rms, 0.0, 0.0, nullptr);
             what = "result " + std::to_string(rc) + ", rms " + std::to_string(rms) + " after " +
                    std::to_string(evals) + " evaluations";
             return rc == 0;
         },
         "its contract answers 0 at the iteration limit too, with the best point found"},
    };
    int wrong = 0;
    for (const Row &r : rows) {
        std::string what;
        if (!r.calledConverged(what)) continue;
        if (r.contract) {
            std::printf("%s: an early stop answers success (%s); %s\n", r.solver, what.c_str(), r.contract);
            continue;
        }
        ++wrong;
        ADD_FAILURE() << r.solver << ": an early stop called converged (" << what << ")";
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
