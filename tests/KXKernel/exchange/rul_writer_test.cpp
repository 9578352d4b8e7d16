// RUL ruling files: the 24-byte records of a ruled surface read back with
// the MBF reader: the title and stamp records, the head (ruling count, the
// count of records after the rulings filled in at the end), the rulings in
// either direction, and a magnet on a ruling and on the start edge in
// ruling parameters; a second section is appended after the first.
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
    std::string text(size_t from, size_t n) const { return bytes.substr(from, n); }
};

class RulWriter : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    kx_OBJ surface = nullptr;
    void SetUp() override {
        kxtest::KernelTest::SetUp();
        kx_SetLayerState(model, 0, 1); // dependents count only on layers that are on
        // A bilinear patch 4 long in x, 2 wide in y, with 4 x 2 table intervals.
        for (const char *r : {"AbsPoint q0 1 1 / 0 0 0 ;", "AbsPoint q1 1 1 / 4 0 0 ;",
                              "AbsPoint q2 1 1 / 0 2 1 ;", "AbsPoint q3 1 1 / 4 2 1 ;"})
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
        surface =
            kx_CreateObjectFromSyntax(model, "BSurf S 3 1 4x1 2x1 0 / 1 1 2 { q0 q1 q2 q3 } ;", nullptr);
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(kx_ForceValidTable(surface));
    }
    std::vector<Record> write(std::initializer_list<int> directions) {
        const std::string path = tmp.path("s.rul");
        FILE *f = std::fopen(path.c_str(), "wb");
        for (int d : directions)
            EXPECT_EQ(kx_WriteRULForObject(f, surface, d), 0);
        std::fclose(f);
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string all = s.str();
        EXPECT_EQ(all.size() % 24, 0u);
        std::vector<Record> out;
        for (size_t k = 0; k + 24 <= all.size(); k += 24)
            out.push_back({all.substr(k, 24)});
        return out;
    }
};

TEST_F(RulWriter, RulingsAlongVAndMagnets) {
    // On the ruling u = 0.5 (ruling 2 of 4) at v = 0.25, and on the start
    // edge v = 0 at u = 0.375 (between rulings 1 and 2).
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsMagnet onRuling 5 1 / S 0.5 0.25 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsMagnet onEdge 6 1 / S 0.375 0 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsMagnet hidden 6 0 / S 0.7 0.7 ;", nullptr), nullptr);
    const auto r = write({2});
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(surface, &nu, &nv), nullptr);
    const int R = nu + 1;
    ASSERT_EQ(r.size(), size_t(3 + R + 4));
    char title[260] = "";
    kx_GetModelTitle(model, title);
    EXPECT_EQ(r[0].bytes, (std::string(title) + " S" + std::string(24, ' ')).substr(0, 24));
    EXPECT_EQ(r[1].bytes.substr(22), "  ");
    EXPECT_EQ(r[2].real(0), R);
    EXPECT_EQ(r[2].real(2), 1.0);
    EXPECT_EQ(r[2].real(4), 4.0); // two group heads, two point records
    // Ruling k runs from (k, 0) to (k, nv) of the table: x = 4k/nu, y 0 to 2.
    for (int k = 0; k < R; ++k) {
        EXPECT_FLOAT_EQ(r[size_t(3 + k)].real(0), 4.0f * k / nu);
        EXPECT_FLOAT_EQ(r[size_t(3 + k)].real(1), 0);
        EXPECT_FLOAT_EQ(r[size_t(3 + k)].real(4), 2);
        EXPECT_FLOAT_EQ(r[size_t(3 + k)].real(5), 1);
    }
    const Record &h1 = r[size_t(3 + R)], &p1 = r[size_t(4 + R)], &h2 = r[size_t(5 + R)],
                 &p2 = r[size_t(6 + R)];
    EXPECT_EQ(h1.real(0), 262);
    EXPECT_EQ(h1.text(8, 16), "onRuling        ");
    EXPECT_EQ(p1.real(0), -5);
    EXPECT_FLOAT_EQ(p1.real(1), 0.5);  // s = p on a ruling
    EXPECT_FLOAT_EQ(p1.real(2), 0.25); // t along the ruling
    EXPECT_FLOAT_EQ(p1.real(3), 2);
    EXPECT_EQ(h2.text(8, 16), "onEdge          ");
    EXPECT_EQ(p2.real(0), -6);
    EXPECT_FLOAT_EQ(p2.real(1), 0.375);
    EXPECT_FLOAT_EQ(p2.real(2), 0);
}

