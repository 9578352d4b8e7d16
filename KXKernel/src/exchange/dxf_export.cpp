// DXF export of objects: the file frame (header, R2000 tables, blocks and
// objects), layers, the entity head, symmetry images, points and curves.
// Surfaces (polygon meshes, or iso-lines and edges), trimmed surfaces,
// contours, wireframes and solids (3-D polylines or splines), triangle
// meshes (polyface meshes), and the LINE and ARC entities of 2-D drawings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "eval/eval_toolkit.h"
#include "exchange/curve_forms.h"
#include "exchange/dxf_writer.h"
#include "exchange/poly_arc.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/bbox.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/dxf.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surface_lines.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "kxkernel/vecmath.h"
#include "mesh/mesh_internal.h"

namespace kxi {

namespace {

// One symmetry copy of the model: coordinate signs are flipped first, then the point is turned in
// the plane of axes a and b, with c and s as the cosine and sine. The order matters, since a
// mirror and a turn do not commute in general.
struct Image {
    bool neg[3];
    bool rotate;
    int a, b;
    double c, s;
    // An odd number of sign flips turns a right-handed frame into a left-handed one, while two
    // flips equal a half turn. arcEntity needs this to keep its normal on the right side.
    bool oddMirrors() const { return (int(neg[0]) + int(neg[1]) + int(neg[2])) % 2 == 1; }
    void apply(const double *in, double *out) const {
        // The input is copied before anything is written, so in and out may be the same array.
        double v[3] = {neg[0] ? -in[0] : in[0], neg[1] ? -in[1] : in[1], neg[2] ? -in[2] : in[2]};
        if (rotate) {
            // Both old values are kept because each result needs both. With a = 0, b = 1, c = 0
            // and s = 1 the point (1, 0) goes to (0, -1), a clockwise quarter turn seen from the
            // positive third axis.
            const double va = v[a], vb = v[b];
            v[a] = va * c + vb * s;
            v[b] = vb * c - va * s;
        }
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    }
};

// Images in the order x mirror, y mirror, z mirror, rotation (innermost).
std::vector<Image> images() {
    std::vector<Image> out;
    // With symmetry off there is one identity image, so the writers loop over images() without a
    // special case.
    if (!dxfState().symmetryOn) {
        out.push_back(Image{{false, false, false}, false, 0, 1, 1, 0});
        return out;
    }
    // Entries 1 to 3 are the x, y and z mirror flags, entry 4 is the rotation axis (1 to 3) and
    // entry 5 the number of extra turned copies. An axis outside 1 to 3 or a count below 1 leaves
    // just the mirrors.
    const int *r = dxfState().symmetry;
    const int axis = r[4];
    const int n = (axis >= 1 && axis <= 3 && r[5] > 0) ? r[5] : 0;
    for (int i = 0; i <= (r[1] ? 1 : 0); ++i)
        for (int j = 0; j <= (r[2] ? 1 : 0); ++j)
            for (int k = 0; k <= (r[3] ? 1 : 0); ++k)
                for (int l = 0; l <= n; ++l) {
                    // The modulo picks the two axes perpendicular to the rotation axis: axis 1
                    // gives a = 1, b = 2, axis 2 gives 2 and 0, axis 3 gives 0 and 1. For l = 0
                    // the turn is skipped, so the unturned copy has no rounding from cosine and
                    // sine.
                    Image im{{i == 1, j == 1, k == 1}, l > 0, axis % 3, (axis % 3 + 1) % 3, 1, 0};
                    // The n copies and the unturned one share a full turn evenly: n = 3 gives 0,
                    // 90, 180 and 270 degrees. With all three mirrors on as well, that makes 8 * 4
                    // = 32 images.
                    const double th = l * 2 * M_PI / (n + 1);
                    im.c = std::cos(th);
                    im.s = std::sin(th);
                    out.push_back(im);
                }
    return out;
}

// The double modulo keeps the table index in 0 to 15 for negative colours too: 18 gives 2, and -3
// gives -3 + 16 = 13.
int dxfColourOf(kx_OBJ o) {
    const int c = kx_GetObjectColor(o);
    return kDxfColourTable[((c % 16) + 16) % 16];
}

// From version 2 on, entities carry handles and subclass marks and may be SPLINEs. The full set of
// tables has a different threshold: standardTables writes it from version 3.
bool r2000() { return dxfState().version >= 2; }

// The head of every entity: type, comment, handle, colour, layer, subclass.
void head(FILE *f, const char *type, kx_OBJ obj, bool comment, int colour, const char *layer,
          const char *subclass, int *handle) {
    kx_DXFCodeStr(f, 0, type);
    if (comment && obj && dxfState().entityComments) {
        char name[256] = {0};
        kx_GetObjectFullName(obj, name);
        kx_DXFCodeStr(f, 999, name);
    }
    if (r2000()) {
        // The counter holds the last handle given out, so it is raised before use. Every writer
        // must be passed the same counter, or two entities would get the same handle.
        ++*handle;
        dxfCodeHandle(f, 5, *handle);
        kx_DXFCodeStr(f, 100, "AcDbEntity");
    }
    kx_DXFCodeInt(f, 62, colour);
    // An empty layer name leaves group 8 out. The entities are written before the tables, so a
    // layer noted here can still get its LAYER record.
    if (layer && layer[0]) kx_DXFCodeStr(f, 8, layer);
    dxfNoteLayer(layer);
    if (r2000()) kx_DXFCodeStr(f, 100, subclass);
}

// Ends the vertex run that a POLYLINE opened. From version 2 on the SEQEND takes a handle of its
// own and repeats the layer of its polyline; in R12 the bare record is enough.
void seqEnd(FILE *f, const char *layer, int *handle) {
    kx_DXFCodeStr(f, 0, "SEQEND");
    if (r2000()) {
        ++*handle;
        dxfCodeHandle(f, 5, *handle);
        kx_DXFCodeStr(f, 100, "AcDbEntity");
        if (layer && layer[0]) kx_DXFCodeStr(f, 8, layer);
        dxfNoteLayer(layer);
    }
}

// DXF spaces the x, y and z group codes of a point by ten: code 10 gives 10, 20, 30 and code 11
// gives 11, 21, 31.
void point3(FILE *f, int code, const double *p) {
    dxfCodeReal(f, code, p[0]);
    dxfCodeReal(f, code + 10, p[1]);
    dxfCodeReal(f, code + 20, p[2]);
}

// A 3-D polyline through the points, once per image.
void polyline3D(FILE *f, kx_OBJ obj, const std::vector<double> &pts, const char *layer, int *handle,
                bool comment, int colour = -1) {
    // A negative colour means the object's own. Callers that draw one object's geometry under
    // another object's name pass the colour explicitly.
    if (colour < 0) colour = dxfColourOf(obj);
    const int n = int(pts.size() / 3);
    for (const Image &im : images()) {
        head(f, "POLYLINE", obj, comment, colour, layer, "AcDb3dPolyline", handle);
        // Flag 8 marks a 3-D polyline, and group 66 below tells the reader that vertex records
        // follow, up to the SEQEND.
        kx_DXFCodeInt(f, 70, 8);
        kx_DXFCodeInt(f, 71, n);
        kx_DXFCodeInt(f, 66, 1);
        for (int i = 0; i < n; ++i) {
            double p[3];
            im.apply(&pts[size_t(i) * 3], p);
            // The vertex kind is 0 here; a polygon mesh passes 1, and a polyface mesh passes 2 for
            // its nodes and 3 for its faces.
            dxfVertexRecord(f, colour, layer, p, nullptr, 0, handle);
        }
        seqEnd(f, layer, handle);
    }
}

void lineEntity(FILE *f, kx_OBJ obj, const double *a, const double *b, const char *layer, int *handle) {
    const int colour = dxfColourOf(obj);
    for (const Image &im : images()) {
        double p[3], q[3];
        im.apply(a, p);
        im.apply(b, q);
        head(f, "LINE", obj, true, colour, layer, "AcDbLine", handle);
        point3(f, 10, p);
        point3(f, 11, q);
    }
}

// A circular arc in its own frame: x points from the centre to the point at angle 0, y is the
// direction of travel there, and start and end are degrees counted from x towards y.
struct ArcRecord {
    double centre[3], x[3], y[3], normal[3], radius, start, end;
};

void arcEntity(FILE *f, kx_OBJ obj, const ArcRecord &arc, const char *layer, int *handle) {
    const int colour = dxfColourOf(obj);
    // A span within 1e-6 degrees of a full turn goes out as a CIRCLE, which carries no angles; as
    // an ARC its two end angles would describe the same direction.
    const bool circle = std::fabs(std::fabs(arc.end - arc.start) - 360.0) < 1e-6;
    for (const Image &im : images()) {
        double c[3], x[3], y[3], n[3];
        // Mirrors and turns are linear about the origin: directions take the
        // same map as points.
        im.apply(arc.centre, c);
        im.apply(arc.x, x);
        im.apply(arc.y, y);
        im.apply(arc.normal, n);
        // After an odd number of mirrors the mapped x and y turn clockwise about the mapped
        // normal. Mirroring x sends x = (1, 0, 0) to (-1, 0, 0) and leaves y and the normal (0, 0,
        // 1), but x cross y is now (0, 0, -1), so the normal is negated.
        if (im.oddMirrors())
            for (double &v : n)
                v = -v;
        double ax[9];
        // ARC and CIRCLE are stored in the entity coordinate system that DXF derives from the
        // normal. The nine values are its x axis, y axis and normal in turn; if they cannot be
        // built, just this image is skipped.
        if (!kx_DXFarbaxis(n, ax)) continue;
        const double *Ax = ax, *Ay = ax + 3, *N = ax + 6;
        // The angle in degrees from the system's x axis to the arc's own x direction. The arc
        // counts from its own x and DXF from Ax, so this is added to both ends: with an offset of
        // 90 an arc from 0 to 45 is written as 90 to 135.
        const double offset = std::atan2(Ay[0] * x[0] + Ay[1] * x[1] + Ay[2] * x[2],
                                         Ax[0] * x[0] + Ax[1] * x[1] + Ax[2] * x[2]) *
                              57.29577951308232;
        // The centre is also given in the entity system, by its dot products with the three axes;
        // the third is the height of the arc's plane along the normal.
        const double oc[3] = {Ax[0] * c[0] + Ax[1] * c[1] + Ax[2] * c[2],
                              Ay[0] * c[0] + Ay[1] * c[1] + Ay[2] * c[2],
                              N[0] * c[0] + N[1] * c[1] + N[2] * c[2]};
        head(f, circle ? "CIRCLE" : "ARC", obj, true, colour, layer, "AcDbCircle", handle);
        point3(f, 10, oc);
        dxfCodeReal(f, 40, arc.radius);
        dxfCodeReal(f, 210, n[0]);
        dxfCodeReal(f, 220, n[1]);
        dxfCodeReal(f, 230, n[2]);
        if (!circle) {
            if (r2000()) kx_DXFCodeStr(f, 100, "AcDbArc");
            dxfCodeReal(f, 50, arc.start + offset);
            dxfCodeReal(f, 51, arc.end + offset);
        }
    }
}

// SPLINE entities of a NURB curve, once per image.
void splineEntity(FILE *f, kx_OBJ obj, const NURBCurve &c, const char *layer, int *handle,
                  bool comment = true, int colour = -1) {
    if (colour < 0) colour = dxfColourOf(obj);
    const int k = c.order, n = c.nv;
    // The knots are read from the array's own lower bound, while weights and control points are
    // read from index 1.
    const int lo = kx_LBound(&c.knots, 1);
    for (const Image &im : images()) {
        head(f, "SPLINE", obj, comment, colour, layer, "AcDbSpline", handle);
        kx_DXFCodeInt(f, 70, 0);
        kx_DXFCodeInt(f, 71, k - 1);
        // A curve has order + control points knots: a cubic (k = 4) with 7 points has 11 knots and
        // degree 3. These counts must match the groups that follow.
        kx_DXFCodeInt(f, 72, k + n);
        kx_DXFCodeInt(f, 73, n);
        for (int i = 0; i < k + n; ++i)
            dxfCodeReal(f, 40, kx::A1(&c.knots, lo + i));
        // Weights are left out for a curve with uniform weights; for any other there must be one
        // for each control point.
        if (!c.unif_wts)
            for (int i = 1; i <= n; ++i)
                dxfCodeReal(f, 41, kx::A1(&c.weights, i));
        for (int i = 1; i <= n; ++i) {
            // A two-dimensional curve gets z = 0 before the image is applied, so a turn about x or
            // y still places it properly in space.
            const double p[3] = {kx::A2(&c.ctrlPts, i, 1), kx::A2(&c.ctrlPts, i, 2),
                                 c.dim >= 3 ? kx::A2(&c.ctrlPts, i, 3) : 0.0};
            double q[3];
            im.apply(p, q);
            point3(f, 10, q);
        }
    }
}

// The arc record of an evenly parametrised circular arc object.
bool logicalArc(kx_OBJ o, ArcRecord &arc) {
    const int t = kx_GetObjectType(o);
    if (t != KX_TYPE_ARC && t != KX_TYPE_RADIUSARC) return false;
    kx_OBJ relabel = nullptr;
    // A relabel that is not a system object changes how the parameter runs along the curve, so the
    // arc is declined here and writeCurve goes on to its spline or polyline forms.
    if (kx_GetObjectRelabel(o, &relabel) && relabel && !kx_IsSystemObject(relabel)) return false;
    kx_ArcData A;
    std::memset(&A, 0, sizeof A);
    // The tolerance follows the model's size. The negated test refuses a curvature that is zero,
    // negative or not a number, so the division for the radius below is defined.
    if (!kx_BuildArcData(o, modelSizeOf(o) * 1e-12, &A) || A.error || !(A.curvature > 0)) return false;
    const double R = 1.0 / A.curvature;
    for (int d = 0; d < 3; ++d) {
        // The curvature vector has length 1/R and points to the centre, so multiplying by R
        // squared gives a step of length R: for R = 2 the vector is 0.5 long and 0.5 * 4 = 2.
        arc.centre[d] = A.p0[d] + A.kvec[d] * R * R;
        arc.x[d] = (A.p0[d] - arc.centre[d]) / R;
        arc.y[d] = A.tangent[d];
    }
    kx_CrossProd(3, arc.x, arc.y, arc.normal);
    const double ln = std::sqrt(arc.normal[0] * arc.normal[0] + arc.normal[1] * arc.normal[1] +
                                arc.normal[2] * arc.normal[2]);
    // A zero normal means that the radius direction and the tangent do not span a plane, and the
    // arc is declined before dividing by the length.
    if (!(ln > 0)) return false;
    for (double &v : arc.normal)
        v /= ln;
    arc.radius = R;
    arc.start = 0;
    // Length times curvature is the swept angle in radians. Half a circle of radius 2 has length
    // 6.2832 and curvature 0.5, giving 3.1416 radians, or 180 degrees.
    arc.end = A.length * A.curvature * 57.29577951308232;
    return true;
}

// Points 0..n of the curve's table.
bool tablePoints(kx_OBJ o, std::vector<double> &pts) {
    int n = 0;
    s_Array *t = kx_GetCurveTable(o, &n);
    // n counts intervals, so the table has n + 1 points, and a table with no interval has nothing
    // to draw. The third index 0 selects positions, not derivatives.
    if (!t || n < 1) return false;
    pts.clear();
    for (int r = 0; r <= n; ++r)
        for (int d = 1; d <= 3; ++d)
            pts.push_back(kx::A3(t, r, 0, d));
    return true;
}

// ---- Surfaces, trimmed surfaces, contours, wireframes, solids, meshes ----

std::vector<double> hermitePoints(const s_Array &table, int lo, int hi) {
    // Both row bounds are included. Index 0 of the third dimension is the position; the tangents
    // at index 1 are left out, since a polyline has no use for them.
    std::vector<double> pts;
    for (int r = lo; r <= hi; ++r)
        for (int d = 1; d <= 3; ++d)
            pts.push_back(kx::A3(&table, r, 0, d));
    return pts;
}

// The exact NURB form of a surface, built once for all its lines.
struct SurfaceForm {
    NURBSurface s;
    int state = 0; // 0 not tried, 1 exact, -1 none
    kx_OBJ surface;
    explicit SurfaceForm(kx_OBJ o) : surface(o) { kx_InitializeNURBSurface(&s); }
    ~SurfaceForm() { kx_DeallocateNURBSurface(&s); }
    // Copying is disabled because the destructor releases the arrays of s, and a copy would
    // release them a second time.
    SurfaceForm(const SurfaceForm &) = delete;
    SurfaceForm &operator=(const SurfaceForm &) = delete;
    bool exact() {
        // A failure is remembered as -1, so a surface without an exact form is tried just once. A
        // form with no control points in either direction also counts as a failure.
        if (state == 0) state = exactSurfaceNURB(surface, &s) && s.nvu > 0 && s.nvv > 0 ? 1 : -1;
        return state == 1;
    }
    // The knot-domain value of the surface parameter t (0..1) in u or v.
    double knotParam(int dir, double t) const {
        const s_Array &K = dir == 0 ? s.uKnots : s.vKnots;
        const int order = dir == 0 ? s.uOrder : s.vOrder, n = dir == 0 ? s.nvu : s.nvv;
        // The curve domain runs from knot number order to knot number n + 1. With order 4, n = 7
        // and knots 0 0 0 0 1 1 1 2 2 2 2 these are the 4th and the 8th, 0 and 2, so t = 0.5 maps
        // to 1.
        const int lo = kx_LBound(&K, 1);
        const double a = kx::A1(&K, lo + order - 1), b = kx::A1(&K, lo + n);
        return a + t * (b - a);
    }
};

// A Hermite spline that is a straight, evenly traversed line: the interior
// nodes are tested by the kernel, the end tangents here, since a spline of
// one interval has no interior node and an arc would pass as its chord.
bool straightLine(const s_Array *params, const s_Array *table, double a[3], double b[3]) {
    const double rtol = 1e-12;
    if (!kx_IsHermiteSplineUniformLine(params, table, rtol, a, b)) return false;
    double D[3], len2 = 0;
    for (int d = 0; d < 3; ++d) {
        // D is the chord, which is also the derivative that a line traversed evenly over a
        // parameter range of 0 to 1 has at both ends.
        D[d] = b[d] - a[d];
        len2 += D[d] * D[d];
    }
    // The allowed tangent error is relative to the chord, so the test does not depend on the
    // model's units: a chord of 1000 allows 1e-9.
    const double tol = std::sqrt(len2) * rtol;
    for (int i : {table->lower[0], table->upper[0]}) {
        double e2 = 0;
        for (int d = 0; d < 3; ++d) {
            const double e = kx::A3(table, i, 1, d + 1) - D[d];
            e2 += e * e;
        }
        if (std::sqrt(e2) > tol) return false;
    }
    return true;
}

// Edge e (1 v = 0, 2 u = 1, 3 v = 1, 4 u = 0; negative reversed) of a
// surface: a two-point polyline when straight and evenly parametrised, all
// its points with the polyline flag or in R12 (which has no SPLINE entity),
// else a SPLINE.
void writeSurfaceEdge(FILE *f, kx_OBJ surf, SurfaceForm &form, int edge, int colour, const char *layer,
                      kx_OBJ named, int polyline, int *handle) {
    // The signed edge number is passed on, so the spline already runs in the wanted direction. A
    // result below 1 means no interval, and nothing is written.
    kx::ScopedArray params, table;
    const int m = kx_SurfaceEdgeHermiteSpline(surf, edge, &params, &table);
    if (m < 1) return;
    double a[3], b[3];
    if (straightLine(params.get(), table.get(), a, b)) {
        // The geometry comes from surf, but the entity is written under named; the two differ when
        // the edge belongs to an EdgeSnake.
        polyline3D(f, named, {a[0], a[1], a[2], b[0], b[1], b[2]}, layer, handle, true, colour);
        return;
    }
    if (!polyline && r2000()) {
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        bool ok = false;
        const int ae = std::abs(edge);
        if (form.exact()) {
            // Edges 2 and 3 lie at parameter 1, edges 1 and 4 at 0. The odd edges run at constant
            // v and the even ones at constant u, which chooses the extraction below.
            const double t = (ae == 2 || ae == 3) ? 1.0 : 0.0;
            ok = ae % 2 == 1 ? kx_NURBSurfVConst(&form.s, form.knotParam(1, t), &c) == 0
                             : kx_NURBSurfUConst(&form.s, form.knotParam(0, t), &c) == 0;
            // An iso-curve runs in the surface's own parameter direction, so a negative edge is
            // turned round here. The Hermite route below needs no such step, as its table was made
            // for the signed edge.
            if (ok && edge < 0) kx_ReverseNURBCurve(&c);
        }
        if (!ok) {
            // A failed extraction may have left data in the curve, so it is released and
            // initialised again before the second attempt.
            kx_DeallocateNURBCurve(&c);
            kx_InitializeNURBCurve(&c);
            kx::ScopedArray bez;
            kx_CurvePtsToBezierPts(&params, &table, &bez);
            ok = kx_BezierPtsToNURBCurve(&bez, &c) == 0 && c.nv > 0;
        }
        if (ok) splineEntity(f, named, c, layer, handle, true, colour);
        // The curve is released on both outcomes, and ok carries the result past it; when neither
        // form worked, control falls through to the polyline.
        kx_DeallocateNURBCurve(&c);
        if (ok) return;
    }
    polyline3D(f, named, hermitePoints(*table.get(), 0, m), layer, handle, true, colour);
}

// The interior iso-line of table row (dir 0) or column (dir 1) e of NE.
void writeIsoLine(FILE *f, kx_OBJ surf, SurfaceForm &form, int dir, int e, int NE, const s_Array *grid,
                  int nu, int nv, int colour, const char *layer, int polyline, int *handle) {
    const double t = double(e) / NE;
    kx::ScopedArray herm;
    const int ok =
        dir == 0 ? kx_GetHermiteTableUConst(surf, t, &herm) : kx_GetHermiteTableVConst(surf, t, &herm);
    // The parameter list must belong to the direction in which the line runs: a line of constant u
    // is traversed in v, so it takes the v list.
    const s_Array *list = dir == 0 ? kx_GetSurfaceVList(surf) : kx_GetSurfaceUList(surf);
    std::vector<double> pts;
    const int last = dir == 0 ? nv : nu;
    for (int k = 0; k <= last; ++k)
        for (int d = 1; d <= 3; ++d)
            pts.push_back(dir == 0 ? kx::A3(grid, e, k, d) : kx::A3(grid, k, e, d));
    // A straight iso-line needs just its two ends. Iso-lines pass false for the comment, so the
    // object's name stands at the edges and is not repeated for each interior line.
    if (ok && list) {
        double a[3], b[3];
        if (straightLine(list, herm.get(), a, b)) {
            polyline3D(f, surf, {a[0], a[1], a[2], b[0], b[1], b[2]}, layer, handle, false, colour);
            return;
        }
    }
    if (!polyline && r2000()) {
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        bool made = false;
        if (form.exact())
            made = dir == 0 ? kx_NURBSurfUConst(&form.s, form.knotParam(0, t), &c) == 0
                            : kx_NURBSurfVConst(&form.s, form.knotParam(1, t), &c) == 0;
        if (!made) {
            kx_DeallocateNURBCurve(&c);
            kx_InitializeNURBCurve(&c);
            // Without an exact form the line can still be had by index, but only if t is one of
            // the surface's own values in the crossing direction. With NE = 4 and e = 1 the list
            // must hold 0.25 to within 1e-12.
            const s_Array *own = dir == 0 ? kx_GetSurfaceUList(surf) : kx_GetSurfaceVList(surf);
            double diff = 0;
            const int idx = own ? kx_FindIn1FArray(own, t, &diff) : -1;
            // These two calls report success with a nonzero result, while the kx_NURBSurf calls
            // above return 0 for success.
            if (own && idx >= kx_LBound(own, 1) && std::fabs(diff) < 1e-12)
                made = (dir == 0 ? kx_GetSurfUConstAsNURB(surf, idx, &c)
                                 : kx_GetSurfVConstAsNURB(surf, idx, &c)) != 0;
        }
        if (made) splineEntity(f, surf, c, layer, handle, false, colour);
        kx_DeallocateNURBCurve(&c);
        if (made) return;
    }
    polyline3D(f, surf, pts, layer, handle, false, colour);
}

// Writes a surface either as one polygon mesh or as separate lines picked by its visibility flags.
// An invalid table or an empty grid writes nothing.
void writeSurface(FILE *f, kx_OBJ o, const char *layer, int meshFlag, int polyline, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    kx::ScopedArray grid;
    int nu = 0, nv = 0;
    if (!kx_GetFromTable(o, &nu, &nv, 0, 3, &grid) || nu < 1 || nv < 1) return;
    const int colour = dxfColourOf(o);
    if (meshFlag) {
        for (const Image &im : images()) {
            head(f, "POLYLINE", o, true, colour, layer, "AcDbPolygonMesh", handle);
            const double zero[3] = {0, 0, 0};
            point3(f, 10, zero);
            // Flag 16 marks a polygon mesh, and groups 71 and 72 give its vertex counts: nu = 10
            // and nv = 5 make 11 by 6, or 66 vertices. The loops below must keep the second index
            // fastest, because the position in the mesh follows from the order alone.
            kx_DXFCodeInt(f, 70, 16);
            kx_DXFCodeInt(f, 71, nu + 1);
            kx_DXFCodeInt(f, 72, nv + 1);
            kx_DXFCodeInt(f, 66, 1);
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j) {
                    const double p[3] = {kx::A3(&grid, i, j, 1), kx::A3(&grid, i, j, 2),
                                         kx::A3(&grid, i, j, 3)};
                    double q[3];
                    im.apply(p, q);
                    dxfVertexRecord(f, colour, layer, q, nullptr, 1, handle);
                }
            seqEnd(f, layer, handle);
        }
        return;
    }
    int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
    if (!kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth) || us < 1 || vs < 1) return;
    // The sign of the visibility value is dropped, and its bits choose which lines are drawn.
    const int flags = std::abs(kx_GetObjectVis(o));
    SurfaceForm form(o);
    // The first callback receives edge numbers, the second a direction and a grid index. Both
    // share one SurfaceForm, so the exact surface is built at most once, and not at all if no line
    // asks for it.
    kx::ForSurfaceLines(
        flags, nu, nv, us, vs, [&](int e) { writeSurfaceEdge(f, o, form, e, colour, layer, o, polyline, handle); },
        [&](int dir, int k) {
            writeIsoLine(f, o, form, dir, k, dir == 0 ? nu : nv, &grid, nu, nv, colour, layer, polyline, handle);
        });
}

