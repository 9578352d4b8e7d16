// What the program holds while objects come and go, met as a user meets it
// on a real display (run under Xvfb): Undo and Redo wait while an edit waits
// for its supports, the keys of the Edit menu, a reload that keeps the
// temporary and weight-schedule objects, deletion that lets go of them,
// the warning after creating a suspicious object, the support-pick window's
// label, the enabling of Edit/Last, the numbers of the report windows, and
// an automation client's objects and calls met by the user's changes.
#include "app/main_frame.h"
#include "app/model_params_menu.h"
#include "app/program_hosts.h"
#include "app/toolbars.h"
#include "automation/auto_objects.h"
#include "automation/kx_objects.h"
#include <QDBusObjectPath>
#include "commands/command_table.h"
#include "dialogs/analysis_dlgs.h"
#include "dialogs/real_table_dlg.h"
#include "dialogs/select_dlgs.h"
#include "document/analysis_reports.h"
#include "document/object_edit.h"
#include "document/object_reals.h"
#include "document/selection_filter.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "views/profile_bar.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const char *const kShots = "/tmp/vesmar_shots";

// Points a to f, the smooth curve k through a to d, the line m from e to f,
// and two polylines p and q with a corner each; the curves carry a unit
// weight.
QByteArray TwoCurves() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\nAbsPoint e 12 1 / 0 5 2 ;\nAbsPoint f 12 1 / -10 8 2 ;\n"
           "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\nBCurve m 10 1 8x2 / * 1\n    { e f } ;\n"
           "BCurve p 10 1 8x2 / * 1\n    { a b c } ;\nBCurve q 10 1 8x2 / * 1\n    { d e f } ;\nEndModel;\n";
}

// Keys typed while Ctrl is held down, as a user holds it: Ctrl goes down
// once and comes up only when told.
void CtrlDown(QWidget *w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(w, &e);
}
void CtrlUp(QWidget *w) {
    QKeyEvent e(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}
void WithCtrl(QWidget *w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

class EditStatesTest : public CorviewFixture {
protected:
    void Start(const QString &ini = QStringLiteral("[Display]\nWireframeAxes=no\n"),
               const QByteArray &model = TwoCurves()) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        const QString path = Path(QStringLiteral("curves.vz2"));
        ASSERT_TRUE(WriteAll(path, model));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        view = frame->ActiveWireView();
        ASSERT_NE(view, nullptr);
        Settle();
    }
    // Waits for the views to finish drawing.
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
            << "after 120 s the picture was still not complete or idle work was left";
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    QAction *Item(const QString &path) const { return MenuItem(frame->menuBar(), path); }
    // The item's state as the user sees it with its menu open.
    bool Enabled(const QString &path) const {
        QAction *a = Item(path);
        EXPECT_NE(a, nullptr) << path.toStdString();
        return a && a->isEnabled();
    }
    // Chooses a menu item; the dialog it opens is handled by inDialog.
    void Choose(const QString &path, std::function<void(QDialog *)> inDialog = {}) {
        QAction *a = Item(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        if (inDialog)
            QTimer::singleShot(0, [inDialog] {
                auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                inDialog(dlg);
            });
        a->trigger();
        QCoreApplication::processEvents();
    }
    static void ClickOk(QDialog *dlg) {
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Edit/Attributes of k, then Edit Attribute on its control points: the
    // dialog closes and the edit waits for supports.
    void WaitForPick() {
        doc->Selection() = HandleList{Obj("k")};
        Choose(QStringLiteral("Edit/Objects/Attributes"), [](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Control points")))
                    list->setCurrentRow(i);
            QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        });
    }
    // Keys typed into the wireframe view, as the user types them.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        view->setFocus();
        QTest::keyClick(view, key, mods);
        QCoreApplication::processEvents();
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    CWireView *view = nullptr;
};

} // namespace

// Undo and Redo reload the model, which would pull the objects from under
// an edit that waits for its supports: both are disabled, and their keys do
// nothing, until the pick ends. Alt+Backspace undoes as Ctrl+Z does.
TEST_F(EditStatesTest, UndoAndRedoWaitWhileAnEditWaitsForSupports) {
    Start();
    // One change to undo: k hidden.
    doc->Selection() = HandleList{Obj("k")};
    Choose(QStringLiteral("Edit/Hide/Selection Set"));
    ASSERT_LT(kx_GetObjectVis(Obj("k")), 0);
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo")));

    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    CSupPickDlg *pick = frame->findChild<CSupPickDlg *>();
    ASSERT_NE(pick, nullptr);
    // The pick window names the field it fills.
    auto *label = pick->findChild<QLabel *>(QStringLiteral("PickLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(pick));
    EXPECT_EQ(label->text(), QStringLiteral("Control points"));
    Shoot(frame, "pending_pick.png");
    Shoot(pick, "pending_pick_window.png");
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    // Editing the model's text would replace the model just the same.
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Model File")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 1);
    EXPECT_LT(kx_GetObjectVis(Obj("k")), 0) << "the model was reloaded under the pending edit";
    // The command language's Edit/Undo waits too.
    doc->OnEditUndo();
    EXPECT_LT(kx_GetObjectVis(Obj("k")), 0);

    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), ClickOk);
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Model File")));
    Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_GT(kx_GetObjectVis(Obj("k")), 0);
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Redo")));
    // A pending edit also holds Redo back.
    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_GT(kx_GetObjectVis(Obj("k")), 0);
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), ClickOk);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_LT(kx_GetObjectVis(Obj("k")), 0);
}

