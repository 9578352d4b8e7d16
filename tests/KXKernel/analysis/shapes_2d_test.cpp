// Two-dimensional shapes: perimeters, chain tests, aligned mismatch and the
// shapes made from curves and smoothed by splines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/shaping.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;
using Pts = std::vector<std::vector<double>>;

struct Shape {
    SDAP s;
    Shape() { kx_Initialize2DShape(&s); }
    ~Shape() { kx_Free2DShape(&s); }
    void add(const Pts &pts) {
        auto *a = static_cast<s_Array *>(std::malloc(sizeof(s_Array)));
        kx_InitializeArray(a, kx_ARRAY_DOUBLE);
        kx_Redim(a, 2, 0, int(pts.size()) - 1, 0, 1);
        for (size_t i = 0; i < pts.size(); ++i) {
            kx::A2(a, int(i), 0) = pts[i][0];
            kx::A2(a, int(i), 1) = pts[i][1];
        }
        kx_AppendToSDAP(&s, a);
    }
};

// The outline of a w x h rectangle with a bulge on its top, as four pieces;
// every point turned by theta about the origin and moved by (dx, dy).
void outline(Shape &sh, double w, double h, double theta = 0, double dx = 0, double dy = 0) {
    auto tr = [&](double x, double y) {
        return std::vector<double>{x * std::cos(theta) - y * std::sin(theta) + dx,
                                   x * std::sin(theta) + y * std::cos(theta) + dy};
    };
    Pts top;
    for (int i = 0; i <= 8; ++i)
        top.push_back(tr(w - w * i / 8.0, h + 0.3 * std::sin(M_PI * i / 8.0)));
    sh.add({tr(0, 0), tr(w / 2, 0), tr(w, 0)});
    sh.add({tr(w, 0), tr(w, h)});
    sh.add(top);
    sh.add({tr(0, h), tr(0, 0)});
}

TEST(Shapes2D, PerimeterSizeAndChain) {
    Shape sq;
    sq.add({{0, 0}, {1, 0}});
    sq.add({{1, 0}, {1, 1}});
    sq.add({{1, 1}, {0, 1}});
    sq.add({{0, 1}, {0, 0}});
    EXPECT_DOUBLE_EQ(kx_Get2DShapePerimeter(&sq.s), 4.0);
    EXPECT_DOUBLE_EQ(kx_GetSizeOf2DShape(&sq.s), 1.0);
    EXPECT_EQ(kx_Qualify2DShape(&sq.s, 1e-6), 1);
    // A gap of 0.01: its squared distance 1e-4 is what the tolerance meets.
    kx::A2(static_cast<s_Array *>(sq.s.data[3]), 1, 0) = 0.01;
    EXPECT_EQ(kx_Qualify2DShape(&sq.s, 0.99e-4), 0);
    EXPECT_EQ(kx_Qualify2DShape(&sq.s, 1.01e-4), 1);
    Shape none;
    EXPECT_EQ(kx_GetSizeOf2DShape(&none.s), 0.0);
    // The first piece dips to y = -1: extents 2 and 3.
    Shape dip;
    dip.add({{0, 0}, {1, -1}, {2, 0}});
    dip.add({{2, 0}, {2, 2}});
    dip.add({{2, 2}, {0, 2}});
    dip.add({{0, 2}, {0, 0}});
    EXPECT_DOUBLE_EQ(kx_GetSizeOf2DShape(&dip.s), 2.5);
}

// The unit square against the square with its corner (1, 1) raised to
// (1, 1.5): only the top piece differs, by a distance that grows along it.
// With 8 samples each piece of B gets two intervals; the top's points
// (1, 1), (0.5, 1), (0, 1) lie 0.4472, 0.2236 and 0 from A's top, and their
// trapezoidal mean square is 0.075 (numpy), weighted by the piece's length
// 1 of 4: rms sqrt(0.075 / 4).
TEST(Shapes2D, MismatchGrowingAlongAPiece) {
    Shape square, raised;
    square.add({{0, 0}, {1, 0}});
    square.add({{1, 0}, {1, 1}});
    square.add({{1, 1}, {0, 1}});
    square.add({{0, 1}, {0, 0}});
    raised.add({{0, 0}, {1, 0}});
    raised.add({{1, 0}, {1, 1.5}});
    raised.add({{1, 1.5}, {0, 1}});
    raised.add({{0, 1}, {0, 0}});
    const int align[2] = {0, 0};
    double r = -1;
    ASSERT_EQ(kx_DistanceBetween2DShapes(&raised.s, &square.s, nullptr, align, 8, 0.0, &r, nullptr), 0);
    EXPECT_NEAR(r, 0.13693063937629155, 1e-12);
}

