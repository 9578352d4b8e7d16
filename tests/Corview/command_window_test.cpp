// The command language in the running program's windows (under Xvfb): the
// Command window with its recent commands and error boxes, the view verbs
// on a real wireframe view, the Stop dialog of long operations, and user
// macros started from the Tools menu with their arguments as given.
#include "app/macro_dlg.h"
#include "app/macros.h"
#include "app/main_frame.h"
#include "app/menu_utils.h"
#include "dialogs/command_dlgs.h"
#include "document/render_colors.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/curvature_view.h"
#include "views/offsets_view.h"
#include "views/render_view.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"
#include <platform/profile.h>

#include "support/fixture.h"

#include <kxkernel/object.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

const char *const kShots = "/tmp/vesmar_shots";

class CommandWindowTest : public CorviewFixture {
protected:
    void Open(const QString &ini = {}) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("hull.vz2"));
        ASSERT_TRUE(WriteAll(path, SmallModelText()));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        view = qobject_cast<CWireView *>(frame->MdiArea()->currentSubWindow()->widget());
        ASSERT_NE(view, nullptr);
        QCoreApplication::processEvents();
    }
    int Run(const QString &line, bool quiet = true) {
        return frame->Interpreter().ExecuteCommand(line, quiet);
    }
    QAction *Item(const QString &menu, const QString &label) const {
        for (QAction *m : frame->menuBar()->actions())
            if (m->text().remove(QLatin1Char('&')) == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (a->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")) == label) return a;
        return nullptr;
    }
    // Answers the next Command window that comes up: checks what it
    // offers, types the line and presses OK (or Cancel for an empty line).
    // Answers the command window when it is next up (waiting for it, as a
    // loaded machine may be slow to show it), then does then(): the answer
    // to the window that comes after is set up only once this one is given.
    void AnswerCommandWindow(const QString &line, const std::function<void(CCommandDlg *)> &look = {},
                             const std::function<void()> &then = {}, int waited = 0) {
        QTimer::singleShot(waited ? 10 : 0, [=] {
            auto *dlg = qobject_cast<CCommandDlg *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) {
                if (waited < 6000)
                    AnswerCommandWindow(line, look, then, waited + 1);
                else
                    ADD_FAILURE() << "the command window did not come up";
                return;
            }
            if (look) look(dlg);
            if (line.isEmpty())
                dlg->reject();
            else {
                dlg->CommandBox()->setEditText(line);
                dlg->accept();
            }
            if (then) then();
        });
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    CWireView *view = nullptr;
};

// The window offers the last line selected: what the user types replaces
// it instead of running on behind it, and runs as typed.
TEST_F(CommandWindowTest, TypingReplacesTheOfferedLine) {
    Open();
    frame->RememberCommand(QStringLiteral("Select a c"));
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    QString offered, typed, prefix;
    // Once the window is up: look, type, and close it with Cancel.
    AnswerCommandWindow(QString(), [&](CCommandDlg *dlg) {
        offered = dlg->CommandBox()->currentText();
        QTest::keyClicks(dlg->CommandBox()->lineEdit(), QStringLiteral("Select b"));
        typed = dlg->CommandBox()->currentText();
        // A typed beginning of a recent line stays as typed.
        dlg->CommandBox()->lineEdit()->selectAll();
        QTest::keyClicks(dlg->CommandBox()->lineEdit(), QStringLiteral("Select a"));
        prefix = dlg->CommandBox()->currentText();
    });
    item->trigger();
    EXPECT_EQ(offered, QStringLiteral("Select a c"));
    EXPECT_EQ(typed, QStringLiteral("Select b"));
    EXPECT_EQ(prefix, QStringLiteral("Select a"));
}

TEST_F(CommandWindowTest, CommandWindowRunsLinesReportsErrorsAndRemembersThem) {
    Open();
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    // A new installation offers "Help Help"; an unknown verb shows its
    // error and the window opens again with the line; then a good line
    // ends the loop.
    QStringList offered;
    QString second;
    // The second answer waits for the window to come up again after the
    // first line has run.
    AnswerCommandWindow(
        QStringLiteral("nosuchverb 1"),
        [&](CCommandDlg *dlg) {
            for (int i = 0; i < dlg->CommandBox()->count(); ++i)
                offered << dlg->CommandBox()->itemText(i);
            Shoot(dlg, "command_window.png");
        },
        [&] {
            AnswerCommandWindow(QStringLiteral("SetLatLonRad 200 400 55"),
                                [&](CCommandDlg *dlg) { second = dlg->CommandBox()->currentText(); });
        });
    item->trigger();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Help Help")});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Command error 1\nUnknown command:\nnosuchverb 1"));
    EXPECT_EQ(second, QStringLiteral("nosuchverb 1"));
    // The line ran on the active wireframe view: one step into -180..180.
    EXPECT_DOUBLE_EQ(view->Cam().lat, -160.0);
    EXPECT_DOUBLE_EQ(view->Cam().lon, 40.0);
    EXPECT_DOUBLE_EQ(view->Cam().radius, 55.0);
    // Both lines are remembered, the newest first, also in the profile.
    const QStringList &recent = app->m_settings.recentCommands;
    EXPECT_EQ(recent.mid(0, 3), (QStringList{QStringLiteral("SetLatLonRad 200 400 55"),
                                             QStringLiteral("nosuchverb 1"), QString()}));
    EXPECT_EQ(
        app->Profile().getString(QStringLiteral("RecentCommands"), QStringLiteral("Command1"), QString()),
        QStringLiteral("nosuchverb 1"));

    // A repeated line moves up from its place; a 33rd line drops the oldest.
    frame->RememberCommand(QStringLiteral("nosuchverb 1"));
    EXPECT_EQ(recent.mid(0, 3), (QStringList{QStringLiteral("nosuchverb 1"),
                                             QStringLiteral("SetLatLonRad 200 400 55"), QString()}));
    for (int i = 0; i < 32; ++i)
        frame->RememberCommand(QStringLiteral("// %1").arg(i));
    EXPECT_EQ(recent.size(), 32);
    EXPECT_EQ(recent.first(), QStringLiteral("// 31"));
    EXPECT_EQ(recent.last(), QStringLiteral("// 0"));
    EXPECT_EQ(
        app->Profile().getString(QStringLiteral("RecentCommands"), QStringLiteral("Command31"), QString()),
        QStringLiteral("// 0"));

    // "No open model." for a verb that needs one; Cancel ends the loop.
    doc->SetModifiedFlag(false);
    messages.clear();
    AnswerCommandWindow(QStringLiteral("File.Close"));
    item->trigger();
    EXPECT_EQ(app->GetDocumentCount(), 0);
    EXPECT_TRUE(messages.empty());
    AnswerCommandWindow(QStringLiteral("SetDivMult 2"), {}, [&] { AnswerCommandWindow(QString()); });
    item->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Command error 2\nNo open model."));
}