TEST_F(RulWriter, RulingsAlongUAndAppendedSections) {
    const auto r = write({1, 1});
    int nu = 0, nv = 0;
    kx_GetSurfaceTable(surface, &nu, &nv);
    const size_t R = size_t(nv + 1), section = 3 + R;
    ASSERT_EQ(r.size(), 2 * section);
    EXPECT_EQ(r[2].real(0), float(R));
    EXPECT_EQ(r[2].real(4), 0.0); // no dependents: the section ends after its rulings
    // Ruling k runs along u at v index k: from x = 0 to x = 4.
    EXPECT_FLOAT_EQ(r[3 + R - 1].real(0), 0);
    EXPECT_FLOAT_EQ(r[3 + R - 1].real(1), 2);
    EXPECT_FLOAT_EQ(r[3 + R - 1].real(3), 4);
    for (size_t k = 0; k < section; ++k)
        if (k != 1) {
            EXPECT_EQ(r[k].bytes, r[section + k].bytes) << k;
        }
}

// A coordinate beyond the largest four-byte MBF real fails the section
// instead of being written as another number.
TEST_F(RulWriter, CoordinatesBeyondTheRealsFail) {
    for (const char *r : {"AbsPoint h0 1 1 / 0 0 0 ;", "AbsPoint h1 1 1 / 4e38 0 0 ;",
                          "AbsPoint h2 1 1 / 0 2 1 ;", "AbsPoint h3 1 1 / 4e38 2 1 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr);
    kx_OBJ huge =
        kx_CreateObjectFromSyntax(model, "BSurf H 3 1 4x1 2x1 0 / 1 1 2 { h0 h1 h2 h3 } ;", nullptr);
    ASSERT_NE(huge, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(huge));
    FILE *f = std::fopen(tmp.path("h.rul").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_WriteRULForObject(f, huge, 2), KX_RUL_WRITE_FAILED);
    std::fclose(f);
}

TEST_F(RulWriter, InvalidSurfaceWritesNothing) {
    kx_OBJ bad =
        kx_CreateObjectFromSyntax(model, "BSurf B 3 1 4x1 2x1 0 / 1 1 2 { q0 q1 q2 missing } ;", nullptr);
    const std::string path = tmp.path("b.rul");
    FILE *f = std::fopen(path.c_str(), "wb");
    if (bad) {
        EXPECT_EQ(kx_WriteRULForObject(f, bad, 2), KX_RUL_INVALID_TABLE);
    }
    EXPECT_EQ(kx_WriteRULForObject(f, nullptr, 2), KX_RUL_INVALID_TABLE);
    std::fclose(f);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(in.tellg(), 0);
}

// Rulings unevenly spaced in space: a flat patch whose x runs u + 3u^2
// (a quadratic in u through x = 0, 0.5 and 4 as control points) and y 2v.
// A magnet between two rulings is placed by the quadrilateral of those
// rulings (s from its chord fraction, not its own u); one on the start
// edge by the segment between the rulings' ends; with the rulings along
// u the magnet's t is its chord fraction along its ruling.
TEST_F(RulWriter, MagnetsBetweenUnevenRulings) {
    for (const char *r : {"AbsPoint a0 1 1 / 0 0 0 ;", "AbsPoint a1 1 1 / 0.5 0 0 ;", "AbsPoint a2 1 1 / 4 0 0 ;",
                          "AbsPoint b0 1 1 / 0 2 0 ;", "AbsPoint b1 1 1 / 0.5 2 0 ;", "AbsPoint b2 1 1 / 4 2 0 ;",
                          "BSurf U 3 1 4x1 2x1 0 / 2 1 3 { a0 a1 a2 b0 b1 b2 } ;",
                          "AbsMagnet between 5 1 / U 0.3 0.6 ;", "AbsMagnet onStart 5 1 / U 0.3 0 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    surface = kx_GetObjectFromName(model, "U");
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(surface, &nu, &nv), nullptr);
    auto x = [](double u) { return u + 3 * u * u; };
    // Along v: n = nu rulings apart, the magnets at u = 0.3 between rulings
    // m and m + 1.
    {
        const auto r = write({2});
        ASSERT_EQ(r.size(), size_t(3 + nu + 1 + 4));
        const int n = nu, m = int(std::floor(n * 0.3));
        const double s = (m + (x(0.3) - x(double(m) / n)) / (x(double(m + 1) / n) - x(double(m) / n))) / n;
        const Record &between = r[size_t(3 + nu + 1 + 1)], &onStart = r[size_t(3 + nu + 1 + 3)];
        EXPECT_NEAR(between.real(1), s, 1e-6);
        EXPECT_NEAR(between.real(2), 0.6, 1e-6);
        EXPECT_NEAR(onStart.real(1), s, 1e-6);
        EXPECT_NEAR(onStart.real(2), 0, 1e-6);
    }
    // Along u: the rulings run along x at v = k / nv; s follows v, t the
    // chord fraction x / 4 (for the magnet on the edge v = 0 too, which lies
    // on the first ruling).
    {
        const auto r = write({1});
        ASSERT_EQ(r.size(), size_t(3 + nv + 1 + 4));
        const Record &between = r[size_t(3 + nv + 1 + 1)], &onStart = r[size_t(3 + nv + 1 + 3)];
        EXPECT_NEAR(between.real(1), 0.6, 1e-6);
        EXPECT_NEAR(between.real(2), x(0.3) / 4, 1e-6);
        EXPECT_NEAR(onStart.real(1), 0, 1e-6);
        EXPECT_NEAR(onStart.real(2), x(0.3) / 4, 1e-6);
    }
}

// Skewed rulings: the start edge runs x = u + 3u^2, the end edge x = 7u - 3u^2
// (control points 0, 0.5, 4 and 0, 3.5, 4), y 0 and 2, straight across in v.
// A magnet on the end edge (v = 1) is placed by the segment between the
// rulings' ends on that edge, not on the start edge; one between rulings by
// the skewed quadrilateral, solved here by hand (y gives tau, x then sigma).
TEST_F(RulWriter, MagnetsOnTheEndEdgeOfSkewedRulings) {
    for (const char *r : {"AbsPoint c0 1 1 / 0 0 0 ;", "AbsPoint c1 1 1 / 0.5 0 0 ;", "AbsPoint c2 1 1 / 4 0 0 ;",
                          "AbsPoint d0 1 1 / 0 2 0 ;", "AbsPoint d1 1 1 / 3.5 2 0 ;", "AbsPoint d2 1 1 / 4 2 0 ;",
                          "BSurf W 3 1 4x1 2x1 0 / 2 1 3 { c0 c1 c2 d0 d1 d2 } ;",
                          "AbsMagnet onEnd 5 1 / W 0.3 1 ;", "AbsMagnet inside 5 1 / W 0.3 0.6 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    surface = kx_GetObjectFromName(model, "W");
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(surface, &nu, &nv), nullptr);
    ASSERT_EQ(nu, 4);
    auto xa = [](double u) { return u + 3 * u * u; };
    auto xb = [](double u) { return 7 * u - 3 * u * u; };
    const auto r = write({2});
    ASSERT_EQ(r.size(), size_t(3 + nu + 1 + 4));
    auto pointOf = [&](const char *name) -> const Record * {
        for (size_t k = 3 + size_t(nu) + 1; k + 1 < r.size(); ++k)
            if (r[k].text(8, std::strlen(name)) == name) return &r[k + 1];
        return nullptr;
    };
    const Record *onEnd = pointOf("onEnd"), *inside = pointOf("inside");
    ASSERT_TRUE(onEnd && inside);
    const double b0 = xb(0.25), b1 = xb(0.5), a0 = xa(0.25), a1 = xa(0.5);
    EXPECT_NEAR(onEnd->real(1), (1 + (xb(0.3) - b0) / (b1 - b0)) / 4, 1e-6);
    EXPECT_NEAR(onEnd->real(2), 1, 1e-6);
    EXPECT_NEAR(onEnd->real(3), xb(0.3), 1e-6);
    const double tau = 0.6, x = (1 - tau) * xa(0.3) + tau * xb(0.3);
    const double sigma = (x - (1 - tau) * a0 - tau * b0) / ((1 - tau) * (a1 - a0) + tau * (b1 - b0));
    EXPECT_NEAR(inside->real(1), (1 + sigma) / 4, 1e-6);
    EXPECT_NEAR(inside->real(2), tau, 1e-6);
}

} // namespace
