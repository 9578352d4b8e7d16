// The curve and surface fitting verbs, called directly: the curves and
// surfaces they make checked against their definition (straight lines at
// the Greville abscissae, fits through the curve's own points), the words
// that make them do nothing, the texts they report, and the stop request.
#include "support/verb_call_c.h"

#include "document/fitted_curves.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum { kMakeCCurve = 7, kMakeBCurve = 45, kBCurveFit = 56, kWFCurveFit = 58, kIrrBFit = 82, kMakeBSurface = 85,
       kTestApprox = 103, kNUBCurveFit = 134, kNUBSurfFit = 218 };

class FitVerbsTest : public VerbDocFixture {
protected:
    void SetUp() override { OpenCopy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")); }
    VerbRun Run(int verb, const char *name, const QString &line, bool (*stop)() = nullptr)
    {
        return CallVerb(FittingVerbs(), interp, doc, verb, QString::fromLatin1(name), line, stop);
    }
    std::array<double, 3> At(kx_OBJ o)
    {
        std::array<double, 3> p{0, 0, 0};
        EXPECT_TRUE(kx_EvalPoint(o, p.data()));
        return p;
    }
    // The last object of the selection (the verbs leave the new objects
    // selected, the curve last).
    kx_OBJ LastSelected() { return doc->GetSelectedObject(doc->GetCurrentSelectionSetSize() - 1); }
};

TEST_F(FitVerbsTest, EveryVerbNeedsAModel)
{
    for (int verb : {kMakeCCurve, kMakeBCurve, kBCurveFit, kWFCurveFit, kIrrBFit, kMakeBSurface, kTestApprox,
                     kNUBCurveFit, kNUBSurfFit}) {
        const VerbRun r = CallVerb(FittingVerbs(), interp, nullptr, verb, QStringLiteral("X"), QStringLiteral("X 4"));
        EXPECT_EQ(r.result, 2) << verb;
    }
}

// A cubic BCurve of four control points between two points: the ends are
// the points themselves, the inner control points lie on the chord at the
// Greville abscissae 1/3 and 2/3.
TEST_F(FitVerbsTest, TwoPointCurvesLieOnTheChord)
{
    Select({"s0p0", "s5p3"});
    const VerbRun r = Run(kMakeBCurve, "MakeBCurve", QStringLiteral("MakeBCurve 4"));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, QStringLiteral("MakeBCurve: okay=1  rms= 0.00e+00"));
    kx_OBJ curve = LastSelected();
    ASSERT_EQ(kx_GetObjectType(curve), KX_TYPE_BCURVE);
    ASSERT_EQ(doc->GetCurrentSelectionSetSize(), 3); // two new inner points and the curve
    const auto a = At(Obj("s0p0")), b = At(Obj("s5p3"));
    for (int i = 0; i < 2; ++i) {
        const auto p = At(doc->GetSelectedObject(i));
        const double g = (i + 1) / 3.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], (1 - g) * a[c] + g * b[c], 6e-4); // written at the model's 3 places
    }

    // Linear: divisions of nc - 1 by 1.
    Select({"s0p0", "s5p3"});
    Run(kMakeBCurve, "MakeBCurve", QStringLiteral("MakeBCurve 5 1 lin"));
    kx_OBJ lin = Obj("lin");
    ASSERT_NE(lin, nullptr);
    int32_t div[4] = {0, 0, 0, 0};
    int count = 4;
    ASSERT_EQ(kx_GetObjectDivisions(lin, div, &count), 1);
    EXPECT_EQ(div[0], 4);
    EXPECT_EQ(div[1], 1);

    // A CCurve of order at most 4.
    Select({"s0p0", "s5p3"});
    const VerbRun c = Run(kMakeCCurve, "MakeCCurve", QStringLiteral("MakeCCurve 6 5 cc"));
    EXPECT_EQ(c.message, QStringLiteral("MakeCCurve: okay=1  rms= 0.00e+00"));
    ASSERT_NE(Obj("cc"), nullptr);
    EXPECT_EQ(kx_GetObjectType(Obj("cc")), KX_TYPE_CCURVE);
    EXPECT_EQ(kx_GetObjectError(Obj("cc")), 0);
}