TEST_F(CommandWindowTest, ViewVerbsMoveTheActiveViewsCamera) {
    Open();
    const Camera start = view->Cam();
    // Forms that do nothing.
    for (const char *line : {"SetLook 1 2", "SetLatLonRad", "Zoom"}) {
        EXPECT_EQ(Run(QString::fromLatin1(line)), 0) << line;
        EXPECT_EQ(view->Cam().target[0], start.target[0]) << line;
        EXPECT_EQ(view->Cam().lat, start.lat) << line;
    }
    EXPECT_EQ(Run(QStringLiteral("SetLook 1 2 3")), 0);
    EXPECT_EQ(view->Cam().target[2], 3.0);
    EXPECT_EQ(Run(QStringLiteral("SetLatLonRad -200")), 0);
    EXPECT_EQ(view->Cam().lat, 160.0);
    EXPECT_EQ(Run(QStringLiteral("SetLatLonRad 600 0")), 0);
    EXPECT_EQ(view->Cam().lat, 240.0);

    // Zoom on a single point makes it the look point, distance kept; on a
    // curve it fits the curve's box.
    kx_OBJ b = kx_GetObjectFromName(doc->Model(), "b");
    kx_OBJ k = kx_GetObjectFromName(doc->Model(), "k");
    ASSERT_TRUE(b && k);
    doc->SelectObject(b, 1);
    const double radius = view->Cam().radius;
    EXPECT_EQ(Run(QStringLiteral("Zoom")), 0);
    EXPECT_EQ(view->Cam().target[0], 10.0);
    EXPECT_EQ(view->Cam().radius, radius);
    // SetLook with one object selected: the centre of its box (the
    // cubic from (0,0,0) to (0,4,2) reaches x = 7.5).
    doc->ClearSelection();
    doc->SelectObject(k, 1);
    EXPECT_EQ(Run(QStringLiteral("SetLook")), 0);
    EXPECT_NEAR(view->Cam().target[0], 3.75, 1e-9);
    EXPECT_EQ(Run(QStringLiteral("Zoom")), 0);
    EXPECT_NEAR(view->Cam().target[1], 2.0, 1e-9);
    EXPECT_EQ(Run(QStringLiteral("ZoomVisible")), 0);
    // Two points less than a unit apart: their box, however small, is
    // zoomed to (its centre becomes the look point, not the first point).
    EXPECT_EQ(Run(QStringLiteral("Create AbsPoint n1 1 1 / 0.2 0 0 ;")), 0);
    EXPECT_EQ(Run(QStringLiteral("Create AbsPoint n2 1 1 / 0.6 0 0 ;")), 0);
    EXPECT_EQ(Run(QStringLiteral("Select n1 n2")), 0);
    EXPECT_EQ(Run(QStringLiteral("Zoom")), 0);
    EXPECT_NEAR(view->Cam().target[0], 0.4, 1e-9);
    // Two points one ulp apart are one point for the model: the first
    // becomes the look point and the distance stays, as for the exact pair.
    EXPECT_EQ(Run(QStringLiteral("Create AbsPoint u1 1 1 / 0.3 0 0 ;")), 0);
    EXPECT_EQ(Run(QStringLiteral("Create AbsPoint u2 1 1 / 0.30000000000000004 0 0 ;")), 0);
    EXPECT_EQ(Run(QStringLiteral("Create AbsPoint u3 1 1 / 0.3 0 0 ;")), 0);
    for (const char *pair : {"Select u1 u3", "Select u1 u2"}) {
        SCOPED_TRACE(pair);
        EXPECT_EQ(Run(QStringLiteral("SetLatLonRad 10 20 35")), 0);
        EXPECT_EQ(Run(QLatin1String(pair)), 0);
        EXPECT_EQ(Run(QStringLiteral("Zoom")), 0);
        EXPECT_EQ(view->Cam().radius, 35.0);
        EXPECT_NEAR(view->Cam().target[0], 0.3, 1e-12);
    }

    EXPECT_EQ(Run(QStringLiteral("SetOrtho")), 0);
    EXPECT_EQ(view->Cam().ortho, 1);
    EXPECT_EQ(Run(QStringLiteral("SetOrtho off")), 0);
    EXPECT_EQ(view->Cam().ortho, 0);
    EXPECT_EQ(Run(QStringLiteral("SetSymmetry")), 0);
    EXPECT_TRUE(frame->Interpreter().Symmetry());
    EXPECT_EQ(view->m_symmetryImages, 1);
    EXPECT_EQ(Run(QStringLiteral("SetSymmetry OFF")), 0);
    EXPECT_EQ(view->m_symmetryImages, 0);
    EXPECT_EQ(Run(QStringLiteral("SetViewLayers 3 1")), 0);
    EXPECT_EQ(view->m_viewLayers, (std::vector<int>{3, 1}));
    EXPECT_EQ(Run(QStringLiteral("SetViewLayers")), 0);
    EXPECT_TRUE(view->m_viewLayers.empty());

    // Spin: 0 is refused; a second Spin while spinning is refused.
    frame->Interpreter().SetCommandPath(dir.path());
    EXPECT_EQ(Run(QStringLiteral("Spin 0")), 0);
    EXPECT_FALSE(view->Spinning());
    EXPECT_TRUE(
        ReadAll(Path(QStringLiteral("%cmdmsg.txt"))).endsWith("Spin period must be a non-zero number."));
    EXPECT_EQ(Run(QStringLiteral("Spin 10")), 0);
    EXPECT_TRUE(view->Spinning());
    EXPECT_EQ(Run(QStringLiteral("Spin 0")), 0);
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("%cmdmsg.txt")))
                    .endsWith("Please stop the current spin before entering another Spin command."));
    view->SetSpin(false);

    EXPECT_EQ(Run(QStringLiteral("SetTransparency 2")), 0);
    EXPECT_EQ(Run(QStringLiteral("SetTransparency")), 0);
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("%cmdmsg.txt"))).endsWith("Render transparency = 1.000"));
    EXPECT_EQ(Run(QStringLiteral("SetTransparency -1")), 0);
    EXPECT_EQ(Run(QStringLiteral("SetTransparency")), 0);
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("%cmdmsg.txt"))).endsWith("Render transparency = 0.000"));

    // The switches flip, write the profile and say what they became.
    const bool bold = app->m_settings.boldHighlight;
    EXPECT_EQ(Run(QStringLiteral("ToggleBoldHighlight")), 0);
    EXPECT_EQ(app->m_settings.boldHighlight, !bold);
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("%cmdmsg.txt")))
                    .endsWith(bold ? "BoldHighlight off" : "BoldHighlight on"));
    EXPECT_EQ(app->Profile().getYes(QStringLiteral("Display"), QStringLiteral("BoldHighlight"),
                                    QStringLiteral("x")),
              !bold);
    const bool ss = app->m_settings.ssDrag;
    EXPECT_EQ(Run(QStringLiteral("ToggleSSDrag")), 0);
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("%cmdmsg.txt")))
                    .endsWith(ss ? "Selection set dragging disabled" : "Selection set dragging enabled"));
    // Each switch twice: on and off again, with its profile key.
    const struct {
        const char *line, *section, *key, *on, *off;
        bool ProgramSettings::*value;
    } switches[] = {{"ToggleBezierDraw", "Settings", "DrawBezier", "Bezier Draw on", "Bezier Draw off",
                     &ProgramSettings::drawBezier},
                    {"ToggleClickToClear", "Settings", "ClickToClear",
                     "Clearing of selection set by\nclicking in empty space enabled",
                     "Clearing of selection set by\nclicking in empty space disabled",
                     &ProgramSettings::clickToClear}};
    for (const auto &sw : switches)
        for (int round = 0; round < 2; ++round) {
            const bool before = app->m_settings.*sw.value;
            EXPECT_EQ(Run(QLatin1String(sw.line)), 0);
            EXPECT_EQ(app->m_settings.*sw.value, !before) << sw.line;
            EXPECT_EQ(
                app->Profile().getYes(QLatin1String(sw.section), QLatin1String(sw.key), QStringLiteral("x")),
                !before)
                << sw.line;
            EXPECT_TRUE(ReadAll(Path(QStringLiteral("%cmdmsg.txt"))).endsWith(before ? sw.off : sw.on))
                << sw.line;
        }
    const bool normals = app->m_settings.displayTrimSurfNormals;
    EXPECT_EQ(Run(QStringLiteral("ToggleTrimSurfNormals")), 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("%cmdmsg.txt"))));
    EXPECT_EQ(app->m_settings.displayTrimSurfNormals, !normals);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommandWindowTest, StopDialogStopsALongOperationAtItsNextStep) {
    Open();
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    bool clicked = false;
    int stepsAfterClick = 0;
    bool stopped = false;
    {
        StopButton stop;
        ASSERT_NE(CStopDlg::Current(), nullptr);
        // While it is up, Window/Command is not available.
        frame->UpdateCommandUINow();
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu() && m->menu()->actions().contains(item)) emit m->menu()->aboutToShow();
        EXPECT_FALSE(item->isEnabled());
        // It sits on the view's corner and follows the view's frame (the
        // window system confirms a window's place when it gets to it).
        const auto onCorner = [&] { return CStopDlg::Current()->pos() == view->mapToGlobal(QPoint(0, 0)); };
        const auto where = [&] {
            return PointText(CStopDlg::Current()->pos()) + " against the corner " +
                   PointText(view->mapToGlobal(QPoint(0, 0)));
        };
        EXPECT_TRUE(QTest::qWaitFor(onCorner, 30000)) << where();
        frame->MdiArea()->currentSubWindow()->move(40, 30);
        EXPECT_TRUE(QTest::qWaitFor(onCorner, 30000)) << where();
        // The whole screen: the dialog is a window of its own over the view.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(CStopDlg::Current(), 120000));
        QDir().mkpath(QLatin1String(kShots));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QLatin1String(kShots) +
                                                             QStringLiteral("/stop_dialog.png"));
        QTimer::singleShot(200, [&] {
            QTest::mouseClick(CStopDlg::Current()->Button(), Qt::LeftButton);
            clicked = true;
        });
        // A long computation that looks at the button between its steps: the
        // step that sees the click is the last one.
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 120000) {
            QThread::msleep(20);
            const bool before = clicked;
            if (stop.Stopped()) {
                stopped = true;
                break;
            }
            if (before || clicked) ++stepsAfterClick;
        }
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(stepsAfterClick, 0);
    }
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    for (QAction *m : frame->menuBar()->actions())
        if (m->menu() && m->menu()->actions().contains(item)) emit m->menu()->aboutToShow();
    EXPECT_TRUE(item->isEnabled());

    // Stop on a spinning view ends the spin.
    view->StartSpin(10);
    auto *dlg = new CStopDlg;
    CStopDlg::SetAnimatedView(view);
    QTest::mouseClick(dlg->Button(), Qt::LeftButton);
    EXPECT_FALSE(view->Spinning());
    EXPECT_EQ(CStopDlg::Current(), nullptr);
}

