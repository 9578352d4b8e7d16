// The File/Export 3D commands of a model window: the options dialog, the
// evaluation mode for the export, the writer into a private temporary file,
// the save prompt, the copy into place, the history line and the report.
#pragma once

#include <QString>

class CVzfDoc;
class DocHost;
class QWidget;

// The command identifiers of File/Export 3D.
enum Export3DCommand {
    kExport3DA = 32967,
    kExportDXF3D = 32968,
    kExportNBS = 32970,
    kExportPAT = 32974,
    kExportRUL = 32987,
    kExportVRML = 32989,
    kExportSTL = 33226,
    kExportPNL = 33231,
    kExportIGES = 32986
};

// Runs one export command on doc; the final code (0 saved, 53 cancelled, or
// the writer's code).
int OnFileExport3D(CVzfDoc &doc, int commandId, QWidget *parent);

class CKXWireView;
class CVZGLView;

// File/Export 3D/POV Triangles of a model view: the options, the camera of
// the view, the scene written through a file renamed into place.
int OnExportPOV(CVZGLView *view, QWidget *parent);
// File/Export 2D of a wireframe view: 32972 2DD, 32973 DXF, 33069 2DA,
// 33225 DXF poly-arcs. The final code: 0 saved, 53 cancelled, else failed.
int OnExport2D(CKXWireView *view, int commandId, QWidget *parent);

class CShipLinesView;
// View/Ship Lines...: brings the model's ShipLines view forward, or prepares
// the drawing with the parameters dialog (none for a quiet caller) and
// opens the view (null when the user cancelled).
CShipLinesView *OpenShipLinesView(DocHost &host, CVzfDoc *doc, bool quiet = false);

// Binds the commands of File/Export 3D into the program's command table.
void BindExport3DCommands(DocHost &host);
