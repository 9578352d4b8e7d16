// Opening warnings for gaps in poly curves and blend surfaces, the Similar
// Label dialog, and Auto Curve and BCurve Fit with their dialogs, as a user
// meets them through the program's commands.
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/model_options_dlg.h"
#include "dialogs/fitted_curve_dlgs.h"
#include "document/doc_template.h"
#include "document/fitted_curves.h"
#include "document/open_warnings.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/analysis.h>
#include <kxkernel/curves.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QFile>
#include <QRegularExpression>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <deque>
#include <functional>

namespace {

class FittedTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        BindFittedCurveCommands(CommandTable::Program(), [this] { return doc; }, nullptr);
    }
    void TearDown() override {
        delete timer;
        for (const char *name : {"Tools/Special/Auto Curve", "Tools/Special/BCurve Fit"})
            CommandTable::Program().Bind(QLatin1String(name), {});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    CVzfDoc *Open(const QByteArray &text, const QString &name = QStringLiteral("m.vz2")) {
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, text));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        // A header the reader refuses (units it does not know) would leave
        // the model without units and the test running in none.
        EXPECT_TRUE(doc && doc->HeaderErrorsAtOpen() == 0) << "the model's header was refused";
        return doc;
    }
    void Select(std::initializer_list<const char *> names) {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        for (const char *n : names) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    QStringList History() const {
        QStringList out;
        const QString text = QString::fromLatin1(ReadAll(doc->GetHistoryFileName()));
        const QRegularExpression line(QStringLiteral("^[ 12]\\d:\\d\\d:\\d\\d (.*)$"));
        for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const auto m = line.match(l); m.hasMatch()) out << m.captured(1);
        return out;
    }
    // Each dialog shown gets the next answer; every answer must be used.
    void Run(int command) {
        if (!timer) {
            timer = new QTimer;
            QObject::connect(timer, &QTimer::timeout, [this] {
                QWidget *w = QApplication::activeModalWidget();
                auto *d = qobject_cast<QDialog *>(w);
                // A dialog may reuse the address of the last one: each is
                // marked once answered.
                if (!d || d->property("answered").toBool() || answers.empty()) return;
                d->setProperty("answered", true);
                auto answer = std::move(answers.front());
                answers.pop_front();
                answer(d);
            });
            timer->start(5);
        }
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(command, call);
        EXPECT_TRUE(answers.empty());
        answers.clear();
    }
    template <class D> void Answer(std::function<void(D &)> act) {
        answers.push_back([act](QDialog *d) {
            auto *typed = qobject_cast<D *>(d);
            EXPECT_NE(typed, nullptr) << d->metaObject()->className();
            if (typed) act(*typed);
            else d->reject();
        });
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }

    CVzfDoc *doc = nullptr;
    int saves = 0;
    QTimer *timer = nullptr;
    std::deque<std::function<void(QDialog *)>> answers;
};

// Two points, a semicircle of radius 2 about the origin, a straight line
// and a zero-length line.
QByteArray CurvesText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 3 0 0 ;\n"
           "AbsPoint r1 1 1 / 2 0 0 ;\nAbsPoint r2 1 1 / 0 2 0 ;\nAbsPoint r3 1 1 / -2 0 0 ;\n"
           "Arc semi 1 1 16x4 / * 1 r1 r2 r3 ;\nLine l 1 1 10x1 / * a b ;\nLine z 1 1 10x1 / * a a ;\nEndModel;\n";
}

QByteArray Header() { return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"; }

} // namespace

