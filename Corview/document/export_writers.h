// The document's writers of 3-D exchange files: each takes a file name and a
// scope (0 the visible objects in model order, 1 the current selection),
// collects the qualifying objects and writes them, either itself or through
// a kernel writer. They show no file prompt and write no history line; they
// answer a code (ExportCode). Every file goes through a temporary file
// renamed into place, so a failed write leaves an older file as it was.
//
// These writers are built into the window-side library: the 3DA and POV-Ray
// writers draw through the drawing routines.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <cstdio>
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
    kExportNotAvailable = 99
};

// The objects of a scope: 0 the visible objects on layers that are on, in
// model order; 1 the current selection in selection order (objects with
// syntax errors left out); any other scope nothing.
std::vector<kx_OBJ> ScopeObjects(CVzfDoc &doc, int scope);

int Export3DA(CVzfDoc &doc, const QString &path, int scope, int symmetric);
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
// The binary ruling writer comes with the exchange writers; until then the
// export answers kExportNotAvailable and writes nothing.
int ExportRUL(CVzfDoc &doc, const QString &path, int scope, int symmetric);
// 3-D DXF of a list through the kernel's list writer.
int ExportDXFList(const QString &path, const std::vector<kx_OBJ> &objects, int kinds, int layerOption,
                  int meshes, int symmetric, int version, int polylines);
void WritePOVScene(CVzfDoc &doc, kx_MODEL model, const QString &title, FILE *file, int option, int scope,
                   const double *location, const double *target);
int WritePOVFile(CVzfDoc &doc, const QString &path, const QString &title, int option, int scope,
                 const double *location, const double *target);
// VRML: the surfaces to a private temporary PAT file, converted, the
// temporary file removed.
int ExportVRML(CVzfDoc &doc, const QString &path, int scope, int symmetric);
int CheckExportContent(CVzfDoc &doc, int scope, int kind);

// The text of the last failed write (empty when none).
QString LastError();

} // namespace DocExport

namespace DocExport {

// The save step of an export command: the save prompt (the proposed name is
// the model's sibling with the extension), then the temporary file copied to
// the chosen name through a file renamed into place. 0 saved (*chosen set),
// 53 cancelled, 54 the copy failed.
int SaveExportAs(CVzfDoc &doc, const QString &tempFile, const QString &filter, const QString &ext,
                 QString *chosen);
// The outcome in words; code 0 writes the history line "Files/Export3D/" +
// label + name (no label: no line) and, with saveDialogs, "File saved: ".
void ReportExportResult(CVzfDoc &doc, const QString &label, const QString &fileName, int code,
                        bool saveDialogs);

} // namespace DocExport
