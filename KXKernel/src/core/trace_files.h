// Where the kernel's own diagnostic files go, and how they are written.
// They go only into the folder the host named with kx_SetDiagnosticPrint:
// while no folder is set nothing is written, so the kernel never makes files
// of fixed names in the working folder or anywhere else on its own.
//
// A trace written for the length of one task (an evaluation, a fit) goes to
// a temporary file beside it that replaces it when the task ends; a log kept
// across tasks is appended to only while it is a regular file. Either way a
// symbolic link of the file's name is never followed, and a FIFO, a device or
// a folder there is left alone at once, with nothing written.
#ifndef KXKERNEL_CORE_TRACE_FILES_H
#define KXKERNEL_CORE_TRACE_FILES_H

#include <cstdio>
#include <string>

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "kxkernel/access.h"

namespace kxi {

// The path of the named file in the diagnostic folder; empty while no
// folder is set.
inline std::string diagnosticFilePath(const char *name) {
    const char *folder = kx_GetDiagnosticFolder();
    if (!folder || !*folder || !name) return std::string();
    return std::string(folder) + "/" + name;
}

// A trace file made anew for one task: file() is the stream to write to
// (null while the trace is off or the file cannot be made), and the text
// replaces the file when the trace is destroyed.
class WholeTrace {
public:
    // An empty path leaves the trace off.
    explicit WholeTrace(const std::string &path) : out_(path) {
        if (!path.empty()) f_ = out_.open();
    }
    ~WholeTrace() {
        if (f_) out_.commit();
    }
    WholeTrace(const WholeTrace &) = delete;
    WholeTrace &operator=(const WholeTrace &) = delete;
    std::FILE *file() const { return f_; }

private:
    kxb::ReplacingFile out_;
    std::FILE *f_ = nullptr;
};

// A log to append to: null when the path is empty or names anything but a
// regular file (or nothing: the file is then made).
inline std::FILE *openLogForAppend(const std::string &path) {
    return path.empty() ? nullptr : kxb::openRegularForAppend(path.c_str());
}

} // namespace kxi

#endif