TEST_F(FittedTest, OpenWarnsOfGapsInPolyCurvesAndBlendSurfaces) {
    // A blend of a unit square whose fourth edge stops 0.25 short of the
    // first; a poly curve whose only gap is far below a thousandth of its
    // size (a wider gap puts the poly curve itself in error).
    const QByteArray text = Header() +
                            "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 1 1 0 ;\n"
                            "AbsPoint d 1 1 / 1.5 1 0 ;\nAbsPoint e 1 1 / 2 2 0 ;\nAbsPoint f 1 1 / 0 1 0 ;\n"
                            "AbsPoint g 1 1 / 0 0.25 0 ;\nAbsPoint h 1 1 / 1.00001 0 0 ;\n"
                            "Line l1 1 1 8x1 / * a b ;\nLine l2 1 1 8x1 / * c b ;\nLine l3 1 1 8x1 / * d e ;\n"
                            "Line l4 1 1 8x1 / * h c ;\nLine e2 1 1 8x1 / * b c ;\nLine e3 1 1 8x1 / * f c ;\n"
                            "Line e4 1 1 8x1 / * f g ;\n"
                            "PolyCurve PN 1 1 16x1 / * { l1 0.5 l4 1 } ;\n"
                            "BlendSurf BL 1 1 4x2 4x2 0 / * * { l1 e2 e3 e4 } ;\nEndModel;\n";
    answer = platform::IDNO;
    ASSERT_NE(Open(text), nullptr);
    const QString report = Path(QStringLiteral("%vzfwarn.txt"));
    ASSERT_TRUE(QFile::exists(report)) << MessageTexts().join(QLatin1Char('|')).toStdString();
    const QStringList lines = QString::fromLatin1(ReadAll(report)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Warning conditions opening model file")));
    EXPECT_EQ(lines.mid(3), (QStringList{QStringLiteral("1. BlendSurf BL has a gap of 0.250 between components 4 and 1."),
                                         QString()}));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("1 warning condition was detected during File/Open.")))
        << messages.back().text.toStdString();
    EXPECT_TRUE(DescribeOpenWarning(kx_GetObjectFromName(doc->Model(), "PN")).isEmpty());
    ASSERT_TRUE(kx_GetObjectFromName(doc->Model(), "PN") != nullptr);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(doc->Model(), "PN")), 0);
}