// B is 0.2 taller than the unit square A, so two of its sides run past the
// ends of A's sides. With 40 samples (sides of 10, 11, 10 and 11
// intervals) B's right side runs on past A's last row, where the nearest
// place is that row: its points at 12/11 and 1.2 lie 1/11 and 0.2 off,
// a trapezoidal rms of 0.0506902. B's left side starts before A's first
// row, on the backward extension of A's first segment: no distance. The top
// is 0.2 off throughout. Weighted by B's lengths (1.2 and 1 of 4.4):
// rmsShape = sqrt((0.0506902^2 1.2 + 0.04) / 4.4) = 0.0989529, and the
// length term is 0.2 / sqrt 2.
TEST(Shapes2D, MismatchPastTheEndsOfAPiece) {
    Shape A, B;
    A.add({{0, 0}, {1, 0}});
    A.add({{1, 0}, {1, 1}});
    A.add({{1, 1}, {0, 1}});
    A.add({{0, 1}, {0, 0}});
    B.add({{0, 0}, {1, 0}});
    B.add({{1, 0}, {1, 1.2}});
    B.add({{1, 1.2}, {0, 1.2}});
    B.add({{0, 1.2}, {0, 0}});
    const int align[2] = {0, 0};
    const double rmsShape = 0.09895292262542656, rmsLength = 0.2 / std::sqrt(2.0);
    for (double blend : {0.0, 0.25}) {
        double r = -1;
        ASSERT_EQ(kx_DistanceBetween2DShapes(&A.s, &B.s, nullptr, align, 40, blend, &r, nullptr), 0);
        EXPECT_NEAR(r, (1 - blend) * rmsShape + blend * rmsLength, 1e-12) << blend;
    }
}

// B's top is bent at a row that lies off the chord, 0.36 along a length of
// 1.215: with 10 samples every piece of B gets three intervals, and the
// top's inner points fall on its second segment, at arc length L/3 and 2L/3.
// Their distances from A's straight top (itself in uneven rows), by the
// trapezoidal rule along B, weighted by B's lengths: 0.0985614322649354
// (an independent evaluation of the same steps in Python).
TEST(Shapes2D, MismatchOfABentPieceResampledByArcLength) {
    Shape A, B;
    A.add({{0, 0}, {1, 0}});
    A.add({{1, 0}, {1, 1}});
    A.add({{1, 1}, {0.3, 1}, {0, 1}});
    A.add({{0, 1}, {0, 0}});
    B.add({{0, 0}, {1, 0}});
    B.add({{1, 0}, {1, 1}});
    B.add({{1, 1}, {0.8, 1.3}, {0, 1}});
    B.add({{0, 1}, {0, 0}});
    const int align[2] = {0, 0};
    double r = -1;
    ASSERT_EQ(kx_DistanceBetween2DShapes(&A.s, &B.s, nullptr, align, 10, 0.0, &r, nullptr), 0);
    EXPECT_NEAR(r, 0.09856143226493541, 1e-12);
}

