// Where the kernel's own diagnostic files go: only into the folder the host
// named with kx_SetDiagnosticPrint. While no folder is set nothing is
// written, so the kernel never makes files of fixed names in the working
// folder or anywhere else on its own.
#ifndef KXKERNEL_CORE_TRACE_FILES_H
#define KXKERNEL_CORE_TRACE_FILES_H

#include <string>

#include "kxkernel/access.h"

namespace kxi {

// The path of the named file in the diagnostic folder; empty while no
// folder is set.
inline std::string diagnosticFilePath(const char *name) {
    const char *folder = kx_GetDiagnosticFolder();
    if (!folder || !*folder || !name) return std::string();
    return std::string(folder) + "/" + name;
}

} // namespace kxi

#endif