// The x, y, z of the points of line k of a chain node.
std::vector<double> lineXYZ(const TableChain *node, int k) {
    std::vector<double> xyz;
    int count = 0;
    const int first = kx_TableChainLineRows(node, k, &count);
    // An empty result stands for a missing line, missing points or rows too short for x, y and z;
    // writeChainNode skips such lines.
    if (first < 0 || !node->points || node->columns < 3) return xyz;
    for (int i = 0; i < count; ++i) {
        // Rows are stored one after another with node->columns values each, and the first three
        // are the position.
        const double *p = node->points + size_t(node->columns) * size_t(first + i);
        xyz.insert(xyz.end(), p, p + 3);
    }
    return xyz;
}

// One 3-D polyline (per image) for each line of a chain node.
void writeChainNode(FILE *f, kx_OBJ o, const char *layer, const TableChain *node, int colour, int *handle) {
    for (int k = 0; k < node->lines; ++k) {
        std::vector<double> xyz = lineXYZ(node, k);
        if (!xyz.empty()) polyline3D(f, o, xyz, layer, handle, true, colour);
    }
}

// A TrimSurf's display chain holds three nodes: its clipped u-lines, its
// v-lines and its boundary; display flag 1 writes the first, 2 the second,
// 8 the third.
void writeTrimmedSurface(FILE *f, kx_OBJ o, const char *layer, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    const int flags = std::abs(kx_GetObjectVis(o));
    const int colour = dxfColourOf(o);
    const int kinds[3] = {1, 2, 8};
    int k = 0;
    // The place in the chain decides what a node holds, so k must advance for nodes that are not
    // drawn too. Flags of 9 write the first and third nodes; the limit on k keeps the index inside
    // kinds.
    for (const TableChain *n = kx_GetObjectTableChain(o); n && k < 3; n = n->next, ++k)
        if (flags & kinds[k]) writeChainNode(f, o, layer, n, colour, handle);
}

