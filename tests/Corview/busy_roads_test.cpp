// Every road by which a command reaches the running program respects the
// one busy state that a computation letting events through holds (the IGES
// import under its progress dialog, a long evaluation under its Stop
// dialog): while it is held, what comes in by that road neither closes nor
// changes the model, and what is queued waits until the program is idle.
//
//   road                               how it is stopped
//   menu item, its key                 the item is greyed; a trigger that
//                                      slips through is refused by the table
//   Command window, command language   the interpreter runs no line
//   queue file (SetCommandFile)        its timer leaves the line for later
//   automation call                    refused with the busy code
//   drag and drop of a model           the drop is not taken
//   recent-file item                   greyed, and opens nothing
//   closing a model's window           the window stays
//   closing the main window (Quit)     the window stays
//
// A second start hands nothing over (it only asks the running copy to come
// forward), and macros start outside programs whose calls come back by
// automation.
#include "app/command_files.h"
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace pa = platform::automation;

namespace {

int CountObjects(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

class BusyRoads : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        model = Path(QStringLiteral("hull.vz2"));
        other = Path(QStringLiteral("other.vz2"));
        ASSERT_TRUE(WriteAll(model, SmallModelText()));
        ASSERT_TRUE(WriteAll(other, SmallModelText()));
        doc = app->OpenDocumentFile(model);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        if (CommandFiles *files = CommandFiles::Instance()) files->SetQueueFile(QString());
        CorviewFixture::TearDown();
    }
    bool Open(CVzfDoc *d) const {
        const std::vector<CVzfDoc *> docs = app->Documents();
        return std::find(docs.begin(), docs.end(), d) != docs.end();
    }
    QAction *Item(const QString &menu, const QString &item) const {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (Plain(a->text()) == item) return a;
        return nullptr;
    }
    // Lets the event loop turn until a timer of the queue's period has
    // fired the given number of times: the queue's own timer, started
    // before it, has fired by then too.
    static bool TurnQueuePeriods(int periods) {
        int ticks = 0;
        QTimer counter;
        counter.setInterval(CommandFiles::kQueuePeriodMs);
        QObject::connect(&counter, &QTimer::timeout, [&ticks] { ++ticks; });
        counter.start();
        return QTest::qWaitFor([&ticks, periods] { return ticks >= periods; }, 120000);
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    QString model, other;
};

} // namespace

TEST_F(BusyRoads, NoRoadClosesOrChangesTheModelUnderAComputation) {
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    const int objects = CountObjects(doc->Model());
    QAction *close = Item(QStringLiteral("File"), QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);

    struct Road {
        const char *what;
        std::function<void()> come;
    };
    const Road roads[] = {
        {"menu item File/Close and its key",
         [&] {
             frame->UpdateCommandUINow();
             EXPECT_FALSE(close->isEnabled());
             // A trigger that comes before the items are greyed.
             close->setEnabled(true);
             close->trigger();
         }},
        {"Command window line File.Close",
         [&] {
             const int code = ProgramInterpreter().ExecuteCommand(QStringLiteral("File.Close"), false,
                                                                  CommandSource::User);
             EXPECT_EQ(code, 0);
             EXPECT_TRUE(ProgramInterpreter().LastOutcome().failure.contains(
                 QStringLiteral("A computation is under way")));
         }},
        {"command-language line that changes the model",
         [&] {
             ProgramInterpreter().ExecuteCommand(QStringLiteral("Create AbsPoint z 12 1 / 1 2 3 ;"), true,
                                                 CommandSource::CommandFile);
         }},
        {"automation call Model.Close",
         [&] {
             QVariant r;
             pa::Error e;
             host.ModelOf(doc).Invoke(QStringLiteral("closex"), pa::CallKind::Method, {false}, r, e);
             EXPECT_EQ(e.Number, kCommandBusy);
         }},
        {"automation call Application.Command",
         [&] {
             ProgramInterpreter().ExecuteCommand(QStringLiteral("File.Close"), true,
                                                 CommandSource::Automation);
         }},
        {"drop of a model file",
         [&] {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(other)});
             QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(frame, &enter);
             EXPECT_FALSE(enter.isAccepted());
             QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(frame, &drop);
         }},
        {"recent-file item of another model",
         [&] {
             frame->AddToRecentFileList(other);
             QMenu *file = nullptr;
             for (QAction *m : frame->menuBar()->actions())
                 if (Plain(m->text()) == QStringLiteral("File")) file = m->menu();
             ASSERT_NE(file, nullptr);
             emit file->aboutToShow();
             QAction *recent = nullptr;
             for (QAction *a : file->actions())
                 if (a->property("recentFileItem").toBool() &&
                     a->text().endsWith(QStringLiteral("other.vz2")))
                     recent = a;
             ASSERT_NE(recent, nullptr);
             EXPECT_FALSE(recent->isEnabled());
             recent->setEnabled(true);
             recent->trigger();
         }},
        {"closing the model's window",
         [&] {
             for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
                 w->close();
         }},
        {"closing the main window", [&] { frame->close(); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        messages.clear();
        {
            ComputationScope busy;
            road.come();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(Open(doc));
        EXPECT_EQ(app->Documents().size(), 1u);
        EXPECT_EQ(CountObjects(doc->Model()), objects);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(frame->MdiArea()->subWindowList().isEmpty());
        // No box was opened (its loop would let the computation's events
        // through once more).
        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    }
}

// The queue's case: a File.Close written into the queue file while an
// import runs waits for the import to end, then closes the model.
TEST_F(BusyRoads, AQueuedCloseWaitsUntilTheComputationEnds) {
    CommandFiles *files = CommandFiles::Instance();
    ASSERT_NE(files, nullptr);
    const QString queue = Path(QStringLiteral("queue.txt"));
    {
        ComputationScope busy;
        ASSERT_TRUE(WriteAll(queue, "File.Close\n"));
        files->SetQueueFile(queue);
        ASSERT_TRUE(TurnQueuePeriods(4));
        EXPECT_TRUE(Open(doc));
        EXPECT_TRUE(QFile::exists(queue)) << "the queue was taken under the computation";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Open(doc); }, 120000));
    EXPECT_FALSE(QFile::exists(queue));
}
