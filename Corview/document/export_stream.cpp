/*
 * Collects an export in a growing memory buffer and hands the finished bytes to AtomicFile, so the
 * target is not touched while a writer runs. The order is open, write, then commit or cancel; the
 * buffer stays until cancel, the next open or the destructor frees it.
 */
#include "document/export_stream.h"
#include "document/regular_file.h"

#include "document/atomic_file.h"

#include <QFile>
#include <cstdlib>

ExportStream::~ExportStream() { cancel(); }

FILE *ExportStream::open() {
    cancel();
    m_error.clear();
    m_file = open_memstream(&m_buffer, &m_size);
    if (!m_file) m_error = QStringLiteral("out of memory");
    return m_file;
}

bool ExportStream::commit(const QString &target) {
    if (m_file) {
        const bool failed = std::ferror(m_file) != 0;
        // Closing flushes the last bytes and settles m_buffer and m_size, so neither may be used
        // before it has succeeded.
        const int closed = std::fclose(m_file);
        m_file = nullptr;
        if (failed || closed != 0) {
            m_error = QStringLiteral("out of memory");
            return false;
        }
    }
    // A stream that was never opened has no buffer and is written as an empty file.
    return WriteFileAtomically(target, m_buffer ? m_buffer : "", m_buffer ? m_size : 0, &m_error);
}

void ExportStream::cancel() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    std::free(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
}

bool WriteFileAtomically(const QString &target, const char *bytes, size_t count, QString *error) {
    AtomicFile out(target);
    if (!out.open() || !out.write(bytes, count) || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

bool CopyFileAtomically(const QString &source, const QString &target, QString *error) {
    QFile in(source);
    if (!OpenRegularRead(in)) {
        if (error) *error = in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = in.errorString();
        return false;
    }
    return WriteFileAtomically(target, bytes.constData(), size_t(bytes.size()), error);
}