// A small program that writes its arguments, one a line, into a file.
QString ArgumentWriter(const QString &folder) {
    const QString script = folder + QStringLiteral("/args.py");
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Written beside and renamed into place: the file is whole once it is
    // there.
    f.write("import os, sys\nopen(sys.argv[1] + '.part', 'w').write('\\n'.join(sys.argv[2:]))\n"
            "os.rename(sys.argv[1] + '.part', sys.argv[1])\n");
    return script;
}

TEST_F(CommandWindowTest, MacrosStartTheirProgramWithTheArgumentsAsGiven) {
    const QString script = ArgumentWriter(dir.path());
    const QString outFile = dir.filePath(QStringLiteral("args.txt"));
    const QString marker = dir.filePath(QStringLiteral("touched"));
    Open();
    platform::Profile &p = app->Profile();
    MacroRecord hidden{QStringLiteral("Hidden"), QStringLiteral("/bin/true"), {}, {}, false, false};
    MacroRecord args{
        QStringLiteral("Args"),
        QStringLiteral("python3"),
        QStringLiteral("\"%1\" \"%2\" \"a;b\" \"$(touch %3)\" `x` plain").arg(script, outFile, marker),
        {},
        false,
        true};
    MacroRecord missing{
        QStringLiteral("Missing"), QStringLiteral("/nonexistent/program"), {}, {}, false, true};
    WriteMacro(p, 1, hidden);
    WriteMacro(p, 2, args);
    WriteMacro(p, 3, missing);
    frame->RebuildMacros();
    // The Tools menu: a separator and the items of the macros shown on it.
    QMenu *tools = nullptr;
    for (QAction *m : frame->menuBar()->actions())
        if (m->text().remove(QLatin1Char('&')) == QLatin1String("Tools")) tools = m->menu();
    ASSERT_NE(tools, nullptr);
    const QList<QAction *> items = tools->actions();
    int at = -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->property("commandId").toInt() == kMacrosMenuId) at = i;
    ASSERT_GE(at, 0);
    ASSERT_GE(items.size(), at + 4);
    EXPECT_TRUE(items[at + 1]->isSeparator());
    EXPECT_EQ(items[at + 2]->text(), QStringLiteral("Args"));
    EXPECT_EQ(items[at + 2]->property("commandId").toInt(), 33072);
    EXPECT_EQ(items[at + 3]->property("commandId").toInt(), 33073);

    items[at + 2]->trigger();
    EXPECT_EQ(LastMacroStart().mid(0, 1), QStringList{QStringLiteral("python3")});
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(outFile) && t.elapsed() < 120000)
        QThread::msleep(50);
    EXPECT_EQ(QString::fromUtf8(ReadAll(outFile)),
              QStringLiteral("a;b\n$(touch %1)\n`x`\nplain").arg(marker));
    EXPECT_FALSE(QFile::exists(marker));

    items[at + 3]->trigger();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Cannot run macro: Missing"));
}

