// The measuring commands of the Tools menu that answer in a message box:
// Distance between two points, Angle of a line or of two or three points,
// and Clearance from a point (or every node of a wireframe, or every point
// of a list) to an object, or the residuals of a fitted curve or surface;
// and the derivative test of a curve that the command language runs.
#pragma once

#include "document/vzf_doc.h"

#include <QString>
#include <functional>
#include <map>

// Identifiers of the commands.
enum MeasureCommandId { kToolsAngle = 32976, kToolsDistance = 32977, kToolsClearance = 32978 };

// When the commands are enabled (the selection of the current set).
bool DistanceEnabled(CVzfDoc &doc);
bool AngleEnabled(CVzfDoc &doc);
bool ClearanceEnabled(CVzfDoc &doc);

// The kind of clearance run a selection asks for: 1, 2, 3, 5, 6, 14 a
// point to a point, curve, surface, plane, frame or triangle mesh; 101 to
// 114 a wireframe's nodes and 201 to 214 a list's points to such an
// object; 22 and 23 the residuals of a fitted curve or surface; 0 none.
// When the pair only qualifies the other way round, the two are swapped in
// the list.
int ClearanceCase(HandleList &selection);

// The message texts (empty when the selection does not qualify). The
// clearance of a wireframe or list also writes its report file
// "%wfclear.txt" in the current folder; `reportSaved` receives its path
// when it was written.
QString DistanceMessage(CVzfDoc &doc);
QString AngleMessage(CVzfDoc &doc);
QString ClearanceMessage(CVzfDoc &doc, QString *reportSaved = nullptr);

// The commands: the message in a box with OK.
void RunDistance(CVzfDoc &doc);
void RunAngle(CVzfDoc &doc);
void RunClearance(CVzfDoc &doc);

// The derivative test of a curve into a file: 1 written, 0 when the object
// is not a curve (nothing written), -1 when the curve fails or the file
// cannot be written (the file is then left as it was).
int TestCurveDerivatives(kx_OBJ object, int nt, int level, int reverse, double t0, double t1,
                         const QString &path);

// The enabling tests of the measuring commands and of the Show and Hide
// commands of the Edit menu, by identifier, on the active document.
void AddObjectCommandEnablers(std::function<CVzfDoc *()> active,
                              std::map<int, std::function<bool()>> &enablers);
