// Start-up as the program runs it: the crash marker in the user's private
// data folder and the warning after a run that did not end normally, and
// the command line's switches and missing files.
#include "app/single_instance.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

namespace {

// Listens at path as another user (nobody) would: the folders and the
// socket are that user's, and every question gets the running copy's
// answer.
const char kOtherUsersListener[] = R"(
import os, socket, sys
path = sys.argv[1]
folder = os.path.dirname(path)
os.makedirs(folder, exist_ok=True)
os.chown(folder, 65534, 65534)
os.chmod(folder, 0o777)
s = socket.socket(socket.AF_UNIX)
s.bind(path)
os.chown(path, 65534, 65534)
os.chmod(path, 0o777)
s.listen(8)
os.setgid(65534)
os.setuid(65534)
print('ready', flush=True)
while True:
    c, _ = s.accept()
    c.recv(1)
    c.sendall(b'A')
    c.close()
)";

struct EnvironmentVariable {
    explicit EnvironmentVariable(const char *name)
        : name(name), had(qEnvironmentVariableIsSet(name)), was(qgetenv(name)) {}
    ~EnvironmentVariable() {
        if (had)
            qputenv(name, was);
        else
            qunsetenv(name);
    }
    const char *name;
    bool had;
    QByteArray was;
};

} // namespace

// The single-instance socket lives only in a folder of the user's own with
// no access for others: with no runtime folder (su, ssh, cron) or another
// user's, names that another user took first in the shared temporary
// folder keep no start out.
TEST(SingleInstance, TheSocketLivesOnlyInAPrivateFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folders can be made only by root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvironmentVariable runtime("XDG_RUNTIME_DIR"), tmp("TMPDIR"), home("HOME"), display("DISPLAY");
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    qputenv("TMPDIR", QFile::encodeName(shared));
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("DISPLAY", ":77");
    const QString uid = QString::number(::geteuid());
    const struct {
        const char *what;
        QString runtime;        // empty: unset
        QStringList otherUsers; // sockets of another user's listening
    } cases[] = {
        {"no runtime folder, nothing in the way", {}, {}},
        {"no runtime folder, the shared names taken",
         {},
         {shared + QStringLiteral("/vezrawin-%1-_77").arg(uid),
          shared + QStringLiteral("/runtime-root/vezrawin-%1-_77").arg(uid),
          shared + QStringLiteral("/vezrawin-%1/vezrawin-%1-_77").arg(uid)}},
        {"a runtime folder of another user's",
         dir.filePath(QStringLiteral("theirs")),
         {dir.filePath(QStringLiteral("theirs/vezrawin-%1-_77").arg(uid))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        std::vector<std::unique_ptr<QProcess>> listeners;
        for (const QString &socket : c.otherUsers) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QLatin1String(kOtherUsersListener), socket});
            ASSERT_TRUE(p->waitForStarted(60000));
            ASSERT_TRUE(p->waitForReadyRead(60000)) << p->readAllStandardError().toStdString();
            listeners.push_back(std::move(p));
        }
        {
            CSingleInstance first;
            ASSERT_TRUE(first.Claim(false)) << "another user's socket kept the program from starting";
            const QString name = CSingleInstance::ServerName();
            const QString folder = QFileInfo(name).absolutePath();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, ::geteuid()) << folder.toStdString();
            EXPECT_EQ(st.st_mode & 077, 0u) << folder.toStdString();
            // The copy listens there, where the next start looks.
            ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0) << name.toStdString();
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
        }
        for (auto &p : listeners) {
            p->kill();
            p->waitForFinished(60000);
        }
        QDir(shared).removeRecursively();
        QDir().mkpath(shared);
        ::chmod(QFile::encodeName(shared).constData(), 01777);
        QDir(dir.filePath(QStringLiteral("theirs"))).removeRecursively();
    }
}
