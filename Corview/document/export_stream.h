// An export written to a stream in memory and put in place whole. The
// writers of the exports (ours and the kernel's) take a C stream, and some
// of them close it themselves; writing into memory lets every byte reach
// the disk through one checked path: a temporary file beside the target,
// every write checked, flushed, then renamed over the target. A failed
// write (a full disk, a file-size limit) leaves the old file as it was.
#pragma once

#include <QString>
#include <cstdio>

class ExportStream {
public:
    ExportStream() = default;
    ~ExportStream();
    ExportStream(const ExportStream &) = delete;
    ExportStream &operator=(const ExportStream &) = delete;

    // The stream to write to, null when no memory could be had.
    FILE *open();
    FILE *stream() const { return m_file; }
    // For a writer that closed the stream itself.
    void released() { m_file = nullptr; }
    // Closes the stream when it is still open and writes what it holds to
    // target. False, with the reason in errorString(), when a write, the
    // flush or the rename fails; the target is then unchanged.
    bool commit(const QString &target);
    // Drops what was written.
    void cancel();
    // The bytes written so far (valid after commit or released()).
    const char *data() const { return m_buffer; }
    size_t size() const { return m_size; }
    QString errorString() const { return m_error; }

private:
    FILE *m_file = nullptr;
    char *m_buffer = nullptr;
    size_t m_size = 0;
    QString m_error;
};

// Writes bytes to target through a temporary file renamed into place; false
// with the reason in *error on failure (the target stays as it was).
bool WriteFileAtomically(const QString &target, const char *bytes, size_t count, QString *error);
// Copies a file to target the same way (the SaveExportAs step).
bool CopyFileAtomically(const QString &source, const QString &target, QString *error);
