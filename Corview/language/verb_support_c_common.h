// Shared pieces of the export, import and fitting verbs: the quote-aware
// second split of a line, the file-name rule, output files written in
// memory and put in place through a temporary file, object lists in the
// kernel's list shape, and the document's DXF options.
#pragma once

#include "document/dxf_options.h"
#include "language/command_context.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

class CommandInterpreter;

namespace verbc {

// The interpreter of a command (a default one when the caller gave none, so
// that a handler called directly still has a command path and symmetry).
CommandInterpreter &Interp(CommandContext &ctx);

// The line split again at blanks with double quotes grouping words; the
// quotes are dropped and an empty pair gives no word.
std::vector<std::string> QuoteWords(const QString &line);
inline const std::string &WordOf(const std::vector<std::string> &w, size_t i)
{
    static const std::string empty;
    return i < w.size() ? w[i] : empty;
}
// C library readings of a word: the longest numeric prefix, 0 without one.
int IntOf(const std::string &word);
double RealOf(const std::string &word);
// A path as the kernel and the C library take it, and back.
std::string Native(const QString &path);
QString FromNative(const std::string &path);

// The file-name rule with the model's sibling path of the extension as the
// base; without a name, the model's title without its extension.
QString ModelBasedPath(CommandContext &ctx, const std::string &name, const QString &ext);

// Sets the message to the text a verb gives when the writer or reader of a
// format is not part of this version, and reports it.
void ReportNotAvailable(CommandContext &ctx, const QString &what);

// Objects of the model in model order that are visible (visibility above
// 0) and lie on a layer that is on.
bool IsShown(kx_MODEL model, kx_OBJ obj);
// The current selection of the document (objects in error left out).
std::vector<kx_OBJ> SelectedObjects(CVzfDoc *doc, bool keepDuplicates);
std::vector<kx_OBJ> ModelObjects(kx_MODEL model);

// A kernel handle list built from a vector; freed with the holder.
struct KernelHandles {
    SDAH list{0, nullptr};
    explicit KernelHandles(const std::vector<kx_OBJ> &objects);
    ~KernelHandles();
    KernelHandles(const KernelHandles &) = delete;
    KernelHandles &operator=(const KernelHandles &) = delete;
};

// An output file built in memory through a C stream and, once complete,
// written beside its target and renamed over it. Nothing reaches the target
// when a write fails; the old file stays as it was.
class MemoryOutput {
public:
    MemoryOutput();
    ~MemoryOutput();
    MemoryOutput(const MemoryOutput &) = delete;
    MemoryOutput &operator=(const MemoryOutput &) = delete;

    // The stream to write into; null when no memory could be had.
    FILE *Stream() const { return m_stream; }
    // Ends the stream and puts its bytes in place at path. False (with the
    // reason in Error()) when the stream failed or the file could not be
    // written; the target is then unchanged.
    bool Commit(const QString &path);
    // As Commit, for an export: output with nothing in it is no file (an
    // empty file is never called written). False then, with the reason in
    // Error(), and the target unchanged.
    bool CommitExport(const QString &path);
    QString Error() const { return m_error; }
    // The bytes written so far (ends the stream).
    QByteArray Take();

private:
    bool Close();
    FILE *m_stream = nullptr;
    char *m_buffer = nullptr;
    size_t m_size = 0;
    bool m_failed = false;
    QString m_error;
};

// Size in bytes of a file, 0 when it cannot be opened.
long long FileSize(const QString &path);

// The DXF options the document keeps for DXFout (document/dxf_options.h).
using ::DxfOptions;
using ::DxfOptionsOf;

// The current layer of the document.
int CurrentLayer(CVzfDoc *doc);
// Refreshes every view after a change of objects, then adds an undo image.
void RefreshAndRecord(CVzfDoc *doc);

// Polls the command's stop request (the Stop dialog sets it); false when
// the command may go on.
inline bool StopRequested(const CommandContext &ctx)
{
    return ctx.stopRequested && ctx.stopRequested();
}

} // namespace verbc