TEST_F(CommandWindowTest, MacroDialogAddsEditsMovesAndRemoves) {
    Open();
    int rebuilds = 0;
    CMacroDlg dlg(
        app->Profile(),
        [&] {
            ++rebuilds;
            frame->RebuildMacros();
        },
        frame);
    EXPECT_EQ(dlg.List()->count(), 0);
    EXPECT_FALSE(dlg.Button("run")->isEnabled());
    auto answer = [&dlg](const QString &name, const QString &command, bool menu) {
        dlg.runDataDialog = [=](CMacroDataDlg &d) {
            d.m_name = name;
            d.m_command = command;
            d.m_onMenu = menu;
            return int(QDialog::Accepted);
        };
    };
    // Without a name a macro is named after its program's file title.
    answer(QString(), QStringLiteral("/opt/tools/hull.old/run"), false);
    dlg.OnAdd();
    answer(QString(), QStringLiteral("  /opt/tools/mesh.exe"), true);
    dlg.OnAdd();
    answer(QStringLiteral("Third"), QStringLiteral("mesh.bat"), true);
    dlg.OnAdd();
    EXPECT_EQ(rebuilds, 3);
    ASSERT_EQ(dlg.List()->count(), 3);
    EXPECT_EQ(dlg.List()->item(0)->text(), QStringLiteral("run"));
    EXPECT_EQ(dlg.List()->item(1)->text(), QStringLiteral("mesh"));
    EXPECT_EQ(ReadMacro(app->Profile(), 2, false).command, QStringLiteral("/opt/tools/mesh.exe"));
    EXPECT_EQ(dlg.List()->currentRow(), 2);
    EXPECT_TRUE(dlg.Button("up")->isEnabled());
    EXPECT_FALSE(dlg.Button("down")->isEnabled());
    Shoot(&dlg, "macros_dialog.png");

    dlg.OnMoveUp();
    EXPECT_EQ(ReadMacro(app->Profile(), 2, false).name, QStringLiteral("Third"));
    EXPECT_EQ(dlg.List()->currentRow(), 1);
    // Removing the first leaves the others as macros 1 and 2.
    dlg.List()->setCurrentRow(0);
    dlg.OnRemove();
    EXPECT_EQ(MacroCount(app->Profile()), 2);
    EXPECT_EQ(ReadMacro(app->Profile(), 1, false).name, QStringLiteral("Third"));
    EXPECT_EQ(ReadMacro(app->Profile(), 2, false).name, QStringLiteral("mesh"));
    EXPECT_TRUE(ReadMacro(app->Profile(), 3, false).name.isEmpty());
    // The old last macro's six keys are gone from the file, not left empty.
    for (const char *key : {":Name", ":Command", ":Arguments", ":PromptForArgs", ":ArgsPrompt", ":OnMenu"})
        EXPECT_FALSE(app->Profile().contains(QStringLiteral("Macros"), QStringLiteral("Macro3") + QLatin1String(key)))
            << key;
    EXPECT_FALSE(ReadAll(app->Profile().fileName()).contains("Macro3")) << ReadAll(app->Profile().fileName()).constData();
    EXPECT_EQ(MenuMacroNumber(app->Profile(), 2), 2);
    // A program whose file name begins with its only full stop keeps that
    // name whole: an empty name would end the list there.
    answer(QString(), QStringLiteral("/opt/tools/.hullcheck"), false);
    dlg.OnAdd();
    EXPECT_EQ(MacroCount(app->Profile()), 3);
    EXPECT_EQ(ReadMacro(app->Profile(), 3, false).name, QStringLiteral(".hullcheck"));

    // The properties dialog refuses an empty command.
    CMacroDataDlg data(frame);
    QTimer::singleShot(0, [&] {
        data.Edit("command")->setText(QStringLiteral("   "));
        data.accept();
        EXPECT_TRUE(data.isVisible());
        data.reject();
    });
    EXPECT_EQ(data.exec(), int(QDialog::Rejected));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("A command must be entered for the macro."));
}

} // namespace