// Beyond four control points the Greville abscissae of the clamped uniform
// knots are not evenly spaced: order 4 with 6 points puts the inner ones
// at 1/9, 1/3, 2/3, 8/9 of the chord, order 3 with 5 at 1/6, 1/2, 5/6. The
// curve then runs along the chord at the speed of its parameter,
// P0 + t (P1 - P0), from the first point selected to the second.
TEST_F(FitVerbsTest, TwoPointCurvesPutTheirInnerPointsAtTheGrevilleAbscissae)
{
    struct Case {
        const char *first, *second, *line;
        std::vector<double> inner;
    } cases[] = {
        {"s0p0", "s5p3", "MakeBCurve 6", {1 / 9.0, 1 / 3.0, 2 / 3.0, 8 / 9.0}},
        {"s5p3", "s0p0", "MakeBCurve 5 2", {1 / 6.0, 0.5, 5 / 6.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select({c.first, c.second});
        const VerbRun r = Run(kMakeBCurve, "MakeBCurve", QString::fromLatin1(c.line));
        EXPECT_EQ(r.message, QStringLiteral("MakeBCurve: okay=1  rms= 0.00e+00"));
        kx_OBJ curve = LastSelected();
        ASSERT_EQ(kx_GetObjectType(curve), KX_TYPE_BCURVE);
        ASSERT_EQ(doc->GetCurrentSelectionSetSize(), int(c.inner.size()) + 1);
        const auto a = At(Obj(c.first)), b = At(Obj(c.second));
        for (size_t i = 0; i < c.inner.size(); ++i) {
            const auto p = At(doc->GetSelectedObject(int(i)));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], (1 - c.inner[i]) * a[k] + c.inner[i] * b[k], 6e-4) << i;
        }
        for (double t : {0.0, 0.15, 0.4, 0.75, 1.0}) {
            double p[3];
            ASSERT_TRUE(kx_CurvePt(curve, t, p));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], (1 - t) * a[k] + t * b[k], 1e-3) << t;
        }
    }
}

TEST_F(FitVerbsTest, WrongSelectionsDoNothingOrSayWhy)
{
    const int objects = kx_NObjects(model);
    struct Case {
        int verb;
        const char *name;
        std::initializer_list<const char *> selection;
        const char *line;
        const char *message; // null: nothing reported
    } cases[] = {
        {kMakeBCurve, "MakeBCurve", {"s0p0"}, "MakeBCurve 4", nullptr},
        {kMakeBCurve, "MakeBCurve", {"s0p0", "s1p0"}, "MakeBCurve", nullptr},
        {kMakeCCurve, "MakeCCurve", {"s0p0", "s1p0", "s2p0"}, "MakeCCurve 4", nullptr},
        {kBCurveFit, "BCurveFit", {"s0p0"}, "BCurveFit 4",
         "The object selected for BCurveFit/n must be a curve or snake."},
        {kBCurveFit, "BCurveFit", {"keel"}, "BCurveFit 500", "Curve has insufficient subdivisions."},
        {kIrrBFit, "IrrBFit", {"s0p0"}, "IrrBFit 6", nullptr},
        {kIrrBFit, "IrrBFit", {"keel"}, "IrrBFit", nullptr},
        {kMakeBSurface, "MakeBSurface", {"s0p0", "s5p0", "s0p3", "s5p3"}, "MakeBSurface * 0 3 3 4", nullptr},
        {kMakeBSurface, "MakeBSurface", {"s0p0", "s5p0", "s0p3", "keel"}, "MakeBSurface * 0 3 3 4 4", nullptr},
        {kNUBCurveFit, "NUBCurveFit", {"s0p0"}, "NUBCurveFit", "Requires curve or snake selected."},
        {kNUBSurfFit, "NUBSurfFit", {"keel"}, "NUBSurfFit", "Requires 1 surface selected."},
        {kTestApprox, "TestApprox", {"s0p0"}, "TestApprox", "No object to approximate."},
        {kWFCurveFit, "WFCurveFit", {"keel"}, "WFCurveFit", nullptr},
    };
    for (const Case &c : cases) {
        doc->ClearSelection();
        for (const char *n : c.selection)
            doc->AppendToSelection(Obj(n));
        const VerbRun r = Run(c.verb, c.name, QString::fromLatin1(c.line));
        EXPECT_EQ(r.result, 0) << c.line;
        if (c.message) {
            EXPECT_EQ(r.message, QString::fromLatin1(c.message)) << c.line;
            EXPECT_TRUE(r.reported) << c.line;
        } else {
            EXPECT_FALSE(r.reported) << c.line << ": " << r.reportedText.toStdString();
        }
        EXPECT_EQ(kx_NObjects(model), objects) << c.line;
    }
    // Name conflict of MakeBSurface.
    Select({"s0p0", "s5p0", "s0p3", "s5p3"});
    const VerbRun r = Run(kMakeBSurface, "MakeBSurface", QStringLiteral("MakeBSurface hull 0 3 3 4 4"));
    EXPECT_EQ(r.message, QStringLiteral("Command: MakeBSurface hull 0 3 3 4 4\nName conflict."));
}

