/*
 * Shared helpers for command verbs: they read words of a line, build file paths, open files,
 * report messages and wrap long kernel runs. Message text gathers in the context and goes out only
 * when a report helper hands it to the interpreter; with no interpreter, reporting does nothing. A
 * long run changes program-wide settings and busy flags when constructed, is polled through Pump,
 * and puts that state back in KernelDone, Finish and EndStopDialog.
 */
#include "language/verb_support_b_common.h"

#include "language/command_interpreter.h"
#include "language/language_host.h"

#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "document/program_settings.h"
#include "views/view_host.h"

#include "document/atomic_file.h"
#include "document/regular_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verbsb {

Handles::Handles(const std::vector<kx_OBJ> &list)
{
    for (kx_OBJ o : list)
        kx_AppendToSDAH(&a, o);
}

std::vector<kx_OBJ> Handles::ToVector() const
{
    std::vector<kx_OBJ> v;
    v.reserve(static_cast<size_t>(a.count));
    for (int i = 0; i < a.count; ++i)
        v.push_back(kx_GetAtSDAH(&a, i));
    return v;
}

CFile::CFile() = default;

CFile::CFile(const QString &path, const char *mode)
{
    Open(path, mode);
}

// Closing here also commits a file being replaced, but the result is lost; a verb that must know
// whether its file was saved calls Close itself.
CFile::~CFile()
{
    Close();
}

bool CFile::Open(const QString &path, const char *mode)
{
    // Reopening first finishes the earlier file, which commits it if it was being replaced.
    Close();
    const QByteArray p = PathBytes(path);
    // Only the letters w and a are looked for, w first; any other mode, "r+" included, takes the
    // reading path below.
    if (std::strchr(mode, 'w')) {
        // A new file replaces the old one only once it is written whole.
        m_replace = std::make_unique<AtomicStream>(path);
        m_f = m_replace->open();
        if (!m_f)
            m_replace.reset();
        return m_f != nullptr;
    }
    if (std::strchr(mode, 'a')) {
        // Appended to in place: never through a link, never to anything but
        // a regular file, and without blocking on a pipe.
        const int fd = ::open(p.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              0666);
        struct stat st {};
        if (fd < 0)
            return false;
        // O_NONBLOCK was needed only for the open, so it is cleared before the stream is made.
        // fdopen comes last: if any step fails the descriptor is still ours to close, and once it
        // succeeds the stream owns it.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !(m_f = ::fdopen(fd, "a"))) {
            ::close(fd);
            return false;
        }
        return true;
    }
    // Only regular files are read: a name that is a folder, a device or a
    // pipe is refused without blocking on it.
    m_f = OpenRegularStream(path);
    return m_f != nullptr;
}

// Answers false when nothing is open, so a second call after a good close is false too.
bool CFile::Close()
{
    if (!m_f)
        return false;
    FILE *f = m_f;
    m_f = nullptr;
    if (m_replace) {
        // The stream belongs to m_replace, so it is finished by commit and not by fclose.
        const bool ok = m_replace->commit();
        m_replace.reset();
        return ok;
    }
    // The error flag must be read before fclose, which ends the stream; fclose can itself fail
    // while flushing buffered text, so both results count.
    const bool ok = std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    return ok && closed;
}

void Add(CommandContext &ctx, const QString &text)
{
    ctx.message += text;
}

void AddF(CommandContext &ctx, const char *format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    // Longer text is cut to 1023 bytes. The result is read as Latin-1, so %s arguments should be
    // Latin-1 too, as TypeNameBytes gives them.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    ctx.message += QString::fromLatin1(buf);
}

void Report(CommandContext &ctx)
{
    if (ctx.interp)
        ctx.interp->ReportMessage(ctx);
}

void ReportAnswer(CommandContext &ctx)
{
    Report(ctx);
    // A command file runs quietly and opens no message box, so the answer is also noted for the
    // report of that run.
    if (ctx.interp && ctx.interp->Source() == CommandSource::CommandFile)
        ctx.interp->NoteOutcome(ctx.message.Text());
}

void ReportText(CommandContext &ctx, const QString &text)
{
    // Replaces whatever Add and AddF had gathered.
    ctx.message = text;
    Report(ctx);
}

int Int(const CommandContext &ctx, int i, int dflt)
{
    // The default stands in only for a missing word; a word that is present goes to IntWord
    // whatever it holds.
    return Has(ctx, i) ? IntWord(ctx.Word(i)) : dflt;
}

double Real(const CommandContext &ctx, int i, double dflt)
{
    return Has(ctx, i) ? RealWord(ctx.Word(i)) : dflt;
}

bool Has(const CommandContext &ctx, int i)
{
    return i >= 0 && i < ctx.n && i < static_cast<int>(ctx.words.size());
}