// An undo reloads the model and every handle changes: the selection, the
// temporary objects, the weight-schedule objects and the remembered
// supports follow their objects by name into the reloaded model.
TEST_F(EditStatesTest, UndoCarriesTemporaryAndScheduleObjectsOver) {
    Start();
    doc->Selection() = HandleList{Obj("k"), Obj("m")};
    SetWeightScheduleObjects(doc);
    ASSERT_EQ(WeightScheduleObjects(doc), (std::vector<kx_OBJ>{Obj("k"), Obj("m")}));
    doc->Selection() = HandleList{Obj("k")};
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("TempCopy"), true), 0);
    ASSERT_EQ(doc->TempObjects().size(), 1u);
    const QByteArray temp = kx_GetObjectName(doc->TempObjects()[0]);
    doc->Editor().SetLastPlaneSupport(Obj("a"));

    doc->Selection() = HandleList{Obj("m")};
    Choose(QStringLiteral("Edit/Hide/Selection Set"));
    // The selection comes back as clicks would make it: with curves
    // filtered out, only the point stays selected.
    doc->Selection() = HandleList{Obj("m"), Obj("a")};
    doc->OnToggleFilter(FILTER_CURVES);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_GT(kx_GetObjectVis(Obj("m")), 0) << "not undone";
    EXPECT_EQ(doc->Selection(), HandleList{Obj("a")});
    doc->OnToggleFilter(FILTER_CURVES);
    EXPECT_EQ(WeightScheduleObjects(doc), (std::vector<kx_OBJ>{Obj("k"), Obj("m")}));
    ASSERT_EQ(doc->TempObjects().size(), 1u);
    EXPECT_EQ(doc->TempObjects()[0], kx_GetObjectFromName(doc->Model(), temp.constData()));
    EXPECT_NE(doc->TempObjects()[0], nullptr);
    EXPECT_EQ(doc->Editor().LastPlaneSupport(), Obj("a"));
    // The dialog counts the stored objects of this model.
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CWtScheduleDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = dlg->m_radio[0]->text();
        dlg->reject();
    });
    frame->RunMenuCommand(32938);
    EXPECT_EQ(shown, QStringLiteral("Selected objects (2)"));
}

// Deleting objects lets go of them everywhere the program holds them: the
// weight schedule no longer counts or passes them, and closing the model
// does not destroy a temporary object that is already gone.
TEST_F(EditStatesTest, DeletedObjectsLeaveTheScheduleAndTheTemporaryObjects) {
    Start(QStringLiteral("[Display]\nWireframeAxes=no\n[Settings]\nConfirmSingleDelete=no\n"
                         "ConfirmMultipleDelete=no\n"));
    doc->Selection() = HandleList{Obj("k"), Obj("m")};
    QString stored;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CWtScheduleDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->m_radio[0]->setChecked(true);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("storeSelection")), Qt::LeftButton);
        stored = dlg->m_radio[0]->text();
        ClickOk(dlg);
    });
    frame->RunMenuCommand(32938);
    EXPECT_EQ(stored, QStringLiteral("Selected objects (2)"));
    ASSERT_EQ(WeightScheduleObjects(doc).size(), 2u);
    // The report's view follows the model while it is open; closed, the
    // command asks for its options again below.
    QMdiSubWindow *report = frame->MdiArea()->activeSubWindow();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->windowTitle().contains(QStringLiteral("Weight Schedule")))
        << report->windowTitle().toStdString();
    report->close();
    QApplication::processEvents();

    // A temporary copy of k, then k, m and the copy deleted with the Del key.
    doc->Selection() = HandleList{Obj("k")};
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("TempCopy"), true), 0);
    ASSERT_EQ(doc->TempObjects().size(), 1u);
    kx_OBJ temp = doc->TempObjects()[0];
    doc->Selection() = HandleList{temp, Obj("k"), Obj("m")};
    Key(Qt::Key_Delete);
    ASSERT_EQ(Obj("k"), nullptr);
    ASSERT_EQ(Obj("m"), nullptr);
    EXPECT_TRUE(WeightScheduleObjects(doc).empty());
    EXPECT_EQ(doc->TempObjects(), HandleList{nullptr});

    QString shown;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CWtScheduleDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = dlg->m_radio[0]->text();
        dlg->m_radio[0]->setChecked(true);
        ClickOk(dlg);
    });
    frame->RunMenuCommand(32938);
    EXPECT_EQ(shown, QStringLiteral("Selected objects (0)"));
    // Closing the model destroys nothing twice.
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("File.Close"), true), 0);
    EXPECT_TRUE(app->Documents().empty());
}