// Four contour types count as planar by their type alone. General contours do so when support 0
// can be found and is a plane; a failed lookup gives false, and the lines become polylines.
bool isPlanarCut(kx_OBJ o) {
    const int t = kx_GetObjectType(o);
    if (t == KX_TYPE_XCONTOURS || t == KX_TYPE_YCONTOURS || t == KX_TYPE_ZCONTOURS || t == KX_TYPE_CVCONTOURS)
        return true;
    if (t != KX_TYPE_CONTOURS) return false;
    kx_OBJ cut = nullptr;
    return kx_GetObjectUnrealSup(o, 0, &cut) == KX_ERR_NONE && cut &&
           kx_GetObjectClass(cut) == KX_CLASS_PLANE;
}

// Contour lines: a chain node per surface and level, its level index in
// the node. Planar cuts go out as SPLINEs unless the polyline flag is set.
void writeContours(FILE *f, kx_OBJ o, const char *layer, int perLevel, int polyline, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    const TableChain *chain = kx_GetObjectTableChain(o);
    if (!chain) return;
    const bool splines = !polyline && r2000() && isPlanarCut(o);
    double r0 = 0, r1 = 0;
    // Real 0 is the position of level 0 and real 1 the step between levels. Both stay 0 if they
    // cannot be read.
    kx_GetObjectReal(o, 0, &r0);
    kx_GetObjectReal(o, 1, &r1);
    const int colour = dxfColourOf(o);
    for (const TableChain *n = chain; n; n = n->next) {
        if (n->columns < 3 || !n->points) continue;
        const int level = n->level;
        std::string lay = layer;
        // Each level gets its own layer, named from the index and the position. With r0 = 2, r1 =
        // 0.5 and layer "Cut", level 3 lies at 3 * 0.5 + 2 = 3.5 and goes on "Cut_3_3.500".
        if (perLevel && !lay.empty()) {
            char buf[512];
            char pos[64];
            formatFixed(pos, sizeof pos, level * r1 + r0, 3);
            std::snprintf(buf, sizeof buf, "%s_%d_%s", layer, level, pos);
            lay = buf;
        }
        // The spline route reads the parameter from column 5 and the tangent from columns 6 to 8,
        // so it needs full contour rows; shorter rows still have positions for a polyline.
        const bool records = n->columns >= KX_CONTOUR_STRIDE;
        for (int k = 0; k < n->lines; ++k) {
            int count = 0;
            const int first = kx_TableChainLineRows(n, k, &count);
            if (first < 0 || count < 1) continue;
            if (splines && records && count >= 2) {
                // The stored rows are rearranged into the parameter list and the table of
                // positions (index 0) and tangents (index 1) that the Bezier conversion expects.
                kx::ScopedArray list, table, bez;
                kx_Redim(&list, 1, 0, count - 1);
                kx_Redim(&table, 3, 0, count - 1, 0, 1, 1, 3);
                for (int i = 0; i < count; ++i) {
                    const double *rec = n->points + size_t(first + i) * size_t(n->columns);
                    kx::A1(&list, i) = rec[5];
                    for (int d = 0; d < 3; ++d) {
                        kx::A3(&table, i, 0, d + 1) = rec[d];
                        kx::A3(&table, i, 1, d + 1) = rec[6 + d];
                    }
                }
                kx_CurvePtsToBezierPts(&list, &table, &bez);
                NURBCurve c;
                kx_InitializeNURBCurve(&c);
                const bool ok = kx_BezierPtsToNURBCurve(&bez, &c) == 0 && c.nv > 0;
                if (ok) splineEntity(f, o, c, lay.c_str(), handle, true, colour);
                kx_DeallocateNURBCurve(&c);
                // A line whose spline could not be made is not lost: it goes on to the polyline
                // below.
                if (ok) continue;
            }
            polyline3D(f, o, lineXYZ(n, k), lay.c_str(), handle, true, colour);
        }
    }
}

