// How the work of tabulated objects and control-point curves grows with
// their size, counted, never timed: many TabPoints on one point file read
// it once (and again only once it changes), and a BCurve or NURBCurve
// expands its record's letters once an evaluation, not once a point.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

namespace fs = std::filesystem;

class TabulatedGrowth : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // A folder of this run's own: two runs of the suite at once (the
        // plain and the instrumented build) must not share their files.
        std::string t = (fs::temp_directory_path() / "kx_tabgrow_XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
    }
    void TearDown() override {
        fs::remove_all(dir);
        KernelTest::TearDown();
    }
    // A point file of n points (x = i, y = 2i, z = scale) as one polyline.
    std::string pointFile(const std::string &name, int n, double scale) {
        const fs::path p = dir / name;
        std::ofstream out(p, std::ios::binary);
        for (int i = 1; i <= n; ++i)
            out << (i == 1 ? 0 : 1) << ' ' << i << ' ' << 2 * i << ' ' << scale << '\n';
        return p.string();
    }
    fs::path dir;
};

// Lines of the point file read while n TabPoints on it are evaluated.
uint64_t LinesReadForTabPoints(kx_MODEL model, const std::string &path, int n, const std::string &prefix) {
    std::vector<kx_OBJ> points;
    for (int i = 1; i <= n; ++i) {
        const std::string text = "TabPoint " + prefix + std::to_string(i) + " 1 1 / \"" + path + "\" " +
                                 std::to_string(i) + " * ;";
        points.push_back(kx_CreateObjectFromSyntax(model, text.c_str(), nullptr));
    }
    kxw_ResetWorkCounts();
    for (int i = 0; i < n; ++i) {
        double p[3];
        EXPECT_EQ(kx_EvalPoint(points[size_t(i)], p), 1) << kx_GetObjectError(points[size_t(i)]);
        EXPECT_EQ(p[0], double(i + 1));
    }
    return kxw_GetWorkCount(KXW_POINT_FILE_LINES);
}

TEST_F(TabulatedGrowth, ManyTabPointsOnOneFileReadItOnce) {
    const std::string small = pointFile("small.3DA", 200, 1.0), large = pointFile("large.3DA", 800, 1.0);
    const uint64_t a = LinesReadForTabPoints(model, small, 200, "s");
    const uint64_t b = LinesReadForTabPoints(model, large, 800, "l");
    // Each file is read once: its own lines (one read a point would be
    // 200 * 200 and 800 * 800 lines).
    EXPECT_EQ(a, 200u);
    EXPECT_EQ(b, 800u);
}

TEST_F(TabulatedGrowth, AChangedPointFileIsReadAgain) {
    const std::string path = pointFile("pts.3DA", 4, 1.0);
    kx_OBJ tp =
        kx_CreateObjectFromSyntax(model, ("TabPoint tp 1 1 / \"" + path + "\" 3 * ;").c_str(), nullptr);
    kx_OBJ tc =
        kx_CreateObjectFromSyntax(model, ("TabCurve tc 1 1 3x1 / * \"" + path + "\" 1 * ;").c_str(), nullptr);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(tp, p), 1);
    EXPECT_EQ(p[2], 1.0);
    ASSERT_EQ(kx_CurvePt(tc, 1.0, p), 1) << kx_GetObjectError(tc);
    EXPECT_DOUBLE_EQ(p[2], 1.0);
    // The same name, other values (the same size): the objects follow.
    pointFile("pts.3DA", 4, 7.0);
    kx_InvalidateObject(tp);
    kx_InvalidateObject(tc);
    ASSERT_EQ(kx_EvalPoint(tp, p), 1);
    EXPECT_EQ(p[2], 7.0);
    ASSERT_EQ(kx_CurvePt(tc, 1.0, p), 1) << kx_GetObjectError(tc);
    EXPECT_DOUBLE_EQ(p[2], 7.0);
    // The file gone: the open error, not the values read before.
    fs::remove(path);
    kx_InvalidateObject(tp);
    EXPECT_EQ(kx_EvalPoint(tp, p), 0);
    EXPECT_EQ(kx_GetObjectError(tp), 193);
}

// Record letters expanded by one evaluation of a cubic curve of n control
// points.
uint64_t LettersForCurve(kx_MODEL model, const char *type, int n, const std::string &prefix) {
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
    kx_OBJ knots = nullptr;
    const bool rational = std::string(type) == "NURBCurve";
    if (rational) {
        std::vector<kxtest::Arg> k;
        for (int i = 0; i < n - 2; ++i)
            k.emplace_back(double(i) / double(n - 3));
        knots = kxtest::build(model, (prefix + "K").c_str(), "KnotList", k, {}, {n - 2});
        args.emplace_back(knots);
    }
    for (int i = 0; i < n; ++i) {
        args.emplace_back(kxtest::point(model, (prefix + std::to_string(i)).c_str(), i, (i * 7) % 5, 0));
        if (rational) args.emplace_back(1.0 + (i % 3) * 0.25);
    }
    kx_OBJ c = kxtest::build(model, (prefix + "C").c_str(), type, args, {6, 2, 3}, {n});
    if (rational) c = kx_GetObjectFromName(model, (prefix + "C").c_str());
    kx_InvalidateObject(c);
    kxw_ResetWorkCounts();
    double p[3];
    EXPECT_EQ(kx_CurvePt(c, 0.5, p), 1) << kx_GetObjectError(c);
    return kxw_GetWorkCount(KXW_PATTERN_LETTERS);
}

TEST_F(TabulatedGrowth, ControlPointCurvesExpandTheirRecordInProportion) {
    for (const char *type : {"BCurve", "NURBCurve"}) {
        const std::string t(type);
        const uint64_t a = LettersForCurve(model, type, 200, t + "a");
        const uint64_t b = LettersForCurve(model, type, 800, t + "b");
        ASSERT_GT(a, 0u) << type;
        // Four times the points, about four times the letters (one
        // expansion a point would be sixteen times).
        EXPECT_LE(double(b) / double(a), 5.0) << type << ": " << a << " then " << b;
    }
}

} // namespace
