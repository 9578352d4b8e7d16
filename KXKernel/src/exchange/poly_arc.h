// The polyline reader of 2-D drawing files, and the poly-arc fit its
// polylines go through, shared by the drawing conversions and the DXF export.
#ifndef KXKERNEL_EXCHANGE_POLY_ARC_H
#define KXKERNEL_EXCHANGE_POLY_ARC_H

#include <cstdio>
#include <vector>

#include "analysis/poly_arc.h"

namespace kxi {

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
// (the polylines read before it are kept). The pen colour starts at
// startColour; lastColour, when given, receives the colour in force where
// the reading ended.
bool readDrawingPolylines(FILE *in, std::vector<DrawingPolyline> &out, int startColour = 7,
                          int *lastColour = nullptr);

} // namespace kxi

#endif
