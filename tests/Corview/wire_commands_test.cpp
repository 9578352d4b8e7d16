// The wireframe view's commands driven through the main frame's menus on a
// real display (Xvfb): snap and ortho switches with their check marks, the
// Drag Settings dialog's checks and the settings it keeps, zoom to the
// selection, orientation marks, name tags, the 2-D mask, profiles, control
// point relaxation and the relabel commands on a small model.
#include "app/main_frame.h"
#include "app/toolbars.h"
#include "dialogs/drag_settings_dlg.h"
#include "dialogs/fitted_curve_dlgs.h"
#include "dialogs/sim_label_dlg.h"
#include "document/edit_transaction.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"
#include "views/profile_bar.h"
#include "views/screen_forms.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>
#include <platform/profile.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLineF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <cmath>
#include <functional>

namespace {

// Five points with an off-line middle one and the interpolating curve k
// through them; an unevenly spaced curve u; a curve z of no length.
QByteArray CommandsModel() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 1 0 0 ;\nAbsPoint c 12 1 / 2 0.6 0 ;\n"
           "AbsPoint d 12 1 / 3 0 0 ;\nAbsPoint e 12 1 / 4 0 0 ;\n"
           "CCurve k 10 1 8x4 / * 3 { a b c d e } ;\n"
           "AbsPoint p0 12 1 / 0 3 0 ;\nAbsPoint p1 12 1 / 0.2 3.003 0 ;\nAbsPoint p2 12 1 / 0.5 3.019 0 ;\n"
           "AbsPoint p3 12 1 / 2 3.3 0 ;\nAbsPoint p4 12 1 / 4 4.2 0 ;\n"
           "CCurve u 10 1 8x4 / * 3 { p0 p1 p2 p3 p4 } ;\n"
           "AbsPoint z0 12 1 / 1 -2 0 ;\n"
           "BCurve z 10 1 8x4 / * 2 { z0 z0 z0 } ;\nEndModel;\n";
}

QByteArray FailingCurvesModel();

class WireCommandsTest : public GlFrameFixture {
protected:
    CWireView *Open(const QString &ini =
                        QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n")) {
        return OpenInFrame(ini, QStringLiteral("commands.vz2"), CommandsModel(), {1000, 760}, &frame);
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    void Select(std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->AppendToSelection(O(n));
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
        frame->UpdateCommandUINow();
    }
    // The menu item of a command, with the menus brought up to date as when
    // they open.
    QAction *Item(int id) {
        std::function<QAction *(QMenu *)> walk = [&](QMenu *m) -> QAction * {
            emit m->aboutToShow();
            for (QAction *a : m->actions()) {
                if (a->menu()) {
                    if (QAction *f = walk(a->menu())) return f;
                } else if (!a->isSeparator() && a->data().toInt() == id) {
                    return a;
                }
            }
            return nullptr;
        };
        for (QAction *a : frame->menuBar()->actions())
            if (a->menu())
                if (QAction *f = walk(a->menu())) return f;
        return nullptr;
    }
    bool Enabled(int id) {
        QAction *a = Item(id);
        return a && a->isEnabled();
    }
    int Check(int id) {
        QAction *a = Item(id);
        return a ? a->property("checkState").toInt() : -1;
    }
    // Chooses the menu item; a dialog it opens is handled by `inDialog`.
    void Choose(int id, std::function<void(QDialog *)> inDialog = {}) {
        QAction *a = Item(id);
        ASSERT_NE(a, nullptr) << id;
        ASSERT_TRUE(a->isEnabled()) << id;
        if (inDialog) WhenDialog(inDialog);
        a->trigger();
        QCoreApplication::processEvents();
    }
    // Looks for the dialog for two minutes at most, however busy the
    // program is before it opens, and never past the main window of the
    // test.
    static void WhenDialog(std::function<void(QDialog *)> fn, QDeadlineTimer until = QDeadlineTimer(120000)) {
        QObject *context = qApp;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<CMainFrame *>(w)) context = w;
        QTimer::singleShot(10, context, [fn, until] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dlg && dlg->isVisible() && !dlg->property("handledByTest").toBool()) {
                dlg->setProperty("handledByTest", true);
                fn(dlg);
                return;
            }
            if (!until.hasExpired()) WhenDialog(fn, until);
        });
    }
    int HistoryLines() const {
        QFile f(doc->GetHistoryFileName());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QString LastHistoryLine() const {
        QFile f(doc->GetHistoryFileName());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll().trimmed().split('\n').last()).mid(9);
    }
    std::vector<double> At(const char *name) {
        double p[3] = {NAN, NAN, NAN};
        kx_InvalidateObjectAndDependencies(O(name));
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        return {p[0], p[1], p[2]};
    }

    // The model with failing objects. Its errors bring up the Errors view
    // when the program gets to it; BackTo gives the wireframe the keys and
    // menus again, as the user's click on it does.
    CWireView *OpenFailing(const QString &file) {
        return OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n"), file, FailingCurvesModel(),
                           {1000, 760}, &frame);
    }
    void BackTo(CWireView *view) {
        QCoreApplication::processEvents();
        QWidget *w = view;
        while (w && !qobject_cast<QMdiSubWindow *>(w))
            w = w->parentWidget();
        if (w) frame->MdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow *>(w));
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->ActiveWireView(), view);
    }

    CMainFrame *frame = nullptr;
};

