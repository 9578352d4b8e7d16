// Builders of the B-spline-type surfaces used by the surface, magnet and
// projection suites: nets of point supports, an exact NURBS sphere octant
// and grid evaluation through the surface dispatcher.
#ifndef KXKERNEL_TESTS_SURFACE_BUILDERS_H
#define KXKERNEL_TESTS_SURFACE_BUILDERS_H

#include <cmath>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"

namespace kxtest {

using Net = std::vector<std::vector<double>>; // control points row by row, (x, y, z)

class SurfaceBuilder {
public:
    explicit SurfaceBuilder(kx_MODEL m) : model(m) {}

    std::string name(const char *prefix) { return std::string(prefix).append(std::to_string(counter++)); }

    // A BSurf with ncu points per row; the divisions are (div x 1) both ways.
    kx_OBJ bsurf(const Net &pts, int ncu, int du, int dv, int div = 8) {
        std::vector<Arg> args;
        for (const auto &p : pts)
            args.emplace_back(point(model, name("P").c_str(), p[0], p[1], p[2]));
        return build(model, name("BS").c_str(), "BSurf", args, {div, 1, div, 1, 0, du, dv, ncu},
                     {int32_t(pts.size())});
    }

    // A NURBSurf with weights; null knot lists are the default object.
    kx_OBJ nurbsurf(const Net &pts, const std::vector<double> &w, int ncu, int du, int dv,
                    kx_OBJ uk = nullptr, kx_OBJ vk = nullptr, int div = 8) {
        std::vector<Arg> args = {uk ? uk : kx_DEFAULTOBJECT, vk ? vk : kx_DEFAULTOBJECT};
        for (size_t i = 0; i < pts.size(); ++i) {
            args.emplace_back(point(model, name("P").c_str(), pts[i][0], pts[i][1], pts[i][2]));
            args.emplace_back(w[i]);
        }
        return build(model, name("NS").c_str(), "NURBSurf", args, {div, 1, div, 1, 0, du, dv, ncu},
                     {int32_t(pts.size())});
    }

    // A KnotList of the interior-and-end values given.
    kx_OBJ knotList(const std::vector<double> &k) {
        std::vector<Arg> args(k.begin(), k.end());
        return build(model, name("K").c_str(), "KnotList", args, {}, {int32_t(k.size())});
    }

    // The exact octant of the sphere of radius r about the origin
    // (x, y, z >= 0): a biquadratic NURBSurf.
    kx_OBJ sphereOctant(double r, int div = 8) {
        const double h = std::sqrt(0.5);
        const double mr[3] = {r, r, 0}, mz[3] = {0, r, r}, mw[3] = {1, h, 1}; // meridian (radius, z)
        const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1}; // quarter turn
        Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                pts.push_back({mr[j] * rc[i], mr[j] * rs[i], mz[j]});
                w.push_back(mw[j] * rw[i]);
            }
        return nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, div);
    }

    // The plane z = h over [x0, x0 + a] x [y0, y0 + b] as a bilinear BSurf.
    kx_OBJ plane(double x0, double y0, double a, double b, double h, int div = 8) {
        return bsurf({{x0, y0, h}, {x0 + a, y0, h}, {x0, y0 + b, h}, {x0 + a, y0 + b, h}}, 2, 1, 1, div);
    }

    // A quarter of the cylinder x^2 + y^2 = r^2 (x, y >= 0), 0 <= z <= h:
    // an exact rational quadratic by linear NURBSurf.
    kx_OBJ cylinderQuarter(double r, double h, int div = 8) {
        const double w = std::sqrt(0.5);
        Net pts;
        std::vector<double> ws;
        for (double z : {0.0, h}) {
            pts.push_back({r, 0, z});
            pts.push_back({r, r, z});
            pts.push_back({0, r, z});
            ws.insert(ws.end(), {1.0, w, 1.0});
        }
        return nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, div);
    }

    kx_MODEL model;
    int counter = 0;
};

// Points of a surface on the grid of us x vs through kx_Surface, [i][j][xyz]
// flattened; empty when the dispatcher fails.
inline std::vector<double> surfaceGrid(kx_OBJ s, const std::vector<double> &us, const std::vector<double> &vs,
                                       int nd = 0) {
    s_Array U, V, R;
    kx_InitializeArray(&U, 1);
    kx_InitializeArray(&V, 1);
    kx_InitializeArray(&R, 1);
    kx_Redim(&U, 1, 0, int(us.size()) - 1);
    kx_Redim(&V, 1, 0, int(vs.size()) - 1);
    for (size_t i = 0; i < us.size(); ++i)
        kx::A1(&U, int(i)) = us[i];
    for (size_t j = 0; j < vs.size(); ++j)
        kx::A1(&V, int(j)) = vs[j];
    std::vector<double> out;
    if (kx_Surface(s, &U, &V, nd, &R)) {
        const double *d = static_cast<const double *>(R.data);
        out.assign(d, d + us.size() * vs.size() * 3 * size_t(nd == 1 ? 3 : 1));
    }
    kx_Redim(&U, 0);
    kx_Redim(&V, 0);
    kx_Redim(&R, 0);
    return out;
}

} // namespace kxtest

#endif
