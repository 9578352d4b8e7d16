// The NBS writer: its output read back and re-evaluated against the
// model's own tables, the record layouts, and the symmetry images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/nurb_forms.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

// One object's records written to a private anonymous file and read back.
struct Written {
    // The -1 starts mark a value that was not filled in; `deviation` is handed to the writer by
    // address and keeps -1 if the writer does not set it.
    int code = -1;
    double deviation = -1;
    std::string text;
};

// The writer's code is returned, not checked, so that tests of failing objects can look at the
// code and the text together.
Written write(kx_OBJ o, int sym, double tol) {
    Written w;
    std::FILE *f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    w.code = kx_WriteNBSForObject(f, o, sym, tol, 0, &w.deviation);
    // The stream was last written to, so it has to be repositioned before it may be read; without
    // this the read would not start at the first record.
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        w.text.append(buf, n);
    // Closing a file made by `tmpfile` also deletes it, so `text` is the one copy of the output
    // from here on.
    std::fclose(f);
    return w;
}

// A reader of the records, token by token.
struct Reader {
    // Extraction skips blanks and line breaks alike, so this reader says nothing about columns or
    // line structure; the layout tests compare the raw text for that.
    std::istringstream in;
    explicit Reader(const std::string &s) : in(s) {}
    // Gives an empty string once the text is used up, which the record loops take as their end.
    std::string word() {
        std::string w;
        in >> w;
        return w;
    }
    // `std::stod` throws on an empty or non-numeric word, so a reader that has lost its place in a
    // record stops the test there.
    double num() {
        const std::string w = word();
        EXPECT_FALSE(w.empty());
        return std::stod(w);
    }
    int integer() { return int(num()); }
    // type, name and the four image indices
    std::vector<int> head(std::string *name = nullptr) {
        // The caller has already taken the record's keyword ("point", "curve"); this word is the
        // object's type, as in "AbsPoint P  0  0  0  0".
        word();
        const std::string n = word();
        if (name) *name = n;
        // A braced list is evaluated from left to right, so the four indices are read in record
        // order. Arguments of an ordinary function call would not promise that.
        return {integer(), integer(), integer(), integer()};
    }
    // count, order, knots and (weight, d coordinates) per control point
    void curve(NURBCurve *c, int n, int k, int d) {
        // The argument orders differ: this method takes the count before the order, the kernel
        // call the order before the count. Arrays are sized here, so it must come before the loops
        // that fill them.
        kx_InitNURBCurve(c, k, n, d);
        for (int i = 1; i <= n + k; ++i)
            kx::A1(&c->knots, i) = num();
        // Starts as uniform and is cleared by the first weight other than 1. The exact comparison
        // holds because the text "1.000000" parses to exactly 1.0.
        c->unif_wts = 1;
        for (int i = 1; i <= n; ++i) {
            kx::A1(&c->weights, i) = num();
            if (kx::A1(&c->weights, i) != 1.0) c->unif_wts = 0;
            for (int j = 1; j <= d; ++j)
                kx::A2(&c->ctrlPts, i, j) = num();
        }
    }
};

using Form = kxtest::CurveForm;

