#include "language/command_interpreter.h"

#include "document/atomic_file.h"
#include "views/buffered_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <platform/message_box.h>

namespace {
const char kCommandMessageFile[] = "%cmdmsg.txt";
}

void CommandInterpreter::WriteCommandMessage(bool quiet, const QString &title, const QString &text) {
    if (!m_commandPath.isEmpty()) {
        // Outside programs read this file; a file that cannot be written is
        // skipped as the message box still tells the user.
        // It is replaced whole, never opened in place: a FIFO or a link
        // planted under its name is not written through.
        // A message that cannot be written leaves no earlier one behind to
        // be taken for it.
        const QString path = QDir(m_commandPath).filePath(QString::fromLatin1(kCommandMessageFile));
        AtomicFile f(path);
        const QByteArray bytes = title.toUtf8() + '\n' + text.toUtf8();
        if (f.open() && !(f.write(bytes.constData(), std::size_t(bytes.size())) && f.commit()))
            QFile::remove(path);
    }
    // A quiet run (command files, the queue, automation) never opens a box.
    if (!quiet && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_outcome.shown += text + QLatin1Char('\n');
        platform::MessageBox(text, QString(), platform::MB_OK, QApplication::activeWindow());
    }
}

bool CommandInterpreter::CheckParameter(bool ok, int wordIndex, CommandContext &ctx) {
    if (ok) return true;
    const QString text = QStringLiteral("Parameter %1 is invalid.").arg(wordIndex - 1);
    if (ctx.quiet)
        ctx.message = text;
    else
        ctx.message = QStringLiteral("Command: ") + ctx.line + QLatin1Char('\n') + text;
    ReportMessage(ctx);
    return false;
}

QString CommandInterpreter::MakeCommandPath(const QString &base, const QString &name,
                                            const QString &defaultExt) const {
    QString path;
    if (QDir::isAbsolutePath(name)) {
        // A full name is used as it stands.
        path = name;
    } else if (!m_commandPath.isEmpty()) {
        path = QDir(m_commandPath).filePath(name);
    } else {
        const int slash = base.lastIndexOf(QLatin1Char('/'));
        path = (slash >= 0 ? base.left(slash + 1) : QString()) + name;
    }
    return WithDefaultExtension(path, defaultExt);
}