void writeWireFrame(FILE *f, kx_OBJ o, const char *layer, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    const int colour = dxfColourOf(o);
    for (const TableChain *n = kx_GetObjectTableChain(o); n; n = n->next)
        writeChainNode(f, o, layer, n, colour, handle);
}

// Grid line of a solid along index `along` (0, 1, 2) at the two others.
void writeSolidLine(FILE *f, kx_OBJ o, const s_Array *t, const int N[3], int along, int a, int b, int colour,
                    const char *layer, int *handle) {
    std::vector<double> pts;
    int idx[3];
    // o1 and o2 are the two remaining indices in rising order: along 0 gives 1 and 2, along 1
    // gives 0 and 2, along 2 gives 0 and 1. Callers must pass a for the lower index and b for the
    // higher.
    const int o1 = along == 0 ? 1 : 0, o2 = along == 2 ? 1 : 2;
    idx[o1] = a;
    idx[o2] = b;
    for (int i = 0; i <= N[along]; ++i) {
        idx[along] = i;
        for (int c = 1; c <= 3; ++c)
            pts.push_back(kx::A4(t, idx[0], idx[1], idx[2], c));
    }
    polyline3D(f, o, pts, layer, handle, true, colour);
}

void writeSolid(FILE *f, kx_OBJ o, const char *layer, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    int N[3] = {0, 0, 0};
    const s_Array *t = kx_GetSolidTable(o, &N[0], &N[1], &N[2]);
    int d[7] = {0, 0, 0, 0, 0, 0, 0};
    if (!t || !kx_SolidDivn(o, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6])) return;
    // Steps below 1 are raised to 1, since the loops in family advance by them and would not end
    // with a step of 0.
    const int s[3] = {std::max(1, d[1]), std::max(1, d[3]), std::max(1, d[5])};
    const int flags = std::abs(kx_GetObjectVis(o));
    const int colour = dxfColourOf(o);
    auto line = [&](int along, int a, int b) {
        writeSolidLine(f, o, t, N, along, a, b, colour, layer, handle);
    };
    // Lines along `along` at every step-th index of the two others, the
    // lower-numbered other index in the outer loop.
    auto family = [&](int along, int stepA, int stepB) {
        const int A = along == 0 ? 1 : 0, B = along == 2 ? 1 : 2;
        for (int a = 0; a <= N[A]; a += stepA)
            for (int b = 0; b <= N[B]; b += stepB)
                line(along, a, b);
    };
    // Flags 1, 2 and 4 each draw the full family of lines along index 0, 1 and 2.
    if (flags & 1) family(0, s[1], s[2]);
    if (flags & 2) family(1, s[0], s[2]);
    if (flags & 4) family(2, s[0], s[1]);
    // Flag 8 draws the solid's edges: a step equal to the whole range leaves the first and last
    // index, so each direction gives four lines, twelve in all. A direction is left out if its own
    // family is drawn or if a face flag covers its edges; edges along index 0 lie on the faces of
    // flags 64 and 128.
    if (flags & 8) {
        if (!(flags & (1 | 64 | 128))) family(0, std::max(1, N[1]), std::max(1, N[2]));
        if (!(flags & (2 | 32 | 128))) family(1, std::max(1, N[0]), std::max(1, N[2]));
        if (!(flags & (4 | 32 | 64))) family(2, std::max(1, N[0]), std::max(1, N[1]));
    }
    // End faces of index `fixed`: on each, the lines along `first` at every
    // value of the third index, then those along `second`, each family
    // unless its own flag already drew it.
    auto faces = [&](int fixed, int first, int second) {
        const int flagOf[3] = {1, 2, 4};
        for (int e : {0, N[fixed]}) {
            for (int along : {first, second}) {
                if (flags & flagOf[along]) continue;
                // The three indices add up to 3, so the remaining one follows by subtraction:
                // fixed 0 and along 1 leave 2.
                const int other = 3 - fixed - along;
                for (int j = 0; j <= N[other]; ++j) {
                    // line() takes the two fixed indices lower one first.
                    if (fixed < other) line(along, e, j);
                    else line(along, j, e);
                }
            }
            // With no interval in the fixed direction both end faces are the same, and a second
            // pass would write its lines twice.
            if (N[fixed] == 0) break;
        }
    };
    if (flags & 32) faces(0, 1, 2);
    if (flags & 64) faces(1, 2, 0);
    if (flags & 128) faces(2, 0, 1);
}