TEST_F(WireCommandsTest, SnapAndOrthoSwitchesShowTheirStateOnMenusAndToolbar) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    // The profile's defaults: every snap on, ortho off.
    EXPECT_EQ(Check(33035), 1);
    EXPECT_EQ(Check(33036), 0);
    for (int id = 33037; id <= 33042; ++id)
        EXPECT_EQ(Check(id), 1) << id;
    // One snap off: both All commands are indeterminate.
    Choose(33039);
    EXPECT_EQ(view->m_snaps.on[2], 0);
    EXPECT_EQ(Check(33039), 0);
    EXPECT_EQ(Check(33035), 2);
    EXPECT_EQ(Check(33036), 2);
    EXPECT_FALSE(Item(33035)->isChecked());
    Choose(33036);
    EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Check(33035), 0);
    EXPECT_EQ(Check(33036), 1);
    EXPECT_TRUE(Item(33036)->isChecked());
    Choose(33041);
    EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{0, 0, 0, 0, 1, 0}));
    Choose(33035);
    EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    // Ortho from the menu and from F7 on the view; the toolbar button follows.
    EXPECT_EQ(Check(33044), 0);
    Choose(33044);
    EXPECT_EQ(view->m_ortho, 1);
    EXPECT_EQ(Check(33044), 1);
    QAction *button = nullptr;
    for (QAction *a : frame->MainToolBar()->actions())
        if (a->data().toInt() == 33044) button = a;
    if (button) {
        frame->UpdateCommandUINow();
        EXPECT_TRUE(button->isChecked());
    }
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F7);
    EXPECT_EQ(view->m_ortho, 0);
    EXPECT_EQ(Check(33044), 0);
}

// A nudge step of 0 would move nothing and a negative one would turn the
// arrow keys round: both keep the dialog open with a message naming the box.
TEST_F(WireCommandsTest, DragSettingsRefusesANudgeStepThatMovesNothingOrBackwards) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const double stepBefore = doc->GetNudgeStep();
    std::vector<bool> openAfter;
    QStringList told;
    Choose(33027, [&](QDialog *d) {
        auto *dlg = qobject_cast<CDragSettingsDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        for (const char *typed : {"0", "-1", "-0.1"}) {
            dlg->NudgeEdit()->setText(QLatin1String(typed));
            messages.clear();
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            openAfter.push_back(dlg->isVisible());
            told << MessageTexts().value(0);
        }
        dlg->reject();
    });
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true}));
    for (const QString &t : told)
        EXPECT_TRUE(t.startsWith(QLatin1String("Nudge: Please enter a number greater than 0")))
            << t.toStdString();
    EXPECT_DOUBLE_EQ(doc->GetNudgeStep(), stepBefore);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(WireCommandsTest, DragSettingsRefusesBadIncrementsAndKeepsWhatItIsGiven) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const double stepBefore = doc->GetNudgeStep();
    // Cancel changes nothing, and the dialog shows the view's values.
    QStringList shown;
    Choose(33027, [&](QDialog *d) {
        auto *dlg = qobject_cast<CDragSettingsDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        for (int k = 0; k < 6; ++k)
            shown << dlg->IncrementEdit(k)->text();
        shown << dlg->NudgeEdit()->text();
        dlg->SnapBox(0)->setChecked(false);
        dlg->reject();
    });
    EXPECT_EQ(shown, (QStringList{"0.0100", "0.0100", "0.0100", "0.0010", "0.0010", "0.0010", "0.1"}));
    EXPECT_EQ(view->m_snaps.on[0], 1);
    EXPECT_FALSE(doc->IsModified());

    // An increment of 0 or of text keeps the dialog open with its message;
    // a good one, Use As Default and OK apply.
    struct Typed {
        const char *text;
        const char *message;
    };
    const Typed bad[] = {{"0", "Please enter a number greater than 0"},
                         {"abc", "Please enter a number."},
                         {"-1", "Please enter a number greater than 0"}};
    std::vector<bool> openAfter;
    Choose(33027, [&](QDialog *d) {
        auto *dlg = qobject_cast<CDragSettingsDlg *>(d);
        for (const Typed &t : bad) {
            dlg->IncrementEdit(1)->setText(QLatin1String(t.text));
            messages.clear();
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            openAfter.push_back(dlg->isVisible());
            EXPECT_EQ(MessageTexts().value(0).left(int(std::strlen(t.message))), QLatin1String(t.message))
                << t.text;
        }
        dlg->IncrementEdit(1)->setText(QStringLiteral("0.05"));
        dlg->IncrementEdit(5)->setText(QStringLiteral("0.25"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("clearAll")), Qt::LeftButton);
        dlg->SnapBox(3)->setChecked(true);
        dlg->OrthoBox()->setChecked(true);
        dlg->PromptBox()->setChecked(false);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("useAsDefault")), Qt::LeftButton);
        openAfter.push_back(dlg->isVisible());
        dlg->NudgeEdit()->setText(QStringLiteral("0.25"));
        dlg->SnapBox(4)->setChecked(true);
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{0, 0, 0, 1, 1, 0}));
    EXPECT_DOUBLE_EQ(view->m_snaps.inc[1], 0.05);
    EXPECT_DOUBLE_EQ(view->m_snaps.inc[5], 0.25);
    EXPECT_EQ(view->m_ortho, 1);
    EXPECT_FALSE(app->m_settings.promptAfterDrag);
    EXPECT_DOUBLE_EQ(doc->GetNudgeStep(), 0.25);
    EXPECT_NE(stepBefore, 0.25);
    EXPECT_TRUE(doc->IsModified());
    // The defaults were written as the dialog stood at Use As Default: the
    // typed texts, yes/no, and no nudge step.
    app->Profile().sync();
    const QString ini = QString::fromLatin1(ReadAll(dir.filePath(QStringLiteral("vezrawin.ini"))));
    for (const char *line : {"YInc=0.05", "VInc=0.25", "XInc=0.0100", "X=no", "T=yes", "U=no",
                             "OrthoDrag=yes", "PromptAfterDrag=no"})
        EXPECT_TRUE(ini.contains(QLatin1String(line))) << line << "\n" << ini.toStdString();
    EXPECT_FALSE(ini.contains(QStringLiteral("Nudge")));
    // A view made afterwards starts from the new defaults.
    CWireView second;
    EXPECT_EQ(second.m_snaps.on, (std::array<int, 6>{0, 0, 0, 1, 0, 0}));
    EXPECT_DOUBLE_EQ(second.m_snaps.inc[1], 0.05);
    EXPECT_EQ(second.m_ortho, 1);
}

