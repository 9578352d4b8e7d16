// The verbs of paths, files and settings: the command path, opening and
// closing models, the command-queue file, pauses and timed messages, and
// the switches of the program, the kernel and the model.
#include "language/command_context.h"

#include "document/atomic_file.h"
#include "document/doc_template.h"
#include "document/error_texts.h"
#include "document/object_edit.h"
#include "document/program_settings.h"
#include "document/regular_file.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "language/language_host.h"
#include "views/drawn_exports.h"
#include <platform/message_box.h>
#include <platform/profile.h>

#include <kxkernel/access.h>
#include <kxkernel/analysis.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>
#include <kxkernel/strutil.h>

#include <QDir>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

bool IsOff(const std::string &w) {
    return QString::fromStdString(w).compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
}

void Refresh(CommandContext &ctx, int hint) {
    if (ctx.doc) ctx.doc->RefreshAllViews(nullptr, hint, nullptr);
}

void RefreshAndUndo(CommandContext &ctx) {
    Refresh(ctx, HINT_MODEL_CHANGED);
    ctx.doc->SaveUndoImage();
}

LanguageHost *Host() { return LanguageHost::Current(); }

// The folder exists and the program can write into it (what the probe
// file of the old program tested, without touching any file there).
bool FolderUsable(const QString &folder) {
    const QByteArray f = QFile::encodeName(folder);
    return QFileInfo(folder).isDir() && ::access(f.constData(), W_OK | X_OK) == 0;
}

// ---- verbs ---------------------------------------------------------------

