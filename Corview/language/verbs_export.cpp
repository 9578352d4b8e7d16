// The export verbs of the command language: the family of 3-D writers that
// share one handler (3DA, PAT, NBS, PNL, STEP, NEU, STL, OBJ, NTL) and the
// point-and-normal, UTP and GRA exports with handlers of their own.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_c_common.h"
#include "language/verb_support_c_writers.h"

#include "document/atomic_file.h"
#include "document/doc_host.h"
#include "views/drawn_exports.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QElapsedTimer>

using namespace verbc;

namespace {

enum ExportVerb {
    kVerb3DA = 9,
    kVerbPAT = 10,
    kVerbNBS = 11,
    kVerbPTN = 53,
    kVerbUTP = 55,
    kVerbGRA = 59,
    kVerbPNL = 114,
    kVerbSTEP = 118,
    kVerbNEU = 157,
    kVerbSTL = 167,
    kVerbOBJ = 190,
    kVerbNTL = 214
};

// The writer's answer when no object was selected for OBJ.
constexpr int kNoObjectForObj = 1;

// The default tolerance of the writers: the model size times the single
// precision value of 0.0005.
double DefaultTolerance(kx_MODEL model)
{
    return kx_GetModelSize(model) * static_cast<double>(0.0005f);
}

// kx_WriteSTEP's answer when the file could not be written.
constexpr int kStepNotWritten = 8;

// The line that names a file a writer could not put in place.
QString NotWrittenText(const QString &path)
{
    return QStringLiteral("The file %1 could not be written; an older file of that name is as it was. Make room "
                          "on the disk, or choose a folder you may write in and a name that is not a folder.")
        .arg(QDir::toNativeSeparators(path));
}

// The result message of a family export.
void SetResultMessage(CommandContext &ctx, const QString &path, const WriteOutcome &r)
{
    const QByteArray p = path.toUtf8();
    if (r.code == 0) {
        ctx.message.Format("File saved: %s\nSize: %lld bytes\n", p.constData(), FileSize(path));
    } else if (r.written) {
        // The writer's own code; a report gives it as a failed line, apart
        // from the language's result codes ("Error 2: No open model.").
        ctx.message.Format("Error %d\nA file was saved: %s\nSize: %lld bytes; it may be incomplete.",
                           r.code, p.constData(), FileSize(path));
    } else {
        // The file was not replaced: an older file of that name stays as it
        // was and is neither reported nor removed.
        ctx.message.Format("Error %d; no file was saved.", r.code);
        if (!r.error.isEmpty())
            ctx.message += QLatin1Char('\n') + r.error;
        // A file that could not be written (a full disk, a folder that takes
        // no file, a folder of that name) is named, with what the user can do.
        const bool fileFailed =
            r.code == DocExport::kExportCannotOpen || (ctx.verb == kVerbSTEP && r.code == kStepNotWritten);
        if (fileFailed)
            ctx.message += QLatin1Char('\n') + NotWrittenText(path);
    }
    for (const QString &note : r.notes)
        ctx.message += QLatin1Char('\n') + note;
}

void ExportFamily(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_MODEL model = ctx.model ? ctx.model : ctx.doc->Model();
    const int scope = ctx.selectionAtEntry > 0 ? 1 : 0;
    const bool symmetric = Interp(ctx).Symmetry();
    const auto w = QuoteWords(ctx.line);
    const size_t n = w.size();

    QString ext;
    switch (ctx.verb) {
    case kVerb3DA: ext = QStringLiteral(".3DA"); break;
    case kVerbNEU: ext = QStringLiteral(".NEU"); break;
    case kVerbPAT: ext = QStringLiteral(".PAT"); break;
    case kVerbNBS: ext = QStringLiteral(".NBS"); break;
    case kVerbPNL: ext = QStringLiteral(".PNL"); break;
    case kVerbSTEP: ext = QStringLiteral(".STP"); break;
    case kVerbSTL: ext = QStringLiteral(".STL"); break;
    case kVerbOBJ: ext = QStringLiteral(".OBJ"); break;
    case kVerbNTL: ext = QStringLiteral(".NTL"); break;
    default: return;
    }

    double tol = DefaultTolerance(model);
    int option = 0; // NBS fixup, PNL and NTL alltris, STEP option
    int ascii = 1;
    int nu = 10, nv = 10, style = 2;
    int nDim = 3;
    if (ctx.verb == kVerbNEU) {
        // Word 2 is the dimension when it reads 2, else the tolerance.
        tol = 0.0;
        if (n > 2 && w[2] != "*") {
            if (int k = 0; ParseIntWord(w[2], k) && k == 2)
                nDim = 2;
            else
                tol = RealOf(w[2]);
        }
        if (n > 3)
            tol = RealOf(w[3]);
    } else if (ctx.verb == kVerbSTL) {
        if (n > 2)
            ascii = IntOf(w[2]) > 0 ? 1 : 0;
    } else if (ctx.verb == kVerbOBJ) {
        if (n > 2)
            nu = IntOf(w[2]);
        if (n > 3)
            nv = IntOf(w[3]);
        if (n > 4)
            style = IntOf(w[4]);
    } else {
        if (n > 2 && w[2] != "*")
            tol = RealOf(w[2]);
        if (n > 3)
            option = IntOf(w[3]);
    }

    BusyScope busy(ctx.doc->Host());
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), ext);
    WriteOutcome r;
    double seconds = 0.0;
    // The document's writers: the file is in place exactly when they answer 0.
    auto document = [&r](int code) {
        r.code = code;
        r.written = code == 0;
        if (code != 0)
            r.error = DocExport::LastError();
    };
    switch (ctx.verb) {
    case kVerb3DA:
        document(DocExport::Export3DA(*ctx.doc, path, scope, symmetric ? 1 : 0));
        break;
    case kVerbNEU: {
        QElapsedTimer clock;
        clock.start();
        document(DocExport::ExportNEU(*ctx.doc, path, scope, symmetric ? 1 : 0, nDim, &tol));
        seconds = clock.elapsed() / 1000.0;
        break;
    }
    case kVerbPAT:
        r = ExportPatFile(ctx.doc, path, scope, symmetric, false);
        break;
    case kVerbNBS:
        r = ExportNbsFile(ctx.doc, path, scope, symmetric, tol, false, option);
        break;
    case kVerbPNL:
    case kVerbNTL:
        r = ExportPanelFile(ctx.doc, path, scope, symmetric, option != 0, tol, ctx.verb == kVerbNTL);
        break;
    case kVerbSTEP: {
        // The selection only: with nothing selected the list is empty. The
        // writer makes a face of each untrimmed surface and leaves the
        // rest out: a file without a face is no export, and what it leaves
        // out is said.
        const std::vector<kx_OBJ> selected = SelectedObjects(ctx.doc, true);
        int faces = 0;
        for (kx_OBJ o : selected) {
            if (kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
            if (kx_GetObjectType(o) != KX_TYPE_TRIMSURF) {
                ++faces;
                continue;
            }
            const char *name = kx_GetObjectName(o);
            r.notes << QStringLiteral("TrimSurf %1 was left out: STEP takes untrimmed surfaces only.")
                           .arg(QString::fromLatin1(name ? name : ""));
        }
        if (faces == 0) {
            r.code = DocExport::kExportNothingSelected;
            r.error = QStringLiteral("No untrimmed surface is selected.");
            break;
        }
        KernelHandles handles(selected);
        r.code = kx_WriteSTEP(Native(path).c_str(), &handles.list, symmetric ? 1 : 0, tol, option);
        // 246: the file holds the other surfaces; the ones no form within
        // the tolerance could be made for are named.
        r.written = r.code == 0 || r.code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
        if (r.code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) {
            char why[512] = "";
            kx_GetSTEPWriteFailure(why, sizeof why);
            r.notes << QStringLiteral("Left out, %1").arg(QString::fromLatin1(why));
        }
        break;
    }
    case kVerbSTL: {
        QByteArray report;
        r = ExportStlFile(ctx.doc, path, report, scope, symmetric, ascii != 0);
        if (r.code == 0) {
            AtomicFile rpt(QDir::current().filePath(QStringLiteral("%STL-rpt.txt")));
            if (!rpt.open() || !rpt.write(report.constData(), static_cast<size_t>(report.size())) ||
                !rpt.commit())
                r.notes << QStringLiteral("The report %STL-rpt.txt could not be written: ") + rpt.errorString();
        }
        break;
    }
    case kVerbOBJ: {
        kx_OBJ object = ctx.doc->GetCurrentSelectionSetSize() > 0 ? ctx.doc->GetSelectedObject(0) : nullptr;
        if (!object) {
            r.code = kNoObjectForObj;
            r.error = QStringLiteral("No object is selected: the OBJ file is written from the first selected object.");
            break;
        }
        MemoryOutput out;
        r.code = out.Stream() ? kx_WriteOBJForObject(object, nu, nv, style, out.Stream()) : kExportCannotWrite;
        if (r.code == 0) {
            if (out.CommitExport(path)) {
                r.written = true;
            } else {
                r.code = kExportCannotWrite;
                r.error = out.Error();
            }
        }
        break;
    }
    default:
        break;
    }
    busy.restore();
    SetResultMessage(ctx, path, r);
    if (ctx.verb == kVerbNEU && r.code == 0) {
        ctx.message += QString::asprintf("tol = %8.2e\n", tol);
        if (seconds > 0.0)
            ctx.message += QString::asprintf("%3.1f sec.", seconds);
    }
    Interp(ctx).ReportMessage(ctx);
}

