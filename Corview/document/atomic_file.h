// Replacing a file safely: the new text goes to a temporary file beside the
// target, every write is checked, the file is flushed to disk, and only then
// renamed over the target. A failure at any step leaves the target as it was
// and removes the temporary file. The target itself is never opened: a FIFO
// or a device there is refused, and a symbolic link there is replaced, not
// followed.
//
// Temporary names are recognisable: ".~", a hash of the target's name, a dot
// and six random characters. An open temporary holds an exclusive lock; the
// leftovers of a write that was killed (the files of the target's pattern
// that nobody holds locked) are removed by the next write of that target.
//
// A file that must replace nothing (an emergency copy, a marker) is written
// the same way and then given the first of its candidate names that names
// nothing yet, in one step that fails where the name exists: programs
// racing for the names each get one of their own, and a file already under
// a name (of any kind) is never replaced.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdio>

class AtomicFile {
public:
    // Replace: commit() replaces the target. NewName: the file goes to a
    // name of commitToFreeName(), the temporary beside target (its first
    // candidate), whatever is under that name now.
    enum class Mode { Replace, NewName };
    explicit AtomicFile(const QString &target, Mode mode = Mode::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file; false (with errno kept) on failure, EINVAL
    // when the target exists and is not a regular file, EISDIR for a folder.
    bool open();
    // Writes all bytes; false at the first failed or short write.
    bool write(const void *bytes, std::size_t count);
    // Flushes, closes and renames over the target.
    bool commit();
    // Flushes and closes the file and gives it the first of names (in the
    // target's folder, as the temporary must be) that names nothing: the
    // name taken, or empty with error() set (EEXIST when every name was
    // taken). Names taken meanwhile by another writer are passed over.
    QString commitToFreeName(const QStringList &names);
    void cancel();
    // errno of the first failure, 0 when none.
    int error() const { return m_errno; }
    QString errorString() const;
    // The descriptor of the open temporary file, -1 when none.
    int handle() const { return m_fd; }

    // The name pattern's prefix of target's temporaries (folder included).
    static QByteArray TemporaryPrefix(const QString &target);
    // Removes the leftover temporaries of target that no write holds open.
    static void RemoveStaleTemporaries(const QString &target);

private:
    // Gives the flushed temporary the name to in one step that fails where
    // to exists: 0, EEXIST, or the errno of another failure.
    int takeName(const QByteArray &to);

    QString m_target;
    Mode m_mode = Mode::Replace;
    QByteArray m_temp;
    int m_fd = -1;
    int m_errno = 0;
};

// Writes bytes, flushed to disk, as a new file under the first of names
// (all in one folder) that names nothing: the name taken, or empty.
QString WriteToFreeName(const QStringList &names, const QByteArray &bytes);

// Renames from to to in one step that fails (EEXIST) where to exists: 0, or
// the errno of the failure. A file system that cannot refuse in one step
// gets a plain rename.
int RenameNoReplace(const QString &from, const QString &to);

// A stdio stream over an AtomicFile, for writers that take a FILE *.
class AtomicStream {
public:
    explicit AtomicStream(const QString &target) : m_file(target) {}
    ~AtomicStream();
    AtomicStream(const AtomicStream &) = delete;
    AtomicStream &operator=(const AtomicStream &) = delete;

    // The stream to write to; null (error() tells why) when the temporary
    // file cannot be made.
    FILE *open();
    // Flushes the stream and replaces the target; false when a write, the
    // flush or the rename failed.
    bool commit();
    int error() const { return m_errno ? m_errno : m_file.error(); }
    // The system's words for the failure.
    QString errorString() const;

private:
    AtomicFile m_file;
    FILE *m_stream = nullptr;
    int m_errno = 0;
};
