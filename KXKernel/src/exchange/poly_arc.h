// Poly-arc fitting of 2-D polylines and the polyline reader of 2-D drawing
// files, shared by the drawing conversions and the DXF export.
#ifndef KXKERNEL_EXCHANGE_POLY_ARC_H
#define KXKERNEL_EXCHANGE_POLY_ARC_H

#include <array>
#include <cstdio>
#include <vector>

namespace kxi {

using Point2 = std::array<double, 2>;

// Drops points that coincide within tol: first those within tol of the last
// point (counted back from the end), then each point within tol of the last
// point kept before it. The first and last points always stay; polylines of
// three points or fewer are left alone. Returns the new last index.
int removeDuplicatePoints(std::vector<Point2> &pts, double tol);

// Rows 0..m of (x, y, sweep): row 0 the first point with sweep 0, each
// further row the end of a segment and the signed angle in radians swept
// from the previous row (positive anticlockwise, 0 for a straight span).
// Segments are grown greedily while every skipped point lies within tol of
// the segment's arc; a closed outline is cut near its middle.
std::vector<std::array<double, 3>> polyArcApprox(const std::vector<Point2> &pts, double tol);

// One polyline of a 2-D drawing: its points, and the pen colour and layer in
// force after its last point.
struct DrawingPolyline {
    std::vector<Point2> pts;
    int colour = 7;
    int layer = 0;
};

// Reads the polylines of a 2-D drawing stream from its start (45-byte title
// and 36 filler bytes skipped as bytes): each move letter starts a polyline,
// draw letters extend it, the byte 1 sets the pen colour and the byte 2 the
// layer (x truncated); reading ends at the byte 26 or the end of the file.
// Draws before the first move belong to no polyline. False on a read error
// (the polylines read before it are kept).
bool readDrawingPolylines(FILE *in, std::vector<DrawingPolyline> &out);

} // namespace kxi

#endif
