// The undo images are the autosave of a program that ends abnormally: the
// program, driven over the bus and then killed, leaves its images and its
// log beside the model, and the next start on the model warns before it
// deletes them (run under a session bus and an X server of their own).
#include "support/running_program.h"
#include "support/x_windows.h"

#include <platform/automation.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace pa = platform::automation;

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kBoat = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
                         "AbsPoint b 12 1 / 10 0 0 ;\nEndModel;\n";

} // namespace

TEST(UndoAutosave, AKilledProgramLeavesItsImagesAndTheNextStartWarns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString boat = dir.filePath(QStringLiteral("boat.vz2"));
    {
        QFile f(boat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kBoat);
    }
    QProcess program;
    pa::Error e;
    pa::Object app = corview_test::StartAndAttach(program, dir.path(), boat, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    // Two changes from outside: an object added through the model's
    // objects, and a command line.
    pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
    pa::Object objects = model.ObjectFrom(model.Get(QStringLiteral("KXObjects"), e), e);
    objects.Call(QStringLiteral("Add"), {QStringLiteral("AbsPoint z 12 1 / 1 2 3 ;")}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(app.Call(QStringLiteral("Command"), {QStringLiteral("SetDivMult 3")}, e).toInt(), 0);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(120000));
    // The images stay: the open's copy of the file, then one per change.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("boat.AS0"))), kBoat);
    const QByteArray added = ReadAll(dir.filePath(QStringLiteral("boat.AS1")));
    EXPECT_TRUE(added.startsWith("Vesmar ")) << added.constData();
    EXPECT_TRUE(added.contains("AbsPoint z ")) << added.constData();
    const QByteArray last = ReadAll(dir.filePath(QStringLiteral("boat.AS2")));
    EXPECT_TRUE(last.contains("AbsPoint z ")) << last.constData();
    EXPECT_NE(last, added);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boat.AS3"))));
    EXPECT_EQ(ReadAll(boat), kBoat);
    const QByteArray log = ReadAll(dir.filePath(QStringLiteral("boat.HST")));
    EXPECT_TRUE(log.endsWith(" Command: SetDivMult 3\n")) << log.constData();

    // The next start on the model asks before the images go: the box is
    // up, the model not yet open, the images still there; ended there (as
    // by Cancel), the program leaves them for a later recovery.
    QProcess again;
    again.setProcessEnvironment(corview_test::ProgramEnvironment(dir.path()));
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(VEZRAWIN_PATH), {boat});
    ASSERT_TRUE(again.waitForStarted(120000));
    auto boxUp = [&] { return TopWindowTitles(again.processId()).count(QStringLiteral("Vesmar")) >= 2; };
    ASSERT_TRUE(corview_test::WaitUntil(boxUp, 120000))
        << TopWindowTitles(again.processId()).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("boat.AS2"))));
    corview_test::StopProgram(again);
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("boat.AS1"))), added);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("boat.AS2"))), last);
    EXPECT_EQ(ReadAll(boat), kBoat);
}
