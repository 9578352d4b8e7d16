// One running copy per user and display: the first start listens on a
// local socket in the user's runtime folder (created atomically by
// listen()), a second start hands its command line to it and ends. The lock
// goes with the process: a socket left by a copy that died is taken over,
// and so is one whose copy does not answer (hung or stopped).
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit CSingleInstance(QObject *parent = nullptr);
    ~CSingleInstance() override;
    // True when this process is now the one copy; false when another copy
    // took the command line.
    bool Claim(const QStringList &arguments);
    static QString ServerName();

signals:
    void commandLineReceived(const QStringList &arguments);

private:
    QLocalServer *m_server = nullptr;
};