TEST_F(FittedTest, AutoCurveChecksItsFieldsAndMakesTheSegment) {
    ASSERT_NE(Open(CurvesText()), nullptr);
    const QByteArray before = SavedText();
    Select({"a"});
    EXPECT_FALSE(CanAutoCurve(*doc));
    Select({"a", "l"});
    EXPECT_FALSE(CanAutoCurve(*doc));
    Select({"a", "b"});
    ASSERT_TRUE(CanAutoCurve(*doc));

    // Defaults, then a table of refused entries (each leaves the dialog
    // open with its message), then Cancel.
    const struct {
        const char *name, *count, *type;
        int kind;
        const char *message;
    } refused[] = {
        {"   ", "4", "3", 0, "A name must be entered."},
        {"q", "1", "3", 0, "Must have at least two control points."},
        {"q", "", "3", 0, "Must have at least two control points."},
        {"q", "4", "4", 1, "Type must be 1, 2 or 3."},
        {"q", "4", "0", 1, "Type must be 1, 2 or 3."},
        {"q", "4", "0", 0, "0 is invalid type for BCurve"},
        {"a", "4", "3", 0, "The object name is already in use."},
        {"a.b", "4", "3", 0, nullptr}, // the kernel's text for a bad character
    };
    Answer<CAutoCurveDlg>([&](CAutoCurveDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("AutoCurve"));
        EXPECT_FALSE(d.Name()->text().isEmpty());
        EXPECT_EQ(d.Count()->text(), QStringLiteral("4"));
        EXPECT_EQ(d.Type()->text(), QStringLiteral("3"));
        EXPECT_TRUE(d.Kind(0)->isChecked());
        EXPECT_EQ(d.CountSpin()->Lower(), 2);
        EXPECT_EQ(d.CountSpin()->Upper(), 1000);
        EXPECT_EQ(d.TypeSpin()->Lower(), 1);
        EXPECT_EQ(d.TypeSpin()->Upper(), 100);
        for (const auto &c : refused) {
            messages.clear();
            d.Name()->setText(QLatin1String(c.name));
            d.Count()->setText(QLatin1String(c.count));
            d.Type()->setText(QLatin1String(c.type));
            d.Kind(c.kind)->setChecked(true);
            d.accept();
            EXPECT_TRUE(d.isVisible()) << c.name;
            ASSERT_EQ(messages.size(), 1u) << c.name;
            if (c.message) {
                EXPECT_EQ(messages[0].text, QLatin1String(c.message)) << c.name;
            }
            EXPECT_EQ(messages[0].flags & platform::MB_ICONWARNING, platform::MB_ICONWARNING);
        }
        // The count spin stops at its lower end.
        d.Count()->setText(QStringLiteral("2"));
        d.CountSpin()->Step(-1);
        EXPECT_EQ(d.Count()->text(), QStringLiteral("2"));
        d.CountSpin()->Step(1);
        EXPECT_EQ(d.Count()->text(), QStringLiteral("3"));
        d.reject();
    });
    Run(kCmdAutoCurve);
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());

    // A name with an inner blank becomes one with an underscore; 4 cubic
    // control points between (0,0,0) and (3,0,0) sit at x = 0, 1, 2, 3.
    const int lines = History().size();
    Answer<CAutoCurveDlg>([](CAutoCurveDlg &d) {
        d.Name()->setText(QStringLiteral(" my curve "));
        d.accept();
    });
    Run(kCmdAutoCurve);
    kx_OBJ curve = Obj("my_curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(kx_GetObjectType(curve), KX_TYPE_BCURVE);
    ASSERT_EQ(History().size(), lines + 1) << History().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(History().back(), QStringLiteral("Tools/Special/AutoCurve: curve my_curve was created"));
    std::vector<double> xs;
    for (int i = 0; i < doc->GetCurrentSelectionSetSize(); ++i) {
        kx_OBJ o = doc->GetSelectedObject(i);
        if (kx_GetObjectClass(o) != KX_CLASS_POINT) continue;
        double p[3];
        ASSERT_TRUE(kx_EvalPoint(o, p));
        xs.push_back(p[0]);
        EXPECT_EQ(p[1], 0.0);
    }
    EXPECT_EQ(xs, (std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(doc->CanUndo());
    for (double t = 0; t <= 1.0; t += 0.125) {
        double p[3];
        ASSERT_TRUE(kx_CurvePt(curve, t, p));
        EXPECT_NEAR(p[0], 3 * t, 1e-9);
        EXPECT_NEAR(p[1], 0, 1e-12);
    }

    // A CCurve of degree 5 (the dialog offers 1 to 3) and 8 points is made
    // of order 4; a first-degree BCurve of 6 points gets a division a span.
    Select({"a", "b"});
    ASSERT_EQ(MakeFittedCurve(*doc, kFitCCurveBetweenPoints, QStringLiteral("cc"), 8, 5), 1);
    Select({"a", "b"});
    Answer<CAutoCurveDlg>([](CAutoCurveDlg &d) {
        d.Name()->setText(QStringLiteral("lin"));
        d.Count()->setText(QStringLiteral("6"));
        d.Type()->setText(QStringLiteral("1"));
        d.accept();
    });
    Run(kCmdAutoCurve);
    const QString text = QString::fromLatin1(SavedText());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\nCCurve cc 11 1 8x4\\n[^;]*/ \\* 3\\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\nBCurve lin 11 5 5x1\\n[^;]*/ \\* 1\\n")))) << text.toStdString();
    // One undo step a curve: three undos give the model as it was.
    for (int i = 0; i < 3; ++i) doc->OnEditUndo();
    EXPECT_EQ(SavedText(), before);
}

// Auto Curve between two points of a tilted segment places the inner
// control points at the Greville abscissae of the clamped uniform knots,
// not evenly: 6 cubic points at 1/9, 1/3, 2/3, 8/9 of the way, 5 quadratic
// ones at 1/6, 1/2, 5/6; the curve is the segment, run uniformly. The new
// points are written with the model's three decimals.
TEST_F(FittedTest, AutoCurvePlacesItsPointsAtTheGrevilleAbscissae) {
    ASSERT_NE(Open(Header() + "AbsPoint s 1 1 / 1 2 3 ;\nAbsPoint e 1 1 / 4 -2 7 ;\nEndModel;\n"), nullptr);
    const double a[3] = {1, 2, 3}, d[3] = {3, -4, 4};
    const struct {
        const char *name, *count, *type;
        std::vector<double> inner;
    } cases[] = {{"cubic", "6", "3", {1.0 / 9, 1.0 / 3, 2.0 / 3, 8.0 / 9}}, {"quad", "5", "2", {1.0 / 6, 0.5, 5.0 / 6}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Select({"s", "e"});
        Answer<CAutoCurveDlg>([&](CAutoCurveDlg &dlg) {
            dlg.Name()->setText(QLatin1String(c.name));
            dlg.Count()->setText(QLatin1String(c.count));
            dlg.Type()->setText(QLatin1String(c.type));
            dlg.accept();
        });
        Run(kCmdAutoCurve);
        kx_OBJ curve = Obj(c.name);
        ASSERT_NE(curve, nullptr);
        // The new points, in the order of the curve's supports.
        std::vector<double> got;
        for (int i = 0; i < doc->GetCurrentSelectionSetSize(); ++i) {
            kx_OBJ o = doc->GetSelectedObject(i);
            if (kx_GetObjectClass(o) != KX_CLASS_POINT) continue;
            double p[3];
            ASSERT_TRUE(kx_EvalPoint(o, p));
            const double g = (p[0] - a[0]) / d[0];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], a[k] + g * d[k], 1e-3) << "on the segment";
            got.push_back(g);
        }
        ASSERT_EQ(got.size(), c.inner.size());
        std::sort(got.begin(), got.end());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.inner[i], 2e-4) << i;
        for (double t = 0; t <= 1.0; t += 0.125) {
            double p[3];
            ASSERT_TRUE(kx_CurvePt(curve, t, p));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], a[k] + t * d[k], 1e-3) << t;
        }
    }
}