// Creating a surface the kernel finds suspicious (a degree-1 breakline
// from the corners of its polylines) names the trouble at once in a
// WARNING box; a smooth one says nothing.
TEST_F(EditStatesTest, CreatingASuspiciousObjectWarnsAtOnce) {
    Start();
    doc->Selection() = HandleList{Obj("k"), Obj("m")};
    messages.clear();
    Choose(QStringLiteral("Create/Surface/RuledSurf"), ClickOk);
    kx_OBJ smooth = doc->LastEdited();
    ASSERT_NE(smooth, nullptr);
    ASSERT_EQ(kx_GetObjectType(smooth), KX_TYPE_RULEDSURF);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();

    doc->Selection() = HandleList{Obj("p"), Obj("q")};
    Choose(QStringLiteral("Create/Surface/RuledSurf"), ClickOk);
    kx_OBJ made = doc->LastEdited();
    ASSERT_NE(made, smooth);
    ASSERT_EQ(messages.size(), 1u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("WARNING\nRuledSurf ") +
                                            QString::fromLatin1(kx_GetObjectName(made)) +
                                            QStringLiteral(" has 1 degree-1 u=constant breakline")))
        << messages[0].text.toStdString();
}

TEST_F(EditStatesTest, EditLastWaitsForAnEditedObject) {
    Start(QStringLiteral("[Display]\nWireframeAxes=no\n[Settings]\nConfirmSingleDelete=no\n"));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Objects/Last")));
    doc->Selection() = HandleList{Obj("a")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), ClickOk);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Objects/Last"))) << "OK without a change edits nothing";
    Choose(QStringLiteral("Create/Point/3-D Point/AbsPoint"), ClickOk);
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Objects/Last")));
    // Deleting it leaves nothing to edit again.
    doc->Selection() = HandleList{doc->LastEdited()};
    Key(Qt::Key_Delete);
    EXPECT_EQ(doc->LastEdited(), nullptr);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Objects/Last")));
    // An empty selection has no attributes to edit and nothing to delete.
    doc->Selection().clear();
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Objects/Attributes")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Objects/Delete Selection Set")));
}

// Edit/Transform/Rotate/Line is offered only while the last object of the
// selection is a Line: a point picked after the line takes it away, and the
// line picked again brings it back.
TEST_F(EditStatesTest, RotateAboutALineFollowsTheLastSelectedObject) {
    Start(QStringLiteral("[Display]\nWireframeAxes=no\n"),
          "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
          "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
          "Line ln 1 1 10x1 / * a b ;\nBCurve k 10 1 8x2 / * 1\n    { b c } ;\nEndModel;\n");
    const QString rotate = QStringLiteral("Edit/Transform/Rotate/Line");
    const struct {
        std::vector<const char *> picks;
        bool enabled;
    } cases[] = {{{}, false},         {{"ln"}, true},       {{"ln", "c"}, false},
                 {{"c", "ln"}, true}, {{"ln", "k"}, false}, {{"k", "c", "ln"}, true}};
    for (const auto &c : cases) {
        HandleList picks;
        for (const char *n : c.picks)
            picks.push_back(Obj(n));
        doc->Selection() = picks;
        EXPECT_EQ(Enabled(rotate), c.enabled) << c.picks.size();
        // The other rotations and the scale and shift take the selection or
        // the whole model and are always offered.
        EXPECT_TRUE(Enabled(QStringLiteral("Edit/Transform/Rotate/Z Axis")));
        EXPECT_TRUE(Enabled(QStringLiteral("Edit/Transform/Scale")));
    }
}

// Settings/Model offers Update Extents: the button is enabled in the dialog
// and, pressed, brings the model's extents up to date and tells them with
// the objects that reach them; Cancel afterwards leaves the settings alone.
TEST_F(EditStatesTest, ModelSettingsUpdatesTheExtentsFromItsDialog) {
    Start();
    messages.clear();
    bool enabled = false;
    Choose(QStringLiteral("Settings/Model"), [&](QDialog *dlg) {
        QPushButton *button = ButtonByText(dlg, QStringLiteral("Update Extents"));
        ASSERT_NE(button, nullptr);
        enabled = button->isEnabled();
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog stays open for the settings.
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);
        dlg->reject();
    });
    EXPECT_TRUE(enabled);
    ASSERT_EQ(MessageTexts().size(), 1) << MessageTexts().join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(MessageTexts()[0].toStdString(),
              " Updated extents:\n"
              "X   -10.000    10.000\n"
              "Y     0.000     8.000\n"
              "Z     0.000     2.000\n"
              "\nExtreme objects:\n"
              "Low X:  AbsPoint f\nLow Y:  AbsPoint a\nLow Z:  AbsPoint a\n"
              "High X:  AbsPoint b\nHigh Y:  AbsPoint f\nHigh Z:  AbsPoint d\n");
    EXPECT_FALSE(doc->IsModified());
}

