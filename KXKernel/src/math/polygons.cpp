// Planar polygons: box, signed area, point classification and edge
// crossings.
#include "kxkernel/polygon.h"

#include <cmath>
#include <vector>

#include "kxkernel/bbox.h"
#include "kxkernel/solvers.h"

using kx::A2;

namespace {

// Holds planar polygons as rows of x and y, with the last vertex joined back to the first, and
// tests points, edges and whole polygons against each other. The vertices must be in place before
// a polygon is finished, because that step derives the stored box and signed area from them. Edges
// are half-open in the edge tests: a contact at an edge's end is left to the edge that starts
// there. The polygon against polygon test fills a table with one code per edge pair and, when no
// pair touches, classifies vertices to find whether one polygon lies within the other.
int nVerts(const Polygon *p) { return p->vertices.nDim == 2 ? kx_GetPolygonNumVertices(&p->vertices) : 0; }

void vertex(const Polygon *p, int i, double *v) {
    v[0] = A2(&p->vertices, i, 0);
    v[1] = A2(&p->vertices, i, 1);
}

// Start and end of edge i (1..n): vertex i-1 to vertex i, edge n closing.
void edge(const Polygon *p, int n, int i, double *s, double *e) {
    vertex(p, i - 1, s);
    // The remainder matters only for the closing edge: with n = 4, edge 4 runs from vertex 3 to
    // vertex 4 % 4 = 0.
    vertex(p, i % n, e);
}

// Row-major lookup with the table's own lower bounds and no range check. In a table of 1..2 by
// 1..3, cell (2, 1) is at offset (2 - 1) * 3 + 0 = 3.
int32_t &cell(s_Array *t, int i, int j) {
    const long cols = t->upper[1] - t->lower[1] + 1;
    return static_cast<int32_t *>(t->data)[(long)(i - t->lower[0]) * cols + (j - t->lower[1])];
}

} // namespace

