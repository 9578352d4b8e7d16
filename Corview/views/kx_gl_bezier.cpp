// Bezier drawing of curves, surface lines, edges and contours: cubic
// segments evaluated by OpenGL's one-dimensional evaluator, each with as
// many steps as its projected control polygon asks for; whole objects and
// single segments off the picture are skipped.
#include "views/drawn_forms.h"
#include "views/kx_gl_draw.h"
#include "views/kx_gl_images.h"

#include <kxkernel/array.h>
#include <kxkernel/contours.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/object.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/vecmath.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool Project(const double *p, const double *model, const double *proj, const int *viewport, double *w) {
    return gluProject(p[0], p[1], p[2], model, proj, viewport, &w[0], &w[1], &w[2]) == GL_TRUE;
}

// The segments of a Bezier array [0..3m][0..d] (column 0 the parameter),
// drawn once per image.
void DrawBezierArray(const s_Array *bez, const int32_t *sym, const double *model, const double *proj,
                     const int *viewport) {
    if (!bez || bez->nDim != 2) return;
    const int lo = kx_LBound(bez, 1), hi = kx_UBound(bez, 1);
    const int segments = (hi - lo) / 3;
    if (segments < 1) return;
    glEnable(GL_MAP1_VERTEX_3);
    kxgl::Images(sym, kx_gl_GetSymmetry()).forEach([&](auto tf) {
        glPassThrough(KX_GL_POLYLINE);
        for (int k = 0; k < segments; ++k) {
            double pts[12];
            for (int r = 0; r < 4; ++r) {
                const double p[3] = {kx::A2(bez, lo + 3 * k + r, 1), kx::A2(bez, lo + 3 * k + r, 2),
                                     kx::A2(bez, lo + 3 * k + r, 3)};
                tf(p, pts + 3 * r);
            }
            kx_gl_DrawBezierSegment(pts, model, proj, viewport);
        }
    });
}

bool ObjectBox(kx_OBJ object, double *box) {
    BBox b{};
    if (!kx_GetObjectBBox(object, &b) || !b.valid) return false;
    for (int k = 0; k < 3; ++k) {
        box[k] = b.min[k];
        box[3 + k] = b.max[k];
    }
    return true;
}

// The Bezier points of the line of constant u (dir 0) or v (dir 1) at the
// Hermite-table parameter nearest x, drawn.
void DrawHermiteLine(kx_OBJ surface, int dir, double x, const int32_t *sym, const double *model,
                     const double *proj, const int *viewport) {
    const s_Array *list = dir == 0 ? kx_GetSurfaceUList(surface) : kx_GetSurfaceVList(surface);
    if (!list || list->nDim < 1) return;
    int brk = 0;
    const int i = kx_FindParameter(list, x, &brk);
    const double t = kx::A1(list, kx_LBound(list, 1) + i);
    kx::ScopedArray bez;
    if (dir == 0)
        kx_GetBezierPtsForUConst(surface, t, &bez);
    else
        kx_GetBezierPtsForVConst(surface, t, &bez);
    if (bez.a.nDim == 2) DrawBezierArray(&bez.a, sym, model, proj, viewport);
}

} // namespace

int kx_gl_BezierSteps(const double *xy) {
    const double leg[3][2] = {
        {xy[2] - xy[0], xy[3] - xy[1]}, {xy[4] - xy[2], xy[5] - xy[3]}, {xy[6] - xy[4], xy[7] - xy[5]}};
    double L = 0;
    for (const auto &l : leg)
        L += std::hypot(l[0], l[1]);
    double a1 = 0, a2 = 0;
    kx_AngleVectorToVector2(leg[0], leg[1], &a1);
    kx_AngleVectorToVector2(leg[1], leg[2], &a2);
    const double A = std::fabs(a1) + std::fabs(a2);
    double D = 0, F = 1;
    if (A * 180.0 / M_PI < 15.0) {
        // Nearly straight: the larger distance of the inner points from the
        // chord decides.
        const double p0[3] = {xy[0], xy[1], 0}, p1[3] = {xy[2], xy[3], 0}, p2[3] = {xy[4], xy[5], 0},
                     p3[3] = {xy[6], xy[7], 0};
        double d1 = 0, d2 = 0;
        if (p0[0] == p3[0] && p0[1] == p3[1]) {
            d1 = std::hypot(p1[0] - p0[0], p1[1] - p0[1]);
            d2 = std::hypot(p2[0] - p0[0], p2[1] - p0[1]);
            d1 *= d1;
            d2 *= d2;
        } else {
            d1 = kx_DistPt2LineSqr1(p1, p0, p3);
            d2 = kx_DistPt2LineSqr1(p2, p0, p3);
        }
        const double m = std::max(d1, d2);
        D = m > 0 ? std::sqrt(m) : 0.0;
    } else {
        const double q = 0.26179938779914 / A;
        F = 1.0 / (2.0 * q);
        D = q * L * 0.1316524975874283;
    }
    // Compared before the cast: a count beyond every limit (or not a number
    // at all) never reaches the integer conversion.
    const double n = F * std::sqrt(4.0 * D) + 0.5;
    if (!(n >= 1.0)) return 1;
    return n < double(INT_MAX) ? static_cast<int>(n) : INT_MAX;
}