// The table of the reals paired with a list of supports is captioned by
// what they are.
TEST(ListRealsCaption, NamesWeightsAndEndParameters) {
    const struct {
        int type;
        const char *caption;
    } cases[] = {{KX_TYPE_POLYCURVE, "End Parameter Values"},
                 {KX_TYPE_POLYSURF, "End Parameter Values"},
                 {KX_TYPE_POLYGRAPH, "End Parameter Values"},
                 {KX_TYPE_POLYSNAKE, "End Parameter Values"},
                 {KX_TYPE_NURBCURVE, "Edit Weights"},
                 {KX_TYPE_NURBSURF, "Edit Weights"},
                 {KX_TYPE_BLENDPOINT, "Edit Weights"},
                 {KX_TYPE_NURBSNAKE, "Edit Weights"},
                 {KX_TYPE_BCURVE, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ListRealsCaption(c.type).toStdString(), c.caption) << c.type;
}

// A report window is a window of its model like any other: opening one
// numbers every window of the model.
TEST_F(EditStatesTest, ReportWindowsAreNumberedWithTheModelsWindows) {
    Start();
    Choose(QStringLiteral("View/History"));
    QStringList titles;
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles << w->windowTitle();
    EXPECT_EQ(titles, QStringList({QStringLiteral("Wireframe curves.vz2:1"),
                                   QStringLiteral("History: curves.vz2:2")}));
}

// On a first start the Create palette floats, laid out across, at the
// screen point (2, 72).
TEST_F(EditStatesTest, CreatePaletteFloatsOnAFirstStart) {
    Start();
    CVZFToolBar *palette = frame->CreatePalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isFloating());
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->orientation(), Qt::Horizontal);
    EXPECT_EQ(palette->pos(), QPoint(2, 72));
    EXPECT_GT(palette->width(), palette->height());
    Shoot(palette, "create_palette_floating.png");
}

// An edit that waits for supports holds the edited object, its working copy
// and the picked supports. Replacing the edited object by another through
// the Command window, and deleting it with the replacement, ends the edit:
// the pick window and the prompt go, the working copy leaves the model (it
// was drawn where the deleted curve had been), and Undo brings the curve
// back with nothing of the edit left.
TEST_F(EditStatesTest, ReplacingTheObjectAnEditWaitsOnEndsTheEdit) {
    Start();
    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    const QByteArray working = kx_GetObjectName(doc->Editor().Pending()[0]->working);
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), working.constData()), nullptr);
    auto *pick = frame->findChild<CSupPickDlg *>();
    ASSERT_TRUE(pick && pick->isVisible());
    // Back to the general set (Ctrl+G), then the commands as typed.
    Key(Qt::Key_G, Qt::ControlModifier);
    auto &ci = frame->Interpreter();
    ASSERT_EQ(ci.ExecuteCommand(QStringLiteral("Select k m"), true), 0);
    ASSERT_EQ(doc->Selection(), (HandleList{Obj("k"), Obj("m")}));
    ASSERT_EQ(ci.ExecuteCommand(QStringLiteral("Replace 1"), true), 0);
    ASSERT_EQ(Obj("k"), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_FALSE(doc->IsSupportPickPending());
    pick = frame->findChild<CSupPickDlg *>();
    EXPECT_TRUE(!pick || !pick->isVisible());
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), working.constData()), nullptr)
        << "the working copy of the deleted curve stays in the model";
    int count = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        ++count;
    EXPECT_EQ(count, 9);
    Settle();
    Shoot(frame, "replaced_while_pending.png");
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(Obj("k"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), working.constData()), nullptr);
    // A new edit of the curve waits and ends as any other.
    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), [](QDialog *dlg) { dlg->reject(); });
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
}

// The end parameter values of a PolyCurve through Edit/Attributes and their
// table, whose last row is fixed: values the kernel refuses are kept as typed
// and told in the warning of the reals paired with a list ("values", where a
// list of reals of its own says "value(s)").
TEST_F(EditStatesTest, RefusedEndParameterValuesAreKeptAndTold) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("poly.vz2"));
    ASSERT_TRUE(WriteAll(path,
                         "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                         "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                         "BCurve l1 10 1 8x2 / * 1 { a b } ;\nBCurve l2 10 1 8x2 / * 1 { b c } ;\n"
                         "PolyCurve pc 11 1 8x4 / * { l1 .3 l2 1 } ;\n"
                         "EndModel;\n"));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(kx_GetObjectError(Obj("pc")), 0);
    doc->Selection() = HandleList{Obj("pc")};
    messages.clear();
    // The warning box comes after a warning beep: each beep notes how many
    // boxes had been shown before it.
    struct CountingHost : CWindowDocHost {
        CountingHost(CCorviewApp &a, const std::vector<platform::MessageRecord> &m)
            : CWindowDocHost(a), shown(m) {}
        void Beep(int kind) override { beeps.emplace_back(kind, int(shown.size())); }
        const std::vector<platform::MessageRecord> &shown;
        std::vector<std::pair<int, int>> beeps;
    } host(*app, messages);
    DocHost *const windowHost = doc->Env().host;
    doc->Env().host = &host;
    QString caption;
    bool lastEditable = true, firstEditable = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("End"))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(table, nullptr);
            caption = table->windowTitle();
            ASSERT_EQ(table->Grid()->rowCount(), 2);
            // The last value is 1 whatever it holds: shown, not edited.
            lastEditable = table->Grid()->item(1, 0)->flags() & Qt::ItemIsEditable;
            firstEditable = table->Grid()->item(0, 0)->flags() & Qt::ItemIsEditable;
            table->Grid()->item(0, 0)->setText(QStringLiteral("-2"));
            ClickOk(table);
        });
        QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        ClickOk(dlg);
    });
    doc->Env().host = windowHost;
    // (The object's error beeps as well, after the box.)
    ASSERT_FALSE(host.beeps.empty());
    EXPECT_EQ(host.beeps.front(), std::make_pair(int(platform::MB_ICONWARNING), 0));
    EXPECT_EQ(caption, QStringLiteral("End Parameter Values"));
    EXPECT_TRUE(firstEditable);
    EXPECT_FALSE(lastEditable);
    ASSERT_EQ(messages.size(), 1u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral(
        "WARNING: One or more of the 2 values you have specified\nwill cause geometry error ")))
        << messages[0].text.toStdString();
    // The value stays as entered, in the edited curve.
    kx_OBJ source = nullptr;
    double w = 0.0;
    kx_GetObjectRealOrRealSupport(Obj("pc"), kx_NRealsAndRealSups(Obj("pc")) - 2, &source, &w);
    EXPECT_EQ(w, -2.0);
}