extern "C" {

int kx_AllocatePolygon(Polygon *poly) {
    kx_InitializeArray(&poly->vertices, kx_ARRAY_DOUBLE);
    kx_Init2DBBox(&poly->box);
    poly->area = 0.0;
    return kx_Redim(&poly->vertices, 2, 0, 0, 0, 0);
}

int kx_FreePolygon(Polygon *poly) { return kx_Redim(&poly->vertices, 0); }

int kx_GetPolygonNumVertices(const s_Array *vertices) { return kx_UBound(vertices, 1) + 1; }

// Box and area are stored results, so this has to run again after a vertex is changed directly.
// The box is reset first, or extents of earlier vertices would remain in it.
void kx_FinishPolygon(Polygon *poly) {
    const int n = nVerts(poly);
    kx_Init2DBBox(&poly->box);
    for (int i = 0; i < n; ++i) {
        double v[2];
        vertex(poly, i, v);
        kx_Update2DBBoxFromPoint(&poly->box, v);
    }
    poly->box.valid = 1;
    kx_PolygonMassProps(poly, nullptr, &poly->area);
}

// Vertex 0 stays in place and the others swap in pairs: for n = 5, 1 with 4 and 2 with 3. The same
// points give the same box, so only the area changes, by its sign. Returns the number of swapped
// pairs.
int kx_ReversePolygon(Polygon *poly) {
    const int n = nVerts(poly);
    int count = 0;
    for (int i = 1; i <= (n - 1) / 2; ++i) {
        for (int k = 0; k < 2; ++k) {
            const double t = A2(&poly->vertices, i, k);
            A2(&poly->vertices, i, k) = A2(&poly->vertices, n - i, k);
            A2(&poly->vertices, n - i, k) = t;
        }
        ++count;
    }
    poly->area = -poly->area;
    return count;
}

// Sums trapezoids between each edge and the x axis; counterclockwise order gives a positive area.
// For the unit square (0,0), (1,0), (1,1), (0,1) only the top edge contributes, (1 + 1) * (0 - 1)
// = -2, and the result is 1.
double kx_PolygonMassProps(const Polygon *poly, void *, double *area) {
    const int n = nVerts(poly);
    double s = 0.0;
    if (n > 1)
        for (int i = 1; i <= n; ++i) {
            double a[2], b[2];
            vertex(poly, i - 1, a);
            vertex(poly, i % n, b);
            s += (b[1] + a[1]) * (b[0] - a[0]);
        }
    const double r = -0.5 * s;
    if (area) *area = r;
    return r;
}

double kx_DistanceFromPolygon(const double *, const Polygon *) { return 0.0; }

// Classifies by the angle the polygon sweeps around P. The distance is negative inside, positive
// outside, and stays 0 for a point on the boundary or a polygon without vertices.
int kx_ClassifyPointWrtPolygon(const double *P, const Polygon *poly, double t, double *dist) {
    if (dist) *dist = 0.0;
    const int n = nVerts(poly);
    if (n < 1) return kx_POLY_OUTSIDE;
    std::vector<double> dv(static_cast<size_t>(n)), ang(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v[2];
        vertex(poly, i, v);
        const double dx = P[0] - v[0], dy = P[1] - v[1];
        const double sq = dx * dx + dy * dy;
        if (sq <= t * t) return kx_POLY_ON;
        dv[size_t(i)] = std::sqrt(sq);
        // Direction from P to the vertex. The tolerance test above has already returned for a P
        // that coincides with the vertex, where no direction exists.
        ang[size_t(i)] = std::atan2(-dy, -dx);
    }
    if (n == 1) {
        if (dist) *dist = dv[0];
        return kx_POLY_OUTSIDE;
    }
    // One slot more than the edge count, so that edge i can be stored at index i; slot 0 is not
    // used.
    const size_t n1 = static_cast<size_t>(n) + 1;
    std::vector<double> along(n1), side(n1), len(n1);
    for (int i = 1; i <= n; ++i) {
        double a[2], b[2];
        edge(poly, n, i, a, b);
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double L = std::sqrt(ex * ex + ey * ey);
        len[size_t(i)] = L;
        if (!(L > 0.0)) {
            // A zero-length edge has no direction; its ends were tested above.
            along[size_t(i)] = -1.0;
            side[size_t(i)] = 0.0;
            continue;
        }
        const double ux = ex / L, uy = ey / L;
        const double dx = P[0] - a[0], dy = P[1] - a[1];
        along[size_t(i)] = dx * ux + dy * uy;
        // Signed distance from the edge's line, positive when P lies to the left of the edge's
        // direction.
        side[size_t(i)] = ux * dy - uy * dx;
        if (t <= along[size_t(i)] && along[size_t(i)] <= L - t && std::fabs(side[size_t(i)]) <= t) return kx_POLY_ON;
    }
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        double d = ang[size_t(i % n)] - ang[size_t(i - 1)];
        // Brings the step into -pi..pi, the shorter way round. From 170 to -170 degrees the raw
        // difference is -340, which becomes 20.
        if (d < -kx_PI) d += kx_2PI;
        else if (d > kx_PI) d -= kx_2PI;
        sum += d;
    }
    const double turns = sum / kx_2PI;
    // One counterclockwise turn counts as inside. A clockwise polygon around P sums to -1 turn and
    // so gives outside.
    const int result = (turns > 0.5 && turns < 1.5) ? kx_POLY_INSIDE : kx_POLY_OUTSIDE;
    if (dist) {
        const bool inside = result == kx_POLY_INSIDE;
        const double s = inside ? -1.0 : 1.0;
        double best = s * dv[0];
        auto offer = [&](double v) {
            // Both cases keep the value nearest to zero: the largest of the negative distances
            // inside, the smallest of the positive ones outside.
            if (inside ? v > best : v < best) best = v;
        };
        for (int i = 0; i < n; ++i) offer(s * dv[size_t(i)]);
        for (int i = 1; i <= n; ++i) {
            if (!(len[size_t(i)] > 0.0)) continue;
            // The foot of the perpendicular falls beyond the edge, where an end vertex is nearer;
            // those distances were offered above.
            if (along[size_t(i)] < 0.0 || along[size_t(i)] > len[size_t(i)]) continue;
            const double sd = side[size_t(i)];
            // Only edges facing P are offered: inside, those with P on their left, and outside,
            // those with P on their right. Negating the side gives the sign convention of the
            // result.
            if (inside ? sd >= 0.0 : sd <= 0.0) offer(-sd);
        }
        *dist = best;
    }
    return result;
}