TEST_F(WireCommandsTest, ZoomToSelectionFitsTheBoxOrCentresAPoint) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    // Nothing selected: a beep and the camera stays.
    const Camera before = view->Cam();
    const int beeps = view->BeepCount();
    Choose(33128);
    EXPECT_EQ(view->BeepCount(), beeps + 1);
    EXPECT_EQ(view->Cam().radius, before.radius);
    // One point: the target moves onto it, the zoom stays.
    Select({"c"});
    Choose(33128);
    EXPECT_DOUBLE_EQ(view->Cam().target[0], 2);
    EXPECT_DOUBLE_EQ(view->Cam().target[1], 0.6);
    EXPECT_DOUBLE_EQ(view->Cam().radius, before.radius);
    // A curve: its box plus 15 % on each side fills the view; the box's
    // projected corners reach the picture's edge on one axis.
    ASSERT_TRUE(WaitDrawn(view));
    Select({"k"});
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F10);
    ASSERT_TRUE(WaitDrawn(view));
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(O("k"), &box));
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = 1.15 * box.min[i] - 0.15 * box.max[i];
        hi[i] = 1.15 * box.max[i] - 0.15 * box.min[i];
        EXPECT_NEAR(view->Cam().target[i], (lo[i] + hi[i]) / 2, 1e-9);
    }
    EXPECT_LT(view->Cam().radius, before.radius);
    // The widened box's farthest corner sits where the fit puts it (47 % of
    // the picture from the centre); the curve's own box stays well inside.
    view->ComputeMatrices();
    const QSize size = view->PictureSize();
    auto extent = [&](const double *l, const double *h) {
        double e = 0;
        for (int c = 0; c < 8; ++c) {
            const double p[3] = {(c & 1) ? h[0] : l[0], (c & 2) ? h[1] : l[1], (c & 4) ? h[2] : l[2]};
            double w[3];
            EXPECT_TRUE(view->Project(p, w));
            e = std::max({e, std::fabs(w[0] - size.width() / 2.0) / size.width(),
                          std::fabs(w[1] - size.height() / 2.0) / size.height()});
        }
        return e;
    };
    EXPECT_NEAR(extent(lo, hi), 0.47, 0.005);
    EXPECT_LT(extent(box.min, box.max), 0.42);
    // The zoom remembered the camera it left: F8 goes back to it.
    QTest::keyClick(view, Qt::Key_F8);
    EXPECT_DOUBLE_EQ(view->Cam().target[0], 2);
    EXPECT_DOUBLE_EQ(view->Cam().target[1], 0.6);
    EXPECT_DOUBLE_EQ(view->Cam().radius, before.radius);
}

TEST_F(WireCommandsTest, OrientationNameTagsMaskAndAutoOrientation) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Enabled(32961)) << "nothing selected, nothing shown";
    Select({"a"});
    EXPECT_FALSE(Enabled(32961)) << "a point has no orientation marks";
    Select({"k"});
    Choose(32961);
    EXPECT_EQ(view->m_orientationObject, O("k"));
    EXPECT_EQ(Check(32961), 1);
    // Again on the object that shows its marks: they go.
    Choose(32961);
    EXPECT_FALSE(view->OrientationShown());
    EXPECT_EQ(Check(32961), 0);

    const std::pair<int, int> tags[] = {{33164, 1}, {33165, 2}, {33167, 4}, {33195, 64}, {33207, 8}};
    for (const auto &[id, bit] : tags) {
        const int was = view->m_nameTags;
        Choose(id);
        EXPECT_EQ(view->m_nameTags, was ^ bit) << id;
        EXPECT_EQ(Check(id), 1) << id;
        Choose(id);
        EXPECT_EQ(view->m_nameTags, was) << id;
        EXPECT_EQ(Check(id), 0) << id;
    }

    // M without a 2-D mask beeps; with one it switches the mask.
    view->setFocus();
    int beeps = view->BeepCount();
    QTest::keyClick(view, Qt::Key_M);
    EXPECT_EQ(view->BeepCount(), beeps + 1);
    EXPECT_EQ(view->m_maskShown, 0);
    view->m_2DMask.x = {0, 1};
    view->m_2DMask.y = {0, 1};
    view->m_2DMask.pen = {0, 1};
    Choose(33224);
    EXPECT_EQ(view->m_maskShown, 1);
    EXPECT_EQ(view->BeepCount(), beeps + 1);

    // Auto Orientation: a radio mark on the application's mode.
    for (int mode : {1, 0, 2}) {
        Choose(33141 + mode);
        EXPECT_EQ(app->m_settings.orientationMarks, mode);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(Check(33141 + m), m == mode ? 1 : 0) << mode << m;
    }
}

// The view lets go of its orientation object when the object is deleted,
// and when an undo loads the model again; the picture is drawn without it.
TEST_F(WireCommandsTest, OrientationObjectGoesWithItsObject) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    Select({"k"});
    Choose(32961);
    ASSERT_EQ(view->m_orientationObject, O("k"));
    {
        // Deleted as one change, as Edit/Delete does.
        EditTransaction edit(*doc, QStringLiteral("Deleted CCurve k"));
        std::vector<kx_OBJ> doomed{O("k")};
        ASSERT_EQ(doc->Editor().DeleteObjects(doomed), 1);
        edit.TouchAll();
        edit.Commit();
    }
    EXPECT_FALSE(view->OrientationShown());
    EXPECT_EQ(Check(32961), 0);
    view->RedrawNow();
    doc->OnEditUndo();
    ASSERT_NE(O("k"), nullptr);
    EXPECT_FALSE(view->OrientationShown());
    ASSERT_TRUE(WaitDrawn(view));
    // Shown again on the curve of the reloaded model.
    Select({"k"});
    Choose(32961);
    EXPECT_EQ(view->m_orientationObject, O("k"));
}

