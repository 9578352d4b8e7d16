// Tools/Special/Freeze Fit as a user meets it: the command is offered for a
// fitted curve only, its dialog shows the fit and proposes a root name,
// refused names bring the dialog back with the reason, OK makes the points
// and the curve, Cancel leaves the model's saved text byte for byte.
#include "commands/command_table.h"
#include "dialogs/freeze_dlg.h"
#include "document/doc_template.h"
#include "document/freeze_fit.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/curves.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint c1 1 1 / 0 0 0 ;\nAbsPoint c2 1 1 / 1 2 0 ;\n"
           "AbsPoint c3 1 1 / 3 -1 1 ;\nAbsPoint c4 1 1 / 4 1 2 ;\n"
           "BCurve Cub 1 1 16x1 / * 3\n    { c1 c2 c3 c4 } ;\n"
           "BFitCurve F 1 1 16x1 / * 3 6 -6 Cub ;\nEndModel;\n";
}

class FreezeFitTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        const QString path = Path(QStringLiteral("fit.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(messages.empty());
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<CFreezeCurveDlg *>(QApplication::activeModalWidget());
            // A dialog on the stack may reuse the address of the last one:
            // each is marked once answered.
            if (!d || d->property("answered").toBool() || answers.empty()) return;
            d->setProperty("answered", true);
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer(*d);
        });
        timer->start(5);
    }
    void TearDown() override {
        delete timer;
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    void Select(const char *name) {
        doc->ClearSelection();
        doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), name));
    }
    void Run() {
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(kCmdFreezeFit, call);
        EXPECT_TRUE(answers.empty());
    }
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    // Each dialog shown gets the next name and OK; the dialog after the
    // last name is cancelled.
    void Answer(std::initializer_list<const char *> names, int base = 0) {
        for (const char *n : names)
            answers.push_back([n, base](CFreezeCurveDlg &d) {
                d.RootName()->setText(QLatin1String(n));
                d.Base(base)->setChecked(true);
                d.accept();
            });
    }

    CVzfDoc *doc = nullptr;
    QTimer *timer = nullptr;
    std::deque<std::function<void(CFreezeCurveDlg &)>> answers;
    int saves = 0;
};

} // namespace

TEST_F(FreezeFitTest, OfferedForAFittedCurveOnly) {
    Select("Cub");
    EXPECT_FALSE(CanFreezeFit(*doc));
    Select("F");
    EXPECT_TRUE(CanFreezeFit(*doc));
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "Cub"));
    EXPECT_FALSE(CanFreezeFit(*doc));
    // The digits a name set needs: 15 characters and 12 control points do
    // not fit in 16, with 9 they do.
    EXPECT_EQ(15 + NameDigits(12), 17);
    EXPECT_EQ(15 + NameDigits(9), 16);
    EXPECT_EQ(NameDigits(10), 2);
}

TEST_F(FreezeFitTest, DialogShowsTheFitAndRefusedNamesComeBack) {
    Select("F");
    answers.push_back([](CFreezeCurveDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Freeze BFitCurve F"));
        EXPECT_EQ(d.UseExisting()->text(), QStringLiteral("Use existing points"));
        EXPECT_TRUE(d.Explanation()->text().startsWith(
            QStringLiteral("basis curve: BCurve Cub\ntype= 3;  6 control points\n")))
            << d.Explanation()->text().toStdString();
        EXPECT_TRUE(d.Explanation()->text().contains(QStringLiteral("rms= ")));
        EXPECT_FALSE(d.RootName()->text().isEmpty()); // a free name is proposed
        EXPECT_TRUE(d.Base(0)->isChecked());
        d.RootName()->setText(QStringLiteral("ABCDEFGHIJKLMNOP"));
        d.accept();
    });
    Answer({"a.b", "c", "K"}, 1);
    Run();
    EXPECT_EQ(MessageTexts(), (QStringList{QStringLiteral("The proposed name 'ABCDEFGHIJKLMNOP' is too long."),
                                           QStringLiteral("The proposed name 'a.b' contains invalid characters."),
                                           QStringLiteral("The nameset based on 'c' conflicts\nwith one or more "
                                                          "existing names.")}));
    kx_OBJ frozen = kx_GetObjectFromName(doc->Model(), "K");
    ASSERT_NE(frozen, nullptr);
    for (const char *p : {"K1", "K2", "K3", "K4", "K5", "K6"}) EXPECT_NE(kx_GetObjectFromName(doc->Model(), p), nullptr) << p;
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 7);
    // The plain curve traces the fit.
    kx_OBJ fit = kx_GetObjectFromName(doc->Model(), "F");
    for (double t = 0; t <= 1.0; t += 0.25) {
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(fit, t, a));
        ASSERT_TRUE(kx_CurvePt(frozen, t, b));
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[j], b[j], 1e-3);
    }
    EXPECT_EQ(doc->FreezeIndexBase(), 1);
    EXPECT_TRUE(doc->IsModified());
}

// The length rule is a limit, not a bound to stay below: a 15-character
// root with 6 control points (one digit) makes names of 16 and is taken.
TEST_F(FreezeFitTest, ARootNameOfSixteenWithItsDigitsIsTaken) {
    Select("F");
    Answer({"ABCDEFGHIJKLMNO"}, 1);
    Run();
    EXPECT_TRUE(MessageTexts().isEmpty());
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "ABCDEFGHIJKLMNO6"), nullptr);
}

// The digits counted are those of the number of control points, not of the
// highest index: ten points numbered from 0 end at 9, one digit, yet a
// 15-character root is refused (15 + 2 > 16) and a 14-character one taken.
TEST_F(FreezeFitTest, TheDigitsOfTenPointsCountTwoFromIndexZero) {
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "BFitCurve F10 1 1 16x1 / * 3 10 0 Cub ;", nullptr), nullptr);
    Select("F10");
    ASSERT_TRUE(CanFreezeFit(*doc));
    Answer({"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMN"}, 0);
    Run();
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("The proposed name 'ABCDEFGHIJKLMNO' is too long.")});
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "ABCDEFGHIJKLMNO"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "ABCDEFGHIJKLMN9"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "ABCDEFGHIJKLMN"), nullptr);
}

TEST_F(FreezeFitTest, CancelLeavesTheModel) {
    Select("F");
    const QByteArray before = SavedText();
    answers.push_back([](CFreezeCurveDlg &d) { d.reject(); });
    Run();
    // Cancel after a refused name also ends the command.
    Answer({"ABCDEFGHIJKLMNOP"});
    answers.push_back([](CFreezeCurveDlg &d) { d.reject(); });
    Run();
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());
}

// A surface's names carry both indices and the separator between them: a
// root of 14 characters with one-digit indices makes names of 17 and is
// refused as too long; one of 13 makes names of 16 and is taken.
TEST_F(FreezeFitTest, ASurfaceRootNameCountsBothIndicesAndTheSeparator) {
    kx_MODEL model = doc->Model();
    for (const char *text :
         {"AbsPoint a 12 1 / 0 0 0 ;", "AbsPoint b 12 1 / 10 0 0 ;", "AbsPoint c 12 1 / 10 4 0 ;",
          "AbsPoint d 12 1 / 0 4 2 ;", "BSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;",
          "BFitSurf fs 1 1 8x2 8x2 0 / 3 4 3 6 -3. s ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, text, nullptr), nullptr) << text;
    doc->SetFreezeChoices(1, 0, 0);
    Select("fs");
    ASSERT_TRUE(CanFreezeFit(*doc));
    std::deque<QString> roots{QStringLiteral("ABCDEFGHIJKLMN"), QStringLiteral("ABCDEFGHIJKLM")};
    QTimer surfaceAnswer;
    QObject::connect(&surfaceAnswer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<CFreezeSurfDlg *>(QApplication::activeModalWidget());
        if (!d || d->property("answered").toBool()) return;
        d->setProperty("answered", true);
        if (roots.empty()) {
            d->reject();
            return;
        }
        d->RootName()->setText(roots.front());
        roots.pop_front();
        d->accept();
    });
    surfaceAnswer.start(5);
    Run();
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("The proposed name 'ABCDEFGHIJKLMN' is too long.")});
    EXPECT_TRUE(doc->IsModified());
    EXPECT_GT(doc->GetCurrentSelectionSetSize(), 1);
}

// A refusal of the freeze tool is told with its reason and what to do, and
// the model is left as it was: here a surface lofted along u needs a curve
// per v row, named by numbers beyond the u count, and one of them is taken.
TEST_F(FreezeFitTest, ARefusedFreezeSaysWhyAndChangesNothing) {
    kx_MODEL model = doc->Model();
    for (const char *text :
         {"AbsPoint a 12 1 / 0 0 0 ;", "AbsPoint b 12 1 / 10 0 0 ;", "AbsPoint c 12 1 / 10 4 0 ;",
          "AbsPoint d 12 1 / 0 4 2 ;", "BSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;",
          "BFitSurf fs 1 1 8x2 8x2 0 / 3 4 3 6 -3. s ;", "AbsPoint Q5 1 1 / 9 9 9 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, text, nullptr), nullptr) << text;
    doc->SetModifiedFlag(false);
    doc->SetFreezeChoices(0, 0, 1);
    Select("fs");
    ASSERT_TRUE(CanFreezeFit(*doc));
    const QByteArray before = SavedText();
    QTimer surfaceAnswer;
    QObject::connect(&surfaceAnswer, &QTimer::timeout, [&surfaceAnswer] {
        if (auto *d = qobject_cast<CFreezeSurfDlg *>(QApplication::activeModalWidget())) {
            surfaceAnswer.stop();
            d->RootName()->setText(QStringLiteral("Q"));
            d->Result(1)->setChecked(true);
            d->accept();
        }
    });
    surfaceAnswer.start(5);
    Run();
    EXPECT_EQ(MessageTexts().join(QLatin1String("\n--\n")).toStdString(),
              "Freeze Fit of BFitSurf fs failed: the names it would make (the root name and the numbered "
              "names after "
              "it) are not all free.\nRun Freeze Fit again with another root name.\nNothing was changed.");
    EXPECT_EQ(SavedText(), before);
    EXPECT_FALSE(doc->IsModified());
}

// A surface's root takes the digits of both counts and a separator: with
// 5 x 10 points (numbered from 0, so the names end at 4_9) 13 characters are
// too long (13 + 1 + 2 + 1 = 17) and 12 are taken. A remembered loft whose
// master curves would cross the non-uniform knots falls back to the surface
// on new points, and that loft is not offered.
TEST_F(FreezeFitTest, SurfaceRootsCountBothDigitsAndLoftsFollowTheKnots) {
    kx_MODEL model = doc->Model();
    for (const char *text :
         {"AbsPoint a 12 1 / 0 0 0 ;", "AbsPoint b 12 1 / 10 0 0 ;", "AbsPoint c 12 1 / 10 4 0 ;",
          "AbsPoint d 12 1 / 0 4 2 ;", "BSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;",
          "KnotList kn / { 0 0.2 1 } ;", "KnotList kn10 / { 0 0.05 0.1 0.2 0.4 0.6 0.8 1 } ;",
          "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 *UNIFORM 5 3 kn10 10 0. s ;",
          "NUBFitSurf nu 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 4 0. s ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, text, nullptr), nullptr) << text;
    struct Seen {
        int checked = -1;
        bool loftU = false, loftV = false;
    };
    std::vector<Seen> seen;
    std::deque<std::function<void(CFreezeSurfDlg &)>> surfaceAnswers;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<CFreezeSurfDlg *>(QApplication::activeModalWidget());
        if (!d || d->property("answered").toBool() || surfaceAnswers.empty()) return;
        d->setProperty("answered", true);
        Seen s;
        for (int i = 0; i < 3; ++i)
            if (d->Result(i)->isChecked()) s.checked = i;
        s.loftU = d->Result(1)->isEnabled();
        s.loftV = d->Result(2)->isEnabled();
        seen.push_back(s);
        auto answer = std::move(surfaceAnswers.front());
        surfaceAnswers.pop_front();
        answer(*d);
    });
    poll.start(5);
    auto name = [](const char *root, int kind) {
        return [root, kind](CFreezeSurfDlg &d) {
            d.RootName()->setText(QLatin1String(root));
            d.Result(kind)->setChecked(true);
            d.accept();
        };
    };
    doc->SetFreezeChoices(0, 0, 1);
    Select("nv");
    surfaceAnswers = {name("ABCDEFGHIJKLM", 2), name("ABCDEFGHIJKL", 2)};
    Run();
    EXPECT_TRUE(surfaceAnswers.empty());
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("The proposed name 'ABCDEFGHIJKLM' is too long.")});
    EXPECT_NE(kx_GetObjectFromName(model, "ABCDEFGHIJKL4_9"), nullptr);
    EXPECT_EQ(kx_GetObjectType(kx_GetObjectFromName(model, "ABCDEFGHIJKL")), kx_GetTypeNo("BLoftSurf"));
    EXPECT_EQ(doc->FreezeKind(), 2);

    Select("nu");
    surfaceAnswers = {[](CFreezeSurfDlg &d) { d.reject(); }};
    Run();
    ASSERT_EQ(seen.size(), 3u);
    // nv (v not uniform): remembered 1 became 0, the loft along u is off.
    EXPECT_EQ(seen[0].checked, 0);
    EXPECT_FALSE(seen[0].loftU);
    EXPECT_TRUE(seen[0].loftV);
    // nu (u not uniform): remembered 2 became 0, the loft along v is off.
    EXPECT_EQ(seen[2].checked, 0);
    EXPECT_TRUE(seen[2].loftU);
    EXPECT_FALSE(seen[2].loftV);
}
