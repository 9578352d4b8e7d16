// Shared helpers of the trimmed-surface suites: (u,v) loops as boundary
// arrays, mesh checks of a triangulation record, and an independent
// even-odd point-in-region test.
#ifndef KXKERNEL_TESTS_TRIM_FIXTURE_H
#define KXKERNEL_TESTS_TRIM_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/brep.h"
#include "kxkernel/sda.h"
#include "kxkernel/trimmed.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace kxtest {

using P3 = std::array<double, 3>;

// A model with a surface builder and a B-rep record freed after each test.
class SurfaceSetTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<SurfaceBuilder>(model);
    }
    void TearDown() override {
        kx_FreeBRep(&brep);
        KernelTest::TearDown();
    }
    // A bilinear patch through four corners (u along a->b, v along a->c).
    kx_OBJ quad(P3 a, P3 b, P3 c, P3 d) {
        kx_OBJ s = sb->bsurf({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}},
                             2, 1, 1);
        EXPECT_TRUE(kx_ForceValidTable(s));
        return s;
    }
    std::unique_ptr<SurfaceBuilder> sb;
    BRep brep{nullptr, 0, 0};
};

using UV = std::pair<double, double>;
using Loop = std::vector<UV>;

// A closed polygon with `per` points on each straight side (corners given
// in order, the first not repeated).
inline Loop polygonLoop(const std::vector<UV> &corners, int per) {
    Loop l;
    for (size_t k = 0; k < corners.size(); ++k) {
        const UV a = corners[k], b = corners[(k + 1) % corners.size()];
        for (int i = 0; i < per; ++i)
            l.emplace_back(a.first + (b.first - a.first) * i / per,
                           a.second + (b.second - a.second) * i / per);
    }
    return l;
}

inline Loop circleLoop(double cu, double cv, double r, int n, bool clockwise) {
    Loop l;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
        l.emplace_back(cu + r * std::cos(a), cv + r * std::sin(a));
    }
    return l;
}

// The boundary layout of the triangulator: rows [1..M][1..2], each loop
// closed by a repeat of its first row, loop starts 1-based.
struct BoundaryArrays {
    s_Array uv;
    SDAI starts{0, nullptr};
    explicit BoundaryArrays(const std::vector<Loop> &loops) {
        kx_InitializeArray(&uv, 1);
        int M = 0;
        for (const Loop &l : loops)
            M += int(l.size()) + 1;
        kx_Redim(&uv, 2, 1, M, 1, 2);
        int r = 1;
        for (const Loop &l : loops) {
            kx_AppendToSDAI(&starts, r);
            for (size_t i = 0; i <= l.size(); ++i, ++r) {
                kx::A2(&uv, r, 1) = l[i % l.size()].first;
                kx::A2(&uv, r, 2) = l[i % l.size()].second;
            }
        }
    }
    ~BoundaryArrays() {
        kx_Redim(&uv, 0);
        kx_RedimSDAI(&starts, 0);
    }
};

