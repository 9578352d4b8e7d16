// The undo ring of model images and the history log as the user meets them
// in the program on a real display (run under Xvfb): the keys and the Edit
// menu's states over the ring's ten images, the images beside the model
// read back, Redo dropped by a change, Undo over a save, a close and a
// reopen, images that cannot be written or read, a folder that takes no
// file, the current layer an image keeps, a value edit of the profile bar
// that Undo waits for, and the lines of the log with Annotate History.
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "views/profile_bar.h"
#include "views/report_view.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The model's text with every real in full, as the undo images hold it.
QByteArray FullText(kx_MODEL model) {
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("full.vz2"));
    if (kx_SaveModelToFile(QFile::encodeName(out).constData(), model, 0, 0) != 0) return {};
    return ReadFileBytes(out);
}

// The ten visible objects of the model, hidden one by one in the tests.
const char *const kObjects[] = {"a", "b", "c", "d", "e", "f", "k", "m", "p", "q"};

QByteArray Curves(const QByteArray &extra = {}) {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\nAbsPoint e 12 1 / 0 5 2 ;\nAbsPoint f 12 1 / -10 8 2 ;\n"
           "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\nBCurve m 10 1 8x2 / * 1\n    { e f } ;\n"
           "BCurve p 10 1 8x2 / * 1\n    { a b c } ;\nBCurve q 10 1 8x2 / * 1\n    { d e f } ;\n" +
           extra + "EndModel;\n";
}

// How many of the ten objects a model holds hidden.
int HiddenIn(kx_MODEL model) {
    int n = 0;
    for (const char *name : kObjects)
        if (kx_OBJ o = kx_GetObjectFromName(model, name); o && kx_GetObjectVis(o) < 0) ++n;
    return n;
}

// The same of a model file, read back by the kernel's reader; -1 when it
// cannot be read.
int HiddenInFile(const QString &path) {
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(QFile::encodeName(path).constData(), nullptr, &m) != 0) {
        if (m) kx_DestroyModel(m);
        return -1;
    }
    const int n = HiddenIn(m);
    kx_DestroyModel(m);
    return n;
}

