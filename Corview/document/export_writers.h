// The document's writers of 3-D exchange files: each takes a file name and a
// scope (0 the visible objects in model order, 1 the current selection),
// collects the qualifying objects and writes them, either itself or through
// a kernel writer. They show no file prompt and write no history line; they
// answer a code (ExportCode). Every file goes through a temporary file
// renamed into place, so a failed write leaves an older file as it was.
//
// The writers that draw through the drawing routines (3DA, POV-Ray, VRML)
// are on the window side: views/drawn_exports.h.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

class CVzfDoc;

namespace DocExport {

enum ExportCode {
    kExportOk = 0,
    kExportCannotOpen = 2,
    kExportNoRuledSurfaces = 51,
    kExportNothingSelected = 52,
    kExportNoVisibleSurfaces = 55,
    kExportNoVisibleSolids = 59,
    kExportNoSelectedSolids = 60,
    kExportNoVisibleCurvesOrSurfaces = 61,
    kExportNoSelectedCurvesOrSurfaces = 63,
    kExportNothingVisible = 64,
    kExportNothingSelectedToExport = 65,
    kExportNothingForGambit = 66,
    kExportBadGambitDimension = 67,
    kExportNotAvailable = 99
};

// The objects of a scope: 0 the visible objects on layers that are on, in
// model order; 1 the current selection in selection order (objects with
// syntax errors and system objects left out); any other scope nothing.
std::vector<kx_OBJ> ScopeObjects(CVzfDoc &doc, int scope);

int ExportPAT(CVzfDoc &doc, const QString &path, int scope, int symmetric, int withNormals);
int ExportUTP(CVzfDoc &doc, const QString &path, int scope);
int ExportGRA(CVzfDoc &doc, const QString &path, int scope, int a, int b);
int ExportPNL(CVzfDoc &doc, const QString &path, int scope, int symmetric, int allTriangles,
              double fuseTolerance);
int ExportNTL(CVzfDoc &doc, const QString &path, int scope, int symmetric, int allTriangles,
              double fuseTolerance);
int ExportNBS(CVzfDoc &doc, const QString &path, int scope, int symmetric, double tolerance, int surfacesOnly,
              int nurbsFixup);
int ExportSTL(CVzfDoc &doc, const QString &path, const QString &reportPath, int scope, int symmetric,
              int textForm);
// The ruled surfaces of a scope as a binary ruling file: each surface that
// the ruling test accepts (the others are named in a warning and skipped),
// with a warning, and nothing more, when it does not look developable.
// symmetric is not used: ruling files carry no images.
int ExportRUL(CVzfDoc &doc, const QString &path, int scope, int symmetric);
// The surfaces (dimension 2) or solids (dimension 3) of a scope as a Gambit
// neutral file; tolerance is passed to the kernel writer, which may change
// it. 0, 2, 66 nothing of that class, 67 another dimension (no file
// touched), or the kernel writer's own code (nothing written).
int ExportNEU(CVzfDoc &doc, const QString &path, int scope, int symmetric, int dimension, double *tolerance);
// A plate-expansion (PLX) file of the surfaces given: the header (with
// headerName and the count of surfaces), then one section a surface. The
// file is built in a private folder and copied into place whole. A surface
// that the writer refuses (or whose section it marks as failed) is passed
// to failed; with stopAtFailure nothing is put in place after the first
// one. 0 in place, kPlxCannotCreate when the header or the file cannot be
// written, kPlxNothingWritten when no surface's section went in (no file is
// put in place), or the first surface's code with stopAtFailure. *written
// counts the surfaces whose section went in.
enum { kPlxCannotCreate = 1, kPlxNothingWritten = -1 };
int WritePLXFile(CVzfDoc &doc, const QString &path, const QString &headerName, const std::vector<kx_OBJ> &surfaces,
                 double E, double theta, double thick, int con, int style, bool stopAtFailure,
                 const std::function<void(kx_OBJ, int)> &failed, int *written);
// 3-D DXF of a list through the kernel's list writer.
int ExportDXFList(const QString &path, const std::vector<kx_OBJ> &objects, int kinds, int layerOption,
                  int meshes, int symmetric, int version, int polylines);
int CheckExportContent(CVzfDoc &doc, int scope, int kind);

// The text of the last failed write (empty when none).
QString LastError();
// Sets that text (the window side's writers report through it too).
void SetLastError(const QString &text);

} // namespace DocExport

namespace DocExport {

// The save step of an export command: the save prompt (the proposed name is
// the model's sibling with the extension), then the temporary file copied to
// the chosen name through a file renamed into place. 0 saved, 53
// cancelled, 54 the copy failed (*chosen is the name chosen in both cases,
// so that a failure names the file). A format whose header holds the file's
// name gives rewrite: it writes the file again under the chosen name's last
// component and returns that file (empty when it failed, code 2).
int SaveExportAs(CVzfDoc &doc, const QString &tempFile, const QString &filter, const QString &ext,
                 QString *chosen, const std::function<QString(const QString &)> &rewrite = {});
// The outcome in words; code 0 writes the history line "Files/Export3D/" +
// label + name (no label: no line) and, with saveDialogs, "File saved: ".
void ReportExportResult(CVzfDoc &doc, const QString &label, const QString &fileName, int code,
                        bool saveDialogs);

} // namespace DocExport
