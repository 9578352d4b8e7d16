// The 3-D exchange writers the export verbs call: each collects the
// qualifying objects of a scope (0 the visible objects on layers that are
// on, 1 the current selection), writes the file in memory through the
// kernel's writer and puts it in place through a temporary file beside it.
// Codes: 0 written; 2 the file could not be written (the old file, if any,
// is unchanged); 52 nothing qualifying selected; 55 no visible surfaces; 59
// no visible solids; 60 no solids selected.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>

class CVzfDoc;

namespace verbc {

enum ExportCode {
    kExportDone = 0,
    kExportCannotWrite = 2,
    kExportNothingSelected = 52,
    kExportNoVisibleSurfaces = 55,
    kExportNoVisibleSolids = 59,
    kExportNoSelectedSolids = 60
};

struct WriteOutcome {
    int code = 0;
    bool written = false; // the target was replaced by this call
    QString error;        // why the file could not be written
    QStringList notes;    // warnings about single objects
};

// PAT patches of surfaces other than TrimSurf (the point-and-normal form
// when withNormals is set).
WriteOutcome ExportPatFile(CVzfDoc *doc, const QString &path, int scope, bool symmetric, bool withNormals);
// Triangulated surfaces, composite surfaces and meshes as a UTP panel file.
WriteOutcome ExportUtpFile(CVzfDoc *doc, const QString &path, int scope);
// The 3-D grid file of solids.
WriteOutcome ExportGraFile(CVzfDoc *doc, const QString &path, int scope, int withImages, int reserved);
// PNL (patran false) or Patran neutral (true) panel files of surfaces,
// composite surfaces and meshes.
WriteOutcome ExportPanelFile(CVzfDoc *doc, const QString &path, int scope, bool symmetric, bool allTriangles,
                             double tolerance, bool patran);
// NBS records of points, curves and surfaces (TrimSurfs are not written).
WriteOutcome ExportNbsFile(CVzfDoc *doc, const QString &path, int scope, bool symmetric, double tolerance,
                           bool surfacesOnly, int fixup);
// STL of surfaces with the writer's report text.
WriteOutcome ExportStlFile(CVzfDoc *doc, const QString &path, QByteArray &report, int scope, bool symmetric,
                           bool ascii);

} // namespace verbc
