// Panel-file hydrostatics: a closed cube half immersed, a half body
// completed by its mirror copy, a tilted frame, and files the reader must
// refuse (a missing file, a header only, a short block, a panel naming a
// node the block does not have).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kxkernel/hydrostatics.h"

namespace {

class TempFile {
public:
    explicit TempFile(const std::string &text) {
        char name[] = "/tmp/kxutpXXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
            close(fd);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

// A box [0,a] x [y0,y1] x [0,c] with outward triangles; without the face at
// y = y0 when open.
// rotate lists each triangle from its second node (the same orientation).
std::string boxBlock(double a, double y0, double y1, double c, bool open = false,
                     const char *mirror = "0 0 0", bool rotate = false) {
    const double n[8][3] = {{0, y0, 0}, {a, y0, 0}, {a, y1, 0}, {0, y1, 0},
                            {0, y0, c}, {a, y0, c}, {a, y1, c}, {0, y1, c}};
    const int front[2][3] = {{1, 2, 6}, {1, 6, 5}};
    const int rest[10][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {4, 8, 7},
                             {4, 7, 3}, {1, 5, 8}, {1, 8, 4}, {2, 3, 7}, {2, 7, 6}};
    char buf[128];
    std::string s = "box\n";
    std::snprintf(buf, sizeof buf, "8 %d %s\n", open ? 10 : 12, mirror);
    s += buf;
    for (const auto &p : n) {
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", p[0], p[1], p[2]);
        s += buf;
    }
    auto panel = [&](const int t[3]) {
        if (rotate)
            std::snprintf(buf, sizeof buf, "%d %d %d\n", t[1], t[2], t[0]);
        else
            std::snprintf(buf, sizeof buf, "%d %d %d\n", t[0], t[1], t[2]);
        s += buf;
    };
    for (const auto &t : rest)
        panel(t);
    if (!open)
        for (const auto &t : front)
            panel(t);
    return s;
}

const double kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(PanelHydrostatics, HalfImmersedCube) {
    const double s = 2;
    TempFile f(boxBlock(s, 0, s, s));
    const double origin[3] = {0, 0, s / 2};
    s_HydrostaticsResult r;
    for (double &v : r.slot)
        v = 99;
    ASSERT_EQ(kx_UTPFlotanCalc(f.path(), origin, kAxes, 1.025, 0, 0, &r), 0);
    const double *v = r.slot;
    // Slot 0 and slots 18 to 29 are the caller's.
    EXPECT_EQ(v[0], 99);
    for (int k = 18; k < 30; ++k)
        EXPECT_EQ(v[k], 99) << k;
    EXPECT_NEAR(v[KX_HYD_VOLUME], s * s * s / 2, 1e-9);
    EXPECT_NEAR(v[KX_HYD_DISPLACEMENT], 1.025 * s * s * s / 2, 1e-9);
    EXPECT_NEAR(v[KX_HYD_WP_AREA], s * s, 1e-9);
    EXPECT_NEAR(v[KX_HYD_WETTED], 3 * s * s, 1e-9);
    EXPECT_NEAR(v[KX_HYD_DRAFT], s / 2, 1e-9);
    EXPECT_NEAR(v[KX_HYD_VCB], -s / 4, 1e-9);
    EXPECT_NEAR(v[KX_HYD_LCB], s / 2, 1e-9);
    EXPECT_NEAR(v[KX_HYD_TCB], s / 2, 1e-9);
    EXPECT_NEAR(v[KX_HYD_LWL], s, 1e-9);
    // Fractions of the waterline length, not percentages.
    EXPECT_NEAR(v[KX_HYD_LCB_PCT], 0.5, 1e-12);
    EXPECT_NEAR(v[KX_HYD_LCF_PCT], 0.5, 1e-12);
}

// A unit box 0.4 deep, its counts line without mirror values: no copies,
// and the dry corners sit less than a unit above the water. Its triangles
// are listed from either node, so that the one wet corner of a side
// triangle comes first, last or in the middle.
TEST(PanelHydrostatics, ShallowUnitBoxWithoutMirrorValues) {
    for (bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        TempFile f(boxBlock(1, 0, 1, 1, false, "", rotate));
        const double origin[3] = {0, 0, 0.4};
        s_HydrostaticsResult r;
        ASSERT_EQ(kx_UTPFlotanCalc(f.path(), origin, kAxes, 1, 0, 0, &r), 0);
        EXPECT_NEAR(r.slot[KX_HYD_VOLUME], 0.4, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_WP_AREA], 1, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_WETTED], 1 + 4 * 0.4, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_VCB], -0.2, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_LCB], 0.5, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_DRAFT], 0.4, 1e-9);
    }
}