// Fixture that gives each test a surface builder on the inherited model and a place count fine
// enough for read-back comparisons.
class NbsWriter : public kxtest::KernelTest {
protected:
    // The base set-up runs first because both lines after it use `model`.
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        // The place count governs the decimals of written coordinates: at 3, 1.23456 comes out as
        // 1.2346. Comparisons to 1e-6 below depend on the larger count; the layout tests lower it
        // to keep their expected text short.
        kx_SetModelPlaces(model, 6);
    }
    // The curve record's form at the table parameters i/N against the table.
    void expectCurveOnTable(kx_OBJ o, const NURBCurve &c, double tol) {
        // The table has rows 0 to n, so n + 1 parameters are evaluated. A failed ASSERT leaves
        // this helper but not the test that called it.
        int n = 0;
        const s_Array *T = kx_GetCurveTable(o, &n);
        ASSERT_NE(T, nullptr);
        kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
        kx_Redim(&p, 1, 0, n);
        for (int i = 0; i <= n; ++i)
            kx::A1(&p, i) = double(i) / n;
        kx_Redim(&r, 3, 0, n, 0, 1, 1, 3);
        ASSERT_EQ(kx_NURBCurveEval(&c, &p, 0, &r, nullptr), 0);
        // The middle index stays 0, where both arrays hold the point itself.
        for (int i = 0; i <= n; ++i)
            for (int k = 1; k <= 3; ++k)
                ASSERT_NEAR(kx::A3(&r, i, 0, k), kx::A3(T, i, 0, k), tol) << i;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

// The 5 before the coordinates is the colour set here, and the four zeros are the image indices of
// an object written without symmetry. -2.0000 and 30.0000 each fill ten columns, and a blank line
// closes the record.
TEST_F(NbsWriter, PointRecordLayout) {
    kx_SetModelPlaces(model, 3);
    kx_OBJ p = kxtest::point(model, "P", 1.23456, -2, 30);
    kx_SetObjectColor(p, 5);
    const Written w = write(p, 0, 1e-4);
    ASSERT_EQ(w.code, 0);
    EXPECT_EQ(w.text, "point\nAbsPoint P  0  0  0  0\n  5     1.2346   -2.0000   30.0000\n\n");
}

// A rational curve's record: knots, then weight and point per line, each
// weight with six decimals.
TEST_F(NbsWriter, RationalCurveRecordLayout) {
    kx_SetModelPlaces(model, 3);
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 2, 0),
           c = kxtest::point(model, "C", 3, 1, 1);
    // The list names each end knot once; the record repeats them three times, since 3 points at
    // order 3 need 3 + 3 = 6 knots.
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 1.0}, {}, {2});
    // Each point is followed by its weight. The last integer, 2, is the degree, which the record
    // shows as order 3.
    kx_OBJ nc = build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, a, 1.0, b, 0.5, c, 1.0}, {8, 1, 2}, {3});
    ASSERT_NE(nc, nullptr);
    const Written w = write(nc, 0, 1e-4);
    ASSERT_EQ(w.code, 0);
    // The place count of 3 reaches the coordinates, which have four decimals, but not the knots
    // and weights, which keep six.
    EXPECT_EQ(w.text, "curve\nNURBCurve NC  0  0  0  0\n 3 3   8   1  1\n\n"
                      "0.000000\n0.000000\n0.000000\n1.000000\n1.000000\n1.000000\n\n"
                      "1.000000    0.0000    0.0000    0.0000\n"
                      "0.500000    1.0000    2.0000    0.0000\n"
                      "1.000000    3.0000    1.0000    1.0000\n\n");
}

TEST_F(NbsWriter, CurvesReadBackOnTheirTables) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 2, 0),
           c = kxtest::point(model, "C", 3, 1, 1), d = kxtest::point(model, "D", 4, 3, 0);
    kx_OBJ bc = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, a, b, c, d}, {16, 1, 3}, {4});
    kx_OBJ q = kxtest::point(model, "Q", 0, 5, 0), r = kxtest::point(model, "R", -5, 0, 0),
           s = kxtest::point(model, "S", 5, 0, 0);
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, s, q, r}, {32, 1, 1});
    // The bead sits on the cubic alone, hence the expected bead counts of 1 and 0 below.
    build(model, "BD", "AbsBead", {bc, 0.25});
    struct Case {
        kx_OBJ o;
        double tol;
        int beads;
    };
    // The cubic can be written exactly, so 1e-6 leaves room for little beyond rounding in the
    // text. The arc gets 4e-5, four times the 1e-5 tolerance passed to the writer.
    for (const Case cs : {Case{bc, 1e-6, 1}, Case{arc, 4e-5, 0}}) {
        ASSERT_EQ(kx_ForceValidTable(cs.o), 1);
        const Written w = write(cs.o, 0, 1e-5);
        ASSERT_EQ(w.code, 0) << w.text;
        Reader rd(w.text);
        ASSERT_EQ(rd.word(), "curve");
        EXPECT_EQ(rd.head(), (std::vector<int>{0, 0, 0, 0}));
        // Declarators in one declaration are evaluated in turn, so the count is read before the
        // order.
        const int n = rd.integer(), k = rd.integer();
        rd.integer();
        EXPECT_EQ(rd.integer(), 1);
        rd.integer();
        Form f;
        rd.curve(&f.c, n, k, 3);
        expectCurveOnTable(cs.o, f.c, cs.tol);
        int beads = 0;
        // Beads follow their curve as records of their own. Each must be consumed to its last
        // field, or the next word read would not be a keyword.
        for (std::string kw = rd.word(); !kw.empty(); kw = rd.word()) {
            EXPECT_EQ(kw, "bead");
            rd.head();
            rd.integer();
            EXPECT_NEAR(rd.num(), 0.25, 1e-12);
            ++beads;
        }
        EXPECT_EQ(beads, cs.beads);
    }
}

