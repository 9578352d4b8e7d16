// Point files and the tabulated objects read from them: the line reader's
// records against small hand-written files, TabCurve, TabSnake and TabSurf
// against the polylines and patches they select, and every file error.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/child_process.h"
#include "support/kernel_fixture.h"
#include "support/nurb_forms.h"

namespace {

namespace fs = std::filesystem;

class Tabulated : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // A folder of this run's own: two runs of the suite at once (the
        // plain and the instrumented build) must not share their files.
        std::string t = (fs::temp_directory_path() / "kx_tab_XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
    }
    void TearDown() override {
        fs::remove_all(dir);
        KernelTest::TearDown();
    }
    std::string write(const std::string &name, const std::string &text) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    kx_OBJ create(const std::string &text) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
        EXPECT_NE(o, nullptr) << text;
        if (o) {
            EXPECT_FALSE(kx_HasSyntaxError(o)) << text;
        }
        return o;
    }
    fs::path dir;
};

std::vector<s_3DNode> readAll(const std::string &path, int *rc, int override = -1,
                              const double *origin = nullptr, const double *axes = nullptr) {
    s_3DNodeLink *list = nullptr;
    int count = -1;
    *rc = kx_Read3DA(path.c_str(), override >= 0, override, origin, axes, &list, &count);
    std::vector<s_3DNode> out;
    while (list) {
        s_3DNode n{};
        list = kx_Get3DNode(list, &n);
        out.push_back(n);
    }
    EXPECT_EQ(int(out.size()), count);
    return out;
}

TEST_F(Tabulated, PointFileRecords) {
    int rc = -1;
    // Two coordinates: z = 0; a move takes the code of the line after it.
    auto r = readAll(write("a.2DA", "0 0 0\n1 1 1\n1 1 1\n"), &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, 0);
    EXPECT_EQ(r[0].pen, 1);
    EXPECT_EQ(r[1].kind, 1);
    EXPECT_EQ(r[2].z, 0.0);
    // Negative pens draw with kind 2; codes modulo 256; headers and
    // comments skipped wherever they stand.
    r = readAll(write("b.3DA", "points of a station\n0 1 2 3\n-3 4 5 6\n# note\n300 7 8 9\n"), &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].pen, 3);
    EXPECT_EQ(r[1].kind, 2);
    EXPECT_EQ(r[1].pen, 3);
    EXPECT_EQ(r[2].pen, 44);
    EXPECT_EQ(r[2].y, 8.0);
    // A last move keeps the code of the record before it.
    r = readAll(write("c.3DA", "0 0 0 0\n5 1 0 0\n0 2 0 0\n"), &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].kind, 0);
    EXPECT_EQ(r[2].pen, 5);
    // A change in the number of values stops the reading, records kept.
    r = readAll(write("d.3DA", "0 0 0 0\n1 1 0 0\n1 2 0\n1 3 0 0\n"), &rc);
    EXPECT_EQ(rc, 3);
    EXPECT_EQ(r.size(), 2u);
    // A line of 127 characters is read whole (a carriage return before its
    // end not counted); a longer one, data or not, stops the reading as a
    // bad line: cut, it would read as other numbers.
    const std::string full = "1 2 0 " + std::string(127 - 8, ' ') + "33";
    ASSERT_EQ(full.size(), 127u);
    r = readAll(write("g.3DA", "0 0 0 0\n" + full + "\r\n1 4 0 0\n"), &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].z, 33.0);
    for (const std::string &text :
         {"0 0 0 0\n" + full + "4\n1 4 0 0\n", "0 0 0 0\n# " + std::string(130, '-') + "\n"}) {
        r = readAll(write("h.3DA", text), &rc);
        EXPECT_EQ(rc, 3);
        EXPECT_EQ(r.size(), 1u);
    }
    // Override pen on every record; a frame maps the points to the world.
    const double origin[3] = {10, 0, 0}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    r = readAll(write("e.3DA", "0 1 2 3\n1 1 0 0\n"), &rc, 0x1207, origin, axes);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].pen, 7);
    EXPECT_EQ(r[1].pen, 7);
    EXPECT_DOUBLE_EQ(r[0].x, 10 - 2);
    EXPECT_DOUBLE_EQ(r[0].y, 1);
    EXPECT_DOUBLE_EQ(r[0].z, 3);
    // Empty, blank-only, text-only and missing files.
    struct Case {
        const char *text;
        int rc;
    } cases[] = {{"", 2}, {"\n   \n\n", 0}, {"no numbers here\nnor here\n", 2}};
    for (const Case &c : cases) {
        r = readAll(write("f.3DA", c.text), &rc);
        EXPECT_EQ(rc, c.rc) << c.text;
        EXPECT_TRUE(r.empty());
    }
    readAll((dir / "missing.3DA").string(), &rc);
    EXPECT_EQ(rc, 1);
}