int kx_gl_BezierStepLimit(double width, double height) {
    // The segment's projection is a plane curve of degree at most 3 (a
    // rational cubic): a line meets it at most three times, so by the
    // Cauchy-Crofton formula its length inside a w x h rectangle is at most
    // 3 (w + h). More steps than that many pixels show nothing more.
    const double w = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    const double h = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    return std::max(1, static_cast<int>(std::ceil(3.0 * (w + h))));
}

int kx_gl_BezierSegmentSteps(const double *points, const double *model, const double *proj,
                             const int *viewport) {
    // Clip coordinates first: a control point on or behind the eye plane of
    // a perspective picture has no window position (its division by w gives
    // coordinates of any size, of either sign), so neither the culling by
    // the window box nor the step rule may read it.
    double clip[4][4];
    bool front = true;
    for (int r = 0; r < 4; ++r) {
        const double *p = points + 3 * r;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return 0;
        double eye[4];
        for (int i = 0; i < 4; ++i)
            eye[i] = model[i] * p[0] + model[4 + i] * p[1] + model[8 + i] * p[2] + model[12 + i];
        for (int i = 0; i < 4; ++i)
            clip[r][i] = proj[i] * eye[0] + proj[4 + i] * eye[1] + proj[8 + i] * eye[2] + proj[12 + i] * eye[3];
        if (!(clip[r][3] > 0)) front = false;
    }
    if (!front) {
        // The segment is its control polygon's Bezier curve in clip
        // coordinates too (they are linear in the point): it is off the
        // picture when all four control points lie beyond one clip plane.
        auto beyond = [&](auto outside) {
            for (int r = 0; r < 4; ++r)
                if (!outside(clip[r])) return false;
            return true;
        };
        if (beyond([](const double *c) { return c[0] < -c[3]; }) ||
            beyond([](const double *c) { return c[0] > c[3]; }) ||
            beyond([](const double *c) { return c[1] < -c[3]; }) ||
            beyond([](const double *c) { return c[1] > c[3]; }) ||
            beyond([](const double *c) { return c[2] < -c[3]; }))
            return 0;
        // What shows of it lies in the picture.
        return kx_gl_BezierStepLimit(viewport[2], viewport[3]);
    }
    double xy[8];
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int r = 0; r < 4; ++r) {
        double w[3];
        if (!Project(points + 3 * r, model, proj, viewport, w)) return 0;
        xy[2 * r] = w[0];
        xy[2 * r + 1] = w[1];
        minX = std::min(minX, w[0]);
        maxX = std::max(maxX, w[0]);
        minY = std::min(minY, w[1]);
        maxY = std::max(maxY, w[1]);
    }
    if (maxX < viewport[0] || minX > viewport[2] || maxY < viewport[1] || minY > viewport[3]) return 0;
    // In front of the eye the segment lies in the box of its projected
    // control points; what shows of it lies where that box meets the
    // picture, and it needs no more steps than pixels there (the step rule
    // reads the whole control polygon, which a segment reaching far past
    // the picture makes as long as it likes).
    const double w = std::min(maxX, double(viewport[0]) + viewport[2]) - std::max(minX, double(viewport[0]));
    const double h = std::min(maxY, double(viewport[1]) + viewport[3]) - std::max(minY, double(viewport[1]));
    return std::min(kx_gl_BezierSteps(xy), kx_gl_BezierStepLimit(w, h));
}

void kx_gl_DrawBezierChords(const double *points, int n, int first, int last) {
    glMap1d(GL_MAP1_VERTEX_3, 0.0, 1.0, 3, 4, points);
    glBegin(GL_LINE_STRIP);
    for (int i = first; i <= last; ++i)
        glEvalCoord1d(double(i) / n);
    glEnd();
}

