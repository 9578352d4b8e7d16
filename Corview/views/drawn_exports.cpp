/*
 * Model objects are written to files by three routes: the wireframe draw routines switched to
 * write lines into a file, a POV scene composed here as text, and a VRML scene converted from a
 * temporary PAT file. The draw routines take their target, symmetry and number format from
 * process-wide settings, so a line export sets these before its first object and puts symmetry and
 * file mode back before it returns. Line and POV output collects in an ExportStream and reaches
 * the given path only on commit.
 */
#include "views/drawn_exports.h"

#include "document/doc_host.h"
#include "document/export_stream.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/scene_export.h"
#include "views/write_to_file.h"

#include <kxkernel/contours.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace DocExport {

namespace {

// A visibility of zero or below means hidden, and so does a layer that is switched off.
bool Visible(kx_OBJ o) { return kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o); }

// Puts what the stream holds in place; false (and the reason kept) on failure.
bool Commit(ExportStream &out, const QString &path) {
    if (out.commit(path)) return true;
    SetLastError(out.errorString());
    return false;
}

// The per-object draw step of the exports: the routines of the wireframe
// view, with the object's visibility bits (a selected hidden object is drawn
// with its bits as if shown).
void DrawObjectForExport(kx_OBJ o, bool selectedForm, const int32_t *sym) {
    // The selected form skips only the visibility test; an object in error or not formatted is
    // left out in either form.
    if (!selectedForm && !Visible(o)) return;
    if (kx_GetObjectError(o) != 0 || !kx_GetObjectFormatted(o)) return;
    // A hidden object keeps its bits under a negative sign: -3 draws as 3. Zero has no bits at all
    // and draws as 1.
    int v = std::abs(kx_GetObjectVis(o));
    if (v == 0) v = 1;
    switch (kx_GetTypeClass(kx_GetObjectType(o))) {
    case KX_CLASS_CURVE:
        kx_gl_DrawCurve(o, 0, v, sym);
        break;
    case KX_CLASS_SURFACE:
        kx_gl_DrawSurface(o, 0, kx_GetObjectColor(o), v, 0, sym);
        break;
    case KX_CLASS_CONTOURS:
        kx_gl_DrawContours(o, 0, sym);
        break;
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        kx_gl_DrawObjectTable(o, 0, v, sym, 1);
        break;
    case KX_CLASS_SOLID:
        kx_gl_DrawSolid(o, 0, kx_GetObjectColor(o), v, sym);
        break;
    default:
        if (kx_GetObjectType(o) == KX_TYPE_WIREFRAME) kx_gl_DrawObjectTable(o, 0, v, sym, 0);
        break;
    }
}

} // namespace