// A coordinate that is no finite number ("nan", "inf", one out of range)
// ends the line's values, as the reader takes a number out of range: the
// point it stood in is an error reading the file, never a point.
TEST_F(Tabulated, CoordinatesThatAreNoFiniteNumbersAreRefused) {
    for (const char *bad : {"nan", "inf", "-inf", "NaN", "infinity", "1e400", "-nan"}) {
        SCOPED_TRACE(bad);
        const std::string path = write("n.3DA", std::string("0 0 0 0\n1 ") + bad + " 1 1\n1 2 2 2\n");
        int rc = -1;
        const auto r = readAll(path, &rc);
        EXPECT_EQ(rc, 3);
        EXPECT_EQ(r.size(), 1u);
        kx_OBJ tp = create("TabPoint tp 1 1 / \"" + path + "\" 2 * ;");
        kx_OBJ tc = create("TabCurve tc 1 1 1x1 / * \"" + path + "\" 1 * ;");
        ASSERT_TRUE(tp && tc);
        EXPECT_EQ(kx_ForceValidTable(tp), 0);
        EXPECT_EQ(kx_GetObjectError(tp), KX_ERR_TABLE_FILE_READ);
        EXPECT_EQ(kx_ForceValidTable(tc), 0);
        EXPECT_EQ(kx_GetObjectError(tc), KX_ERR_TABLE_FILE_READ);
        kx_ObjectDestroy(tp);
        kx_ObjectDestroy(tc);
    }
    // The same line with a number reads.
    const std::string path = write("g.3DA", "0 0 0 0\n1 3 1 1\n");
    kx_OBJ tp = create("TabPoint tp 1 1 / \"" + path + "\" 2 * ;");
    ASSERT_NE(tp, nullptr);
    double xyz[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalPoint(tp, xyz), 1) << kx_GetObjectError(tp);
    EXPECT_EQ(xyz[0], 3.0);
}

// A list read from a file that then fails (a line of another width) is
// freed from its last node; an empty list is allowed.
TEST_F(Tabulated, PointNodeListIsFreedFromItsLastNode) {
    s_3DNodeLink *list = nullptr;
    int count = 0;
    ASSERT_EQ(kx_Read3DA(write("c.3DA", "0 0 0 0\n1 1 1 1\n1 1 1\n").c_str(), 0, 0, nullptr, nullptr, &list,
                         &count),
              3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list->next->next, list); // circular: the handle is the last node
    kx_FreePointNodeList(list);
    kx_FreePointNodeList(nullptr);
}

