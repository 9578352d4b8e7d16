/*
 * Writes a model through the kernel's stream writer into an AtomicFile and puts the result under
 * the first free name of a numbered list. Missing input, a failed open or a failed write ends in
 * an empty name.
 */
#include "document/emergency_copy.h"

#include "document/atomic_file.h"

#include <kxkernel/model_file.h>

#include <QDir>

namespace {

int WriteBytes(void *context, const void *bytes, size_t count) {
    return static_cast<AtomicFile *>(context)->write(bytes, count) ? 1 : 0;
}

} // namespace

QStringList EmergencyCopyNames(const QString &folder, const QString &base) {
    QStringList names;
    const QDir dir(folder);
    // For the base hull, n = 1 gives hull.SAV and n = 2 gives hull-2.SAV.
    for (int n = 1; n < 1000; ++n)
        names << dir.filePath(base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) +
                              QStringLiteral(".SAV"));
    return names;
}

QString WriteEmergencyCopy(kx_MODEL model, const QString &folder, const QString &base) {
    if (!model || folder.isEmpty() || base.isEmpty()) return {};
    const QStringList names = EmergencyCopyNames(folder, base);
    AtomicFile file(names.first(), AtomicFile::Mode::NewName);
    if (!file.open()) return {};
    const KXStreamWriter writer{&file, &WriteBytes};
    if (!kx_WriteModel(&writer, model, 1, 0)) {
        file.cancel();
        return {};
    }
    return file.commitToFreeName(names);
}