void writeTriMesh(FILE *f, kx_OBJ o, const char *layer, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    const TriMeshData *m = kx_GetTriMeshData(o);
    if (!m) return;
    const int nn = kxmesh::rows(&m->xyz), nt = kxmesh::rows(&m->tri);
    if (nn < 1 || nt < 1) return;
    const int colour = dxfColourOf(o);
    for (const Image &im : images()) {
        head(f, "POLYLINE", o, true, colour, layer, "AcDbPolyFaceMesh", handle);
        const double zero[3] = {0, 0, 0};
        point3(f, 10, zero);
        // Flag 64 marks a polyface mesh, for which groups 71 and 72 hold the numbers of vertices
        // and faces.
        kx_DXFCodeInt(f, 70, 64);
        kx_DXFCodeInt(f, 71, nn);
        kx_DXFCodeInt(f, 72, nt);
        kx_DXFCodeInt(f, 66, 1);
        // The nodes come before the faces because a face names its corners by vertex number. The
        // order of rows must be kept, or the corner numbers would point to other nodes.
        for (int i = 1; i <= nn; ++i) {
            double q[3];
            im.apply(kxmesh::node(m, m->xyz.lower[0] + i - 1), q);
            dxfVertexRecord(f, colour, layer, q, nullptr, 2, handle);
        }
        for (int t = 1; t <= nt; ++t) {
            const int row = m->tri.lower[0] + t - 1;
            const int face[3] = {kxmesh::corner(m, row, 0), kxmesh::corner(m, row, 1),
                                 kxmesh::corner(m, row, 2)};
            // A face record has no position of its own, so it carries a zero point and its three
            // corner numbers. These are the same in every image, as each image writes its own full
            // set of nodes.
            dxfVertexRecord(f, colour, layer, zero, face, 3, handle);
        }
        seqEnd(f, layer, handle);
    }
}

