// Orientation marks over the wireframe picture: the start and the running
// direction of a curve, the u and v directions and the normal of a
// surface, the u, v and w directions of a solid, the normals of the faces
// of a composite and of a triangle mesh. They are overlays in window
// coordinates; drawing them again in the background colour erases them.
#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/curve_samples.h"
#include "views/drawn_forms.h"
#include "views/view_host.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/brep.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/trimmed.h>

#include <GL/glu.h>
#include <cmath>

namespace {

// Borrows the two column-major matrices and the viewport by pointer, so they must outlive it. A
// point outside the depth range fails, and its mark is left out by the callers.
struct Projector {
    const double *model, *proj;
    const int *viewport;
    // Window coordinates of a point, true when its depth lies in [0, 1].
    bool operator()(const double *p, double *w) const {
        if (gluProject(p[0], p[1], p[2], model, proj, viewport, &w[0], &w[1], &w[2]) != GL_TRUE) return false;
        return w[2] >= 0.0 && w[2] <= 1.0;
    }
};

int Round(double v) { return static_cast<int>(v + 0.5); }

// Gives the array one dimension with indexes 0 to n-1 and copies the values in; {0, 0.6, 0.61}
// gets indexes 0 to 2. The old contents are replaced.
void FillList(s_Array *a, std::initializer_list<double> values) {
    kx_Redim(a, 1, 0, int(values.size()) - 1);
    int i = 0;
    for (double v : values)
        kx::A1(a, i++) = v;
}

// A curve's marks: a circle at its start (p, model coordinates) and an
// arrowhead pointing on from the next point to the last.
void CurveMarks(CWireView *view, const double *p, const Projector &project, int colour, int width) {
    double w[3][3];
    bool ok[3];
    for (int i = 0; i < 3; ++i)
        ok[i] = project(p + 3 * i, w[i]);
    // The circle needs the first point and the arrowhead the other two, so a curve that is partly
    // outside the depth range still shows the mark that can be placed.
    if (ok[0]) view->AddPostCircle(w[0][0], w[0][1], 6, colour, width);
    if (ok[1] && ok[2]) view->AddPostArrowHead(w[1][0], w[1][1], w[2][0], w[2][1], colour, width);
}

} // namespace

// Decides by type class, so every type of a class answers alike. The classes here must match the
// cases of DrawSelectedOrientationMarks, which asserts on this answer before it draws.
bool CWireView::HasOrientationMarks(kx_OBJ object) {
    switch (kx_GetTypeClass(kx_GetObjectType(object))) {
    case KX_CLASS_CURVE:
    case KX_CLASS_SURFACE:
    case KX_CLASS_SOLID:
    case KX_CLASS_COMPOSITE:
    case KX_CLASS_TRIMESH:
        return true;
    default:
        return false;
    }
}

// The tip lies at (x1, y1); the second point gives the direction alone, so the head keeps its size
// of 10 pixels. The barbs lie 2.8 radians, about 160 degrees, off that direction. A tip at (100,
// 100) pointing along +x gets its barbs at (91, 97) and (91, 103).
void CWireView::AddPostArrowHead(double x1, double y1, double x2, double y2, int colour, int width) {
    const double dx = x2 - x1, dy = y2 - y1;
    // Two points that coincide give no direction, so nothing is drawn. Written as a negated
    // comparison, the test also turns away NaN coordinates.
    if (!(std::hypot(dx, dy) > 1e-6)) return;
    const double a = std::atan2(dy, dx);
    const int bx1 = Round(x1 + 10 * std::cos(a - 2.8)), by1 = Round(y1 + 10 * std::sin(a - 2.8));
    const int bx2 = Round(x1 + 10 * std::cos(a + 2.8)), by2 = Round(y1 + 10 * std::sin(a + 2.8));
    const int tx = Round(x1), ty = Round(y1);
    AddPostLine(bx1, by1, tx, ty, colour, width);
    AddPostLine(tx, ty, bx2, by2, colour, width);
}

