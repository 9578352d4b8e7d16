// Point-file (3DA) and column-table importers: polylines and runs of filled
// cells become points and curves of the kind asked for, placed through the
// frame; refusals make nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

class PointTableImport : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    std::vector<kx_OBJ> ofType(int type) {
        std::vector<kx_OBJ> out;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == type) out.push_back(o);
        return out;
    }
    std::vector<std::array<double, 3>> pointsOf(kx_OBJ curve) {
        std::vector<std::array<double, 3>> out;
        for (int i = 0; i < kx_NSupports(curve); ++i) {
            kx_OBJ s = nullptr;
            std::array<double, 3> p{};
            if (kx_GetObjectSup(curve, i, &s) == 0 && s && kx_GetObjectClass(s) == KX_CLASS_POINT &&
                kx_EvalPoint(s, p.data()))
                out.push_back(p);
        }
        return out;
    }
};

TEST_F(PointTableImport, ThreeDAPolylinesBecomeCurvesAndALonePoint) {
    // Three polylines, the middle one a single point; pens 5 and 9 colour
    // the curves.
    const std::string path = tmp.write("a.3da", "0 0 0 0\n5 1 0 0\n5 2 1 0\n"
                                                "0 7 7 7\n"
                                                "0 0 0 1\n9 1 0 1\n9 2 0 1\n9 3 0 1");
    ASSERT_EQ(kx_Import3DA(model, path.c_str(), nullptr, 1, 4), 0);
    const auto curves = ofType(KX_TYPE_BCURVE);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(kx_GetObjectColor(curves[0]), 5);
    EXPECT_EQ(kx_GetObjectColor(curves[1]), 9);
    EXPECT_EQ(kx_GetObjectLayer(curves[1]), 4);
    EXPECT_EQ(pointsOf(curves[0]).size(), 3u);
    const auto last = pointsOf(curves[1]);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_DOUBLE_EQ(last[3][0], 3);
    EXPECT_DOUBLE_EQ(last[3][2], 1);
    for (kx_OBJ c : curves)
        EXPECT_EQ(kx_GetObjectError(c), 0);
    // Three + one + four points, all of colour 14.
    const auto points = ofType(KX_TYPE_ABSPOINT);
    ASSERT_EQ(points.size(), 8u);
    for (kx_OBJ p : points)
        EXPECT_EQ(kx_GetObjectColor(p), 14);
}

