// Meshes for the mesh suites: a record built from node and facet lists,
// and closed boxes of grid facets facing outwards.
#ifndef KXKERNEL_TESTS_MESH_SUPPORT_H
#define KXKERNEL_TESTS_MESH_SUPPORT_H

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace kxtest {

struct MeshLists {
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::array<int, 3>> facets; // 1-based node numbers
    std::vector<std::vector<int>> breaks;
};

// Owns a record filled from lists; fill() returns the fill's code.
struct TestMesh {
    TriMeshData m;
    explicit TestMesh(const MeshLists &l) {
        kx_InitializeTriMeshData(&m);
        kx_Redim(&m.xyz, 2, 1, (int)l.nodes.size(), 0, 2);
        for (size_t i = 0; i < l.nodes.size(); ++i)
            for (int k = 0; k < 3; ++k)
                static_cast<double *>(m.xyz.data)[3 * i + k] = l.nodes[i][k];
        kx_Redim(&m.tri, 2, 1, (int)l.facets.size(), 0, 2);
        for (size_t f = 0; f < l.facets.size(); ++f)
            for (int k = 0; k < 3; ++k)
                static_cast<int32_t *>(m.tri.data)[3 * f + k] = l.facets[f][k];
        for (const auto &b : l.breaks) {
            SDAI *s = static_cast<SDAI *>(calloc(1, sizeof(SDAI)));
            for (int n : b)
                kx_AppendToSDAI(s, n);
            kx_AppendToSDAP(&m.breaks, s);
        }
    }
    ~TestMesh() { kx_FreeTriMeshData(&m); }
    TestMesh(const TestMesh &) = delete;
    TestMesh &operator=(const TestMesh &) = delete;
    int fill(int orientation = 0) { return kx_FillTriMeshData(orientation, &m); }
    int tri(int f, int k) const { return static_cast<int32_t *>(m.tri.data)[3 * (f - 1) + k]; }
    int orient(int f) const { return static_cast<int32_t *>(m.orient.data)[f - 1]; }
    int bdry(int i) const { return static_cast<int32_t *>(m.boundary.data)[i - 1]; }
    int link(int l, int k) const { return static_cast<int32_t *>(m.links.data)[2 * (l - 1) + k]; }
    const double *node(int n) const { return static_cast<double *>(m.xyz.data) + 3 * (n - 1); }
};

// A box [0,a]x[0,b]x[0,c] with m x m squares on each face, two facets a
// square, corners counter-clockwise seen from outside.
inline MeshLists boxMesh(double a, double b, double c, int m) {
    MeshLists l;
    std::map<std::array<int, 3>, int> number;
    const double size[3] = {a, b, c};
    auto nodeAt = [&](std::array<int, 3> g) {
        auto it = number.find(g);
        if (it != number.end()) return it->second;
        l.nodes.push_back({size[0] * g[0] / m, size[1] * g[1] / m, size[2] * g[2] / m});
        return number[g] = (int)l.nodes.size();
    };
    for (int ax = 0; ax < 3; ++ax)
        for (int side = 0; side < 2; ++side) {
            const int u = side ? (ax + 1) % 3 : (ax + 2) % 3;
            const int v = side ? (ax + 2) % 3 : (ax + 1) % 3;
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j) {
                    auto g = [&](int di, int dj) {
                        std::array<int, 3> p{};
                        p[ax] = side ? m : 0;
                        p[u] = i + di;
                        p[v] = j + dj;
                        return nodeAt(p);
                    };
                    l.facets.push_back({g(0, 0), g(1, 0), g(1, 1)});
                    l.facets.push_back({g(0, 0), g(1, 1), g(0, 1)});
                }
        }
    return l;
}

// An nx x ny grid of squares over [0,w]x[0,h], two facets a square, each
// node lifted to z(x, y); nodes numbered row by row from (0, 0).
template <class Z> MeshLists gridMesh(int nx, int ny, double w, double h, Z z) {
    MeshLists l;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = w * i / nx, y = h * j / ny;
            l.nodes.push_back({x, y, z(x, y)});
        }
    auto at = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            l.facets.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            l.facets.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return l;
}

inline MeshLists flatGrid(int nx, int ny, double w, double h) {
    return gridMesh(nx, ny, w, h, [](double, double) { return 0.0; });
}

// An open cylinder of radius r around the z axis, height h: na nodes round
// each of nz + 1 rings.
inline MeshLists cylinderMesh(double r, double h, int na, int nz) {
    MeshLists l;
    const double pi = 3.14159265358979323846;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i < na; ++i)
            l.nodes.push_back({r * std::cos(2 * pi * i / na), r * std::sin(2 * pi * i / na), h * j / nz});
    auto at = [&](int i, int j) { return j * na + (i % na) + 1; };
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < na; ++i) {
            l.facets.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            l.facets.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return l;
}

// A sphere of radius r: two poles and nlat - 1 rings of nlon nodes.
inline MeshLists sphereMesh(double r, int nlat, int nlon) {
    MeshLists l;
    const double pi = 3.14159265358979323846;
    l.nodes.push_back({0, 0, r});
    for (int j = 1; j < nlat; ++j)
        for (int i = 0; i < nlon; ++i) {
            const double th = pi * j / nlat, ph = 2 * pi * i / nlon;
            l.nodes.push_back(
                {r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)});
        }
    l.nodes.push_back({0, 0, -r});
    const int south = (int)l.nodes.size();
    auto at = [&](int i, int j) { return 2 + (j - 1) * nlon + (i % nlon); };
    for (int i = 0; i < nlon; ++i)
        l.facets.push_back({1, at(i, 1), at(i + 1, 1)});
    for (int j = 1; j + 1 < nlat; ++j)
        for (int i = 0; i < nlon; ++i) {
            l.facets.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            l.facets.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    for (int i = 0; i < nlon; ++i)
        l.facets.push_back({south, at(i + 1, nlat - 1), at(i, nlat - 1)});
    return l;
}

} // namespace kxtest

#endif
