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
// The same for appending, creating the file when it is missing. A link is
// never followed: what is appended (a history, a report) lands in the file
// named, never in one elsewhere that a link points to.
int OpenRegularFileForAppend(const QString &path);
// The same for writing from the start: created when missing, emptied once
// it is known to be a regular file (never through a link, never a FIFO).
int OpenRegularFileForWrite(const QString &path);
// A side file of a model (a backup, an undo image) for reading: a regular
// file that is not a link, so that a link planted beside the model cannot
// have a file from elsewhere copied into the model's folder.
int OpenSideFileForRead(const QString &path);

// The same as a stdio stream for reading; null with errno set otherwise.
FILE *OpenRegularStream(const QString &path);

// True when path names a regular file that can be opened for reading.
bool CanReadRegularFile(const QString &path);

// Opens file (its name already set) on a checked descriptor; false, with
// the file left closed, when the name is no regular file. The QFile owns
// the descriptor (and no longer answers its name: keep it apart).
bool OpenRegularRead(QFile &file);
bool OpenRegularAppend(QFile &file);
bool OpenRegularWrite(QFile &file);
bool OpenSideFileRead(QFile &file);