TEST_F(Tabulated, CurveFromTheSelectedPolyline) {
    // Polyline 2 has 15 points along a helix-like path; a TabCurve of 10
    // divisions takes its first 11.
    std::string text = "0 9 9 9\n1 8 8 8\n";
    std::vector<std::array<double, 3>> pts;
    for (int i = 0; i < 15; ++i) {
        pts.push_back({std::cos(0.3 * i), std::sin(0.3 * i), 0.1 * i});
        char line[128];
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", i == 0 ? 0 : 1, pts.back()[0],
                      pts.back()[1], pts.back()[2]);
        text += line;
    }
    text += "0 0 0 0\n1 1 0 0\n1 2 0 0\n";
    const std::string path = write("curve.3DA", text);
    kx_OBJ c = create("TabCurve tc 1 1 10x1 / * \"" + path + "\" 2 * ;");
    ASSERT_EQ(kx_ForceValidTable(c), 1) << kx_GetObjectError(c);
    int n = 0;
    const s_Array *T = kx_GetCurveTable(c, &n);
    ASSERT_EQ(n, 10);
    for (int i = 0; i <= 10; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(kx::A3(T, i, 0, k + 1), pts[size_t(i)][size_t(k)], 1e-12);
    // Corners at the interior vertices: one break each, with the chord
    // directions on either side.
    EXPECT_EQ(kx_NumCurveBreaks(c, -1), 9);
    // A read for no object or into no table is refused.
    kx::ScopedArray rows(kx_ARRAY_REAL);
    kx_Redim(&rows, 3, -1, 11, 0, 1, 1, 3);
    EXPECT_EQ(kx_ReadTabulatedData(nullptr, 2, 10, 0, &rows), KX_ERR_PROGRAM_MATH);
    EXPECT_EQ(kx_ReadTabulatedData(c, 2, 10, 0, nullptr), KX_ERR_PROGRAM_MATH);
    // Between vertices the curve is the chord.
    const double t = 0.25;
    double p[6];
    ASSERT_EQ(kx_EvalCurve(c, &t, 1, 0, 1, p), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], 0.5 * (pts[2][size_t(k)] + pts[3][size_t(k)]), 1e-9);

    // The errors of the selection.
    struct Case {
        std::string record;
        int error;
    } cases[] = {
        {"TabCurve e1 1 1 20x1 / * \"" + path + "\" 2 * ;", 184}, // the polyline is too short
        {"TabCurve e2 1 1 2x1 / * \"" + path + "\" 4 * ;", 183},  // only three polylines
        {"TabCurve e3 1 1 2x1 / * \"" + (dir / "none.3DA").string() + "\" 1 * ;", 193},
        {"TabCurve e4 1 1 2x1 / * \"" + write("empty.3DA", "") + "\" 1 * ;", 218},
        {"TabCurve e5 1 1 2x1 / * \"" + write("bad.3DA", "0 1 2 3\n1 1 2\n") + "\" 1 * ;", 194},
    };
    for (const Case &k : cases) {
        kx_OBJ e = create(k.record);
        EXPECT_EQ(kx_ForceValidTable(e), 0) << k.record;
        EXPECT_EQ(kx_GetObjectError(e), k.error) << k.record;
    }
}

