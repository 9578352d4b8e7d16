// The drag solver: the values of a point-class object's own reals (and a
// mesh magnet's triangle) that put it under a window location, with snaps
// to increments; the labels of the dragged reals. Works on the view's
// matrices as numbers, so it needs no drawing context.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <array>

// The matrices of a view: model-view and projection column-major as GL keeps
// them, and the viewport (x, y, width, height).
struct ScreenMatrices {
    std::array<double, 16> modelView{};
    std::array<double, 16> projection{};
    std::array<int, 4> viewport{};
    // Window coordinates (x right, y up, z depth 0..1) of a model point.
    bool Project(const double *p, double *win) const;
    // The model point at window coordinates.
    bool Unproject(const double *win, double *p) const;
};

// Snap flags and increments in the order X, Y, Z, T, U, V.
struct DragSnaps {
    std::array<int, 6> on{};
    std::array<double, 6> inc{0.01, 0.01, 0.01, 0.001, 0.001, 0.001};
};
enum { SNAP_X = 0, SNAP_Y, SNAP_Z, SNAP_T, SNAP_U, SNAP_V };

struct DragSolution {
    int nReals = 0, nInts = 0, sumOfDims = 0;
    double reals[3] = {0, 0, 0};
    int ints[3] = {0, 0, 0};
    // x, y, z, t, u, v (t, u, v 0 where they do not apply).
    double location[6] = {0, 0, 0, 0, 0, 0};
};

// s × floor(v / s + 0.5).
double RoundToMultiple(double v, double s);

// 1 with the solved values (the object keeps its own values), 0 on failure.
int SolveDragTarget(kx_OBJ object, const ScreenMatrices &m, double x, double y, double z, const DragSnaps &snaps,
                    DragSolution &out);
// The reals of a point-class object that put it at P; the location it
// takes is written to locOut. 0 for a type that cannot be placed so.
int PointRealsFromLocation(kx_OBJ object, const double *P, double *reals, double *locOut);

// Labels of the dragged reals of a type, from its field template.
QStringList GetDragParamLabels(int type, int *realsCount);
// The axis labels of XYZBead, XYZRing and XYZMagnet objects; false for any
// other object.
bool MakeAxisDragLabels(kx_OBJ object, QStringList &labels);
// The labels of an object's dragged reals (axis labels or the template's).
QStringList DragLabels(kx_OBJ object);
// Drags show the reals of these types with 6 decimals.
bool DragShowsSixPlaces(int type);
// The status line of a drag step.
QString DragStatusText(const QString &title, int type, const DragSolution &s, const QStringList &labels);
