/*
 * Writes the objects of a scope in one of several exchange formats, each export following the same
 * path. ScopeObjects or a loop of its own picks the objects, a kernel writer puts their records
 * into a MemoryOutput, and the count that comes back decides whether there is anything to save.
 * Only Finish touches the target, so an early return leaves an existing file as it was. The result
 * travels in a WriteOutcome: code and error for the export as a whole, notes for single objects
 * that did not stop it.
 */
#include "language/verb_support_c_writers.h"

#include "document/error_texts.h"
#include "document/vzf_doc.h"
#include "language/verb_support_c_common.h"

#include <kxkernel/kxkernel.h>

#include <algorithm>
#include <ctime>
#include <functional>

namespace verbc {

namespace {

// The objects of a scope that pass a test: scope 0 the shown objects in
// model order, scope 1 the selection as it stands.
std::vector<kx_OBJ> ScopeObjects(CVzfDoc *doc, int scope, const std::function<bool(kx_OBJ)> &accept)
{
    std::vector<kx_OBJ> out;
    kx_MODEL model = doc->Model();
    // A scope other than 0 or 1 gives an empty list, which the callers answer as nothing to
    // export. Only scope 0 tests visibility and layer; scope 1 asks for duplicates to be kept and
    // takes the selection's own order.
    if (scope == 0) {
        for (kx_OBJ o : ModelObjects(model))
            if (IsShown(model, o) && accept(o))
                out.push_back(o);
    } else if (scope == 1) {
        for (kx_OBJ o : SelectedObjects(doc, true))
            if (accept(o))
                out.push_back(o);
    }
    return out;
}

// This tests the class and not the type, so an export that cannot take one type of surface has to
// exclude it itself, as ExportPatFile does with TrimSurf.
bool IsSurface(kx_OBJ o)
{
    return kx_GetObjectClass(o) == KX_CLASS_SURFACE;
}

// Puts the memory file in place; code 2 when that fails.
void Finish(MemoryOutput &out, const QString &path, WriteOutcome &result)
{
    // CommitExport also refuses empty output, so the code set here can mean that nothing was in
    // the stream as well as that the disk write failed; the error text tells which.
    if (out.CommitExport(path)) {
        result.written = true;
    } else {
        result.code = kExportCannotWrite;
        result.error = out.Error();
    }
}

QString ModelTitle(kx_MODEL model)
{
    char buf[512] = {0};
    kx_GetModelTitle(model, buf);
    return QString::fromUtf8(buf);
}

} // namespace

WriteOutcome ExportPatFile(CVzfDoc *doc, const QString &path, int scope, bool symmetric, bool withNormals)
{
    WriteOutcome r;
    MemoryOutput out;
    if (!out.Stream()) {
        r.code = kExportCannotWrite;
        r.error = out.Error();
        return r;
    }
    kx_MODEL model = doc->Model();
    const auto surfaces = ScopeObjects(doc, scope, [](kx_OBJ o) {
        return IsSurface(o) && kx_GetObjectType(o) != KX_TYPE_TRIMSURF;
    });
    int n = 0;
    for (kx_OBJ s : surfaces) {
        // The fourth argument is the number the next surface gets. Because n rises only when lines
        // were written, the numbers passed have no gaps: if the second of three surfaces gives 0
        // lines, the calls pass 1, 2 and 2 again.
        const int lines =
            kx_WritePATForObject(model, s, symmetric ? 1 : 0, n + 1, withNormals ? 1 : 0, out.Stream());
        if (lines < 0) {
            // Values no reader would take back: no file at all.
            r.code = kExportCannotWrite;
            r.error = QStringLiteral("%1 has values too large to write as numbers; nothing was written")
                          .arg(QString::fromLatin1(kx_GetObjectName(s)));
            return r;
        }
        if (lines > 0) ++n;
    }
    // This covers both an empty scope and surfaces that gave no lines; the caller sees the same
    // code for either.
    if (n == 0) {
        r.code = scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
        return r;
    }
    Finish(out, path, r);
    return r;
}

WriteOutcome ExportUtpFile(CVzfDoc *doc, const QString &path, int scope)
{
    WriteOutcome r;
    MemoryOutput out;
    if (!out.Stream()) {
        r.code = kExportCannotWrite;
        r.error = out.Error();
        return r;
    }
    const auto objects = ScopeObjects(doc, scope, [](kx_OBJ) { return true; });
    int n = 0;
    // The filter lets every object through and the kernel's writer decides what it takes. Here 0
    // means success, unlike the PAT and grid writers, whose result is a number of lines. An object
    // that is refused is passed over without a note.
    for (kx_OBJ o : objects)
        if (kx_WriteUTPForObject(o, out.Stream()) == 0)
            ++n;
    if (n == 0) {
        r.code = scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
        return r;
    }
    Finish(out, path, r);
    return r;
}

WriteOutcome ExportGraFile(CVzfDoc *doc, const QString &path, int scope, int withImages, int reserved)
{
    WriteOutcome r;
    MemoryOutput out;
    if (!out.Stream()) {
        r.code = kExportCannotWrite;
        r.error = out.Error();
        return r;
    }
    kx_MODEL model = doc->Model();
    char stamp[64] = {0};
    kx_DateTime(22, stamp);
    // The heading goes into the stream before the solids are known, so the output is never empty
    // and CommitExport's test for empty output cannot catch a grid without points. The line count
    // below does that instead.
    std::fprintf(out.Stream(), "3-D grid made from %s  %s\n\n", doc->GetTitle().toUtf8().constData(), stamp);
    const auto solids =
        ScopeObjects(doc, scope, [](kx_OBJ o) { return kx_GetObjectClass(o) == KX_CLASS_SOLID; });
    if (solids.empty()) {
        r.code = scope == 0 ? kExportNoVisibleSolids : kExportNoSelectedSolids;
        return r;
    }
    int lines = 0;
    // A negative result counts as 0, so that it does not reduce the lines of other solids: results
    // of -1 and 40 give 40, not 39.
    for (kx_OBJ s : solids)
        lines += std::max(0, kx_WriteGRForObject(model, s, withImages, reserved, out.Stream()));
    // A heading without one point line is no export: no file.
    if (lines == 0) {
        r.code = scope == 0 ? kExportNoVisibleSolids : kExportNoSelectedSolids;
        r.error = QStringLiteral("Nothing to write: the solids gave no point to write.");
        return r;
    }
    Finish(out, path, r);
    return r;
}

WriteOutcome ExportPanelFile(CVzfDoc *doc, const QString &path, int scope, bool symmetric, bool allTriangles,
                             double tolerance, bool patran)
{
    WriteOutcome r;
    // ScopeObjects would give an empty list for such a scope and end in the same code; the test
    // only answers sooner.
    if (scope != 0 && scope != 1) {
        r.code = kExportNothingSelected;
        return r;
    }
    const auto objects = ScopeObjects(doc, scope, [](kx_OBJ o) {
        const int cls = kx_GetObjectClass(o);
        // A composite surface is let in by its type, whatever class the kernel reports for it.
        return cls == KX_CLASS_SURFACE || cls == KX_CLASS_TRIMESH || kx_GetObjectType(o) == KX_TYPE_COMPSURF;
    });
    // The code is the one for an empty selection even with scope 0, where the PAT, UTP and STL
    // exports answer that no surface is visible.
    if (objects.empty()) {
        r.code = kExportNothingSelected;
        return r;
    }
    MemoryOutput out;
    if (!out.Stream()) {
        r.code = kExportCannotWrite;
        r.error = out.Error();
        return r;
    }
    SDAP list{0, nullptr};
    kx_RedimSDAP(&list, static_cast<int>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        list.data[i] = objects[i];
    // The bytes are held in a variable because the PNL writer gets a bare pointer to them, which
    // has to stay valid for the whole call.
    const QByteArray title = ModelTitle(doc->Model()).toUtf8();
    const int elements = patran ? kx_WriteNTL(&list, symmetric, allTriangles, tolerance, nullptr, out.Stream())
                                : kx_WritePNL(&list, symmetric, allTriangles, tolerance, title.constData(),
                                              out.Stream());
    // The list is freed before the result is looked at, so none of the returns below has to do it.
    kx_RedimSDAP(&list, 0);
    if (elements < 0) {
        r.code = kExportCannotWrite;
        r.error = QStringLiteral("a write failed");
        return r;
    }
    if (elements == 0) {
        // Surfaces that give no panel (all of zero area, or in error): no
        // file, as the File menu's export answers.
        r.code = kExportNothingSelected;
        r.error = QStringLiteral("The objects gave no panels to write.");
        return r;
    }
    Finish(out, path, r);
    return r;
}

WriteOutcome ExportNbsFile(CVzfDoc *doc, const QString &path, int scope, bool symmetric, double tolerance,
                           bool surfacesOnly, int fixup)
{
    WriteOutcome r;
    MemoryOutput out;
    FILE *f = out.Stream();
    if (!f) {
        r.code = kExportCannotWrite;
        r.error = out.Error();
        return r;
    }
    kx_MODEL model = doc->Model();
    char when[32] = {0};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Local time with a two-digit year: 5 March 2024 at 14:07:09 becomes 240305.140709.
    std::strftime(when, sizeof when, "%y%m%d.%H%M%S", &local);
    QString title = ModelTitle(model);
    if (title.isEmpty())
        title = doc->GetTitle();
    // Null when the model has no comment. The header then gets a single blank in its place, as it
    // does for an empty comment, so that its third line is still there.
    const char *comment = kx_NModelComments(model) > 0 ? kx_GetModelComment(model, 0) : nullptr;
    const int p = kx_GetModelPlaces(model);
    double resolution = 1.0;
    // One unit of the last decimal place: with 3 places this gives 0.001, and with 0 places it
    // stays 1. The same p sets the decimals printed for the resolution and the extents.
    for (int i = 0; i < p; ++i)
        resolution /= 10.0;
    BBox box;
    kx_InitBBox(&box);
    // The extents of the whole model: its box widened by its symmetry.
    kx_GetModelBBox(model, 1, &box);
    // Without a valid box the extents are printed as six zeros instead of whatever the box holds.
    if (!box.valid)
        for (int i = 0; i < 3; ++i)
            box.min[i] = box.max[i] = 0.0;
    std::fprintf(f, "%s\n%s\n%s\n", when, title.toUtf8().constData(), comment && *comment ? comment : " ");
    std::fprintf(f, "Resolution  %8.*f\n", p, resolution);
    std::fprintf(f, "Extents  %8.*f %8.*f %8.*f  %8.*f %8.*f %8.*f\n\n", p, box.min[0], p, box.min[1], p,
                 box.min[2], p, box.max[0], p, box.max[1], p, box.max[2]);

    const auto objects = ScopeObjects(doc, scope, [](kx_OBJ) { return true; });
    bool toldTrim = false;
    int written = 0;
    for (kx_OBJ o : objects) {
        // Tested before surfacesOnly, so the note appears with either setting, and only once
        // however many TrimSurfs there are.
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
            if (!toldTrim)
                r.notes << QStringLiteral("Sorry, Vesmar does not currently write\n TrimSurfs to NBS files.");
            toldTrim = true;
            continue;
        }
        if (surfacesOnly && !IsSurface(o))
            continue;
        double achieved = 0.0;
        const int rc = kx_WriteNBSForObject(f, o, symmetric ? 1 : 0, tolerance, fixup, &achieved);
        const QString who = QString::fromUtf8(kx_GetTypeName(kx_GetObjectType(o))) + QLatin1Char(' ') +
                            QString::fromUtf8(kx_GetObjectName(o));
        // A failed write ends the export, since the stream is no longer complete. Other errors
        // concern one object; they leave a note and the loop goes on.
        if (rc == KX_ERR_DISK_WRITE) {
            r.code = kExportCannotWrite;
            r.error = QStringLiteral("a write failed");
            return r;
        }
        // An object that misses the tolerance is still counted as written and gets a note. With a
        // tolerance of 0.001 and 0.0025 achieved, the note reads rms(0.002500) >
        // tolerance(0.001000).
        if (rc == 0 || rc == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET)
            ++written;
        if (rc == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET)
            r.notes << QString::asprintf("Failed to satisfy tolerance on %s\n\nrms(%8.6f) > tolerance(%8.6f)",
                                         who.toUtf8().constData(), achieved, tolerance);
        else if (rc != 0)
            r.notes << QStringLiteral("Unable to export %1.\nIt is in error").arg(who);
    }
    // A header without one object is no export: no file.
    if (written == 0) {
        r.code = kExportNothingSelected;
        r.error = QStringLiteral("Nothing to write: no object could be written (none %1, or each is in error).")
                      .arg(scope == 0 ? QStringLiteral("is shown") : QStringLiteral("is selected"));
        return r;
    }
    Finish(out, path, r);
    return r;
}

WriteOutcome ExportStlFile(CVzfDoc *doc, const QString &path, QByteArray &report, int scope, bool symmetric,
                           bool ascii)
{
    WriteOutcome r;
    kx_MODEL model = doc->Model();
    std::vector<kx_OBJ> surfaces;
    if (scope == 0) {
        surfaces = ScopeObjects(doc, 0, IsSurface);
    } else if (scope == 1) {
        // The selected surfaces on layers that are on, whatever their
        // visibility.
        for (kx_OBJ o : SelectedObjects(doc, true))
            if (IsSurface(o) && kx_GetLayerState(model, kx_GetObjectLayer(o)))
                surfaces.push_back(o);
    }
    // Selected surfaces in error are left out: each is named with its
    // error, the reason when nothing else is left to write.
    QStringList inError;
    // The selection is read directly here because SelectedObjects leaves out the objects in error,
    // which are the ones wanted.
    if (scope == 1)
        for (int i = 0; i < doc->GetCurrentSelectionSetSize(); ++i) {
            kx_OBJ o = doc->GetSelectedObject(i);
            if (o && IsSurface(o) && kx_GetObjectError(o) != 0)
                inError << QStringLiteral("%1 is in error: %2")
                               .arg(CVzfDoc::ObjectTypeAndName(o), GetKernelErrorText(kx_GetObjectError(o)).trimmed());
        }
    // An object selected twice gives the same text twice; one is kept.
    inError.removeDuplicates();
    if (surfaces.empty()) {
        r.code = scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
        r.error = inError.join(QLatin1Char('\n'));
        return r;
    }
    r.notes << inError;
    MemoryOutput out, rep;
    if (!out.Stream() || !rep.Stream()) {
        r.code = kExportCannotWrite;
        r.error = out.Stream() ? rep.Error() : out.Error();
        return r;
    }
    // The holder frees the kernel list on each return below.
    KernelHandles list(surfaces);
    const int facets = kx_WriteSTL(&list.list, out.Stream(), rep.Stream(), ascii ? 1 : 0, symmetric ? 1 : 0);
    // A negative result is a reason and not a count. Two values have texts of their own, and any
    // other is reported as a failed write.
    if (facets < 0) {
        r.code = kExportCannotWrite;
        r.error =
            facets == KX_STL_STOPPED ? QStringLiteral("the export was stopped before it finished")
            : facets == KX_STL_OUT_OF_RANGE
                ? QStringLiteral("a coordinate lies beyond the range of STL numbers; nothing was written")
                : QStringLiteral("a write failed");
        return r;
    }
    if (facets == 0) {
        // Surfaces that give no facet: nothing to write, and an older file
        // of the name stays as it was.
        r.code = scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
        r.error = QStringLiteral("The surfaces gave no facet to write.");
        return r;
    }
    // The report is handed over before the file is put in place, so the caller has it even when
    // Finish fails. The earlier returns leave the caller's report untouched.
    report = rep.Take();
    Finish(out, path, r);
    return r;
}

} // namespace verbc