// Makes folder read-only for this process: a read-only bind mount in a
// mount namespace of the test's own when it runs as root, the folder's
// permissions otherwise.
bool MakeFolderReadOnly(const QString &folder) {
    const QByteArray f = QFile::encodeName(folder);
    if (::geteuid() != 0) return ::chmod(f.constData(), 0555) == 0;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

void MakeFolderWritable(const QString &folder) {
    const QByteArray f = QFile::encodeName(folder);
    if (::geteuid() == 0)
        ::umount2(f.constData(), MNT_DETACH);
    else
        ::chmod(f.constData(), 0755);
}

// Keys typed while Ctrl is held down, as a user holds it: Ctrl goes down
// once and comes up only when told (QTest's key clicks release it after
// every key). A key that is a menu's shortcut goes to the shortcut first.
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
    if (!qt_sendShortcutOverrideEvent(w, 0, key, Qt::ControlModifier)) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(w, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

class UndoHistoryTest : public CorviewFixture {
protected:
    void Start(const QString &ini = QStringLiteral("[Display]\nWireframeAxes=no\n"),
               const QByteArray &model = Curves()) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        path = Path(QStringLiteral("curves.vz2"));
        ASSERT_TRUE(WriteAll(path, model));
        OpenModel(path);
    }
    void OpenModel(const QString &file) {
        doc = app->OpenDocumentFile(file);
        ASSERT_NE(doc, nullptr);
        view = frame->ActiveWireView();
        ASSERT_NE(view, nullptr);
        Settle();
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
    bool Enabled(const QString &item) const {
        QAction *a = MenuItem(frame->menuBar(), item);
        EXPECT_NE(a, nullptr) << item.toStdString();
        return a && a->isEnabled();
    }
    void Choose(const QString &item, std::function<void(QWidget *)> inDialog = {}) {
        QAction *a = MenuItem(frame->menuBar(), item);
        ASSERT_NE(a, nullptr) << item.toStdString();
        if (inDialog)
            QTimer::singleShot(0, [inDialog] {
                QWidget *dlg = QApplication::activeModalWidget();
                ASSERT_NE(dlg, nullptr);
                inDialog(dlg);
            });
        a->trigger();
        QCoreApplication::processEvents();
    }
    // Hides one object with Edit/Hide/Selection Set: one change.
    void Hide(const char *name) {
        doc->ClearSelection();
        doc->SelectObject(Obj(name), 1);
        Choose(QStringLiteral("Edit/Hide/Selection Set"));
        ASSERT_LT(kx_GetObjectVis(Obj(name)), 0) << name;
    }
    // Keys typed into the wireframe view.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods) {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        view->setFocus();
        QTest::keyClick(view, key, mods);
        QCoreApplication::processEvents();
    }
    int Hidden() const { return HiddenIn(doc->Model()); }
    // The texts of the log's lines, each checked for its time stamp.
    QStringList Log(const QString &file) const {
        QStringList out;
        const QRegularExpression line(QStringLiteral("^([ 1]\\d|2[0-3]):[0-5]\\d:[0-5]\\d (.*)$"));
        for (const QString &l :
             QString::fromLatin1(ReadAll(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            out << m.captured(2);
        }
        return out;
    }
    QStringList Images() const {
        return QDir(dir.path()).entryList({QStringLiteral("curves.AS*")}, QDir::Files, QDir::Name);
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    CWireView *view = nullptr;
    QString path;
};

} // namespace

// Ten images beside the model, the first a copy of the opened file; the
// eleventh change writes over it, so nine Undo steps remain. The keys and
// the menu items follow the ring: Undo off at the oldest image, Redo off
// at the newest, and a change after two Undo steps drops the images Redo
// would have read.
TEST_F(UndoHistoryTest, TheRingOfTenImagesThroughTheKeys) {
    Start();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("curves.AS0"))), Curves());
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo"))) << "a single image";
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    for (int i = 0; i < 9; ++i)
        Hide(kObjects[i]);
    EXPECT_EQ(Images().size(), 10);
    // Slot i holds the model with i objects hidden.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(HiddenInFile(Path(QStringLiteral("curves.AS%1").arg(i))), i) << i;
    Hide(kObjects[9]);
    EXPECT_EQ(Images().size(), 10);
    EXPECT_EQ(HiddenInFile(Path(QStringLiteral("curves.AS0"))), 10) << "the oldest image is written over";
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));

    kx_SetUseEvalTable(doc->Model(), 6);
    for (int undo = 1; undo <= 9; ++undo) {
        ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo"))) << undo;
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Hidden(), 10 - undo);
        EXPECT_TRUE(Enabled(QStringLiteral("Edit/Redo")));
    }
    // The model read again keeps its file name and table mode.
    char name[300] = {0};
    kx_GetModelFilename(doc->Model(), name);
    EXPECT_EQ(QFile::decodeName(name), path);
    EXPECT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 6);
    // The state at the open is out of reach.
    EXPECT_EQ(Hidden(), 1);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 1);
    EXPECT_TRUE(doc->IsModified());

    for (int i = 0; i < 7; ++i)
        Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 8);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 6);
    // A change now: the images of 7 to 10 hidden are gone with Redo.
    doc->ClearSelection();
    doc->SelectObject(Obj("a"), 1);
    Choose(QStringLiteral("Edit/Show/Selection Set"));
    EXPECT_EQ(Hidden(), 5);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 5);
    EXPECT_EQ(Images().size(), 7) << Images().join(QLatin1Char(' ')).toStdString();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 6);

    const QStringList log = Log(Path(QStringLiteral("curves.HST")));
    EXPECT_EQ(log.count(QStringLiteral("Edit/Undo")), 9 + 2 + 1);
    EXPECT_EQ(log.count(QStringLiteral("Edit/Redo")), 7);
}

// Undo and Redo across a save: back at the saved state the model is not
// modified. Closing deletes the images; the model opened again starts a
// new ring with nothing to undo, and no box about images left behind.
TEST_F(UndoHistoryTest, UndoOverASaveACloseAndAReopen) {
    Start();
    Hide("a");
    Hide("b");
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 1);
    EXPECT_TRUE(doc->IsModified());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 2);
    EXPECT_FALSE(doc->IsModified()) << "the saved state again";
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 0);
    EXPECT_TRUE(doc->IsModified());

    answer = platform::IDNO; // to "Save changes to curves.vz2?"
    messages.clear();
    Choose(QStringLiteral("File/Close"));
    QElapsedTimer t;
    t.start();
    while (!app->Documents().empty() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(app->Documents().empty());
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Save changes to curves.vz2?")});
    EXPECT_TRUE(Images().isEmpty()) << Images().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(HiddenInFile(path), 2) << "the saved file";

    messages.clear();
    OpenModel(path);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Hidden(), 2);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    EXPECT_EQ(Images(), QStringList{QStringLiteral("curves.AS0")});
    Hide("c");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 2);

    const QStringList log = Log(Path(QStringLiteral("curves.HST")));
    const QString sep(55, QLatin1Char('='));
    ASSERT_EQ(log.count(sep), 2);
    const int second = int(log.lastIndexOf(sep));
    EXPECT_EQ(log.value(second - 1), QStringLiteral("File/Close WITHOUT SAVE"));
    EXPECT_TRUE(log.contains(QStringLiteral("File/Save: ") + path));
    EXPECT_TRUE(log.value(second + 1).endsWith(QStringLiteral(" File/Open ") + path));
    EXPECT_EQ(log.last(), QStringLiteral("Edit/Undo"));
}