TEST(PanelHydrostatics, MirrorCopiesAndTiltedFrames) {
    {
        SCOPED_TRACE("half body mirrored in y");
        TempFile f(boxBlock(4, 0, 1, 2, true, "0 1 0"));
        const double origin[3] = {0, 0, 1};
        s_HydrostaticsResult r;
        ASSERT_EQ(kx_UTPFlotanCalc(f.path(), origin, kAxes, 1, 0, 0, &r), 0);
        EXPECT_NEAR(r.slot[KX_HYD_VOLUME], 4 * 2 * 1, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_TCB], 0, 1e-12);
        EXPECT_NEAR(r.slot[KX_HYD_BWL], 2, 1e-12);
    }
    {
        SCOPED_TRACE("frame turned 90 degrees about x");
        // The frame's z axis is the world's -y: the water lies at world y > 1.
        TempFile f(boxBlock(2, 0, 2, 2));
        const double origin[3] = {0, 1, 0};
        const double axes[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        s_HydrostaticsResult r;
        ASSERT_EQ(kx_UTPFlotanCalc(f.path(), origin, axes, 1, 0, 0, &r), 0);
        EXPECT_NEAR(r.slot[KX_HYD_VOLUME], 4, 1e-9);
        EXPECT_NEAR(r.slot[KX_HYD_VCB], -0.5, 1e-9);
    }
}

TEST(PanelHydrostatics, FilesTheReaderRefuses) {
    const double origin[3] = {0, 0, 1};
    s_HydrostaticsResult r;
    EXPECT_EQ(kx_UTPFlotanCalc("/nonexistent/body.utp", origin, kAxes, 1, 0, 0, &r), 1);
    {
        TempFile f("title\n0 0\n");
        for (double &v : r.slot)
            v = 99;
        EXPECT_EQ(kx_UTPFlotanCalc(f.path(), origin, kAxes, 1, 0, 0, &r), 2);
        EXPECT_EQ(r.slot[KX_HYD_VOLUME], 0);
    }
    struct Case {
        const char *what;
        std::string text;
    } refused[] = {
        {"short block", "t\n3 1\n0 0 0\n1 0 0\n"},
        {"short node line", "t\n3 1\n0 0 0\n1 0\n0 1 0\n1 2 3\n"},
        {"node past the count", "t\n3 1\n0 0 0\n1 0 0\n0 1 0\n1 2 4\n"},
        {"node zero", "t\n3 1\n0 0 0\n1 0 0\n0 1 0\n0 2 3\n"},
        {"negative node", "t\n3 1\n0 0 0\n1 0 0\n0 1 0\n1 -2 3\n"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        TempFile f(c.text);
        for (double &v : r.slot)
            v = 99;
        EXPECT_EQ(kx_UTPFlotanCalc(f.path(), origin, kAxes, 1, 0, 0, &r), 3);
        EXPECT_EQ(r.slot[KX_HYD_VOLUME], 99);
    }
}

} // namespace

namespace {

// Damaged files (bytes changed, cut short, lines doubled) are read without
// reaching outside what was read, and answer with one of the four results.
TEST(PanelHydrostatics, DamagedFilesAnswerWithTheirCodes) {
    const std::string good = boxBlock(2, 0, 2, 2) + boxBlock(1, 3, 4, 1, false, "1 0 1");
    const double origin[3] = {0, 0, 1};
    std::mt19937 rng(104);
    const char alphabet[] = "0123456789 -+.e\n\tx";
    for (int k = 0; k < 300; ++k) {
        std::string text = good;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0:
                text[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            case 1:
                text.erase(at, 1 + rng() % 20);
                break;
            default:
                text.insert(at, text.substr(at, rng() % 30));
                break;
            }
            if (text.empty()) text = "x";
        }
        TempFile f(text);
        s_HydrostaticsResult r;
        const int rc = kx_UTPFlotanCalc(f.path(), origin, kAxes, 1, 0, 0, &r);
        EXPECT_TRUE(rc == 0 || rc == 2 || rc == 3) << rc << "\n" << text;
    }
}

} // namespace

