/*
 * Gives the verbs their common steps: splitting a line into words, turning paths into bytes and
 * back, copying the selection or the model's objects into vectors, and holding an output file in
 * memory until it is complete. MemoryOutput takes bytes through a C stream; Close settles its
 * buffer and size and remembers a failure, and Commit passes the finished bytes to an AtomicFile.
 * The path and report helpers go through Interp, so they also work for a context without an
 * interpreter.
 */
#include "language/verb_support_c_common.h"

#include "document/atomic_file.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include <kxkernel/kxkernel.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace verbc {

CommandInterpreter &Interp(CommandContext &ctx)
{
    // One fallback serves every context that has no interpreter, so whatever is set in it lasts
    // from one call to the next.
    static CommandInterpreter fallback;
    return ctx.interp ? *ctx.interp : fallback;
}

std::vector<std::string> QuoteWords(const QString &line)
{
    std::vector<std::string> out;
    SDAS fields{0, nullptr};
    int count = 0;
    const QByteArray text = line.toUtf8();
    kx_DQParse(text.constData(), ' ', &count, &fields);
    // The words are copied before the kernel array is released below. A null entry becomes an
    // empty word, since a std::string must not be built from null.
    for (int i = 0; i < fields.count; ++i)
        out.emplace_back(fields.data[i] ? fields.data[i] : "");
    kx_RedimSDAS(&fields, 0);
    return out;
}

int IntOf(const std::string &word)
{
    return IntWord(word);
}

double RealOf(const std::string &word)
{
    return RealWord(word);
}

std::string Native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString FromNative(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString ModelBasedPath(CommandContext &ctx, const std::string &name, const QString &ext)
{
    const QString base = ctx.doc->MakeModelSiblingPath(ext);
    QString file;
    if (name.empty())
        ctx.doc->GetTitleBase(file);
    else
        file = FromNative(name);
    return Interp(ctx).MakeCommandPath(base, file, ext);
}

void ReportNotAvailable(CommandContext &ctx, const QString &what)
{
    ctx.message = what + QStringLiteral(" is not available in this version of the program.");
    Interp(ctx).ReportMessage(ctx);
}

bool IsShown(kx_MODEL model, kx_OBJ obj)
{
    return kx_GetObjectVis(obj) > 0 && kx_GetLayerState(model, kx_GetObjectLayer(obj)) != 0;
}

std::vector<kx_OBJ> SelectedObjects(CVzfDoc *doc, bool keepDuplicates)
{
    HandleList list;
    doc->GetSelectionArray(list, 1, keepDuplicates ? 1 : 0);
    return {list.begin(), list.end()};
}

std::vector<kx_OBJ> ModelObjects(kx_MODEL model)
{
    std::vector<kx_OBJ> out;
    // The list is a snapshot: an object added to the model afterwards is not in it.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        out.push_back(o);
    return out;
}

KernelHandles::KernelHandles(const std::vector<kx_OBJ> &objects)
{
    kx_RedimSDAH(&list, static_cast<int>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        list.data[i] = objects[i];
}

KernelHandles::~KernelHandles()
{
    kx_RedimSDAH(&list, 0);
}

MemoryOutput::MemoryOutput()
{
    // The stream keeps the addresses of m_buffer and m_size and brings them up to date only on a
    // flush or close, so neither may be read before Close.
    m_stream = open_memstream(&m_buffer, &m_size);
    if (!m_stream) {
        m_failed = true;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
}

MemoryOutput::~MemoryOutput()
{
    Close();
    std::free(m_buffer);
}

bool MemoryOutput::Close()
{
    // A repeated call only gives the recorded result again, which lets Commit follow Take or
    // CommitExport.
    if (!m_stream)
        return !m_failed;
    if (std::ferror(m_stream)) {
        m_failed = true;
        m_error = QStringLiteral("a write failed");
    }
    // Closing flushes the last bytes, so a lack of memory may show only here. An earlier failure
    // keeps its own text.
    if (std::fclose(m_stream) != 0 && !m_failed) {
        m_failed = true;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    m_stream = nullptr;
    return !m_failed;
}

QByteArray MemoryOutput::Take()
{
    Close();
    return QByteArray(m_buffer ? m_buffer : "", static_cast<qsizetype>(m_buffer ? m_size : 0));
}

bool MemoryOutput::Commit(const QString &path)
{
    if (!Close())
        return false;
    AtomicFile file(path);
    if (!file.open() || !file.write(m_buffer ? m_buffer : "", m_buffer ? m_size : 0) || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool MemoryOutput::CommitExport(const QString &path)
{
    if (!Close())
        return false;
    // The size can be relied on only because Close has run.
    if (m_size == 0) {
        m_error = QStringLiteral("Nothing to write: the objects chosen give nothing for this file (they are in "
                                 "error, hidden, or of a kind it does not take). No file was saved.");
        return false;
    }
    return Commit(path);
}

long long FileSize(const QString &path)
{
    QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

int CurrentLayer(CVzfDoc *doc)
{
    return doc->CurrentLayer();
}

void RefreshAndRecord(CVzfDoc *doc)
{
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    doc->SaveUndoImage();
}

} // namespace verbc