TEST_F(Tabulated, SurfaceFromTheSelectedPatch) {
    // Two patches of 3 x 2 intervals; the second is z = x y on a grid, so
    // its bilinear surface is exact.
    auto patch = [](double scale) {
        std::string t;
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 3; ++i) {
                const double x = i * scale, y = j * scale;
                char line[128];
                std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", i == 0 ? 0 : 1, x, y, x * y);
                t += line;
            }
        return t;
    };
    const std::string path = write("two.PAT", patch(1.0) + "0 0 0 0\n" + patch(0.5));
    kx_OBJ s = create("TabSurf ts 1 1 3x1 2x1 0 / \"" + path + "\" 2 * ;");
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    for (double u : {0.0, 0.2, 0.5, 1.0})
        for (double v : {0.0, 0.35, 1.0}) {
            const double uv[2] = {u, v};
            double p[3];
            ASSERT_EQ(kx_EvalSurface(s, uv, 1, p), 1);
            // x = 1.5 u, y = v; z is bilinear within each cell.
            EXPECT_NEAR(p[0], 1.5 * u, 1e-12);
            EXPECT_NEAR(p[1], 1.0 * v, 1e-12);
        }
    const double uv[2] = {0.5, 0.5};
    double p[3];
    ASSERT_EQ(kx_EvalSurface(s, uv, 1, p), 1);
    EXPECT_NEAR(p[2], 0.75 * 0.5, 1e-12); // a node of the data grid
    NURBSurface f;
    kx_InitializeNURBSurface(&f);
    EXPECT_EQ(kx_IsSurfNURBExact(s, -1.0, &f), 1);
    EXPECT_EQ(f.nvu, 4);
    EXPECT_EQ(f.nvv, 3);
    kx_DeallocateNURBSurface(&f);
    // Every grid line of the bilinear patch is a tangent break: 1/3 and 2/3
    // in u (three intervals), 1/2 in v (two).
    for (auto [dir, want] :
         {std::pair{1, std::vector<double>{1.0 / 3, 2.0 / 3}}, std::pair{2, std::vector<double>{0.5}}}) {
        ASSERT_EQ(kx_NumSurfBreaks(s, dir, -1), int(want.size())) << "direction " << dir;
        for (size_t i = 0; i < want.size(); ++i) {
            const s_BreakLine *b = kx_GetSurfBreak(s, dir, -1, int(i) + 1);
            ASSERT_NE(b, nullptr);
            EXPECT_NEAR(b->t, want[i], 1e-12);
            EXPECT_EQ(b->order, 1);
        }
    }

    struct Case {
        std::string record;
        int error;
    } cases[] = {
        {"TabSurf e1 1 1 3x1 2x1 0 / \"" + path + "\" 3 * ;", 185}, // two patches only
        {"TabSurf e2 1 1 2x1 2x1 0 / \"" + path + "\" 1 * ;", 186}, // rows of four points
        {"TabSurf e3 1 1 3x1 4x1 0 / \"" + path + "\" 1 * ;", 186}, // too few rows
    };
    for (const Case &k : cases) {
        kx_OBJ e = create(k.record);
        EXPECT_EQ(kx_ForceValidTable(e), 0) << k.record;
        EXPECT_EQ(kx_GetObjectError(e), k.error) << k.record;
    }
}

// A frame turned and moved: Frame3 at (1, 2, 3) whose x axis is the world y
// axis and whose xy plane holds the world z axis has the axes (0, 1, 0),
// (0, 0, 1), (1, 0, 0), so the file's (a, b, c) lies at (1 + c, 2 + a, 3 + b).
// Its matrix differs from its transpose, so reading the axes as columns
// instead of rows is told apart. Every tabulated kind takes its frame.
TEST_F(Tabulated, PointsCurvesPatchesAndWiresInATurnedFrame) {
    const std::string path =
        write("framed.3DA", "0 1 0 0\n1 2 0 0\n1 3 1 0\n1 4 1 1\n"
                            "0 9 9 9\n0 0 0 0\n1 1 0 0\n1 2 0 0\n0 0 1 0\n1 1 1 1\n1 2 1 0\n");
    kx_OBJ o = kxtest::point(model, "O", 1, 2, 3);
    ASSERT_NE(kxtest::build(model, "F", "Frame3", {o, kxtest::point(model, "X", 1, 3, 3), kxtest::point(model, "Y", 1, 2, 4)}),
              nullptr);
    auto world = [](double a, double b, double c) { return std::array<double, 3>{1 + c, 2 + a, 3 + b}; };
    auto expectAt = [](const double *p, const std::array<double, 3> &w, const char *what) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], w[size_t(k)], 1e-9) << what << " coordinate " << k;
    };
    double p[3];
    kx_OBJ tp = create("TabPoint tp 1 1 / \"" + path + "\" 4 F ;");
    ASSERT_EQ(kx_EvalPoint(tp, p), 1) << kx_GetObjectError(tp);
    expectAt(p, world(4, 1, 1), "point");
    kx_OBJ tc = create("TabCurve tc 1 1 3x1 / * \"" + path + "\" 1 F ;");
    ASSERT_EQ(kx_ForceValidTable(tc), 1) << kx_GetObjectError(tc);
    ASSERT_EQ(kx_CurvePt(tc, 0.5, p), 1); // halfway between the file's (2, 0, 0) and (3, 1, 0)
    expectAt(p, world(2.5, 0.5, 0), "curve");
    // The second patch: rows (0..2, 0, 0) and (0, 1, 0), (1, 1, 1), (2, 1, 0).
    kx_OBJ ts = create("TabSurf ts 1 1 2x1 1x1 0 / \"" + path + "\" 2 F ;");
    ASSERT_EQ(kx_ForceValidTable(ts), 1) << kx_GetObjectError(ts);
    const double corner[2] = {0.5, 1.0}, inside[2] = {0.25, 0.5};
    ASSERT_EQ(kx_EvalSurface(ts, corner, 1, p), 1);
    expectAt(p, world(1, 1, 1), "patch node");
    ASSERT_EQ(kx_EvalSurface(ts, inside, 1, p), 1); // bilinear within the first cell
    expectAt(p, world(0.5, 0.5, 0.25), "patch cell");
    kx_OBJ wf = create("WireFrame wf 1 1 / \"" + path + "\" F ;");
    ASSERT_EQ(kx_ForceValidTable(wf), 1) << kx_GetObjectError(wf);
    int count = 0, stride = 0;
    const double *q = kx_GetTableChainNodeLine(wf, 0, 0, &count, &stride);
    ASSERT_NE(q, nullptr);
    ASSERT_GE(count, 2);
    expectAt(q, world(1, 0, 0), "wire start");
    expectAt(q + stride, world(2, 0, 0), "wire second point");
}