namespace {

// Half a box barge in millimetres, 12000 x 2000 x 3000 on the positive-y
// side and open at y = 0, completed by its y mirror copy, in a frame heeled
// 5 degrees and trimmed 2 degrees (rows of Rx(heel) Ry(trim)), origin
// 1500 mm up. The waterplane cuts only the walls, so the wet body is the
// box below the height h(x, y) of the plane, h linear: its volume and
// moments are polynomial integrals over the rectangle (3-point Gauss,
// exact here), taken in the world and mapped into the frame; so are the
// walls' areas and centres, and the waterplane is the rectangle seen
// through 1/|n_z|. Its box is that of the bottom corners and the wall tops.
TEST(PanelHydrostatics, HeeledAndTrimmedMirroredBargeInMillimetres) {
    const double L = 12000, B = 4000, D = 3000;
    TempFile f(boxBlock(L, 0, B / 2, D, true, "0 1 0"));
    const double phi = 5 * M_PI / 180, th = 2 * M_PI / 180;
    const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(phi), -std::sin(phi)}, {0, std::sin(phi), std::cos(phi)}};
    const double Ry[3][3] = {{std::cos(th), 0, std::sin(th)}, {0, 1, 0}, {-std::sin(th), 0, std::cos(th)}};
    double M[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                M[i][j] += Rx[i][k] * Ry[k][j];
    const double o[3] = {0, 0, 1500};
    const double *n = M[2];
    auto h = [&](double x, double y) { return o[2] - (n[0] * x + n[1] * y) / n[2]; };
    auto frame = [&](const double p[3], double out[3]) {
        for (int i = 0; i < 3; ++i)
            out[i] = M[i][0] * (p[0] - o[0]) + M[i][1] * (p[1] - o[1]) + M[i][2] * (p[2] - o[2]);
    };
    // 3-point Gauss-Legendre on [a, b].
    const double gx[3] = {-std::sqrt(0.6), 0, std::sqrt(0.6)}, gw[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
    auto gauss = [&](double a, double b, auto fn) {
        double s = 0;
        for (int i = 0; i < 3; ++i)
            s += gw[i] * fn((a + b) / 2 + (b - a) / 2 * gx[i]);
        return s * (b - a) / 2;
    };
    // Volume and first moments (world), then the centre in the frame.
    auto body = [&](auto g) {
        return gauss(0, L, [&](double x) { return gauss(-B / 2, B / 2, [&](double y) { return g(x, y); }); });
    };
    const double V = body([&](double x, double y) { return h(x, y); });
    const double cw[3] = {body([&](double x, double y) { return x * h(x, y); }) / V,
                          body([&](double x, double y) { return y * h(x, y); }) / V,
                          body([&](double x, double y) { return h(x, y) * h(x, y) / 2; }) / V};
    double cb[3];
    frame(cw, cb);
    // Wetted faces: the bottom and four walls, each area with its centre.
    double WS = L * B, mom[3] = {L * B * L / 2, 0, 0};
    auto wall = [&](auto pt, double a, double b) { // pt(s) gives (x, y) along the wall
        const double area = gauss(a, b, [&](double s) { return h(pt(s)[0], pt(s)[1]); });
        for (int c = 0; c < 2; ++c)
            mom[c] += gauss(a, b, [&](double s) { return pt(s)[c] * h(pt(s)[0], pt(s)[1]); });
        mom[2] += gauss(a, b, [&](double s) { return h(pt(s)[0], pt(s)[1]) * h(pt(s)[0], pt(s)[1]) / 2; });
        WS += area;
    };
    using P2 = std::array<double, 2>;
    wall([&](double s) { return P2{s, B / 2}; }, 0, L);
    wall([&](double s) { return P2{s, -B / 2}; }, 0, L);
    wall([&](double s) { return P2{0, s}; }, -B / 2, B / 2);
    wall([&](double s) { return P2{L, s}; }, -B / 2, B / 2);
    const double sw[3] = {mom[0] / WS, mom[1] / WS, mom[2] / WS};
    double cs[3];
    frame(sw, cs);
    // Waterplane: the rectangle's plane section, centred over its middle.
    const double Aw = L * B / std::fabs(n[2]), mid[3] = {L / 2, 0, h(L / 2, 0)};
    double cf[3];
    frame(mid, cf);
    // Box of the wet body in the frame.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (double x : {0.0, L})
        for (double y : {-B / 2, B / 2})
            for (double z : {0.0, h(x, y)}) {
                const double p[3] = {x, y, z};
                double q[3];
                frame(p, q);
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], q[c]);
                    hi[c] = std::max(hi[c], q[c]);
                }
            }
    s_HydrostaticsResult r;
    ASSERT_EQ(kx_UTPFlotanCalc(f.path(), o, M, 1.025e-6, 0, 0, &r), 0);
    const double *v = r.slot;
    const struct {
        int slot;
        double want, scale;
    } cases[] = {
        {KX_HYD_FWD_X, lo[0], L},
        {KX_HYD_AFT_X, hi[0], L},
        {KX_HYD_LWL, hi[0] - lo[0], L},
        {KX_HYD_BWL, hi[1] - lo[1], L},
        {KX_HYD_DRAFT, -lo[2], L},
        {KX_HYD_VOLUME, V, V},
        {KX_HYD_LCB, cb[0], L},
        {KX_HYD_DISPLACEMENT, V * 1.025e-6, V * 1.025e-6},
        {KX_HYD_TCB, cb[1], L},
        {KX_HYD_VCB, cb[2], L},
        {KX_HYD_WP_AREA, Aw, Aw},
        {KX_HYD_LCF, cf[0], L},
        {KX_HYD_WETTED, WS, WS},
        {KX_HYD_WS_X, cs[0], L},
        {KX_HYD_WS_Z, cs[2], L},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(v[c.slot], c.want, 1e-9 * c.scale) << c.slot;
}

} // namespace

