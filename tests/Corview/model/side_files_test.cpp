// The files beside an open model (undo images, backups, history, the lock)
// belong to the program that opened it first: a second program on the same
// model keeps its own images apart and never deletes, overwrites or reads
// the first one's; a lock whose program has gone is taken over, and only
// then is the crash-recovery question asked. Side files are never read or
// written through a link.
#include "document/atomic_file.h"
#include "document/doc_template.h"
#include "document/emergency_copy.h"
#include "document/model_lock.h"
#include "document/vzf_doc.h"

#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kModel = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                          "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nEndModel;\n";

QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int Count(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

// One change recorded as the edit transaction records it: the object, then
// the image of the model as it now stands.
void AddPoint(CVzfDoc *doc, const char *name) {
    const QByteArray text = QByteArray("AbsPoint ") + name + " 12 1 / 1 2 3 ;";
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), text.constData(), nullptr), nullptr);
    doc->SaveUndoImage();
}

// Every file of the folder and its bytes (links as their targets' names).
std::map<QString, QByteArray> Folder(const QString &path) {
    std::map<QString, QByteArray> out;
    for (const QFileInfo &i : QDir(path).entryInfoList(QDir::Files | QDir::System | QDir::Hidden))
        out[i.fileName()] = i.isSymLink() ? "-> " + i.symLinkTarget().toUtf8() : Read(i.filePath());
    return out;
}

// A process id that no process has now: a child that has ended.
qint64 EndedProcessId() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForFinished(30000)) ADD_FAILURE() << "a child process did not end within 30 s";
    return p.processId() > 0 ? p.processId() : 999999;
}

class SideFiles : public ::testing::Test {
protected:
    // One "program": its template and its quiet host.
    struct Program {
        Program() { tmpl.Env().host = &host; }
        QuietHost host;
        CVzfDocTemplate tmpl;
    };
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("models"));
        model = dir.filePath(QStringLiteral("models/m.vz2"));
        ASSERT_TRUE(Write(model, kModel));
    }
    CVzfDoc *Open(Program &p) {
        CVzfDoc *doc = p.tmpl.OpenDocumentFile(model);
        if (doc) opened.push_back(doc);
        return doc;
    }
    void TearDown() override {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
            (*it)->OnCloseDocument();
            delete *it;
        }
    }
    QString Side(const char *ext) const {
        return dir.filePath(QStringLiteral("models/m") + QLatin1String(ext));
    }

    QTemporaryDir dir;
    QString model;
    std::vector<CVzfDoc *> opened;
};

} // namespace

