// The exports that draw through the drawing routines in their write-to-file
// form, or take the palette of the views: the 3DA wireframe of a scope, the
// 3DA of a model's visible sections (the ship-lines drawing), the POV-Ray
// scene and the VRML surfaces. They answer the codes of the document's other
// writers (document/export_writers.h) and report through its LastError.
#pragma once

#include "document/export_writers.h"

#include <kxkernel/kxbase.h>

#include <QString>
#include <cstdio>
#include <vector>

class CVzfDoc;

namespace DocExport {

int Export3DA(CVzfDoc &doc, const QString &path, int scope, int symmetric);
void WritePOVScene(CVzfDoc &doc, kx_MODEL model, const QString &title, FILE *file, int option, int scope,
                   const double *location, const double *target);
int WritePOVFile(CVzfDoc &doc, const QString &path, const QString &title, int option, int scope,
                 const double *location, const double *target);
// VRML: the surfaces to a private temporary PAT file, converted, the
// temporary file removed.
int ExportVRML(CVzfDoc &doc, const QString &path, int scope, int symmetric);

} // namespace DocExport

// The visible sections of a model as a 3DA file (kind 1 to 3: snakes,
// surface edges and the listed contours; 4 to 6: x, y or z contours).
// 0 written; 1 the file cannot be created; 2 nothing was written (the file is
// then left empty); 3 a write failed (the file is not replaced).
int kx_gl_Write3DAOfVisibleObjects(kx_MODEL model, int useGivenColour, int colour, int kind,
                                   const std::vector<kx_OBJ> &contours, const char *path);
