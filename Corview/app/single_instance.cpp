#include "app/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {
// How long a new start waits for the running copy's answer.
constexpr int kAnswerMs = 4000;
} // namespace

CSingleInstance::CSingleInstance(QObject *parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::ServerName() {
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    display.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    // A socket in the user's private runtime folder (mode 0700), not in the
    // shared temporary folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/vezrawin-%1-%2").arg(getuid()).arg(display);
}

bool CSingleInstance::Claim(const QStringList &arguments) {
    const QString name = ServerName();
    for (int attempt = 0; attempt < 2; ++attempt) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            QByteArray block;
            QDataStream out(&block, QIODevice::WriteOnly);
            out << arguments;
            probe.write(block);
            probe.waitForBytesWritten(2000);
            // A running copy answers at once; one that does not is hung (or
            // stopped) and must not keep this start out: its name is taken
            // over.
            if (probe.waitForReadyRead(kAnswerMs) && probe.read(1) == QByteArrayLiteral("A")) {
                probe.disconnectFromServer();
                return false;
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
                        QDataStream in(s);
                        in.startTransaction();
                        QStringList args;
                        in >> args;
                        if (!in.commitTransaction()) return;
                        // The answer tells the new start that this copy is alive.
                        s->write("A");
                        s->flush();
                        emit commandLineReceived(args);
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