TEST_F(WireCommandsTest, ProfilesAreOfferedForTheirSelectionsOnly) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    struct Case {
        std::vector<const char *> selection;
        std::vector<int> enabled;
    };
    const Case cases[] = {
        {{}, {}}, {{"k"}, {32959, 32990}}, {{"a"}, {}}, {{"k", "u"}, {33270}}, {{"a", "k"}, {}},
    };
    for (const Case &c : cases) {
        doc->ClearSelection();
        for (const char *n : c.selection)
            doc->AppendToSelection(O(n));
        frame->UpdateCommandUINow();
        for (int id : {32959, 32990, 33233, 33247, 33270})
            EXPECT_EQ(Enabled(id), std::count(c.enabled.begin(), c.enabled.end(), id) == 1)
                << id << " with " << c.selection.size() << " selected";
    }
    Select({"k"});
    Choose(32990);
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_TRUE(view->Frame()->BarShown());
    EXPECT_EQ(view->Frame()->Bar()->m_kind, 1);
    EXPECT_EQ(view->Frame()->Bar()->m_objects[0], O("k"));
}

TEST_F(WireCommandsTest, RelaxMovesTheControlPointOntoItsNeighboursCurveAsOneChange) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    Select({"a"});
    EXPECT_FALSE(Enabled(33131)) << "an end point is not relaxed";
    Select({"c", "k"});
    for (int id = 33131; id <= 33134; ++id)
        EXPECT_TRUE(Enabled(id)) << id;
    Select({"c"});
    EXPECT_TRUE(Enabled(33131)) << "the curve is found from the point";
    const int lines = HistoryLines();
    Choose(33131);
    const auto moved = At("c");
    EXPECT_NEAR(moved[0], 2, 1e-6);
    EXPECT_NEAR(moved[1], 0, 1e-6);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Relax control AbsPoint c which supports CCurve k"));
    EXPECT_EQ(doc->LastPicked(), O("c"));
    doc->OnEditUndo();
    const auto back = At("c");
    EXPECT_EQ(back, (std::vector<double>{2, 0.6, 0}));
}

// An XCurve names its fixed coordinate (its kind, 1 to 3; the kernel keeps
// no other) and is offered only that relaxation. Fixing Z on a curve that lies in
// a plane of constant Z is refused with its reason and changes nothing.
TEST_F(WireCommandsTest, RelaxOffersAnXCurvesOwnModeAndRefusesAFixedCoordinateInTheCurvesPlane) {
    QByteArray model = CommandsModel();
    model.replace("EndModel;", "XCurve x 11 1 8x4 / * 1 0 0 0 0 0 { a b c d e } ;\nEndModel;");
    CWireView *view = OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n"),
                                  QStringLiteral("relax.vz2"), model, {1000, 760}, &frame);
    ASSERT_NE(view, nullptr);
    kx_OBJ x = O("x");
    ASSERT_NE(x, nullptr);
    EXPECT_NE(kx_SetObjectInt(x, 2, 0), 0);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(kx_SetObjectInt(x, 2, k), 0);
        Select({"c", "x"});
        for (int mode = 0; mode <= 3; ++mode)
            EXPECT_EQ(Enabled(33131 + mode), mode == k) << "fixed " << k << ", mode " << mode;
    }
    Select({"c", "k"});
    const int lines = HistoryLines();
    messages.clear();
    Choose(33134);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Could not relax control point because fixed coordinate is in the "
                             "same plane as the curve."));
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(At("c"), (std::vector<double>{2, 0.6, 0}));
}

// Curves that cannot be evaluated: an IntPoint of one plane taken three
// times has no place, so the RelPoint r on it and the curves through either
// fail. kw has no length; h lies far beyond the most its neighbours' curve
// reaches in x.
QByteArray FailingCurvesModel() {
    QByteArray model = CommandsModel();
    model.replace("EndModel;",
                  "XPlane pl 1 1 / 9 ;\nIntPoint bad 12 1 / pl pl pl 0 0 0 ;\n"
                  "RelPoint r 12 1 / bad 0 0 0 ;\nCCurve kr 10 1 8x4 / * 3 { a b r d e } ;\n"
                  "AbsPoint f 12 1 / 2 1 0 ;\nCCurve kb 10 1 8x4 / * 3 { a b f bad e } ;\n"
                  "AbsPoint w0 12 1 / 5 5 0 ;\nAbsPoint w1 12 1 / 5 5 0 ;\nAbsPoint w2 12 1 / 5 5 0 ;\n"
                  "AbsPoint w3 12 1 / 5 5 0 ;\nAbsPoint w4 12 1 / 5 5 0 ;\n"
                  "CCurve kw 10 1 8x4 / * 3 { w0 w1 w2 w3 w4 } ;\n"
                  "AbsPoint h0 12 1 / 0 10 0 ;\nAbsPoint h1 12 1 / 1 11 0 ;\nAbsPoint h 12 1 / 5 12 0 ;\n"
                  "AbsPoint h3 12 1 / 1.3 13 0 ;\nAbsPoint h4 12 1 / 0 14.6 0 ;\n"
                  "CCurve kh 10 1 8x4 / * 3 { h0 h1 h h3 h4 } ;\n"
                  "EndModel;");
    return model;
}

// A relaxation that cannot go ahead says why, in one message, and changes
// nothing; a curve with a failing support is the model's trouble, no
// internal error.
TEST_F(WireCommandsTest, RelaxSaysWhyItCannotMoveThePoint) {
    CWireView *view = OpenFailing(QStringLiteral("relax.vz2"));
    ASSERT_NE(view, nullptr);
    const struct {
        const char *point, *curve;
        int id;
        const char *message;
    } cases[] = {
        {"r", "kr", 33131, "Could not relax control point because selected point could not be evaluated."},
        {"w2", "kw", 33131, "Could not relax control point because curve could not be evaluated."},
        {"f", "kb", 33131,
         "Could not relax control point because selected point is a bead or ring that "
         "could not be evaluated."},
        {"h", "kh", 33132,
         "Could not relax control point because a new position for the point could not be "
         "determined."},
    };
    for (const auto &c : cases) {
        BackTo(view);
        Select({c.point, c.curve});
        const int lines = HistoryLines();
        double before[3] = {NAN, NAN, NAN};
        const bool evaluates = kx_EvalPoint(O(c.point), before) != 0;
        messages.clear();
        Choose(c.id);
        ASSERT_EQ(messages.size(), 1u) << c.point;
        EXPECT_EQ(messages[0].text, QLatin1String(c.message)) << c.point;
        EXPECT_EQ(HistoryLines(), lines) << c.point;
        if (evaluates)
            EXPECT_EQ(At(c.point), (std::vector<double>{before[0], before[1], before[2]})) << c.point;
    }
}