TEST_F(NbsWriter, SurfaceWithSnakesReadBackOnItsTable) {
    kx_OBJ sphere = sb->sphereOctant(1.5, 8);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {sphere, 0.1, 0.2});
    kx_OBJ m2 = build(model, "M2", "AbsMagnet", {sphere, 0.7, 0.9});
    // The snake runs between the two magnets, so the sphere's output should hold one snake and
    // both magnets.
    kx_OBJ sn = build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    ASSERT_NE(sn, nullptr);
    ASSERT_EQ(kx_ForceValidTable(sn), 1);
    const Written w = write(sphere, 0, 1e-4);
    ASSERT_EQ(w.code, 0);
    Reader rd(w.text);
    ASSERT_EQ(rd.word(), "surface");
    rd.head();
    const int nu = rd.integer(), ku = rd.integer(), nv = rd.integer(), kv = rd.integer();
    // Six integers stand between the orders and the knots. They are passed over here; the parity
    // test further down reads the fifth of them.
    for (int i = 0; i < 6; ++i)
        rd.integer();
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    s.nvu = nu;
    s.uOrder = ku;
    s.nvv = nv;
    s.vOrder = kv;
    kx_Redim(&s.uKnots, 1, 1, nu + ku);
    kx_Redim(&s.vKnots, 1, 1, nv + kv);
    // The last index runs from 0 because slot 0 takes the weight and slots 1 to 3 the coordinates,
    // the order in which a record line gives them.
    kx_Redim(&s.ctrlNet, 3, 1, nu, 1, nv, 0, 3);
    for (int i = 1; i <= nu + ku; ++i)
        kx::A1(&s.uKnots, i) = rd.num();
    for (int i = 1; i <= nv + kv; ++i)
        kx::A1(&s.vKnots, i) = rd.num();
    // The record runs through u fastest, so v is the outer loop; swapping the loops would
    // transpose the net.
    for (int j = 1; j <= nv; ++j)
        for (int i = 1; i <= nu; ++i)
            for (int c = 0; c <= 3; ++c)
                kx::A3(&s.ctrlNet, i, j, c) = rd.num();
    // The model's table against the record at the table's nodes.
    int mu = 0, mv = 0;
    const s_Array *T = kx_GetSurfaceTable(sphere, &mu, &mv);
    ASSERT_NE(T, nullptr);
    kx::ScopedArray u(kx_ARRAY_REAL), v(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    kx_Redim(&u, 1, 0, mu);
    kx_Redim(&v, 1, 0, mv);
    for (int i = 0; i <= mu; ++i)
        kx::A1(&u, i) = double(i) / mu;
    for (int j = 0; j <= mv; ++j)
        kx::A1(&v, j) = double(j) / mv;
    kx_Redim(&r, 3, 0, mu, 0, mv, 1, 3);
    ASSERT_EQ(kx_NURBSurfEval(&s, &u, &v, 0, &r, nullptr, nullptr), 0);
    for (int i = 0; i <= mu; ++i)
        for (int j = 0; j <= mv; ++j)
            for (int c = 1; c <= 3; ++c)
                ASSERT_NEAR(kx::A3(&r, i, j, c), kx::A3(T, i, j, c), 1e-6) << i << " " << j;
    // `s` is a plain struct with arrays sized by hand above, so they are released by hand, unlike
    // the scoped arrays beside it.
    kx_DeallocateNURBSurface(&s);
    // The snake section: the snake in (u, v) on its table, then the magnets.
    int snakes = 0, magnets = 0;
    // Snakes and magnets are told apart by keyword, so the loop does not depend on which come
    // first.
    for (std::string kw = rd.word(); !kw.empty(); kw = rd.word()) {
        if (kw == "snake") {
            std::string name;
            // Type and name are read singly instead of through `head()`, because the counts come
            // straight after the name: these records have no image indices.
            rd.word();
            name = rd.word();
            EXPECT_EQ(name, "SN");
            const int n = rd.integer(), k = rd.integer();
            const int divisions = rd.integer(), one = rd.integer(), colour = rd.integer();
            // The counts line in its fixed columns.
            char counts[64];
            // The reader ignores spacing, so the line is printed again from the values just read
            // and looked up in the raw text. The leading line break also proves that nothing
            // follows the name on its line.
            std::snprintf(counts, sizeof counts, "\n%2d %1d %3d %3d %2d\n", n, k, divisions, one, colour);
            EXPECT_NE(w.text.find(std::string("SN") + counts), std::string::npos) << counts;
            Form f;
            // A snake lives in the surface's parameters, so each control point has two coordinates
            // after its weight.
            rd.curve(&f.c, n, k, 2);
            int tn = 0;
            const s_Array *U = kx_GetSnakeTable(sn, &tn);
            ASSERT_NE(U, nullptr);
            kx::ScopedArray p(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
            kx_Redim(&p, 1, 0, tn);
            for (int i = 0; i <= tn; ++i)
                kx::A1(&p, i) = double(i) / tn;
            kx_Redim(&out, 3, 0, tn, 0, 1, 1, 2);
            ASSERT_EQ(kx_NURBCurveEval(&f.c, &p, 0, &out, nullptr), 0);
            for (int i = 0; i <= tn; ++i)
                for (int c = 1; c <= 2; ++c)
                    EXPECT_NEAR(kx::A3(&out, i, 0, c), kx::A3(U, i, 0, c), 1e-7);
            ++snakes;
        } else {
            ASSERT_EQ(kw, "magnet");
            // A magnet record is type, name, colour and then its two surface parameters.
            rd.word();
            rd.word();
            rd.integer();
            rd.num();
            rd.num();
            ++magnets;
        }
    }
    EXPECT_EQ(snakes, 1);
    EXPECT_EQ(magnets, 2);
}

TEST_F(NbsWriter, SymmetryImages) {
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    // Mirror in x: two images, the second with x negated.
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 3, 0);
    Written w = write(p, 1, 1e-4);
    ASSERT_EQ(w.code, 0);
    Reader a(w.text);
    std::vector<std::vector<double>> pts;
    for (std::string kw = a.word(); !kw.empty(); kw = a.word()) {
        ASSERT_EQ(kw, "point");
        const std::vector<int> h = a.head();
        a.integer();
        // The first image index is stored in front of the point, so the check below covers the
        // index and the mirrored coordinates at once.
        pts.push_back({double(h[0]), a.num(), a.num(), a.num()});
    }
    ASSERT_EQ(pts.size(), 2u);
    // Exact comparison works because these whole numbers survive being written and read unchanged.
    EXPECT_EQ(pts[1], (std::vector<double>{1, -1, 2, 3}));
    // Without the flag: one image.
    EXPECT_EQ(write(p, 0, 1e-4).text.find("point", 1), std::string::npos);
    // Rotation about z with two extra copies: 0, 120 and 240 degrees.
    kx_SetModelSymmetry(model, 1, 0, 0, 0, 3, 2);
    // The symmetry just set has no mirrors; its last two numbers are the axis, 3 for z, and the
    // number of extra copies.
    w = write(p, 1, 1e-4);
    Reader b(w.text);
    int k = 0;
    for (std::string kw = b.word(); !kw.empty(); kw = b.word(), ++k) {
        b.head();
        b.integer();
        const double x = b.num(), y = b.num(), z = b.num();
        EXPECT_NEAR(std::hypot(x, y), std::hypot(1, 2), 1e-6);
        EXPECT_NEAR(z, 3.0, 1e-12);
        const double ang = std::atan2(y, x) - std::atan2(2, 1);
        // Comparing cosines avoids trouble where the angle wraps by a full turn, but a cosine is
        // the same for both directions of turning; the checks on x and y settle the direction.
        EXPECT_NEAR(std::cos(ang), std::cos(2 * 3.141592653589793 * k / 3), 1e-6);
        // The turn's sense: x' = y sin + x cos, y' = y cos - x sin.
        const double a = 2 * 3.141592653589793 * k / 3;
        // For k = 1 the angle is 120 degrees, and (1, 2) goes to about (1.232, -1.866).
        EXPECT_NEAR(x, 2 * std::sin(a) + 1 * std::cos(a), 1e-6) << k;
        EXPECT_NEAR(y, 2 * std::cos(a) - 1 * std::sin(a), 1e-6) << k;
    }
    EXPECT_EQ(k, 3);
    // About x with three extra copies (quarter turns) the pair is (y, z):
    // the second image of (1, 2, 3) is (1, 3, -2).
    kx_SetModelSymmetry(model, 1, 0, 0, 0, 1, 3);
    w = write(p, 1, 1e-4);
    Reader c(w.text);
    std::vector<std::vector<double>> quarter;
    for (std::string kw = c.word(); !kw.empty(); kw = c.word()) {
        c.head();
        c.integer();
        quarter.push_back({c.num(), c.num(), c.num()});
    }
    ASSERT_EQ(quarter.size(), 4u);
    // The same turn applied to (y, z) in steps of 90 degrees: y' = z sin + y cos and z' = z cos -
    // y sin take (2, 3) to (3, -2), then (-2, -3), then (-3, 2).
    const double want[4][3] = {{1, 2, 3}, {1, 3, -2}, {1, -2, -3}, {1, -3, 2}};
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 3; ++e)
            EXPECT_NEAR(quarter[size_t(i)][size_t(e)], want[i][e], 1e-6) << i << " " << e;
}