TEST_F(FittedTest, BCurveFitSpinsChecksAndFitsACircle) {
    ASSERT_NE(Open(CurvesText()), nullptr);
    const QByteArray before = SavedText();
    Select({"a"});
    EXPECT_FALSE(CanBCurveFit(*doc));
    Select({"semi", "l"});
    EXPECT_FALSE(CanBCurveFit(*doc));
    Select({"semi"});
    ASSERT_TRUE(CanBCurveFit(*doc));

    const struct {
        const char *name, *count, *type, *message;
    } refused[] = {
        {" ", "6", "3", "A name must be entered."},
        {"q", "1", "3", "Must have at least two control points."},
        {"q", "4", "4", "Type cannot be greater than the number of control points minus one."},
        {"semi", "6", "3", "The object name is already in use."},
    };
    Answer<CBCurveFitDlg>([&](CBCurveFitDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("BCurve Fit"));
        EXPECT_TRUE(d.Name()->isEnabled());
        EXPECT_FALSE(d.Name()->text().isEmpty());
        EXPECT_EQ(d.Count()->text(), QStringLiteral("6"));
        EXPECT_EQ(d.Type()->text(), QStringLiteral("3"));
        EXPECT_EQ(d.CountSpin()->Lower(), 4);
        EXPECT_EQ(d.TypeSpin()->Upper(), 5);
        // Raising the count to 7 lets the type go up to 6; raising the
        // type to 5 makes the count start at 6.
        d.CountSpin()->Step(1);
        EXPECT_EQ(d.Count()->text(), QStringLiteral("7"));
        EXPECT_EQ(d.TypeSpin()->Upper(), 6);
        d.TypeSpin()->Step(1);
        d.TypeSpin()->Step(1);
        EXPECT_EQ(d.Type()->text(), QStringLiteral("5"));
        EXPECT_EQ(d.CountSpin()->Lower(), 6);
        for (const auto &c : refused) {
            messages.clear();
            d.Name()->setText(QLatin1String(c.name));
            d.Count()->setText(QLatin1String(c.count));
            d.Type()->setText(QLatin1String(c.type));
            d.accept();
            EXPECT_TRUE(d.isVisible()) << c.message;
            ASSERT_EQ(messages.size(), 1u) << c.message;
            EXPECT_EQ(messages[0].text, QLatin1String(c.message));
        }
        d.reject();
    });
    Run(kCmdBCurveFit);
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());

    // The fit of 8 cubic control points to the semicircle: the message
    // gives its deviations, and the curve stays within the largest of them
    // of the circle.
    const int lines = History().size();
    messages.clear();
    Answer<CBCurveFitDlg>([](CBCurveFitDlg &d) {
        d.Name()->setText(QStringLiteral("fit"));
        d.Count()->setText(QStringLiteral("8"));
        d.accept();
    });
    Run(kCmdBCurveFit);
    kx_OBJ fit = Obj("fit");
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(History().size(), lines + 1);
    EXPECT_EQ(History().back(), QStringLiteral("Arc semi fitted with BCurve fit (8 control points)"));
    ASSERT_EQ(messages.size(), 1u);
    const auto m = QRegularExpression(QStringLiteral("^Arc semi fitted with BCurve fit \\(8 control points\\)\\.\\n\\n"
                                                     "RMS = (\\S+)\\nMaximum deviation (\\S+) at t = +(\\S+)\\.$"))
                       .match(messages[0].text);
    ASSERT_TRUE(m.hasMatch()) << messages[0].text.toStdString();
    const double rms = m.captured(1).toDouble(), maxDev = m.captured(2).toDouble();
    EXPECT_LE(rms, maxDev);
    EXPECT_LT(maxDev, 0.01);
    double worst = 0;
    for (int i = 0; i <= 200; ++i) {
        double p[3];
        ASSERT_TRUE(kx_CurvePt(fit, i / 200.0, p));
        worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - 2.0));
        EXPECT_NEAR(p[2], 0, 1e-9);
    }
    // The deviation is measured at the curve's table points; between them
    // the fit may stray a little further.
    EXPECT_LE(worst, 1.5 * maxDev);
    double end[3];
    ASSERT_TRUE(kx_CurvePt(fit, 0, end));
    EXPECT_NEAR(end[0], 2, 1e-9);
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 9);
    doc->OnEditUndo();
    EXPECT_EQ(SavedText(), before);
}