void CWireView::DrawSelectedOrientationMarks(kx_OBJ o, int colour) {
    if (!HasOrientationMarks(o)) {
        // Only objects with marks come here; anything else is reported and
        // left alone.
        kx_Assert("HasOrientationMarks( o)", "Wireview", __LINE__);
        return;
    }
    // A hidden object, one on a disabled layer or one whose table cannot be made valid gets no
    // marks.
    if (kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o) || !kx_ForceValidTable(o)) return;
    const ProgramSettings *s = ViewHost::Current() ? &ViewHost::Current()->Settings() : nullptr;
    const int width = (s && s->boldHighlight && IsHighlighted(o) && GetDocument()) ? 2 : 0;
    const double *mv = m_modelView.data(), *pj = m_projection.data();
    const int *vp = m_viewport.data();
    const Projector project{mv, pj, vp};
    const int type = kx_GetObjectType(o);
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_CURVE: {
        // The start and the arrow's two points, evaluated once for the
        // curve's state (a large selection shows many).
        DrawnForm *form = CurrentDrawnForm(o);
        // Nine numbers are three points of three coordinates. Any other size means that the marks
        // have not been evaluated for this form yet.
        if (!form || form->marks.size() != 9) {
            kx::ScopedArray t, out;
            // Parameter 0 is the start for the circle. The arrow's tip sits at 0.6, and the close
            // point 0.61 gives the running direction there.
            FillList(&t, {0, 0.6, 0.61});
            if (!kxview::CurveSamples(o, &t, 0, &out)) return;
            // The points are kept in model coordinates, so a camera move needs just a new
            // projection and no new evaluation of the curve.
            std::vector<double> marks(9);
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    marks[size_t(3 * i + k)] = kx::A3(&out, i, 0, k + 1);
            // Without a form there is nowhere to keep the points, so they are drawn from the local
            // copy and evaluated again next time.
            if (!form) {
                CurveMarks(this, marks.data(), project, colour, width);
                break;
            }
            form->marks = std::move(marks);
        }
        CurveMarks(this, form->marks.data(), project, colour, width);
        break;
    }
    case KX_CLASS_SURFACE: {
        bool marks = true;
        if (type == KX_TYPE_TRIMSURF) {
            // The u and v marks only while the base surface is shown.
            kx_OBJ base = kx_GetTrimSurfBaseSurf(o);
            marks = base && IsShownInView(base);
        }
        if (marks) {
            kx::ScopedArray s4, zero, out;
            // Along each direction, 0 is the corner for the circle, 0.5 the place of the letter,
            // and 0.6 with 0.61 the arrowhead and its direction.
            FillList(&s4, {0, 0.5, 0.6, 0.61});
            FillList(&zero, {0});
            // The first pass runs along u at v = 0, the second along v at u = 0.
            for (int dir = 0; dir < 2; ++dir) {
                // The passes give results of different shape, 4 by 1 and then 1 by 4, so the array
                // is emptied before it is used again.
                kx_Redim(&out, 0);
                const bool ok =
                    dir == 0 ? kx_Surface(o, &s4, &zero, 0, &out) : kx_Surface(o, &zero, &s4, 0, &out);
                // A direction that cannot be evaluated is skipped; the other one and the normal
                // are still drawn.
                if (!ok) continue;
                double w[4][3];
                bool in[4];
                for (int i = 0; i < 4; ++i) {
                    double p[3];
                    for (int k = 0; k < 3; ++k)
                        p[k] = dir == 0 ? kx::A3(&out, i, 0, k + 1) : kx::A3(&out, 0, i, k + 1);
                    in[i] = project(p, w[i]);
                }
                // Both directions start at the same corner, so the first pass alone draws the
                // circle.
                if (dir == 0 && in[0]) AddPostCircle(w[0][0], w[0][1], 6, colour, width);
                if (in[1])
                    AddPostText(int(w[1][0]), int(w[1][1]), QString::fromLatin1(dir == 0 ? "u" : "v"),
                                colour);
                if (in[2] && in[3]) AddPostArrowHead(w[2][0], w[2][1], w[3][0], w[3][1], colour, width);
            }
        }
        // The normal stands outside the test above: a trimmed surface shows it even while its base
        // surface is hidden.
        DrawSurfaceOrientationMark(o, colour, width, 0, mv, pj, vp);
        break;
    }
    case KX_CLASS_SOLID: {
        kx::ScopedArray s4, zero, out;
        FillList(&s4, {0, 0.5, 0.6, 0.61});
        FillList(&zero, {0});
        static const char *letters[] = {"u", "v", "w"};
        for (int dir = 0; dir < 3; ++dir) {
            kx_Redim(&out, 0);
            // Three parameter dimensions and the coordinates 1 to 3. The direction being drawn
            // gets indexes 0 to 3 and the other two the single index 0; for v that is 1 by 4 by 1
            // by 3.
            kx_Redim(&out, 4, 0, dir == 0 ? 3 : 0, 0, dir == 1 ? 3 : 0, 0, dir == 2 ? 3 : 0, 1, 3);
            const s_Array *l[3] = {dir == 0 ? &s4.a : &zero.a, dir == 1 ? &s4.a : &zero.a,
                                   dir == 2 ? &s4.a : &zero.a};
            if (!kx_Solid(o, l[0], l[1], l[2], &out)) continue;
            double w[4][3];
            bool in[4];
            for (int i = 0; i < 4; ++i) {
                // The sample number goes into the index of the running direction, while the other
                // two stay at 0.
                const int a = dir == 0 ? i : 0, b = dir == 1 ? i : 0, c = dir == 2 ? i : 0;
                double p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = kx::A4(&out, a, b, c, k + 1);
                in[i] = project(p, w[i]);
            }
            if (dir == 0 && in[0]) AddPostCircle(w[0][0], w[0][1], 6, colour, width);
            if (in[1]) AddPostText(int(w[1][0]), int(w[1][1]), QString::fromLatin1(letters[dir]), colour);
            if (in[2] && in[3]) AddPostArrowHead(w[2][0], w[2][1], w[3][0], w[3][1], colour, width);
        }
        break;
    }
    case KX_CLASS_COMPOSITE:
        DrawCompositeOrientationMarks(o, colour, width, mv, pj, vp);
        break;
    case KX_CLASS_TRIMESH:
        DrawTriMeshOrientationMarkDefault(o, colour, width, mv, pj, vp);
        break;
    default:
        break;
    }
}