TEST_F(WireCommandsTest, RelabelCommandsReportRecordAndLeaveFailuresUnchanged) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    Select({"u"});
    EXPECT_TRUE(Enabled(33219));
    EXPECT_FALSE(Enabled(33218));
    int lines = HistoryLines();
    Choose(33219);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("CCurve u has been relabeled in proportion to arc length."));
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(frame->StatusMessage(),
              QStringLiteral("CCurve u has been relabeled in proportion to arc length."));
    kx_OBJ rl = nullptr;
    kx_GetObjectRelabel(O("u"), &rl);
    EXPECT_NE(rl, kx_DEFAULTOBJECT);
    // Equal steps of t now cover nearly equal lengths.
    std::vector<double> ts, out(11 * 3);
    for (int i = 0; i <= 10; ++i)
        ts.push_back(i / 10.0);
    ASSERT_TRUE(kx_EvalCurve(O("u"), ts.data(), 11, 0, 0, out.data()));
    std::vector<double> steps;
    for (int i = 1; i <= 10; ++i)
        steps.push_back(std::hypot(out[size_t(3 * i)] - out[size_t(3 * i - 3)],
                                   out[size_t(3 * i + 1)] - out[size_t(3 * i - 2)]));
    const auto [mn, mx] = std::minmax_element(steps.begin(), steps.end());
    EXPECT_LT(*mx / *mn, 1.15);
    EXPECT_EQ(doc->LastPicked(), O("u"));
    // One undo image: Undo gives the curve back without its relabel, Redo
    // brings the relabel back.
    doc->OnEditUndo();
    kx_GetObjectRelabel(O("u"), &rl);
    EXPECT_EQ(rl, kx_DEFAULTOBJECT);
    doc->OnEditRedo();
    kx_GetObjectRelabel(O("u"), &rl);
    EXPECT_NE(rl, kx_DEFAULTOBJECT);

    // A curve of no length: the message, no history line, no relabel.
    Select({"z"});
    lines = HistoryLines();
    messages.clear();
    Choose(33219);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].text,
        QStringLiteral("Arc-Length Relabel\nCurve has zero-velocity points.\nRelabeling failed; no change."));
    EXPECT_EQ(HistoryLines(), lines);
    kx_GetObjectRelabel(O("z"), &rl);
    EXPECT_EQ(rl, kx_DEFAULTOBJECT);

    // Similar Label: the dialog starts with the first selected curve as the
    // source; Reverse Order relabels the first like the second.
    Select({"k", "u"});
    ASSERT_TRUE(Enabled(33218));
    QStringList texts;
    Choose(33218, [&](QDialog *d) {
        auto *dlg = qobject_cast<CSimLabelDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        texts << dlg->SourceEdit()->text() << dlg->DestinationEdit()->text();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("reverseOrder")), Qt::LeftButton);
        texts << dlg->SourceEdit()->text() << dlg->DestinationEdit()->text();
        dlg->accept();
    });
    EXPECT_EQ(texts, (QStringList{"CCurve k", "CCurve u", "CCurve u", "CCurve k"}));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("CCurve k has been relabeled similar to CCurve u."));
    kx_GetObjectRelabel(O("k"), &rl);
    EXPECT_NE(rl, kx_DEFAULTOBJECT);
    // Cancel does nothing.
    lines = HistoryLines();
    Choose(33218, [](QDialog *d) { d->reject(); });
    EXPECT_EQ(HistoryLines(), lines);
    // A destination of no length: the Similar Label message, and nothing
    // changed or recorded.
    Select({"k", "z"});
    messages.clear();
    Choose(33218, [](QDialog *d) { d->accept(); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].text,
        QStringLiteral("Similar Label\nZero velocity on destination curve.\nRelabeling failed; no change."));
    EXPECT_EQ(HistoryLines(), lines);
    kx_GetObjectRelabel(O("z"), &rl);
    EXPECT_EQ(rl, kx_DEFAULTOBJECT);
}

// Similar Label with a curve that cannot be evaluated, as source or as
// destination: the reason, and neither curve relabeled nor recorded.
TEST_F(WireCommandsTest, SimilarLabelNamesTheCurveThatFailed) {
    CWireView *view = OpenFailing(QStringLiteral("labels.vz2"));
    ASSERT_NE(view, nullptr);
    const struct {
        const char *source, *destination, *reason;
    } cases[] = {
        {"kb", "u", "Source curve evaluation failed."},
        {"u", "kb", "Destination curve evaluation failed."},
    };
    for (const auto &c : cases) {
        BackTo(view);
        Select({c.source, c.destination});
        ASSERT_TRUE(Enabled(33218)) << c.reason;
        const int lines = HistoryLines();
        messages.clear();
        Choose(33218, [](QDialog *d) { d->accept(); });
        ASSERT_EQ(messages.size(), 1u) << c.reason;
        EXPECT_EQ(messages[0].text, QStringLiteral("Similar Label\n") + QLatin1String(c.reason) +
                                        QStringLiteral("\nRelabeling failed; no change."));
        EXPECT_EQ(HistoryLines(), lines) << c.reason;
        for (const char *name : {c.source, c.destination}) {
            kx_OBJ rl = nullptr;
            kx_GetObjectRelabel(O(name), &rl);
            EXPECT_EQ(rl, kx_DEFAULTOBJECT) << name;
        }
    }
}

