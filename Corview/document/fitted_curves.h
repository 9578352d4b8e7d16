// Curves made from the selection by Tools/Special: Auto Curve (a BCurve or
// CCurve along the straight line between two points), BCurve Fit (a BCurve
// fitted to the table of a curve) and Similar Label (a relabel giving one
// curve a parametrisation like another's).
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>

#include <array>
#include <vector>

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

// How far the fitted points lie from a curve made of a fit of n control
// points: each point's distance from its nearest foot on the curve (the
// nearest of evenly spread samples, narrowed by golden sections between the
// samples beside it). rms over all the points; dev the largest distance and
// its foot's parameter. False when the curve cannot be evaluated. Every
// road that fits a curve to points reports its deviation through this.
bool MeasureCurveFit(kx_OBJ curve, const std::vector<std::array<double, 3>> &points, int n, double &rms,
                     double dev[2]);

// A free name for a new curve whose points are numbered 1 to 9999 after it.
QString ProposedCurveName(CVzfDoc &doc);

// Makes the curve of a mode from the selection: `count` control points of
// the given degree, named `name` (made unique by the kernel). The new
// objects are selected; 1 when they were made.
int MakeFittedCurve(CVzfDoc &doc, int mode, const QString &name, int count, int degree);
