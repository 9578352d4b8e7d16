// Fixture of the suites of surfaces and curves built from other objects:
// builders of points, lines, arcs and snakes, and grids evaluated straight
// through a type's evaluator or through the surface dispatcher.
#ifndef KXKERNEL_TESTS_SURFACE_DERIVED_FIXTURE_H
#define KXKERNEL_TESTS_SURFACE_DERIVED_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "derived/derived_support.h"
#include "kxkernel/derived_surfaces.h"
#include "support/surface_builders.h"

namespace sdtest {

using dtest::V3;
using kxtest::build;

// Points of a surface on a grid, row-major by u.
struct Grid {
    int ok = 0;
    size_t nv = 0;
    std::vector<V3> p;
    V3 at(size_t i, size_t j) const { return p[i * nv + j]; }
};

using SurfaceFn = int (*)(kx_OBJ, const s_Array *, const s_Array *, s_Array *);

// A parameter list as a kernel array indexed from 0.
inline void fillParams(s_Array *a, const std::vector<double> &ts) {
    kx_Redim(a, 1, 0, int(ts.size()) - 1);
    for (size_t i = 0; i < ts.size(); ++i)
        kx::A1(a, int(i)) = ts[i];
}

inline Grid gridWith(SurfaceFn fn, kx_OBJ s, const std::vector<double> &us, const std::vector<double> &vs) {
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    fillParams(U.get(), us);
    fillParams(V.get(), vs);
    kx_Redim(R.get(), 3, 0, int(us.size()) - 1, 0, int(vs.size()) - 1, 1, 3);
    Grid g;
    g.nv = vs.size();
    g.ok = fn(s, U.get(), V.get(), R.get());
    for (size_t i = 0; g.ok && i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            g.p.push_back({kx::A3(R.get(), int(i), int(j), 1), kx::A3(R.get(), int(i), int(j), 2),
                           kx::A3(R.get(), int(i), int(j), 3)});
    return g;
}

// Through the dispatcher (tables and caches), the way other objects see it.
inline Grid dispatched(kx_OBJ s, const std::vector<double> &us, const std::vector<double> &vs) {
    return gridWith(
        [](kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *r) { return kx_Surface(o, u, v, 0, r); }, s,
        us, vs);
}

class SurfaceDerivedTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    std::string nm(const char *p) { return sb->name(p); }
    kx_OBJ pt(double x, double y, double z) { return kxtest::point(model, nm("P").c_str(), x, y, z); }
    kx_OBJ line(V3 a, V3 b, int div = 8) {
        return build(model, nm("L").c_str(), "Line", {kx_DEFAULTOBJECT, pt(a.x, a.y, a.z), pt(b.x, b.y, b.z)},
                     {div, 1});
    }
    // The arc of construction 1 through three points in sequence.
    kx_OBJ arc(V3 a, V3 b, V3 c, int div = 16) {
        return build(model, nm("A").c_str(), "Arc",
                     {kx_DEFAULTOBJECT, pt(a.x, a.y, a.z), pt(b.x, b.y, b.z), pt(c.x, c.y, c.z)},
                     {div, 1, 1});
    }
    kx_OBJ bcurve(const std::vector<V3> &ps, int degree, int div = 16) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
        for (const V3 &p : ps)
            args.emplace_back(pt(p.x, p.y, p.z));
        return build(model, nm("B").c_str(), "BCurve", args, {div, 1, degree}, {int32_t(ps.size())});
    }
    kx_OBJ bead(kx_OBJ curve, double t) { return build(model, nm("E").c_str(), "AbsBead", {curve, t}); }
    kx_OBJ magnet(kx_OBJ s, double u, double v) {
        return build(model, nm("M").c_str(), "AbsMagnet", {s, u, v});
    }
    kx_OBJ lineSnake(kx_OBJ s, double u0, double v0, double u1, double v1) {
        return build(model, nm("S").c_str(), "LineSnake",
                     {kx_DEFAULTOBJECT, magnet(s, u0, v0), magnet(s, u1, v1)}, {16, 1});
    }
    // A surface of a type built from supports-and-reals, Type and more
    // integers after the four division settings.
    kx_OBJ surface(const char *type, std::vector<kxtest::Arg> args, std::vector<int32_t> extra = {},
                   std::vector<int32_t> sizes = {}, int div = 8) {
        std::vector<int32_t> ints = {div, 1, div, 1, 0};
        ints.insert(ints.end(), extra.begin(), extra.end());
        return build(model, nm(type).c_str(), type, args, ints, sizes);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

} // namespace sdtest

#endif