// A relabel's list of values: an end that sits at 0 (first) or 1 (last) is
// shown and not edited; an end elsewhere may be edited.
TEST_F(EditStatesTest, RelabelValuesKeepTheirEndsAtZeroAndOne) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("relabel.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                               "Relabel ends / 1 { 0 0.5 1 } ;\nRelabel inner / 1 { 0.25 0.5 0.75 } ;\n"
                               "EndModel;\n"));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    const auto editable = [&](const char *name) {
        QList<bool> out;
        doc->Selection() = HandleList{Obj(name)};
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Values"))) list->setCurrentRow(i);
            QTimer::singleShot(0, [&] {
                auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
                ASSERT_NE(table, nullptr);
                for (int r = 0; r < table->Grid()->rowCount(); ++r)
                    out << bool(table->Grid()->item(r, 0)->flags() & Qt::ItemIsEditable);
                // A locked row cannot be deleted, nor a row put before a
                // locked first row; the buttons say so on each row.
                QPushButton *insert = ButtonByText(table, QStringLiteral("Insert"));
                QPushButton *remove = ButtonByText(table, QStringLiteral("Delete"));
                ASSERT_NE(insert, nullptr);
                ASSERT_NE(remove, nullptr);
                const int rows = table->Grid()->rowCount();
                for (int r = 0; r < rows; ++r) {
                    table->Grid()->setCurrentCell(r, 0);
                    const bool locked = !out[r];
                    EXPECT_EQ(remove->isEnabled(), !locked) << r;
                    EXPECT_EQ(insert->isEnabled(), !(r == 0 && locked)) << r;
                    QTest::mouseClick(remove, Qt::LeftButton);
                    if (locked) EXPECT_EQ(table->Grid()->rowCount(), rows) << r;
                    if (table->Grid()->rowCount() != rows) break;
                }
                table->reject();
            });
            QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            dlg->reject();
        });
        return out;
    };
    EXPECT_EQ(editable("ends"), (QList<bool>{false, true, false}));
    EXPECT_EQ(editable("inner"), (QList<bool>{true, true, true}));
}

// While an edit of k waits for its control points, a bead resting on k may
// not be picked (k would rest on itself), also after the bead's own edit
// has put its edited copy in its place.
TEST_F(EditStatesTest, ADependentStaysExcludedAfterItsEditReplacesIt) {
    QByteArray text = TwoCurves();
    text.replace("EndModel;", "AbsBead bd 1 1 / k 0.25 ;\nEndModel;");
    Start(QStringLiteral("[Display]\nWireframeAxes=no\n"), text);
    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    const HandleList before = *doc->GetCurrentSelectionSet();
    EXPECT_EQ(doc->SelectObject(Obj("bd"), 0), 0);
    // The bead's edit applied with a new parameter: its copy replaces it.
    kx_OBJ bead = Obj("bd");
    kx_OBJ copy = doc->Editor().MakeWorkingCopy(bead);
    ASSERT_EQ(kx_SetObjectRealConstant(copy, 0, 0.75), 0);
    doc->Editor().ApplyWorkingCopy(bead, copy, kDefinitionChanged);
    ASSERT_EQ(Obj("bd"), bead);
    EXPECT_TRUE(doc->IsIllegalSupportPick(bead));
    EXPECT_EQ(doc->SelectObject(bead, 0), 0);
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), before);
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), [](QDialog *dlg) { dlg->reject(); });
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
}