// A surface record in every image of a mirror in x and a mirror in z: the
// parity is 1 when an odd number of the image's mirrors and the surface's
// orientation flag are set, and the net is mirrored with it.
TEST_F(NbsWriter, SurfaceImagesCarryTheirParity) {
    // No x or z is zero, so a missing mirror shows at every control point.
    const kxtest::Net net = {{1, 0, 0.5}, {3, 0.5, 1}, {1.5, 2, 2}, {3.5, 2.5, 2.2}};
    // The second and fourth numbers switch on the mirrors in x and z. With no rotated copies that
    // gives 2 * 2 = 4 images.
    kx_SetModelSymmetry(model, 1, 1, 0, 1, 3, 0);
    for (int orient : {0, 1}) {
        std::vector<kxtest::Arg> pts;
        for (const auto &p : net)
            pts.emplace_back(kxtest::point(model, sb->name("P").c_str(), p[0], p[1], p[2]));
        // Both passes build into the same model, so names come from the builder instead of being
        // fixed. `orient` is the fifth integer of the surface.
        kx_OBJ s = build(model, sb->name("S").c_str(), "BSurf", pts, {4, 1, 4, 1, orient, 1, 1, 2}, {4});
        ASSERT_NE(s, nullptr);
        const Written w = write(s, 1, 1e-4);
        ASSERT_EQ(w.code, 0);
        Reader rd(w.text);
        int images = 0;
        for (std::string kw = rd.word(); !kw.empty(); kw = rd.word(), ++images) {
            ASSERT_EQ(kw, "surface");
            const std::vector<int> h = rd.head();
            const int nu = rd.integer(), ku = rd.integer(), nv = rd.integer(), kv = rd.integer();
            // The net loop below reads four control points, so any other count would put the
            // reader out of step.
            ASSERT_EQ(nu * nv, 4);
            for (int i = 0; i < 4; ++i)
                rd.integer();
            const int parity = rd.integer();
            rd.integer();
            // With the flag set, one mirror gives (1 + 0 + 1) % 2 = 0 and both mirrors give (1 + 1
            // + 1) % 2 = 1.
            EXPECT_EQ(parity, (h[0] + h[2] + orient) % 2) << orient << " " << h[0] << h[2];
            for (int i = 0; i < nu + ku + nv + kv; ++i)
                rd.num();
            for (size_t k = 0; k < net.size(); ++k) {
                EXPECT_EQ(rd.num(), 1.0);
                const double x = rd.num(), y = rd.num(), z = rd.num();
                EXPECT_NEAR(x, h[0] ? -net[k][0] : net[k][0], 1e-6) << k;
                EXPECT_NEAR(y, net[k][1], 1e-6) << k;
                EXPECT_NEAR(z, h[2] ? -net[k][2] : net[k][2], 1e-6) << k;
            }
        }
        EXPECT_EQ(images, 4);
    }
}