TEST_F(SideFiles, ASecondProgramLeavesTheFirstOnesImagesBackupsAndHistory) {
    Program first, second;
    CVzfDoc *a = Open(first);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->SideFilesOfAnotherProgram());
    EXPECT_TRUE(QFileInfo::exists(Side(".LCK")));
    AddPoint(a, "p1");
    AddPoint(a, "p2");
    const int aObjects = Count(a->Model());
    const std::map<QString, QByteArray> before = Folder(dir.filePath(QStringLiteral("models")));
    ASSERT_TRUE(before.count(QStringLiteral("m.AS0")) && before.count(QStringLiteral("m.HST")));

    // The second program is told the model is open elsewhere, is not asked
    // the crash-recovery question, and touches nothing of the first's.
    CVzfDoc *b = Open(second);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->SideFilesOfAnotherProgram());
    ASSERT_EQ(second.host.told.size(), 1) << second.host.told.join('|').toStdString();
    EXPECT_TRUE(second.host.told[0].contains(QStringLiteral("open in another Vesmar program")));
    EXPECT_FALSE(second.host.told.join(' ').contains(QStringLiteral("terminated abnormally")));
    AddPoint(b, "q1");
    AddPoint(b, "q2");
    AddPoint(b, "q3");
    EXPECT_EQ(Folder(dir.filePath(QStringLiteral("models"))), before);
    // The second program's own undo works from its own images.
    ASSERT_TRUE(b->CanUndo());
    ASSERT_TRUE(b->ReadUndoImage(-1));
    EXPECT_NE(kx_GetObjectFromName(b->Model(), "q2"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(b->Model(), "q3"), nullptr);

    // The first program's undo reads its own images: one step back is the
    // model with p1 and without p2, nothing of the second's.
    ASSERT_TRUE(a->ReadUndoImage(-1));
    EXPECT_EQ(Count(a->Model()), aObjects - 1);
    EXPECT_NE(kx_GetObjectFromName(a->Model(), "p1"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(a->Model(), "q1"), nullptr);
    ASSERT_TRUE(a->ReadUndoImage(+1));
    EXPECT_NE(kx_GetObjectFromName(a->Model(), "p2"), nullptr);

    // The second closes: the first's files and lock stay.
    b->OnCloseDocument();
    opened.erase(std::find(opened.begin(), opened.end(), b));
    delete b;
    EXPECT_TRUE(QFileInfo::exists(Side(".AS0")));
    EXPECT_TRUE(QFileInfo::exists(Side(".LCK")));
    // The first closes: its lock goes with it.
    a->OnCloseDocument();
    opened.clear();
    delete a;
    EXPECT_FALSE(QFileInfo::exists(Side(".LCK")));
}

// An older file converted under a name the user chose (the name it would
// get exists already) is locked under that name: a second program opening
// the chosen name is told it is open, and leaves its images alone.
TEST_F(SideFiles, AnOlderFileConvertedUnderAChosenNameIsLockedUnderThatName) {
    const QString old = dir.filePath(QStringLiteral("models/old.vzf"));
    const QString chosen = dir.filePath(QStringLiteral("models/conv.vz2"));
    ASSERT_TRUE(Write(old, "Version 0.90\nAbsPoint a 1 1 0 0 0 ;\nAbsPoint c 1 1 0 1 0 ;\nEndModel\n"));
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("models/old.VZ2")), kModel));
    Program first, second;
    first.host.chosen << chosen;
    CVzfDoc *a = first.tmpl.OpenDocumentFile(old);
    ASSERT_NE(a, nullptr) << first.host.told.join('|').toStdString();
    opened.push_back(a);
    ASSERT_EQ(a->GetPathName(), chosen);
    EXPECT_EQ(Read(ModelLock::PathFor(chosen)).trimmed(), ModelLock::OwnerLine());
    EXPECT_FALSE(QFileInfo::exists(ModelLock::PathFor(old)));
    AddPoint(a, "p1");
    const QByteArray image = Read(dir.filePath(QStringLiteral("models/conv.AS0")));
    ASSERT_FALSE(image.isEmpty());

    CVzfDoc *b = second.tmpl.OpenDocumentFile(chosen);
    ASSERT_NE(b, nullptr);
    opened.push_back(b);
    EXPECT_TRUE(b->SideFilesOfAnotherProgram());
    EXPECT_TRUE(second.host.told.join('|').contains(QStringLiteral("open in another Vesmar program")));
    EXPECT_FALSE(second.host.told.join(' ').contains(QStringLiteral("terminated abnormally")));
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("models/conv.AS0"))), image);
}

TEST_F(SideFiles, ALockOfAProgramThatHasGoneIsTakenOverAndRecoveryAsked) {
    const struct {
        const char *what;
        QByteArray lock;
        bool asked; // the crash-recovery question, the lock taken over
    } cases[] = {
        {"process gone",
         QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(EndedProcessId()) + " 1\n", true},
        {"not a lock at all", "garbage", true},
        {"another host", "some-other-host.invalid 1 1\n", false},
        {"this process, later start",
         ModelLock::OwnerLine().split(' ')[0] + ' ' + ModelLock::OwnerLine().split(' ')[1] + " 1\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Write(Side(".LCK"), c.lock));
        ASSERT_TRUE(Write(Side(".AS0"), kModel));
        Program p;
        p.host.answers = {kAnswerOk};
        CVzfDoc *doc = Open(p);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(p.host.told.join(' ').contains(QStringLiteral("terminated abnormally")), c.asked)
            << p.host.told.join('|').toStdString();
        EXPECT_EQ(doc->SideFilesOfAnotherProgram(), !c.asked);
        EXPECT_EQ(Read(Side(".LCK")).trimmed() == ModelLock::OwnerLine(), c.asked);
        doc->OnCloseDocument();
        opened.clear();
        delete doc;
        QFile::remove(Side(".LCK"));
    }
}

TEST_F(SideFiles, BackupsAndHistoryAreNeverReadOrWrittenThroughALink) {
    // A private file elsewhere, and links to it planted beside the model.
    QDir(dir.path()).mkpath(QStringLiteral("private"));
    const QString secret = dir.filePath(QStringLiteral("private/key.txt"));
    ASSERT_TRUE(Write(secret, "the private key\n"));
    const QString target = dir.filePath(QStringLiteral("private/target.txt"));
    ASSERT_TRUE(Write(target, "untouched\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../private/key.txt"), Side(".BK1")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../private/target.txt"), Side(".HST")));
    Program p;
    CVzfDoc *doc = Open(p);
    ASSERT_NE(doc, nullptr);
    AddPoint(doc, "p1");
    doc->WriteHistory(QStringLiteral("a line of history"));
    // No copy of the private file beside the model; the link's target has
    // no history lines; the model still got its backup.
    EXPECT_FALSE(Read(Side(".BK2")).contains("private key"));
    EXPECT_EQ(Read(target), "untouched\n");
    EXPECT_EQ(Read(secret), "the private key\n");
    EXPECT_EQ(Read(Side(".BK1")), kModel);
    // The close copies the second backup back over the first: never the
    // private file through a link either.
    QFile::remove(Side(".BK2"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../private/key.txt"), Side(".BK2")));
    doc->OnCloseDocument();
    opened.clear();
    delete doc;
    EXPECT_FALSE(Read(Side(".BK1")).contains("private key"));
    EXPECT_EQ(Read(secret), "the private key\n");
}

// A lock that cannot be made (a folder under its name) is no lock of this
// program's: two programs that both cannot make it keep their undo images
// apart, touch nothing beside the model, and each says why.
TEST_F(SideFiles, ALockThatCannotBeMadeLeavesTheSideFilesAlone) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("models/m.LCK")));
    Program first, second;
    CVzfDoc *a = Open(first);
    ASSERT_NE(a, nullptr);
    CVzfDoc *b = Open(second);
    ASSERT_NE(b, nullptr);
    for (Program *p : {&first, &second}) {
        ASSERT_EQ(p->host.told.size(), 1) << p->host.told.join('|').toStdString();
        EXPECT_TRUE(p->host.told[0].contains(QStringLiteral("The lock file ") + Side(".LCK") +
                                             QStringLiteral(" could not be made (Is a directory)")))
            << p->host.told[0].toStdString();
    }
    EXPECT_TRUE(a->SideFilesOfAnotherProgram());
    EXPECT_TRUE(b->SideFilesOfAnotherProgram());
    const std::map<QString, QByteArray> before = Folder(dir.filePath(QStringLiteral("models")));
    AddPoint(a, "p1");
    AddPoint(a, "p2");
    AddPoint(b, "q1");
    AddPoint(b, "q2");
    AddPoint(b, "q3");
    EXPECT_EQ(Folder(dir.filePath(QStringLiteral("models"))), before);
    // One step back in the first is its own model without p2, nothing of
    // the second's.
    ASSERT_TRUE(a->ReadUndoImage(-1));
    EXPECT_NE(kx_GetObjectFromName(a->Model(), "p1"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(a->Model(), "p2"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(a->Model(), "q1"), nullptr);
    ASSERT_TRUE(b->ReadUndoImage(-1));
    EXPECT_NE(kx_GetObjectFromName(b->Model(), "q2"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(b->Model(), "p1"), nullptr);
}

// A lock of another host is never taken over: the message names the lock
// file to remove when no program there has the model open, and quotes
// nothing of the lock but a host name and a process number.
TEST_F(SideFiles, ALockOfAnotherHostNamesTheFileToRemove) {
    const struct {
        const char *what;
        QByteArray lock;
        const char *holder;
    } cases[] = {
        {"plain", "far-host.invalid 4242 17\n", "(process 4242 on far-host.invalid)"},
        {"control bytes and markup", "far\x1b[2J<b>host</b> 4242\x07 17\n", "(on another computer)"},
        {"a name too long to be a host's", QByteArray(300, 'h') + " 1 1\n", "(on another computer)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Write(Side(".LCK"), c.lock));
        Program p;
        CVzfDoc *doc = Open(p);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->SideFilesOfAnotherProgram());
        EXPECT_EQ(Read(Side(".LCK")), c.lock);
        const QString told = p.host.told.join('|');
        EXPECT_TRUE(told.contains(QLatin1String(c.holder))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("remove the lock file ") + Side(".LCK")))
            << told.toStdString();
        for (const char *raw : {"\x1b", "<b>", "\x07", "hhhhhhhh"})
            EXPECT_FALSE(told.contains(QLatin1String(raw))) << raw;
        doc->OnCloseDocument();
        opened.clear();
        delete doc;
    }
}

// The lock's write fails (the disk full, here a file size limit of 0): no
// lock is left behind, and the system's reason is kept.
TEST(ModelLockTake, AFailedWriteLeavesNoLockAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.LCK"));
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    ModelLock lock;
    const ModelLock::State state = lock.Take(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(state, ModelLock::State::Unknown);
    EXPECT_FALSE(lock.Owned());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(lock.Reason(), QString::fromLocal8Bit(std::strerror(EFBIG)));
}

namespace {

// Takes the lock at path in count child processes started at the same
// moment; answers how many of them own it (each holds what it took until
// all have answered).
int OwnersAtOnce(const QString &path, int count) {
    int go[2], answers[2], done[2];
    if (::pipe(go) != 0 || ::pipe(answers) != 0 || ::pipe(done) != 0) return -1;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            ::close(answers[0]);
            ::close(done[1]);
            char c;
            (void)::read(go[0], &c, 1); // returns when the parent closes its end
            ModelLock lock;
            const char state = lock.Take(path) == ModelLock::State::Owned ? 'O' : 'N';
            (void)::write(answers[1], &state, 1);
            (void)::read(done[0], &c, 1);
            lock.Release();
            std::_Exit(0);
        }
        if (pid > 0) children.push_back(pid);
    }
    ::close(go[0]);
    ::close(answers[1]);
    ::close(done[0]);
    ::close(go[1]); // all start
    int owners = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        char state = 0;
        if (::read(answers[0], &state, 1) != 1) break;
        owners += state == 'O';
    }
    ::close(done[1]);
    ::close(answers[0]);
    for (pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    return children.size() == std::size_t(count) ? owners : -1;
}

} // namespace

// Two programs opening the model at the same moment: exactly one owns the
// lock, whether there was none or a stale one of a program that has gone.
TEST(ModelLockTake, TwoProgramsAtOnceNeverBothOwnIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.LCK"));
    const QByteArray stale =
        QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(EndedProcessId()) + " 1\n";
    int shared = 0, none = 0;
    for (int round = 0; round < 300; ++round) {
        const bool fromStale = round % 2 == 0;
        if (fromStale) ASSERT_TRUE(Write(path, stale));
        const int owners = OwnersAtOnce(path, 2);
        ASSERT_GE(owners, 0);
        shared += owners > 1;
        none += owners == 0;
        // The owner removed its lock when it let go.
        ASSERT_FALSE(QFileInfo::exists(path)) << "round " << round;
    }
    EXPECT_EQ(shared, 0) << "rounds in which both owned the lock";
    EXPECT_EQ(none, 0) << "rounds in which neither owned it";
}

namespace {

// The state in which a process of the user nobody finds the lock at path.
int TakeAsAnotherUser(const QString &path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(9);
        ModelLock lock;
        const ModelLock::State state = lock.Take(path);
        std::_Exit(state == ModelLock::State::Owned ? 0 : state == ModelLock::State::Held ? 1 : 2);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

// Another user's lock in a shared (sticky) folder cannot be written or
// removed: held by a running program it is held; left by one that has gone
// it is not this user's to take, and the program cannot tell (Unknown).
TEST(ModelLockTake, AnotherUsersLockIsHeldOrUnknownNeverTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process can be made only by root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString path = shared + QStringLiteral("/m.LCK");
    {
        ModelLock owner;
        ASSERT_EQ(owner.Take(path), ModelLock::State::Owned);
        EXPECT_EQ(TakeAsAnotherUser(path), 1) << "a lock held by a running program of another user";
        EXPECT_EQ(Read(path).trimmed(), ModelLock::OwnerLine());
    }
    const QByteArray stale =
        QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(EndedProcessId()) + " 1\n";
    ASSERT_TRUE(Write(path, stale));
    EXPECT_EQ(TakeAsAnotherUser(path), 2) << "a stale lock of another user";
    EXPECT_EQ(Read(path), stale);
}

// What is no lock file under the lock's name (a FIFO, a link) is removed
// unopened and the lock made in its place; a link's target stays as it was.
TEST(ModelLockTake, AFifoOrALinkUnderItsNameIsReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.LCK"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const struct {
        const char *what;
        std::function<bool()> plant;
    } cases[] = {
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"link", [&] { return Write(target, "kept\n") && QFile::link(target, path); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        {
            ModelLock lock;
            ASSERT_EQ(lock.Take(path), ModelLock::State::Owned);
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(Read(path).trimmed(), ModelLock::OwnerLine());
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(Read(target), "kept\n");
}

namespace {

// Runs write(k) in count processes released at the same moment; the answer
// of each (its k first), as written to a pipe, in the order they came.
std::vector<QByteArray> AtOnce(int count, const std::function<QByteArray(int)> &write) {
    int go[2], answers[2];
    if (::pipe(go) != 0 || ::pipe(answers) != 0) return {};
    std::vector<pid_t> children;
    for (int k = 0; k < count; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            ::close(answers[0]);
            ::alarm(60);
            char c;
            (void)::read(go[0], &c, 1); // returns when the parent closes its end
            const QByteArray answer = QByteArray::number(k) + ' ' + write(k).left(200) + '\n';
            (void)::write(answers[1], answer.constData(), std::size_t(answer.size()));
            std::_Exit(0);
        }
        if (pid > 0) children.push_back(pid);
    }
    ::close(go[0]);
    ::close(answers[1]);
    ::close(go[1]); // all start
    QByteArray all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(answers[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            all.append(buffer, n);
        else if (errno != EINTR)
            break;
    ::close(answers[0]);
    for (pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    std::vector<QByteArray> lines;
    for (const QByteArray &line : all.split('\n'))
        if (!line.isEmpty()) lines.push_back(line);
    return lines;
}

// The text of the model that writer k writes: its own point.
QByteArray WriterModel(int k) {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint mark" + QByteArray::number(k) +
           " 12 1 / 1 2 3 ;\nEndModel;\n";
}

kx_MODEL ModelOfWriter(int k) {
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    const QByteArray text = "AbsPoint mark" + QByteArray::number(k) + " 12 1 / 1 2 3 ;";
    if (m) kx_CreateObjectFromSyntax(m, text.constData(), nullptr);
    return m;
}

QByteArray Answer(const QByteArray &line) { return line.mid(line.indexOf(' ') + 1); }
int Writer(const QByteArray &line) { return line.left(line.indexOf(' ')).toInt(); }

} // namespace

// Emergency copies are named m.SAV, then m-2.SAV up to m-999.SAV; without a
// folder none is written, not even in the current folder.
TEST(EmergencyCopies, NamesCountToNineHundredNinetyNineAndNoFolderWritesNothing) {
    const QStringList names = EmergencyCopyNames(QStringLiteral("/x"), QStringLiteral("m"));
    ASSERT_EQ(names.size(), 999);
    EXPECT_EQ(names[0], QStringLiteral("/x/m.SAV"));
    EXPECT_EQ(names[1], QStringLiteral("/x/m-2.SAV"));
    EXPECT_EQ(names.back(), QStringLiteral("/x/m-999.SAV"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    kx_MODEL m = ModelOfWriter(1);
    EXPECT_TRUE(WriteEmergencyCopy(m, QString(), QStringLiteral("m")).isEmpty());
    EXPECT_TRUE(WriteEmergencyCopy(nullptr, dir.path(), QStringLiteral("m")).isEmpty());
    kx_DestroyModel(m);
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Every name a program takes before it writes, asked the same question:
// when writers race for it (programs ending together on one model, two
// programs opening it at once, a report written twice at once), does each
// writer keep its data (or learn that it was not written), and does no
// writer's file take another's place?
TEST(NamesTakenBeforeWriting, RacingWritersEachKeepTheirData) {
    struct Member {
        const char *what;
        // Prepares the folder; then what writer k does (its answer); then
        // the failure found, empty when none.
        std::function<void(const QString &)> setUp;
        std::function<QByteArray(const QString &, int)> write;
        std::function<QString(const QString &, const std::vector<QByteArray> &)> check;
    };
    constexpr int kWriters = 4;
    // A file already under the first name is some earlier run's: it stays.
    const QByteArray precious = "PRECIOUS earlier copy\n";
    const Member members[] = {
        {"emergency copies (beside the model, or in the private data folder)",
         [&](const QString &folder) { Write(folder + QStringLiteral("/m.SAV"), precious); },
         [](const QString &folder, int k) {
             kx_MODEL m = ModelOfWriter(k);
             const QString name = WriteEmergencyCopy(m, folder, QStringLiteral("m"));
             kx_DestroyModel(m);
             return QFile::encodeName(name);
         },
         [&](const QString &folder, const std::vector<QByteArray> &answers) -> QString {
             if (Read(folder + QStringLiteral("/m.SAV")) != precious)
                 return QStringLiteral("m.SAV was written over");
             QStringList names;
             for (const QByteArray &a : answers) {
                 const QString name = QFile::decodeName(Answer(a));
                 if (name.isEmpty()) return QStringLiteral("writer %1 wrote no copy").arg(Writer(a));
                 if (!Read(name).contains("AbsPoint mark" + QByteArray::number(Writer(a)) + " "))
                     return QStringLiteral("%1 does not hold writer %2's change").arg(name).arg(Writer(a));
                 names << name;
             }
             names.removeDuplicates();
             if (names.size() != kWriters) return QStringLiteral("two writers named the same copy");
             return {};
         }},
        {"run markers (~CRASH.TXT, else ~CRASH- and the process id)", [](const QString &) {},
         [](const QString &folder, int k) {
             const QString name = WriteToFreeName(
                 {folder + QStringLiteral("/~CRASH.TXT"), folder + QStringLiteral("/~CRASH-%1.TXT").arg(k)},
                 WriterModel(k));
             return QFile::encodeName(name);
         },
         [](const QString &folder, const std::vector<QByteArray> &answers) -> QString {
             QStringList names;
             for (const QByteArray &a : answers) {
                 const QString name = QFile::decodeName(Answer(a));
                 if (name.isEmpty()) return QStringLiteral("writer %1 has no marker").arg(Writer(a));
                 if (Read(name) != WriterModel(Writer(a)))
                     return QStringLiteral("%1 is not writer %2's marker").arg(name).arg(Writer(a));
                 names << name;
             }
             names.removeDuplicates();
             if (names.size() != kWriters) return QStringLiteral("two writers named the same marker");
             if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != kWriters)
                 return QStringLiteral("temporaries left");
             return {};
         }},
        {"undo images, backups and history beside the model (programs opening it at once)",
         [](const QString &folder) { Write(folder + QStringLiteral("/m.vz2"), kModel); },
         [](const QString &folder, int k) -> QByteArray {
             QuietHost host;
             CVzfDocTemplate tmpl;
             tmpl.Env().host = &host;
             CVzfDoc *doc = tmpl.OpenDocumentFile(folder + QStringLiteral("/m.vz2"));
             if (!doc) return "not opened";
             const QByteArray mine = "mark" + QByteArray::number(k);
             const QByteArray text = "AbsPoint " + mine + " 12 1 / 1 2 3 ;";
             kx_CreateObjectFromSyntax(doc->Model(), text.constData(), nullptr);
             doc->SaveUndoImage();
             // The others write theirs meanwhile; then one step back and
             // forward again reads this program's own images.
             ::usleep(200000);
             QByteArray answer = "kept";
             if (!doc->ReadUndoImage(-1) || kx_GetObjectFromName(doc->Model(), mine.constData()))
                 answer = "undo did not read its own image";
             else if (!doc->ReadUndoImage(+1) || !kx_GetObjectFromName(doc->Model(), mine.constData()))
                 answer = "redo did not read its own image";
             for (int other = 0; other < kWriters; ++other)
                 if (other != k &&
                     kx_GetObjectFromName(doc->Model(), ("mark" + QByteArray::number(other)).constData()))
                     answer = "its image holds another program's change";
             doc->OnCloseDocument();
             delete doc;
             return answer;
         },
         [](const QString &folder, const std::vector<QByteArray> &answers) -> QString {
             for (const QByteArray &a : answers)
                 if (Answer(a) != "kept")
                     return QStringLiteral("writer %1: %2").arg(Writer(a)).arg(QString::fromUtf8(Answer(a)));
             if (Read(folder + QStringLiteral("/m.BK1")) != kModel)
                 return QStringLiteral("the backup is not the model as read");
             return {};
         }},
        {"reports, exports and saves replaced through a temporary file", [](const QString &) {},
         [](const QString &folder, int k) -> QByteArray {
             AtomicFile file(folder + QStringLiteral("/report.txt"));
             const QByteArray text = WriterModel(k).repeated(2000);
             return file.open() && file.write(text.constData(), std::size_t(text.size())) && file.commit()
                        ? "kept"
                        : "failed: " + file.errorString().toUtf8();
         },
         [](const QString &folder, const std::vector<QByteArray> &answers) -> QString {
             for (const QByteArray &a : answers)
                 if (Answer(a) != "kept")
                     return QStringLiteral("writer %1 %2").arg(Writer(a)).arg(QString::fromUtf8(Answer(a)));
             const QByteArray now = Read(folder + QStringLiteral("/report.txt"));
             bool whole = false;
             for (int k = 0; k < kWriters; ++k)
                 whole = whole || now == WriterModel(k).repeated(2000);
             if (!whole) return QStringLiteral("the file is no writer's whole text");
             if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != 1)
                 return QStringLiteral("temporaries left");
             return {};
         }},
        {"undo images and converted models saved by the kernel through a temporary file",
         [](const QString &) {},
         [](const QString &folder, int k) -> QByteArray {
             kx_MODEL m = ModelOfWriter(k);
             const int rc = kx_SaveModelToFile(
                 QFile::encodeName(folder + QStringLiteral("/m.AS0")).constData(), m, 1, 0);
             kx_DestroyModel(m);
             return rc == 0 ? "kept" : "failed " + QByteArray::number(rc);
         },
         [](const QString &folder, const std::vector<QByteArray> &answers) -> QString {
             for (const QByteArray &a : answers)
                 if (Answer(a) != "kept")
                     return QStringLiteral("writer %1 %2").arg(Writer(a)).arg(QString::fromUtf8(Answer(a)));
             if (!Read(folder + QStringLiteral("/m.AS0")).contains("AbsPoint mark"))
                 return QStringLiteral("the image is no writer's");
             if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != 1)
                 return QStringLiteral("temporaries left");
             return {};
         }},
    };
    for (const Member &member : members) {
        int failedRounds = 0;
        QString first;
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            member.setUp(dir.path());
            const std::vector<QByteArray> answers =
                AtOnce(kWriters, [&](int k) { return member.write(dir.path(), k); });
            QString failure = answers.size() == std::size_t(kWriters)
                                  ? member.check(dir.path(), answers)
                                  : QStringLiteral("a writer did not answer");
            if (!failure.isEmpty()) {
                ++failedRounds;
                if (first.isEmpty()) first = QStringLiteral("round %1: ").arg(round) + failure;
            }
        }
        EXPECT_EQ(failedRounds, 0) << member.what << ": " << first.toStdString();
    }
}

// A command queue is taken by renaming it to its working name. Two programs
// sharing the queue may both find no working file and then rename: the
// second rename must not put a newer queue over the lines the first took.
TEST(NamesTakenBeforeWriting, TakingAQueueNeverReplacesTheOneTakenBefore) {
    QTemporaryDir dir;
    const QString queue = dir.filePath(QStringLiteral("q.cmd")), working = queue + QStringLiteral(".taken");
    ASSERT_TRUE(Write(working, "Taken first\n"));
    ASSERT_TRUE(Write(queue, "Written after\n"));
    EXPECT_EQ(RenameNoReplace(queue, working), EEXIST);
    EXPECT_EQ(Read(working), "Taken first\n");
    EXPECT_EQ(Read(queue), "Written after\n");
    ASSERT_TRUE(QFile::remove(working));
    EXPECT_EQ(RenameNoReplace(queue, working), 0);
    EXPECT_EQ(Read(working), "Written after\n");
    EXPECT_FALSE(QFile::exists(queue));
}