// Edit/Attributes of a curve whose first edit waits for its control points
// replaces the curve by the second edit's copy; the first edit goes on with
// the curve under its new handle: the pick prompt still names it and
// Accept Supports Set brings its dialog back on it, whose OK applies the
// first edit's copy last.
TEST_F(EditStatesTest, AnEditWaitingOnAnObjectEditedAgainGoesOnWithIt) {
    Start();
    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    // The second edit of k, applied with other divisions.
    kx_OBJ k = Obj("k");
    kx_OBJ copy = doc->Editor().MakeWorkingCopy(k);
    const int32_t six[2] = {6, 2};
    kx_SetObjectDivisions(copy, six, 2);
    doc->Editor().ApplyWorkingCopy(k, copy, kDefinitionChanged);
    ASSERT_EQ(Obj("k"), k);
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    EXPECT_EQ(doc->Editor().Pending()[0]->object, k);
    EXPECT_TRUE(doc->PickPrompt().contains(QStringLiteral("'k'"))) << doc->PickPrompt().toStdString();
    EXPECT_TRUE(doc->IsIllegalSupportPick(k));
    // The first edit resumes on the curve and its OK puts its copy (eight
    // divisions) in the curve's place.
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"), ClickOk);
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    ASSERT_NE(Obj("k"), nullptr);
    int32_t div[8];
    int count = 0;
    ASSERT_TRUE(kx_GetObjectDivisions(Obj("k"), div, &count));
    EXPECT_EQ(div[0], 8);
    EXPECT_EQ(doc->LastEdited(), Obj("k"));
    int objects = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        ++objects;
    EXPECT_EQ(objects, 10);
}

// Select by Name in Remove mode that empties the supports set leaves the
// placeholder for "no support"; the next pick replaces it, and accepting the
// placeholder hands it to the edit, which resumes on it.
TEST_F(EditStatesTest, RemovingEveryPickLeavesThePlaceholder) {
    Start();
    WaitForPick();
    auto byName = [&](const QString &names, int mode) {
        Choose(QStringLiteral("Select/By Name"), [names, mode](QDialog *dlg) {
            auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
            ASSERT_NE(d, nullptr);
            d->Options()->button(mode)->setChecked(true);
            d->NamesBox()->setEditText(names);
            ClickOk(d);
        });
    };
    byName(QStringLiteral("a b c d"), 2);
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), HandleList{kx_INVALIDOBJECT});
    auto *list = frame->findChild<CSupPickDlg *>()->findChild<QListWidget *>();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("*EMPTY*"));
    Shoot(frame->findChild<CSupPickDlg *>(), "placeholder_pick.png");
    // A click's pick takes the placeholder's place in this list request.
    EXPECT_EQ(doc->SelectObject(Obj("e"), 0), 1);
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), HandleList{Obj("e")});
    byName(QStringLiteral("e"), 2);
    ASSERT_EQ(*doc->GetCurrentSelectionSet(), HandleList{kx_INVALIDOBJECT});
    QStringList lines;
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"), [&](QDialog *dlg) {
        auto *fields = dlg->findChild<QListWidget *>();
        for (int i = 0; i < fields->count(); ++i)
            lines << fields->item(i)->text();
        dlg->reject();
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("   *EMPTY*"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_EQ(kx_NSupports(Obj("k")), 5) << "Cancel kept the curve as it was";
}

// A point created while the edit of k waits for its control points: with
// the supports set current it joins the picks; with the general set current
// (Ctrl+G) it starts the general set afresh and the picks stay as they were.
TEST_F(EditStatesTest, AnObjectCreatedDuringAPickGoesToTheCurrentSet) {
    Start();
    WaitForPick();
    const HandleList field = *doc->GetCurrentSelectionSet();
    ASSERT_EQ(field.size(), 4u);
    Choose(QStringLiteral("Create/Point/3-D Point/AbsPoint"), ClickOk);
    kx_OBJ first = doc->LastEdited();
    ASSERT_NE(first, nullptr);
    HandleList withFirst = field;
    withFirst.push_back(first);
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), withFirst);
    Key(Qt::Key_G, Qt::ControlModifier);
    ASSERT_FALSE(doc->SupportsSetIsCurrent());
    doc->Selection() = HandleList{Obj("m")};
    Choose(QStringLiteral("Create/Point/3-D Point/AbsPoint"), ClickOk);
    kx_OBJ second = doc->LastEdited();
    ASSERT_NE(second, first);
    EXPECT_EQ(doc->Selection(), HandleList{second});
    EXPECT_EQ(doc->Editor().Pending()[0]->supports, withFirst);
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), [](QDialog *dlg) { dlg->reject(); });
}