int kx_gl_DrawBezierSegment(const double *points, const double *model, const double *proj,
                            const int *viewport) {
    const int n = kx_gl_BezierSegmentSteps(points, model, proj, viewport);
    if (!n) return 0;
    if (DrawnForm *form = kx_gl_GetRecorder()) {
        // The points the evaluator gives: its control points and parameter
        // in single precision, Bernstein form by Horner's scheme in the
        // evaluator's order of operations.
        float cp[12];
        for (int k = 0; k < 12; ++k)
            cp[k] = float(points[k]);
        static const float inv[4] = {0.0f, 1.0f, 1.0f / 2.0f, 1.0f / 3.0f};
        form->Begin(DrawnForm::kStrip);
        for (int i = 0; i <= n; ++i) {
            const float t = float(double(i) / n);
            const float s = 1.0f - t;
            float bincoeff = 3.0f;
            float out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = s * cp[k] + bincoeff * t * cp[3 + k];
            float powert = t * t;
            for (int j = 2; j < 4; ++j, powert *= t) {
                bincoeff *= float(4 - j);
                bincoeff *= inv[j];
                for (int k = 0; k < 3; ++k)
                    out[k] = s * out[k] + bincoeff * powert * cp[3 * j + k];
            }
            const double q[3] = {out[0], out[1], out[2]};
            form->Vertex(q);
        }
        form->End();
        return n;
    }
    kx_gl_DrawBezierChords(points, n, 0, n);
    return n;
}

int kx_gl_IsBoxVisible(const double *box, const double *model, const double *proj, const int *viewport) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]};
        double w[3];
        if (!Project(p, model, proj, viewport, w)) return 1;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], w[k]);
            hi[k] = std::max(hi[k], w[k]);
        }
    }
    const int cx = (viewport[0] + viewport[2]) / 2, cy = (viewport[1] + viewport[3]) / 2;
    if (lo[2] > 1) return 0;
    if (hi[2] > 1) return 1;
    if (hi[2] == 1 && cx >= lo[0] && cx <= hi[0] && cy >= lo[1] && cy <= hi[1]) return 1;
    return hi[0] >= viewport[0] && lo[0] <= viewport[2] && hi[1] >= viewport[1] && lo[1] <= viewport[3];
}

int kx_gl_IsSymmetricBoxVisible(const double *box, const int32_t *sym, const double *model,
                                const double *proj, const int *viewport) {
    const kxgl::Images im(sym, kx_gl_GetSymmetry());
    if (im.Count() == 1) return kx_gl_IsBoxVisible(box, model, proj, viewport);
    double all[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]};
        im.forEach([&](auto tf) {
            double q[3];
            tf(p, q);
            for (int k = 0; k < 3; ++k) {
                all[k] = std::min(all[k], q[k]);
                all[3 + k] = std::max(all[3 + k], q[k]);
            }
        });
    }
    return kx_gl_IsBoxVisible(all, model, proj, viewport);
}

void kx_gl_DrawHermiteSpline(const s_Array *list, const s_Array *table, int bezier, const int32_t *sym,
                             const double *model, const double *proj, const int *viewport) {
    if (!list || !table || table->nDim != 3) return;
    if (bezier) {
        kx::ScopedArray bez;
        kx_CurvePtsToBezierPts(list, table, &bez);
        DrawBezierArray(&bez.a, sym, model, proj, viewport);
        return;
    }
    const int lo = kx_LBound(table, 1), hi = kx_UBound(table, 1);
    kxgl::Images(sym, kx_gl_GetSymmetry()).forEach([&](auto tf) {
        if (DrawnForm *form = kx_gl_GetRecorder()) {
            form->Begin(DrawnForm::kStrip);
            for (int i = lo; i <= hi; ++i) {
                const double p[3] = {kx::A3(table, i, 0, 1), kx::A3(table, i, 0, 2), kx::A3(table, i, 0, 3)};
                double q[3];
                tf(p, q);
                form->Vertex(q);
            }
            form->End();
            return;
        }
        glPassThrough(KX_GL_POLYLINE);
        glBegin(GL_LINE_STRIP);
        for (int i = lo; i <= hi; ++i) {
            const double p[3] = {kx::A3(table, i, 0, 1), kx::A3(table, i, 0, 2), kx::A3(table, i, 0, 3)};
            double q[3];
            tf(p, q);
            glVertex3dv(q);
        }
        glEnd();
    });
}

void kx_gl_DrawSurfaceEdgeBezier(kx_OBJ surface, int edge, int, int bezier, const int32_t *sym,
                                 const double *model, const double *proj, const int *viewport) {
    kx::ScopedArray params, table;
    if (kx_SurfaceEdgeHermiteSpline(surface, edge, &params, &table) < 1) return;
    kx_gl_DrawHermiteSpline(&params.a, &table.a, bezier, sym, model, proj, viewport);
}