// An image that cannot be written is told, and Undo then goes back to the
// newest image that was written, however many could not be; an image that cannot be read back is
// told, the model stays as it is and no "Edit/Undo" line claims otherwise.
TEST_F(UndoHistoryTest, ImagesThatCannotBeWrittenOrReadAreTold) {
    Start();
    Hide("a");
    Hide("b");
    // The next image goes to slot 3; a folder of its name takes no file.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("curves.AS3"))));
    messages.clear();
    Hide("c");
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Can't open the file for Undo Save\n%1\nThis change "
                                                         "cannot be undone to; earlier changes can.")
                                              .arg(Path(QStringLiteral("curves.AS3")))});
    QDir(Path(QStringLiteral("curves.AS3"))).removeRecursively();
    // A full disk: no file may grow past 100 bytes while the next change
    // writes its image (and its history line).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100;
    messages.clear();
    setrlimit(RLIMIT_FSIZE, &small);
    Hide("d");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(messages.size(), 2u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Can't write the file for Undo Save:\n%1\nThis change cannot be undone "
                             "to; earlier changes can.")
                  .arg(Path(QStringLiteral("curves.AS3"))));
    EXPECT_EQ(messages[1].text, QStringLiteral("Can't write History file."));
    EXPECT_EQ(Hidden(), 4);
    // Undo reads the image of two hidden, the newest one written, past the
    // two changes whose images are missing.
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 2);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));

    // Images that cannot be read back: garbage, then none at all.
    const QString oneHidden = Path(QStringLiteral("curves.AS1"));
    struct Case {
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"garbage", [&] { WriteAll(oneHidden, "Vesmar 1.34 \nBeginModel;\nAbsPoint a 1 1 / 0 "); }},
        {"deleted", [&] { QFile::remove(oneHidden); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        const auto undos = Log(Path(QStringLiteral("curves.HST"))).count(QStringLiteral("Edit/Undo"));
        kx_OBJ before = Obj("a");
        messages.clear();
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Failed to read undo file, error #")))
            << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral(
            ".\nPlease save this model and the AS0-AS9 files, and contact Norvane for assistance.\n")));
        EXPECT_EQ(Obj("a"), before) << "the model in memory stays";
        EXPECT_EQ(Hidden(), 2);
        // The reader's reports about the image may be logged; no undo is.
        EXPECT_EQ(Log(Path(QStringLiteral("curves.HST"))).count(QStringLiteral("Edit/Undo")), undos);
    }
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Undo"))) << "the user may try again";
}

// A model in a folder that takes no file: the open tells that Undo and the
// history are off for it; its changes leave no box a line, Undo and
// Annotate History stay off. Another model's ring works meanwhile.
TEST_F(UndoHistoryTest, AReadOnlyFolderTurnsUndoAndTheLogOffForItsModelOnly) {
    Start();
    const QString folder = Path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString boat = folder + QStringLiteral("/boat.vz2");
    ASSERT_TRUE(WriteAll(boat, Curves()));
    if (!MakeFolderReadOnly(folder)) GTEST_SKIP() << "the folder cannot be made read-only here";
    answer = platform::IDNO; // keep the file read-only
    messages.clear();
    CVzfDoc *curves = doc;
    OpenModel(boat);
    ASSERT_NE(doc, curves);
    const QStringList opened = MessageTexts();
    EXPECT_TRUE(opened.contains(
        QStringLiteral("Couldn't make autosave file\n%1/boat.AS0\nDisabling Undo...").arg(folder)))
        << opened.join(QLatin1String("\n--\n")).toStdString();
    EXPECT_TRUE(opened.contains(
        QStringLiteral("Couldn't make History file\n%1/boat.HST\nDisabling History...").arg(folder)))
        << opened.join(QLatin1String("\n--\n")).toStdString();
    messages.clear();
    Hide("a");
    Hide("b");
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Annotate History")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 2);
    MakeFolderWritable(folder);
    // Off for the rest of the document's life, though the folder now
    // takes files.
    Hide("c");
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("boat.vz2")});

    // The model of the writable folder keeps its ring.
    CVzfDoc *boatDoc = doc;
    doc = curves;
    frame->ActivateDocument(curves);
    view = frame->ActiveWireView();
    ASSERT_EQ(view->GetDocument(), curves);
    Hide("a");
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(HiddenIn(boatDoc->Model()), 3);
    answer = platform::IDNO;
}