// Reset All Filters (Ctrl+F) during a pick: the supports set's word keeps
// its legal-supports bit, the general set's loses it; both get every class
// and both visibility bits back and lose the current-layer bit.
TEST_F(EditStatesTest, ResetAllFiltersKeepsLegalSupportsOnlyForThePick) {
    Start();
    WaitForPick();
    ASSERT_TRUE(doc->SupportsSetIsCurrent());
    const uint32_t pickWord = doc->CurrentFilterWord();
    ASSERT_TRUE(pickWord & FILTER_LEGAL_SUPPORTS);
    Choose(QStringLiteral("Select/Current Layer Only"));
    doc->OnToggleFilter(FILTER_POINTS);
    Choose(QStringLiteral("Select/Hidden"));
    ASSERT_NE(doc->CurrentFilterWord(), pickWord);
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(doc->CurrentFilterWord(), pickWord | FILTER_ALL_CLASSES | FILTER_VISIBLE | FILTER_HIDDEN);
    Key(Qt::Key_G, Qt::ControlModifier);
    ASSERT_FALSE(doc->SupportsSetIsCurrent());
    ASSERT_TRUE(Enabled(QStringLiteral("Select/Legal Supports")));
    Choose(QStringLiteral("Select/Legal Supports"));
    Choose(QStringLiteral("Select/Current Layer Only"));
    ASSERT_TRUE(doc->GeneralFilterWord() & FILTER_LEGAL_SUPPORTS);
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(doc->GeneralFilterWord() & (FILTER_LEGAL_SUPPORTS | FILTER_CURRENT_LAYER), 0u);
    EXPECT_EQ(doc->GeneralFilterWord() & FILTER_ALL_CLASSES, uint32_t(FILTER_ALL_CLASSES));
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), [](QDialog *dlg) { dlg->reject(); });
}

// Select/All (Ctrl+A) while k's control points are picked: the picks become
// every point of the model in model order, the curves left out by the
// legal-supports filter.
TEST_F(EditStatesTest, SelectAllDuringAPickTakesTheLegalSupports) {
    Start();
    WaitForPick();
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(*doc->GetCurrentSelectionSet(),
              (HandleList{Obj("a"), Obj("b"), Obj("c"), Obj("d"), Obj("e"), Obj("f")}));
    auto *list = frame->findChild<CSupPickDlg *>()->findChild<QListWidget *>();
    EXPECT_EQ(list->count(), 6);
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), [](QDialog *dlg) { dlg->reject(); });
}

namespace {

namespace pa = platform::automation;

// One automation call on an object of the program's automation host, as
// the bus hands it over; its error.
pa::Error Invoke(corview::automation::AutoObject &on, const char *member, pa::CallKind kind,
                 const QVariantList &args, QVariant *result = nullptr) {
    QVariant r;
    pa::Error e;
    on.Invoke(QString::fromLatin1(member), kind, args, r, e);
    if (result) *result = r;
    return e;
}

} // namespace

// An object a client adds with KXObjects.Add is made as the user's own
// create makes one: Edit/Objects/Last opens it, and a parameter group it
// makes is listed under Edit/Model Parameters at once; removing the group
// takes its item away.
TEST_F(EditStatesTest, AnObjectAddedByAClientIsTheLastEditedAndItsGroupIsListed) {
    Start();
    ASSERT_FALSE(Enabled(QStringLiteral("Edit/Objects/Last")));
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CKXObjectsAuto &objects = host.ModelOf(doc).Objects();
    auto add = [&](const char *record) {
        const pa::Error e = Invoke(objects, "add", pa::CallKind::Method, {QString::fromLatin1(record)});
        EXPECT_FALSE(e.IsSet()) << record << ": " << e.Text().toStdString();
    };
    // The submenu's group items as they stand, the submenu not opened.
    auto groups = [&] {
        QStringList names;
        QMenu *menu = ModelParametersMenu(frame->menuBar());
        EXPECT_NE(menu, nullptr);
        if (menu)
            for (QAction *a : menu->actions())
                if (a->property("parameterGroup").toBool()) names << a->text();
        return names;
    };
    ASSERT_TRUE(groups().isEmpty());
    add("Variable beam / 2.375 ( 1.5, 3.5 ) ;");
    ASSERT_NE(Obj("beam"), nullptr);
    EXPECT_EQ(doc->LastEdited(), Obj("beam"));
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Objects/Last")));
    add("ObjectList dims / { beam } ;");
    ASSERT_NE(Obj("dims"), nullptr);
    EXPECT_EQ(doc->LastEdited(), Obj("dims"));
    EXPECT_EQ(groups(), QStringList{QStringLiteral("dims")});
    // A client that changes an object's defining data makes it the one
    // Edit/Last opens; a put refused leaves the last edited where it was.
    {
        auto wrapper = [&](const char *name) -> corview::automation::AutoObject * {
            QVariant path;
            const pa::Error e =
                Invoke(objects, "kxobject", pa::CallKind::PropertyGet, {QString::fromLatin1(name)}, &path);
            EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
            return host.Find(path.value<QDBusObjectPath>().path());
        };
        corview::automation::AutoObject *beam = wrapper("beam");
        ASSERT_NE(beam, nullptr);
        const QVariant values = QVariantList{QStringLiteral("R8"), QVariantList{1, 3}, QVariantList{2.5, 1.5, 3.5}};
        const pa::Error put = Invoke(*beam, "floats", pa::CallKind::PropertyPut, {values});
        EXPECT_FALSE(put.IsSet()) << put.Text().toStdString();
        EXPECT_EQ(doc->LastEdited(), Obj("beam"));
        corview::automation::AutoObject *list = wrapper("dims");
        ASSERT_NE(list, nullptr);
        const QVariant none = QVariantList{QStringLiteral("R8"), QVariantList{1, 1}, QVariantList{1.0}};
        EXPECT_TRUE(Invoke(*list, "floats", pa::CallKind::PropertyPut, {none}).IsSet());
        EXPECT_EQ(doc->LastEdited(), Obj("beam"));
    }
    // A refused record leaves the last edited object where it was.
    const pa::Error refused =
        Invoke(objects, "add", pa::CallKind::Method, {QStringLiteral("AbsPoint z 12 1 / 1 1 nowhere ;")});
    EXPECT_EQ(refused.Number, 11503);
    EXPECT_EQ(doc->LastEdited(), Obj("beam"));
    const pa::Error removed = Invoke(objects, "remove", pa::CallKind::Method, {QStringLiteral("dims")});
    EXPECT_FALSE(removed.IsSet()) << removed.Text().toStdString();
    EXPECT_EQ(Obj("dims"), nullptr);
    EXPECT_TRUE(groups().isEmpty());
    // The last edited object removed: Edit/Last has nothing to open.
    EXPECT_FALSE(Invoke(objects, "remove", pa::CallKind::Method, {QStringLiteral("beam")}).IsSet());
    EXPECT_EQ(doc->LastEdited(), nullptr);
}