namespace {

// A view made from the wireframe view is not one of the graphics views.
class DerivedWireView : public CWireView {
public:
    using CWireView::CWireView;
};

TEST_F(CommandWindowTest, GraphicsViewsAndSliderVariables) {
    Open();
    EXPECT_TRUE(IsGraphicsView(view));
    EXPECT_FALSE(IsGraphicsView(frame));
    EXPECT_FALSE(IsGraphicsView(nullptr));
    {
        DerivedWireView derived;
        EXPECT_FALSE(IsGraphicsView(&derived));
        CRenderView render;
        COffsetsView offsets;
        CSurfaceCurvature curvature;
        CShipLinesView lines;
        for (const QWidget *w : std::initializer_list<const QWidget *>{&render, &offsets, &curvature, &lines})
            EXPECT_TRUE(IsGraphicsView(w)) << w->metaObject()->className();
        C2DDView plain;
        EXPECT_FALSE(IsGraphicsView(&plain));
    }
    // Variables: literal value and limits, finite, low <= high.
    const QString path = Path(QStringLiteral("vars.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v1 / 1.5 L ( 0, 10 ) ;\n"
                               "Variable v2 / v1 L ( 0, 20 ) ;\nVariable v3 / 2 L ( , 20 ) ;\n"
                               "Variable v4 / 2 L ( 5, 1 ) ;\nEndModel;\n"));
    CVzfDoc *vars = app->OpenDocumentFile(path);
    ASSERT_NE(vars, nullptr);
    const struct {
        const char *name;
        bool fits;
    } cases[] = {{"v1", true}, {"v2", false}, {"v3", false}, {"v4", false}};
    for (const auto &c : cases) {
        kx_OBJ v = kx_GetObjectFromName(vars->Model(), c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(IsRealWithFiniteLimits(v), c.fits) << c.name;
    }

    // A submenu popped up at the cursor answers the item chosen in it; a
    // position without a submenu says so and shows nothing.
    QMenu menu;
    menu.addAction(QStringLiteral("plain"));
    QMenu *sub = menu.addMenu(QStringLiteral("sub"));
    sub->addAction(QStringLiteral("first"));
    QAction *second = sub->addAction(QStringLiteral("second"));
    messages.clear();
    EXPECT_EQ(TrackSubMenuAtCursor(&menu, 0), nullptr);
    EXPECT_EQ(TrackSubMenuAtCursor(&menu, 5), nullptr);
    EXPECT_EQ(MessageTexts(), QStringList(2, QStringLiteral("Problem loading a menu or submenu.")));
    QTimer::singleShot(0, [sub] {
        QTest::keyClick(sub, Qt::Key_Down);
        QTest::keyClick(sub, Qt::Key_Down);
        QTest::keyClick(sub, Qt::Key_Return);
    });
    EXPECT_EQ(TrackSubMenuAtCursor(&menu, 1), second);
}

} // namespace

namespace {

// The macro items after Tools/Macros... (separator included).
QList<QAction *> MacroItems(QMenuBar *bar) {
    QList<QAction *> found;
    for (QAction *m : bar->actions())
        if (m->menu())
            for (QAction *a : m->menu()->actions())
                if (a->property("macroItem").toBool()) found << a;
    return found;
}

TEST_F(CommandWindowTest, MacroItemsAskForArgumentsAndFollowTheProfile) {
    const QString script = ArgumentWriter(dir.path());
    const QString outFile = dir.filePath(QStringLiteral("args.txt"));
    // The second macro has no prompt of its own.
    Open(QStringLiteral("[Macros]\nMacro1:Name=Ask\nMacro1:Command=python3\nMacro1:Arguments=unused\n"
                        "Macro1:PromptForArgs=YES\nMacro1:ArgsPrompt=Which hull?\nMacro1:OnMenu=Yes\n"
                        "Macro2:Name=Plain\nMacro2:Command=python3\nMacro2:PromptForArgs=yes\n"
                        "Macro2:OnMenu=yes\n"));
    platform::Profile &p = app->Profile();
    frame->RebuildMacros();
    QList<QAction *> items = MacroItems(frame->menuBar());
    ASSERT_EQ(items.size(), 3);

    // The arguments box shows the macro's prompt (or the usual one) and
    // its text is what the program gets; Cancel starts nothing.
    struct Case {
        int item;
        const char *prompt;
        bool ok;
    } cases[] = {{1, "Which hull?", true}, {2, "Enter command line argument(s):", false}};
    for (const Case &c : cases) {
        QFile::remove(outFile);
        const QStringList before = LastMacroStart();
        QString shownPrompt;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CCmdLineArgsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            for (QLabel *l : dlg->findChildren<QLabel *>())
                if (!l->text().isEmpty()) shownPrompt = l->text();
            auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("arguments"));
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->text().isEmpty());
            QTest::keyClicks(edit, QStringLiteral("\"%1\" \"%2\" one \"two words\"").arg(script, outFile));
            QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        items[c.item]->trigger();
        EXPECT_EQ(shownPrompt, QString::fromLatin1(c.prompt));
        if (!c.ok) {
            EXPECT_EQ(LastMacroStart(), before);
            continue;
        }
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(outFile) && t.elapsed() < 120000)
            QThread::msleep(50);
        EXPECT_EQ(QString::fromUtf8(ReadAll(outFile)), QStringLiteral("one\ntwo words"));
    }
    EXPECT_TRUE(messages.empty());

    // A macro removed while its item is still on the menu runs nothing.
    ClearMacro(p, 2);
    ClearMacro(p, 1);
    const QStringList before = LastMacroStart();
    items[2]->trigger();
    EXPECT_EQ(LastMacroStart(), before);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Cannot run macro: "));

    // With no macros left the separator and the items go.
    frame->RebuildMacros();
    QCoreApplication::processEvents();
    EXPECT_TRUE(MacroItems(frame->menuBar()).isEmpty());
}

} // namespace