// With DisableUndo=yes no image is written and Undo and Redo stay off.
TEST_F(UndoHistoryTest, DisableUndoKeepsTheItemsOff) {
    Start(QStringLiteral("[Settings]\nDisableUndo=yes\n[Display]\nWireframeAxes=no\n"));
    Hide("a");
    Hide("b");
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 2);
    EXPECT_TRUE(Images().isEmpty()) << Images().join(QLatin1Char(' ')).toStdString();
    answer = platform::IDNO;
}

// Each image keeps the current layer of its time: Undo makes it current
// again and switches it on, though the user had turned it off.
TEST_F(UndoHistoryTest, UndoBringsBackTheLayerOfItsImage) {
    Start();
    ASSERT_EQ(doc->SetCurrentLayer(3), 1);
    Hide("a");
    ASSERT_EQ(doc->SetCurrentLayer(0), 1);
    Hide("b");
    kx_SetLayerState(doc->Model(), 3, 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 1);
    EXPECT_EQ(doc->CurrentLayer(), 3);
    EXPECT_EQ(kx_GetLayerState(doc->Model(), 3), 1);
    answer = platform::IDNO;
}

// Ctrl+arrows over the profile bar of a graph edit its values live; the
// edit is one change only when Ctrl is released. Until then Undo waits
// (menu, keys and the command table alike), as it does for a drag: it
// would read the model from under the edit. Ctrl+arrows with no control
// chosen end with the release all the same.
TEST_F(UndoHistoryTest, UndoWaitsForTheEndOfAProfileValueEdit) {
    Start(QStringLiteral("[Display]\nWireframeAxes=no\n"), Curves("BGraph g / 1 { 0 0.5 1 } ;\n"));
    Hide("a");
    doc->ClearSelection();
    doc->SelectObject(Obj("g"), 1);
    Choose(QStringLiteral("Tools/Graph Profile"));
    CCurvProfile *bar = view->Frame() ? view->Frame()->Bar() : nullptr;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    bar->grab(); // places the controls
    ASSERT_EQ(bar->m_controlPositions.size(), 6u);
    auto value = [&] {
        double v = -1;
        kx_GetObjectReal(Obj("g"), 1, &v);
        return v;
    };
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar->m_controlPositions[2], bar->m_controlPositions[3]));
    ASSERT_EQ(bar->m_currentControl, 2);
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    CtrlDown(bar);
    WithCtrl(bar, Qt::Key_Up);
    ASSERT_NEAR(value(), 0.6, 1e-12);
    // The toolbar's Undo button greys as the edit begins.
    int buttons = 0;
    for (QToolButton *b : frame->findChildren<QToolButton *>())
        if (QAction *a = b->defaultAction();
            a && (a->data().toInt() == 57643 || a->property("commandId").toInt() == 57643)) {
            ++buttons;
            EXPECT_FALSE(b->isEnabled());
        }
    EXPECT_GE(buttons, 1);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    QDir().mkpath(QStringLiteral("/tmp/vesmar_shots"));
    frame->grab().save(QStringLiteral("/tmp/vesmar_shots/profile_value_edit.png"));
    if (QMenu *edit = MenuItem(frame->menuBar(), QStringLiteral("Edit"))->menu())
        edit->grab().save(QStringLiteral("/tmp/vesmar_shots/profile_value_edit_menu.png"));
    kx_OBJ g = Obj("g");
    WithCtrl(bar, Qt::Key_Z);
    CommandCall call;
    call.doc = doc;
    CommandTable::Program().Run(QStringLiteral("Edit/Undo"), call);
    EXPECT_EQ(Obj("g"), g) << "the model was read again under the edit";
    EXPECT_EQ(Hidden(), 1);
    WithCtrl(bar, Qt::Key_Up);
    EXPECT_NEAR(value(), 0.7, 1e-12);
    CtrlUp(bar);
    EXPECT_EQ(
        Log(Path(QStringLiteral("curves.HST"))).count(QStringLiteral("Tools/Graph Profile editing BGraph g")),
        1);
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    // Undo takes the whole edit back, and only it.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(value(), 0.5, 1e-12);
    EXPECT_EQ(Hidden(), 1);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NEAR(value(), 0.7, 1e-12);

    // Ctrl+Up before any control is chosen changes nothing; the release
    // ends the edit, and Undo and the object errors come back.
    bar = view->Frame()->Bar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->m_currentControl, 0);
    bar->setFocus();
    CtrlDown(bar);
    WithCtrl(bar, Qt::Key_Up);
    CtrlUp(bar);
    EXPECT_NEAR(value(), 0.7, 1e-12);
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    doc->OnObjectError(Obj("a"));
    EXPECT_FALSE(doc->ObjectErrorTrapped());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(value(), 0.5, 1e-12);
    answer = platform::IDNO;
}