// While the user is in the middle of a change that is recorded only when it
// ends (a keyboard nudge of the selection or a value edit of the profile
// bar, both until Ctrl comes up) or of an edit that waits for its supports,
// a client's calls that would change the model answer 13100 and change
// nothing; once the user is done the same calls go through.
TEST_F(EditStatesTest, ClientChangesWaitForTheUsersChangeUnderWay) {
    QByteArray model = TwoCurves();
    model.replace("EndModel;", "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    Start(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"), model);
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelAuto &automationModel = host.ModelOf(doc);
    corview::automation::CKXObjectsAuto &objects = automationModel.Objects();
    CCurvProfile *bar = nullptr;
    const struct {
        const char *what;
        std::function<void()> begin, end;
    } cases[] = {
        {"keyboard nudge",
         [&] {
             doc->ClearSelection();
             doc->SelectObject(Obj("f"), 1);
             view->setFocus();
             CtrlDown(view);
             WithCtrl(view, Qt::Key_Up);
             ASSERT_TRUE(doc->Nudging());
         },
         [&] {
             CtrlUp(view);
             ASSERT_FALSE(doc->Nudging());
         }},
        {"edit waiting for supports",
         [&] {
             WaitForPick();
             ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
         },
         [&] {
             Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), ClickOk);
             ASSERT_EQ(doc->Editor().CountPendingEdits(), 0);
         }},
        {"profile-bar value edit",
         [&] {
             doc->ClearSelection();
             doc->SelectObject(Obj("g"), 1);
             Choose(QStringLiteral("Tools/Graph Profile"));
             bar = view->Frame() ? view->Frame()->Bar() : nullptr;
             ASSERT_NE(bar, nullptr);
             bar->grab(); // places the controls
             ASSERT_EQ(bar->m_controlPositions.size(), 6u);
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                               QPoint(bar->m_controlPositions[2], bar->m_controlPositions[3]));
             CtrlDown(bar);
             WithCtrl(bar, Qt::Key_Up);
             ASSERT_TRUE(doc->ValueEditing());
         },
         [&] {
             CtrlUp(bar);
             ASSERT_FALSE(doc->ValueEditing());
         }},
    };
    auto count = [&] {
        QVariant n;
        Invoke(objects, "count", pa::CallKind::PropertyGet, {}, &n);
        return n.toInt();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.begin();
        if (HasFatalFailure()) return;
        const int objectsBefore = count();
        const int multBefore = kx_GetModelDivMult(doc->Model());
        const struct {
            const char *call;
            pa::Error e;
        } refused[] = {
            {"Model.DivMult = 3",
             Invoke(automationModel, "divmult", pa::CallKind::PropertyPut, {QVariant::fromValue<qint16>(3)})},
            {"KXObjects.Add",
             Invoke(objects, "add", pa::CallKind::Method, {QStringLiteral("AbsPoint z 12 1 / 1 1 1 ;")})},
            {"KXObjects.Remove", Invoke(objects, "remove", pa::CallKind::Method, {QStringLiteral("m")})},
        };
        for (const auto &r : refused) {
            EXPECT_EQ(r.e.Number, 13100) << r.call;
            EXPECT_TRUE(r.e.Description.contains(QStringLiteral("changed nothing"))) << r.call;
        }
        EXPECT_EQ(kx_GetModelDivMult(doc->Model()), multBefore);
        EXPECT_EQ(Obj("z"), nullptr);
        EXPECT_NE(Obj("m"), nullptr);
        EXPECT_EQ(count(), objectsBefore);
        c.end();
        if (HasFatalFailure()) return;
    }
    // The user is done: the client's change goes through.
    EXPECT_FALSE(
        Invoke(automationModel, "divmult", pa::CallKind::PropertyPut, {QVariant::fromValue<qint16>(3)})
            .IsSet());
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
}