int kx_ClassifyPointWrtEdge(const double *P, const double *A, const double *B, double t) {
    const double dx = P[0] - A[0], dy = P[1] - A[1];
    if (dx * dx + dy * dy <= t * t) return kx_EDGES_SAME_START;
    const double ex = B[0] - A[0], ey = B[1] - A[1];
    const double L2 = ex * ex + ey * ey;
    if (!(L2 > 0.0)) return kx_EDGES_APART; // a zero-length edge away from the point
    const double L = std::sqrt(L2);
    const double f = (dx * ex + dy * ey) / L2;
    const double perp = std::fabs(dx * ey - dy * ex) / L;
    // The fraction f excludes the end at 1. For A = (0,0), B = (2,0) and P = (1,0), f = 2 / 4 =
    // 0.5 and the point is on the edge.
    return (perp <= t && f >= 0.0 && f < 1.0) ? kx_EDGES_START1_ON_2 : kx_EDGES_APART;
}

int kx_IntersectEdges2D(const double *p1, const double *p2, const double *p3, const double *p4) {
    // Every decision here is taken as on exact input, with the rounding of
    // the coordinates (a relative 1e-12 of their largest size) read as
    // nothing: a start one ulp off the other edge is on it, as the exact
    // start is, not apart or crossing by the side its rounding fell on.
    double scale = 0.0;
    for (const double *p : {p1, p2, p3, p4})
        scale = std::fmax(scale, std::fmax(std::fabs(p[0]), std::fabs(p[1])));
    const double tol = 1e-12 * scale;
    for (int k = 0; k < 2; ++k) {
        const double lo1 = std::fmin(p1[k], p2[k]), hi1 = std::fmax(p1[k], p2[k]);
        const double lo2 = std::fmin(p3[k], p4[k]), hi2 = std::fmax(p3[k], p4[k]);
        // A quick rejection by the edges' extents, widened by the tolerance so that touching edges
        // still reach the exact tests.
        if (hi1 < lo2 - tol || hi2 < lo1 - tol) return kx_EDGES_APART;
    }
    auto same = [&](const double *a, const double *b) { return std::hypot(a[0] - b[0], a[1] - b[1]) <= tol; };
    const bool sameStart = same(p1, p3);
    if (sameStart && same(p2, p4)) return kx_EDGES_IDENTICAL;
    if (sameStart) return kx_EDGES_SAME_START;
    const double e1[2] = {p2[0] - p1[0], p2[1] - p1[1]}, e2[2] = {p4[0] - p3[0], p4[1] - p3[1]};
    const double L1 = std::hypot(e1[0], e1[1]), L2 = std::hypot(e2[0], e2[1]);
    // An edge of no length, or two parallel ones, have no crossing to solve
    // for (collinear overlapping edges are apart, as a singular system is).
    const double D = e1[0] * e2[1] - e1[1] * e2[0];
    if (!(L1 > tol) || !(L2 > tol) || !(std::fabs(D) > 1e-12 * L1 * L2)) return kx_EDGES_APART;
    // Distances of each end from the other edge's line.
    auto off = [](const double *a, const double *e, double L, const double *p) {
        return ((p[0] - a[0]) * e[1] - (p[1] - a[1]) * e[0]) / L;
    };
    const bool on1 = std::fabs(off(p3, e2, L2, p1)) <= tol, on2 = std::fabs(off(p3, e2, L2, p2)) <= tol;
    const bool on3 = std::fabs(off(p1, e1, L1, p3)) <= tol, on4 = std::fabs(off(p1, e1, L1, p4)) <= tol;
    if ((on1 && on2) || (on3 && on4)) return kx_EDGES_APART; // collinear within the rounding
    // P1 + s e1 = P3 + r e2.
    const double w[2] = {p3[0] - p1[0], p3[1] - p1[1]};
    // For (0,0)-(2,0) against (1,-1)-(1,1), D = 4 and w = (1,-1), so s = 2 / 4 and r = 2 / 4: a
    // crossing in the middle of both.
    double s = (w[0] * e2[1] - w[1] * e2[0]) / D, r = (w[0] * e1[1] - w[1] * e1[0]) / D;
    // Ends found on the other line are set to exactly 0 or 1, because the range test and the
    // comparisons with 0 below are exact. Without this, rounding could turn a touching start into
    // a crossing or a miss.
    if (on1) s = 0.0;
    if (on2) s = 1.0;
    if (on3) r = 0.0;
    if (on4) r = 1.0;
    if (s < 0.0 || s >= 1.0 || r < 0.0 || r >= 1.0) return kx_EDGES_APART;
    if (s == 0.0) return kx_EDGES_START1_ON_2;
    if (r == 0.0) return kx_EDGES_START2_ON_1;
    return kx_EDGES_CROSS;
}

