// Station outlines of the offsets: the transverse (y, z) nodes of one
// station and the pieces that run through them, joined into a planar graph
// and traced into closed outlines.
#ifndef KXKERNEL_OFFSETS_INTERNAL_H
#define KXKERNEL_OFFSETS_INTERNAL_H

#include <cstdint>
#include <vector>

namespace kxi::offsets {

struct Node {
    int state = 1; // 1 live, 0 dead; the degree after the graph is built
    double y = 0, z = 0;
    int knuckle = 0;
};

using Piece = std::vector<int>; // node indices

// Joins the pieces of one station (nodes shared) and traces the outer
// boundary of every separate region. The outlines (nodes in walking order,
// the first not repeated) replace the pieces; returns their number.
// onSegment: how near a node must lie to a piece to split it there; a
// tenth of a millimetre in the model's length unit (0.0001 in a model of
// metres or without units).
inline const double kOnSegmentMetres = double(0.0001f);
int traceStationOutlines(double gap, std::vector<Node> &nodes, std::vector<Piece> &pieces,
                         double onSegment = kOnSegmentMetres);

} // namespace kxi::offsets

#endif
