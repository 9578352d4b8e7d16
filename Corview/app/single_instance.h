// One running copy per user and display: the first start listens on a
// local socket in a folder that only the user can reach (the runtime
// folder, or a private folder of the program's made with mode 0700 when
// there is none); a socket, a folder or an answering process of another
// user is never trusted. A second start only asks whether a copy answers
// there, and ends when one does. Nothing of the second start's command line reaches
// the running copy: its files and command files never run on the user's
// models. The lock goes with the process: a socket left by a copy that died
// is taken over, and so is one whose copy does not answer (hung or
// stopped).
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
    // runs. A start that a user made (bringForward) asks the running copy
    // to come to the front.
    bool Claim(bool bringForward);
    // The socket's path; empty when no private folder can be had.
    static QString ServerName();

signals:
    // Another start was refused; it asks this copy to come to the front.
    void broughtForward();

private:
    QLocalServer *m_server = nullptr;
};
