// Start-up as the program runs it: the crash marker in the user's private
// data folder and the warning after a run that did not end normally, and
// the command line's switches and missing files.
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDir>

namespace {

class StartUpTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
        QCoreApplication::setOrganizationName(QStringLiteral("Vesmar"));
        QCoreApplication::setApplicationName(QStringLiteral("Vezrawin"));
    }
    void Run(const QStringList &args, const QString &ini = {}) {
        const QString path = dir.filePath(QStringLiteral("start.ini"));
        QFile::remove(path);
        if (!ini.isEmpty()) WriteAll(path, ini.toLatin1());
        app = std::make_unique<CCorviewApp>(path);
        ASSERT_TRUE(app->InitInstance(args));
    }
    void End() {
        app->ExitInstance();
        app.reset();
    }
};

const char *kCrashWarning = "WARNING! Evidence in the file system indicates that\n"
                            "Vesmar terminated abnormally on its last invocation.\n";

} // namespace

TEST_F(StartUpTest, CrashMarkerLivesForTheRunAndWarnsAfterAnAbnormalEnd) {
    Run({});
    const QString marker = app->CrashMarkerPath();
    EXPECT_TRUE(marker.startsWith(dir.filePath(QStringLiteral("data"))));
    EXPECT_TRUE(QFile::exists(marker));
    // The date and time of the start, then the copy it belongs to.
    const QList<QByteArray> lines = ReadAll(marker).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 21);
    EXPECT_EQ(lines[1].split(' ').value(1), QByteArray::number(QCoreApplication::applicationPid()))
        << lines[1].constData();
    EXPECT_TRUE(messages.empty());
    End();
    EXPECT_FALSE(QFile::exists(marker));

    // A marker left behind: the next start warns and keeps it.
    ASSERT_TRUE(WriteAll(marker, "12-Dec-2026  10:00:00"));
    Run({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String(kCrashWarning)));
    EXPECT_EQ(ReadAll(marker), QByteArray("12-Dec-2026  10:00:00"));
    // This run has its own; a normal end clears both.
    const QString own = app->CrashMarkerPath();
    EXPECT_NE(own, marker);
    EXPECT_TRUE(QFile::exists(own));
    End();
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(own));
}

TEST_F(StartUpTest, CommandLineSwitchesAndMissingFiles) {
    // The embedding switch: no model, whatever NewAtStartup says.
    Run({QStringLiteral("-E")}, QStringLiteral("[Settings]\nNewAtStartup=yes\n"));
    EXPECT_EQ(app->GetDocumentCount(), 0);
    End();
    messages.clear();
    Run({QStringLiteral("missing file.vz2")});
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Failed to open file:\nmissing file.vz2")});
    EXPECT_EQ(app->GetDocumentCount(), 0);
    End();
}

// Which words are options the program does not know: after the embedding
// or command-file switch nothing is; otherwise any word beginning with "-"
// except the automation switches. A word beginning with "/" is a path
// unless it is a switch of ours.
TEST(StartUpOptions, UnknownOptionsAreFoundBeforeAnythingStarts) {
    struct Case {
        QStringList args;
        const char *unknown;
    } cases[] = {
        {{QStringLiteral("--help")}, "--help"},
        {{QStringLiteral("boat.vz2"), QStringLiteral("-x")}, "-x"},
        {{QStringLiteral("-test")}, "-test"},
        {{QStringLiteral("-e"), QStringLiteral("--help")}, ""},
        {{QStringLiteral("/m"), QStringLiteral("run.txt"), QStringLiteral("-x")}, ""},
        {{QStringLiteral("boat.vz2"), QStringLiteral("/TEST")}, ""},
        {{QStringLiteral("-Automation")}, ""},
        {{QStringLiteral("/Embedding")}, ""},
        {{QStringLiteral("/models/boat.vz2")}, ""},
        {{QStringLiteral("-")}, ""},
        {{}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CCorviewApp::UnknownOption(c.args), QLatin1String(c.unknown)) << c.args.join(' ').toStdString();
}

// A missing model named by an absolute path is reported, not taken for a
// switch.
TEST_F(StartUpTest, MissingModelByAbsolutePathIsReported) {
    const QString missing = dir.filePath(QStringLiteral("no such folder/boat.vz2"));
    Run({missing, QStringLiteral("/Automation")});
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Failed to open file:\n") + missing});
    EXPECT_EQ(app->GetDocumentCount(), 0);
    End();
}

