// Flattening of triangle meshes: a developable cylinder panel lays out with
// no strain as its rectangle, a doubly curved sphere panel cannot (its
// strain is compared with scipy's least strain for the same mesh), and the
// flat copy's boundary becomes a 2-D shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/shaping.h"
#include "support/refnum.h"
#include "support/surface_builders.h"

namespace {

class MeshFlattening : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    void TearDown() override {
        kx_FreeTriMeshData(&flat);
        kx_Redim(&strain, 0);
        KernelTest::TearDown();
    }
    // Meshes the surface on nu x nv cells and flattens a copy of its record.
    int flatten(kx_OBJ surface, int nu, int nv) {
        kx_OBJ mesh = nullptr;
        EXPECT_EQ(kx_MakeTriMeshObjectFromSurface(surface, 1, "MESH", 3, 1, 0, 0, 0, kx_DEFAULTOBJECT, "N", 14, nu, nv,
                                                  0, &mesh),
                  0);
        EXPECT_EQ(kx_ForceValidTable(mesh), 1);
        kx_InitializeTriMeshData(&flat);
        kx_CopyTriMeshData(&flat, kx_GetTriMeshData(mesh));
        original = flat.xyz;
        kx_InitializeArray(&original, kx_ARRAY_DOUBLE);
        kx_CopyArray(&original, &flat.xyz);
        kx_InitializeArray(&strain, kx_ARRAY_DOUBLE);
        const int rc = kx_FlattenTriMeshData(&flat, &strain, &maxStrain, &dMax);
        return rc;
    }
    double node(const s_Array *a, int k, int c) { return kx::A2(a, k, c); }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    TriMeshData flat;
    s_Array original, strain;
    double maxStrain = -1, dMax = -1;
};

