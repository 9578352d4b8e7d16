// File access of the model readers and the model save: regular files only,
// opened without blocking on a FIFO or a device, and the temporary files of
// a save, named so that they always fit beside their target and so that the
// leftovers of a save that was killed are found and removed by the next one.
#ifndef KXKERNEL_MODELFILE_FILE_ACCESS_H
#define KXKERNEL_MODELFILE_FILE_ACCESS_H

#include <cstdio>
#include <string>

#include "base/replacing_file.h"

namespace kxr {

// Opens path for reading when it is a regular file (or a link to one). The
// open does not block: a FIFO or a device is refused before anything is
// read from it. Null with errno set otherwise (EINVAL for a file that is
// not regular).
FILE *openRegularFile(const char *path);

// The temporary files of a save and the removal of leftovers of saves that
// were killed (shared with every other write by replacement).
using kxb::removeStaleTemporaries;
using kxb::TempBeside;

} // namespace kxr

#endif