// The log through the program: Annotate History's box, trimmed, blanks and
// Cancel writing nothing; each model its own log; a log that cannot be
// opened costs a box a line while the model goes on; with History=no
// nothing is written and nothing said.
TEST_F(UndoHistoryTest, TheLogsLinesAndAnnotations) {
    Start();
    const QString log = Path(QStringLiteral("curves.HST"));
    auto annotate = [&](const QString &typed, bool ok) {
        QString caption;
        Choose(QStringLiteral("Edit/Annotate History"), [&caption, typed, ok](QWidget *w) {
            caption = w->windowTitle();
            auto *edit = w->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->text().isEmpty()) << "the box starts empty";
            QTest::keyClicks(edit, typed);
            QDir().mkpath(QStringLiteral("/tmp/vesmar_shots"));
            w->grab().save(QStringLiteral("/tmp/vesmar_shots/annotate_history.png"));
            auto *buttons = w->findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        EXPECT_EQ(caption, QStringLiteral("Annotate History"));
    };
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Annotate History")));
    annotate(QStringLiteral("   faired the bilge  \t"), true);
    annotate(QStringLiteral("  \t "), true);
    annotate(QStringLiteral("not this"), false);
    Hide("a");
    QStringList lines = Log(log);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("faired the bilge"));
    EXPECT_FALSE(lines.contains(QStringLiteral("not this")));
    EXPECT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    // The log is whole at any time: View/History shows it while the model
    // is open.
    Choose(QStringLiteral("View/History"));
    auto *shown = qobject_cast<CFixedEditView *>(QApplication::focusWidget());
    if (!shown) {
        const auto views = frame->findChildren<CFixedEditView *>();
        shown = views.isEmpty() ? nullptr : views.last();
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toPlainText().toLatin1(), ReadAll(log));
    QDir().mkpath(QStringLiteral("/tmp/vesmar_shots"));
    frame->grab().save(QStringLiteral("/tmp/vesmar_shots/history_view.png"));
    frame->ActivateDocument(doc);
    view = frame->ActiveWireView();

    // A second model writes to its own log.
    const QString other = Path(QStringLiteral("other.vz2"));
    ASSERT_TRUE(WriteAll(other, Curves()));
    CVzfDoc *curves = doc;
    OpenModel(other);
    Hide("b");
    EXPECT_EQ(Log(log).size(), 4);
    const QStringList otherLines = Log(Path(QStringLiteral("other.HST")));
    EXPECT_EQ(otherLines.size(), 3) << otherLines.join(QLatin1Char('|')).toStdString();

    // The log cannot be opened any more: a box for each line, and the
    // model goes on changing.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("other.HST"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("other.HST"))));
    messages.clear();
    Hide("c");
    annotate(QStringLiteral("lost"), true);
    EXPECT_EQ(MessageTexts(), (QStringList{QStringLiteral("Can't open History file."),
                                           QStringLiteral("Can't open History file.")}));
    EXPECT_EQ(Hidden(), 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 1);
    EXPECT_EQ(HiddenIn(curves->Model()), 1);
    answer = platform::IDNO;
}