namespace {

// A round prism: the regular 24-gon of radius R about (y, z) = (0, R) swept
// from x = 0 to L, its sides split into outward triangles and its ends fans
// from a centre node, floating in a frame heeled about x (rows of Rx(heel))
// with its origin at height h0. Its wet body is the prism of the section
// clipped at the tilted waterline, so the oracle is plane geometry: the
// clipped polygon's area, centre and wet perimeter (clipped here edge by
// edge, apart from the panel clipping), mapped into the frame. The
// waterline through the axis meets a vertex and the end centres exactly
// (h0 = R), beside its one-ulp twin; in metres and in millimetres.
TEST(PanelHydrostatics, RoundPrismHeeledAgainstItsClippedSection) {
    const int N = 24;
    struct Case {
        double heelDeg, h0; // h0 in radii
        bool ulp;
    } cases[] = {{0, 1, false}, {0, 1, true}, {20, 1.3, false}, {-35, 0.6, false}};
    for (double s : {1.0, 1000.0})
        for (const Case &k : cases) {
            SCOPED_TRACE(std::to_string(s) + " " + std::to_string(k.heelDeg) + " " + std::to_string(k.h0) +
                         (k.ulp ? " ulp" : ""));
            const double R = 1.5 * s, L = 8 * s;
            double h0 = k.h0 * R;
            if (k.ulp) h0 = std::nextafter(h0, 2 * h0);
            std::vector<std::array<double, 2>> poly;
            for (int i = 0; i < N; ++i)
                poly.push_back({R * std::cos(2 * M_PI * i / N), R + R * std::sin(2 * M_PI * i / N)});
            // The panel file: ring 1 at x = 0 (nodes 1..N), ring 2 at x = L
            // (N+1..2N), end centres 2N+1 and 2N+2.
            std::string text = "prism\n";
            char buf[160];
            std::snprintf(buf, sizeof buf, "%d %d 0 0 0\n", 2 * N + 2, 4 * N);
            text += buf;
            for (double x : {0.0, L})
                for (const auto &p : poly) {
                    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", x, p[0], p[1]);
                    text += buf;
                }
            std::snprintf(buf, sizeof buf, "0 0 %.17g\n%.17g 0 %.17g\n", R, L, R);
            text += buf;
            for (int i = 1; i <= N; ++i) {
                const int j = i % N + 1;
                std::snprintf(buf, sizeof buf, "%d %d %d\n%d %d %d\n%d %d %d\n%d %d %d\n", i, j, N + j, i, N + j,
                              N + i, 2 * N + 1, j, i, 2 * N + 2, N + i, N + j);
                text += buf;
            }
            TempFile f(text);

            const double ph = k.heelDeg * M_PI / 180, c = std::cos(ph), sn = std::sin(ph);
            const double axes[3][3] = {{1, 0, 0}, {0, c, -sn}, {0, sn, c}};
            const double origin[3] = {0, 0, h0};
            auto yf = [&](const std::array<double, 2> &p) { return c * p[0] - sn * (p[1] - h0); };
            auto zf = [&](const std::array<double, 2> &p) { return sn * p[0] + c * (p[1] - h0); };
            // Clip the section to zf < 0, keeping the wet edges apart.
            std::vector<std::array<double, 2>> wet;
            double perimeter = 0, perimZ = 0;
            for (int i = 0; i < N; ++i) {
                const auto &a = poly[size_t(i)], &b = poly[size_t((i + 1) % N)];
                const double za = zf(a), zb = zf(b);
                const std::array<double, 2> cut = {a[0] + za / (za - zb) * (b[0] - a[0]),
                                                   a[1] + za / (za - zb) * (b[1] - a[1])};
                std::array<double, 2> e0 = a, e1 = b;
                if (za < 0) wet.push_back(a);
                if ((za < 0) != (zb < 0)) wet.push_back(cut);
                if (za >= 0 && zb >= 0) continue;
                if (za >= 0) e0 = cut;
                if (zb >= 0) e1 = cut;
                const double len = std::hypot(e1[0] - e0[0], e1[1] - e0[1]);
                perimeter += len;
                perimZ += len * (zf(e0) + zf(e1)) / 2;
            }
            double A = 0, cy = 0, cz = 0, lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (size_t i = 0; i < wet.size(); ++i) {
                const auto &a = wet[i], &b = wet[(i + 1) % wet.size()];
                const double cr = a[0] * b[1] - b[0] * a[1];
                A += cr / 2;
                cy += (a[0] + b[0]) * cr / 6;
                cz += (a[1] + b[1]) * cr / 6;
                lo[0] = std::min(lo[0], yf(a));
                hi[0] = std::max(hi[0], yf(a));
                lo[1] = std::min(lo[1], zf(a));
            }
            const std::array<double, 2> centre = {cy / A, cz / A};
            // The waterline: the two cut points, the only wet ones at zf = 0.
            double width = 0;
            for (size_t i = 0; i < wet.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (std::fabs(zf(wet[i])) < 1e-9 * R && std::fabs(zf(wet[j])) < 1e-9 * R)
                        width = std::max(width, std::hypot(wet[i][0] - wet[j][0], wet[i][1] - wet[j][1]));
            const double WS = L * perimeter + 2 * A;

            s_HydrostaticsResult r;
            ASSERT_EQ(kx_UTPFlotanCalc(f.path(), origin, axes, 1, 0, 0, &r), 0);
            const double *v = r.slot;
            const struct {
                int slot;
                double want, scale;
            } checks[] = {
                {KX_HYD_FWD_X, 0, L},
                {KX_HYD_AFT_X, L, L},
                {KX_HYD_BWL, hi[0] - lo[0], R},
                {KX_HYD_DRAFT, -lo[1], R},
                {KX_HYD_VOLUME, L * A, L * A},
                {KX_HYD_LCB, L / 2, L},
                {KX_HYD_TCB, yf(centre), R},
                {KX_HYD_VCB, zf(centre), R},
                {KX_HYD_WP_AREA, L * width, L * width},
                {KX_HYD_LCF, L / 2, L},
                {KX_HYD_WETTED, WS, WS},
                {KX_HYD_WS_X, L / 2, L},
                {KX_HYD_WS_Z, (L * perimZ + 2 * A * zf(centre)) / WS, R},
            };
            for (const auto &ch : checks)
                EXPECT_NEAR(v[ch.slot], ch.want, 1e-10 * ch.scale) << ch.slot;
        }
}

} // namespace

namespace {

// Mirror copies in two and three axes: a box [0,2] x [0,1] x [0,2] (open at
// y = 0, its walls at x = 0 and z = 0 doubled inside the mirrored body,
// where their terms cancel) copied into every octant the mirror values
// name. A copy negated in two axes is a turn and keeps its node order; one
// in one or three axes is a reflection and takes 0, 2, 1. Taken the other
// way round, a copy's volume comes out negative.
TEST(PanelHydrostatics, CopiesMirroredInSeveralAxesKeepTheirVolume) {
    const struct {
        const char *mirror;
        double oz, volume, area;
    } cases[] = {{"1 1 0", 1, 4 * 2 * 1 * 1, 4 * 2 * 1}, {"1 1 1", 0, 4 * 2 * 1 * 2, 4 * 2 * 1},
                 {"0 1 1", -1, 2 * 2 * 1 * 1, 2 * 2 * 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mirror);
        TempFile f(boxBlock(2, 0, 1, 2, true, c.mirror));
        const double origin[3] = {0, 0, c.oz};
        s_HydrostaticsResult r;
        ASSERT_EQ(kx_UTPFlotanCalc(f.path(), origin, kAxes, 1, 0, 0, &r), 0);
        EXPECT_NEAR(r.slot[KX_HYD_VOLUME], c.volume, 1e-12);
        EXPECT_NEAR(r.slot[KX_HYD_WP_AREA], c.area, 1e-12);
        EXPECT_NEAR(r.slot[KX_HYD_TCB], 0, 1e-12);
    }
}

} // namespace

namespace {

// A box resting on the waterplane, its bottom exactly at z' = 0, is dry:
// nothing is integrated and slots 1 to 5 come from the empty box (the
// largest double and its negative). Lowered by one ulp it is wet by a film:
// still no volume to speak of, but its waterplane is the whole bottom, its
// ends are those of the box and its centres are the middle.
TEST(PanelHydrostatics, BottomOnTheWaterplaneAndOneUlpBelow) {
    TempFile f(boxBlock(4, 0, 2, 1));
    s_HydrostaticsResult r;
    const double dry[3] = {0, 0, 0};
    ASSERT_EQ(kx_UTPFlotanCalc(f.path(), dry, kAxes, 1, 0, 0, &r), 0);
    EXPECT_EQ(r.slot[KX_HYD_VOLUME], 0);
    EXPECT_EQ(r.slot[KX_HYD_WP_AREA], 0);
    EXPECT_EQ(r.slot[KX_HYD_WETTED], 0);
    EXPECT_EQ(r.slot[KX_HYD_FWD_X], DBL_MAX);
    EXPECT_EQ(r.slot[KX_HYD_AFT_X], -DBL_MAX);
    EXPECT_EQ(r.slot[KX_HYD_DRAFT], -DBL_MAX);
    EXPECT_EQ(r.slot[KX_HYD_LCB], 0);
    EXPECT_EQ(r.slot[KX_HYD_LCB_PCT], 0);
    EXPECT_EQ(r.slot[KX_HYD_LCF], 0);
    const double wet[3] = {0, 0, std::nextafter(0.0, 1.0)};
    ASSERT_EQ(kx_UTPFlotanCalc(f.path(), wet, kAxes, 1, 0, 0, &r), 0);
    EXPECT_NEAR(r.slot[KX_HYD_VOLUME], 0, 1e-300);
    EXPECT_NEAR(r.slot[KX_HYD_WP_AREA], 8, 1e-12);
    EXPECT_NEAR(r.slot[KX_HYD_WETTED], 8, 1e-12);
    EXPECT_EQ(r.slot[KX_HYD_FWD_X], 0);
    EXPECT_EQ(r.slot[KX_HYD_AFT_X], 4);
    EXPECT_EQ(r.slot[KX_HYD_BWL], 2);
    EXPECT_NEAR(r.slot[KX_HYD_LCF], 2, 1e-12);
    EXPECT_NEAR(r.slot[KX_HYD_LCF_PCT], 0.5, 1e-12);
    EXPECT_NEAR(r.slot[KX_HYD_WS_X], 2, 1e-12);
}

} // namespace