// BCurve Fit of a curve that is neither planar nor symmetric: the RMS and
// the largest deviation told are those of the curve's table points from
// the curve made, each at its nearest foot, for every type, the first
// degree too. The oracle finds each foot by brute force over 200000
// samples of the new curve.
TEST_F(FittedTest, BCurveFitTellsTheDeviationsOfTheTablePoints) {
    ASSERT_NE(Open(Header() + "AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p2 1 1 / 2 1.5 0.8 ;\n"
                              "AbsPoint p3 1 1 / 4 -0.5 2 ;\nAbsPoint p4 1 1 / 6 2 1 ;\n"
                              "AbsPoint p5 1 1 / 9 0.5 -1 ;\n"
                              "BCurve wave 1 1 8x2 / * 3 { p1 p2 p3 p4 p5 } ;\nEndModel;\n"),
              nullptr);
    kx_OBJ wave = Obj("wave");
    int m = 0;
    ASSERT_TRUE(kx_CurvDivn(wave, 1, &m));
    ASSERT_GT(m, 9);
    std::vector<std::array<double, 3>> table(size_t(m) + 1);
    for (int i = 0; i <= m; ++i)
        ASSERT_TRUE(kx_CurvePt(wave, double(i) / m, table[size_t(i)].data()));
    const struct {
        const char *name, *type;
    } cases[] = {{"fit4", "4"}, {"fit3", "3"}, {"fit1", "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        Select({"wave"});
        messages.clear();
        Answer<CBCurveFitDlg>([&](CBCurveFitDlg &d) {
            d.Name()->setText(QLatin1String(c.name));
            d.Count()->setText(QStringLiteral("9"));
            d.Type()->setText(QLatin1String(c.type));
            d.accept();
        });
        Run(kCmdBCurveFit);
        kx_OBJ fit = Obj(c.name);
        ASSERT_NE(fit, nullptr);
        ASSERT_EQ(messages.size(), 1u);
        const auto got = QRegularExpression(QStringLiteral("RMS = (\\S+)\\nMaximum deviation (\\S+) at t = +(\\S+)\\.$"))
                             .match(messages[0].text);
        ASSERT_TRUE(got.hasMatch()) << messages[0].text.toStdString();
        const int S = 200000;
        std::vector<std::array<double, 3>> curve(size_t(S) + 1);
        for (int i = 0; i <= S; ++i)
            ASSERT_TRUE(kx_CurvePt(fit, double(i) / S, curve[size_t(i)].data()));
        double sum = 0, worst = -1, worstT = 0;
        for (const auto &p : table) {
            double best = 1e300;
            int at = 0;
            for (int i = 0; i <= S; ++i) {
                const auto &q = curve[size_t(i)];
                const double e = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                 (p[2] - q[2]) * (p[2] - q[2]);
                if (e < best) {
                    best = e;
                    at = i;
                }
            }
            sum += best;
            if (std::sqrt(best) > worst) {
                worst = std::sqrt(best);
                worstT = double(at) / S;
            }
        }
        const double rms = std::sqrt(sum / double(table.size()));
        ASSERT_GT(worst, 1e-3);
        EXPECT_NEAR(got.captured(1).toDouble(), rms, 1e-3 * rms);
        EXPECT_NEAR(got.captured(2).toDouble(), worst, 1e-3 * worst);
        EXPECT_NEAR(got.captured(3).toDouble(), worstT, 0.0051);
    }
}

TEST_F(FittedTest, BCurveFitRefitTakesNoName) {
    ASSERT_NE(Open(CurvesText()), nullptr);
    CBCurveFitDlg dlg;
    dlg.m_hModel = doc->Model();
    dlg.m_nCount = 6;
    dlg.m_nType = 3;
    dlg.m_bRefit = 1;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        seen = true;
        EXPECT_FALSE(dlg.Name()->isEnabled());
        EXPECT_FALSE(dlg.NameLabel()->isEnabled());
        dlg.accept();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messages.empty());
}