void kx_gl_DrawCurveBezier(kx_OBJ object, const int32_t *sym, const double *model, const double *proj,
                           const int *viewport) {
    if (!kx_ForceValidTable(object)) return;
    double box[6];
    if (!ObjectBox(object, box) || !kx_gl_IsSymmetricBoxVisible(box, sym, model, proj, viewport)) return;
    if (kx_GetObjectType(object) == KX_TYPE_EDGESNAKE) {
        int32_t edge = 0;
        kx_OBJ host = kx_GetObjectHost1(object, 2);
        if (host && kx_GetObjectInt(object, 2, &edge) == 0 && edge != 0)
            kx_gl_DrawSurfaceEdgeBezier(host, edge, 0, 1, sym, model, proj, viewport);
        return;
    }
    // Points the memory kept for evaluation tables has no room for: the
    // curve is drawn through its table.
    const s_Array *bez = kx_GetCvSnBezierPoints(object, 0);
    if (bez) DrawBezierArray(bez, sym, model, proj, viewport);
    else kx_gl_DrawCurve(object, 0, 1, sym);
}

void kx_gl_DrawSurfaceBezier(kx_OBJ object, int flags, const int32_t *sym, const double *model,
                             const double *proj, const int *viewport) {
    if (flags < 0 || !kx_ForceValidTable(object)) return;
    double box[6];
    if (!ObjectBox(object, box) || !kx_gl_IsSymmetricBoxVisible(box, sym, model, proj, viewport)) return;
    if (!kx_GetSurfaceHermiteTable(object)) return;
    int du = 1, su = 1, dv = 1, sv = 1, fifth = 0;
    if (!kx_SurfDivn(object, 1, &du, &su, &dv, &sv, &fifth)) return;
    const int nu = std::max(1, du * su), nv = std::max(1, dv * sv);
    su = std::max(1, su);
    sv = std::max(1, sv);
    GLfloat width = 1;
    glGetFloatv(GL_LINE_WIDTH, &width);
    for (int dir = 0; dir < 2; ++dir) {
        if (!(flags & (dir == 0 ? 1 : 2))) continue;
        const int n = dir == 0 ? nu : nv, step = dir == 0 ? su : sv;
        const int first = dir == 0 ? 4 : 1, last = dir == 0 ? 2 : 3;
        for (int k = 0; k <= n; k += step) {
            if (k == 0)
                kx_gl_DrawSurfaceEdgeBezier(object, first, 0, 1, sym, model, proj, viewport);
            else if (k == n)
                kx_gl_DrawSurfaceEdgeBezier(object, last, 0, 1, sym, model, proj, viewport);
            else
                DrawHermiteLine(object, dir, double(k) / n, sym, model, proj, viewport);
        }
        // Break lines of level up to 1, one unit wider.
        const int breaks = kx_NumSurfBreaks(object, dir == 0 ? 1 : 2, 1);
        if (breaks > 0) {
            // A recorded form keeps the width with its runs.
            DrawnForm *form = kx_gl_GetRecorder();
            glLineWidth(width + 1);
            if (form) form->SetWiden(1);
            for (int i = 1; i <= breaks; ++i)
                if (const s_BreakLine *b = kx_GetSurfBreak(object, dir == 0 ? 1 : 2, 1, i))
                    DrawHermiteLine(object, dir, b->t, sym, model, proj, viewport);
            if (form) form->SetWiden(0);
            glLineWidth(width);
        }
    }
    if (flags & 8) {
        if (!(flags & 1)) {
            kx_gl_DrawSurfaceEdgeBezier(object, 4, 0, 1, sym, model, proj, viewport);
            kx_gl_DrawSurfaceEdgeBezier(object, 2, 0, 1, sym, model, proj, viewport);
        }
        if (!(flags & 2)) {
            kx_gl_DrawSurfaceEdgeBezier(object, 1, 0, 1, sym, model, proj, viewport);
            kx_gl_DrawSurfaceEdgeBezier(object, 3, 0, 1, sym, model, proj, viewport);
        }
    }
}

void kx_gl_DrawContoursBezier(kx_OBJ object, const int32_t *sym, const double *model, const double *proj,
                              const int *viewport) {
    if (!kx_ForceValidTable(object)) return;
    double box[6];
    if (!ObjectBox(object, box) || !kx_gl_IsSymmetricBoxVisible(box, sym, model, proj, viewport)) return;
    const int nodes = kx_GetTableChainNumNodes(object);
    for (int n = 0; n < nodes; ++n) {
        const TableChain *node = kx_GetObjectTableChainNode(object, n);
        if (!node) continue;
        for (int l = 0; l < node->lines; ++l) {
            kx::ScopedArray bez;
            if (kx_GetBezierPtsForContour(object, n, l, &bez))
                DrawBezierArray(&bez.a, sym, model, proj, viewport);
        }
    }
}
