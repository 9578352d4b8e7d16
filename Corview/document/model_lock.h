// The lock beside an open model ("m.LCK" beside "m.vz2"): it names the
// program that opened the model first (host, process id and the start of
// that process), and with it the model's undo images, backups and history.
// A second program on the same model finds the lock held and keeps its own
// images elsewhere; a lock whose program no longer runs (the same host, the
// process gone or another process under its id) is taken over.
#pragma once

#include <QString>

class ModelLock {
public:
    enum class State {
        Owned,  // this program holds the lock
        Held,   // a program that still runs holds it
        Unknown // the lock could not be made (a read-only folder, say)
    };

    ModelLock() = default;
    ~ModelLock();
    ModelLock(const ModelLock &) = delete;
    ModelLock &operator=(const ModelLock &) = delete;

    // Takes the lock at path, or finds who holds it; a stale lock is
    // removed and taken. A lock held before is released first.
    State Take(const QString &path);
    // Removes the lock when this program holds it.
    void Release();

    bool Owned() const { return m_owned; }
    // For a lock held by another program: its host and process id, as the
    // lock names them.
    QString Holder() const { return m_holder; }

    // The lock's path beside a model: the model's stem and ".LCK".
    static QString PathFor(const QString &modelPath);
    // This program's line in a lock: "host pid start".
    static QByteArray OwnerLine();
    // Whether a lock's owner line names a program that runs now.
    static bool LineOfRunningProgram(const QByteArray &line);

private:
    QString m_path;
    QString m_holder;
    bool m_owned = false;
};
