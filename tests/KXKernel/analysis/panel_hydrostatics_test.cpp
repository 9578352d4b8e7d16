// Panel-file hydrostatics: a closed cube half immersed, a half body
// completed by its mirror copy, a tilted frame, and files the reader must
// refuse (a missing file, a header only, a short block, a panel naming a
// node the block does not have).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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
    // The report labels these as percentages of the waterline length.
    EXPECT_NEAR(v[KX_HYD_LCB_PCT], 50, 1e-9);
    EXPECT_NEAR(v[KX_HYD_LCF_PCT], 50, 1e-9);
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