// Tries the forms from the most exact to the plainest: LINE, ARC or CIRCLE, SPLINE from the exact
// NURB form, SPLINE from the Hermite table, and last a 3-D polyline. The polyline flag skips
// straight to the last.
void writeCurve(FILE *f, kx_OBJ o, const char *layer, int polyline, int *handle) {
    if (!kx_ForceValidTable(o)) return;
    if (kx_GetObjectType(o) == KX_TYPE_EDGESNAKE) {
        // An EdgeSnake is its host surface's edge: integer 2 holds the edge
        // (1 v = 0, 2 u = 1, 3 v = 1, 4 u = 0; negative reversed).
        kx_OBJ host = kx_GetObjectHost1(o, 2);
        int32_t edge = 0;
        kx_GetObjectInt(o, 2, &edge);
        if (!host || edge == 0 || std::abs(edge) > 4) return;
        SurfaceForm form(host);
        // The edge is taken from the host, while the colour, the layer and the name in the comment
        // are those of the EdgeSnake.
        writeSurfaceEdge(f, host, form, edge, dxfColourOf(o), layer, o, polyline, handle);
        return;
    }
    std::vector<double> pts;
    if (!polyline) {
        int n = 0;
        s_Array *t = kx_GetCurveTable(o, &n);
        // The end points come back in elements 1 to 3, which is why the arrays have four elements
        // and a + 1 is passed on.
        double a[4], b[4];
        if (t && n >= 1 && kx_IsCurveUniformLine(t, 1e-12 * modelSizeOf(o), a, b)) {
            lineEntity(f, o, a + 1, b + 1, layer, handle);
            return;
        }
        ArcRecord arc;
        if (logicalArc(o, arc)) {
            arcEntity(f, o, arc, layer, handle);
            return;
        }
        if (r2000()) {
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            // The comma expression resets the curve after a failed exact attempt, so the Hermite
            // conversion does not start from leftovers.
            const bool ok = exactNURB(o, &c) ||
                            (kx_DeallocateNURBCurve(&c), kx_InitializeNURBCurve(&c), hermiteNURB(o, &c));
            if (ok) splineEntity(f, o, c, layer, handle);
            kx_DeallocateNURBCurve(&c);
            if (ok) return;
        }
    }
    // Reached with the polyline flag set, in R12 for curves that are neither lines nor arcs, or
    // when both spline forms fail.
    if (!tablePoints(o, pts)) return;
    int n = 0;
    s_Array *t = kx_GetCurveTable(o, &n);
    double a[4], b[4];
    // Straight within rounding of the model's size, as for the LINE above:
    // a millimetre model rounds its table a thousand times coarser.
    if (t && kx_IsCurveUniformLine(t, 1e-12 * modelSizeOf(o), a, b)) {
        // A straight curve is cut down to its two ends; its other table points would add vertices
        // on the same line.
        std::vector<double> two = {a[1], a[2], a[3], b[1], b[2], b[3]};
        polyline3D(f, o, two, layer, handle, true);
    } else {
        polyline3D(f, o, pts, layer, handle, true);
    }
}

void writePoint(FILE *f, kx_OBJ o, const char *layer, int *handle) {
    double p[3];
    if (!kx_EvalPoint(o, p)) return;
    const int colour = dxfColourOf(o);
    for (const Image &im : images()) {
        double q[3];
        im.apply(p, q);
        head(f, "POINT", o, true, colour, layer, "AcDbPoint", handle);
        point3(f, 10, q);
    }
}

// Blank to "_", other characters outside letters, digits, "$", "-" and "_"
// to "$".
void layerNameFix(char *s) {
    // The name is changed in place and keeps its length: "Deck 2/A" becomes "Deck_2$A". Each byte
    // outside ASCII is replaced on its own, so a character of two bytes becomes "$$".
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == ' ')
            *s = '_';
        else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
                   c == '-' || c == '_'))
            *s = '$';
    }
}

// Option 0 puts everything on layer "0", 1 uses the name of the object's layer or its number if it
// has no name, and 2 and 3 use the object's full name. Other options give an empty text, for which
// head writes no layer group.
void layerText(kx_OBJ o, int option, char *out) {
    // out must have room for 32 characters. Clearing it first supplies the terminating zero,
    // because the copy below takes at most 31 characters and no terminator.
    std::memset(out, 0, 32);
    char buf[256] = {0};
    switch (option) {
    case 0:
        std::strcpy(buf, "0");
        break;
    case 1: {
        const int layer = kx_GetObjectLayer(o);
        kx_GetLayerName(kx_GetObjectModel(o), layer, buf);
        if (!buf[0]) std::snprintf(buf, sizeof buf, "%d", layer);
        break;
    }
    case 2:
    case 3:
        kx_GetObjectFullName(o, buf);
        break;
    default:
        break;
    }
    // At most 31 characters are kept.
    std::memcpy(out, buf, std::min<size_t>(std::strlen(buf), 31));
    layerNameFix(out);
}