namespace {
// The arrow from P along n, a third of the object's size long (the other
// way when flipped).
void NormalArrow(CWireView *view, kx_OBJ object, const double *P, const double *n, int colour, int width,
                 int flip, const Projector &project) {
    double L = kx_GetObjectSize(object) * 0.333;
    if (flip) L = -L;
    const double T[3] = {P[0] + L * n[0], P[1] + L * n[1], P[2] + L * n[2]};
    double w0[3], w1[3];
    // Both ends must project, or neither the shaft nor the head is drawn.
    if (!project(P, w0) || !project(T, w1)) return;
    view->AddPostLine(Round(w0[0]), Round(w0[1]), Round(w1[0]), Round(w1[1]), colour, width);
    // The second point continues the shaft by its own length, which puts the tip at the shaft's
    // end, pointing outward. A shaft from (100, 100) to (140, 100) passes (180, 100). A normal
    // seen end-on has no length in the window, and AddPostArrowHead then draws no head.
    view->AddPostArrowHead(w1[0], w1[1], 2 * w1[0] - w0[0], 2 * w1[1] - w0[1], colour, width);
}
} // namespace

// Evaluates the point and normal at the parameter middle (0.5, 0.5); a non-zero return from the
// kernel means no arrow.
void CWireView::DrawSurfaceOrientationMark(kx_OBJ surface, int colour, int width, int flip,
                                           const double *model, const double *proj, const int *viewport) {
    const double uv[2] = {0.5, 0.5};
    double P[3], n[3];
    if (kx_SurfaceNormal(surface, uv, P, n) != 0) return;
    NormalArrow(this, surface, P, n, colour, width, flip, Projector{model, proj, viewport});
}

// One arrow stands for the whole mesh: it starts at the centroid of triangle 1 and follows that
// triangle's normal. A mesh without data, or whose triangle gives no normal, gets none.
void CWireView::DrawTriMeshOrientationMark(kx_OBJ mesh, int colour, int width, int flip, const double *model,
                                           const double *proj, const int *viewport) {
    if (!kx_GetTriMeshData(mesh)) return;
    double area = 0, c[3], n[3];
    if (!kx_TriMeshTriAreaCentroidNormal(mesh, 1, &area, c, n)) return;
    NormalArrow(this, mesh, c, n, colour, width, flip, Projector{model, proj, viewport});
}

void CWireView::DrawTriMeshOrientationMarkDefault(kx_OBJ mesh, int colour, int width, const double *model,
                                                  const double *proj, const int *viewport) {
    DrawTriMeshOrientationMark(mesh, colour, width, 0, model, proj, viewport);
}

void CWireView::DrawFaceListOrientationMarks(const BRep *faces, int colour, int width, int flip,
                                             const double *model, const double *proj, const int *viewport) {
    if (!faces) return;
    for (const BRepFace *f = faces->firstFace; f; f = f->next) {
        if (!f->surface) continue;
        // Starts at 0, which counts as not reversed.
        int32_t orient = 0;
        kx_GetObjectOrient(f->surface, &orient);
        // The surface normal already carries the surface's own orientation:
        // a face's arrow follows r_u x r_v, reversed by its reversed bit.
        const int faceFlip = ((orient > 0) ? 1 : 0) ^ (f->properties & 1) ^ (flip ? 1 : 0);
        // An odd number of reversals turns the arrow round and an even number cancels. A reversed
        // surface in a reversed face with flip 0 gives 1 ^ 1 ^ 0 = 0, so the arrow is not turned.
        DrawSurfaceOrientationMark(f->surface, colour, width, faceFlip, model, proj, viewport);
    }
}

// Evaluates the composite to its faces and gives each face its own arrow. The orientation of the
// whole is passed down as one more reversal. A failed evaluation draws nothing.
void CWireView::DrawCompositeOrientationMarks(kx_OBJ o, int colour, int width, const double *model,
                                              const double *proj, const int *viewport) {
    int32_t orient = 0;
    kx_GetObjectOrient(o, &orient);
    const int r = orient != 0 ? 1 : 0;
    const int type = kx_GetObjectType(o);
    if (type == KX_TYPE_COMPSURF) {
        BRep *b = nullptr;
        if (kx_EvalCompSurf(o, &b) && b)
            DrawFaceListOrientationMarks(b, colour, width, r, model, proj, viewport);
    } else if (type == KX_TYPE_BREPSOLID) {
        BRepSolid *s = nullptr;
        if (!kx_EvalBRepSolid(o, &s) || !s) return;
        DrawFaceListOrientationMarks(&s->outer, colour, width, r, model, proj, viewport);
        // Each void has its own face list and takes the same reversal as the outer shell.
        for (int i = 0; i < s->nVoids; ++i)
            DrawFaceListOrientationMarks(&s->voids[i], colour, width, r, model, proj, viewport);
    }
}
