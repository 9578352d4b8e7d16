// Helpers shared by the verb groups of selection, objects, queries, checks,
// freezing and diagnostics: kernel arrays that free themselves, the
// message and report steps every verb ends with, the second (quote-aware)
// split of the line and the file names the verbs build.
#pragma once

#include "document/vzf_doc.h"
#include "language/command_context.h"

#include <kxkernel/kxkernel.h>

#include <QPointer>
#include <QString>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class AtomicStream;
class CStopDlg;

namespace verbsb {

// A kernel handle array freed when it goes out of scope.
struct Handles {
    SDAH a{0, nullptr};
    Handles() = default;
    explicit Handles(const std::vector<kx_OBJ> &list);
    ~Handles() { kx_RedimSDAH(&a, 0); }
    Handles(const Handles &) = delete;
    Handles &operator=(const Handles &) = delete;
    int Size() const { return a.count; }
    kx_OBJ At(int i) const { return kx_GetAtSDAH(&a, i); }
    void Append(kx_OBJ o) { kx_AppendToSDAH(&a, o); }
    std::vector<kx_OBJ> ToVector() const;
};

struct Ints {
    SDAI a{0, nullptr};
    ~Ints() { kx_RedimSDAI(&a, 0); }
    int Size() const { return a.count; }
    int At(int i) const { return kx_GetAtSDAI(&a, i); }
};

struct Strings {
    SDAS a{0, nullptr};
    ~Strings() { kx_RedimSDAS(&a, 0); }
    int Size() const { return a.count; }
    std::string At(int i) const
    {
        const char *p = kx_GetAtSDASPtr(&a, i);
        return p ? std::string(p) : std::string();
    }
};

// An open C stream closed when it goes out of scope; Close answers whether
// everything written reached the file. A file opened for writing ("w") is
// written as every report is: into a temporary file beside it that Close
// renames over the name, so that the old file stays whole when the writing
// fails and a link or a pipe at the name is never written through. A file
// opened for appending must be a regular file that is no link.
class CFile {
public:
    CFile();
    CFile(const QString &path, const char *mode);
    ~CFile();
    CFile(const CFile &) = delete;
    CFile &operator=(const CFile &) = delete;
    // Opens a regular file (or a new one); false when it cannot be opened.
    bool Open(const QString &path, const char *mode);
    FILE *Get() const { return m_f; }
    explicit operator bool() const { return m_f != nullptr; }
    bool Close();

private:
    FILE *m_f = nullptr;
    std::unique_ptr<AtomicStream> m_replace;
};

// Adds a text to the message.
void Add(CommandContext &ctx, const QString &text);
void AddF(CommandContext &ctx, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Reports the message: the command-message file and, unless quiet, a box.
void Report(CommandContext &ctx);
// Reports the message of a verb whose message is its answer (a query):
// a command-file run also writes the answer into its report, since the
// message file holds it only when a command path is set, and only until
// the next line.
void ReportAnswer(CommandContext &ctx);
// Reports a text of the verb's own in place of the message.
void ReportText(CommandContext &ctx, const QString &text);

// An argument's text as Latin-1 bytes for the kernel.
inline const char *C(const std::string &s) { return s.c_str(); }
int Int(const CommandContext &ctx, int i, int dflt);
double Real(const CommandContext &ctx, int i, double dflt);
bool Has(const CommandContext &ctx, int i);
bool EqualNoCase(const std::string &a, const char *b);

// The quote-aware split of the line (quotes dropped, blanks inside them kept).
std::vector<std::string> SecondSplit(const CommandContext &ctx);

// The type and name text of an object.
QString TypeName(kx_OBJ object);
QByteArray TypeNameBytes(kx_OBJ object);

// The selected objects (syntax errors left out when asked, duplicates kept
// when asked).
std::vector<kx_OBJ> Selected(CommandContext &ctx, bool skipErrors, bool keepDuplicates);

// Refreshes the views with a hint and saves an undo image.
void RefreshAndUndo(CommandContext &ctx, int hint);

// A file the verb writes at a fixed name: the command path, or the current
// folder when it is empty.
QString FixedFile(const CommandContext &ctx, const QString &name);
// A file named by the user: the command path and the name when the path is
// set, else the name as written; ext is added when the last element of the
// path has no full stop (ext empty: nothing is added).
QString NamedFile(const CommandContext &ctx, const std::string &word, const QString &ext);
// The document's path with another extension, or the current folder's
// file of that name when the model has no path.
QString ModelSibling(const CommandContext &ctx, const QString &ext);
// MakeCommandPath of the interpreter.
QString CommandPath(const CommandContext &ctx, const QString &base, const std::string &word, const QString &ext);

// Local 8-bit bytes of a path for C streams and kernel calls.
QByteArray PathBytes(const QString &path);

// A long kernel run started by a verb (~Drape, ~Conform), from its start to
// its end. Starting it turns the views' copy intervals (WFRepaint,
// RenderBltGranularity) to 0, takes the Stop dialog that is up and, with a
// wireframe view active, traps object errors and puts up a Stop dialog of
// its own when none is up and stopping is allowed; the wait cursor shows.
// While it runs no command of the program may start, so that nothing the
// kernel works on is changed, deleted or closed under it.
class LongKernelRun {
public:
    LongKernelRun(CommandContext &ctx, bool allowStop);
    ~LongKernelRun();
    LongKernelRun(const LongKernelRun &) = delete;
    LongKernelRun &operator=(const LongKernelRun &) = delete;

    // The progress callback's part: with the pump flag set and a Stop dialog
    // up, lets its events through; true once the user pressed Stop (the
    // dialog went) or the program was asked to end.
    bool Pump(bool pumpFlag);
    // Once the kernel function returned: object errors are no longer
    // trapped.
    void KernelDone();
    // After the verb's commit: the copy intervals back, the views redrawn,
    // the wait cursor gone.
    void Finish();
    // After the message is formed: the Stop dialog of the run (taken or
    // made) is ended when it is still up.
    void EndStopDialog();
    // Whether a Stop dialog belongs to the run.
    bool HasStopDialog() const;

private:
    CommandContext &m_ctx;
    int m_savedWFRepaint = 0, m_savedBltGranularity = 0;
    bool m_settingsSaved = false, m_finished = false, m_kernelDone = false;
    bool m_hadDialog = false, m_wasBusy = false, m_stopped = false;
    QPointer<CStopDlg> m_dialog;
};

} // namespace verbsb