int Export3DA(CVzfDoc &doc, const QString &path, int scope, int symmetric) {
    // Cleared first, so that a message kept from an earlier export is not taken for this one's.
    SetLastError({});
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    // The switch is process-wide: the views draw with theirs after the
    // export.
    const int oldSymmetry = kx_gl_GetSymmetry();
    kx_gl_SetSymmetry(symmetric);
    // From here to the reset below, drawing goes into the file. A return added in between would
    // leave the views writing to a stream that no longer exists.
    kx_gl_SetWriteToFile(1);
    kx_gl_SetOutFile(file);
    kx_gl_SetNumPlaces(doc.Model(), 2);
    const int32_t *sym = kx_GetModelSymmetry(doc.Model());
    // Scope 0 takes the visible objects of the whole model, scope 1 the selected ones even when
    // hidden. Another scope draws nothing and ends in the empty-file result.
    if (scope == 0) {
        for (kx_OBJ o = kx_GetModelFirstObj(doc.Model()); o; o = kx_GetObjectNextObj(o))
            DrawObjectForExport(o, false, sym);
    } else if (scope == 1) {
        for (kx_OBJ o : ScopeObjects(doc, 1))
            DrawObjectForExport(o, true, sym);
    }
    const int failed = kx_gl_WriteFailed();
    // The settings go back before the failure is looked at, so success and failure both leave the
    // views' drawing as it was.
    kx_gl_SetWriteToFile(0);
    kx_gl_SetOutFile(nullptr);
    kx_gl_SetSymmetry(oldSymmetry);
    if (failed) {
        out.cancel();
        SetLastError(failed == 2 ? QStringLiteral(
                                       "a point is too large to be written as a number; nothing was written")
                                 : QStringLiteral("a point line could not be written"));
        return kExportCannotOpen;
    }
    if (std::ftell(file) <= 0) {
        // No object gave a line (points alone, nothing shown): no file, and
        // an older file of the name stays as it was.
        out.cancel();
        SetLastError(QStringLiteral("Nothing to write: no curve or surface gave a line."));
        return scope == 0 ? kExportNothingVisible : kExportNothingSelectedToExport;
    }
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

void WritePOVScene(CVzfDoc &doc, kx_MODEL model, const QString &title, FILE *file, int option, int scope,
                   const double *location, const double *target) {
    const int P = kx_GetModelPlaces(model);
    const std::string vec = PovVectorFormat(P);
    auto vector = [&](double x, double y, double z) { std::fprintf(file, vec.c_str(), x, y, z); };
    // The camera's own vectors are no lengths of the model: at fewer than
    // three places "up" would read 0.4 (a stretched picture) and, with none,
    // "right" and "up" would read 0 (no picture at all).
    const std::string unit = PovVectorFormat(std::max(P, 3));
    auto unitVector = [&](double x, double y, double z) { std::fprintf(file, unit.c_str(), x, y, z); };
    char stamp[32];
    kx_DateTime(sizeof stamp, stamp);
    std::fprintf(file, "// %s  %s\n", title.toLocal8Bit().constData(), stamp);
    std::fputs("camera {\n right ", file);
    unitVector(0.5, 0, 0);
    std::fputs("\n up ", file);
    // 0.5 across and 0.375 up give a picture of 4 to 3.
    unitVector(0, 0.375, 0);
    std::fputs("\n direction ", file);
    unitVector(0, 0, 1);
    // The camera stands where the view's does: its points, like every
    // point of the scene, in the order x, z, y (the model's z up).
    std::fputs("\n location ", file);
    // The model point (1, 2, 3) is written as 1, 3, 2.
    vector(location[0], location[2], location[1]);
    std::fputs("\n look_at  ", file);
    vector(target[0], target[2], target[1]);
    std::fputs("\n}\n", file);
    BBox box{};
    kx_GetModelBBox(model, 1, &box);
    const double size = kx_GetModelSize(model);
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            double c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = (box.min[k] + box.max[k]) / 2;
            // Six lights, one on each side of the box's centre along every axis, at six model
            // sizes. With the centre at the origin and a size of 10 they stand at -60 and 60 on
            // each axis.
            c[axis] += sign * 6 * size;
            std::fputs("light_source { ", file);
            vector(c[0], c[2], c[1]);
            std::fputs("  color red 1 green 1 blue 1 }\n", file);
        }
    BusyScope busy(doc.Host());
    for (kx_OBJ o : ScopeObjects(doc, scope)) {
        if (kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
        // Unlike Export3DA, which draws selected objects even when hidden, the scene leaves them
        // out.
        if (scope == 1 && !Visible(o)) continue;
        kx_gl_WritePOVObject(file, model, o, option);
    }
}

int WritePOVFile(CVzfDoc &doc, const QString &path, const QString &title, int option, int scope,
                 const double *location, const double *target) {
    SetLastError({});
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    // Without a single surface the file still holds the camera and the six lights, and the export
    // counts as done.
    WritePOVScene(doc, doc.Model(), title, file, option, scope, location, target);
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

int ExportVRML(CVzfDoc &doc, const QString &path, int scope, int symmetric) {
    SetLastError({});
    // The directory and the PAT file in it are removed when this object goes out of scope, so the
    // conversion has to finish inside this function.
    QTemporaryDir dir(QDir::tempPath() + "/vezrawin-XXXXXX");
    if (!dir.isValid()) return kExportCannotOpen;
    const QString pat = dir.filePath("~VZF.PAT");
    int rc = ExportPAT(doc, pat, scope, symmetric, 0);
    // A failed PAT export ends here with its own code, before anything is written to the target
    // path.
    if (rc != kExportOk) return rc;
    rc = WriteVRMLFile(QFile::encodeName(pat).constData(), QFile::encodeName(path).constData());
    if (rc == kVRMLCannotCreate) SetLastError(QStringLiteral("the scene could not be written"));
    return rc;
}

} // namespace DocExport

// Returns 0 when lines were written, 1 when the file cannot be opened or no path is given, 2 when
// it was written but is empty, and 3 when writing failed. An empty file that cannot be put in
// place also gives 1.
int kx_gl_Write3DAOfVisibleObjects(kx_MODEL model, int useGivenColour, int colour, int kind,
                                   const std::vector<kx_OBJ> &contours, const char *path) {
    ExportStream out;
    FILE *file = out.open();
    if (!file || !path) return 1;
    const int oldSymmetry = kx_gl_GetSymmetry();
    kx_gl_SetSymmetry(0);
    kx_gl_SetWriteToFile(1);
    kx_gl_SetOutFile(file);
    kx_gl_SetNumPlaces(model, 2);
    const int32_t *sym = kx_GetModelSymmetry(model);
    // Kinds 1 to 3 write curves, surfaces and those contours that are in the given list; kinds 4
    // to 6 write contours only. Any other kind leaves the file empty.
    if (kind >= 1 && kind <= 6)
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o)) continue;
            const int c = useGivenColour ? colour : kx_GetObjectColor(o);
            const int cls = kx_GetObjectClass(o);
            if (kind <= 3) {
                if (kx_GetObjectSubClass(o) == 'n') {
                    kx_gl_DrawCurve(o, 0, 1, sym);
                } else if (cls == KX_CLASS_SURFACE) {
                    // Colour 0 is replaced by 16, and a fixed 8 stands in for the object's own
                    // visibility bits.
                    kx_gl_DrawSurface(o, 0, c == 0 ? 16 : c, 8, 0, sym);
                } else if (cls == KX_CLASS_CONTOURS &&
                           std::find(contours.begin(), contours.end(), o) != contours.end()) {
                    kx_gl_DrawContours(o, 0, sym);
                }
            } else if (cls == KX_CLASS_CONTOURS && kx_IsContourXYZ(o) == kind - 3) {
                // The kind less 3 selects the contours: kind 5 takes those for which
                // kx_IsContourXYZ gives 2. The given list plays no part here.
                kx_gl_DrawContours(o, 0, sym);
            }
        }
    const bool failed = kx_gl_WriteFailed() != 0;
    kx_gl_SetWriteToFile(0);
    kx_gl_SetOutFile(nullptr);
    kx_gl_SetSymmetry(oldSymmetry);
    if (failed) return 3;
    // Flushing brings out an error still waiting in the buffer, such as a full disk, before the
    // file is put in place.
    if (std::fflush(file) != 0) return 3;
    const bool empty = out.size() < 1;
    if (!out.commit(QString::fromLocal8Bit(path))) return empty ? 1 : 3;
    // In contrast to Export3DA, an empty result is committed too and replaces an older file of
    // that name.
    return empty ? 2 : 0;
}