TEST(Shapes2D, MismatchAfterAlignment) {
    Shape a, same, moved, longer;
    outline(a, 3, 2);
    outline(same, 3, 2);
    outline(moved, 3, 2, 0.5236, 4, -1); // turned 30 degrees and moved
    outline(longer, 3.3, 2);
    const int align[2] = {0, 0};
    for (double blend : {0.0, 0.4, 1.0}) {
        double r = -1;
        ASSERT_EQ(kx_DistanceBetween2DShapes(&a.s, &same.s, nullptr, align, 50, blend, &r, nullptr), 0);
        EXPECT_NEAR(r, 0.0, 1e-12);
        ASSERT_EQ(kx_DistanceBetween2DShapes(&moved.s, &a.s, nullptr, align, 50, blend, &r, nullptr), 0);
        EXPECT_NEAR(r, 0.0, 1e-9) << "the alignment undoes the motion";
    }
    // A wider shape: its bottom and top pieces are longer by 0.3 and more;
    // blend 1 gives the rms length difference alone.
    double r0 = -1, r1 = -1;
    ASSERT_EQ(kx_DistanceBetween2DShapes(&longer.s, &a.s, nullptr, align, 50, 0.0, &r0, nullptr), 0);
    ASSERT_EQ(kx_DistanceBetween2DShapes(&longer.s, &a.s, nullptr, align, 50, 1.0, &r1, nullptr), 0);
    EXPECT_GT(r0, 0.01);
    double sq = 0;
    for (int k = 0; k < 4; ++k) {
        double la = 0, lb = 0;
        for (auto [sh, L] : {std::pair<Shape *, double *>{&longer, &la}, {&a, &lb}}) {
            const auto *p = static_cast<const s_Array *>(sh->s.data[k]);
            for (int i = 1; i <= p->upper[0]; ++i)
                *L +=
                    std::hypot(kx::A2(p, i, 0) - kx::A2(p, i - 1, 0), kx::A2(p, i, 1) - kx::A2(p, i - 1, 1));
        }
        sq += (la - lb) * (la - lb);
    }
    EXPECT_NEAR(r1, std::sqrt(sq / 4), 1e-12);

    kx::ScopedArray pts;
    double r = -1;
    ASSERT_EQ(kx_DistanceBetween2DShapes(&moved.s, &a.s, nullptr, align, 50, 0, &r, pts.get()), 0);
    EXPECT_EQ(kx_UBound(pts.get(), 1), 2 + 1 + 8 + 1);
    EXPECT_NEAR(kx::A2(pts.get(), 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(kx::A2(pts.get(), 3, 1), 2.0, 1e-9) << "the second piece's end, back on the original";
}

TEST(Shapes2D, MismatchRefusals) {
    Shape a, b, three;
    outline(a, 3, 2);
    outline(b, 3, 2);
    three.add({{0, 0}, {1, 0}});
    three.add({{1, 0}, {0, 1}});
    three.add({{0, 1}, {0, 0}});
    const int align[2] = {0, 1};
    double r;
    EXPECT_EQ(kx_DistanceBetween2DShapes(&a.s, &three.s, nullptr, align, 20, 0, &r, nullptr), 1);
    kx::A2(static_cast<s_Array *>(b.s.data[1]), 1, 0) = 3.1; // a gap in B
    EXPECT_EQ(kx_DistanceBetween2DShapes(&a.s, &b.s, nullptr, align, 20, 0, &r, nullptr), 2);
    EXPECT_EQ(kx_DistanceBetween2DShapes(&b.s, &a.s, nullptr, align, 20, 0, &r, nullptr), 3);
}

// A 3 x 2 outline (size about 2.5) whose second piece ends short of the
// third's start: the same shape in metres and in millimetres closes or not
// alike, the gap judged against a thousandth of its size (about 2.5 mm).
TEST(Shapes2D, AGapClosesAlikeInEveryUnit) {
    const struct {
        double gap; // in metres
        int want;
    } cases[] = {{0, 0}, {1e-16, 0}, {0.0005, 0}, {0.0024, 0}, {0.0028, 2}, {0.1, 2}};
    for (const double unit : {1.0, 1000.0})
        for (const auto &c : cases) {
            Shape a, b;
            outline(a, 3 * unit, 2 * unit);
            outline(b, 3 * unit, 2 * unit);
            kx::A2(static_cast<s_Array *>(b.s.data[1]), 1, 1) -= c.gap * unit;
            const int align[2] = {0, 1};
            double r = 0;
            EXPECT_EQ(kx_DistanceBetween2DShapes(&a.s, &b.s, nullptr, align, 20, 0, &r, nullptr), c.want)
                << "gap " << c.gap << " m, unit " << unit;
        }
}

TEST(Shapes2D, SplineKeepsThePiecesShape) {
    Shape sh;
    Pts par;
    for (int i = 0; i <= 20; ++i)
        par.push_back({i / 10.0, 0.5 * (i / 10.0) * (i / 10.0)});
    sh.add(par);
    sh.add({{2, 2}, {0, 0}});
    EXPECT_EQ(kx_Spline2DShape(&sh.s, 4, nullptr, nullptr), 0);
    EXPECT_EQ(static_cast<s_Array *>(sh.s.data[0])->upper[0], 20) << "no counts: unchanged";
    SDAI counts{0, nullptr}, points{0, nullptr};
    kx_AppendToSDAI(&counts, 5);
    kx_AppendToSDAI(&counts, 5);
    kx_AppendToSDAI(&points, 7);
    ASSERT_EQ(kx_Spline2DShape(&sh.s, 4, &counts, &points), 0);
    const auto *p = static_cast<const s_Array *>(sh.s.data[0]);
    ASSERT_EQ(p->upper[0], 6);
    // The fit's parameters follow chord length, not x: the points stay near
    // the parabola, and the ends stay where they were.
    for (int i = 0; i <= 6; ++i)
        EXPECT_NEAR(kx::A2(p, i, 1), 0.5 * std::pow(kx::A2(p, i, 0), 2), 3e-3);
    EXPECT_NEAR(kx::A2(p, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(kx::A2(p, 6, 0), 2.0, 1e-12);
    EXPECT_NEAR(kx::A2(p, 6, 1), 2.0, 1e-12);
    EXPECT_EQ(static_cast<s_Array *>(sh.s.data[1])->upper[0], 1)
        << "two rows cannot take five control points";
    kx_RedimSDAI(&counts, 0);
    kx_RedimSDAI(&points, 0);
}

using Shapes2DFromCurves = kxtest::KernelTest;

TEST_F(Shapes2DFromCurves, ASquareOfLinesInAFrame) {
    kx_OBJ p[4] = {point(model, "a", 0, 0, 5), point(model, "b", 2, 0, 5), point(model, "c", 2, 2, 5),
                   point(model, "d", 0, 2, 5)};
    SDAH lines{0, nullptr};
    const char *names[4] = {"L1", "L2", "L3", "L4"};
    for (int i = 0; i < 4; ++i)
        kx_AppendToSDAH(&lines,
                        build(model, names[i], "Line", {kx_DEFAULTOBJECT, p[i], p[(i + 1) % 4]}, {4, 1}));
    Shape sh;
    ASSERT_EQ(kx_Make2DShapeFromCurves(kx_DEFAULTOBJECT, &lines, &sh.s), 0);
    ASSERT_EQ(sh.s.count, 4);
    EXPECT_NEAR(kx_Get2DShapePerimeter(&sh.s), 8.0, 1e-12);
    Shape gap;
    kx_XchgInSDAH(&lines, 1, 2);
    EXPECT_EQ(kx_Make2DShapeFromCurves(kx_DEFAULTOBJECT, &lines, &gap.s), 3);
    EXPECT_EQ(gap.s.count, 4) << "the shape stays filled";
    kx_RedimSDAH(&lines, 0);
}

// A 3 x 2 rectangle against the same with its top raised by 0.2 (the sides
// longer by 0.2): B's top lies 0.2 from A's, everything else on A. Weights
// (1, 1, 3, 1) count each piece by weight times B's length: the top has 9 of
// 16, so rmsShape = 0.2 * 3/4, and rmsLength = 0.2 / sqrt(2). Aligning on
// the start of the top piece (2) moves the raised shape down by 0.2 instead:
// then only the bottom (3 of 16) is off. A turned and moved copy aligned on
// piece 1 and the chord of piece 3 gives the same as the unmoved one.
TEST(Shapes2D, WeightsAndTheAlignmentPieces) {
    auto rect = [](Shape &sh, double top, double theta, double dx, double dy) {
        auto tr = [&](double x, double y) {
            return std::vector<double>{x * std::cos(theta) - y * std::sin(theta) + dx,
                                       x * std::sin(theta) + y * std::cos(theta) + dy};
        };
        sh.add({tr(0, 0), tr(1, 0), tr(3, 0)}); // uneven rows along the bottom
        sh.add({tr(3, 0), tr(3, top)});
        sh.add({tr(3, top), tr(2.5, top), tr(0, top)});
        sh.add({tr(0, top), tr(0, 0)});
    };
    Shape B, A, moved;
    rect(B, 2, 0, 0, 0);
    rect(A, 2.2, 0, 0, 0);
    rect(moved, 2.2, 2.0, -3, 5);
    kx::ScopedArray w(kx_ARRAY_DOUBLE);
    kx_Redim(w.get(), 1, 0, 3);
    for (int k = 0; k < 4; ++k)
        kx::A1(w.get(), k) = k == 2 ? 3.0 : 1.0;
    const double shape = 0.2 * 0.75, length = 0.2 / std::sqrt(2.0);
    struct Case {
        const Shape *a;
        int align0, align1;
        const s_Array *weights;
        double blend, want;
    };
    for (const Case &c :
         {Case{&A, 0, 0, w.get(), 0.0, shape}, Case{&A, 0, 0, w.get(), 1.0, length},
          Case{&A, 0, 0, w.get(), 0.3, 0.7 * shape + 0.3 * length},
          Case{&A, 0, 0, nullptr, 0.0, 0.2 * std::sqrt(3.0 / 10.0)},
          Case{&A, 2, 0, w.get(), 0.0, 0.2 * std::sqrt(3.0 / 16.0)}, Case{&moved, 1, 3, w.get(), 0.0, shape},
          Case{&moved, 1, 3, w.get(), 0.5, 0.5 * (shape + length)}}) {
        SCOPED_TRACE(testing::Message() << c.align0 << c.align1 << " blend " << c.blend);
        const int align[2] = {c.align0, c.align1};
        double r = -1;
        ASSERT_EQ(kx_DistanceBetween2DShapes(&c.a->s, &B.s, c.weights, align, 40, c.blend, &r, nullptr), 0);
        EXPECT_NEAR(r, c.want, 1e-12);
    }
}

using Shapes2DInAFrame = kxtest::KernelTest;

// Curves in a frame turned about z and moved: the shape holds frame
// coordinates, and an arc becomes the chords of its table. A quarter arc of
// radius 2 about the frame's origin, two lines back to it.
TEST_F(Shapes2DInAFrame, PiecesAreInFrameCoordinates) {
    const double c = std::cos(0.6), s = std::sin(0.6), ox = 5, oy = -2, oz = 1;
    auto world = [&](const char *name, double x, double y) {
        return point(model, name, ox + c * x - s * y, oy + s * x + c * y, oz);
    };
    kx_OBJ o = world("O", 0, 0);
    kx_OBJ f = build(model, "F", "Frame3", {o, world("FX", 1, 0), world("FY", 0, 1)});
    ASSERT_NE(f, nullptr);
    const double h = std::sqrt(0.5);
    kx_OBJ a = world("A", 2, 0), m = world("M", 2 * h, 2 * h), b = world("B", 0, 2);
    SDAH curves{0, nullptr};
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, a, m, b}, {8, 1, 1});
    ASSERT_NE(arc, nullptr);
    kx_AppendToSDAH(&curves, arc);
    kx_AppendToSDAH(&curves, build(model, "L1", "Line", {kx_DEFAULTOBJECT, b, o}, {4, 1}));
    kx_AppendToSDAH(&curves, build(model, "L2", "Line", {kx_DEFAULTOBJECT, o, a}, {4, 1}));
    Shape sh;
    ASSERT_EQ(kx_Make2DShapeFromCurves(f, &curves, &sh.s), 0);
    ASSERT_EQ(sh.s.count, 3);
    const auto *p = static_cast<const s_Array *>(sh.s.data[0]);
    int mdiv = 0;
    ASSERT_EQ(kx_CurvDivn(arc, 1, &mdiv), 1);
    ASSERT_EQ(p->upper[0], mdiv);
    for (int i = 0; i <= mdiv; ++i) {
        EXPECT_NEAR(std::hypot(kx::A2(p, i, 0), kx::A2(p, i, 1)), 2.0, 1e-9) << i;
        EXPECT_GE(kx::A2(p, i, 0), -1e-9);
        EXPECT_GE(kx::A2(p, i, 1), -1e-9);
    }
    EXPECT_NEAR(kx::A2(p, 0, 0), 2.0, 1e-9);
    EXPECT_NEAR(kx::A2(p, mdiv, 1), 2.0, 1e-9);
    // Equal chords of a quarter turn, and two sides of 2.
    EXPECT_NEAR(kx_Get2DShapePerimeter(&sh.s), 2 * mdiv * 2 * std::sin(M_PI / 4 / mdiv) + 4, 1e-9);
    EXPECT_NEAR(kx_GetSizeOf2DShape(&sh.s), 2.0, 1e-9);
    // A surface in the second place cannot be evaluated as a curve: the
    // first piece stays, the later entries are null.
    kxtest::SurfaceBuilder sb(model);
    curves.data[1] = sb.plane(0, 0, 1, 1, 0);
    Shape bad;
    EXPECT_EQ(kx_Make2DShapeFromCurves(f, &curves, &bad.s), 2);
    ASSERT_EQ(bad.s.count, 3);
    EXPECT_NE(bad.s.data[0], nullptr);
    EXPECT_EQ(bad.s.data[1], nullptr);
    EXPECT_EQ(bad.s.data[2], nullptr);
    kx_RedimSDAH(&curves, 0);
}

} // namespace