namespace {

// The flattening program asks first when trimmed surfaces are selected and
// the divisions multiplier is above 1; No starts nothing.
TEST_F(CommandWindowTest, FlatteningMacroAsksAboutTrimmedSurfaces) {
    Open(QStringLiteral("[Macros]\nMacro1:Name=Flatten\nMacro1:Command=/nonexistent/tools/QEVDAR.exe\n"
                        "Macro1:OnMenu=yes\n"));
    const QString path = Path(QStringLiteral("trimmed.vz2"));
    ASSERT_TRUE(WriteAll(path,
                         "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                         "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                         "AbsPoint d 12 1 / 0 4 0 ;\nBSurf bs 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;\n"
                         "AbsMagnet m1 1 1 / bs 0.1 0.1 ;\nAbsMagnet m2 1 1 / bs 0.9 0.1 ;\n"
                         "AbsMagnet m3 1 1 / bs 0.9 0.9 ;\nAbsMagnet m4 1 1 / bs 0.1 0.9 ;\n"
                         "LineSnake e1 1 1 8x1 / * m1 m2 ;\nLineSnake e2 1 1 8x1 / * m2 m3 ;\n"
                         "LineSnake e3 1 1 8x1 / * m3 m4 ;\nLineSnake e4 1 1 8x1 / * m4 m1 ;\n"
                         "TrimSurf t1 1 3 8x1 8x1 0 / 1 100 bs { e1 e2 e3 e4 } ;\n"
                         "TrimSurf t2 1 3 8x1 8x1 0 / 1 100 bs { e1 e2 e3 e4 } ;\nEndModel;\n"));
    CVzfDoc *trimmed = app->OpenDocumentFile(path);
    ASSERT_NE(trimmed, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->ActiveDocument(), trimmed);
    frame->RebuildMacros();
    const QList<QAction *> items = MacroItems(frame->menuBar());
    ASSERT_EQ(items.size(), 2);
    auto O = [&](const char *n) { return kx_GetObjectFromName(trimmed->Model(), n); };
    const QString one = QStringLiteral(
        "There is a Trimmed Surface in the selection set and\nthe model divisions multiplier is greater than "
        "1.\nFlattening this surface could take a significant amount of time\nand/or yield a large number of "
        "mesh triangles.\nContinue?");
    const QString several = QStringLiteral(
        "There are Trimmed Surfaces in the selection set and\nthe model divisions multiplier is greater than "
        "1.\nFlattening these surfaces could take a significant amount of time\nand/or yield a large number "
        "of "
        "mesh triangles.\nContinue?");
    const QString cannot = QStringLiteral("Cannot run macro: Flatten");
    const struct {
        int multiplier;
        HandleList selected;
        int answer;
        QStringList told;
    } cases[] = {
        {2, {O("t1"), O("bs")}, platform::IDNO, {one}},
        {2, {O("t1"), O("t2")}, platform::IDNO, {several}},
        {2, {O("t1"), O("t2")}, platform::IDYES, {several, cannot}},
        {1, {O("t1")}, platform::IDNO, {cannot}},
        {2, {O("bs")}, platform::IDNO, {cannot}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(kx_SetModelDivMult(trimmed->Model(), c.multiplier), 0);
        trimmed->Selection() = c.selected;
        answer = c.answer;
        messages.clear();
        items[1]->trigger();
        QStringList told;
        for (const auto &m : messages)
            told << m.text;
        EXPECT_EQ(told, c.told) << c.multiplier << " " << c.selected.size();
    }
}

} // namespace

namespace {

// Activating the frame rebuilds the macro items from the profile: at most
// fifteen, with the ids in order.
TEST_F(CommandWindowTest, FifteenMacroItemsAtMostAfterTheFrameIsActivated) {
    Open();
    platform::Profile &p = app->Profile();
    for (int n = 1; n <= 17; ++n)
        WriteMacro(p, n, {QStringLiteral("M%1").arg(n), QStringLiteral("/bin/true"), {}, {}, false, n != 2});
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(frame, &activation);
    const QList<QAction *> items = MacroItems(frame->menuBar());
    ASSERT_EQ(items.size(), 16);
    EXPECT_TRUE(items[0]->isSeparator());
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(items[k]->text(), QStringLiteral("M%1").arg(k == 1 ? 1 : k + 1)) << k;
        EXPECT_EQ(items[k]->property("commandId").toInt(), 33071 + k) << k;
        EXPECT_TRUE(items[k]->isEnabled()) << k;
    }
}

} // namespace

