// The import verbs of the command language: the importers that share one
// handler (tables, point files, meshes, offsets and the like), DXFin and
// ~ImportSMS.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_c_common.h"

#include "document/doc_host.h"
#include "document/vzf_doc.h"
#include "views/model_view.h"

#include <kxkernel/kxkernel.h>
#include <QFileInfo>

#include <string>

using namespace verbc;

namespace {

enum ImportVerb {
    kVerbImportTable = 51,
    kVerbImport3DA = 52,
    kVerbDXFin = 136,
    kVerbImportSMS = 148,
    kVerbImportNEU = 158,
    kVerbImportGDF = 170,
    kVerbImportSAT = 171,
    kVerbImportPLX = 176,
    kVerbImportUTP = 181,
    kVerbImportSTL = 182,
    kVerbImportRAW = 183,
    kVerbImportWRL = 186,
    kVerbImportOBJ = 189,
    kVerbImportOFE = 212
};

// What the last DXF import left out and why, one line each; empty when
// nothing was left.
QString DxfImportNotes()
{
    const int n = kx_GetDXFImportNotes(nullptr, 0);
    if (n <= 0)
        return {};
    std::string text(size_t(n) + 1, '\0');
    kx_GetDXFImportNotes(text.data(), text.size());
    text.resize(size_t(n));
    return QString::fromUtf8(text).trimmed();
}

// The answers of the shared handler's importers as the verbs read them.
// kImportStopped: the Stop dialog ended the read (nothing was made); a
// number no importer's own codes use.
enum ImportResult { kImportDone = 0, kImportCannotOpen = 1, kImportFrameFailed = 4, kImportStopped = 100 };
// The DXF importer's answers that the verb words: not a DXF file, and a
// file that cannot be opened or read.
enum DxfImportResult { kDxfNotDxf = 2, kDxfCannotRead = 3 };

using Importer = int (*)(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer);

int ImportNeu(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int)
{
    const int rc = kx_ImportNEU(model, path, frame, kind);
    return rc == KX_NEU_CANNOT_OPEN ? kImportCannotOpen : rc;
}
int ImportUtp(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    const int rc = kx_ImportUTP(model, path, frame, kind, layer);
    return rc == KX_UTP_CANNOT_OPEN ? kImportCannotOpen : rc == KX_UTP_IMPORT_STOPPED ? kImportStopped : rc;
}
int ImportStl(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    const int rc = kx_ImportSTL(model, path, frame, kind, layer);
    return rc == KX_STL_CANNOT_OPEN ? kImportCannotOpen : rc == KX_STL_IMPORT_STOPPED ? kImportStopped : rc;
}
int ImportRaw(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    const int rc = kx_ImportRAW(model, path, frame, kind, layer);
    return rc == KX_RAW_CANNOT_OPEN ? kImportCannotOpen : rc == KX_RAW_IMPORT_STOPPED ? kImportStopped : rc;
}
int ImportWrl(kx_MODEL model, const char *path, kx_OBJ frame, int divisor, int layer)
{
    return kx_ImportWRL(model, path, frame, divisor, layer);
}
int ImportObj(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    const int rc = kx_ImportOBJ(model, path, frame, kind, layer);
    return rc == KX_OBJ_CANNOT_OPEN ? kImportCannotOpen : rc == KX_OBJ_IMPORT_STOPPED ? kImportStopped : rc;
}
int ImportGdf(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    return kx_ImportGDF(model, path, frame, kind, layer);
}
int ImportSat(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    return kx_ImportSAT(model, path, frame, kind, layer);
}
int ImportPlx(kx_MODEL model, const char *path, kx_OBJ frame, int kind, int layer)
{
    return kx_ImportPLX(model, path, frame, kind, layer);
}
int ImportOfe(kx_MODEL model, const char *path, kx_OBJ, int, int layer)
{
    return kx_ImportOFE(model, path, nullptr, nullptr, layer);
}

struct ImportRow {
    int verb;
    const char *ext;
    Importer importer;
    int defaultKind;
    // Whether the importer's 4 says the insert frame failed; for the mesh
    // readers it is a fault of the file (an STL without a facet, a UTP
    // triangle naming a missing node, an empty RAW file).
    bool fourIsFrame;
};

const ImportRow kImports[] = {
    {kVerbImportTable, ".TXT", kx_ImportTable, 0, true},
    {kVerbImport3DA, ".3DA", kx_Import3DA, 0, true},
    {kVerbImportNEU, ".NEU", ImportNeu, 1, false},
    {kVerbImportGDF, ".GDF", ImportGdf, 0, false},
    {kVerbImportSAT, ".SAT", ImportSat, 0, false},
    {kVerbImportPLX, ".PLX", ImportPlx, 0, false},
    {kVerbImportUTP, ".UTP", ImportUtp, 0, false},
    {kVerbImportSTL, ".STL", ImportStl, 0, false},
    {kVerbImportRAW, ".RAW", ImportRaw, 0, false},
    {kVerbImportWRL, ".WRL", ImportWrl, 1, false},
    {kVerbImportOBJ, ".OBJ", ImportObj, 0, false},
    {kVerbImportOFE, ".OFE", ImportOfe, 0, false},
};

// The insert frame: the one selected object when it can serve as one, else
// none (the importers then use the default frame). The point-file and mesh
// importers take a frame only: the loose reading of the frame letter would
// take a point, and every imported object would be shifted by it. DXFin
// keeps the loose reading, as the DXF import dialog offers points as insert
// frames (its FrameAbsPts rest on them).
kx_OBJ InsertFrame(CommandContext &ctx, bool frameOnly)
{
    if (ctx.selectionAtEntry != 1)
        return nullptr;
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    return o && kx_CanServeAs(o, 'F', frameOnly ? 1 : 0) ? o : nullptr;
}

// Word 3 when it names a layer 0..255, else the current layer.
int LayerWord(CommandContext &ctx, const std::vector<std::string> &w, size_t index)
{
    if (w.size() > index) {
        const int layer = IntOf(w[index]);
        if (layer >= 0 && layer <= 255)
            return layer;
    }
    return CurrentLayer(ctx.doc);
}

// Zooms an active model view to the model once objects came in; an empty
// box leaves the camera alone.
void ZoomToModel(CommandContext &ctx)
{
    if (!ctx.modelView)
        return;
    BBox box;
    kx_InitBBox(&box);
    if (kx_GetModelBBox(ctx.doc->Model(), 1, &box) && kx_GetBBoxSize(&box) > 0.0) {
        ctx.modelView->RememberCamera(1);
        ctx.modelView->ZoomToBox(box.min, box.max);
        ctx.modelView->RefreshView();
    }
}

void ImportShared(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const ImportRow *row = nullptr;
    for (const ImportRow &r : kImports)
        if (r.verb == ctx.verb)
            row = &r;
    if (!row)
        return;
    const auto w = QuoteWords(ctx.line);
    if (w.size() < 2)
        return;
    kx_MODEL model = ctx.doc->Model();
    const QString ext = QString::fromLatin1(row->ext);
    kx_OBJ frame = InsertFrame(ctx, true);
    const QString path = Interp(ctx).MakeCommandPath(QString(), FromNative(w[1]), ext);
    const int kind = w.size() > 2 ? IntOf(w[2]) : row->defaultKind;
    const int layer = LayerWord(ctx, w, 3);

    BusyScope busy(ctx.doc->Host());
    const int rc = row->importer(model, Native(path).c_str(), frame, kind, layer);
    if (rc == kImportDone) {
        RefreshAndRecord(ctx.doc);
        kx_UpdateExtents(model);
        ZoomToModel(ctx);
        return;
    }
    if (rc == kImportCannotOpen)
        ctx.message = QStringLiteral("Can't open file:\n") + path;
    else if (rc == kImportFrameFailed && row->fourIsFrame)
        ctx.message = QStringLiteral("Frame evaluation failed\n");
    else if (rc == kImportStopped)
        ctx.message = QStringLiteral("The import was stopped before it finished; nothing was taken from:\n") + path;
    else
        ctx.message.Format("Error %d while attempting to read file:\n %s", rc, path.toUtf8().constData());
    busy.restore();
    Interp(ctx).ReportMessage(ctx);
}

void DXFin(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    if (w.size() < 2)
        return;
    kx_MODEL model = ctx.doc->Model();
    kx_OBJ frame = InsertFrame(ctx, false);
    const QString path = ModelBasedPath(ctx, w[1], QStringLiteral(".DXF"));
    const int entities = w.size() > 2 ? IntOf(w[2]) : 63;
    const int layer = LayerWord(ctx, w, 3);
    const double tol = w.size() > 4 ? RealOf(w[4]) : 0.0;
    const int ptType = w.size() > 5 && RealOf(w[5]) != 0.0 ? 1 : 0;
    static const int kOptions[10] = {14, 6, 11, 2, 0, 0, 0, 0, 0, 0};

    BusyScope busy(ctx.doc->Host());
    const int before = kx_NObjects(model);
    const int rc = kx_ImportDXF(model, Native(path).c_str(), frame ? frame : kx_DEFAULTOBJECT, entities, layer,
                                tol, ptType, 1, 1.0, kOptions);
    if (rc == kDxfCannotRead)
        ctx.message = QFileInfo(path).isFile() ? QStringLiteral("Error reading DXF file: ") + path
                                               : QStringLiteral("Can't open file: ") + path;
    else if (rc == kDxfNotDxf)
        ctx.message.Format("Error %d while attempting to read file:\n %s", rc, path.toUtf8().constData());
    // Entities a read import left out, each with its reason.
    else if (const QString notes = DxfImportNotes(); !notes.isEmpty())
        ctx.message += notes;
    // Objects read before a failure stay and can be undone; a file that
    // gave nothing (not a DXF file, unreadable) leaves no undo image and no
    // history line claiming an import.
    kx_UpdateExtents(model);
    if (rc == 0 || kx_NObjects(model) != before) {
        RefreshAndRecord(ctx.doc);
        ctx.doc->WriteHistory(QStringLiteral("Imported DXF file: ") + path);
    }
    if (ctx.modelView)
        ctx.modelView->ZoomAllModel();
    busy.restore();
    if (!ctx.message.Text().isEmpty())
        Interp(ctx).ReportMessage(ctx);
}

void ImportSMS(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    if (w.size() < 2) {
        ctx.message += QStringLiteral("\nFilename is required.");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    const QString path = ModelBasedPath(ctx, w[1], QStringLiteral(".SMS"));
    const int framePoints = w.size() > 2 && IntOf(w[2]) != 0 ? 1 : 0;
    BusyScope busy(ctx.doc->Host());
    const int rc = kx_ImportSMS(ctx.doc->Model(), Native(path).c_str(), framePoints, 1);
    // Cards read before a failing one stay, and can be undone.
    RefreshAndRecord(ctx.doc);
    busy.restore();
    ctx.message += QString::asprintf("\nError code = %d", rc);
    Interp(ctx).ReportMessage(ctx);
}

const VerbHandlerRow kRows[] = {
    {kVerbImportTable, ImportShared}, {kVerbImport3DA, ImportShared}, {kVerbDXFin, DXFin},
    {kVerbImportSMS, ImportSMS},      {kVerbImportNEU, ImportShared}, {kVerbImportGDF, ImportShared},
    {kVerbImportSAT, ImportShared},   {kVerbImportPLX, ImportShared}, {kVerbImportUTP, ImportShared},
    {kVerbImportSTL, ImportShared},   {kVerbImportRAW, ImportShared}, {kVerbImportWRL, ImportShared},
    {kVerbImportOBJ, ImportShared},   {kVerbImportOFE, ImportShared},
};

} // namespace

std::span<const VerbHandlerRow> ImportVerbs()
{
    return kRows;
}