// TrimSurfs on a base surface from line snakes, arc snakes and magnets.
struct TrimBuilder {
    SurfaceBuilder &sb;
    kx_OBJ base;
    kx_OBJ mag(double u, double v, kx_OBJ on = nullptr) {
        return build(sb.model, sb.name("M").c_str(), "AbsMagnet", {on ? on : base, u, v});
    }
    kx_OBJ line(double u0, double v0, double u1, double v1, kx_OBJ on = nullptr) {
        return build(sb.model, sb.name("L").c_str(), "LineSnake",
                     {kx_DEFAULTOBJECT, mag(u0, v0, on), mag(u1, v1, on)}, {8, 1});
    }
    // The polygon through the corners as line snakes, in order.
    std::vector<Arg> polygon(const std::vector<UV> &c) {
        std::vector<Arg> out;
        for (size_t k = 0; k < c.size(); ++k)
            out.emplace_back(
                line(c[k].first, c[k].second, c[(k + 1) % c.size()].first, c[(k + 1) % c.size()].second));
        return out;
    }
    // A circle as two half arcs.
    std::vector<Arg> circle(double cu, double cv, double r) {
        auto arc = [&](double s) {
            return build(sb.model, sb.name("A").c_str(), "ArcSnake",
                         {kx_DEFAULTOBJECT, mag(cu + s * r, cv), mag(cu, cv + s * r), mag(cu - s * r, cv)},
                         {16, 1, 1});
        };
        return {arc(1), arc(-1)};
    }
    kx_OBJ trim(std::vector<Arg> loops, int mode = 1, int ntri = 400, int orient = 0, kx_OBJ on = nullptr) {
        loops.insert(loops.begin(), Arg(on ? on : base));
        const int32_t pieces = int32_t(loops.size()) - 1;
        return build(sb.model, sb.name("TS").c_str(), "TrimSurf", loops, {8, 1, 8, 1, orient, mode, ntri},
                     {pieces});
    }
};

inline bool insideEvenOdd(const std::vector<Loop> &loops, double u, double v) {
    bool in = false;
    for (const Loop &l : loops)
        for (size_t i = 0; i < l.size(); ++i) {
            const UV a = l[i], b = l[(i + 1) % l.size()];
            if ((a.second > v) != (b.second > v) &&
                a.first + (v - a.second) * (b.first - a.first) / (b.second - a.second) > u)
                in = !in;
        }
    return in;
}

inline double loopArea(const Loop &l) {
    double a = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const UV p = l[i], q = l[(i + 1) % l.size()];
        a += p.first * q.second - q.first * p.second;
    }
    return a / 2;
}

// Facts about a triangulation in (u,v): the signed areas, the Euler
// characteristic and how many times each directed side appears.
struct MeshFacts {
    double area = 0, minArea = 1e300, maxArea = -1e300;
    int nv = 0, nt = 0, edges = 0, unmatchedSides = 0, doubledSides = 0, unusedVertices = 0, outside = 0;
    int euler() const { return nv - edges + nt; }
};

inline MeshFacts meshFacts(const TrimSurfTriangulation &t, const std::vector<Loop> &loops) {
    MeshFacts f;
    f.nv = t.vertices.count / 8;
    f.nt = t.triangles.count / 3;
    auto uv = [&](int k) { return UV(t.vertices.data[8 * (k - 1)], t.vertices.data[8 * (k - 1) + 1]); };
    std::map<std::pair<int, int>, int> sides;
    std::vector<int> used(size_t(f.nv) + 1, 0);
    for (int i = 0; i < f.nt; ++i) {
        const int *c = t.triangles.data + 3 * i;
        const UV a = uv(c[0]), b = uv(c[1]), d = uv(c[2]);
        const double ar =
            ((b.first - a.first) * (d.second - a.second) - (b.second - a.second) * (d.first - a.first)) / 2;
        f.area += ar;
        f.minArea = std::min(f.minArea, ar);
        f.maxArea = std::max(f.maxArea, ar);
        if (!insideEvenOdd(loops, (a.first + b.first + d.first) / 3, (a.second + b.second + d.second) / 3))
            ++f.outside;
        for (int k = 0; k < 3; ++k) {
            ++sides[{c[k], c[(k + 1) % 3]}];
            used[size_t(c[k])] = 1;
        }
    }
    std::set<std::pair<int, int>> undirected;
    for (auto &[s, n] : sides) {
        undirected.insert({std::min(s.first, s.second), std::max(s.first, s.second)});
        if (n > 1) ++f.doubledSides;
        if (!sides.count({s.second, s.first})) ++f.unmatchedSides;
    }
    f.edges = int(undirected.size());
    for (int k = 1; k <= f.nv; ++k)
        f.unusedVertices += used[size_t(k)] ? 0 : 1;
    return f;
}

} // namespace kxtest

#endif