namespace {

// A measurement typed in the Command window shows the same numbers a
// command file reports: the foot of a point on a sphere octant of radius
// 1.5 and its distance |p| - R; a refusal shows its words.
// A line that fails for a reason of its own (a deletion refused for the
// object's dependents) says why, as a command file's report does; the
// object stays.
TEST_F(CommandWindowTest, ARefusedDeletionSaysWhy) {
    Open();
    for (const char *line : {"Create AbsPoint p1 1 1 / 0 0 0 ;", "Create AbsPoint p2 1 1 / 1 0 0 ;",
                             "Create Line ln 1 1 8x1 / * p1 p2 ;", "Select p1"})
        ASSERT_EQ(Run(QString::fromLatin1(line)), 0) << line;
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    messages.clear();
    AnswerCommandWindow(QStringLiteral("Delete"));
    item->trigger();
    QStringList texts;
    for (const auto &m : messages)
        texts << m.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("The command failed:\nNO objects were deleted:\n'p1' has 1 or more "
                                              "dependents.")))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "p1"), nullptr);
}

TEST_F(CommandWindowTest, MeasurementsShowTheirNumbersInTheBox) {
    Open();
    const char *h = "0.7071067811865476";
    const QString lines[] = {
        QStringLiteral("Create AbsPoint c0 1 1 / 1.5 0 0 ;"), QStringLiteral("Create AbsPoint c1 1 1 / 1.5 1.5 0 ;"),
        QStringLiteral("Create AbsPoint c2 1 1 / 0 1.5 0 ;"), QStringLiteral("Create AbsPoint c3 1 1 / 1.5 0 1.5 ;"),
        QStringLiteral("Create AbsPoint c4 1 1 / 1.5 1.5 1.5 ;"), QStringLiteral("Create AbsPoint c5 1 1 / 0 1.5 1.5 ;"),
        QStringLiteral("Create AbsPoint c6 1 1 / 0 0 1.5 ;"),
        QStringLiteral("Create NURBSurf oc 1 1 8x1 8x1 0 / 2 2 * * 3 { c0 1 c1 %1 c2 1 c3 %1 c4 0.5 c5 %1 c6 1 c6 %1 "
                       "c6 1 } ;")
            .arg(QLatin1String(h)),
        QStringLiteral("Create AbsPoint q 1 1 / 2 2 1 ;"), QStringLiteral("Select q oc")};
    for (const QString &line : lines)
        ASSERT_EQ(Run(line), 0) << line.toStdString();
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    struct Case {
        const char *line, *shown;
    };
    const Case cases[] = {
        {"ClosestPoint", "err= 0  surf= oc   u,v=   0.500,   0.227\np1:   1.000   1.000   0.500   d=   1.500"},
        {"Jacobian", "Command: Jacobian\nRequires a solid be selected."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        if (std::string(c.line) == "Jacobian") ASSERT_EQ(Run(QStringLiteral("Select oc")), 0);
        messages.clear();
        // A line that runs closes the window for good: nothing else to answer
        // (a second answer would wait on and take the next case's window).
        AnswerCommandWindow(QString::fromLatin1(c.line));
        item->trigger();
        // The answer is shown once no box is up: waited for, not timed.
        for (int i = 0; i < 3000 && messages.empty(); ++i)
            QTest::qWait(10);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QString::fromLatin1(c.shown));
    }
}

} // namespace