// BCurveFit with nc below 4 fits 4 control points; the fit passes close to
// the curve it fits.
TEST_F(FitVerbsTest, CurveFitsFollowTheCurve)
{
    Select({"keel"});
    VerbRun r = Run(kBCurveFit, "BCurveFit", QStringLiteral("BCurveFit 2 0 kfit"));
    ASSERT_TRUE(r.message.startsWith(QStringLiteral("BCurveFit: okay=1  rms= "))) << r.message.toStdString();
    kx_OBJ fit = Obj("kfit");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 5); // four control points and the curve
    EXPECT_EQ(LastSelected(), fit);
    // Application.BCurveFit reaches the same handler by number.
    EXPECT_EQ(FittingVerbs().size(), 9u);

    Select({"keel"});
    r = Run(kIrrBFit, "IrrBFit", QStringLiteral("IrrBFit 6 3 irr"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("irr\nnv=6 rmsn= "))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("\nmax.dev. "))) << r.message.toStdString();
    ASSERT_NE(Obj("irr"), nullptr);
    // The keel is a cubic through six points in a plane: the fit of six
    // vertices stays within millimetres of it.
    const double rmsn = r.message.section(QStringLiteral("rmsn= "), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
    EXPECT_LT(rmsn, 0.01);

    Select({"keel"});
    r = Run(kNUBCurveFit, "NUBCurveFit", QStringLiteral("NUBCurveFit 0"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("err = 0  rms = "))) << r.message.toStdString();
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_NURBCURVE), 1);
    // A corner in the middle: with a limit (word 4) below the seven control
    // points its two cubic spans need, the fit counts up from the start
    // count (word 3), and a tolerance any fit meets keeps that first count.
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "BCurve bent 10 1 8x1 / * 1 { s0p0 s5p0 s5p3 } ;", nullptr), nullptr);
    Select({"bent"});
    const int points = kx_NObjectsOfClass(model, KX_CLASS_POINT, 0);
    r = Run(kNUBCurveFit, "NUBCurveFit", QStringLiteral("NUBCurveFit 0 4 5 6 0 1000"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("err = 0  rms = "))) << r.message.toStdString();
    EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_POINT, 0) - points, 5);

    const int before = kx_NObjects(model);
    Select({"keel"});
    r = Run(kTestApprox, "TestApprox", QStringLiteral("TestApprox"));
    EXPECT_FALSE(r.reported);
    EXPECT_GT(kx_NObjects(model), before);
}

// BCurveFit's tolerance is a millimetre in the model's unit: the keel fitted
// with 12 control points in metres, and again after the model is converted
// to millimetres, gives the same control points (the first fit converted
// with the model), not a fit tuned to a thousandth of a millimetre.
TEST_F(FitVerbsTest, CurveFitIsTheSameInMetresAndMillimetres)
{
    auto controlPoints = [&](kx_OBJ curve) {
        std::vector<std::array<double, 3>> out;
        for (int i = 0; i < kx_NSupports(curve); ++i) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectSup(curve, i, &s) == 0 && s && kx_GetObjectClass(s) == KX_CLASS_POINT)
                out.push_back(At(s));
        }
        return out;
    };
    Select({"keel"});
    VerbRun r = Run(kBCurveFit, "BCurveFit", QStringLiteral("BCurveFit 12 0 fm"));
    ASSERT_TRUE(r.message.startsWith(QStringLiteral("BCurveFit: okay=1"))) << r.message.toStdString();
    ASSERT_EQ(kx_ConvertModelUnits(model, KXU_MM_G), 0);
    Select({"keel"});
    r = Run(kBCurveFit, "BCurveFit", QStringLiteral("BCurveFit 12 0 fmm"));
    ASSERT_TRUE(r.message.startsWith(QStringLiteral("BCurveFit: okay=1"))) << r.message.toStdString();
    ASSERT_TRUE(Obj("fm") && Obj("fmm"));
    const auto a = controlPoints(Obj("fm")), b = controlPoints(Obj("fmm"));
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(b[i][k], a[i][k], 1e-6) << "control point " << i;
}

