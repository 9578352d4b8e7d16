// Emergency copies: a changed model written when the program ends without
// its user (a termination signal, a fatal error, the end of a command-file
// run). A copy never replaces a file: one already there holds changes that
// nobody may have looked at yet, and programs ending at the same moment on
// the same model each keep their own copy.
#pragma once

#include <kxkernel/kxkernel_core.h>

#include <QString>
#include <QStringList>

// The names a copy of a model named base may take in folder, in the order
// they are tried: base.SAV, base-2.SAV, base-3.SAV, ... base-999.SAV.
QStringList EmergencyCopyNames(const QString &folder, const QString &base);

// Writes model, whole and flushed to disk, under the first of those names
// that names nothing (the name is taken in one step that fails where it
// exists, so that a name another program takes meanwhile is passed over).
// The name written, or empty when no copy could be written there.
QString WriteEmergencyCopy(kx_MODEL model, const QString &folder, const QString &base);