TEST_F(PointTableImport, ThreeDAKindsAndRefusals) {
    const std::string path = tmp.write("b.3da", "0 0 0 0\n3 1 0 0\n3 2 1 0\n3 3 3 0\n");
    ASSERT_EQ(kx_Import3DA(model, path.c_str(), nullptr, 2, 0), 0);
    EXPECT_EQ(ofType(KX_TYPE_CCURVE).size(), 1u);
    const int before = kx_NObjects(model);
    EXPECT_EQ(kx_Import3DA(model, path.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(kx_NObjects(model), before + 4); // points only
    // Refusals make nothing: an unknown kind, a missing file, mixed lines.
    const int n = kx_NObjects(model);
    EXPECT_EQ(kx_Import3DA(model, path.c_str(), nullptr, 3, 0), KX_TABLE_BAD_KIND);
    EXPECT_EQ(kx_Import3DA(model, path.c_str(), nullptr, -1, 0), KX_TABLE_BAD_KIND);
    EXPECT_EQ(kx_Import3DA(model, tmp.path("none.3da").c_str(), nullptr, 1, 0), 1);
    EXPECT_EQ(kx_Import3DA(model, nullptr, nullptr, 1, 0), KX_TABLE_CANNOT_OPEN);
    EXPECT_EQ(kx_Import3DA(nullptr, path.c_str(), nullptr, 1, 0), KX_TABLE_CANNOT_OPEN);
    const std::string mixed = tmp.write("c.3da", "0 0 0 0\n3 1 0\n");
    EXPECT_EQ(kx_Import3DA(model, mixed.c_str(), nullptr, 1, 0), 3);
    EXPECT_EQ(kx_NObjects(model), n);
}

TEST_F(PointTableImport, TableLabelPicksTheAxesAndFrameMovesThePoints) {
    // "Y\Z": rows give y, columns z, cells x; the frame's origin moves all.
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint O 1 1 / 10 20 30 ;", nullptr), nullptr);
    const std::string path = tmp.write("t.txt", "Hull table\n\n  Y\\Z\t0.5  1.5\n 2  7  8\n\t3  9  10  \n");
    ASSERT_EQ(kx_ImportTable(model, path.c_str(), kx_GetObjectFromName(model, "O"), 1, 0), 0);
    const auto curves = ofType(KX_TYPE_BCURVE);
    ASSERT_EQ(curves.size(), 2u);
    const auto row = pointsOf(curves[1]);
    ASSERT_EQ(row.size(), 2u);
    // Row 3: (x, y, z) = (9, 3, 0.5) and (10, 3, 1.5), plus the origin.
    EXPECT_DOUBLE_EQ(row[0][0], 19);
    EXPECT_DOUBLE_EQ(row[0][1], 23);
    EXPECT_DOUBLE_EQ(row[0][2], 30.5);
    EXPECT_DOUBLE_EQ(row[1][0], 20);
    EXPECT_DOUBLE_EQ(row[1][2], 31.5);
    EXPECT_EQ(kx_GetObjectColor(curves[0]), 11);
}

// A frame turned 90 degrees about z (its x axis along world y, its y axis
// along world -x) at (10, 20, 30): a file point (x, y, z) lands at
// (10 - y, 20 + x, 30 + z), for tables and point files alike; the
// transposed turn would put it at (10 + y, 20 - x, 30 + z).
TEST_F(PointTableImport, TurnedFrameCarriesItsAxes) {
    kx_OBJ o = kxtest::point(model, "O", 10, 20, 30);
    kx_OBJ frame = kxtest::build(model, "E", "EulerFrame", {o, kx_DEFAULTOBJECT, 90.0, 0.0, 0.0});
    ASSERT_NE(frame, nullptr);
    const std::string table = tmp.write("t.txt", "Hull table\n\n  Y\\Z\t0.5  1.5\n 2  7  8\n\t3  9  10  \n");
    ASSERT_EQ(kx_ImportTable(model, table.c_str(), frame, 1, 0), 0);
    const auto curves = ofType(KX_TYPE_BCURVE);
    ASSERT_EQ(curves.size(), 2u);
    const auto row = pointsOf(curves[1]);
    ASSERT_EQ(row.size(), 2u);
    // (x, y, z) = (9, 3, 0.5).
    EXPECT_NEAR(row[0][0], 7, 1e-12);
    EXPECT_NEAR(row[0][1], 29, 1e-12);
    EXPECT_NEAR(row[0][2], 30.5, 1e-12);
    const std::string file = tmp.write("p.3da", "0 1 2 3\n3 4 5 6\n");
    ASSERT_EQ(kx_Import3DA(model, file.c_str(), frame, 1, 0), 0);
    const auto lines = ofType(KX_TYPE_BCURVE);
    ASSERT_EQ(lines.size(), 3u);
    const auto pts = pointsOf(lines[2]);
    ASSERT_EQ(pts.size(), 2u);
    const std::array<double, 3> want[2] = {{8, 21, 33}, {5, 24, 36}};
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(pts[size_t(i)][size_t(d)], want[i][d], 1e-12) << i << " " << d;
}

TEST_F(PointTableImport, TableRunsSplitAtEmptyCells) {
    // The middle cell "." is empty: two runs (one of them a single point);
    // "0" and "-0" are filled cells though their value is zero.
    const std::string path = tmp.write("t.txt", "x/y 0 1 2 3 4\n1 0 -0 . 5 6\n");
    ASSERT_EQ(kx_ImportTable(model, path.c_str(), nullptr, 1, 0), 0);
    const auto curves = ofType(KX_TYPE_BCURVE);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(pointsOf(curves[0]).size(), 2u);
    EXPECT_EQ(pointsOf(curves[1]).size(), 2u);
    const auto p = pointsOf(curves[1]);
    EXPECT_DOUBLE_EQ(p[1][0], 1);
    EXPECT_DOUBLE_EQ(p[1][1], 4);
    EXPECT_DOUBLE_EQ(p[1][2], 6);
}

TEST_F(PointTableImport, TableRefusals) {
    struct Case {
        const char *text;
        int kind, code;
    } cases[] = {
        {"no table here\n1 2 3\n", 1, KX_TABLE_NO_CORNER},
        {"x/z 1 2\n1 2 3\n2 4\n", 1, KX_TABLE_BAD_ROW},
        {"x/z 1 2\n1 2 3 4\n", 0, KX_TABLE_BAD_ROW},
        {"x/x 1 2\n1 2 3\n", 1, KX_TABLE_NO_CORNER},
        {"x/z 1 2\n1 2 3\n", 7, KX_TABLE_BAD_KIND},
        // Numbers too large for a double are refused, not read as 0.
        {"x/z 1 2\n1 1e999 3\n", 1, KX_TABLE_BAD_ROW},
        {"x/z 1 -1e999\n1 2 3\n", 1, KX_TABLE_BAD_ROW},
        {"x/z 1 2\n1.5e400 2 3\n", 0, KX_TABLE_BAD_ROW},
    };
    for (const Case &c : cases) {
        const std::string path = tmp.write("bad.txt", c.text);
        EXPECT_EQ(kx_ImportTable(model, path.c_str(), nullptr, c.kind, 0), c.code) << c.text;
        EXPECT_EQ(kx_NObjects(model), 0) << c.text;
    }
    // One too small to hold is 0, as it is for atof.
    ASSERT_EQ(kx_ImportTable(model, tmp.write("tiny.txt", "x/y 1\n2 1e-999\n").c_str(), nullptr, 0, 0), 0);
    const auto pts = ofType(KX_TYPE_ABSPOINT);
    ASSERT_EQ(pts.size(), 1u);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(pts[0], p));
    EXPECT_EQ(p[2], 0.0);
    EXPECT_EQ(kx_ImportTable(model, tmp.path("none.txt").c_str(), nullptr, 0, 0), KX_TABLE_CANNOT_OPEN);
    EXPECT_EQ(kx_ImportTable(model, tmp.dir.c_str(), nullptr, 0, 0), KX_TABLE_CANNOT_OPEN);
}

// Each polyline takes the first free letter code, as one at a time would:
// the names go on where the last one stopped, so a file of many polylines
// tries about one name set each instead of every code from "A" again.
TEST_F(PointTableImport, ThreeDANamesCostOneProbeAPolyline) {
    kx_OBJ taken = kxtest::point(model, "B2", 0, 0, 0); // "B" is not free for two points
    ASSERT_NE(taken, nullptr);
    auto polylines = [&](int n, double z) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "0 " + std::to_string(i) + " 0 " + std::to_string(z) + "\n1 " + std::to_string(i) +
                    " 1 " + std::to_string(z) + "\n";
        return text;
    };
    kxw_ResetWorkCounts();
    ASSERT_EQ(kx_Import3DA(model, tmp.write("few.3da", polylines(3, 0)).c_str(), nullptr, 1, 0), 0);
    std::vector<std::string> names;
    for (kx_OBJ c : ofType(KX_TYPE_BCURVE))
        names.emplace_back(kx_GetObjectName(c));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(kx_IsNameUnique(model, "C2", nullptr), 0) << "the points are named after their curve";

    auto probes = [&](int n, double z) {
        kxw_ResetWorkCounts();
        EXPECT_EQ(kx_Import3DA(model, tmp.write("many.3da", polylines(n, z)).c_str(), nullptr, 1, 0), 0);
        return kxw_GetWorkCount(KXW_NAME_SET_PROBES);
    };
    // Each import starts again from "A" past the names taken before it.
    const int before = int(ofType(KX_TYPE_BCURVE).size()) + 1;
    const uint64_t small = probes(100, 1);
    const uint64_t large = probes(400, 2);
    EXPECT_EQ(ofType(KX_TYPE_BCURVE).size(), size_t(3 + 100 + 400));
    EXPECT_LE(small, uint64_t(100 + before + 2));
    EXPECT_LE(large, uint64_t(400 + before + 100 + 2));
}

// Every corner label, in either case and with either slash: the row
// coordinate 3, the column coordinate 5 and the cell 7 go to the axes it
// names, rows first.
TEST_F(PointTableImport, EveryCornerLabelPicksItsAxes) {
    const struct {
        const char *label;
        std::array<double, 3> p;
    } cases[] = {{"x/y", {3, 5, 7}}, {"X\\Z", {3, 7, 5}}, {"y/x", {5, 3, 7}},
                 {"y\\z", {7, 3, 5}}, {"Z/x", {5, 7, 3}}, {"z/Y", {7, 5, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        restart(nullptr);
        const std::string path = tmp.write("t.txt", std::string(c.label) + " 5\n3 7\n");
        ASSERT_EQ(kx_ImportTable(model, path.c_str(), nullptr, 0, 0), 0);
        const auto pts = ofType(KX_TYPE_ABSPOINT);
        ASSERT_EQ(pts.size(), 1u);
        double q[3];
        ASSERT_TRUE(kx_EvalPoint(pts[0], q));
        for (int d = 0; d < 3; ++d)
            EXPECT_DOUBLE_EQ(q[d], c.p[size_t(d)]) << d;
    }
}

} // namespace