// Point-and-normal (PTN) and GRA: the family's result texts, so that a
// failure is reported as one.
void ExportPTN(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    BusyScope busy(ctx.doc->Host());
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".PTN"));
    const WriteOutcome r =
        ExportPatFile(ctx.doc, path, ctx.selectionAtEntry > 0 ? 1 : 0, Interp(ctx).Symmetry(), true);
    busy.restore();
    SetResultMessage(ctx, path, r);
    Interp(ctx).ReportMessage(ctx);
}

void ExportGRA(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    BusyScope busy(ctx.doc->Host());
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".GRA"));
    const WriteOutcome r =
        ExportGraFile(ctx.doc, path, ctx.selectionAtEntry > 0 ? 1 : 0, Interp(ctx).Symmetry() ? 1 : 0, 1);
    busy.restore();
    SetResultMessage(ctx, path, r);
    Interp(ctx).ReportMessage(ctx);
}

void ExportUTP(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    BusyScope busy(ctx.doc->Host());
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".UTP"));
    const WriteOutcome r = ExportUtpFile(ctx.doc, path, ctx.selectionAtEntry > 0 ? 1 : 0);
    busy.restore();
    switch (r.code) {
    case kExportDone:
        ctx.message = QStringLiteral("File saved:\n") + path;
        break;
    case kExportCannotWrite:
        ctx.message = QStringLiteral("Could not open file:\n") + path;
        if (!r.error.isEmpty())
            ctx.message += QLatin1Char('\n') + r.error;
        break;
    case kExportNothingSelected:
        ctx.message = QStringLiteral("No surfaces were selected.");
        break;
    case kExportNoVisibleSurfaces:
        ctx.message = QStringLiteral("There are no visible surfaces.");
        break;
    default:
        break;
    }
    Interp(ctx).ReportMessage(ctx);
}

const VerbHandlerRow kRows[] = {
    {kVerb3DA, ExportFamily}, {kVerbPAT, ExportFamily}, {kVerbNBS, ExportFamily}, {kVerbPTN, ExportPTN},
    {kVerbUTP, ExportUTP},    {kVerbGRA, ExportGRA},    {kVerbPNL, ExportFamily}, {kVerbSTEP, ExportFamily},
    {kVerbNEU, ExportFamily}, {kVerbSTL, ExportFamily}, {kVerbOBJ, ExportFamily}, {kVerbNTL, ExportFamily},
};

} // namespace

std::span<const VerbHandlerRow> ExportVerbs()
{
    return kRows;
}
