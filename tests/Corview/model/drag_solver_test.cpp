// The drag solver on every kind of draggable object, seen through an
// oblique perspective camera: the solved values put the object under the
// target within a pixel, snaps give multiples of the increments, and the
// object keeps its own values until the caller applies the result. Also
// the labels of the dragged reals and the status line of a drag.
#include "document/drag_solver.h"

#include <kxkernel/kxkernel.h>

#include <QByteArray>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A camera at eye looking at centre (z up) with a 40-degree lens on an
// 800 x 600 viewport, as the views compute it.
ScreenMatrices Camera(const double *eye, const double *centre) {
    ScreenMatrices m;
    double f[3], up[3] = {0, 0, 1}, s[3], u[3];
    double n = 0;
    for (int k = 0; k < 3; ++k) {
        f[k] = centre[k] - eye[k];
        n += f[k] * f[k];
    }
    n = std::sqrt(n);
    for (double &c : f)
        c /= n;
    s[0] = f[1] * up[2] - f[2] * up[1];
    s[1] = f[2] * up[0] - f[0] * up[2];
    s[2] = f[0] * up[1] - f[1] * up[0];
    n = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double &c : s)
        c /= n;
    u[0] = s[1] * f[2] - s[2] * f[1];
    u[1] = s[2] * f[0] - s[0] * f[2];
    u[2] = s[0] * f[1] - s[1] * f[0];
    auto &mv = m.modelView;
    mv = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    for (int r = 0; r < 3; ++r)
        mv[size_t(12 + r)] = -(mv[size_t(r)] * eye[0] + mv[size_t(4 + r)] * eye[1] + mv[size_t(8 + r)] * eye[2]);
    const double aspect = 800.0 / 600.0, near = 0.5, far = 200, top = near * std::tan(20 * M_PI / 180);
    m.projection = {near / (top * aspect), 0, 0, 0, 0, near / top, 0, 0, 0, 0, -(far + near) / (far - near), -1,
                    0, 0, -2 * far * near / (far - near), 0};
    m.viewport = {0, 0, 800, 600};
    return m;
}

int32_t *MallocSizes(const std::vector<int32_t> &sizes) {
    if (sizes.empty()) return nullptr;
    auto *p = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
    for (size_t i = 0; i < sizes.size(); ++i)
        p[i] = sizes[i];
    return p;
}

class DragSolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(model, nullptr);
        kx_SetModelPlaces(model, 3);
        for (const char *rec : {
                 "AbsPoint a 1 1 / 0 0 0 ;",
                 "AbsPoint b 1 1 / 4 0 1 ;",
                 "AbsPoint c 1 1 / 4 3 1 ;",
                 "AbsPoint d 1 1 / 0 3 2 ;",
                 "AbsPoint p 1 1 / 1 1 1 ;",
                 "RelPoint rp 1 1 / a 2 1 0.5 ;",
                 "PolarRelPt pr 1 1 / a 30 40 2 ;",
                 "FrameAbsPt fa 1 1 / * 1 2 0.5 ;",
                 "FrameRelPt fr 1 1 / * a 1 2 0.5 ;",
                 "FramePoint fp0 1 1 / 0 * * 1 2 3 ;",
                 "FramePoint fp4 1 1 / 4 * * 1 2 0.75 ;",
                 "FramePoint fp3 1 1 / 3 * * 1 2 0.75 ;",
                 "BCurve k 1 1 8x2 / * 3 { a b c d } ;",
                 "AbsBead bd 1 1 / k 0.3 ;",
                 "RelBead rb 1 1 / bd 0.1 ;",
                 "XYZBead xb 1 1 / 2 k * * 1 ;",
                 "BSurf pl 1 1 8x1 8x1 0 / 1 1 2 { a b d c } ;",
                 "AbsMagnet m1 1 1 / pl 0.2 0.3 ;",
                 "AbsMagnet m2 1 1 / pl 0.8 0.7 ;",
                 "RelMagnet rm 1 1 / m1 0.1 0.1 ;",
                 "OffsetPt op 1 1 / m1 0.5 ;",
                 "LineSnake ls 1 1 8x1 / * m1 m2 ;",
                 "AbsRing rg 1 1 / ls 0.4 ;",
                 "PolarPoint pp 1 1 / 0 * * 30 40 2 ;",
                 "RelRing rr 1 1 / rg 0.1 ;",
                 "ArcLenRing ar 1 1 / rg 0.5 ;",
             }) {
            kx_OBJ o = kx_CreateObjectFromSyntax(model, rec, nullptr);
            ASSERT_NE(o, nullptr) << rec;
            kx_SetObjectFormatted(o, 1);
        }
        // A flat triangle mesh over the square 0..4 by 0..3 at z = 0.5.
        std::vector<double> reals{1.0, 1.0, 1.0};
        std::vector<int32_t> ints{0, 0, 0};
        const int nx = 4, ny = 3;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                for (double v : {double(i), double(j), 0.5})
                    reals.push_back(v);
        auto at = [&](int i, int j) { return j * (nx + 1) + i + 1; };
        int facets = 0;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                for (int v : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                    ints.push_back(v);
                facets += 2;
            }
        ints.push_back(0);
        SDARS sr{0, 0, 0, nullptr};
        kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
        for (double v : reals)
            kx_AppendRealToSDARS(&sr, v);
        SDAI si{0, nullptr};
        for (int32_t v : ints)
            kx_AppendToSDAI(&si, v);
        SDAS ss{0, nullptr};
        mesh = kx_ObjectConstruct(model, "M", kx_GetTypeNo("LtTriMesh"), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss,
                                  MallocSizes({(nx + 1) * (ny + 1), facets, 1}));
        ASSERT_NE(mesh, nullptr);
        SDARS gr{0, 0, 0, nullptr};
        kx_AppendSuppToSDARS(&gr, mesh);
        kx_AppendRealToSDARS(&gr, 0.3);
        kx_AppendRealToSDARS(&gr, 0.3);
        SDAI gi{0, nullptr};
        kx_AppendToSDAI(&gi, 5);
        SDAS gs{0, nullptr};
        kx_ObjectConstruct(model, "G", kx_GetTypeNo("TMAbsMagnet"), 1, 1, 0, 0.0, nullptr, 0, &gi, &gr, &gs, nullptr);
        const double eye[3] = {-6, -9, 8}, centre[3] = {2, 1.5, 0.8};
        cam = Camera(eye, centre);
    }
    void TearDown() override { kx_DestroyModel(model); }

    kx_OBJ Obj(const char *name) {
        kx_OBJ o = kx_GetObjectFromName(model, name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Window location of the object as it is now.
    bool Win(kx_OBJ o, double *w) {
        double p[3];
        kx_InvalidateObjectAndDependencies(o);
        return kx_EvalPoint(o, p) && cam.Project(p, w);
    }
    std::vector<double> Reals(kx_OBJ o) {
        std::vector<double> v(size_t(kx_NRealsAndRealSups(o)));
        for (size_t i = 0; i < v.size(); ++i)
            kx_GetObjectReal(o, int(i), &v[i]);
        return v;
    }
    void Apply(kx_OBJ o, const DragSolution &s) {
        for (int i = 0; i < s.nReals; ++i)
            kx_SetObjectReal(o, i, s.reals[i]);
        for (int i = 0; i < s.nInts; ++i)
            kx_SetObjectInt(o, i, s.ints[i]);
        kx_InvalidateObjectAndDependencies(o);
    }

    kx_MODEL model = nullptr;
    kx_OBJ mesh = nullptr;
    ScreenMatrices cam;
};

TEST_F(DragSolverTest, SolvedValuesPutEachKindUnderTheCursor) {
    // Bound objects are sent to a point of their host so the target is
    // reachable; free objects anywhere in the plane parallel to the screen.
    struct Case {
        const char *name;
        double dx, dy; // pixels from the start, for objects that may go anywhere
        double hostParam[2]; // for bound objects: a host location to aim at (-1: use dx, dy)
    };
    const Case cases[] = {
        {"p", 37, -21, {-1, -1}},  {"rp", -15, 30, {-1, -1}}, {"pr", 22, 18, {-1, -1}},
        {"fa", -40, -5, {-1, -1}}, {"fr", 12, 44, {-1, -1}},  {"fp0", 25, 25, {-1, -1}},
        {"bd", 0, 0, {0.75, -1}},  {"rb", 0, 0, {0.2, -1}},   {"xb", 0, 0, {0.6, -1}},
        {"m1", 0, 0, {0.65, 0.4}}, {"rm", 0, 0, {0.3, 0.8}},  {"rg", 0, 0, {0.7, -1}},
        {"G", 0, 0, {2.6, 1.3}},   {"pp", 18, -26, {-1, -1}}, {"rr", 0, 0, {0.8, -1}},
        {"ar", 0, 0, {0.15, -1}},
    };
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kx_OBJ o = Obj(c.name);
        double start[3], target[3];
        ASSERT_TRUE(Win(o, start));
        if (c.hostParam[0] < 0) {
            target[0] = start[0] + c.dx;
            target[1] = start[1] + c.dy;
        } else {
            double q[3];
            const std::string n = c.name;
            if (n == "bd" || n == "rb" || n == "xb") {
                ASSERT_TRUE(kx_CurvePt(Obj("k"), c.hostParam[0], q));
            } else if (n == "rg" || n == "rr" || n == "ar") {
                ASSERT_TRUE(kx_CurvePt(Obj("ls"), c.hostParam[0], q));
            } else if (n == "G") {
                q[0] = c.hostParam[0];
                q[1] = c.hostParam[1];
                q[2] = 0.5;
            } else {
                const double uv[2] = {c.hostParam[0], c.hostParam[1]};
                ASSERT_TRUE(kx_SurfacePt(Obj("pl"), uv, q));
            }
            ASSERT_TRUE(cam.Project(q, target));
        }
        const std::vector<double> before = Reals(o);
        DragSolution s;
        ASSERT_EQ(SolveDragTarget(o, cam, target[0], target[1], start[2], none, s), 1);
        EXPECT_EQ(Reals(o), before) << "the solver puts the object's own values back";
        double located[3];
        ASSERT_TRUE(cam.Project(s.location, located));
        EXPECT_NEAR(located[0], target[0], 1.0);
        EXPECT_NEAR(located[1], target[1], 1.0);
        Apply(o, s);
        double after[3];
        ASSERT_TRUE(Win(o, after));
        EXPECT_NEAR(after[0], target[0], 1.0);
        EXPECT_NEAR(after[1], target[1], 1.0);
    }
}