TEST_F(Tabulated, SnakeOfUVPointsOnItsSurface) {
    kxtest::point(model, "P00", 0, 0, 0);
    kxtest::point(model, "P10", 2, 0, 0);
    kxtest::point(model, "P01", 0, 2, 0);
    kxtest::point(model, "P11", 2, 2, 0);
    create("BSurf PL 1 1 4x1 4x1 0 / 1 1 2 { P00 P10 P01 P11 } ;");
    const std::string path = write("uv.2DA", "0 0.1 0.2\n1 0.4 0.2\n1 0.6 0.7\n1 0.9 0.8\n0 0 0\n1 1 1\n");
    // Degree 1, scale 1, angle 0, placed on the surface about its centre.
    kx_OBJ sn = create("TabSnake sn 1 1 3x1 / * \"" + path + "\" 1 1 PL 1.0 0.0 ;");
    ASSERT_EQ(kx_ForceValidTable(sn), 1) << kx_GetObjectError(sn);
    int n = 0;
    const s_Array *T = kx_GetSnakeTable(sn, &n);
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(n, 3);
    const double want[4][2] = {{0.1, 0.2}, {0.4, 0.2}, {0.6, 0.7}, {0.9, 0.8}};
    for (int i = 0; i <= 3; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(kx::A3(T, i, 0, c + 1), want[i][c], 1e-12);
    // Its exact (u, v) form: order integer 3 + 1, one control point per
    // division, taken from the table rows i x sub-divisions.
    kx_OBJ sub = create("TabSnake sd 1 1 3x2 / * \"" + path + "\" 1 1 PL 1.0 0.0 ;");
    for (kx_OBJ o : {sn, sub}) {
        kxtest::CurveForm f;
        ASSERT_EQ(kx_IsSnakeNURBExact(o, -1.0, &f.c), 1);
        EXPECT_EQ(f.c.order, 2);
        ASSERT_EQ(f.c.nv, 4);
        EXPECT_EQ(f.c.dim, 2);
        for (int i = 0; i <= 3; ++i)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(kx::A2(&f.c.ctrlPts, i + 1, c + 1), want[i][c], 1e-12);
    }
    // Of degree 3 the file's rows are the B-spline's control points, not
    // points of the snake's table.
    kx_OBJ cubic = create("TabSnake sc 1 1 3x2 / * \"" + path + "\" 1 3 PL 1.0 0.0 ;");
    ASSERT_EQ(kx_ForceValidTable(cubic), 1) << kx_GetObjectError(cubic);
    kxtest::CurveForm cf;
    ASSERT_EQ(kx_IsSnakeNURBExact(cubic, -1.0, &cf.c), 1);
    ASSERT_EQ(cf.c.order, 4);
    ASSERT_EQ(cf.c.nv, 4);
    for (int i = 0; i <= 3; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(kx::A2(&cf.c.ctrlPts, i + 1, c + 1), want[i][c], 1e-12);
    // The Bezier's midpoint (P0 + 3 P1 + 3 P2 + P3) / 8, by the snake itself.
    kx::ScopedArray at(kx_ARRAY_REAL), uv(kx_ARRAY_REAL);
    kx_Redim(&at, 1, 0, 0);
    kx::A1(&at, 0) = 0.5;
    kx_Redim(&uv, 3, 0, 0, 0, 0, 1, 2);
    kx_OBJ onto = nullptr;
    ASSERT_EQ(kx_Snake(cubic, &at, 0, 0, &onto, &uv), 1);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(kx::A3(&uv, 0, 0, c + 1),
                    (want[0][c] + 3 * want[1][c] + 3 * want[2][c] + want[3][c]) / 8, 1e-12);
    // Rotated a quarter turn and halved about the centre.
    kx_OBJ rot = create("TabSnake sr 1 1 3x1 / * \"" + path + "\" 1 1 PL 0.5 90.0 ;");
    ASSERT_EQ(kx_ForceValidTable(rot), 1) << kx_GetObjectError(rot);
    T = kx_GetSnakeTable(rot, &n);
    for (int i = 0; i <= 3; ++i) {
        const double du = want[i][0] - 0.5, dv = want[i][1] - 0.5;
        EXPECT_NEAR(kx::A3(T, i, 0, 1), 0.5 + 0.5 * dv, 1e-12);
        EXPECT_NEAR(kx::A3(T, i, 0, 2), 0.5 - 0.5 * du, 1e-12);
    }
}

// The host's answer to callback 1: the path it gives as the model's file.
std::string &hostModelPath() {
    static std::string path;
    return path;
}

void answerModelPath(void *arg) {
    auto *req = static_cast<KXFileNameRequest *>(arg);
    std::snprintf(req->fileName, sizeof req->fileName, "%s", hostModelPath().c_str());
}

TEST_F(Tabulated, FileNamesBesideTheModelTheHostNames) {
    // A bare name without a dot goes into the folder of the path the host
    // answers (not the folder the model was last named in), with the
    // default extension; a name with a folder is used as it stands.
    ASSERT_EQ(kx_SetModelFilename(model, "/nonexistent/elsewhere/hull.vz2"), 0);
    hostModelPath() = (dir / "hull.vz2").string();
    kx_SetCallback(KXCB_TEMP_FILE_NAME, answerModelPath);
    write("pts.3DA", "0 1 2 3\n1 4 5 6\n");
    kx_OBJ tp = create("TabPoint tp 1 1 / \"pts\" 2 * ;");
    double p[3];
    ASSERT_EQ(kx_EvalPoint(tp, p), 1) << kx_GetObjectError(tp);
    EXPECT_EQ(p[0], 4.0);
    char path[512];
    kx_GetTabulatedFilePath(tp, ".3DA", path, sizeof path);
    EXPECT_EQ(std::string(path), (dir / "pts.3DA").string());
    // A path written on Windows: cut after its last backslash.
    hostModelPath() = "C:\\ships\\hull.vz2";
    kx_GetTabulatedFilePath(tp, ".3DA", path, sizeof path);
    EXPECT_EQ(std::string(path), "C:\\ships\\pts.3DA");
    kx_OBJ far = create("TabPoint tq 1 1 / \"/nonexistent/pts\" 1 * ;");
    kx_GetTabulatedFilePath(far, ".3DA", path, sizeof path);
    EXPECT_EQ(std::string(path), "/nonexistent/pts.3DA");
    EXPECT_EQ(kx_EvalPoint(far, p), 0);
    EXPECT_EQ(kx_GetObjectError(far), 193);
    hostModelPath() = (dir / "hull.vz2").string();
    kx_OBJ few = create("TabPoint tr 1 1 / \"pts\" 3 * ;");
    EXPECT_EQ(kx_EvalPoint(few, p), 0);
    EXPECT_EQ(kx_GetObjectError(few), 182);

    // Callbacks switched off: the bare name, the handler never asked.
    const int was = kx_SetCallbacksEnabled(0);
    hostModelPath() = "/should/not/be/asked/hull.vz2";
    kx_GetTabulatedFilePath(tp, ".3DA", path, sizeof path);
    EXPECT_EQ(std::string(path), "pts.3DA");
    kx_SetCallbacksEnabled(was);
    // No handler: nobody answers, and the bare name stands too.
    kx_SetCallback(KXCB_TEMP_FILE_NAME, nullptr);
    kx_GetTabulatedFilePath(tp, ".3DA", path, sizeof path);
    EXPECT_EQ(std::string(path), "pts.3DA");
}

// A FIFO, a device or a file too large to be a point file, named by a
// model: refused with the file codes at once, nothing read and nothing
// thrown. Run in a child process, so a call that blocks fails the test.
TEST_F(Tabulated, SpecialAndHugeFilesNamedByAModel) {
    const std::string fifo = (dir / "pipe.3DA").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file one byte longer than the largest point file read.
    const std::string huge = (dir / "huge.3DA").string();
    {
        FILE *f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), (off_t(128) << 20) + 1), 0);
        std::fclose(f);
    }
    struct Case {
        std::string path;
        int read, error;
    } cases[] = {{fifo, 1, 193}, {"/dev/./zero", 1, 193}, {dir.string(), 1, 193}, {huge, 3, 194}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const std::string failure = kxtest::runInChild([&] {
            s_3DNodeLink *list = nullptr;
            int count = -1;
            const int rc = kx_Read3DA(c.path.c_str(), 0, 0, nullptr, nullptr, &list, &count);
            kx_Free3DNodes(list);
            if (rc != c.read || count != 0 || list) return false;
            // Every tabulated type takes the file's error.
            const std::string q = "\"" + c.path + "\"";
            const std::string records[] = {
                "TabPoint a 1 1 / " + q + " 1 * ;",
                "TabCurve b 1 1 2x1 / * " + q + " 1 * ;",
                "TabSurf c 1 1 2x1 2x1 0 / " + q + " 1 * ;",
            };
            for (const std::string &r : records) {
                kx_OBJ o = kx_CreateObjectFromSyntax(model, r.c_str(), nullptr);
                if (!o || kx_ForceValidTable(o) || kx_GetObjectError(o) != c.error) {
                    std::fprintf(stderr, "%s: error %d\n", r.c_str(), o ? kx_GetObjectError(o) : -1);
                    return false;
                }
            }
            return true;
        });
        EXPECT_EQ(failure, "");
    }
}

