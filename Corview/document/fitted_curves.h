// Curves made from the selection by Tools/Special: Auto Curve (a BCurve or
// CCurve along the straight line between two points), BCurve Fit (a BCurve
// fitted to the table of a curve) and Similar Label (a relabel giving one
// curve a parametrisation like another's).
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>

class CVzfDoc;

inline constexpr int kCmdAutoCurve = 33137;
inline constexpr int kCmdBCurveFit = 33139;

// Modes of MakeFittedCurve.
enum FittedCurveMode { kFitCCurveBetweenPoints = 1, kFitBCurveBetweenPoints = 2, kFitToSelection = 3 };

// Exactly two objects selected, both points.
bool CanAutoCurve(CVzfDoc &doc);
// Exactly one object selected, a curve or a WireFrame (one curve fitted to
// each of its wires).
bool CanBCurveFit(CVzfDoc &doc);

// A free name for a new curve whose points are numbered 1 to 9999 after it.
QString ProposedCurveName(CVzfDoc &doc);

// Makes the curve of a mode from the selection: `count` control points of
// the given degree, named `name` (made unique by the kernel). The new
// objects are selected; 1 when they were made.
int MakeFittedCurve(CVzfDoc &doc, int mode, const QString &name, int count, int degree);