TEST_F(MeshFlattening, CylinderPanelLaysOutAsItsRectangle) {
    ASSERT_EQ(flatten(sb->cylinderQuarter(1.0, 1.0), 8, 4), 0);
    EXPECT_LT(maxStrain, 1e-6);
    EXPECT_LT(dMax, 1e-6);
    double weight = 0;
    EXPECT_LT(kx_FlatteningRMSStrain(&flat, &strain, &weight), 1e-6);
    // Every node in the plane z = 0; the rectangle's sides are the panel's
    // height and the length of its polygonal arc.
    double arc = 0;
    std::vector<std::pair<double, int>> bottom; // angle, node
    for (int k = 1; k <= flat.nnodes; ++k) {
        EXPECT_EQ(node(&flat.xyz, k, 2), 0.0);
        if (std::fabs(node(&original, k, 2)) < 1e-9)
            bottom.emplace_back(std::atan2(node(&original, k, 1), node(&original, k, 0)), k);
    }
    std::sort(bottom.begin(), bottom.end());
    for (size_t i = 0; i + 1 < bottom.size(); ++i)
        arc += std::hypot(node(&original, bottom[i + 1].second, 0) - node(&original, bottom[i].second, 0),
                          node(&original, bottom[i + 1].second, 1) - node(&original, bottom[i].second, 1));
    EXPECT_NEAR(weight, arc * 1.0, 1e-6); // the flat area
    // Principal extents of the flat nodes.
    double cx = 0, cy = 0;
    for (int k = 1; k <= flat.nnodes; ++k) {
        cx += node(&flat.xyz, k, 0) / flat.nnodes;
        cy += node(&flat.xyz, k, 1) / flat.nnodes;
    }
    double sxx = 0, sxy = 0, syy = 0;
    for (int k = 1; k <= flat.nnodes; ++k) {
        const double dx = node(&flat.xyz, k, 0) - cx, dy = node(&flat.xyz, k, 1) - cy;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    const double th = 0.5 * std::atan2(2 * sxy, sxx - syy);
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (int k = 1; k <= flat.nnodes; ++k) {
        const double dx = node(&flat.xyz, k, 0) - cx, dy = node(&flat.xyz, k, 1) - cy;
        const double a = dx * std::cos(th) + dy * std::sin(th), b = -dx * std::sin(th) + dy * std::cos(th);
        lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
        lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
    }
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    EXPECT_NEAR(std::max(w, h), arc, 1e-6);
    EXPECT_NEAR(std::min(w, h), 1.0, 1e-6);
    // The flat copy's boundary is a closed 2-D shape of that perimeter.
    SDAP shape{0, nullptr};
    kx_Initialize2DShape(&shape);
    ASSERT_EQ(kx_ExtractTriMeshBoundaryShape(&flat, &shape), 0);
    EXPECT_NEAR(kx_Get2DShapePerimeter(&shape), 2 * (arc + 1.0), 1e-6);
    kx_Free2DShape(&shape);
    kx_Redim(&original, 0);
}

TEST_F(MeshFlattening, SphereOctantKeepsStrainNearScipysLeast) {
    ASSERT_EQ(flatten(sb->sphereOctant(1.0), 4, 4), 0);
    double weight = 0;
    const double rms = kx_FlatteningRMSStrain(&flat, &strain, &weight);
    EXPECT_GT(maxStrain, 0.01);
    EXPECT_GT(rms, 1e-3);
    EXPECT_GT(dMax, 0.0);

    // scipy: the least length-weighted squared strain over the flat node
    // positions, started from ours.
    std::map<std::pair<int, int>, double> edges;
    const int32_t *tri = static_cast<const int32_t *>(flat.tri.data);
    for (int t = 0; t < flat.ntris; ++t)
        for (int k = 0; k < 3; ++k) {
            int i = tri[3 * t + k], j = tri[3 * t + (k + 1) % 3];
            if (i > j) std::swap(i, j);
            double L = 0;
            for (int c = 0; c < 3; ++c) L += std::pow(node(&original, j, c) - node(&original, i, c), 2);
            edges[{i, j}] = std::sqrt(L);
        }
    std::vector<double> xy, E;
    for (int k = 1; k <= flat.nnodes; ++k) {
        xy.push_back(node(&flat.xyz, k, 0));
        xy.push_back(node(&flat.xyz, k, 1));
    }
    for (const auto &e : edges) {
        E.push_back(e.first.first - 1);
        E.push_back(e.first.second - 1);
        E.push_back(e.second);
    }
    double ours = 0, total = 0;
    for (size_t k = 0; k < E.size(); k += 3) {
        const int i = int(E[k]), j = int(E[k + 1]);
        const double d = std::hypot(xy[2 * j] - xy[2 * i], xy[2 * j + 1] - xy[2 * i + 1]);
        ours += E[k + 2] * std::pow((d - E[k + 2]) / E[k + 2], 2);
        total += E[k + 2];
    }
    // The reported rms is of the same measure: each strain's mesh length is
    // its flat length over 1 + strain.
    EXPECT_NEAR(rms, std::sqrt(ours / total), 1e-9 * rms);
    KX_REQUIRE_PYTHON("numpy scipy");
    const std::vector<double> ref = refnum::runNumbers(
        "import numpy as np\nfrom scipy.optimize import minimize\n"
        "x0=np.array(" + refnum::pyList(xy) + ")\nE=np.array(" + refnum::pyList(E) + ").reshape(-1,3)\n"
        "i=E[:,0].astype(int);j=E[:,1].astype(int);L=E[:,2]\n"
        "def f(x):\n p=x.reshape(-1,2);d=np.linalg.norm(p[j]-p[i],axis=1);return np.sum(L*((d-L)/L)**2)\n"
        "r=minimize(f,x0,method='BFGS',options={'gtol':1e-12,'maxiter':20000})\nprint(repr(r.fun))\n");
    ASSERT_EQ(ref.size(), 1u);
    // Ours minimises a rigidity energy, not this one: it comes within a
    // small factor of the least strain, and never below it.
    EXPECT_GE(ours, ref[0] * (1 - 1e-6));
    EXPECT_LT(std::sqrt(ours / total), 1.5 * std::sqrt(ref[0] / total));
    kx_Redim(&original, 0);
}

TEST_F(MeshFlattening, RefusesRecordsWithoutFacets) {
    TriMeshData empty;
    kx_InitializeTriMeshData(&empty);
    double m = -1, d = -1;
    EXPECT_EQ(kx_FlattenTriMeshData(&empty, nullptr, &m, &d), 1);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(kx_FlattenTriMeshData(nullptr, nullptr, &m, &d), 1);
    double weight = -1;
    EXPECT_EQ(kx_FlatteningRMSStrain(nullptr, nullptr, &weight), 0.0);
    EXPECT_EQ(weight, 0.0);
    kx_InitializeArray(&original, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&strain, kx_ARRAY_DOUBLE);
    kx_InitializeTriMeshData(&flat);
}

// A flat strip, oblique in space, with a facet of no area along its lower
// side (three nodes on one line) and its twins whose middle node lies a
// rounding off the line: a facet of no area and a sliver of rounding area
// lay out alike. Both flatten without strain, with the same edges, and the
// flat copy's strain reads back with the strip's area as its weight.
TEST_F(MeshFlattening, FacetOfNoAreaAndItsRoundingTwinFlattenAlike) {
    // Dyadic directions and origin: the nodes on the lower side are exactly
    // on one line.
    const double o[3] = {0.125, 0.25, 0.5}, e1[3] = {0.375, 0.5, 0.25}, e2[3] = {-0.5, 0.375, 0};
    const double ab[6][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    const int facets[5][3] = {{1, 2, 5}, {1, 5, 6}, {1, 3, 2}, {2, 3, 4}, {2, 4, 5}};
    const double stripArea = 2 * std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) * 0.625;
    for (double size : {1.0, 1000.0}) {
        int edges = -1;
        for (double nudge : {0.0, -1.0, 1.0}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(nudge));
            TriMeshData m;
            kx_InitializeTriMeshData(&m);
            m.nnodes = 6;
            m.ntris = 5;
            kx_Redim(&m.xyz, 2, 1, 6, 0, 2);
            kx_Redim(&m.tri, 2, 1, 5, 0, 2);
            for (int k = 0; k < 6; ++k)
                for (int c = 0; c < 3; ++c)
                    kx::A2(&m.xyz, k + 1, c) = size * (o[c] + ab[k][0] * e1[c] + ab[k][1] * e2[c]);
            double &x = kx::A2(&m.xyz, 2, 0);
            x = std::nextafter(x, x + nudge);
            for (int t = 0; t < 5; ++t)
                for (int c = 0; c < 3; ++c) static_cast<int32_t *>(m.tri.data)[3 * t + c] = facets[t][c];
            s_Array st;
            kx_InitializeArray(&st, kx_ARRAY_DOUBLE);
            double worst = -1, change = -1, weight = -1;
            ASSERT_EQ(kx_FlattenTriMeshData(&m, &st, &worst, &change), 0);
            EXPECT_LT(worst, 1e-9);
            EXPECT_LT(change, 1e-9 * size);
            if (edges < 0) edges = kx_UBound(&st, 1);
            EXPECT_EQ(kx_UBound(&st, 1), edges);
            EXPECT_LT(kx_FlatteningRMSStrain(&m, &st, &weight), 1e-9);
            EXPECT_NEAR(weight, stripArea * size * size, 1e-9 * size * size);
            kx_Redim(&st, 0);
            kx_FreeTriMeshData(&m);
        }
    }
    kx_InitializeArray(&original, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&strain, kx_ARRAY_DOUBLE);
    kx_InitializeTriMeshData(&flat);
}

} // namespace