// Auto Curve and BCurve Fit chosen with the wireframe view active: their
// dialogs open with their defaults and OK makes the curve, one change each.
TEST_F(WireCommandsTest, AutoCurveAndBCurveFitFromTheView) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    Select({"a", "e"});
    EXPECT_TRUE(Enabled(33137));
    EXPECT_FALSE(Enabled(33139));
    int lines = HistoryLines();
    QString name;
    Choose(33137, [&](QDialog *d) {
        auto *dlg = qobject_cast<CAutoCurveDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        name = dlg->Name()->text();
        EXPECT_EQ(dlg->Count()->text(), QStringLiteral("4"));
        EXPECT_EQ(dlg->Type()->text(), QStringLiteral("3"));
        EXPECT_TRUE(dlg->Kind(0)->isChecked());
        dlg->accept();
    });
    ASSERT_FALSE(name.isEmpty());
    kx_OBJ made = O(name.toLatin1().constData());
    ASSERT_NE(made, nullptr) << name.toStdString();
    EXPECT_EQ(kx_GetObjectType(made), KX_TYPE_BCURVE);
    EXPECT_EQ(HistoryLines(), lines + 1);
    double p[3];
    ASSERT_TRUE(kx_CurvePt(made, 0.5, p));
    EXPECT_NEAR(p[0], 2, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9);

    Select({"k"});
    EXPECT_FALSE(Enabled(33137));
    ASSERT_TRUE(Enabled(33139));
    lines = HistoryLines();
    name.clear();
    Choose(33139, [&](QDialog *d) {
        auto *dlg = qobject_cast<CBCurveFitDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        name = dlg->Name()->text();
        EXPECT_EQ(dlg->Count()->text(), QStringLiteral("6"));
        EXPECT_EQ(dlg->Type()->text(), QStringLiteral("3"));
        dlg->accept();
    });
    ASSERT_FALSE(name.isEmpty());
    made = O(name.toLatin1().constData());
    ASSERT_NE(made, nullptr) << name.toStdString();
    EXPECT_EQ(kx_GetObjectType(made), KX_TYPE_BCURVE);
    EXPECT_EQ(HistoryLines(), lines + 1);
    // The fit starts and ends where k does.
    for (double t : {0.0, 1.0}) {
        double q[3], r[3];
        ASSERT_TRUE(kx_CurvePt(made, t, q));
        ASSERT_TRUE(kx_CurvePt(O("k"), t, r));
        EXPECT_NEAR(std::hypot(q[0] - r[0], q[1] - r[1], q[2] - r[2]), 0, 1e-6) << t;
    }
}

// The right button's release ends the camera's turn: the mouse moving
// afterwards turns nothing, and a left click picks again where during the
// turn it only beeped.
TEST_F(WireCommandsTest, RightButtonReleaseEndsTheCameraTurn) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    doc->ClearSelection();
    double pc[3];
    ASSERT_TRUE(kx_EvalPoint(O("c"), pc));
    double w[3];
    ASSERT_TRUE(view->Project(pc, w));
    const double s = view->devicePixelRatioF();
    const QPoint at = QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    const QPoint mid(view->width() / 2, view->height() / 2);
    auto move = [view](QPoint to, Qt::MouseButtons held) {
        QMouseEvent e(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, held, {});
        QCoreApplication::sendEvent(view, &e);
    };
    const Camera cam = view->Cam();
    QTest::mousePress(view, Qt::RightButton, {}, mid);
    move(mid + QPoint(20, 0), Qt::RightButton);
    EXPECT_NE(view->Cam().lon, cam.lon) << "the right drag turns the camera";
    int beeps = view->BeepCount();
    QTest::mousePress(view, Qt::LeftButton, {}, mid + QPoint(20, 0));
    EXPECT_EQ(view->BeepCount(), beeps + 1) << "no pick while the camera turns";
    QTest::mouseRelease(view, Qt::RightButton, {}, mid + QPoint(20, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, mid + QPoint(20, 0));
    const Camera turned = view->Cam();
    move(mid + QPoint(60, 30), Qt::NoButton);
    EXPECT_EQ(view->Cam().lon, turned.lon);
    EXPECT_EQ(view->Cam().lat, turned.lat);
    // Back to where it was, then a click on c picks it.
    view->Cam() = cam;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    beeps = view->BeepCount();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->BeepCount(), beeps);
    EXPECT_EQ(doc->LastPicked(), O("c"));
}

TEST_F(WireCommandsTest, EscapeWithBoxSelectClearsTheSelectionAndForceRedrawKeepsANudge) {
    CWireView *view =
        Open(QStringLiteral("[Settings]\nPromptAfterDrag=no\nACADSelect=yes\n[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(view, nullptr);
    Select({"a", "k"});
    // A click on empty space opens a two-click box; Esc closes it and keeps
    // the selection; Esc once more clears the selection.
    view->setFocus();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(QWidget::mouseGrabber(), view) << "the box is open";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(doc->Selection().size(), 2u);
    Choose(33129);
    EXPECT_TRUE(doc->Selection().empty());
    // A nudge through the frame's command, then Force Redraw: the nudge is
    // kept as one change.
    Select({"b"});
    const int lines = HistoryLines();
    const auto start = At("b");
    frame->RunMenuCommand(33121);
    frame->RunMenuCommand(33121);
    EXPECT_NE(view->NudgedObject(), nullptr);
    Choose(32999);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    const auto end = At("b");
    EXPECT_NEAR(std::hypot(end[0] - start[0], end[1] - start[1], end[2] - start[2]), 0.2, 0.01)
        << "two steps of 0.1 up the screen";
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{1, 1, 1, 1, 1, 1})) << "snaps back after the nudge";
}

