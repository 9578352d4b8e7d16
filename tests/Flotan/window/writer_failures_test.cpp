// Every writer of the hydrostatics program after a failed write: the
// settings saves and the printed reports of the File menu (each tab on
// which Print is enabled), and every print button of the result windows.
// The writers are taken from the program's own menu and windows, so one
// added there joins the sweep. Each writes once to a good file, then meets a
// disk that fills half way, a folder that takes no file and a target that is
// a folder, and after each writes again to a good file in the same session.
//
// The rule, stated once: a failed write is told in one message that names
// the file; the folder is left byte for byte as it was (no partial target,
// no temporary file, the older file intact); the next write to a good file
// succeeds and is whole. Every case that breaks it is listed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>

#include <platform/printer.h>

#include "flotan/integration.h"
#include "flotan/position.h"
#include "graph_windows.h"
#include "main_form.h"
#include "report_commands.h"
#include "report_test_support.h"
#include "setup_dialogs.h"
#include "support/write_failures.h"
#include "window_test_support.h"

using namespace flotan;
using namespace flotan::testing;
using namespace write_failures;

namespace {

// A writer: its name, how the user runs it on a target, whether it writes
// a PDF, and the failures its road can reach (a file dialog refuses a
// folder as the name to save under, so that one never reaches the writer).
struct Writer {
    QString name;
    std::function<void(const QString &target, ModalDriver &boxes)> run;
    bool pdf = true;
    bool folderTarget = true;
};

class WriterFailures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        driver = std::make_unique<ModalDriver>();
        form = std::make_unique<MainForm>();
        form->SetStartState();
        form->resize(1100, 760);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 120000));
        ASSERT_TRUE(form->OpenChosenFile(EXAMPLE_OFFSETS));
        SetModalShower([this](QDialog &d) {
            if (steps.empty()) {
                ADD_FAILURE() << "unexpected window " << d.objectName().toStdString();
                return 0;
            }
            auto step = std::move(steps.front());
            steps.pop_front();
            step(d);
            return 0;
        });
        // Every print dialog is confirmed with the file the case names.
        platform::SetPrintDialogFunction([this](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setPageOrientation(QPageLayout::Portrait);
            return true;
        });
        // The box barge 20 x 6 floating 2 deep, its centre of gravity 1.5
        // above the keel.
        Hull &h = form->hull;
        h.Displ = 20.0f * 6.0f * 2 * h.SpecWt;
        h.CG[0][0] = 10;
        h.CG[1][0] = 0;
        h.CG[2][0] = 1.5f;
        h.Sink = 2;
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::ComputeHydrostatics(h);
    }
    void TearDown() override {
        platform::SetPrintDialogFunction({});
        SetModalShower({});
        EXPECT_TRUE(steps.empty());
    }

    // A written file is whole: a PDF that the reader takes with at least one
    // page, a settings file that is not empty.
    static bool Whole(const Writer &w, const QString &path) {
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) return false;
        return !w.pdf || !PdfPages(path).isEmpty();
    }

    // Runs w on path; the messages it showed, questions to replace a file
    // (answered yes) left out.
    QStringList Run(const Writer &w, const QString &path) {
        ModalDriver boxes;
        // A print over a file of the name asks first; the sweep replaces it.
        if (w.pdf && QFileInfo(path).isFile()) boxes.ThenPress(QMessageBox::Yes);
        target = path;
        w.run(path, boxes);
        QApplication::processEvents();
        QStringList out;
        for (const auto &m : boxes.messages)
            if (!m.text.contains(QStringLiteral("already exists"))) out << m.text;
        return out;
    }

    // Every case of w, each failure that breaks the rule added to broken.
    void Sweep(const Writer &w) {
        const QString folder = dir.filePath(QStringLiteral("w%1").arg(++writers));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString ext = w.pdf ? QStringLiteral(".pdf") : QStringLiteral(".fls");
        const QString good = folder + QStringLiteral("/report") + ext;
        auto say = [&](const QString &what) { broken << w.name + QStringLiteral(": ") + what; };
        QStringList told = Run(w, good);
        if (!told.isEmpty() || !Whole(w, good)) {
            say(QStringLiteral("the first write to a good file failed: ") + told.join('|'));
            return;
        }
        const qint64 size = QFileInfo(good).size();
        int n = 0;
        for (Kind kind : kKinds) {
            if (kind == Kind::TargetIsFolder && !w.folderTarget) continue;
            const QString k = QString::fromLatin1(KindName(kind));
            QString into = good;
            if (kind == Kind::TargetIsFolder) {
                into = folder + QStringLiteral("/folder") + ext;
                QDir().mkpath(into);
            }
            const auto before = Snapshot(folder);
            ++cases;
            if (kind == Kind::FullDisk) {
                FileSizeLimit limit(rlim_t(size / 2));
                told = limit.ok() ? Run(w, into) : QStringList{QStringLiteral("no file-size limit")};
            } else if (kind == Kind::ReadOnlyFolder) {
                ReadOnlyFolder readOnly(folder);
                told = readOnly.ok() ? Run(w, into) : QStringList{QStringLiteral("no read-only folder")};
            } else {
                told = Run(w, into);
            }
            if (told.size() != 1)
                say(k + QStringLiteral(": %1 messages: ").arg(told.size()) + told.join('|'));
            else if (!told[0].contains(QFileInfo(into).fileName()))
                say(k + QStringLiteral(": the message names no file: ") + told[0]);
            const QString changed = Differences(before, Snapshot(folder));
            if (!changed.isEmpty()) say(k + QStringLiteral(": ") + changed);
            // The next write, to a good file of its own.
            const QString next = folder + QStringLiteral("/after%1").arg(++n) + ext;
            ++cases;
            told = Run(w, next);
            if (!told.isEmpty() || !Whole(w, next))
                say(QStringLiteral("after ") + k + QStringLiteral(": the next write failed: ") + told.join('|'));
        }
        // A FIFO as the target, by every road (the file dialog's too): one
        // message naming it; nothing written into it and it stays a FIFO.
        {
            const QString fifo = folder + QStringLiteral("/fifo") + ext;
            FifoTarget target(fifo);
            EXPECT_TRUE(target.ok());
            const auto before = Snapshot(folder);
            ++cases;
            told = Run(w, fifo);
            if (told.size() != 1)
                say(QStringLiteral("FIFO: %1 messages: ").arg(told.size()) + told.join('|'));
            else if (!told[0].contains(QFileInfo(fifo).fileName()))
                say(QStringLiteral("FIFO: the message names no file: ") + told[0]);
            if (target.Drained() > 0) say(QStringLiteral("FIFO: wrote %1 bytes into it").arg(target.Drained()));
            const QString changed = Differences(before, Snapshot(folder));
            if (!changed.isEmpty()) say(QStringLiteral("FIFO: ") + changed);
        }
    }

    // The writers of the File menu: Save Settings, Save Settings As, and
    // Print on each tab where it is enabled.
    std::vector<Writer> MenuWriters() {
        std::vector<Writer> out;
        out.push_back({QStringLiteral("File > Save Settings"),
                       [this](const QString &path, ModalDriver &) {
                           form->hull.SettingsFileTitle = QFileInfo(path).fileName().toStdString();
                           form->hull.SettingsFilePath = path.toStdString();
                           form->MnuFileSave->trigger();
                       },
                       false, true});
        out.push_back({QStringLiteral("File > Save Settings As"),
                       [this](const QString &path, ModalDriver &dialog) {
                           dialog.Then([path](QWidget *w) {
                               auto *d = qobject_cast<QFileDialog *>(w);
                               if (!d) return;
                               d->setDirectory(QFileInfo(path).path());
                               // A file the dialog shows selected (the settings
                               // file saved last, once its folder listing has
                               // come in) is taken before a typed name: the
                               // selection goes first, then the name is typed.
                               d->selectFile(QFileInfo(path).fileName());
                               if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                                   edit->setText(QFileInfo(path).fileName());
                               static_cast<QDialog *>(d)->accept();
                           });
                           if (QFileInfo::exists(path)) dialog.ThenPress(QMessageBox::Yes);
                           form->MnuFileSaveAs->trigger();
                       },
                       false, false});
        for (int tab = 0; tab < form->SSTab1->count(); ++tab) {
            form->SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            if (!form->MnuFilePrint->isEnabled()) continue;
            out.push_back({QStringLiteral("File > Print on tab ") + form->SSTab1->tabText(tab),
                           [this, tab](const QString &, ModalDriver &) {
                               form->SSTab1->setCurrentIndex(tab);
                               QApplication::processEvents();
                               form->MnuFilePrint->trigger();
                           }});
        }
        return out;
    }

    // The print buttons of a result window.
    static std::vector<Writer> PrintButtons(QDialog &window) {
        std::vector<Writer> out;
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->objectName().startsWith(QStringLiteral("CmdPrint")))
                out.push_back({window.windowTitle() + QStringLiteral(" > ") + b->text(),
                               [b](const QString &, ModalDriver &) { b->click(); }});
        return out;
    }

    // Opens a result window by its menu command and sweeps its print
    // buttons; setup answers its set-up dialog, if it has one.
    void SweepWindow(QAction *command, std::function<void(QDialog &)> setup) {
        if (setup) steps.push_back(std::move(setup));
        steps.push_back([this](QDialog &window) {
            const std::vector<Writer> buttons = PrintButtons(window);
            EXPECT_FALSE(buttons.empty()) << window.windowTitle().toStdString();
            for (const Writer &w : buttons)
                Sweep(w);
            ++windows;
            window.reject();
        });
        command->trigger();
    }

    QTemporaryDir dir;
    QString target;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<MainForm> form;
    std::deque<std::function<void(QDialog &)>> steps;
    QStringList broken;
    int writers = 0, cases = 0, windows = 0;
};