bool EqualNoCase(const std::string &a, const char *b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

std::vector<std::string> SecondSplit(const CommandContext &ctx)
{
    Strings fields;
    int count = 0;
    const QByteArray line = ctx.line.toLatin1();
    kx_DQParse(line.constData(), ' ', &count, &fields.a);
    std::vector<std::string> out;
    for (int i = 0; i < fields.Size(); ++i)
        out.push_back(fields.At(i));
    return out;
}

QString TypeName(kx_OBJ object)
{
    return CVzfDoc::ObjectTypeAndName(object);
}

QByteArray TypeNameBytes(kx_OBJ object)
{
    return TypeName(object).toLatin1();
}

std::vector<kx_OBJ> Selected(CommandContext &ctx, bool skipErrors, bool keepDuplicates)
{
    HandleList list;
    if (ctx.doc)
        ctx.doc->GetSelectionArray(list, skipErrors ? 1 : 0, keepDuplicates ? 1 : 0);
    return list;
}

void RefreshAndUndo(CommandContext &ctx, int hint)
{
    ctx.doc->RefreshAllViews(nullptr, hint, nullptr);
    ctx.doc->SaveUndoImage();
}

QString FixedFile(const CommandContext &ctx, const QString &name)
{
    if (ctx.interp)
        return ctx.interp->CommandFilePath(name);
    return QDir::current().filePath(name);
}

namespace {
QString AddExtension(const QString &path, const QString &ext) { return WithDefaultExtension(path, ext); }
} // namespace

// With command path "/w", the word "sub\a" and ".TXT" give "/w/sub/a.TXT". With no command path
// the name stays relative to the current folder, whereas CommandPath falls back to the folder of
// base.
QString NamedFile(const CommandContext &ctx, const std::string &word, const QString &ext)
{
    QString name = QString::fromLocal8Bit(word.c_str());
    // Names written on Windows may carry backslashes as separators.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString cmdPath = ctx.interp ? ctx.interp->CommandPath() : QString();
    const QString path = cmdPath.isEmpty() ? name : QDir(cmdPath).filePath(name);
    return AddExtension(path, ext);
}

QString ModelSibling(const CommandContext &ctx, const QString &ext)
{
    return ctx.doc ? ctx.doc->MakeModelSiblingPath(ext) : QDir::current().filePath(QStringLiteral("model") + ext);
}

QString CommandPath(const CommandContext &ctx, const QString &base, const std::string &word, const QString &ext)
{
    QString name = QString::fromLocal8Bit(word.c_str());
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (ctx.interp)
        return ctx.interp->MakeCommandPath(base, name, ext);
    // A fresh interpreter has an empty command path, so a relative name lands beside base:
    // "/m/hull.x" and "out" give "/m/out" plus the extension.
    CommandInterpreter none;
    return none.MakeCommandPath(base, name, ext);
}

QByteArray PathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

// ---- A long kernel run under the Stop dialog ----

namespace {

void UpdateCommandStates() {
    if (ViewHost *host = ViewHost::Current()) host->UpdateCommandUI();
}

} // namespace

LongKernelRun::LongKernelRun(CommandContext &ctx, bool allowStop) : m_ctx(ctx) {
    // The views copy their pictures at every redraw while the run moves
    // the model.
    if (LanguageHost *host = LanguageHost::Current()) {
        ProgramSettings &s = host->Settings();
        m_savedWFRepaint = s.wfRepaint;
        m_savedBltGranularity = s.renderBltGranularity;
        s.wfRepaint = 0;
        s.renderBltGranularity = 0;
        m_settingsSaved = true;
    }
    m_ctx.doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    m_dialog = CStopDlg::Current();
    m_hadDialog = !m_dialog.isNull();
    if (m_ctx.wireView) {
        m_ctx.doc->TrapObjectErrors(1);
        // A Stop dialog that is already open is reused, and a new one needs a QApplication because
        // it is a widget.
        if (!m_dialog && allowStop && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            m_dialog = new CStopDlg(QStringLiteral("Stop"));
            UpdateCommandStates();
        }
        m_ctx.doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    }
    CommandTable &commands = CommandTable::Program();
    // The earlier state is kept so that a run started while the table was already busy does not
    // clear the flag when it ends.
    m_wasBusy = commands.Busy();
    commands.SetBusy(true);
    m_ctx.doc->Host().Busy(true);
}

// Each step can be called earlier by the verb; repeating it here does no harm.
LongKernelRun::~LongKernelRun() {
    KernelDone();
    Finish();
    EndStopDialog();
}

bool LongKernelRun::HasStopDialog() const { return !m_dialog.isNull(); }

bool LongKernelRun::Pump(bool pumpFlag) {
    // Checked even when not pumping, so a request to end the program stops a run that has no
    // dialog. Once m_stopped is set it stays set.
    if (CommandInterpreter::StopRequested()) m_stopped = true;
    if (pumpFlag && m_dialog && !m_stopped) {
        CStopDlg::PumpMessages();
        // Stop closes the dialog: once it is gone (or no longer the
        // program's Stop dialog) the run ends at this step.
        if (!m_dialog || CStopDlg::Current() != m_dialog.data()) m_stopped = true;
    }
    return m_stopped;
}

void LongKernelRun::KernelDone() {
    if (m_kernelDone) return;
    m_kernelDone = true;
    m_ctx.doc->TrapObjectErrors(0);
}

void LongKernelRun::Finish() {
    if (m_finished) return;
    m_finished = true;
    // The settings go back before the refresh below, so that the views redraw with the restored
    // values.
    if (m_settingsSaved)
        if (LanguageHost *host = LanguageHost::Current()) {
            ProgramSettings &s = host->Settings();
            s.wfRepaint = m_savedWFRepaint;
            s.renderBltGranularity = m_savedBltGranularity;
        }
    m_ctx.doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    CommandTable::Program().SetBusy(m_wasBusy);
    m_ctx.doc->Host().Busy(false);
}

void LongKernelRun::EndStopDialog() {
    // A dialog that Stop has already closed, or that another has replaced, is left alone.
    if (m_dialog && CStopDlg::Current() == m_dialog.data()) {
        m_dialog->close();
        UpdateCommandStates();
    }
    m_dialog = nullptr;
}

} // namespace verbsb