void SetPath(CommandContext &ctx) {
    CommandInterpreter &in = *ctx.interp;
    if (ctx.n < 2) {
        in.SetCommandPath(QString());
        return;
    }
    const std::vector<std::string> q = SplitQuoted(ctx.line.toStdString());
    QString folder = q.size() > 1 ? Q(q[1]) : QString();
    while (!folder.isEmpty() && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    if (folder.isEmpty()) {
        // A path of separators alone names the root folder, which is
        // never a place for command files.
        in.SetCommandPath(QString());
        return;
    }
    if (FolderUsable(folder)) {
        in.SetCommandPath(folder);
        ctx.message += QStringLiteral("\n\nCommand path set to: %1").arg(folder);
    } else if (QFileInfo(folder).isDir()) {
        // There, but no file can be written into it: the command files'
        // answers and reports could not go there.
        ctx.message += QStringLiteral("\n\nUnable to write into folder: %1\n").arg(folder);
        if (!in.CommandPath().isEmpty())
            ctx.message += QStringLiteral("Command path remains as: %1").arg(in.CommandPath());
    } else {
        ctx.message += QStringLiteral("\n\nUnable to locate folder: %1\n").arg(folder);
        if (!in.CommandPath().isEmpty())
            ctx.message += QStringLiteral("Command path remains as: %1").arg(in.CommandPath());
    }
    in.ReportMessage(ctx);
}

void FileOpen(CommandContext &ctx) {
    if (ctx.n < 2) return;
    const std::vector<std::string> q = SplitQuoted(ctx.line.toStdString());
    if (q.size() < 2) return;
    QString path = Q(q[1]);
    // A full name is used as it stands; a bare one is found in the command
    // path. ".VZ2" (in any case) is added to a name without an extension.
    if (!ctx.interp->CommandPath().isEmpty()) path = QDir(ctx.interp->CommandPath()).filePath(path);
    path = WithDefaultExtension(path, QStringLiteral(".VZ2"));
    LanguageHost *host = Host();
    if (!host) return;
    // The file is checked before the model reader sees it, so that a quiet
    // run reports a missing file in its message instead of a box.
    if (!CanReadRegularFile(path)) {
        const QString why = QStringLiteral("Unable to open file: %1").arg(path);
        ctx.message += QLatin1Char('\n') + why;
        ctx.interp->FailLine(why);
        ctx.interp->ReportMessage(ctx);
        return;
    }
    // Warnings of an open that succeeded (no undo images or history in a
    // read-only folder, a read-only file kept so) do not fail the line.
    ctx.outcomeKnown = true;
    // A script or an outside program needs no view of the model; the
    // Command window's user does.
    const bool unattended = ctx.quiet && ctx.interp->Source() != CommandSource::User;
    const std::vector<CVzfDoc *> before = host->Documents();
    CVzfDoc *doc = host->OpenDocumentFile(QFileInfo(path).absoluteFilePath(), unattended);
    const bool opened = doc && std::find(before.begin(), before.end(), doc) == before.end();
    if (!doc) {
        // The reader's or the open's own words follow in the message and
        // under the line's failure.
        const QString why = QStringLiteral("The model was not opened: %1").arg(path);
        ctx.message += QLatin1Char('\n') + why;
        ctx.interp->FailLine(why);
        ctx.interp->ReportMessage(ctx);
    } else if (opened && doc->HeaderErrorsAtOpen() > 0) {
        // The model is open, but what its header says (its units, say) was
        // not read whole: a script must not go on as if it had been.
        const QString why =
            QStringLiteral("The model %1 was opened, but its header was not read whole: the settings it "
                           "could not read keep their defaults.")
                .arg(path);
        ctx.message += QLatin1Char('\n') + why;
        ctx.interp->FailLine(why);
        ctx.interp->ReportMessage(ctx);
    }
}

void FileClose(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    CVzfDoc *doc = ctx.doc;
    // The verb asks no question: a quiet run (a command file, the queue, an
    // outside program) closes a changed model without saving it and says
    // so. The Command window's user is asked as the File menu asks.
    if (doc->IsModified()) {
        if (ctx.quiet) {
            const QString note =
                QStringLiteral("The unsaved changes to %1 were discarded.").arg(doc->GetPathName());
            // The close asks nothing more, and the history says the
            // changes were not saved.
            doc->MarkClosingUnsaved();
            doc->SetModifiedFlag(false);
            ctx.message += QLatin1Char('\n') + note;
            ctx.interp->NoteOutcome(note);
            ctx.interp->ReportMessage(ctx);
        } else if (!doc->SaveModified()) {
            return;
        }
    }
    if (LanguageHost *host = Host()) host->CloseDocument(doc);
}

void SetAccurate(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const int mode = kx_GetUseEvalTable(ctx.model, 0);
    int next;
    if (IsOff(ctx.Word(1)))
        next = 63;
    else
        next = mode == 1 ? 63 : 1;
    if (next == mode) return;
    kx_SetUseEvalTable(ctx.model, next);
    Refresh(ctx, HINT_MODEL_CHANGED);
}

void SetCommandFile(CommandContext &ctx) {
    const std::vector<std::string> q = SplitQuoted(ctx.line.toStdString());
    if (LanguageHost *host = Host()) host->SetQueueFile(q.size() > 1 ? Q(q[1]) : QString());
}

void SetDivMult(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const int value = ctx.n < 2 ? 1 : IntWord(ctx.Word(1));
    if (value < 1 || value > 10) {
        // Nothing changes; a script's report says why.
        if (ctx.interp)
            ctx.interp->FailLine(
                QStringLiteral("The division multiplier is 1 to 10; %1 was not set.").arg(value));
        return;
    }
    kx_SetModelDivMult(ctx.model, value);
    kx_InvalidateAllObjects(ctx.model);
    RefreshAndUndo(ctx);
}

void Pause(CommandContext &ctx) {
    if (ctx.n < 2) return;
    const int seconds = IntWord(ctx.Word(1));
    platform::WaitCursor wait;
    const std::time_t end = std::time(nullptr) + seconds;
    // A request to end the program ends the wait.
    while (std::time(nullptr) < end && !CommandInterpreter::StopRequested())
        QThread::msleep(50);
}

void Message(CommandContext &ctx) {
    if (ctx.n < 2) return;
    const std::string &w1 = ctx.Word(1);
    const int seconds = IntWord(w1);
    const int from = 9 + static_cast<int>(w1.size());
    const QString text = ctx.line.size() > from ? ctx.line.mid(from) : QString();
    if (LanguageHost *host = Host()) host->ShowTimedMessage(seconds, text);
}

void RestoreCommandFile(CommandContext &) {
    if (LanguageHost *host = Host()) host->RestoreQueueFile();
}

const char kAnimateDisabled[] = "The Animate command is currently disabled.\n"
                                "Animate can be run from the main menu (\\Tools\\Animation).";

void Animate(CommandContext &ctx) {
    ctx.message = QString::fromLatin1(kAnimateDisabled);
    ctx.interp->ReportMessage(ctx);
}

void StatusBarNames(CommandContext &ctx) {
    if (LanguageHost *host = Host()) host->Settings().statusBarNames = !(ctx.n >= 2 && IsOff(ctx.Word(1)));
}

void ToggleExplorerDialog(CommandContext &) {
    LanguageHost *host = Host();
    if (!host) return;
    bool &on = host->Settings().useExplorerFileOpen;
    on = !on;
    host->WriteSetting(QStringLiteral("Dialogs"), QStringLiteral("UseExplorerFileOpen"), on);
}

void KernelSwitches(CommandContext &ctx) {
    const int current = static_cast<int>(kx_GetKernelSwitches());
    if (ctx.n < 2) {
        ctx.message.Format("Kernel switches: %d", current);
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const int n = IntWord(ctx.Word(1));
    if (n < 0) {
        // Nothing is set; a script's report says why.
        ctx.interp->FailLine(QStringLiteral("Kernel switches are 0 or more; %1 was not set.").arg(n));
        return;
    }
    if (n == current) return;
    kx_SetKernelSwitches(static_cast<uint32_t>(n));
    if (ctx.doc) {
        kx_InvalidateAllObjects(ctx.model);
        Refresh(ctx, HINT_MODEL_CHANGED);
    }
}

void KernelVersion(CommandContext &ctx) {
    ctx.message.Format("Kernel Version %s", kx_KernelVersion());
    ctx.interp->ReportMessage(ctx);
}

void UseTable(CommandContext &ctx) {
    if (!ctx.doc) return;
    const int current = kx_GetUseEvalTable(ctx.model, 0);
    if (ctx.n < 2) {
        ctx.message.Format("UseTable: %d", current);
        ctx.interp->ReportMessage(ctx);
        return;
    }
    const int n = IntWord(ctx.Word(1));
    if (n < 0) {
        ctx.interp->FailLine(QStringLiteral("The UseTable mode is 0 or more; %1 was not set.").arg(n));
        return;
    }
    if (n == current) return;
    kx_SetUseEvalTable(ctx.model, n);
    kx_InvalidateAllObjects(ctx.model);
    RefreshAndUndo(ctx);
}

void ScaleSubdivs(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    double factor = 1.0;
    if (ctx.n >= 2) {
        factor = RealWord(ctx.Word(1));
        if (!ctx.interp->CheckParameter(factor > 0.0 && std::isfinite(factor), 2, ctx)) return;
    }
    const int count = kx_ScaleSubdivs(ctx.model, factor);
    if (!ctx.quiet) {
        ctx.message.Format("Scale Subdivisions, fac = %8.5f\n   %d objects changed", factor, count);
        ctx.interp->WriteCommandMessage(false, ctx.line, ctx.message.Text());
    }
    if (count > 0) RefreshAndUndo(ctx);
}

void Copyright(CommandContext &ctx) {
    ctx.message = QString::fromLatin1(kx_GetCopyrightNotice());
    ctx.interp->ReportMessage(ctx);
}

// Writes a text file through a temporary file beside it, which takes the
// replaced file's permissions (a new one the usual ones under the user's
// umask); false when any step fails (the old file, if any, is then left as
// it was).
bool WriteWhole(const QString &path, const std::function<bool(FILE *)> &write) {
    AtomicStream out(path);
    FILE *f = out.open();
    if (!f) return false;
    const bool ok = write(f);
    return out.commit() && ok;
}

void ListTypes(CommandContext &ctx) {
    const QString name = QStringLiteral("%kxtypes.txt");
    const QString path = QDir::current().filePath(name);
    if (WriteWhole(path, [](FILE *f) { return kx_ListTypesToFile(f) >= 0 && !std::ferror(f); }))
        ctx.message = QStringLiteral("File saved: %1").arg(name);
    else
        ctx.message = QStringLiteral("Could not write file: %1").arg(name);
    ctx.interp->ReportMessage(ctx);
}

void DistTol(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    double tol = kx_GetModelTolerance(ctx.model, 0);
    if (ctx.n >= 2) {
        const double wanted = RealWord(ctx.Word(1));
        if (!ctx.interp->CheckParameter(std::isfinite(wanted), 2, ctx)) return;
        if (wanted != tol) {
            tol = wanted;
            kx_SetModelTolerance(ctx.model, 0, tol);
            platform::WaitCursor wait;
            kx_InvalidateAllObjects(ctx.model);
            RefreshAndUndo(ctx);
        }
    }
    ctx.message.Format("Model distance tolerance\n%.5g", tol);
    ctx.interp->ReportMessage(ctx);
}

void SetPrefix(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const QString prefix = Q(ctx.Word(1));
    static const QString kIllegal = QStringLiteral(".,;:/*?(){}+-^\" ");
    for (QChar c : prefix)
        if (kIllegal.contains(c)) {
            ctx.message += QStringLiteral("\nThe prefix supplied has one or more illegal characters.");
            ctx.interp->FailLine(QStringLiteral("The prefix supplied has one or more illegal characters."));
            ctx.interp->ReportMessage(ctx);
            return;
        }
    if (prefix.size() > 14) {
        ctx.message.Format("Prefix is limited to %d characters.", 14);
        ctx.interp->FailLine(ctx.message.Text());
        ctx.interp->ReportMessage(ctx);
        return;
    }
    ctx.doc->Editor().SetNamePrefix(prefix);
    if (prefix.isEmpty())
        ctx.message += QStringLiteral("\nPrefix is set to empty string.");
    else
        ctx.message += QStringLiteral("\nPrefix is set to \"%1\".").arg(prefix);
    ctx.interp->ReportMessage(ctx);
}

struct ErrorCategory {
    const char *name;
    int first, last;
};
const ErrorCategory kErrorCategories[] = {
    {"GENERIC", 2, 5},    {"SYNTAX", 8, 106},      {"MATH", 109, 386},      {"READ IGES", 389, 591},
    {"SLDCRV", 594, 597}, {"ATTRIBUTE", 600, 606}, {"HASH TABLE", 609, 609}};

// One entry's text in lines of at most width characters, each line ending
// at the last blank within the width (a word longer than the width is cut
// at the width), every line after the first indented by twelve blanks.
std::string WrapText(const std::string &text, int width) {
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size() || first) {
        if (!first) out += std::string(12, ' ');
        std::size_t take = text.size() - pos;
        std::size_t skip = 0;
        if (take > static_cast<std::size_t>(width)) {
            const std::size_t blank = text.rfind(' ', pos + static_cast<std::size_t>(width));
            if (blank != std::string::npos && blank > pos) {
                take = blank - pos;
                skip = 1;
            } else
                take = static_cast<std::size_t>(width);
        }
        out += text.substr(pos, take) + "\n";
        pos += take + skip;
        first = false;
    }
    return out;
}

// The kernel's error list header that ships beside the program (or, for a
// program run from the build tree, the build's copy); empty when neither is
// there.
QString InstalledErrorHeader() {
    const QString places[] = {QCoreApplication::applicationDirPath() + QStringLiteral("/KXERROR.H"),
                              QStringLiteral(VEZRAWIN_BUILD_ERROR_HEADER)};
    for (const QString &p : places)
        if (QFileInfo(p).isFile()) return p;
    return {};
}

// Writes the list of the kernel's error names (%kxkerrs.txt) into the
// folder, from the folder's own KXERROR.H or else from the one installed
// with the program. The list is made in a private folder inside the target
// folder (the header linked into it) and renamed into place, so neither a
// stray header nor a half-written list is left behind. True when written.
bool ListKernelErrorNames(const QString &folder) {
    if (QFileInfo(QDir(folder).filePath(QStringLiteral("KXERROR.H"))).isFile())
        return kx_ListErrorCodes(QFile::encodeName(folder).constData()) == 0;
    const QString header = InstalledErrorHeader();
    if (header.isEmpty()) return false;
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral(".kxerrs-XXXXXX")));
    if (!work.isValid()) return false;
    // A link keeps the header's own date for the list's heading.
    if (!QFile::link(QFileInfo(header).absoluteFilePath(), work.filePath(QStringLiteral("KXERROR.H"))))
        return false;
    if (kx_ListErrorCodes(QFile::encodeName(work.path()).constData()) != 0) return false;
    const QByteArray from = QFile::encodeName(work.filePath(QStringLiteral("%kxkerrs.txt")));
    const QByteArray to = QFile::encodeName(QDir(folder).filePath(QStringLiteral("%kxkerrs.txt")));
    // As every file the program replaces: a FIFO, a device or a folder at
    // the name is refused, never renamed over.
    struct stat there {};
    if (::lstat(to.constData(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) return false;
    return std::rename(from.constData(), to.constData()) == 0;
}

void ErrorCodes(CommandContext &ctx) {
    int width = 0;
    if (ctx.n >= 2) {
        width = IntWord(ctx.Word(1));
        if (width <= 30) width = 30;
    }
    const QString name = QStringLiteral("VesmarErrorCodes.txt");
    const QString path = ctx.interp->CommandFilePath(name);
    char stamp[32] = {0};
    kx_DateTime(22, stamp);
    const bool ok = WriteWhole(path, [&](FILE *f) {
        bool good = std::fprintf(f, "Vesmar Error Codes -- version %s, build %s -- %s\n\n", "5.0.3", "172",
                                 stamp) > 0;
        for (const ErrorCategory &cat : kErrorCategories) {
            good = std::fprintf(f, "\n      %s ERRORS\n", cat.name) > 0 && good;
            good = std::fputs(" Code   No.   Description\n", f) >= 0 && good;
            for (int code = cat.first; code <= cat.last; ++code) {
                const std::string text = GetKernelErrorText(code).toStdString();
                const int number = kx_GetErrorNumber(code);
                if (width == 0)
                    good = std::fprintf(f, "%5d %5d %s\n", code, number, text.c_str()) > 0 && good;
                else
                    good = std::fprintf(f, "%5d %5d %s", code, number, WrapText(text, width).c_str()) > 0 &&
                           good;
            }
        }
        return good;
    });
    if (ok)
        ctx.message += QStringLiteral("\nFile saved: %1").arg(path);
    else
        ctx.message += QStringLiteral("\nCould not write file: %1").arg(path);
    const QString folder =
        ctx.interp->CommandPath().isEmpty() ? QDir::currentPath() : ctx.interp->CommandPath();
    if (ListKernelErrorNames(folder))
        ctx.message += QStringLiteral("\nFile saved: %1").arg(QStringLiteral("%KXKERRS.txt"));
    ctx.interp->ReportMessage(ctx);
}

void DiagnosticPrint(CommandContext &ctx) {
    const std::vector<std::string> q = SplitQuoted(ctx.line.toStdString());
    std::string folder = q.size() > 1 ? q[1] : std::string();
    if (folder == "*") folder.clear();
    SDAI codes{};
    for (std::size_t i = 2; i < q.size() && i <= 11; ++i)
        kx_AppendToSDAI(&codes, IntWord(q[i]));
    kx_SetDiagnosticPrint(folder.c_str(), &codes);
    kx_RedimSDAI(&codes, 0);
    ctx.interp->ReportMessage(ctx);
}

// TempCopy (137): a WireFrame object of the document (not kept with the
// model's own objects) drawn from a point file of the selected objects,
// written into a private temporary file that goes with the object.
void TempCopy(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    if (ctx.selectionAtEntry == 0) {
        ctx.interp->FailLine(QStringLiteral("TempCopy needs selected objects; nothing is selected."));
        return;
    }
    const int color = ctx.n >= 2 ? IntWord(ctx.Word(1)) : 7;
    HandleList selected;
    ctx.doc->GetSelectionArray(selected, 1, 1);
    bool visible = false;
    for (kx_OBJ o : selected) {
        const int cls = kx_GetObjectClass(o);
        if (cls >= 2 && cls <= 7) visible = true;
    }
    // Each refusal is reported, and a script's report gives the line as
    // failed in the same words.
    auto refuse = [&ctx](const QString &why) {
        ctx.message = why;
        ctx.interp->FailLine(why);
        ctx.interp->ReportMessage(ctx);
    };
    if (!visible)
        return refuse(QStringLiteral(
            "TempCopy requires one or more visible objects\n(other than points) to be selected"));
    // In the program's private temporary folder, as its other scratch files.
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty()) return refuse(QStringLiteral("No temporary file could be made for the copy."));
    QTemporaryFile temp(folder + QStringLiteral("/VZFXXXXXX.3DA"));
    temp.setAutoRemove(false);
    if (!temp.open()) return refuse(QStringLiteral("No temporary file could be made for the copy."));
    const QString file = temp.fileName();
    temp.close();
    if (DocExport::Export3DA(*ctx.doc, file, 1, 0) != DocExport::kExportOk) {
        QFile::remove(file);
        return refuse(QStringLiteral("The selection could not be written to ") + file);
    }
    const int layer =
        ctx.selectionAtEntry == 1 ? kx_GetObjectLayer(ctx.doc->GetSelectedObject(0)) : ctx.doc->CurrentLayer();
    char name[64] = {0};
    kx_MakeUniqueName(ctx.model, "temp_", name);
    char layerText[16] = "";
    if (layer > 0) std::snprintf(layerText, sizeof layerText, "L:%d", layer);
    const QByteArray path = QFile::encodeName(file);
    char head[128];
    std::snprintf(head, sizeof head, "WireFrame %s %d 1 %s / ", name, color, layerText);
    QByteArray text(head);
    text.append('"').append(path).append("\" * ;");
    kx_OBJ wire = kx_CreateObjectFromSyntax(ctx.model, text.constData(), nullptr);
    if (!wire) {
        QFile::remove(file);
        return refuse(QStringLiteral("The temporary copy could not be created."));
    }
    ctx.doc->AddTempObject(wire, file);
    RefreshAndUndo(ctx);
    ctx.doc->SetCurrentObject(wire);
}

const VerbHandlerRow kRows[] = {
    {2, SetPath},
    {3, FileOpen},
    {4, FileClose},
    {8, SetAccurate},
    {15, SetCommandFile},
    {37, SetDivMult},
    {42, Pause},
    {43, Message},
    {44, RestoreCommandFile},
    {61, Animate},
    {76, StatusBarNames},
    {84, ToggleExplorerDialog},
    {101, KernelSwitches},
    {105, KernelVersion},
    {107, UseTable},
    {122, ScaleSubdivs},
    {125, Copyright},
    {127, ListTypes},
    {129, DistTol},
    {137, TempCopy},
    {160, SetPrefix},
    {203, ErrorCodes},
    {215, DiagnosticPrint},
};

} // namespace

std::span<const VerbHandlerRow> PathFileSettingsVerbs() { return kRows; }

// The line breaking of ErrorCodes, for its tests.
std::string WrapErrorText(const std::string &text, int width) { return WrapText(text, width); }