TEST_F(UndoHistoryTest, HistoryOffWritesNothingAndSaysNothing) {
    Start(QStringLiteral("[Settings]\nHistory=no\n[Display]\nWireframeAxes=no\n"));
    const QString log = Path(QStringLiteral("curves.HST"));
    const QByteArray before = ReadAll(log);
    messages.clear();
    Hide("a");
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Annotate History"))) << "the log keeps its name";
    Choose(QStringLiteral("Edit/Annotate History"), [](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(), QStringLiteral("note"));
        QTest::mouseClick(w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(ReadAll(log), before);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
}

// Every road by which a change reaches the model writes one image and its
// line: the menu, the command language (the command's line), the
// automation members (an image only while RegisterChanges is on; adding an
// object writes no line), and a refused change writes neither.
TEST_F(UndoHistoryTest, EachRoadOfAChangeWritesOneImage) {
    Start();
    auto images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    };
    auto member = [&](const char *name, QVariantList words, bool registerChanges) {
        CommandCall call;
        call.doc = doc;
        call.words = std::move(words);
        call.quiet = true;
        call.registerChanges = registerChanges;
        return CommandTable::Program().Run(QLatin1String(name), call);
    };
    struct Road {
        const char *what;
        std::function<void()> change;
        int images;
        QStringList lines;
    } roads[] = {
        {"Edit/Hide/Selection Set", [&] { Hide("a"); }, 1, {QStringLiteral("Edit/Hide/Selection Set")}},
        {"command line SetDivMult 3",
         [&] {
             ProgramInterpreter().ExecuteCommand(QStringLiteral("SetDivMult 3"), true, CommandSource::User);
         },
         1,
         {QStringLiteral("Command: SetDivMult 3")}},
        {"Model.DivMult = 4",
         [&] { EXPECT_TRUE(member("Model.DivMult", {4}, true)); },
         1,
         {QStringLiteral("Divs. Multiplier -> 4")}},
        {"Model.DivMult = 5 unregistered",
         [&] { EXPECT_TRUE(member("Model.DivMult", {5}, false)); },
         0,
         {QStringLiteral("Divs. Multiplier -> 5")}},
        {"Model.DivMult = 11 refused", [&] { EXPECT_FALSE(member("Model.DivMult", {11}, true)); }, 0, {}},
        {"KXObjects.Add",
         [&] { EXPECT_TRUE(member("KXObjects.Add", {QStringLiteral("AbsPoint z 12 1 / 1 2 3 ;")}, true)); },
         1,
         {}},
    };
    for (const Road &r : roads) {
        SCOPED_TRACE(r.what);
        const int before = images();
        const QStringList logBefore = Log(Path(QStringLiteral("curves.HST")));
        r.change();
        EXPECT_EQ(images() - before, r.images);
        const QStringList added = Log(Path(QStringLiteral("curves.HST"))).mid(logBefore.size());
        EXPECT_EQ(added.join(QLatin1Char('|')).toStdString(), r.lines.join(QLatin1Char('|')).toStdString());
    }
    // Undo steps back over the registered changes only: the unregistered
    // multiplier 5 is no step of its own.
    EXPECT_NE(Obj("z"), nullptr);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Obj("z"), nullptr);
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 4);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
    answer = platform::IDNO;
}