// Returns 0 when no contact is found, 1 when stopped at the first proper crossing, and 2 for other
// contact, including crossings when not stopping early. Containment is 1 for A inside B, 2 for B
// inside A, and 0 otherwise.
int kx_IntersectPolygonEdges(const Polygon *A, const Polygon *B, double t, int stopAtFirst, s_Array *table,
                             int *containment) {
    *containment = 0;
    const int nA = nVerts(A), nB = nVerts(B);
    if (nA < 1 || nB < 1) return 0;
    // The cells are written as 32-bit integers, so the kind is set before the storage is
    // dimensioned.
    table->kind = kx_ARRAY_INT;
    if (kx_Redim(table, 2, 1, nA, 1, nB) != 0) return 0;
    const bool same = A == B;
    bool anyContact = false;
    if (nA == 1 && nB == 1) {
        double a[2], b[2];
        vertex(A, 0, a);
        vertex(B, 0, b);
        const double dx = a[0] - b[0], dy = a[1] - b[1];
        cell(table, 1, 1) = dx * dx + dy * dy <= t * t ? kx_EDGES_SAME_START : kx_EDGES_APART;
    } else {
        for (int i = 1; i <= nA; ++i)
            for (int j = 1; j <= nB; ++j) {
                int code;
                double a0[2], a1[2], b0[2], b1[2];
                if (nA == 1) {
                    vertex(A, 0, a0);
                    edge(B, nB, j, b0, b1);
                    code = kx_ClassifyPointWrtEdge(a0, b0, b1, t);
                    if (code == kx_EDGES_START1_ON_2) code = kx_EDGES_START2_ON_1;
                } else if (nB == 1) {
                    vertex(B, 0, b0);
                    edge(A, nA, i, a0, a1);
                    code = kx_ClassifyPointWrtEdge(b0, a0, a1, t);
                } else if (same && i == j) {
                    code = kx_EDGES_APART;
                } else {
                    edge(A, nA, i, a0, a1);
                    edge(B, nB, j, b0, b1);
                    code = kx_IntersectEdges2D(a0, a1, b0, b1);
                }
                if (stopAtFirst && code == kx_EDGES_CROSS) {
                    cell(table, i, j) = code;
                    // Leaves the loops at once, so cells after this pair are not filled and
                    // containment stays 0.
                    return 1;
                }
                cell(table, i, j) = code;
                if (code != kx_EDGES_APART) anyContact = true;
            }
    }
    // Without contact, one vertex off the other's boundary settles containment for the whole
    // polygon. Vertices classified as on the boundary decide nothing and the next is tried; a
    // polygon against itself has only such vertices and keeps containment 0.
    if (!anyContact || (nA == 1 && nB == 1)) {
        bool aInside = false;
        for (int i = 0; i < nA; ++i) {
            double v[2];
            vertex(A, i, v);
            const int c = kx_ClassifyPointWrtPolygon(v, B, t, nullptr);
            if (c == kx_POLY_INSIDE) {
                *containment = 1;
                aInside = true;
                break;
            }
            if (c == kx_POLY_OUTSIDE) break;
        }
        if (!aInside)
            for (int j = 0; j < nB; ++j) {
                double v[2];
                vertex(B, j, v);
                const int c = kx_ClassifyPointWrtPolygon(v, A, t, nullptr);
                if (c == kx_POLY_INSIDE) {
                    *containment = 2;
                    break;
                }
                if (c == kx_POLY_OUTSIDE) break;
            }
        return 0;
    }
    if (same) {
        for (int i = 1; i <= nA; ++i)
            for (int j = 1; j <= nB; ++j) {
                const int c = cell(table, i, j);
                if (i == j ? c != kx_EDGES_SAME_START : c != kx_EDGES_APART) return 2;
            }
        return 0;
    }
    return 2;
}

} // extern "C"