TEST_F(WriterFailures, EveryWriterFailsTruthfullyAndTheNextWriteSucceeds) {
    for (const Writer &w : MenuWriters())
        Sweep(w);
    SweepWindow(form->MnuCurvesForm, [](QDialog &d) {
        auto &dlg = dynamic_cast<FormCurvesDlg &>(d);
        dlg.TxtFirstSink->setText("0.5");
        dlg.TxtLastSink->setText("3");
        dlg.TxtIncrement->setText("0.5");
        dlg.CmdOk->click();
    });
    SweepWindow(form->MnuCurvesStability, [](QDialog &d) { dynamic_cast<StabCurveDlg &>(d).CmdOk->click(); });
    SweepWindow(form->MnuCurvesSection, {});
    EXPECT_EQ(windows, 3);
    std::printf("writer sweep: %d writers, %d cases\n", writers, cases);
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " cases break the rule:\n"
                                  << broken.join('\n').toStdString();
}

} // namespace

namespace {

// The graph printed onto a disk that fills up, and then, with room again,
// the hydrostatics report of the main window: the report is printed whole
// (a failed graph once left the shared printer failing every later job).
TEST_F(WriterFailures, AReportPrintsWholeAfterAGraphMetAFullDisk) {
    const QString folder = dir.filePath(QStringLiteral("graph"));
    ASSERT_TRUE(QDir().mkpath(folder));
    steps.push_back([](QDialog &d) { dynamic_cast<StabCurveDlg &>(d).CmdOk->click(); });
    steps.push_back([&](QDialog &d) {
        auto &w = dynamic_cast<StabCurveWindow &>(d);
        ModalDriver boxes;
        target = folder + QStringLiteral("/graph.pdf");
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            w.CmdPrintGraph->click();
        }
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_TRUE(boxes.messages[0].text.contains(QStringLiteral("could not be written whole")))
            << boxes.messages[0].text.toStdString();
        w.CmdOk->click();
    });
    form->MnuCurvesStability->trigger();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::Files | QDir::Hidden));

    ModalDriver boxes;
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    QApplication::processEvents();
    target = folder + QStringLiteral("/hydrostatics.pdf");
    form->MnuFilePrint->trigger();
    EXPECT_TRUE(boxes.messages.empty()) << boxes.messages[0].text.toStdString();
    const QStringList pages = PdfPages(target);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Hydrostatics"))) << pages[0].toStdString();
}

} // namespace