// A new model from File/New keeps its images in a private folder, none in
// the current folder: one change and Undo give back the model as made, not
// modified; Redo brings the change back. Saving under a name moves the
// ring beside the file, and closing leaves no image anywhere.
TEST_F(UndoHistoryTest, ANewModelsRingLivesInAPrivateFolderUntilSaved) {
    Start();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    CVzfDoc *curves = doc;
    Choose(QStringLiteral("File/New"), [](QWidget *w) {
        auto *buttons = w->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    doc = view->GetDocument();
    ASSERT_NE(doc, curves);
    const QString image = doc->UndoSlotPath(0);
    EXPECT_TRUE(QFile::exists(image));
    EXPECT_FALSE(image.startsWith(work.path())) << image.toStdString();
    CommandCall add;
    add.doc = doc;
    add.words = {QStringLiteral("AbsPoint z 12 1 / 1 2 3 ;")};
    add.quiet = true;
    ASSERT_TRUE(CommandTable::Program().Run(QStringLiteral("KXObjects.Add"), add));
    EXPECT_TRUE(doc->IsModified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Obj("z"), nullptr);
    EXPECT_FALSE(doc->IsModified());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NE(Obj("z"), nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    const QString boat = Path(QStringLiteral("boat.vz2"));
    ASSERT_TRUE(doc->DoSave(boat, true));
    EXPECT_FALSE(QFile::exists(image));
    // The ring's first image is the model in memory, every real in full.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("boat.AS0"))), FullText(doc->Model()));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo"))) << "the saved file is the ring's first image";
    QDir::setCurrent(before);
    Choose(QStringLiteral("File/Close"));
    QElapsedTimer t;
    t.start();
    while (app->Documents().size() > 1 && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("boat.AS0"))));
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// The objects the document holds are found again by name in the model an
// image gives back: the selection (through the selection filters), the
// last edited and last selected objects and the current object; one that
// the image lacks is let go (the current object falls back to the
// default object).
TEST_F(UndoHistoryTest, HeldObjectsFollowTheirNamesAcrossUndo) {
    Start();
    auto add = [&](const char *record) {
        CommandCall call;
        call.doc = doc;
        call.words = {QLatin1String(record)};
        call.quiet = true;
        ASSERT_TRUE(CommandTable::Program().Run(QStringLiteral("KXObjects.Add"), call));
    };
    add("AbsPoint z 12 1 / 1 2 3 ;");
    add("AbsPoint y 12 1 / 3 2 1 ;");
    doc->SetLastEdited(Obj("y"));
    doc->ClearSelection();
    for (const char *name : {"k", "z", "y"})
        doc->AppendToSelection(Obj(name));
    doc->SetCurrentObject(Obj("z"));
    ASSERT_EQ(doc->LastSelected(), Obj("y"));

    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Obj("y"), nullptr);
    EXPECT_EQ(doc->Selection(), (HandleList{Obj("k"), Obj("z")}));
    EXPECT_EQ(doc->LastEdited(), nullptr);
    EXPECT_EQ(doc->LastSelected(), nullptr);
    EXPECT_EQ(doc->CurrentObject(), Obj("z"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Obj("z"), nullptr);
    EXPECT_EQ(doc->Selection(), HandleList{Obj("k")});
    EXPECT_EQ(doc->CurrentObject(), kx_DEFAULTOBJECT);
    // Redo finds the objects of the newer image again.
    doc->SetLastEdited(Obj("k"));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NE(Obj("z"), nullptr);
    EXPECT_EQ(doc->LastEdited(), Obj("k"));
    answer = platform::IDNO;
}

// While a point is dragged with the mouse, Undo and Redo wait: a model
// read from an image would leave the drag moving a point that went with the
// old model. The keys do nothing until the button comes up; the drag is one
// change, and Redo's image is gone with it.
TEST_F(UndoHistoryTest, UndoAndRedoWaitForTheEndOfAMouseDrag) {
    Start(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"));
    auto at = [&](const char *name) {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(Obj(name), p)) << name;
        EXPECT_TRUE(view->Project(p, w));
        const double s = view->devicePixelRatioF();
        return QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    };
    auto reals = [&](const char *name) {
        std::vector<double> v(3);
        for (int i = 0; i < 3; ++i)
            kx_GetObjectReal(Obj(name), i, &v[size_t(i)]);
        return v;
    };
    Hide("m");
    Hide("a");
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Hidden(), 1);
    const QPoint f = at("f");
    QTest::mouseClick(view, Qt::LeftButton, {}, f);
    QCoreApplication::processEvents();
    ASSERT_EQ(doc->Selection(), HandleList{Obj("f")});
    QTest::mousePress(view, Qt::LeftButton, {}, f);
    QTest::mouseMove(view, f + QPoint(12, -8));
    ASSERT_TRUE(view->IsDragging());
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    kx_OBJ held = Obj("f");
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Obj("f"), held) << "the model was read again under the drag";
    EXPECT_EQ(Hidden(), 1);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, f + QPoint(20, -14));
    QTest::mouseRelease(view, Qt::LeftButton, {}, f + QPoint(20, -14));
    QCoreApplication::processEvents();
    const std::vector<double> moved = reals("f");
    EXPECT_NE(moved, (std::vector<double>{-10, 8, 2}));
    EXPECT_TRUE(Log(Path(QStringLiteral("curves.HST"))).last().contains(QStringLiteral("dragged")))
        << Log(Path(QStringLiteral("curves.HST"))).last().toStdString();
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(reals("f"), (std::vector<double>{-10, 8, 2}));
    EXPECT_EQ(Hidden(), 1);
    answer = platform::IDNO;
}

// While a Stop window is up Undo and Redo wait, whatever put it there: the
// Spin command's as much as an animation's. Stop gives them back.
TEST_F(UndoHistoryTest, UndoAndRedoWaitForTheStopOfASpin) {
    Start();
    Hide("a");
    Hide("b");
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Hidden(), 1);
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Redo")));
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("Spin 10"), true), 0);
    ASSERT_TRUE(view->Spinning());
    ASSERT_NE(CStopDlg::Current(), nullptr);
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Redo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 1);
    QTest::mouseClick(CStopDlg::Current()->Button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Spinning(); }, 120000));
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Redo")));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 0);
    answer = platform::IDNO;
}