// Tab walks name, count and type of both curve dialogs: the spin arrows
// beside the count and the type are for the mouse and take no focus.
TEST_F(FittedTest, CurveDialogsTabFromNameToCountToType) {
    ASSERT_NE(Open(CurvesText()), nullptr);
    auto walk = [](QDialog &dlg, QLineEdit *name, QLineEdit *count, QLineEdit *type) {
        QTimer::singleShot(0, [&] {
            name->setFocus();
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(dlg.focusWidget(), count);
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(dlg.focusWidget(), type);
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(dlg.focusWidget(), count);
            dlg.reject();
        });
        dlg.exec();
    };
    CBCurveFitDlg fit;
    fit.m_hModel = doc->Model();
    fit.m_strName = QStringLiteral("F");
    fit.m_nCount = 6;
    fit.m_nType = 3;
    walk(fit, fit.Name(), fit.Count(), fit.Type());
    CAutoCurveDlg autoCurve;
    autoCurve.m_hModel = doc->Model();
    autoCurve.m_strName = QStringLiteral("G");
    autoCurve.m_nCount = 4;
    autoCurve.m_nType = 3;
    autoCurve.m_nKind = 0;
    walk(autoCurve, autoCurve.Name(), autoCurve.Count(), autoCurve.Type());
}

// BCurve Fit of a WireFrame: one BCurve through each wire's points (two
// wires on a circle of radius 2 and on a straight line), the dialog asking
// no name, one history line naming the wireframe, one undo step.
TEST_F(FittedTest, BCurveFitOfAWireFrameFitsEachWire) {
    const QString wires = Path(QStringLiteral("wires.3da"));
    QByteArray text;
    for (int i = 0; i <= 12; ++i) {
        const double t = 3.14159265358979 * i / 12;
        text += QByteArray::number(i == 0 ? 0 : 1) + ' ' + QByteArray::number(2 * std::cos(t), 'f', 9) + ' ' +
                QByteArray::number(2 * std::sin(t), 'f', 9) + " 0\n";
    }
    for (int i = 0; i <= 8; ++i)
        text += QByteArray::number(i == 0 ? 0 : 1) + ' ' + QByteArray::number(i * 0.5, 'f', 9) + " 5 1\n";
    ASSERT_TRUE(WriteAll(wires, text));
    ASSERT_NE(Open(Header() + "WireFrame wf 1 1 / \"" + wires.toLocal8Bit() + "\" * ;\nEndModel;\n"), nullptr);
    Select({"wf"});
    ASSERT_TRUE(CanBCurveFit(*doc));
    const int lines = History().size();
    Answer<CBCurveFitDlg>([](CBCurveFitDlg &d) {
        EXPECT_FALSE(d.Name()->isEnabled());
        d.accept();
    });
    Run(kCmdBCurveFit);
    ASSERT_EQ(History().size(), lines + 1);
    EXPECT_EQ(History().back(), QStringLiteral("Tools/Special/BCurveFit performed on wireframe wf"));
    // Two curves and their control points were added.
    std::vector<kx_OBJ> curves;
    int points = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) == KX_TYPE_BCURVE) curves.push_back(o);
        if (kx_GetObjectClass(o) == KX_CLASS_POINT) ++points;
    }
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_GE(points, 4);
    // The arc's fit stays near the circle, the line's on the line.
    for (int i = 0; i <= 10; ++i) {
        double p[3];
        ASSERT_TRUE(kx_CurvePt(curves[0], i / 10.0, p));
        EXPECT_NEAR(std::hypot(p[0], p[1]), 2.0, 0.02) << i;
        ASSERT_TRUE(kx_CurvePt(curves[1], i / 10.0, p));
        EXPECT_NEAR(p[1], 5.0, 1e-9);
        EXPECT_NEAR(p[2], 1.0, 1e-9);
    }
    EXPECT_TRUE(doc->CanUndo());
}