TEST_F(FitVerbsTest, SurfacesFromFourPointsAndFits)
{
    Select({"s0p0", "s5p0", "s0p3", "s5p3"});
    VerbRun r = Run(kMakeBSurface, "MakeBSurface", QStringLiteral("MakeBSurface flat 0 3 3 4 4"));
    EXPECT_FALSE(r.reported);
    kx_OBJ flat = Obj("flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(kx_GetObjectClass(flat), KX_CLASS_SURFACE);
    EXPECT_EQ(doc->CurrentObject(), flat);
    // "*" for the root leaves the names to the kernel: a second surface
    // under free names.
    Select({"s0p0", "s5p0", "s0p3", "s5p3"});
    const int before = kx_NObjectsOfClass(model, KX_CLASS_SURFACE, 0);
    r = Run(kMakeBSurface, "MakeBSurface", QStringLiteral("MakeBSurface * 0 3 3 4 4"));
    EXPECT_FALSE(r.reported) << r.message.toStdString();
    EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_SURFACE, 0), before + 1);

    Select({"transom"});
    const int surfaces = kx_NObjectsOfClass(model, KX_CLASS_SURFACE, 0);
    r = Run(kNUBSurfFit, "NUBSurfFit", QStringLiteral("NUBSurfFit 3 8 3 8 0.001 1 1"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("err = 0  rms = "))) << r.message.toStdString();
    EXPECT_TRUE(r.message.endsWith(QLatin1Char(' ')));
    EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_SURFACE, 0), surfaces + 1);
}

// Every road that fits a curve to a curve's table tells the deviation of
// the table points from the curve it made: the verbs and Tools/Special/
// BCurve Fit, at each degree. The oracle: the made curve as a polyline of
// 20000 chords, each table point's distance from its nearest chord. A
// first-degree fit of six vertices lies centimetres off the keel, where the
// fitter's own figures say 0.
TEST_F(FitVerbsTest, EveryCurveFitTellsTheDeviationOfItsCurve)
{
    kx_OBJ keel = Obj("keel");
    ASSERT_NE(keel, nullptr);
    int n = 0;
    ASSERT_TRUE(kx_CurvDivn(keel, 1, &n) && n > 0);
    std::vector<std::array<double, 3>> table(size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        ASSERT_TRUE(kx_CurvePt(keel, double(i) / n, table[size_t(i)].data()));
    auto oracle = [&](kx_OBJ curve, double &rms, double &maxDev) {
        constexpr int kChords = 20000;
        std::vector<std::array<double, 3>> poly(kChords + 1);
        for (int i = 0; i <= kChords; ++i)
            ASSERT_TRUE(kx_CurvePt(curve, double(i) / kChords, poly[size_t(i)].data()));
        double sum = 0.0;
        maxDev = 0.0;
        for (const auto &p : table) {
            double best = 1e300;
            for (int i = 0; i < kChords; ++i) {
                const auto &a = poly[size_t(i)], &b = poly[size_t(i) + 1];
                double ab[3], ap[3], t = 0.0, l2 = 0.0;
                for (int c = 0; c < 3; ++c) {
                    ab[c] = b[c] - a[c];
                    ap[c] = p[c] - a[c];
                    t += ab[c] * ap[c];
                    l2 += ab[c] * ab[c];
                }
                t = l2 > 0 ? std::clamp(t / l2, 0.0, 1.0) : 0.0;
                double d2 = 0.0;
                for (int c = 0; c < 3; ++c)
                    d2 += (ap[c] - t * ab[c]) * (ap[c] - t * ab[c]);
                best = std::min(best, d2);
            }
            sum += best;
            maxDev = std::max(maxDev, std::sqrt(best));
        }
        rms = std::sqrt(sum / double(table.size()));
    };
    auto number = [](const QString &text, const QString &after) {
        return text.section(after, 1).section(QRegularExpression(QStringLiteral("[ \n]")), 0, 0, QString::SectionSkipEmpty)
            .toDouble();
    };
    // BCurveFit fits cubics only (its word 2 reverses the curve) and tells
    // the RMS alone, at three figures.
    struct Case {
        const char *road;
        int degree;
    };
    const Case cases[] = {{"IrrBFit", 1}, {"IrrBFit", 2},   {"IrrBFit", 3},   {"menu", 1},
                          {"menu", 2},    {"menu", 3},      {"BCurveFit", 0}, {"BCurveFit", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.road) + " degree " + std::to_string(c.degree));
        const bool bfit = QLatin1String(c.road) == QLatin1String("BCurveFit");
        // Names whose point names are free: "fBCurveFit0" would name its
        // points fBCurveFit1 to fBCurveFit6, and the next case's name would
        // be taken.
        const QString name = bfit ? QStringLiteral("fB%1").arg(c.degree)
                                  : QStringLiteral("f%1%2").arg(QLatin1String(c.road)).arg(c.degree);
        Select({"keel"});
        double rms = -1.0, dev = -1.0;
        if (bfit) {
            const VerbRun r = Run(kBCurveFit, "BCurveFit", QStringLiteral("BCurveFit 6 %1 %2").arg(c.degree).arg(name));
            ASSERT_TRUE(r.message.startsWith(QStringLiteral("BCurveFit: okay=1  rms= "))) << r.message.toStdString();
            rms = number(r.message, QStringLiteral("rms= "));
        } else if (QLatin1String(c.road) == QLatin1String("menu")) {
            ASSERT_EQ(MakeFittedCurve(*doc, kFitToSelection, name, 6, c.degree), 1);
            const QString told = host.told.last();
            rms = number(told, QStringLiteral("RMS = "));
            dev = number(told, QStringLiteral("Maximum deviation "));
        } else {
            const VerbRun r = Run(kIrrBFit, "IrrBFit", QStringLiteral("IrrBFit 6 %1 %2").arg(c.degree).arg(name));
            ASSERT_TRUE(r.message.contains(QStringLiteral("rmsn= "))) << r.message.toStdString();
            rms = number(r.message, QStringLiteral("rmsn= "));
            dev = number(r.message, QStringLiteral("max.dev. "));
        }
        kx_OBJ made = Obj(name.toLatin1().constData());
        ASSERT_NE(made, nullptr);
        double wantRms = 0.0, wantDev = 0.0;
        oracle(made, wantRms, wantDev);
        ASSERT_EQ(kx_GetObjectType(made), KX_TYPE_BCURVE);
        EXPECT_EQ(LastSelected(), made);
        EXPECT_GT(wantDev, 1e-4);
        EXPECT_NEAR(rms, wantRms, (bfit ? 6e-3 : 2e-3) * wantRms + 1e-9);
        if (!bfit)
            EXPECT_NEAR(dev, wantDev, 2e-3 * wantDev + 1e-9);
    }
}