// The month names come from a fixed table, so the text does not depend on the locale.
void dateText(char *buf, size_t size) {
    static const char *months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::snprintf(buf, size, "%02d-%s-%04d  %02d:%02d:%02d", tm.tm_mday, months[tm.tm_mon % 12],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Opens a symbol table; the caller writes the records and must close it with kx_DXFEndTable.
void table(FILE *f, const char *name, const char *handle, int count) {
    kx_DXFCodeStr(f, 0, "TABLE");
    kx_DXFCodeStr(f, 2, name);
    kx_DXFCodeStr(f, 5, handle);
    kx_DXFCodeStr(f, 330, "0");
    kx_DXFCodeStr(f, 100, "AcDbSymbolTable");
    kx_DXFCodeInt(f, 70, count);
}

// Writes the common head of a table record, and the caller adds the groups of its type. The owner
// must be the handle given to the enclosing table; BLOCK_RECORD passes false, as its records are
// written without group 70.
void record(FILE *f, const char *type, const char *handle, const char *owner, const char *subclass,
            const char *name, bool flags = true) {
    kx_DXFCodeStr(f, 0, type);
    kx_DXFCodeStr(f, 5, handle);
    kx_DXFCodeStr(f, 330, owner);
    kx_DXFCodeStr(f, 100, "AcDbSymbolTableRecord");
    kx_DXFCodeStr(f, 100, subclass);
    kx_DXFCodeStr(f, 2, name);
    if (flags) kx_DXFCodeInt(f, 70, 0);
}

// The LAYER table of R12: every layer an entity is on.
void layerTableR12(FILE *f) {
    const auto &used = dxfState().layers;
    // With no layer noted the table is left out altogether.
    if (used.empty()) return;
    kx_DXFCodeStr(f, 0, "TABLE");
    kx_DXFCodeStr(f, 2, "LAYER");
    kx_DXFCodeInt(f, 70, int(used.size()));
    for (const std::string &l : used)
        kx_DXFLayer(f, l.c_str(), 0, 7);
    kx_DXFEndTable(f);
}

// firstHandle: the handle of the first layer record after "0" (those
// follow the entities' handles).
void standardTables(FILE *f, const BBox &box, int firstHandle) {
    if (dxfState().version < 3) {
        layerTableR12(f);
        return;
    }
    // These describe the view of the active viewport, and they stay 0 if no bounding box is known.
    double cx = 0, cy = 0, height = 0;
    if (box.valid) {
        cx = (box.min[0] + box.max[0]) / 2;
        cy = (box.min[1] + box.max[1]) / 2;
        // The view is 1.83 times as wide as high (group 41), so a width of 100 needs a height of
        // about 55, and the factor 0.6 gives 60. The factor 1.1 leaves a margin in y. The largest
        // candidate wins: a box of 100 by 40 gets at least 60, not 44.
        height = std::max(
            {0.6 * (box.max[0] - box.min[0]), 1.1 * (box.max[1] - box.min[1]), kx_GetBBoxSize(&box)});
    }
    table(f, "VPORT", "8", 3);
    record(f, "VPORT", "32", "8", "AcDbViewportTableRecord", "*Active");
    auto R = [&](int c, double v) { dxfCodeReal(f, c, v); };
    auto I = [&](int c, int v) { kx_DXFCodeInt(f, c, v); };
    R(10, 0), R(20, 0), R(11, 1), R(21, 1), R(12, cx), R(22, cy), R(13, 0), R(23, 0), R(14, 10), R(24, 10);
    R(15, 10), R(25, 10), R(16, 0), R(26, 0), R(36, 1), R(17, 0), R(27, 0), R(37, 0), R(40, height);
    R(41, 1.83), R(42, 50), R(43, 0), R(44, 0), R(50, 0), R(51, 0);
    I(71, 0), I(72, 100), I(73, 1), I(74, 3), I(75, 0), I(77, 0), I(78, 0), I(281, 0), I(65, 1);
    R(110, 0), R(120, 0), R(130, 0), R(111, 1), R(121, 0), R(131, 0), R(112, 0), R(122, 1), R(132, 0);
    I(79, 0), R(146, 0);
    kx_DXFEndTable(f);
    table(f, "LTYPE", "5", 1);
    const char *lt[3][3] = {{"14", "ByBlock", ""}, {"15", "ByLayer", ""}, {"16", "Continuous", "Solid line"}};
    for (auto &l : lt) {
        record(f, "LTYPE", l[0], "5", "AcDbLinetypeTableRecord", l[1]);
        kx_DXFCodeStr(f, 3, l[2]);
        I(72, 65), I(73, 0), R(40, 0);
    }
    kx_DXFEndTable(f);
    // Layer "0" and every other layer an entity is on.
    std::vector<std::string> layers{"0"};
    for (const std::string &l : dxfState().layers)
        if (l != "0") layers.push_back(l);
    table(f, "LAYER", "2", int(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
        char handle[16];
        // Layer "0" has the fixed handle 10, and the others count up from firstHandle: if that is
        // 61, they get 3D, 3E and so on in hexadecimal. The header's handle seed relies on one
        // handle being used for each layer other than "0".
        std::snprintf(handle, sizeof handle, "%X", i == 0 ? 0x10u : unsigned(firstHandle) + unsigned(i - 1));
        record(f, "LAYER", handle, "2", "AcDbLayerTableRecord", layers[i].c_str());
        I(62, 7);
        kx_DXFCodeStr(f, 6, "Continuous");
        I(370, -3);
        kx_DXFCodeStr(f, 390, "F");
    }
    kx_DXFEndTable(f);
    table(f, "STYLE", "3", 1);
    record(f, "STYLE", "11", "3", "AcDbTextStyleTableRecord", "Standard");
    R(40, 0), R(41, 1), R(50, 0), I(71, 0), R(42, 2.5);
    kx_DXFCodeStr(f, 3, "txt");
    kx_DXFCodeStr(f, 4, "");
    kx_DXFEndTable(f);
    table(f, "VIEW", "6", 0);
    kx_DXFEndTable(f);
    table(f, "UCS", "7", 0);
    kx_DXFEndTable(f);
    table(f, "APPID", "9", 1);
    record(f, "APPID", "12", "9", "AcDbRegAppTableRecord", "ACAD");
    kx_DXFEndTable(f);
    table(f, "DIMSTYLE", "A", 2);
    kx_DXFCodeStr(f, 100, "AcDbDimStyleTable");
    I(71, 0);
    // A DIMSTYLE record carries its handle in group 105 instead of 5, so record() cannot be used
    // for it.
    auto dimHead = [&](const char *handle, const char *name) {
        kx_DXFCodeStr(f, 0, "DIMSTYLE");
        kx_DXFCodeStr(f, 105, handle);
        kx_DXFCodeStr(f, 330, "A");
        kx_DXFCodeStr(f, 100, "AcDbSymbolTableRecord");
        kx_DXFCodeStr(f, 100, "AcDbDimStyleTableRecord");
        kx_DXFCodeStr(f, 2, name);
        I(70, 0);
    };
    dimHead("27", "ISO-25");
    R(41, 2.5), R(42, 0.625), R(43, 3.75), R(44, 1.25), I(73, 0), I(74, 0), I(77, 1), I(78, 8);
    R(140, 2.5), R(141, 2.5), R(143, 0.03937007874016), R(147, 0.625), I(171, 3), I(172, 1);
    I(271, 2), I(272, 2), I(274, 3), I(278, 44), I(283, 0), I(284, 8);
    // Refers to the text style by the handle 11 that the STYLE record above was given; the two
    // must stay the same.
    kx_DXFCodeStr(f, 340, "11");
    dimHead("2B", "Standard");
    kx_DXFCodeStr(f, 340, "11");
    kx_DXFEndTable(f);
    table(f, "BLOCK_RECORD", "1", 2);
    // Each row holds the record's handle, the block's name and the handle that group 340 refers
    // to.
    const char *br[3][3] = {
        {"1F", "*Model_Space", "22"}, {"1B", "*Paper_Space", "1E"}, {"23", "*Paper_Space0", "26"}};
    for (auto &b : br) {
        record(f, "BLOCK_RECORD", b[0], "1", "AcDbBlockTableRecord", b[1], false);
        kx_DXFCodeStr(f, 340, b[2]);
    }
    kx_DXFEndTable(f);
}

// LINE and ARC entities of one drawing polyline after duplicate removal and
// arc fitting, on the layer named from the model and in its pen colour.
void writePolyArc(FILE *f, DrawingPolyline &pl, kx_MODEL model, double tol) {
    removeDuplicatePoints(pl.pts, tol);
    const auto rows = polyArcApprox(pl.pts, tol);
    // The first row is just the starting point, so a segment needs at least two rows.
    if (rows.size() < 2) return;
    char name[kx_LAYERNAME_SIZE + 1] = {0};
    // Without a model, with a layer outside 0 to 255 or with an unnamed layer, the layer number
    // serves as the name.
    if (model && pl.layer >= 0 && pl.layer <= 255) kx_GetLayerName(model, pl.layer, name);
    if (!name[0]) std::snprintf(name, sizeof name, "%d", pl.layer);
    kx_DXFSetLayer(name);
    kx_DXFSetColor(pl.colour);
    for (size_t r = 1; r < rows.size(); ++r) {
        const double px = rows[r - 1][0], py = rows[r - 1][1], qx = rows[r][0], qy = rows[r][1];
        // The third value of a row is the signed angle in radians swept from the previous point to
        // this one; positive is counterclockwise.
        const double a = rows[r][2];
        const double c = std::hypot(qx - px, qy - py);
        if (c == 0) continue;
        // Near 0 and near a full turn the tangent of half the angle goes to zero and the division
        // below would blow up, so such pieces are written as straight lines.
        if (std::fabs(a) < 1e-6 || std::fabs(std::fabs(a) - 2 * M_PI) < 1e-6) {
            dxfLine(f, float(px), float(py), 0.0f, float(qx), float(qy), 0.0f);
            continue;
        }
        // The centre lies on the perpendicular through the middle of the chord, at k chord lengths
        // from it. From (0, 0) to (2, 0) with a = pi/2, k is 0.5 and the centre (1, 1), with
        // radius 1.414 and end angles -135 and -45, which become 225 and 315.
        const double k = 1.0 / (2 * std::tan(a / 2));
        const double cx = (px + qx) / 2 - (qy - py) * k, cy = (py + qy) / 2 + (qx - px) * k;
        const double radius = std::hypot(px - cx, py - cy);
        double a0 = std::atan2(py - cy, px - cx) * 57.29577951308232;
        double a1 = std::atan2(qy - cy, qx - cx) * 57.29577951308232;
        if (a0 < 0) a0 += 360;
        if (a1 < 0) a1 += 360;
        // A DXF arc runs counterclockwise from its start to its end angle, so a clockwise piece is
        // written with its ends exchanged.
        if (a < 0) std::swap(a0, a1);
        dxfArc(f, float(cx), float(cy), 0.0f, float(radius), float(a0), float(a1));
    }
}

} // namespace

} // namespace kxi

using namespace kxi;

extern "C" {

// Writes one curve's entities without any file frame. Without a handle counter each call starts
// again at 50, so a caller that writes several curves and needs distinct handles must pass its
// own. Exceptions are stopped here because the function has C linkage.
void kx_DXFWriteCurve(FILE *f, kx_OBJ curve, const char *layer, int polylineFlag, int *handle) {
    int local = 50;
    if (!handle) handle = &local;
    DxfCall call(DxfCall::InHostFrame);
    try {
        if (curve) writeCurve(f, curve, layer ? layer : "", polylineFlag, handle);
    } catch (...) {
    }
}

int kx_WriteDXFofList(FILE *f, const SDAH *objects, int classMask, int layerOption, int meshFlag,
                      int symmetryFlag, int version, int polylineFlag) {
    // The first object must exist, as the model settings used for the whole file are taken from
    // its model.
    if (!objects || objects->count <= 0 || !objects->data[0]) return 0;
    DxfCall call;
    try {
        kx_OBJ first = objects->data[0];
        kx_MODEL model = kx_GetObjectModel(first);
        // The model's number of decimal places is held within 0 to 15.
        dxfState().places = model ? kx_GetModelPlaces(model) : 0;
        if (dxfState().places < 0) dxfState().places = 0;
        if (dxfState().places > 15) dxfState().places = 15;
        const int32_t *sym = model ? kx_GetModelSymmetry(model) : nullptr;
        for (int i = 0; i < 6; ++i)
            dxfState().symmetry[i] = sym ? sym[i] : 0;
        dxfState().symmetryOn = symmetryFlag != 0;
        // The version has to be set before the first entity, since the writers read it from the
        // shared state to decide on handles, subclass marks and splines.
        kx_SetDXFVersion(version);
        const bool v2 = version >= 2;

        // The entities go to memory first, so that the handle seed of the
        // header is known when the header is written.
        char *buf = nullptr;
        size_t bufSize = 0;
        FILE *mem = f ? open_memstream(&buf, &bufSize) : nullptr;
        if (f && !mem) return 0;
        // The highest fixed handle in standardTables is hexadecimal 32, which is 50, so the first
        // entity gets 51 and cannot clash with the table records.
        int handle = 50;
        for (int i = 0; i < objects->count; ++i) {
            kx_OBJ o = objects->data[i];
            if (!o) continue;
            char layer[32];
            layerText(o, layerOption, layer);
            const int cls = kx_GetObjectClass(o);
            // Class k is selected by bit k - 1 of the mask, and the miscellaneous class by the top
            // bit. A class outside 1 to 31 gets no bit and is not selected.
            const unsigned bit =
                cls == KX_CLASS_MISC ? (1u << 31) : (cls >= 1 && cls <= 31 ? 1u << (cls - 1) : 0u);
            if (!(unsigned(classMask) & bit)) {
                // A WireFrame is written whatever the mask.
                if (kx_GetObjectType(o) == KX_TYPE_WIREFRAME) writeWireFrame(mem, o, layer, &handle);
                continue;
            }
            if (cls == KX_CLASS_POINT)
                writePoint(mem, o, layer, &handle);
            else if (cls == KX_CLASS_CURVE)
                writeCurve(mem, o, layer, polylineFlag, &handle);
            else if (cls == KX_CLASS_SURFACE && kx_GetObjectType(o) == KX_TYPE_TRIMSURF)
                writeTrimmedSurface(mem, o, layer, &handle);
            else if (cls == KX_CLASS_SURFACE)
                writeSurface(mem, o, layer, meshFlag, polylineFlag, &handle);
            else if (cls == KX_CLASS_CONTOURS)
                writeContours(mem, o, layer, layerOption == 3, polylineFlag, &handle);
            else if (cls == KX_CLASS_SOLID)
                writeSolid(mem, o, layer, &handle);
            else if (cls == KX_CLASS_TRIMESH)
                writeTriMesh(mem, o, layer, &handle);
            else if (kx_GetObjectType(o) == KX_TYPE_WIREFRAME)
                writeWireFrame(mem, o, layer, &handle);
        }
        // The memory stream's buffer and size are final only after closing, so this must come
        // before they are read. The buffer then belongs to the caller and is freed once it has
        // been copied.
        if (mem) std::fclose(mem);
        std::string entities(buf ? buf : "", bufSize);
        std::free(buf);
        if (!f) return 0;

        char date[64], title[4096] = {0};
        dateText(date, sizeof date);
        if (model) kx_GetModelTitle(model, title);
        kx_DXFCodeStr(f, 999, ("DXF file created by Vesmar(TM)  " + std::string(date)).c_str());
        kx_DXFCodeStr(f, 999, ("Model file was: " + std::string(title) + ".VZ2").c_str());
        kx_DXFStartSection(f, "HEADER");
        kx_DXFCodeStr(f, 9, "$ACADVER");
        kx_DXFCodeStr(f, 1, version >= 3 ? "AC1015" : "AC1009");
        BBox box{};
        kx_BBoxOfObjects(objects, &box, nullptr);
        // The box is first taken from the tables as they are; if that gives nothing, they are
        // brought up to date and the box is built again.
        if (!box.valid) {
            for (int i = 0; i < objects->count; ++i)
                if (objects->data[i]) kx_ForceValidTable(objects->data[i]);
            kx_BBoxOfObjects(objects, &box, nullptr);
        }
        if (box.valid && symmetryFlag && model) kx_ApplySymmetryToBBox(model, &box);
        // R2000 layer records other than "0" take the handles after the
        // entities'.
        int layerRecords = 0;
        // Uses the same rule as the LAYER table in standardTables; if one changes, the other must
        // follow, or the seed would no longer lie above all layer handles.
        for (const std::string &l : dxfState().layers)
            if (l != "0" && version >= 3) ++layerRecords;
        if (v2) {
            kx_DXFCodeStr(f, 9, "$SPLINESEGS");
            kx_DXFCodeInt(f, 70, 16);
            kx_DXFCodeStr(f, 9, "$HANDSEED");
            // The seed is the next free handle. With a last entity handle of 120 and two layer
            // records, which take 121 and 122, it is 120 + 1 + 2 = 123.
            dxfCodeHandle(f, 5, handle + 1 + layerRecords);
        }
        kx_DXFCodeStr(f, 9, "$INSUNITS");
        kx_DXFCodeInt(f, 70, kx_DXFUnits(model));
        kx_DXFEndSection(f);
        if (v2) {
            kx_DXFStartSection(f, "CLASSES");
            kx_DXFEndSection(f);
        }
        kx_DXFStartSection(f, "TABLES");
        standardTables(f, box, handle + 1);
        kx_DXFEndSection(f);
        kx_DXFStartSection(f, "BLOCKS");
        dxfStandardBlocks(f);
        kx_DXFEndSection(f);
        kx_DXFStartSection(f, "ENTITIES");
        // Written by length and not as a string, so the section comes out exactly as it was
        // collected.
        std::fwrite(entities.data(), 1, entities.size(), f);
        kx_DXFEndSection(f);
        if (v2) {
            kx_DXFStartSection(f, "OBJECTS");
            dxfStandardObjects(f);
            kx_DXFEndSection(f);
        }
        kx_DXFCodeStr(f, 0, "EOF");
    } catch (...) {
    }
    return 0;
}

// Writes just the LINE and ARC entities; the caller provides the section around them and closes
// both streams.
int kx_WritePolyArcDXF(FILE *drawing, FILE *dxf, kx_MODEL model, double tolerance) {
    if (!drawing) return 1;
    DxfCall call(DxfCall::InHostFrame);
    try {
        std::rewind(drawing);
        std::vector<DrawingPolyline> lines;
        // When reading fails, the polylines collected up to then are still written, and the result
        // of 1 reports the failure.
        const bool read = readDrawingPolylines(drawing, lines);
        for (DrawingPolyline &pl : lines)
            writePolyArc(dxf, pl, model, tolerance);
        return read ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

} // extern "C"