// ------------------------------------------------------ through the frame

namespace {

class FittedFrameTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        frame = app->CreateMainFrame();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("f.vz2"));
        ASSERT_TRUE(WriteAll(path, CurvesText()));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
    }
    QAction *Action(int command) const {
        for (QAction *a : frame->findChildren<QAction *>())
            if (a->data().toInt() == command && !a->menu()) return a;
        return nullptr;
    }
    bool Enabled(int command) {
        frame->UpdateCommandUINow();
        QAction *a = Action(command);
        EXPECT_NE(a, nullptr) << command;
        return a && a->isEnabled();
    }
    void Select(std::initializer_list<const char *> names) {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        for (const char *n : names) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

} // namespace

TEST_F(FittedFrameTest, ToolsSpecialItemsFollowTheSelection) {
    const struct {
        std::initializer_list<const char *> names;
        bool autoCurve, fit;
    } cases[] = {
        {{}, false, false},
        {{"a", "b"}, true, false},
        {{"a", "semi"}, false, false},
        {{"semi"}, false, true},
        {{"semi", "l"}, false, false},
        {{"semi", "l", "z"}, false, false},
    };
    for (const auto &c : cases) {
        Select(c.names);
        const std::string what = std::to_string(c.names.size());
        EXPECT_EQ(Enabled(kCmdAutoCurve), c.autoCurve) << what;
        EXPECT_EQ(Enabled(kCmdBCurveFit), c.fit) << what;
    }
    // The items sit in Tools/Special beside Freeze Fit.
    QAction *item = Action(kCmdAutoCurve);
    ASSERT_NE(item, nullptr);
    bool inSpecial = false;
    for (QMenu *m : frame->findChildren<QMenu *>())
        if (m->actions().contains(item))
            inSpecial = m->title().remove(QLatin1Char('&')) == QStringLiteral("Special") &&
                        m->actions().contains(Action(33239));
    EXPECT_TRUE(inSpecial);
}

TEST_F(FittedFrameTest, ModelOptionsUpdateExtentsShowsTheNewExtents) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        ASSERT_TRUE(dlg->UpdateExtentsButton()->isEnabled());
        QTest::mouseClick(dlg->UpdateExtentsButton(), Qt::LeftButton);
        dlg->reject();
    });
    frame->RunMenuCommand(CommandTable::Program().Find(QStringLiteral("Settings/Model"))->id);
    EXPECT_TRUE(seen);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.section(QLatin1Char('\n'), 0, 3),
              QStringLiteral(" Updated extents:\nX    -2.000     3.000\nY     0.000     2.000\nZ     0.000     0.000"));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("\nExtreme objects:\nLow X:  AbsPoint r3\n")))
        << messages[0].text.toStdString();
    EXPECT_FALSE(doc->IsModified());
}