// The curve a fit makes goes by the name given in word 3, whatever its
// last characters: its points are that name and a number, the first ten
// characters of a longer name and a number when those are free, else
// generated, never the curve's own name (a point of "fairedKeel3" cut to
// the root "fairedKeel" would be fairedKeel3).
TEST_F(FitVerbsTest, CurveFitGoesByTheNameGiven)
{
    for (const char *name : {"c1", "fit2", "K10", "fairedKeel3", "fairedKeel12"}) {
        SCOPED_TRACE(name);
        Select({"keel"});
        const int points = kx_NObjectsOfClass(model, KX_CLASS_POINT, 0);
        const VerbRun r = Run(kBCurveFit, "BCurveFit", QStringLiteral("BCurveFit 12 1 %1").arg(QLatin1String(name)));
        ASSERT_TRUE(r.message.startsWith(QStringLiteral("BCurveFit: okay=1"))) << r.message.toStdString();
        kx_OBJ curve = Obj(name);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(kx_GetObjectType(curve), KX_TYPE_BCURVE);
        EXPECT_EQ(kx_GetObjectError(curve), 0);
        EXPECT_EQ(LastSelected(), curve);
        EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_POINT, 0) - points, 12);
        // Reversed: the curve starts at the keel's end.
        double start[3], end[3];
        ASSERT_TRUE(kx_CurvePt(curve, 0.0, start) && kx_CurvePt(Obj("keel"), 1.0, end));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(start[c], end[c], 1e-3);
    }
}

// A stop request between the steps of a fit leaves the model as it was.
TEST_F(FitVerbsTest, StopLeavesTheModelUnchanged)
{
    const int before = kx_NObjects(model);
    Select({"keel"});
    const VerbRun r = Run(kBCurveFit, "BCurveFit", QStringLiteral("BCurveFit 6"), [] { return true; });
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("\nStopped; nothing was added to the model.")));
    EXPECT_EQ(kx_NObjects(model), before);
    Select({"transom"});
    Run(kNUBSurfFit, "NUBSurfFit", QStringLiteral("NUBSurfFit"), [] { return true; });
    EXPECT_EQ(kx_NObjects(model), before);
}

} // namespace