// Numbers are read with a decimal point whatever the process locale (a
// reader that follows the locale stops at the point under a decimal comma
// and finds too few values); carriage returns end lines as newlines do,
// before a newline or alone (a file of carriage returns alone is no one
// long line of a single record), also on a blank line; a last move keeps
// the pen before it.
TEST_F(Tabulated, PointFileUnderADecimalCommaLocaleWithCarriageReturns) {
    struct Restore {
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    for (const std::string end : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(end == "\r\n" ? "CR LF" : end == "\r" ? "CR" : "LF");
        const std::string path =
            write("ends.3DA", "0 1.5 2.25 3" + end + "2 4.5 .5 1e1" + end + end + "0 7 8 -9.75" + end);
        int rc = -1;
        const auto r = readAll(path, &rc);
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(r.size(), 3u);
        const double want[3][3] = {{1.5, 2.25, 3}, {4.5, 0.5, 10}, {7, 8, -9.75}};
        const int kinds[3] = {0, 1, 0};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r[size_t(i)].kind, kinds[i]) << i;
            EXPECT_EQ(r[size_t(i)].pen, 2) << i;
            EXPECT_EQ(r[size_t(i)].x, want[i][0]) << i;
            EXPECT_EQ(r[size_t(i)].y, want[i][1]) << i;
            EXPECT_EQ(r[size_t(i)].z, want[i][2]) << i;
        }
    }
}

} // namespace