TEST_F(NbsWriter, ObjectsThatWriteNothing) {
    kx_OBJ sphere = sb->sphereOctant(1.5);
    kx_OBJ m = build(model, "M", "AbsMagnet", {sphere, 0.1, 0.2});
    // An object without a record of its own is no error: the code is 0 and the text empty. The arc
    // below also leaves no text, but reports 192.
    const Written w = write(m, 0, 1e-4);
    EXPECT_EQ(w.code, 0);
    EXPECT_TRUE(w.text.empty());
    kx_OBJ q = kxtest::point(model, "Q", 5, 0, 0), t = kxtest::point(model, "T", 0, 5, 0);
    kx_OBJ behind = kxtest::point(model, "X", 10, -5, 0); // on the line t-q: no arc through the three
    kx_OBJ bad = build(model, "BAD", "Arc", {kx_DEFAULTOBJECT, q, t, behind}, {8, 1, 4});
    const Written e = write(bad, 0, 1e-4);
    EXPECT_EQ(e.code, 192);
    EXPECT_TRUE(e.text.empty());
}

// A rational quadratic on the uneven knots 2 2 2 2.3 3.5 5 5 5 (off 0..1)
// read back: its knots come normalised to 0..1, where its bead's parameter
// lives, and the record puts the curve's own point at the bead (scipy:
// (2.814655, 2.385776, -0.174569) at 0.25). A Line with a quadratic
// relabel is a curve record, exact at order 3; the same Line without one is
// a line record. A plane's point and unit normal are both mirrored.
TEST_F(NbsWriter, UnevenKnotsRelabelledLinesAndPlanes) {
    kx_SetModelPlaces(model, 5);
    const double P[5][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, 2.5, -0.3}, {4, 0.5, 1}, {6, 1, 0}};
    const double W[5] = {1, 0.5, 2.0, 0.7, 1};
    // Four knots are listed and the record has eight, because each end knot is written three times
    // at order 3.
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, build(model, "KL", "KnotList", {2.0, 2.3, 3.5, 5.0}, {}, {4})};
    for (int i = 0; i < 5; ++i) {
        args.emplace_back(kxtest::point(model, ("P" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
        args.emplace_back(W[i]);
    }
    kx_OBJ nc = build(model, "NC", "NURBCurve", args, {8, 4, 2}, {5});
    ASSERT_NE(nc, nullptr);
    build(model, "BD", "AbsBead", {nc, 0.25});
    Written w = write(nc, 0, 1e-4);
    ASSERT_EQ(w.code, 0) << w.text;
    Reader rd(w.text);
    ASSERT_EQ(rd.word(), "curve");
    rd.head();
    const int n = rd.integer(), k = rd.integer();
    ASSERT_EQ(n, 5);
    ASSERT_EQ(k, 3);
    for (int i = 0; i < 3; ++i)
        rd.integer();
    Form f;
    rd.curve(&f.c, n, k, 3);
    // The range 2 to 5 is mapped to 0 to 1: (2.3 - 2) / 3 = 0.1 and (3.5 - 2) / 3 = 0.5.
    const double knots[8] = {0, 0, 0, 0.1, 0.5, 1, 1, 1};
    for (int i = 1; i <= 8; ++i)
        EXPECT_NEAR(kx::A1(&f.c.knots, i), knots[i - 1], 1e-6) << i;
    ASSERT_EQ(rd.word(), "bead");
    rd.head();
    rd.integer();
    // The parameter is taken from the bead's record, not from the 0.25 above, so curve and bead
    // are tested as a reader of the output would combine them.
    const double t = rd.num();
    kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    kx_Redim(&p, 1, 0, 0);
    kx::A1(&p, 0) = t;
    kx_Redim(&r, 3, 0, 0, 0, 1, 1, 3);
    ASSERT_EQ(kx_NURBCurveEval(&f.c, &p, 0, &r, nullptr), 0);
    const double want[3] = {2.81465517, 2.38577586, -0.17456897};
    for (int c = 1; c <= 3; ++c)
        EXPECT_NEAR(kx::A3(&r, 0, 0, c), want[c - 1], 1e-5) << c;

    kx_OBJ o = kxtest::point(model, "O", 1, 2, 3), e = kxtest::point(model, "E", 5, 2, 3);
    // As quadratic Bezier values, 0, 0.8 and 1 give 2 * 0.8 t (1 - t) + t^2 = 1.6 t - 0.6 t^2, the
    // function checked below. At t = 0.5 it is 0.65, which puts x at 3.6 instead of the line's
    // middle, 3.
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.8, 1.0}, {2}, {3});
    kx_OBJ bent = build(model, "LR", "Line", {rl, o, e}, {8, 1});
    kx_OBJ plain = build(model, "LP", "Line", {kx_DEFAULTOBJECT, o, e}, {8, 1});
    w = write(bent, 0, 1e-4);
    ASSERT_EQ(w.code, 0);
    Reader lr(w.text);
    ASSERT_EQ(lr.word(), "curve");
    lr.head();
    ASSERT_EQ(lr.integer(), 3);
    ASSERT_EQ(lr.integer(), 3);
    for (int i = 0; i < 3; ++i)
        lr.integer();
    Form g;
    lr.curve(&g.c, 3, 3, 3);
    // r(t) = 1.6 t - 0.6 t^2 along the line: x = 1 + 4 r(t).
    for (double at : {0.2, 0.5, 0.9}) {
        kx::A1(&p, 0) = at;
        ASSERT_EQ(kx_NURBCurveEval(&g.c, &p, 0, &r, nullptr), 0);
        EXPECT_NEAR(kx::A3(&r, 0, 0, 1), 1 + 4 * (1.6 * at - 0.6 * at * at), 1e-5) << at;
    }
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with "line".
    EXPECT_EQ(write(plain, 0, 1e-4).text.rfind("line\n", 0), 0u);

    // The edges from the first point are (0, 1, 0) and (1, 0, -2). Their cross product is (-2, 0,
    // -1), of length sqrt(5), which gives the expected unit normal.
    kx_OBJ plane = build(model, "TP", "Plane3", {o, kxtest::point(model, "Q1", 1, 3, 3), kxtest::point(model, "Q2", 2, 2, 1)});
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 3, 0);
    w = write(plane, 1, 1e-4);
    ASSERT_EQ(w.code, 0);
    Reader pl(w.text);
    for (int image = 0; image < 2; ++image) {
        ASSERT_EQ(pl.word(), "plane");
        EXPECT_EQ(pl.head()[0], image);
        pl.integer();
        const double sx = image ? -1 : 1;
        // The mirror negates the x of the normal as well as that of the point; y and z stay as
        // they are.
        const double want6[6] = {sx * 1, 2, 3, sx * -2 / std::sqrt(5.0), 0, -1 / std::sqrt(5.0)};
        for (double v : want6)
            EXPECT_NEAR(pl.num(), v, 1e-6) << image;
    }
    // Nothing may follow the two images.
    EXPECT_TRUE(pl.word().empty());
}

} // namespace
