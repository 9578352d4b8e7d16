// Regular-file opens of the readers and the temporary files of the save.
#include "modelfile/file_access.h"

#include "base/regular_file.h"

namespace kxr {

FILE *openRegularFile(const char *path) { return kxb::openRegularFile(path); }

} // namespace kxr