// Save As to a new name (here with the name given, as Model.SaveAs gives
// it): the old log stays as it was; the new one, whatever stood under its
// name before, starts with the separator and the two lines of its origin;
// the ring starts again from the new file, and Undo then has nothing to
// take back.
TEST_F(UndoHistoryTest, SaveAsStartsANewLogAndLeavesTheOldOne) {
    Start();
    Hide("a");
    const QString oldLog = Path(QStringLiteral("curves.HST"));
    const QByteArray kept = ReadAll(oldLog);
    const QString copy = Path(QStringLiteral("copy.vz2"));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("copy.HST")), "an older log of another model\n"));
    CommandCall call;
    call.doc = doc;
    call.words = {copy};
    ASSERT_TRUE(CommandTable::Program().Run(QStringLiteral("File/Save As"), call))
        << call.errorText.toStdString();
    EXPECT_EQ(ReadAll(oldLog), kept);
    const QStringList log = Log(Path(QStringLiteral("copy.HST")));
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(log[0], QString(55, QLatin1Char('=')));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^\\d\\d-[A-Z][a-z][a-z]-\\d{4} copy\\.vz2 created by File/Save As$"))
                    .match(log[1])
                    .hasMatch())
        << log[1].toStdString();
    EXPECT_EQ(log[2], QStringLiteral(" Original file was: ") + path);
    EXPECT_TRUE(Images().isEmpty()) << Images().join(QLatin1Char(' ')).toStdString();
    // The ring's first image is the model in memory, every real in full.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("copy.AS0"))), FullText(doc->Model()));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    Hide("b");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Log(Path(QStringLiteral("copy.HST"))).last(), QStringLiteral("Edit/Undo"));
}

// A nudge (Ctrl+arrows on a selected point) holds Undo back as a drag does;
// Redo follows its own rule: it reads the newer image, the nudge is given
// up with the old model, and releasing Ctrl then records nothing.
TEST_F(UndoHistoryTest, RedoDuringANudgeGivesTheNudgeUp) {
    Start(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"));
    auto reals = [&](const char *name) {
        std::vector<double> v(3);
        for (int i = 0; i < 3; ++i)
            kx_GetObjectReal(Obj(name), i, &v[size_t(i)]);
        return v;
    };
    Hide("m");
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Hidden(), 0);
    doc->ClearSelection();
    doc->SelectObject(Obj("f"), 1);
    const int images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    }();
    const QByteArray logBefore = ReadAll(Path(QStringLiteral("curves.HST")));
    view->setFocus();
    CtrlDown(view);
    WithCtrl(view, Qt::Key_Up);
    ASSERT_TRUE(doc->Nudging());
    ASSERT_NE(reals("f"), (std::vector<double>{-10, 8, 2}));
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Undo")));
    EXPECT_TRUE(Enabled(QStringLiteral("Edit/Redo")));
    WithCtrl(view, Qt::Key_Y);
    EXPECT_EQ(Hidden(), 1) << "Redo read the newer image";
    EXPECT_FALSE(doc->Nudging());
    EXPECT_EQ(reals("f"), (std::vector<double>{-10, 8, 2}));
    CtrlUp(view);
    EXPECT_EQ(reals("f"), (std::vector<double>{-10, 8, 2}));
    const QByteArray added = ReadAll(Path(QStringLiteral("curves.HST"))).mid(logBefore.size());
    EXPECT_EQ(Log(Path(QStringLiteral("curves.HST"))).last(), QStringLiteral("Edit/Redo"))
        << added.constData();
    int after = 0;
    for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
        after += doc->UndoAge(i) != -1;
    EXPECT_EQ(after, images);
    answer = platform::IDNO;
}

// Undo to an image whose header the reader warns about: the box that tells
// of it runs the event loop, so the views paint while it is up. They paint
// the model just read (the old one is gone by then): the wireframe view
// shows the undone picture under the box, the same as once it is closed.
TEST_F(UndoHistoryTest, ViewsDrawTheReloadedModelWhileTheHeaderBoxIsUp) {
    Start();
    const QImage shown = view->grabFramebuffer();
    Hide("k");
    Settle();
    const QImage hidden = view->grabFramebuffer();
    ASSERT_NE(hidden, shown) << "hiding a curve changed nothing in the view";
    // Every image's header with a units line the reader refuses.
    for (int i = 0; i < CVzfDoc::kUndoSlots; ++i) {
        const QString image = doc->UndoSlotPath(i);
        QByteArray bytes = ReadAll(image);
        if (bytes.isEmpty()) continue;
        bytes.replace("Units: m kg", "Units: zz zz");
        ASSERT_TRUE(WriteAll(image, bytes));
    }
    QStringList told;
    QImage underBox;
    kx_MODEL modelUnderBox = nullptr;
    platform::SetMessageBoxHook([&](const platform::MessageRecord &r) {
        told << r.text;
        modelUnderBox = doc->Model();
        // The box's own event loop: the view draws what it was told of.
        Settle();
        underBox = view->grabFramebuffer();
        return int(platform::IDOK);
    });
    Key(Qt::Key_Z, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("model file header"))) << told.front().toStdString();
    EXPECT_EQ(Hidden(), 0);
    EXPECT_EQ(modelUnderBox, doc->Model());
    const QImage after = view->grabFramebuffer();
    EXPECT_NE(after, hidden);
    EXPECT_EQ(underBox, after) << "the view under the box did not show the undone model";
}
