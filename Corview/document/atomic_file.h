// Replacing a file safely: the new text goes to a temporary file beside the
// target (made with mkstemp), every write is checked, the file is flushed
// to disk, and only then renamed over the target. A failure at any step
// leaves the target as it was and removes the temporary file.
#pragma once

#include <QString>
#include <cstddef>

class AtomicFile {
public:
    explicit AtomicFile(const QString &target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file; false (with errno kept) on failure.
    bool open();
    // Writes all bytes; false at the first failed or short write.
    bool write(const void *bytes, std::size_t count);
    // Flushes, closes and renames over the target.
    bool commit();
    void cancel();
    // errno of the first failure, 0 when none.
    int error() const { return m_errno; }
    QString errorString() const;

private:
    QString m_target;
    QByteArray m_temp;
    int m_fd = -1;
    int m_errno = 0;
};
