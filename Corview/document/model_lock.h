// The lock beside an open model ("m.LCK" beside "m.vz2"): it names the
// program that opened the model first (host, process id and the start of
// that process), and with it the model's undo images, backups and history.
// The program that holds it keeps the file open with an advisory lock on
// it, so that two programs opening the model at the same moment cannot
// both take it, and a program that ends, however it ends, lets it go. A
// second program on the same model finds the lock held and keeps its own
// images elsewhere; a lock file whose program no longer runs (the same
// host, the process gone or another process under its id) is taken over
// under the advisory lock, never removed and made anew. A lock naming
// another host is never taken over: that host's programs cannot be looked
// at from here.
#pragma once

#include <QString>

class ModelLock {
public:
    enum class State {
        Owned,  // this program holds the lock
        Held,   // a program that still runs holds it
        Unknown // the lock could not be made or checked (a read-only folder,
                // a folder under its name, a full disk): the model's side
                // files are not this program's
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
    // Only what can be read safely is named: a host name of the letters a
    // host name takes, a process number.
    QString Holder() const { return m_holder; }
    // The held lock names another host, whose programs cannot be checked.
    bool HeldByOtherHost() const { return m_otherHost; }
    // Why the lock could not be made (Unknown), as the system says it.
    QString Reason() const { return m_reason; }
    // The lock file's path as last given to Take.
    QString Path() const { return m_path; }

    // The lock's path beside a model: the model's stem and ".LCK".
    static QString PathFor(const QString &modelPath);
    // This program's line in a lock: "host pid start".
    static QByteArray OwnerLine();
    // Whether a lock's owner line names a program that runs now.
    static bool LineOfRunningProgram(const QByteArray &line);

private:
    State Fail(int error);
    State HeldBy(const QByteArray &line);

    QString m_path;
    QString m_holder;
    QString m_reason;
    bool m_otherHost = false;
    bool m_owned = false;
    int m_fd = -1; // the lock file, open with the advisory lock, while owned
};