// Nudges through the frame's commands: Esc after three of them gives back
// the start exactly, a nudge smaller than the model's tolerance ends without
// a change, and the depth commands move a point towards the eye.
TEST_F(WireCommandsTest, NudgesEndKeptRestoredOrBelowTheTolerance) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    Select({"b"});
    const int lines = HistoryLines();
    const auto start = At("b");
    for (int id : {33126, 33126, 33121})
        frame->RunMenuCommand(id);
    EXPECT_NE(At("b"), start);
    Choose(33129);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_EQ(At("b"), start);
    EXPECT_EQ(HistoryLines(), lines);
    // A tenth of a step far below the model's places: nothing is kept.
    doc->SetNudgeStep(1e-9);
    frame->RunMenuCommand(33123);
    EXPECT_NE(view->NudgedObject(), nullptr);
    view->EndDrag(1);
    EXPECT_EQ(At("b"), start);
    EXPECT_EQ(HistoryLines(), lines);
    // Towards the eye and back away: the camera's direction, by the step.
    doc->SetNudgeStep(0.5);
    frame->RunMenuCommand(33220);
    const auto near = At("b");
    double eye[3];
    kx_Polar2Cartesian(view->Cam().lat, view->Cam().lon, 0.5, eye);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(near[size_t(k)] - start[size_t(k)], eye[k], 1e-9) << k;
    frame->RunMenuCommand(33222);
    view->EndDrag(1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(At("b")[size_t(k)], start[size_t(k)], 1e-12);
    EXPECT_EQ(HistoryLines(), lines) << "back where it started: no change";
    // A curve is not nudged: a beep.
    Select({"k"});
    const int beeps = view->BeepCount();
    frame->RunMenuCommand(33121);
    EXPECT_EQ(view->BeepCount(), beeps + 1);
    EXPECT_EQ(view->NudgedObject(), nullptr);
}

// Picks answered from the kept screen forms, and the selection pass over
// the objects near the cursor that answers them while the forms are not
// ready, find exactly the objects the selection pass finds with every
// object drawn in full: clicks over a sweep of the example hull's view and
// windows of several sizes (some reaching past the view's edges) with the
// ring test of a window drawn to the right, in perspective and orthographic
// cameras, with and without symmetry images, and closed in on one point.
TEST_F(WireCommandsTest, PickCullsKeepEveryHit) {
    StartApp(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("workboat.vz2"));
    ASSERT_TRUE(WriteAll(path, ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"))));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    // The three ways: 0 the forms, 1 the pass near the cursor, 2 the
    // reference.
    auto pick = [&](int way, QPointF at, double w, double h, HandleList &hits) {
        view->m_pickFromForms = way == 0;
        view->m_pickCulls = way != 2;
        if (way == 0) {
            EXPECT_TRUE(view->PickFormsReady());
        }
        const int n = view->PickObjects(at, w, h, 100000, hits);
        view->m_pickFromForms = view->m_pickCulls = true;
        return n;
    };
    auto ring = [&](int way, HandleList list, QPointF c, double w, double h) {
        view->m_pickFromForms = way == 0;
        view->m_pickCulls = way != 2;
        view->RemoveObjectsCrossingRing(list, c.x(), c.y(), w, h);
        view->m_pickFromForms = view->m_pickCulls = true;
        return list;
    };
    int compared = 0, withHits = 0, windows = 0, ringRemoved = 0;
    for (int setup = 0; setup < 4; ++setup) {
        view->Cam().lat = setup == 1 ? 0 : 30;
        view->Cam().lon = setup == 1 ? 90 : 25;
        view->Cam().ortho = setup == 1 ? 1 : 0;
        view->m_symmetryImages = setup >= 2 ? 1 : 0;
        view->ZoomAllModel();
        if (setup == 3) {
            // Close in near one station point (off the view's centre, where
            // the quarter windows meet): most curves reach far past the
            // view, their segments drawn in thousands of steps.
            double p[3];
            ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "s2p2"), p));
            const double lo[3] = {p[0] - 0.23, p[1] - 0.25, p[2] - 0.27},
                         hi[3] = {p[0] + 0.3, p[1] + 0.3, p[2] + 0.3};
            view->ZoomToBox(lo, hi);
        }
        view->RestartDrawing();
        ASSERT_TRUE(WaitDrawn(view));
        ASSERT_TRUE(view->CapturePickForms());
        // At points and at the middles of curves, and a few pixels off them
        // (where a cull that is not conservative would lose a hit).
        std::vector<QPointF> places;
        int k = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
            const int cls = kx_GetTypeClass(kx_GetObjectType(o));
            double p[3], w[3];
            if (cls == KX_CLASS_POINT && kx_EvalPoint(o, p)) {
            } else if (int n = 0; cls == KX_CLASS_CURVE && kx_GetCurveTable(o, &n) && n > 1) {
                const s_Array *t = kx_GetCurveTable(o, &n);
                for (int c = 0; c < 3; ++c)
                    p[c] = kx::A3(t, n / 2, 0, c + 1);
            } else {
                continue;
            }
            if ((setup < 3 && ++k % 3 != 0) || !view->Project(p, w)) continue;
            const double sc = view->devicePixelRatioF();
            const QPointF at(w[0] / sc, (view->PictureSize().height() - w[1]) / sc);
            if (!QRectF(view->rect()).contains(at)) continue;
            for (const QPointF d : {QPointF(0, 0), QPointF(4, -3), QPointF(-5, 5)})
                places.push_back(at + d);
        }
        for (const QPointF &at : places) {
            HandleList hits[3];
            int n[3];
            for (int way = 0; way < 3; ++way)
                n[way] = pick(way, at, 7, 7, hits[way]);
            for (int way = 0; way < 2; ++way) {
                ASSERT_EQ(n[way], n[2]) << setup << " way " << way << " at " << at.x() << "," << at.y();
                ASSERT_EQ(hits[way], hits[2]) << setup << " way " << way << " at " << at.x() << "," << at.y();
            }
            ++compared;
            withHits += n[2] > 0;
        }
        // Windows: the whole view, quarters, thin bands across the hull,
        // and windows whose ring reaches past the view's edges.
        const double W = view->width(), H = view->height();
        const std::vector<QRectF> rects = {{4, 4, W - 8, H - 8},
                                           {0, 0, W / 2, H / 2},
                                           {W / 2, H / 2, W / 2, H / 2},
                                           {W * 0.3, H * 0.2, W * 0.4, H * 0.6},
                                           {0, H * 0.45, W, 12},
                                           {W * 0.48, 0, 10, H},
                                           {W * 0.1, H * 0.6, W * 0.3, H * 0.35},
                                           {W * 0.55, H * 0.05, W * 0.2, H * 0.3}};
        for (const QRectF &r : rects) {
            const QPointF c = r.center();
            HandleList hits[3];
            int n[3];
            for (int way = 0; way < 3; ++way)
                n[way] = pick(way, c, r.width(), r.height(), hits[way]);
            for (int way = 0; way < 2; ++way) {
                ASSERT_EQ(n[way], n[2]) << setup << " way " << way << " window " << windows;
                ASSERT_EQ(hits[way], hits[2]) << setup << " way " << way << " window " << windows;
            }
            const HandleList kept = ring(2, hits[2], c, r.width(), r.height());
            for (int way = 0; way < 2; ++way)
                ASSERT_EQ(ring(way, hits[2], c, r.width(), r.height()), kept)
                    << setup << " way " << way << " ring of window " << windows;
            ringRemoved += int(hits[2].size() - kept.size());
            ++windows;
        }
    }
    EXPECT_GT(withHits, compared / 3) << "most places are on objects";
    EXPECT_GT(ringRemoved, 0) << "some rings take objects away";
    std::printf("picks compared %d, with hits %d; windows %d, taken away by rings %d\n", compared, withHits,
                windows, ringRemoved);
}

