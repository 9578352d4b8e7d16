// The Mass Properties and Weight Schedule reports: a sphere shell made of
// one octant and the model's three mirrors (area 4 pi R^2, centre at the
// origin, moments 2/3 m R^2 about it), symmetry images of a point weight,
// the measure decimals, the moment field, objects in error and the empty
// schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/mass_properties.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

std::string readAll(FILE *f) {
    // The report was written through this same stream, so its position is at the end. Without the
    // rewind the first read would give EOF and an empty string.
    std::rewind(f);
    std::string s;
    // An int, not a char, so that EOF stays distinct from a byte of value 255.
    int c;
    while ((c = std::getc(f)) != EOF)
        s.push_back(char(c));
    return s;
}

// Fixture for both reports. It runs them into temporary files and hands the text back as a string,
// so that a test can check the printed layout as well as the returned numbers.
class MassReports : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // The stamp is set without reference to a model, so TearDown has to reset it with nullptr.
        // The base SetUp runs first because the surface builder takes the fixture's model.
        kx_SetDateTimeStamp("13-Dec-2026  09:30:00");
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    void TearDown() override {
        kx_SetDateTimeStamp(nullptr);
        KernelTest::TearDown();
    }
    // Runs one weight schedule and returns its text. The tests pass kind 0 with a null list for
    // the whole model and kind 1 with an SDAH for a selection. The total weight goes to w and the
    // first moments (weight times centre of gravity) to m. Give rc to get the return code as well.
    std::string schedule(int kind, void *list, int withMoments, float *w, float m[3], int *rc = nullptr) {
        // tmpfile opens for update, so the text can be read back through the handle it was written
        // to, and the file vanishes at fclose. The scratch stream is only lent to the report and
        // its content is not looked at.
        FILE *out = std::tmpfile(), *scratch = std::tmpfile();
        const int r = kx_WeightSchedule(model, "hull.vz2", kind, list, out, scratch, withMoments, w, m);
        if (rc) *rc = r;
        std::string s = readAll(out);
        std::fclose(out);
        std::fclose(scratch);
        return s;
    }
    std::string massProps() {
        FILE *out = std::tmpfile(), *scratch = std::tmpfile();
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. On a
        // wrong code the text is still returned.
        EXPECT_EQ(kx_TabulateMassProps(model, "hull.vz2", out, scratch, 1), 2);
        std::string s = readAll(out);
        std::fclose(out);
        std::fclose(scratch);
        return s;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

// The six numbers of the line after the heading that starts with `what`.
std::vector<double> totalsAfter(const std::string &text, const std::string &heading) {
    const size_t h = text.find(heading);
    // The search starts at the heading, so it finds the totals of that table and not those of an
    // earlier one. If the heading is absent, h is npos and this search gives npos too. The result
    // is then empty, which callers catch by asserting a size of 6.
    const size_t t = text.find("  Totals", h);
    std::vector<double> v;
    if (h == std::string::npos || t == std::string::npos) return v;
    // 8 is the length of "  Totals". The substring runs from just behind the label to the end of
    // the line, so no number of a following line can be read.
    std::istringstream line(text.substr(t + 8, text.find('\n', t) - t - 8));
    double x;
    while (line >> x)
        v.push_back(x);
    return v;
}

TEST_F(MassReports, SphereShellFromAnOctantAndTheModelMirrors) {
    const double R = 2, u = 3;
    kx_OBJ oct = sb->sphereOctant(R, 32);
    kx_SetObjectUnitWt(oct, u);
    kx_SetModelSymmetry(model, 1, 1, 1, 1, 0, 0);
    // Three mirrors double the images three times: 2 x 2 x 2 = 8 octants, the closed sphere.
    EXPECT_EQ(kx_CountSymmetryImages(model), 8);
    // M starts at 1 so that a call that leaves it untouched fails the test against zero below.
    float W = 0, M[3] = {1, 1, 1};
    const std::string text = schedule(0, nullptr, 1, &W, M);
    // Here 3 x 4 pi x 4, about 150.8, which makes the expected moments 2/3 m R^2 about 402.1.
    const double m = u * 4 * M_PI * R * R;
    EXPECT_NEAR(W / m, 1, 2e-3);
    for (float x : M)
        EXPECT_NEAR(x, 0, 1e-3);
    // These values are read back from three printed digits, so their tolerance has to cover the
    // rounding of the text as well as the error of the surface mesh.
    const std::vector<double> cg = totalsAfter(text, "Moments of inertia about C.G.");
    ASSERT_EQ(cg.size(), 6u) << text;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(cg[i] / (2.0 / 3 * m * R * R), 1, 4e-3) << text;
    for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(cg[i], 0, 1e-3 * m * R * R);
    // Every moment in a ten-character field with two exponent digits.
    EXPECT_TRUE(std::regex_search(text, std::regex("  Totals {13}( [ -]\\d\\.\\d\\dE[+-]\\d\\d){6}\n")))
        << text;
}

TEST_F(MassReports, SymmetryImagesOfAPointWeight) {
    kx_OBJ p = point(model, "W", 1, 2, 3);
    kx_SetObjectUnitWt(p, 5);
    // Here copies counts the images added to the original, so copies = 2 makes three. The expected
    // weight is 5 times (copies + 1), doubled for each mirror: mirror x with one copy about z
    // gives 5 x 2 x 2 = 20. Axis 0 means no rotation; 1, 2 and 3 are x, y and z.
    struct Case {
        const char *what;
        int mx, my, mz, axis, copies;
        double weight, cg[3];
    } cases[] = {
        {"none", 0, 0, 0, 0, 0, 5, {1, 2, 3}},
        {"mirror y", 0, 1, 0, 0, 0, 10, {1, 0, 3}},
        {"three copies about x", 0, 0, 0, 1, 2, 15, {1, 0, 0}},
        {"mirror x and two copies about z", 1, 0, 0, 3, 1, 20, {0, 0, 3}},
        {"an axis without copies", 0, 0, 0, 1, 0, 5, {1, 2, 3}},
        {"two copies about y", 0, 0, 0, 2, 1, 10, {0, 2, 0}},
        {"three copies about z", 0, 0, 0, 3, 2, 15, {0, 0, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The model and its point stay the same through all cases. Each call sets all the symmetry
        // values, so nothing of the previous case remains.
        kx_SetModelSymmetry(model, 1, c.mx, c.my, c.mz, c.axis, c.copies);
        float W = 0, M[3];
        const std::string text = schedule(0, nullptr, 1, &W, M);
        EXPECT_NEAR(W, c.weight, 1e-5);
        // M holds first moments, so dividing by the weight gives the centre of gravity.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(M[i] / W, c.cg[i], 1e-5);
        // The moments of the image points, each made here by mirroring and
        // turning (1, 2, 3) about the axis: about the origin, and about the
        // centre of gravity by the parallel-axis rule.
        std::vector<std::array<double, 3>> images;
        // Each mirror loop runs once or twice, and k runs over the original and its copies.
        // Without an axis k stays at 0, whatever copies says. The mirror is applied before the
        // turn.
        for (int ix = 0; ix <= c.mx; ++ix)
            for (int iy = 0; iy <= c.my; ++iy)
                for (int iz = 0; iz <= c.mz; ++iz)
                    for (int k = 0; k <= (c.axis ? c.copies : 0); ++k) {
                        std::array<double, 3> q = {ix ? -1.0 : 1.0, iy ? -2.0 : 2.0, iz ? -3.0 : 3.0};
                        if (c.axis) {
                            // Axis 1 turns (y, z), axis 2 turns (z, x) and axis 3 turns (x, y).
                            // This cyclic order keeps the turn right-handed about each axis.
                            const int a = c.axis % 3, b = (a + 1) % 3; // the two coordinates turned
                            // With copies = 2 the angles are 0, 120 and 240 degrees. The old
                            // coordinates are kept in qa and qb because the first assignment below
                            // overwrites q[a], which the second still needs.
                            const double th = 2 * M_PI * k / (c.copies + 1), qa = q[a], qb = q[b];
                            q[a] = std::cos(th) * qa - std::sin(th) * qb;
                            q[b] = std::sin(th) * qa + std::cos(th) * qb;
                        }
                        images.push_back(q);
                    }
        double origin[6] = {}, G[3] = {c.cg[0], c.cg[1], c.cg[2]}, centred[6] = {}, scale = 0;
        for (const auto &q : images) {
            const double d[3] = {q[0] - G[0], q[1] - G[1], q[2] - G[2]};
            for (int i = 0; i < 3; ++i) {
                // The indices (i, j, k) go round cyclically, so the products come in the order yz,
                // zx, xy. They are plain sums without a minus sign.
                const int j = (i + 1) % 3, k = (j + 1) % 3;
                origin[i] += 5 * (q[j] * q[j] + q[k] * q[k]);
                origin[3 + i] += 5 * q[j] * q[k];
                centred[i] += 5 * (d[j] * d[j] + d[k] * d[k]);
                centred[3 + i] += 5 * d[j] * d[k];
            }
        }
        // One scale, from the moments about the origin, serves both tables. A single image has
        // moments of zero about its own centre, so a tolerance relative to those would be zero.
        // For the bare point the largest is 5 x (4 + 9) = 65.
        for (double v : origin)
            scale = std::max(scale, std::fabs(v));
        const std::vector<double> o = totalsAfter(text, "Moments of inertia about origin");
        const std::vector<double> g = totalsAfter(text, "Moments of inertia about C.G.");
        ASSERT_EQ(o.size(), 6u) << text;
        ASSERT_EQ(g.size(), 6u) << text;
        for (int i = 0; i < 6; ++i) {
            // A value printed as d.dd is off by up to half of its last digit, at worst 0.5 % when
            // it starts with 1.00. The factor 0.006 leaves a little room above that.
            EXPECT_NEAR(o[i], origin[i], 0.006 * scale) << i << "\n" << text;
            EXPECT_NEAR(g[i], centred[i], 0.006 * scale) << i << "\n" << text;
        }
    }
}

// A tilted rectangle off every axis plane, of unit weight 2.5 per area,
// in a model mirrored about Y = 0: weight, centre of gravity and the six
// moments about the origin and about the centre of gravity against the
// closed form of the rectangle and its image (second moments of area
// A (c c' + a^2/12 e1 e1' + b^2/12 e2 e2'), y negated in the image).
// The products of the image change sign with y, so a sign slip in the
// mirrored products or the parallel-axis move shows here.
TEST_F(MassReports, MirroredTiltedRectangle) {
    const double a = 3, b = 1.5, u = 2.5, P0[3] = {1, 2, 0.5};
    // e1 has length 1 and is perpendicular to e2 (-0.288 + 0.288 = 0). Only e2 needs scaling, from
    // a length of sqrt(0.72). The closed form and the area a b hold only for perpendicular unit
    // vectors.
    const double e1[3] = {0.6, 0, 0.8};
    double e2[3] = {-0.48, 0.6, 0.36};
    const double n2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    for (double &x : e2)
        x /= n2;
    auto at = [&](double s, double t, const char *n) {
        return point(model, n, P0[0] + s * e1[0] + t * e2[0], P0[1] + s * e1[1] + t * e2[1],
                     P0[2] + s * e1[2] + t * e2[2]);
    };
    kx_OBJ r = build(model, "TILT", "BSurf", {at(0, 0, "R0"), at(a, 0, "R1"), at(0, b, "R2"), at(a, b, "R3")},
                     {32, 1, 16, 1, 0, 1, 1, 2}, {4});
    ASSERT_NE(r, nullptr);
    kx_SetObjectUnitWt(r, u);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const double A = a * b;
    double c[3], S[3][3] = {}, F[3] = {};
    for (int i = 0; i < 3; ++i)
        c[i] = P0[i] + (a * e1[i] + b * e2[i]) / 2;
    const double sign[3] = {1, -1, 1};
    for (int img = 0; img < 2; ++img)
        for (int i = 0; i < 3; ++i) {
            // The original keeps its signs and the image takes those of the mirror. Below, yy gets
            // the factor twice and keeps its sign, while xy and yz change theirs.
            const double si = img ? sign[i] : 1;
            F[i] += u * A * si * c[i];
            for (int j = 0; j < 3; ++j) {
                const double sj = img ? sign[j] : 1;
                S[i][j] += u * A * si * sj *
                           (c[i] * c[j] + a * a / 12 * e1[i] * e1[j] + b * b / 12 * e2[i] * e2[j]);
            }
        }
    const double W = 2 * u * A, G[3] = {F[0] / W, F[1] / W, F[2] / W};
    // Turns a matrix of second moments into the six printed values: the moment about x is yy + zz,
    // and so on, followed by the products yz, zx and xy.
    auto six = [](const double M[3][3]) {
        std::vector<double> v(6);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (j + 1) % 3;
            v[i] = M[j][j] + M[k][k];
            v[3 + i] = M[j][k];
        }
        return v;
    };
    double Sg[3][3];
    // The parallel-axis rule on the second moments: the part of the whole weight placed at its
    // centre is taken away.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Sg[i][j] = S[i][j] - W * G[i] * G[j];
    const std::vector<double> origin = six(S), centred = six(Sg);
    float w = 0, M[3];
    const std::string text = schedule(0, nullptr, 1, &w, M);
    EXPECT_NEAR(w / W, 1, 1e-6);
    EXPECT_NEAR(M[0] / F[0], 1, 2e-3);
    // The y moments of the rectangle and its image cancel, so F[1] is zero and only an absolute
    // tolerance can be used.
    EXPECT_NEAR(M[1], 0, 1e-4);
    EXPECT_NEAR(M[2] / F[2], 1, 2e-3);
    const std::vector<double> o = totalsAfter(text, "Moments of inertia about origin");
    const std::vector<double> g = totalsAfter(text, "Moments of inertia about C.G.");
    ASSERT_EQ(o.size(), 6u) << text;
    ASSERT_EQ(g.size(), 6u) << text;
    // Each table gets its own scale. The moments about the centre of gravity are smaller, and the
    // scale of the origin table would be too loose for them.
    double so = 0, sg = 0;
    for (int i = 0; i < 6; ++i) {
        so = std::max(so, std::fabs(origin[i]));
        sg = std::max(sg, std::fabs(centred[i]));
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(o[i], origin[i], 0.006 * so) << i << "\n" << text;
        EXPECT_NEAR(g[i], centred[i], 0.006 * sg) << i << "\n" << text;
    }
}

TEST_F(MassReports, ScheduleTextsForSelectionsErrorsAndNothing) {
    float W = 0, M[3];
    // Nothing weighted: the totals of zero and the probable cause.
    std::string t = schedule(0, nullptr, 0, &W, M);
    EXPECT_NE(
        t.find(std::string(14, ' ') + "Totals" + std::string(25, ' ') + "0.00    0.000   0.000   0.000 \n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("\n  Probable cause of empty weight schedule:\n No objects in selection with non-zero "
                     "unit weights.\n"),
              std::string::npos)
        << t;
    // One selected object, and an arc in error that is counted as missing.
    kx_OBJ p = point(model, "W", 1, 2, 3);
    kx_SetObjectUnitWt(p, 5);
    // The three points lie on one line, so no circle passes through them. The object is still
    // created, and the error shows only when the report evaluates it.
    kx_OBJ bad = build(model, "BAD", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A", 0, 0, 0), point(model, "B", 2, 0, 0),
                        point(model, "C", 1, 0, 0)},
                       {8, 1, 1});
    ASSERT_NE(bad, nullptr);
    kx_SetObjectUnitWt(bad, 1);
    kx_OBJ one[1] = {p};
    SDAH sel{1, one};
    t = schedule(1, &sel, 0, &W, M);
    // BAD already exists with a unit weight but is not in the selection, so this report must not
    // warn about it.
    EXPECT_NE(t.find("Model file: hull.vz2\n\n1 selected object\n\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("WARNING"), std::string::npos);
    t = schedule(0, nullptr, 1, &W, M);
    EXPECT_NE(t.find("  BAD                (error "), std::string::npos) << t;
    EXPECT_NE(t.find("        WARNING: 1 otherwise eligible objects are in error. Their\n"),
              std::string::npos);
    // The weight is that of the point alone; the arc in error adds nothing.
    EXPECT_NEAR(W, 5, 1e-6);
}

TEST_F(MassReports, MassPropertiesMeasureDecimals) {
    // The shorter the length, the more decimals are expected: none for 523, one for 123, five for
    // 0.0123. The two trailing blanks belong to the search text, so a number with further digits,
    // such as 123.00, would not match.
    struct Case {
        double length;
        const char *text;
    } cases[] = {{523, "    523  "}, {123, "  123.0  "}, {0.0123, "0.01230  "}, {1e-9, "0.000000  "}};
    int k = 0;
    for (const Case &c : cases) {
        // The counter keeps the object names distinct between the cases, as in A0, B0, L0 and then
        // A1, B1, L1.
        const std::string a = "A" + std::to_string(k), b = "B" + std::to_string(k),
                          l = "L" + std::to_string(k);
        build(model, l.c_str(), "Line",
              {kx_DEFAULTOBJECT, point(model, a.c_str(), 0, 0, 0), point(model, b.c_str(), c.length, 0, 0)},
              {4, 1});
        ++k;
    }
    kx_SetAllLayers(model, 1);
    const std::string t = massProps();
    for (const Case &c : cases)
        EXPECT_NE(t.find(c.text), std::string::npos) << c.length << "\n" << t;
    EXPECT_NE(t.find("\nMoments of inertia (about origin)\n"), std::string::npos);
    EXPECT_NE(t.find("Points\n  Entity     Object Name                     X       Y       Z\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Curves   ()\n  Object Name          IXX       IYY"), std::string::npos);
}

// Uses no fixture, so it opens the kernel and makes its model itself, and gives both back in
// reverse order at the end.
TEST(UnitWeightPlaces, ByUnitCode) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    // One row for each unit code from 0 to 8: codes 0 to 2 give 2 places throughout, 3 to 5 give
    // 5, and 6 to 8 go from 2 up to 5.
    const int rows[9][4] = {{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {5, 5, 5, 5}, {5, 5, 5, 5},
                            {5, 5, 5, 5}, {2, 3, 4, 5}, {2, 3, 4, 5}, {2, 3, 4, 5}};
    for (int code = 0; code <= 8; ++code) {
        kx_SetModelUnits(m, code);
        int p[4];
        kx_UnitWtDecPlaces(m, p);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[i], rows[code][i]) << code;
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace
