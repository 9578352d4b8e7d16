// Edit/Show, Edit/Hide and Edit/Delete Selection Set as a user meets them
// on a real display (run under Xvfb): every Show and Hide item through its
// menu entry or key, with its history line and undo step; the selection
// set they act on while an edit waits for supports; deletion with its
// questions, reports, history lines and undo; and the enabling of
// File/Save.
#include "app/main_frame.h"
#include "app/model_params_menu.h"
#include "app/toolbars.h"
#include "document/doc_view.h"
#include "document/object_edit.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

// Points a to f; the curve k through a to d with the bead bd on it; the
// line m from e to f; the plane pl on s1 to s4 with the stations st across
// it.
QByteArray Model() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\nAbsPoint e 12 1 / 0 5 2 ;\nAbsPoint f 12 1 / -10 8 2 ;\n"
           "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\nBCurve m 10 1 8x2 / * 1\n    { e f } ;\n"
           "AbsBead bd 12 1 / k 0.25 ;\n"
           "AbsPoint s1 12 1 / 0 0 -5 ;\nAbsPoint s2 12 1 / 4 0 -5 ;\nAbsPoint s3 12 1 / 0 2 -5 ;\n"
           "AbsPoint s4 12 1 / 4 2 -5 ;\nBSurf pl 1 1 8x1 8x1 0 / 1 1 2 { s1 s2 s3 s4 } ;\n"
           "XContours st 1 1 / 1 3 0.0 1.0 { pl } ;\nEndModel;\n";
}

const std::vector<const char *> kNames = {"a",  "b",  "c",  "d",  "e",  "f",  "k", "m",
                                          "bd", "s1", "s2", "s3", "s4", "pl", "st"};

// A view beside the model's windows that notes each hint it is sent.
class HintLog : public CDocView {
public:
    void OnUpdate(CDocView *, int hint, kx_OBJ) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class VisibilityDeleteTest : public CorviewFixture {
protected:
    void TearDown() override {
        if (doc && hintLog.GetDocument() == doc) doc->RemoveView(&hintLog);
        platform::SetBeepHook({});
        CorviewFixture::TearDown();
    }
    // Hints reaching the views and beeps (each with the number of boxes
    // shown before it) from here on.
    void Listen() {
        doc->AddView(&hintLog);
        platform::SetBeepHook([this](int kind) { beeps.emplace_back(kind, int(messages.size())); });
    }
    HintLog hintLog;
    std::vector<std::pair<int, int>> beeps;

    void Start(const QByteArray &model = Model(), const QString &name = QStringLiteral("vis.vz2"),
               const QString &settings = {}) {
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n") + settings);
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        const QString path = Path(name);
        ASSERT_TRUE(WriteAll(path, model));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        // A model read with errors brings the Errors view up in front.
        view = frame->ActiveWireView();
        if (view) Settle();
    }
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
    bool Enabled(const QString &path) const {
        QAction *a = Item(path);
        EXPECT_NE(a, nullptr) << path.toStdString();
        return a && a->isEnabled();
    }
    void Choose(const QString &path, std::function<void(QDialog *)> inDialog = {}) {
        QAction *a = Item(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        ASSERT_TRUE(a->isEnabled()) << path.toStdString();
        if (inDialog)
            QTimer::singleShot(0, [inDialog] {
                auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                inDialog(dlg);
            });
        a->trigger();
        QCoreApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(view, nullptr);
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        view->setFocus();
        QTest::keyClick(view, key, mods);
        QCoreApplication::processEvents();
    }
    void Select(std::initializer_list<const char *> names) {
        doc->GetCurrentSelectionSet()->clear();
        for (const char *n : names)
            doc->GetCurrentSelectionSet()->push_back(Obj(n));
    }
    // Every named object shown, then those listed hidden.
    void ShowOnly(std::initializer_list<const char *> hidden) {
        for (const char *n : kNames)
            ObjectEditor::SetObjectVisible(Obj(n), true);
        for (const char *n : hidden)
            ObjectEditor::SetObjectVisible(Obj(n), false);
    }
    std::map<std::string, bool> Shown() const {
        std::map<std::string, bool> shown;
        for (const char *n : kNames)
            shown[n] = kx_GetObjectVis(Obj(n)) > 0;
        return shown;
    }
    QStringList History() const {
        QStringList lines = QString::fromLatin1(ReadAll(doc->GetHistoryFileName())).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Edit/Attributes of k, then Edit Attribute on its control points: the
    // dialog closes and the edit waits for supports.
    void WaitForPick() {
        Select({"k"});
        Choose(QStringLiteral("Edit/Objects/Attributes"), [](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Control points")))
                    list->setCurrentRow(i);
            QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        });
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    CWireView *view = nullptr;
};

} // namespace

// Every Show and Hide item of the Edit menu: the objects it switches, its
// history line and one undo step each.
TEST_F(VisibilityDeleteTest, EveryShowAndHideItemSwitchesItsObjects) {
    Start();
    // b lies on a layer that is switched off.
    kx_SetObjectLayer(Obj("b"), 5);
    kx_SetLayerState(doc->Model(), 5, 0);
    const std::vector<const char *> points = {"a", "b", "c", "d", "e", "f", "bd", "s1", "s2", "s3", "s4"};
    std::set<std::string> everything(kNames.begin(), kNames.end());
    std::set<std::string> unselected = everything;
    unselected.erase("k");
    unselected.erase("b");
    struct Case {
        const char *menu;
        std::initializer_list<const char *> hidden, selection;
        std::set<std::string> switched;
    } cases[] = {
        {"Edit/Show/Selection Set", {"a", "k"}, {"a"}, {"a"}},
        {"Edit/Hide/Selection Set", {}, {"a", "a", "k"}, {"a", "k"}},
        {"Edit/Hide/Unselected", {}, {"k"}, unselected},
        {"Edit/Show/All", {"a", "k", "st"}, {}, {"a", "k", "st"}},
        {"Edit/Hide/All", {}, {}, everything},
        {"Edit/Show/Points", {"a", "k", "bd"}, {}, {"a", "bd"}},
        {"Edit/Hide/Points", {}, {}, std::set<std::string>(points.begin(), points.end())},
        {"Edit/Show/Contours", {"st", "a"}, {}, {"st"}},
        {"Edit/Hide/Contours", {}, {}, {"st"}},
        {"Edit/Show/Supports", {"a", "b", "e"}, {"k"}, {"a", "b"}},
        {"Edit/Hide/Supports", {}, {"m"}, {"e", "f"}},
        {"Edit/Show/Dependents", {"k", "m", "pl"}, {"a"}, {"k"}},
        {"Edit/Hide/Dependents", {}, {"k"}, {"bd"}},
        {"Edit/Show/Host", {"k"}, {"bd"}, {"k"}},
        {"Edit/Show/Guests", {"bd"}, {"k"}, {"bd"}},
    };
    Listen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        ShowOnly(c.hidden);
        doc->SaveUndoImage();
        Select(c.selection);
        const auto before = Shown();
        const int lines = int(History().size());
        hintLog.hints.clear();
        Choose(QLatin1String(c.menu));
        // The views redraw the whole model.
        EXPECT_EQ(hintLog.hints, std::vector<int>{0});
        const auto after = Shown();
        std::set<std::string> switched;
        for (const auto &[name, shown] : after)
            if (shown != before.at(name)) switched.insert(name);
        EXPECT_EQ(switched, c.switched);
        const QStringList history = History();
        EXPECT_EQ(history.size(), lines + 1);
        EXPECT_TRUE(history.last().endsWith(QLatin1String(c.menu))) << history.last().toStdString();
        // One undo step puts it back.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Shown(), before);
    }
}

// The display style survives Hide and Show; a visibility of 0 and the
// system objects are never changed; Ctrl+H and Ctrl+R are the keys.
TEST_F(VisibilityDeleteTest, HideAndShowKeepTheStyleAndLeaveSystemObjects) {
    Start();
    ASSERT_EQ(kx_SetObjectVis(Obj("k"), 3), 0);
    kx_SetObjectVis(Obj("c"), 0);
    const int system = kx_GetObjectVis(kx_DEFAULTOBJECT);
    Select({"k", "c"});
    doc->GetCurrentSelectionSet()->push_back(kx_DEFAULTOBJECT);
    QDir().mkpath(QStringLiteral("/tmp/vesmar_shots"));
    view->grab().save(QStringLiteral("/tmp/vesmar_shots/before_hide.png"));
    Key(Qt::Key_H, Qt::ControlModifier);
    Settle();
    view->grab().save(QStringLiteral("/tmp/vesmar_shots/after_hide.png"));
    EXPECT_EQ(kx_GetObjectVis(Obj("k")), -3);
    EXPECT_EQ(kx_GetObjectVis(Obj("c")), 0);
    EXPECT_EQ(kx_GetObjectVis(kx_DEFAULTOBJECT), system);
    EXPECT_TRUE(History().last().endsWith(QLatin1String("Edit/Hide/Selection Set")));
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(kx_GetObjectVis(Obj("k")), 3);
    EXPECT_EQ(kx_GetObjectVis(Obj("c")), 0);
    EXPECT_TRUE(History().last().endsWith(QLatin1String("Edit/Show/Selection Set")));
    // Nothing left to hide outside the selection: the item is greyed, and
    // the command does nothing (no history line).
    Select({});
    for (const char *n : kNames)
        doc->GetCurrentSelectionSet()->push_back(Obj(n));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Hide/Unselected")));
    const int lines = int(History().size());
    doc->Editor().RunShowHide(33238);
    EXPECT_EQ(History().size(), lines);
}

// Showing one selected object in error shows the box and nothing else.
TEST_F(VisibilityDeleteTest, ShowingAnObjectInErrorOnlySaysSo) {
    // ra is hidden by its record; a record kept for its text keeps its head.
    Start("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nRelPoint ra 1 -1 / rb 1 0 0 ;\n"
          "RelPoint rb 1 1 / ra 1 0 0 ;\nAbsPoint c 1 1 / 0 0 0 ;\nEndModel;\n");
    kx_OBJ ra = Obj("ra");
    ASSERT_NE(kx_GetObjectError(ra), 0);
    ASSERT_LT(kx_GetObjectVis(ra), 0);
    doc->GetCurrentSelectionSet()->clear();
    doc->GetCurrentSelectionSet()->push_back(ra);
    const int lines = int(History().size());
    const bool couldUndo = doc->CanUndo();
    Listen();
    messages.clear();
    doc->Editor().RunShowHide(32933);
    ASSERT_EQ(messages.size(), 1u);
    // A warning beep comes first, then the box; the views are left alone.
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{platform::MB_ICONWARNING, 0}}));
    EXPECT_TRUE(hintLog.hints.empty());
    EXPECT_EQ(messages[0].text, QStringLiteral("RelPoint ra is currently invalid.\n( Error no. %1 )")
                                    .arg(kx_GetErrorNumber(kx_GetObjectError(ra))));
    EXPECT_LT(kx_GetObjectVis(ra), 0);
    EXPECT_EQ(History().size(), lines);
    EXPECT_EQ(doc->CanUndo(), couldUndo);
}

// Hiding a record the file could not give (kept as its text) is refused by
// the kernel, so that a save cannot lose it: the user is told which object
// and why, and the other selected objects are hidden.
TEST_F(VisibilityDeleteTest, HidingARecordKeptAsItsTextSaysWhyItStays) {
    Start("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nRelPoint ra 1 1 / rb 1 0 0 ;\n"
          "RelPoint rb 1 1 / ra 1 0 0 ;\nAbsPoint c 1 1 / 0 0 0 ;\nEndModel;\n");
    kx_OBJ ra = Obj("ra"), c = Obj("c");
    ASSERT_NE(kx_HasSyntaxError(ra), 0);
    doc->GetCurrentSelectionSet()->clear();
    doc->GetCurrentSelectionSet()->push_back(ra);
    doc->GetCurrentSelectionSet()->push_back(c);
    Listen();
    messages.clear();
    doc->Editor().RunShowHide(32932);
    EXPECT_GT(kx_GetObjectVis(ra), 0);
    EXPECT_LT(kx_GetObjectVis(c), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("RelPoint ra could not be read from the model file")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("visibility"))) << messages[0].text.toStdString();
}

// While an edit waits for supports, the current selection set is the
// supports set: Hide, Show and Delete act on it, not on the objects
// selected before.
TEST_F(VisibilityDeleteTest, WhileAPickWaitsTheCommandsActOnTheSupportsSet) {
    Start();
    WaitForPick();
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    ASSERT_TRUE(doc->SupportsSetIsCurrent());
    // Nothing in the general set: the supports set is what the key hides.
    doc->Selection().clear();
    Select({"e"});
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Hide/Selection Set")));
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_LT(kx_GetObjectVis(Obj("e")), 0);
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_GT(kx_GetObjectVis(Obj("e")), 0);
    // Something else in the general set: it stays as it was.
    doc->Selection() = HandleList{Obj("m")};
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_LT(kx_GetObjectVis(Obj("e")), 0);
    EXPECT_GT(kx_GetObjectVis(Obj("m")), 0);
    // Deleting the edited curve from the supports set is refused as an
    // edit under way; the general set's line is not touched.
    Select({"k"});
    messages.clear();
    Key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("1 selected object fails to qualify for deletion.\n"
                                               "NO objects were deleted.\nBCurve  k  is being edited.\n"));
    EXPECT_NE(Obj("m"), nullptr);
    // A support of the waiting edit, picked again: refused, its dependent
    // named first.
    Select({"a"});
    messages.clear();
    Key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("1 selected object fails to qualify for deletion.\n"
                             "NO objects were deleted.\nAbsPoint  a  has 1 or more dependents.\n"));
    EXPECT_NE(Obj("a"), nullptr);
    // A point picked into the supports set, then selected by a command
    // line into the general set (which becomes current): it stays, being
    // held by the pick.
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint z 12 1 / 5 5 5 ;", nullptr), nullptr);
    Select({"z"});
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("Select z"), true), 0);
    ASSERT_FALSE(doc->SupportsSetIsCurrent());
    frame->Interpreter().ExecuteCommand(QStringLiteral("Delete"), true);
    EXPECT_NE(Obj("z"), nullptr);
    std::vector<kx_OBJ> objects;
    std::vector<int> codes;
    EXPECT_EQ(doc->Editor().CheckSelectionForDelete(objects, codes), 2);
    EXPECT_EQ(codes, std::vector<int>{4});
}

// Deletion as the user meets it: the confirmation lists the first 100
// objects; OK deletes them with one history line each and one undo step;
// Ctrl+Z brings them back.
TEST_F(VisibilityDeleteTest, DeletionAsksListsAndUndoes) {
    QByteArray text = Model();
    QByteArray extra;
    for (int i = 0; i < 101; ++i)
        extra += "AbsPoint q" + QByteArray::number(i) + " 1 1 / " + QByteArray::number(i) + " 9 9 ;\n";
    extra += "Variable v1 / 1 ( 0, 2 ) ;\nObjectList grp / { v1 } ;\n";
    text.replace("EndModel;", extra + "EndModel;");
    Start(text);
    const int objects = kx_NObjects(doc->Model());
    // Cancel keeps them all.
    Select({});
    for (int i = 0; i < 101; ++i)
        doc->GetCurrentSelectionSet()->push_back(Obj(QByteArray("q" + QByteArray::number(i)).constData()));
    answer = platform::IDCANCEL;
    messages.clear();
    Key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Vesmar Delete Objects"));
    const QStringList shown = messages[0].text.split(QLatin1Char('\n'));
    ASSERT_GE(shown.size(), 102);
    EXPECT_EQ(shown[0], QStringLiteral("101 objects will be deleted:"));
    EXPECT_TRUE(shown.contains(QStringLiteral("AbsPoint  q99")));
    EXPECT_FALSE(shown.contains(QStringLiteral("AbsPoint  q100")));
    EXPECT_EQ(shown.last(), QStringLiteral("    -- more --"));
    EXPECT_EQ(kx_NObjects(doc->Model()), objects);

    // A curve and the bead on it, the bead selected second: the bead goes
    // first, then the curve.
    answer = platform::IDOK;
    doc->SetCurrentObject(Obj("k"));
    Select({"k", "bd"});
    messages.clear();
    Key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("2 objects will be deleted:\nBCurve  k\nAbsBead  bd\n"));
    EXPECT_EQ(Obj("k"), nullptr);
    EXPECT_EQ(Obj("bd"), nullptr);
    const QStringList history = History();
    ASSERT_GE(history.size(), 2);
    EXPECT_TRUE(history[history.size() - 2].endsWith(QLatin1String("deleting AbsBead bd")));
    EXPECT_TRUE(history.last().endsWith(QLatin1String("deleting BCurve k")));
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Deleted 2 objects."));
    EXPECT_TRUE(doc->GetCurrentSelectionSet()->empty());
    EXPECT_EQ(doc->CurrentObject(), kx_DEFAULTOBJECT);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Obj("k"), nullptr);
    EXPECT_NE(Obj("bd"), nullptr);

    // Objects that need nothing go in the order they were selected; a
    // parameter group leaves Edit/Model Parameters.
    Select({"q7", "q3", "grp", "v1"});
    Key(Qt::Key_Delete);
    QStringList last = History().mid(History().size() - 4);
    for (QString &l : last)
        l = l.mid(l.indexOf(QLatin1String("deleting")));
    EXPECT_EQ(last, (QStringList{
                        QStringLiteral("deleting AbsPoint q7"), QStringLiteral("deleting AbsPoint q3"),
                        QStringLiteral("deleting ObjectList grp"), QStringLiteral("deleting Variable v1")}));
    QMenu *params = ModelParametersMenu(frame->menuBar());
    ASSERT_NE(params, nullptr);
    emit params->aboutToShow();
    for (QAction *a : params->actions())
        EXPECT_NE(a->text().remove(QLatin1Char('&')), QStringLiteral("grp"));

    // The same object selected twice, and a system object: one goes.
    Select({"q5", "q5"});
    doc->GetCurrentSelectionSet()->push_back(kx_DEFAULTOBJECT);
    messages.clear();
    const int lines = int(History().size());
    Key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("1 object will be deleted:\nAbsPoint  q5\n"));
    EXPECT_EQ(Obj("q5"), nullptr);
    EXPECT_EQ(History().size(), lines + 1);
    EXPECT_TRUE(History().last().endsWith(QLatin1String("deleting AbsPoint q5")));
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Deleted 1 object."));

    // The Delete verb counts the same way: a point selected twice and a
    // system object are one object deleted.
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("Select q6"), true), 0);
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("Select+ q6"), true), 0);
    doc->GetCurrentSelectionSet()->push_back(kx_DEFAULTOBJECT);
    ASSERT_EQ(doc->GetCurrentSelectionSet()->size(), 3u);
    frame->Interpreter().ExecuteCommand(QStringLiteral("Delete"), true);
    EXPECT_EQ(Obj("q6"), nullptr);
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Deleted 1 object."));
}

// A Delete verb that deletes nothing (only a system object selected, or
// nothing at all) leaves the model unchanged: no undo step, not modified.
TEST_F(VisibilityDeleteTest, DeleteVerbWithNothingToDeleteChangesNothing) {
    Start();
    ASSERT_FALSE(doc->IsModified());
    const bool couldUndo = doc->CanUndo();
    for (bool system : {true, false}) {
        doc->GetCurrentSelectionSet()->clear();
        if (system) doc->GetCurrentSelectionSet()->push_back(kx_DEFAULTOBJECT);
        frame->Interpreter().ExecuteCommand(QStringLiteral("Delete"), true);
        EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Deleted 0 object.")) << system;
        EXPECT_FALSE(doc->IsModified()) << system;
        EXPECT_EQ(doc->CanUndo(), couldUndo) << system;
    }
}

// File/Save waits for a change to a model file of its own kind (".VZ2" in
// any case); a component or a new model is saved with Save As.
TEST_F(VisibilityDeleteTest, SaveIsEnabledForAChangedModelFile) {
    struct Case {
        const char *name;
        bool offered;
    } cases[] = {{"plain.vz2", true}, {"upper.VZ2", true}, {"part.vc2", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(Model(), QLatin1String(c.name));
        messages.clear();
        EXPECT_FALSE(Enabled(QStringLiteral("File/Save")));
        Select({"a"});
        Choose(QStringLiteral("Edit/Hide/Selection Set"));
        // The toolbar's button follows without a menu opened.
        QCoreApplication::processEvents();
        ASSERT_NE(frame->MainToolBar()->ActionOf(57603), nullptr);
        EXPECT_EQ(frame->MainToolBar()->ActionOf(57603)->isEnabled(), c.offered);
        EXPECT_EQ(Enabled(QStringLiteral("File/Save")), c.offered);
        if (c.offered) {
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(doc->IsModified());
            EXPECT_FALSE(Enabled(QStringLiteral("File/Save")));
        }
        answer = platform::IDNO;
        ASSERT_TRUE(frame->close());
        app->ExitInstance();
        app.reset();
    }
}

// A temporary copy (a WireFrame on a file the program wrote) deleted with
// Del keeps its file while the model is open, so that Ctrl+Z brings the
// copy back whole; the file goes when the model closes.
TEST_F(VisibilityDeleteTest, ADeletedTemporaryCopyComesBackWithItsFile) {
    Start();
    Select({"k"});
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("TempCopy"), true), 0);
    ASSERT_EQ(doc->TempObjects().size(), 1u);
    kx_OBJ temp = doc->TempObjects()[0];
    const QByteArray name = kx_GetObjectName(temp);
    QStringList files = QDir(PrivateTempFolder()).entryList({QStringLiteral("VZF*.3DA")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString file = QDir(PrivateTempFolder()).filePath(files[0]);
    doc->GetCurrentSelectionSet()->clear();
    doc->GetCurrentSelectionSet()->push_back(temp);
    Key(Qt::Key_Delete);
    ASSERT_EQ(Obj(name.constData()), nullptr);
    EXPECT_TRUE(QFile::exists(file));
    Key(Qt::Key_Z, Qt::ControlModifier);
    kx_OBJ back = Obj(name.constData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kx_GetObjectError(back), 0);
    EXPECT_EQ(doc->TempObjects(), HandleList{back});
    answer = platform::IDNO;
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("File.Close"), true), 0);
    EXPECT_FALSE(QFile::exists(file));
}

// With ConfirmSingleDelete=no one object goes without a question; two
// still ask while ConfirmMultipleDelete is on.
TEST_F(VisibilityDeleteTest, OneObjectGoesWithoutAQuestionWhenSoSet) {
    Start(Model(), QStringLiteral("vis.vz2"), QStringLiteral("[Settings]\nConfirmSingleDelete=no\n"));
    Select({"bd"});
    Listen();
    messages.clear();
    Key(Qt::Key_Delete);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Obj("bd"), nullptr);
    // The views hear of the object going, then redraw the changed model.
    ASSERT_FALSE(hintLog.hints.empty());
    EXPECT_NE(std::find(hintLog.hints.begin(), hintLog.hints.end(), 4), hintLog.hints.end());
    EXPECT_EQ(hintLog.hints.back(), 3);
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Deleted 1 object."));
    Select({"k", "m"});
    answer = platform::IDCANCEL;
    Key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("2 objects will be deleted:\n")));
    EXPECT_NE(Obj("k"), nullptr);
}