// The kept forms follow the model and the camera: a point moved through
// the document's change notice is found at its new place and not at its
// old one once the forms are captured again in idle time, and a turn of the
// camera lets the forms go.
TEST_F(WireCommandsTest, PickFormsFollowChanges) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->CapturePickForms());
    kx_OBJ c = O("c");
    auto screen = [&] {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(c, p));
        EXPECT_TRUE(view->Project(p, w));
        const double sc = view->devicePixelRatioF();
        return QPointF(w[0] / sc, (view->PictureSize().height() - w[1]) / sc);
    };
    auto hit = [&](QPointF at) {
        HandleList hits;
        view->PickObjects(at, 7, 7, 1000, hits);
        return std::find(hits.begin(), hits.end(), c) != hits.end();
    };
    const QPointF before = screen();
    EXPECT_TRUE(hit(before));
    ASSERT_EQ(kx_SetObjectReal(c, 1, -1.5), 0);
    kx_InvalidateObjectAndDependencies(c);
    doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_FALSE(view->PickFormsReady());
    // Captured again in idle time, with no pick asking for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->PickFormsReady(); }, 120000));
    const QPointF after = screen();
    ASSERT_GT(QLineF(before, after).length(), 20.0);
    EXPECT_TRUE(hit(after));
    EXPECT_FALSE(hit(before));
    // The camera turned: the forms are no longer current, with no notice.
    view->Cam().lon += 40;
    EXPECT_FALSE(view->PickFormsReady());
    ASSERT_TRUE(view->CapturePickForms());
    EXPECT_TRUE(view->PickFormsReady());
}

// The geometry of the forms against a closed rectangle [0, 10] x [0, 5].
TEST(ScreenFormsTest, PrimitivesMeetARectangle) {
    const ScreenForms::Rect r{0, 0, 10, 5};
    struct Segment {
        double x0, y0, x1, y1;
        bool meets;
    } segments[] = {
        {-5, 2, 15, 2, true},     // across, both ends outside
        {2, 1, 3, 2, true},       // wholly inside
        {-1, -1, -2, 7, false},   // beside, crossing the rectangle's rows
        {-1, 4, 1, 6, true},      // through the corner's neighbourhood
        {-1, 5.5, 1, 7.5, false}, // past the corner
        {10, 7, 10, 5, true},     // touching the top right corner
        {11, -1, 11, 9, false},   // vertical, outside
        {5, 5, 5, 5, true},       // a dot on the border
        {12, 2, 20, 2, false},    // along a row, beyond
    };
    for (const Segment &s : segments)
        EXPECT_EQ(SegmentMeetsRect(s.x0, s.y0, s.x1, s.y1, r), s.meets)
            << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
    const double around[] = {-5, -5, 20, -5, 20, 20, -5, 20}; // contains the rectangle
    const double inside[] = {1, 1, 2, 1, 2, 2};
    const double apart[] = {11, 0, 15, 0, 15, 5};
    const double notch[] = {-5, -5, -1, 20, 20, 20}; // corner cut off, edges clear of it
    EXPECT_TRUE(PolygonMeetsRect(around, 4, r));
    EXPECT_TRUE(PolygonMeetsRect(inside, 3, r));
    EXPECT_FALSE(PolygonMeetsRect(apart, 3, r));
    EXPECT_TRUE(PolygonMeetsRect(notch, 3, r));
    // Objects: the query finds those whose forms meet, in order; an object
    // whose box meets the rectangle but whose segment passes it by does not.
    ScreenForms f;
    f.BeginObject();
    f.AddPoint(3, 3);
    f.BeginObject();
    f.AddSegment(-10, 20, 20, -10); // the diagonal x + y = 10 passes (10, 0) and (5, 5)
    f.BeginObject();
    f.AddSegment(-1, 17, 17, -1); // x + y = 16: passes the rectangle by
    f.BeginObject();              // nothing drawn
    f.BeginObject();
    f.AddPolygon(around, 4);
    std::vector<int> found;
    f.Query(r, found);
    EXPECT_EQ(found, (std::vector<int>{0, 1, 4}));
    f.Query({100, 100, 200, 200}, found);
    EXPECT_TRUE(found.empty());
    f.Query({2.5, 2.5, 3.5, 3.5}, found);
    EXPECT_EQ(found, (std::vector<int>{0, 4}));
}

} // namespace
