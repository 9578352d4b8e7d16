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
#include <utility>
#include <vector>

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "kxkernel/access.h"

namespace kxi {

// The whole traces being written on this thread, by path: lines that a
// lower routine appends to the same file meanwhile go into that trace's
// stream, since the file itself is replaced when the trace ends.
inline std::vector<std::pair<std::string, std::FILE *>> &openWholeTraces() {
    static thread_local std::vector<std::pair<std::string, std::FILE *>> traces;
    return traces;
}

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
        if (f_) openWholeTraces().emplace_back(path, f_);
    }
    ~WholeTrace() {
        if (!f_) return;
        auto &open = openWholeTraces();
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->second == f_) {
                open.erase(it);
                break;
            }
        out_.commit();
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

// Appends through write(stream) to the log at path: into the whole trace of
// that path while one is being written, else into the file, opened for the
// write and closed after it. Nothing when the path is empty or the file
// cannot be opened.
template <class Write> void appendToLog(const std::string &path, Write write) {
    if (path.empty()) return;
    const auto &open = openWholeTraces();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->first == path) {
            write(it->second);
            return;
        }
    if (std::FILE *f = openLogForAppend(path)) {
        write(f);
        std::fclose(f);
    }
}

} // namespace kxi

#endif
