// Poly-arc fitting of 2-D polylines and the removal of coincident points
// before it: the kernel's own fit, shared by its array functions and the
// drawing exchange.
#ifndef KXKERNEL_ANALYSIS_POLY_ARC_H
#define KXKERNEL_ANALYSIS_POLY_ARC_H

#include <array>
#include <functional>
#include <vector>

namespace kxi {

using Point2 = std::array<double, 2>;

// Drops points that coincide within tol: first those within tol of the last
// point (counted back from the end), then each point within tol of the last
// point kept before it. The first and last points always stay; polylines of
// three points or fewer are left alone. Returns the new last index.
int removeDuplicatePoints(std::vector<Point2> &pts, double tol);

// The same rule over rows lo..n given by their squared distance: a keep
// flag for every row (index i - lo).
std::vector<char> keptDistinctRows(int lo, int n, double tol, const std::function<double(int, int)> &dist2);

// What becomes of a span whose two ends coincide (an outline back at its
// start): its inner points measured from that end, or the span refused.
enum class EmptyChord { MeasureFromEnd, Refuse };

// Rows 0..m of (x, y, sweep): row 0 the first point with sweep 0, each
// further row the end of a segment and the signed angle in radians swept
// from the previous row (positive anticlockwise, 0 for a straight span).
// Segments are grown greedily while every skipped point, and the middle of
// every side longer than the arc's radius (an edge, not a sample step),
// lies within tol of the segment's arc; a closed outline is cut near its
// middle.
std::vector<std::array<double, 3>> polyArcApprox(const std::vector<Point2> &pts, double tol,
                                                 EmptyChord emptyChord = EmptyChord::MeasureFromEnd);

} // namespace kxi

#endif
