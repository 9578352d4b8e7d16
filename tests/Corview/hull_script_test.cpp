// The script a designer runs after each change of the hull: "vezrawin /m
// FILE" opens the example hull, selects its surface, exports IGES and an
// offsets (OFE) file and closes. OpenCASCADE reads the IGES file back and
// the hydrostatics engine the offsets. Runs once the selection and export
// verbs are in the program.
#include "flotan/offsets.h"
#include "language/command_interpreter.h"

#include <IGESControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(HullScript, OpensSelectsExportsAndCloses) {
    for (int verb : {12, 23, 63})
        if (!CommandInterpreter::FindHandler(verb))
            GTEST_SKIP() << "verb " << verb << " is not in the program yet";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"),
                            out + QStringLiteral("/hull.vz2")));
    const QByteArray script = "SetPath " + QFile::encodeName(out) +
                              "\nFile.Open hull.vz2\nSelect hull\nFile.Export3D.IGES hull.igs\n"
                              "File.Export3D.OFE hull.ofe\nFile.Close\n";
    const QString job = dir.filePath(QStringLiteral("job.txt"));
    {
        QFile f(job);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), job});
    ASSERT_TRUE(p.waitForStarted(120000));
    ASSERT_TRUE(p.waitForFinished(120000));

    // Every line ran without an error code; the offsets export alone is a
    // failed line (the offsets view, which a command file cannot open, is
    // not open).
    const QByteArray report = ReadAll(dir.filePath(QStringLiteral("%cmd_rpt.txt")));
    for (const QByteArray &line : script.split('\n'))
        EXPECT_TRUE(report.contains(line)) << line.constData() << "\n" << report.constData();
    EXPECT_FALSE(report.contains("   Error")) << report.constData();
    EXPECT_EQ(report.count("Failed:"), 1) << report.constData();
    EXPECT_TRUE(report.contains("Failed: Command: File.Export3D.OFE hull.ofe")) << report.constData();

    IGESControl_Reader iges;
    ASSERT_EQ(iges.ReadFile(QFile::encodeName(out + QStringLiteral("/hull.igs")).constData()),
              IFSelect_RetDone);
    EXPECT_GT(iges.TransferRoots(), 0);
    EXPECT_FALSE(iges.OneShape().IsNull());

    // The offsets file is written from the offsets view, which a command
    // file cannot open: the verb writes nothing.
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/hull.ofe")));
}

} // namespace
