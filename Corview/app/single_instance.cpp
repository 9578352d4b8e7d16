#include "app/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// How long a new start waits for the running copy's answer. A copy that is
// stopped, or gone, is taken over after the first wait; one that is still
// running (busy drawing or reading on a loaded machine) is given the long
// wait before it counts as hung.
constexpr int kAnswerMs = 4000;
constexpr int kBusyAnswerMs = 90000;

// The process at the other end of a connected local socket.
pid_t PeerProcess(const QLocalSocket &socket) {
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0) return 0;
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return 0;
    return cred.pid;
}

// The user of the process at the other end of a connected local socket;
// -1 when the system does not tell.
uid_t PeerUser(const QLocalSocket &socket) {
    const qintptr fd = socket.socketDescriptor();
    ucred cred{};
    socklen_t size = sizeof cred;
    if (fd < 0 || ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return uid_t(-1);
    return cred.uid;
}

// Whether a process can still answer: it exists and is neither stopped,
// traced nor ended.
bool ProcessCanAnswer(pid_t pid) {
    if (pid <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.read(4096);
    // The state follows the command name, which is in parentheses and may
    // hold spaces or parentheses of its own.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

// The running copy's answer, waited for as long as that copy can give it.
bool AnswerCame(QLocalSocket &probe) {
    if (probe.bytesAvailable() > 0 || probe.waitForReadyRead(kAnswerMs)) return true;
    const pid_t peer = PeerProcess(probe);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kBusyAnswerMs && probe.state() == QLocalSocket::ConnectedState &&
           ProcessCanAnswer(peer))
        if (probe.waitForReadyRead(500)) return true;
    return probe.bytesAvailable() > 0;
}
} // namespace

CSingleInstance::CSingleInstance(QObject *parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() = default;

namespace {
// A folder that only this user can reach: a real folder (not a link) that
// the user owns, with no access for anyone else. A folder made by someone
// else under the name this program would choose is never used.
bool PrivateFolder(const QString &folder) {
    struct stat st {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folder of the socket: the user's runtime folder when it is private;
// otherwise (no runtime folder, as under su, ssh, cron or in a container)
// a private folder of this program's in the temporary folder, made when
// missing; failing that, one in the user's home.
QString SocketFolder() {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (PrivateFolder(runtime)) return runtime;
    const QString candidates[] = {
        QDir::tempPath() + QStringLiteral("/vezrawin-%1").arg(::geteuid()),
        QDir::homePath() + QStringLiteral("/.vezrawin-run"),
    };
    for (const QString &folder : candidates) {
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        if (PrivateFolder(folder)) return folder;
    }
    return {};
}
} // namespace

QString CSingleInstance::ServerName() {
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    display.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    // Never in a folder others can write into: there anyone could listen
    // under the name first and keep the program from starting.
    const QString folder = SocketFolder();
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/vezrawin-%1-%2").arg(::geteuid()).arg(display);
}

namespace {
// What a new start says to the running copy: only whether to come forward.
constexpr char kAskForward = 'F';
constexpr char kAskOnly = 'Q';
} // namespace

bool CSingleInstance::Claim(bool bringForward) {
    const QString name = ServerName();
    if (name.isEmpty()) {
        // No private folder at all: this start runs on its own rather than
        // trust a shared one.
        std::fprintf(stderr, "vezrawin: no private folder for the single-instance socket; other copies "
                             "are not looked for\n");
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only a socket of this user's, answered by a process of this
        // user's, is a running copy.
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) == 0 &&
            (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()))
            QFile::remove(name);
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            if (PeerUser(probe) == ::geteuid()) {
                const char ask = bringForward ? kAskForward : kAskOnly;
                probe.write(&ask, 1);
                probe.waitForBytesWritten(2000);
                // A running copy answers as soon as its event loop turns;
                // one that does not (stopped, or hung past the long wait)
                // must not keep this start out: its name is taken over.
                if (AnswerCame(probe) && probe.read(1) == QByteArrayLiteral("A")) {
                    probe.disconnectFromServer();
                    return false;
                }
            }
            probe.abort();
            QLocalServer::removeServer(name);
        }
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (m_server->listen(name)) {
            connect(m_server, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket *s = m_server->nextPendingConnection()) {
                    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                    connect(s, &QLocalSocket::readyRead, this, [this, s] {
                        // One byte a question; anything else is not a start
                        // of this program and gets no answer.
                        const QByteArray asked = s->read(1);
                        if (asked.size() != 1 || (asked[0] != kAskForward && asked[0] != kAskOnly)) {
                            s->abort();
                            return;
                        }
                        // The answer tells the new start that this copy is alive.
                        s->write("A");
                        s->flush();
                        if (asked[0] == kAskForward) emit broughtForward();
                    });
                }
            });
            return true;
        }
        // The name is taken: either a copy that is starting at this moment
        // (ask it again) or a socket left by a copy that ended abnormally.
        delete m_server;
        m_server = nullptr;
        QLocalSocket again;
        again.connectToServer(name);
        if (again.waitForConnected(1000)) {
            again.disconnectFromServer();
            continue;
        }
        QLocalServer::removeServer(name);
    }
    return true;
}
