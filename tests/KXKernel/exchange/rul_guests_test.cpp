// RUL ruling files: the snakes and contours that lie on a ruled surface,
// written after its rulings. On a bilinear patch the ruling parameters are
// the surface parameters (s = u, t = v with the rulings along v), so each
// point's (s, t) and its place in space are known exactly: a diagonal snake
// crossing the rulings, and x-contours running along rulings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

struct Record {
    std::string bytes;
    double real(int k) const {
        MBF m;
        std::memcpy(m.bytes, bytes.data() + 4 * k, 4);
        float f = 0;
        fmsbtoieee(&m, &f);
        return f;
    }
};

// Tolerance of a four-byte real near values of a few units.
constexpr double kSingle = 2e-6;

class RulGuests : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    kx_OBJ surface = nullptr;
    void SetUp() override {
        kxtest::KernelTest::SetUp();
        kx_SetLayerState(model, 0, 1);
        // x = 4u, y = 1 + 2v, z = 3 + v: no ruling starts on an axis.
        for (const char *r : {"AbsPoint q0 1 1 / 0 1 3 ;", "AbsPoint q1 1 1 / 4 1 3 ;", "AbsPoint q2 1 1 / 0 3 4 ;",
                              "AbsPoint q3 1 1 / 4 3 4 ;"})
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
        surface = kx_CreateObjectFromSyntax(model, "BSurf S 3 1 4x1 2x1 0 / 1 1 2 { q0 q1 q2 q3 } ;", nullptr);
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(kx_ForceValidTable(surface));
    }
    // The records after the rulings of one section written along v.
    std::vector<Record> guests() {
        const std::string path = tmp.path("g.rul");
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_EQ(kx_WriteRULForObject(f, surface, 2), 0);
        std::fclose(f);
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string all = s.str();
        EXPECT_EQ(all.size() % 24, 0u);
        std::vector<Record> r;
        for (size_t k = 0; k + 24 <= all.size(); k += 24)
            r.push_back({all.substr(k, 24)});
        int nu = 0, nv = 0;
        kx_GetSurfaceTable(surface, &nu, &nv);
        const size_t skip = size_t(3 + nu + 1);
        EXPECT_GE(r.size(), skip);
        EXPECT_EQ(r[2].real(4), double(r.size() - skip)); // the count in the head
        return std::vector<Record>(r.begin() + long(skip), r.end());
    }
};

TEST_F(RulGuests, SnakeAcrossTheRulingsInRulingParameters) {
    for (const char *r : {"AbsMagnet a 1 1 / S 0.1 0.2 ;", "AbsMagnet b 1 1 / S 0.9 0.8 ;",
                          "LineSnake diag 7 1 8x1 / * a b ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    // The magnets are hidden so that only the snake is written.
    kx_SetObjectVis(kx_GetObjectFromName(model, "a"), 0);
    kx_SetObjectVis(kx_GetObjectFromName(model, "b"), 0);
    int n = 0;
    ASSERT_TRUE(kx_CurvDivn(kx_GetObjectFromName(model, "diag"), 1, &n));
    const auto g = guests();
    ASSERT_EQ(g.size(), size_t(1 + n + 1));
    EXPECT_EQ(g[0].real(0), 261);
    EXPECT_EQ(g[0].bytes.substr(8, 16), "diag            ");
    for (int i = 0; i <= n; ++i) {
        const Record &p = g[size_t(1 + i)];
        const double u = 0.1 + 0.8 * i / n, v = 0.2 + 0.6 * i / n;
        EXPECT_EQ(p.real(0), i == 0 ? 0 : 7) << i; // pen up, then the colour
        EXPECT_NEAR(p.real(1), u, kSingle) << i;
        EXPECT_NEAR(p.real(2), v, kSingle) << i;
        EXPECT_NEAR(p.real(3), 4 * u, 4 * kSingle) << i;
        EXPECT_NEAR(p.real(4), 1 + 2 * v, 4 * kSingle) << i;
        EXPECT_NEAR(p.real(5), 3 + v, 4 * kSingle) << i;
    }
}

TEST_F(RulGuests, XContoursRunAlongTheRulings) {
    // Cuts at x = 1 and x = 3: the rulings u = 0.25 and u = 0.75.
    kx_OBJ xc = kx_CreateObjectFromSyntax(model, "XContours xc 5 1 / 0 1 1.0 2.0 { S } ;", nullptr);
    ASSERT_NE(xc, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(xc)) << kx_GetObjectError(xc);
    const auto g = guests();
    ASSERT_FALSE(g.empty());
    int heads = 0, points = 0;
    double cutX = -1;
    for (const Record &r : g) {
        if (r.real(0) == 257 && r.real(1) == 0) {
            ++heads;
            EXPECT_EQ(r.bytes.substr(8, 16), "xc              ");
            cutX = -1;
            continue;
        }
        ++points;
        const double x = r.real(3);
        if (cutX < 0) {
            cutX = x;
            EXPECT_EQ(r.real(0), 0); // each cut starts with the pen up
        } else {
            EXPECT_EQ(r.real(0), 5);
            EXPECT_NEAR(x, cutX, 4 * kSingle);
        }
        EXPECT_TRUE(std::fabs(x - 1) < 1e-5 || std::fabs(x - 3) < 1e-5) << x;
        EXPECT_NEAR(r.real(1), x / 4, kSingle);         // s: the ruling of the cut
        EXPECT_NEAR(r.real(2), (r.real(4) - 1) / 2, kSingle);     // t = v = (y - 1) / 2
        EXPECT_NEAR(r.real(5), 3 + (r.real(4) - 1) / 2, 4 * kSingle); // z = 3 + v
    }
    EXPECT_EQ(heads, 2);
    EXPECT_GE(points, 4);
}

} // namespace