QString WithDefaultExtension(const QString &path, const QString &defaultExt) {
    // Only the last element of the path decides whether an extension is
    // there: a full stop in a folder name is not one.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = path.mid(slash + 1);
    if (defaultExt.isEmpty() || last.contains(QLatin1Char('.'))) return path;
    const QString named = path + defaultExt;
    if (QFileInfo::exists(named)) return named;
    // The same name with the extension in another case ("m.vz2" for "m"
    // and ".VZ2").
    const QDir folder(slash >= 0 ? path.left(slash + 1) : QStringLiteral("."));
    const QString wanted = last + defaultExt;
    const QStringList entries =
        folder.entryList({last + QStringLiteral(".*")},
                         QDir::Files | QDir::System | QDir::Hidden | QDir::Readable, QDir::Name);
    for (const QString &entry : entries)
        if (entry.size() == wanted.size() && entry.startsWith(last) &&
            entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return slash >= 0 ? path.left(slash + 1) + entry : entry;
    return named;
}

QString CommandInterpreter::CommandFilePath(const QString &fileName) const {
    return QDir(m_commandPath.isEmpty() ? QDir::currentPath() : m_commandPath).filePath(fileName);
}

namespace {

// Whether a verb's message tells of a failure: a line of it that begins with
// the words the verbs use for one ("Could not open file: ...", "Error; no
// file was saved.", " error 84", "Parameter 2 is invalid.", "Need a surface
// ...", "Requires 1 Frame to be selected.", "The selected objects don't
// qualify ...", "Selected point must have positive weight.", "No surfaces
// were selected.", "Filename is required.").
bool TellsFailure(const QString &text) {
    static const char *const kOpenings[] = {
        "could not", "cannot", "can't", "couldn't", "unable to", "error", "writer error", "no file saved",
        "failed", "parameter ", "must ", "you must", "need ", "requires ", "the selected objects don't",
        "selected point must", "frame evaluation failed", "filename is required", "no surfaces were selected",
        "there are no visible surfaces", "the import was stopped", "the clearance listing was stopped",
        "the panel file is not valid", "nothing selected", "no snakes were selected",
        "no surface(s) selected", "offsets view must be open",
        // The modelling tools, freezing and fitting verbs.
        "selection set doesn't qualify", "relax failed", "base_line is", "a base_line support failed",
        "curve evaluation failed", "curve/snake evaluation failed", "surface evaluation failed",
        "solid evaluation failed", "line evaluation failed", "no eligible points", "nothing to split",
        "bad split value", "the second half could not", "first selected object is not",
        "first selection must be", "selected curve is in error", "selected entity doesn't qualify",
        "no movable control points", "source curve failed", "destination curve failed", "zero velocity",
        "unable to fix", "support failed", "singular equations", "results not monotone",
        "the selection set must consist", "one or more points can't", "a solid and one or more points",
        "no free names", "name conflict", "surface is nonuniform", "one or both points failed",
        "the object selected for", "curve has insufficient", "no object to approximate", "2nd bead must be",
        "one surface needs", "objectlist must contain", "object failed to evaluate",
        "selected object is in wrong class"};
    // "Error code = 0" or "error 0" reports success.
    static const QRegularExpression kNoError(QStringLiteral("^error( code)?\\s*=?\\s*0\\b"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed().toLower();
        // The command line that heads the message says nothing of its outcome.
        if (kNoError.match(l).hasMatch() || l.startsWith(QLatin1String("command: "))) continue;
        for (const char *w : kOpenings)
            if (l.startsWith(QLatin1String(w))) return true;
        static const QRegularExpression kNumberedFailure(
            QStringLiteral("^(bead|curve) \\d+ evaluation failed"));
        if (kNumberedFailure.match(l).hasMatch()) return true;
        // "A TMMagnet must be selected.", "A filename must be specified.",
        // "LtTriMesh object is in error.", "Trimesh can't be evaluated.",
        // "The control-point file could not be written."
        static const QRegularExpression kRefusal(
            QStringLiteral("\\bmust be (selected|specified)\\b| is in error\\b|could not be written|can't be "
                           "evaluated|parameters are required"));
        if (kRefusal.match(l).hasMatch()) return true;
        // A PLX surface that failed while the others were written.
        if (l.startsWith(QLatin1String("surface ")) && l.contains(QLatin1String(" experienced error ")))
            return true;
    }
    return false;
}

} // namespace

void CommandInterpreter::ReportMessage(CommandContext &ctx) {
    const QString text = ctx.message.Text();
    WriteCommandMessage(ctx.quiet, ctx.line, text);
    // A command file's report, the queue's report and an automation call's
    // answer give the message of a line that failed (the message file holds
    // only the last one, and only after SetPath).
    if (m_source != CommandSource::User && TellsFailure(text)) FailLine(text);
}

void CommandInterpreter::ReportFailure(CommandContext &ctx) {
    const QString text = ctx.message.Text();
    WriteCommandMessage(ctx.quiet, ctx.line, text);
    if (m_source != CommandSource::User) FailLine(text);
}

// The refusal of a verb that needs a view it does not have.
bool CommandContext::NeedView(bool present, const char *kind) {
    if (present) return true;
    // Nothing is done; the line fails and says why.
    const QString text = CDIBBufferedView::OpenGLUsable()
                             ? QStringLiteral("%1 needs an active %2 view; nothing was done.")
                             : QStringLiteral("%1 needs a %2 view, and none can be opened: this display "
                                              "offers no OpenGL. Nothing was done.");
    message = text.arg(verbName, QLatin1String(kind));
    if (interp) interp->ReportFailure(*this);
    return false;
}