namespace {

// Answers the Stop dialog of the running command once it is up: Esc on its
// button, or a click on it.
void StopWhenUp(bool byKey, int waited = 0) {
    QTimer::singleShot(20, [=] {
        CStopDlg *dlg = CStopDlg::Current();
        if (!dlg || !dlg->isVisible()) {
            if (waited < 3000)
                StopWhenUp(byKey, waited + 1);
            else
                ADD_FAILURE() << "the Stop dialog did not come up";
            return;
        }
        if (byKey)
            QTest::keyClick(dlg->Button(), Qt::Key_Escape);
        else
            QTest::mouseClick(dlg->Button(), Qt::LeftButton);
    });
}

} // namespace

// A long line typed in the Command window runs under a Stop dialog; Esc on
// it, like a click, ends the line at once, the window does not open again
// (the line succeeded) and Window/Command is available afterwards. A silent
// line shows no box, and Silent is not kept for the next opening.
TEST_F(CommandWindowTest, LongLineFromTheCommandWindowStopsByKeyAndByClick) {
    Open();
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    const auto silentBox = [](CCommandDlg *dlg) { return dlg->findChild<QCheckBox *>(QStringLiteral("silent")); };
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "click, silent");
        messages.clear();
        AnswerCommandWindow(
            QStringLiteral("InfiniteLoop 10"), [&](CCommandDlg *dlg) { silentBox(dlg)->setChecked(!byKey); },
            [=] { StopWhenUp(byKey); });
        item->trigger();
        EXPECT_EQ(CStopDlg::Current(), nullptr);
        frame->UpdateCommandUINow();
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(app->m_settings.recentCommands.value(0), QStringLiteral("InfiniteLoop 10"));
        if (byKey) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Stopped after"))) << messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    bool silentOffered = true;
    AnswerCommandWindow(QString(), [&](CCommandDlg *dlg) { silentOffered = silentBox(dlg)->isChecked(); });
    item->trigger();
    EXPECT_FALSE(silentOffered);
}

// A colour file named in the Command window colours its surface while the
// table fits the divisions: a doubled division multiplier typed next makes
// it no longer fit, and putting the multiplier back makes it fit again. The
// report names the count of surfaces read.
TEST_F(CommandWindowTest, RenderColoursNamedInTheCommandWindowFitWhileTheDivisionsStay) {
    StartApp();
    frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("rs.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nDivMult: 1\nBeginModel;\n"
                               "AbsPoint a 1 -1 / 0 0 0 ;\nAbsPoint b 1 -1 / 10 0 0 ;\n"
                               "AbsPoint c 1 -1 / 0 5 0 ;\nAbsPoint d 1 -1 / 10 5 0 ;\n"
                               "Line l1 1 -1 4x2 / * a b ;\nLine l2 1 -1 4x2 / * c d ;\n"
                               "RuledSurf rs 5 1 4x2 2x2 0 / * l1 l2 ;\nEndModel;\n"));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    // A curve block passed over, then an all-green table of 8 by 4 intervals.
    QByteArray colours = "l1\n0 2 2\n";
    for (int k = 0; k < 9; ++k)
        colours += "0 0 1 2 3\n";
    colours += "rs\n0 8 4\n";
    for (int k = 0; k < 45; ++k)
        colours += "0 0 0 255 0\n";
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("green.TXT")), colours));
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    AnswerCommandWindow(QStringLiteral("RenderColors ") + Path(QStringLiteral("green")));
    item->trigger();
    QString shown;
    for (const auto &m : messages)
        shown += m.text + QLatin1Char('|');
    EXPECT_TRUE(shown.contains(QStringLiteral("Render colors were read for 1 surface."))) << shown.toStdString();
    EXPECT_EQ(GetRenderColors(doc, kx_GetObjectFromName(doc->Model(), "rs")), 1);
    messages.clear();
    AnswerCommandWindow(QStringLiteral("SetDivMult 2"));
    item->trigger();
    EXPECT_EQ(GetRenderColors(doc, kx_GetObjectFromName(doc->Model(), "rs")), 0);
    AnswerCommandWindow(QStringLiteral("SetDivMult 1"));
    item->trigger();
    EXPECT_EQ(GetRenderColors(doc, kx_GetObjectFromName(doc->Model(), "rs")), 1);
}