// A Relabel whose values turn back and an intersection snake whose magnet
// lies midway between its ends are reported as the model opens; a snake
// whose magnet sits near one end, and an increasing Relabel, are not. The
// Relabel peaks at t = 1/3, so the first of the 101 samples below the one
// before it is t = 0.34.
TEST_F(FittedTest, OpenWarnsOfDecreasingRelabelsAndUnstableSnakes) {
    const QByteArray text =
        Header() + "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 4 0 0 ;\nAbsPoint c 1 1 / 0 4 0 ;\n"
                   "AbsPoint d 1 1 / 4 4 0 ;\nBSurf bs 1 1 8x1 8x1 0 / 1 1 2 { a b c d } ;\n"
                   "AbsPoint q1 1 1 / 2 0 0 ;\nAbsPoint q2 1 1 / 2 0 1 ;\nAbsPoint q3 1 1 / 2 1 0 ;\n"
                   "Plane3 cut 1 1 / q1 q2 q3 ;\n"
                   "AbsMagnet mid 1 1 / bs 0.5 0.5 ;\nAbsMagnet low 1 1 / bs 0.5 0.05 ;\n"
                   "IntSnake wobbly 1 1 16x1 / * mid cut q1 ;\nIntSnake steady 1 1 16x1 / * low cut q1 ;\n"
                   "Relabel up / 1 { 0 0.5 1 } ;\nRelabel back / 1 { 0 0.6 0.4 1 } ;\nEndModel;\n";
    answer = platform::IDNO;
    ASSERT_NE(Open(text), nullptr);
    for (const char *name : {"wobbly", "steady", "up", "back"})
        ASSERT_NE(kx_GetObjectFromName(doc->Model(), name), nullptr) << name;
    const QString report = Path(QStringLiteral("%vzfwarn.txt"));
    ASSERT_TRUE(QFile::exists(report)) << MessageTexts().join(QLatin1Char('|')).toStdString();
    const QStringList lines = QString::fromLatin1(ReadAll(report)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[1], QDir::toNativeSeparators(Path(QStringLiteral("m.vz2"))));
    EXPECT_EQ(
        lines.mid(3).join(QLatin1Char('|')),
        QStringLiteral("1. IntSnake wobbly has unstable orientation; u,v-distances of its 2 ends from Magnet "
                       "are 0.500, 0.500.|2. Relabel back is not monotonic increasing (at t = 0.340).|"))
        << lines.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.startsWith(
        QStringLiteral("2 warning conditions were detected during File/Open.")))
        << messages.back().text.toStdString();
}

namespace {

// BCurve Fit of a rational quarter circle of radius 2000 mm in a plane
// tilted 30 degrees: its table points are unevenly spaced along the arc, so
// parameters by point number instead of by chord length move the control
// points by some 30 mm. The expected control points come from an outside
// least-squares solution (scipy's B-spline basis on the densified table,
// end points held), to the model's three decimal places.
TEST_F(FittedTest, BCurveFitOfAnUnevenTiltedArcMatchesALeastSquaresSolution) {
    ASSERT_NE(Open("Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                   "AbsPoint a 1 1 / 2000 0 0 ;\nAbsPoint b 1 1 / 2000 1732.0508075688772 1000 ;\n"
                   "AbsPoint c 1 1 / 0 1732.0508075688772 1000 ;\nKnotList k / { 0 1 } ;\n"
                   "NURBCurve nc 11 1 8x4 / * 2 k { a 1 b 0.70710678118654757 c 1 } ;\nEndModel;\n"),
              nullptr);
    Select({"nc"});
    Answer<CBCurveFitDlg>([](CBCurveFitDlg &d) {
        d.Name()->setText(QStringLiteral("fit"));
        d.Count()->setText(QStringLiteral("6"));
        d.Type()->setText(QStringLiteral("3"));
        d.accept();
    });
    Run(kCmdBCurveFit);
    const double expected[6][3] = {{2000, 0, 0},
                                   {2000.49468037, 302.1969269, 174.4734771},
                                   {1813.05868023, 906.66826262, 523.46516549},
                                   {1046.93033097, 1570.15487563, 906.52934011},
                                   {348.94695419, 1732.47921334, 1000.24734019},
                                   {0, 1732.05080757, 1000}};
    for (int i = 0; i < 6; ++i) {
        kx_OBJ p = Obj(QStringLiteral("fit%1").arg(i + 1).toLatin1().constData());
        ASSERT_NE(p, nullptr) << i;
        double x[3];
        ASSERT_TRUE(kx_EvalPoint(p, x));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(x[c], expected[i][c], 6e-4) << i << " " << c;
    }
}

} // namespace
