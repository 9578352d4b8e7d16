// Opening a file whose name came from a file, a setting or a caller: only a
// regular file is accepted. The open itself never waits (a FIFO without a
// writer would block for ever) and a device such as /dev/zero, which never
// ends, is refused before anything is read.
#pragma once

#include <QString>
#include <cstdio>

class QFile;

// A descriptor for reading the regular file at path (close-on-exec,
// blocking again once checked); -1 with errno set otherwise (EISDIR for a
// folder, EINVAL for any other kind of file).
int OpenRegularFileForRead(const QString &path);
// The same for appending, creating the file when it is missing.
int OpenRegularFileForAppend(const QString &path);

// The same as a stdio stream for reading; null with errno set otherwise.
FILE *OpenRegularStream(const QString &path);

// True when path names a regular file that can be opened for reading.
bool CanReadRegularFile(const QString &path);

// Opens file (its name already set) on a checked descriptor; false, with
// the file left closed, when the name is no regular file. The QFile owns
// the descriptor.
bool OpenRegularRead(QFile &file);
bool OpenRegularAppend(QFile &file);