TEST_F(DragSolverTest, FramePointWithAFixedCoordinateMovesOnlyItsFreeReals) {
    kx_OBJ o = Obj("fp4"); // z fixed
    const double q[3] = {2.5, 0.5, 0.75};
    double target[3], start[3];
    ASSERT_TRUE(Win(o, start));
    ASSERT_TRUE(cam.Project(q, target));
    DragSolution s;
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(SolveDragTarget(o, cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_NEAR(s.reals[0], 2.5, 0.01);
    EXPECT_NEAR(s.reals[1], 0.5, 0.01);
    EXPECT_DOUBLE_EQ(s.reals[2], 0.75);
    // One free real (type 3: only z is free) reaches the nearest point of its line.
    kx_OBJ one = Obj("fp3");
    const double q1[3] = {1, 2, 1.6};
    ASSERT_TRUE(Win(one, start));
    ASSERT_TRUE(cam.Project(q1, target));
    ASSERT_EQ(SolveDragTarget(one, cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_DOUBLE_EQ(s.reals[0], 1);
    EXPECT_DOUBLE_EQ(s.reals[1], 2);
    EXPECT_NEAR(s.reals[2], 1.6, 0.01);
    // A drag in depth goes from a location straight to the reals: the
    // fixed z keeps the real it is given, the free ones take the location's.
    const double deep[3] = {3.25, -0.5, 4};
    double reals[3] = {0, 0, 0.75}, loc[3];
    ASSERT_EQ(PointRealsFromLocation(o, deep, reals, loc), 1);
    EXPECT_NEAR(reals[0], 3.25, 1e-12);
    EXPECT_NEAR(reals[1], -0.5, 1e-12);
    EXPECT_DOUBLE_EQ(reals[2], 0.75);
}

// An XYZMagnet (integer 1: coordinates along the frame's axes 2 and 3) on
// a frame turned about all three axes and away from the origin, over a
// parabolic trough z = (x - 2)^2: the solved coordinates are those of the
// surface point under the cursor, measured from the frame's origin along
// its own axes. The first target is one where a single coordinate changed
// with the other kept puts the magnet's line beside the trough, so the
// two must be tried together.
TEST_F(DragSolverTest, XYZMagnetOnATiltedFrameTakesBothCoordinatesOfItsTarget) {
    for (const char *rec : {"AbsPoint t0 1 1 / 0 0 4 ;", "AbsPoint t1 1 1 / 0 3 4 ;", "AbsPoint t2 1 1 / 2 0 -4 ;",
                            "AbsPoint t3 1 1 / 2 3 -4 ;", "AbsPoint t4 1 1 / 4 0 4 ;", "AbsPoint t5 1 1 / 4 3 4 ;",
                            "BSurf pl2 1 1 8x2 8x2 0 / 2 1 2 { t0 t1 t2 t3 t4 t5 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, rec, nullptr), nullptr) << rec;
    kx_OBJ frame = kx_CreateObjectFromSyntax(model, "RPYFrame tf 1 1 / 0 p * 25 -40 30 ;", nullptr);
    ASSERT_NE(frame, nullptr);
    double origin[3], axes[9];
    ASSERT_TRUE(kx_EvalFrame(frame, origin, axes));
    const auto coordinates = [&](const double *q) {
        std::array<double, 2> r{};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                r[size_t(i)] += (q[k] - origin[k]) * axes[3 * (i + 1) + k];
        return r;
    };
    double q0[3];
    const double uv0[2] = {0.2, 0.3};
    ASSERT_TRUE(kx_SurfacePt(Obj("pl2"), uv0, q0));
    const auto r0 = coordinates(q0);
    const std::string rec = "XYZMagnet xt 1 1 / 1 pl2 tf * " + std::to_string(r0[0]) + " " + std::to_string(r0[1]) + " ;";
    kx_OBJ o = kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr);
    ASSERT_NE(o, nullptr);
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    for (const auto &uv : {std::array<double, 2>{0.85, 0.55}, {0.95, 0.55}, {0.3, 0.6}}) {
        SCOPED_TRACE(uv[0]);
        double q[3], start[3], target[3];
        ASSERT_TRUE(kx_SurfacePt(Obj("pl2"), uv.data(), q));
        ASSERT_TRUE(Win(o, start));
        ASSERT_TRUE(cam.Project(q, target));
        DragSolution s;
        ASSERT_EQ(SolveDragTarget(o, cam, target[0], target[1], start[2], none, s), 1);
        const auto want = coordinates(q);
        EXPECT_NEAR(s.reals[0], want[0], 0.01);
        EXPECT_NEAR(s.reals[1], want[1], 0.01);
        Apply(o, s);
        double after[3];
        ASSERT_TRUE(Win(o, after));
        EXPECT_NEAR(after[0], target[0], 1.0);
        EXPECT_NEAR(after[1], target[1], 1.0);
    }
}

TEST_F(DragSolverTest, SnapsGiveMultiplesOfTheIncrements) {
    DragSnaps snaps;
    snaps.on = {1, 1, 1, 1, 1, 1};
    snaps.inc = {0.25, 0.5, 0.125, 0.05, 0.1, 0.2};
    double start[3];
    DragSolution s;
    kx_OBJ p = Obj("p");
    ASSERT_TRUE(Win(p, start));
    ASSERT_EQ(SolveDragTarget(p, cam, start[0] + 31, start[1] - 17, start[2], snaps, s), 1);
    for (int k = 0; k < 3; ++k) {
        const double q = s.reals[k] / snaps.inc[size_t(k)];
        EXPECT_NEAR(q, std::round(q), 1e-9) << k;
    }
    kx_OBJ bead = Obj("bd");
    ASSERT_TRUE(Win(bead, start));
    ASSERT_EQ(SolveDragTarget(bead, cam, start[0] + 40, start[1] + 10, start[2], snaps, s), 1);
    EXPECT_NEAR(s.reals[0] / 0.05, std::round(s.reals[0] / 0.05), 1e-9);
    kx_OBJ magnet = Obj("m1");
    ASSERT_TRUE(Win(magnet, start));
    ASSERT_EQ(SolveDragTarget(magnet, cam, start[0] + 40, start[1] + 30, start[2], snaps, s), 1);
    EXPECT_NEAR(s.reals[0] / 0.1, std::round(s.reals[0] / 0.1), 1e-9);
    EXPECT_NEAR(s.reals[1] / 0.2, std::round(s.reals[1] / 0.2), 1e-9);
    EXPECT_DOUBLE_EQ(RoundToMultiple(-0.26, 0.25), -0.25);
    EXPECT_DOUBLE_EQ(RoundToMultiple(0.375, 0.25), 0.5);
}

TEST(RoundToMultiple, TypedHalfWayValuesGoUpWithDecimalSteps) {
    // A step of 0.1 is not exact in binary: 0.15 / 0.1 falls just under 1.5 and would snap down,
    // while 0.15 * (1 / 0.1) is 1.5 and snaps up as a half-way value should.
    struct Case { double v, step, want; };
    for (const Case &c : {Case{0.15, 0.1, 0.2}, Case{0.35, 0.1, 0.4}, Case{1.15, 0.1, 1.2},
                          Case{0.26, 0.1, 0.3}, Case{-0.25, 0.5, 0.0}, Case{0.25, 0.5, 0.5}})
        EXPECT_NEAR(RoundToMultiple(c.v, c.step), c.want, 1e-12) << c.v << " step " << c.step;
}

TEST_F(DragSolverTest, OffsetPointAndFailures) {
    // A point offset from a magnet along the normal follows the cursor along that normal.
    kx_OBJ op = Obj("op");
    double start[3], p[3], w[3];
    ASSERT_TRUE(Win(op, start));
    ASSERT_TRUE(kx_EvalPoint(op, p));
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    // Aim at the point one unit further along the same normal.
    kx_OBJ m1 = Obj("m1");
    double mp[3];
    ASSERT_TRUE(kx_EvalPoint(m1, mp));
    const double q[3] = {mp[0] + 3 * (p[0] - mp[0]), mp[1] + 3 * (p[1] - mp[1]), mp[2] + 3 * (p[2] - mp[2])};
    ASSERT_TRUE(cam.Project(q, w));
    DragSolution s;
    ASSERT_EQ(SolveDragTarget(op, cam, w[0], w[1], start[2], none, s), 1);
    EXPECT_NEAR(s.reals[0], 1.5, 0.01);
    // A bead whose curve is less than a pixel on screen cannot be dragged.
    ScreenMatrices far = cam;
    far.viewport = {0, 0, 1, 1};
    kx_OBJ bead = Obj("bd");
    const std::vector<double> before = Reals(bead);
    EXPECT_EQ(SolveDragTarget(bead, far, 0.5, 0.5, 0.5, none, s), 0);
    EXPECT_EQ(Reals(bead), before);
}

TEST(DragLabels, FromTemplatesAndAxes) {
    struct Row {
        const char *type;
        std::vector<const char *> labels;
    };
    const Row rows[] = {{"AbsPoint", {"X", "Y", "Z"}},
                        {"PolarRelPt", {"Lat ", "Lon ", "Radius"}},
                        {"AbsBead", {"t "}},
                        {"TMAbsMagnet", {"u ", "v "}},
                        {"FramePoint", {"dx", "dy", "dz"}},
                        {"RelMagnet", {"du ", "dv "}}};
    for (const Row &r : rows) {
        int n = 0;
        const QStringList got = GetDragParamLabels(kx_GetTypeNo(r.type), &n);
        QStringList want;
        for (const char *l : r.labels)
            want << QString::fromLatin1(l);
        EXPECT_EQ(got, want) << r.type;
        EXPECT_EQ(n, int(r.labels.size())) << r.type;
    }
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    for (const char *rec : {"AbsPoint a 1 1 / 0 0 0 ;", "AbsPoint b 1 1 / 4 0 1 ;", "AbsPoint away 1 1 / 5 5 5 ;",
                            "BSurf pl 1 1 8x1 8x1 0 / 1 1 2 { a b a b } ;", "Line ln 1 1 8x1 / * a b ;",
                            "XYZMagnet xm 1 1 / 3 pl * * 0.5 0.5 ;", "XYZBead xb 1 1 / 2 ln * away 0.5 ;",
                            "RPYFrame rf 1 1 / 7 a * 10 20 30 ;", "XYZBead xr 1 1 / 3 ln rf away 0.5 ;",
                            "XYZMagnet xm1 1 1 / 1 pl rf * 0.5 0.5 ;", "XYZMagnet xm2 1 1 / 2 pl * away 0.5 0.5 ;",
                            "RPYFrame rb 1 1 / 7 b * 10 20 30 ;", "XYZBead xo 1 1 / 1 ln rb b 0.5 ;",
                            "XYZBead xa 1 1 / 1 ln rb a 0.5 ;"}) {
        kx_OBJ o = kx_CreateObjectFromSyntax(m, rec, nullptr);
        EXPECT_NE(o, nullptr) << rec;
    }
    QStringList labels;
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xm"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral(" X"), QStringLiteral(" Y")}));
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xb"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral("dY")}));
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xr"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral("dz")}));
    // Selector 1 gives the frame's y and z, 2 its z and x: lower case in the
    // turned frame, "d" from a point away from the origin.
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xm1"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral(" y"), QStringLiteral(" z")}));
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xm2"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral("dZ"), QStringLiteral("dX")}));
    // The reference point is measured from the frame's own origin, not from
    // the model's: at the origin of a frame standing away from it there is
    // no "d"; at the model's origin, away from the frame's, there is.
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xo"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral(" x")}));
    ASSERT_TRUE(MakeAxisDragLabels(kx_GetObjectFromName(m, "xa"), labels));
    EXPECT_EQ(labels, QStringList({QStringLiteral("dx")}));
    EXPECT_FALSE(MakeAxisDragLabels(kx_GetObjectFromName(m, "a"), labels));
    kx_DestroyModel(m);
}

TEST(DragStatus, LineByLocationSize) {
    DragSolution s;
    s.nReals = 1;
    s.sumOfDims = 6;
    s.reals[0] = 0.25;
    s.location[0] = 1;
    s.location[3] = 0.5;
    s.location[4] = 0.125;
    s.location[5] = 0.75;
    EXPECT_EQ(DragStatusText(QStringLiteral("RelRing r"), kx_GetTypeNo("RelRing"), s, {QStringLiteral("dt")}),
              QStringLiteral("RelRing r   at (1.000, 0.000, 0.000) t = 0.50000 u,v = (0.12500, 0.75000)   dt = 0.250"));
    s.sumOfDims = 3;
    s.nReals = 3;
    EXPECT_EQ(DragStatusText(QStringLiteral("AbsPoint p"), kx_GetTypeNo("AbsPoint"), s, {}),
              QStringLiteral("AbsPoint p   at (1.000, 0.000, 0.000) "));
}

} // namespace

TEST_F(DragSolverTest, EdgesOfTheHostsAndTheFixedCoordinates) {
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    for (const char *rec :
         {"BCurve sk 1 1 2x1 / * 3 { a b c d } ;", "AbsBead sb 1 1 / sk 0.1 ;", "AbsPoint e 1 1 / 8 0 1 ;",
          "Line ln 1 1 8x1 / * a e ;", "AbsBead lb 1 1 / ln 0.5 ;", "ArcLenBead ab 1 1 / ln 2 ;",
          "FramePoint fp7 1 1 / 7 * * 1 2 0.75 ;", "FramePoint fp5 1 1 / 5 * * 1 2 0.75 ;"}) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, rec, nullptr);
        ASSERT_NE(o, nullptr) << rec;
        kx_SetObjectFormatted(o, 1);
    }
    double start[3], target[3], q[3];
    DragSolution s;
    // A curve of two table intervals is sampled at sixteen: the bead lands
    // where the cursor is.
    ASSERT_TRUE(Win(Obj("sb"), start));
    ASSERT_TRUE(kx_CurvePt(Obj("sk"), 0.37, q));
    ASSERT_TRUE(cam.Project(q, target));
    ASSERT_EQ(SolveDragTarget(Obj("sb"), cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_NEAR(s.reals[0], 0.37, 1e-3);
    // A bead on a uniform straight line follows the cursor past the line's
    // ends; on another curve it stays within -1 .. 2.
    for (double t : {-0.3, 1.4}) {
        const double p[3] = {8 * t, 0, t};
        ASSERT_TRUE(cam.Project(p, target));
        ASSERT_EQ(SolveDragTarget(Obj("lb"), cam, target[0], target[1], target[2], none, s), 1);
        EXPECT_NEAR(s.reals[0], t, 1e-6);
    }
    ASSERT_TRUE(Win(Obj("bd"), start));
    for (double far : {3000.0, -3000.0}) {
        ASSERT_EQ(SolveDragTarget(Obj("bd"), cam, start[0] + far, start[1] + 0.3 * far, start[2], none, s),
                  1);
        EXPECT_GE(s.reals[0], -1);
        EXPECT_LE(s.reals[0], 2);
    }
    // An arc-length bead's real is the length along its line from the base.
    const double p6[3] = {6, 0, 0.75};
    ASSERT_TRUE(Win(Obj("ab"), start));
    ASSERT_TRUE(cam.Project(p6, target));
    ASSERT_EQ(SolveDragTarget(Obj("ab"), cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_NEAR(s.reals[0], 6 * std::sqrt(1 + 1.0 / 64), 1e-3);
    // Every coordinate fixed: nothing to drag. Type 5 (x and z fixed) moves
    // along the frame's y axis only.
    ASSERT_TRUE(Win(Obj("fp7"), start));
    EXPECT_EQ(SolveDragTarget(Obj("fp7"), cam, start[0] + 20, start[1] + 20, start[2], none, s), 0);
    const double q5[3] = {1, 3.5, 0.75};
    ASSERT_TRUE(Win(Obj("fp5"), start));
    ASSERT_TRUE(cam.Project(q5, target));
    ASSERT_EQ(SolveDragTarget(Obj("fp5"), cam, target[0] + 15, target[1] - 10, start[2], none, s), 1);
    EXPECT_EQ(s.reals[0], 1);
    EXPECT_EQ(s.reals[2], 0.75);
    EXPECT_GT(s.reals[1], 2.5);
    // A mesh magnet dragged off the mesh stays in its triangle, moved onto
    // the edge across from its smallest barycentric coordinate: (0.3, 0.3,
    // 0.4) becomes (0, 0.45, 0.55).
    kx_OBJ g = Obj("G");
    int32_t triangle = 0;
    kx_GetObjectInt(g, 0, &triangle);
    ASSERT_TRUE(Win(g, start));
    const double off[3] = {-3, -3, 0.5};
    ASSERT_TRUE(cam.Project(off, target));
    ASSERT_EQ(SolveDragTarget(g, cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_EQ(s.ints[0], triangle);
    EXPECT_NEAR(s.reals[0], 0, 1e-12);
    EXPECT_NEAR(s.reals[1], 0.45, 1e-12);
}

TEST_F(DragSolverTest, OneRealAndAxisTypesTakeTheNearestValue) {
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    for (const char *rec :
         {"TanPoint tp 1 1 / bd 0.5 ;", "TanMagnet tm 1 1 / rg 0.1 ;",
          "XYZMagnet xm3 1 1 / 3 pl * * 0.5 0.5 ;", "XYZMagnet xm1 1 1 / 1 pl * * 0.5 0.5 ;"}) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, rec, nullptr);
        ASSERT_NE(o, nullptr) << rec;
        kx_SetObjectFormatted(o, 1);
    }
    double start[3], target[3];
    DragSolution s;
    // A point on the bead's tangent, aimed at 1.5 along it.
    double b[3], p[3];
    ASSERT_TRUE(kx_EvalPoint(Obj("bd"), b));
    ASSERT_TRUE(kx_EvalPoint(Obj("tp"), p));
    const double len = std::hypot(p[0] - b[0], p[1] - b[1], p[2] - b[2]);
    const double q[3] = {b[0] + 1.5 * (p[0] - b[0]) / len, b[1] + 1.5 * (p[1] - b[1]) / len,
                         b[2] + 1.5 * (p[2] - b[2]) / len};
    ASSERT_TRUE(Win(Obj("tp"), start));
    ASSERT_TRUE(cam.Project(q, target));
    ASSERT_EQ(SolveDragTarget(Obj("tp"), cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_EQ(s.reals[0], 1.5);
    // A tangent magnet aimed off its path stops at the value nearest the
    // cursor on the screen, however far that is in pixels (more than the
    // model's size here).
    kx_OBJ tm = Obj("tm");
    ASSERT_TRUE(Win(tm, start));
    target[0] = start[0] + 20;
    target[1] = start[1] + 5;
    double bestReal = 0, bestDistance = 1e300;
    for (double r = 0; r <= 0.5; r += 0.0005) {
        kx_SetObjectReal(tm, 0, r);
        double w[3];
        ASSERT_TRUE(Win(tm, w));
        const double d = std::hypot(w[0] - target[0], w[1] - target[1]);
        if (d < bestDistance) {
            bestDistance = d;
            bestReal = r;
        }
    }
    kx_SetObjectReal(tm, 0, 0.1);
    kx_InvalidateObjectAndDependencies(tm);
    ASSERT_GT(bestDistance, kx_GetModelSize(model));
    ASSERT_EQ(SolveDragTarget(tm, cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_NEAR(s.reals[0], bestReal, 2e-3);
    // Without the U snap the step is kept to a multiple of 1e-5.
    EXPECT_NEAR(s.reals[0] * 1e5, std::round(s.reals[0] * 1e5), 1e-6);
    // An XYZ magnet's reals are the coordinates of its point along the
    // axes its integer chooses: 3 x and y, 1 y and z.
    const double uv[2] = {0.6, 0.4};
    double sp[3];
    ASSERT_TRUE(kx_SurfacePt(Obj("pl"), uv, sp));
    ASSERT_TRUE(cam.Project(sp, target));
    for (const auto &[name, a, c] : {std::tuple{"xm3", 0, 1}, std::tuple{"xm1", 1, 2}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Win(Obj(name), start));
        ASSERT_EQ(SolveDragTarget(Obj(name), cam, target[0], target[1], start[2], none, s), 1);
        EXPECT_NEAR(s.reals[0], sp[a], 1e-3);
        EXPECT_NEAR(s.reals[1], sp[c], 1e-3);
    }
}

// Rings on a snake over the flat mesh: the ring slides to the snake's point
// nearest the cursor, stays within the ends of a snake that is not closed,
// and an axis ring takes the coordinate of its new place. A ring on a
// surface's snake tells the snake's u, v where it lands.
TEST_F(DragSolverTest, MeshRingsSlideAlongTheirSnake) {
    auto build = [&](const char *name, const char *type, std::vector<kx_OBJ> sups, std::vector<double> reals,
                     std::vector<int32_t> ints, std::vector<int32_t> sizes) {
        SDARS sr{0, 0, 0, nullptr};
        for (kx_OBJ s : sups)
            kx_AppendSuppToSDARS(&sr, s);
        for (double v : reals)
            kx_AppendRealToSDARS(&sr, v);
        SDAI si{0, nullptr};
        for (int32_t v : ints)
            kx_AppendToSDAI(&si, v);
        SDAS ss{0, nullptr};
        kx_OBJ o = kx_ObjectConstruct(model, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr,
                                      &ss, MallocSizes(sizes));
        EXPECT_NE(o, nullptr) << name;
        return o;
    };
    // Magnets at (0.7, 0.4) on the first facet and (2.3, 2.7) on the
    // 22nd, the snake between them, and rings on it.
    kx_OBJ g0 = build("G0", "TMAbsMagnet", {mesh}, {0.3, 0.3}, {1}, {});
    kx_OBJ g1 = build("G1", "TMAbsMagnet", {mesh}, {0.3, 0.3}, {22}, {});
    kx_OBJ snake = build("S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {}, {10, 1, 1, 0}, {2});
    kx_OBJ ring = build("R", "TMAbsRing", {snake}, {0.3}, {}, {});
    kx_OBJ axis = build("X", "TMXYZRing", {snake, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT}, {1.5}, {1}, {});
    ASSERT_TRUE(ring && axis);
    for (kx_OBJ o : {g0, g1})
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectError(o) << " " << kx_GetObjectErrorDetails(o);
    ASSERT_EQ(kx_ForceValidTable(snake), 1)
        << kx_GetObjectError(snake) << " " << kx_GetObjectErrorDetails(snake);
    DragSnaps none;
    none.on = {0, 0, 0, 0, 0, 0};
    double start[3], target[3], q[3];
    DragSolution s;
    ASSERT_TRUE(kx_CurvePt(snake, 0.7, q));
    ASSERT_TRUE(Win(ring, start));
    ASSERT_TRUE(cam.Project(q, target));
    const std::vector<double> before = Reals(ring);
    ASSERT_EQ(SolveDragTarget(ring, cam, target[0] + 0.4, target[1] - 0.3, start[2], none, s), 1);
    EXPECT_EQ(Reals(ring), before);
    EXPECT_NEAR(s.reals[0], 0.7, 0.01);
    EXPECT_NEAR(s.location[3], s.reals[0], 1e-12);
    // u and v: the ring's barycentric place in its triangle.
    kx_OBJ onMesh = nullptr;
    TMLocn at{};
    ASSERT_TRUE(kx_TMSnakePt(snake, s.reals[0], 0, &onMesh, &at));
    EXPECT_EQ(onMesh, mesh);
    EXPECT_NEAR(s.location[4], at.weights[0], 1e-12);
    EXPECT_NEAR(s.location[5], at.weights[1], 1e-12);
    EXPECT_GT(s.location[4] + s.location[5], 0);
    double located[3];
    ASSERT_TRUE(cam.Project(s.location, located));
    EXPECT_NEAR(located[0], target[0], 1.0);
    EXPECT_NEAR(located[1], target[1], 1.0);
    // Far beyond either end: the ring stops at the end.
    for (const double beyond : {-0.6, 1.6}) {
        ASSERT_TRUE(kx_CurvePt(snake, beyond < 0 ? 0.0 : 1.0, q));
        double end[3];
        ASSERT_TRUE(cam.Project(q, end));
        double other[3];
        ASSERT_TRUE(kx_CurvePt(snake, beyond < 0 ? 1.0 : 0.0, other));
        double w[3];
        ASSERT_TRUE(cam.Project(other, w));
        // Along the snake's direction on the screen, half its length past the end.
        const double aim[2] = {end[0] + 0.5 * (end[0] - w[0]), end[1] + 0.5 * (end[1] - w[1])};
        ASSERT_EQ(SolveDragTarget(ring, cam, aim[0], aim[1], start[2], none, s), 1) << beyond;
        EXPECT_NEAR(s.reals[0], beyond < 0 ? 0.0 : 1.0, 1e-9);
    }
    // The axis ring: its real is the x of the place it goes to.
    ASSERT_TRUE(kx_CurvePt(snake, 0.25, q));
    ASSERT_TRUE(Win(axis, start));
    ASSERT_TRUE(cam.Project(q, target));
    ASSERT_EQ(SolveDragTarget(axis, cam, target[0], target[1], start[2], none, s), 1);
    EXPECT_NEAR(s.reals[0], q[0], 5e-3);
    EXPECT_NEAR(s.reals[0], s.location[0], 1e-9);
    Apply(axis, s);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(axis, p));
    EXPECT_NEAR(p[0], s.reals[0], 1e-6);
    // A ring on a surface's straight snake from (0.2, 0.3) to (0.8, 0.7):
    // its u, v are the snake's at the solved t.
    kx_OBJ rg = Obj("rg");
    ASSERT_TRUE(Win(rg, start));
    ASSERT_EQ(SolveDragTarget(rg, cam, start[0] + 25, start[1] + 15, start[2], none, s), 1);
    const double t = s.location[3];
    EXPECT_NEAR(s.location[4], 0.2 + 0.6 * t, 1e-6);
    EXPECT_NEAR(s.location[5], 0.3 + 0.4 * t, 1e-6);
}

// The snaps of the other kinds: a ring's t with T, a mesh magnet's first
// two barycentric coordinates with U and V (the third makes the sum 1),
// and a frame point's free reals with the snap of their axis while its
// fixed real stays as it is.
TEST_F(DragSolverTest, SnapsOfRingsMeshMagnetsAndFramePoints) {
    DragSnaps snaps;
    snaps.on = {1, 1, 1, 1, 1, 1};
    snaps.inc = {0.25, 0.5, 0.125, 0.05, 0.1, 0.2};
    auto multiple = [](double v, double s) { return std::fabs(v / s - std::round(v / s)) < 1e-9; };
    double start[3];
    DragSolution s;
    ASSERT_TRUE(Win(Obj("rg"), start));
    ASSERT_EQ(SolveDragTarget(Obj("rg"), cam, start[0] + 30, start[1] + 20, start[2], snaps, s), 1);
    EXPECT_TRUE(multiple(s.reals[0], 0.05)) << s.reals[0];
    EXPECT_NE(s.reals[0], 0.4);
    ASSERT_TRUE(Win(Obj("G"), start));
    ASSERT_EQ(SolveDragTarget(Obj("G"), cam, start[0] + 25, start[1] + 10, start[2], snaps, s), 1);
    EXPECT_TRUE(multiple(s.reals[0], 0.1)) << s.reals[0];
    EXPECT_TRUE(multiple(s.reals[1], 0.2)) << s.reals[1];
    EXPECT_DOUBLE_EQ(s.location[4], s.reals[0]);
    EXPECT_DOUBLE_EQ(s.location[5], s.reals[1]);
    ASSERT_TRUE(Win(Obj("fp4"), start));
    ASSERT_EQ(SolveDragTarget(Obj("fp4"), cam, start[0] + 37, start[1] - 23, start[2], snaps, s), 1);
    EXPECT_TRUE(multiple(s.reals[0], 0.25)) << s.reals[0];
    EXPECT_TRUE(multiple(s.reals[1], 0.5)) << s.reals[1];
    EXPECT_EQ(s.reals[2], 0.75);
    EXPECT_NEAR(s.location[0], s.reals[0], 1e-12);
    EXPECT_NEAR(s.location[1], s.reals[1], 1e-12);
}
