// Picking and selection in the wireframe view: the screen forms of the
// objects (what each drew, captured in GL feedback mode and kept until the
// camera, the view or an object changes) that answer clicks and windows by
// geometry; the selection pass in GL selection mode that answers while the
// forms are not ready (names are places in an id table, so 64-bit handles
// never pass through 32-bit names); resolution of the hits through the
// document's filters and the ranks, clicks, window and two-click box
// selection, and the rubber band drawn over the stored picture.
#include "commands/command_table.h"
#include "dialogs/select_object_dlg.h"
#include "document/object_edit.h"
#include "document/pick_candidates.h"
#include "document/program_settings.h"
#include "document/selection_set.h"
#include "views/kx_gl_draw.h"
#include "views/kx_gl_images.h"
#include "views/profile_bar.h"
#include "views/screen_forms.h"
#include "views/view_host.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/bbox.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/minimise.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <QPointer>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {
const ProgramSettings *Settings() {
    ViewHost *app = ViewHost::Current();
    return app ? &app->Settings() : nullptr;
}

int ObjectCount(kx_MODEL model) {
    int n = 0;
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}
} // namespace

double CWireView::PixelScale() const { return devicePixelRatioF(); }

double CWireView::WindowY(double clientY) const { return m_viewport[3] - clientY * PixelScale(); }

ScreenMatrices CWireView::Matrices() const {
    ScreenMatrices m;
    m.modelView = m_modelView;
    m.projection = m_projection;
    m.viewport = m_viewport;
    return m;
}

// The screen forms of the valid objects of the model, in model order, with
// the state of the view they were captured in.
struct PickFormsCache {
    ScreenForms forms;
    std::vector<kx_OBJ> objects;
    std::unordered_map<kx_OBJ, int> index;
    std::array<double, 16> modelView{}, projection{};
    std::array<int, 4> viewport{};
    int symmetry = 0;
    kx_MODEL model = nullptr;
    // Objects captured so far; whole when valid.
    size_t next = 0;
    bool building = false, valid = false;
    QTimer idle;
};

namespace {
// The forms are captured in a window three times the view's size about its
// centre, so that the bands around a window selection that reach past the
// view's edges still see what lies there.
constexpr double kFormSpan = 3.0;
// Idle capture: after this pause since the last change (a drag's steps
// come faster and put it off), so many objects at a time.
constexpr int kIdleDelayMs = 250;
constexpr size_t kIdleChunk = 1000;
} // namespace

void CWireView::ForgetPickForms() {
    if (!m_pickForms) {
        m_pickForms = std::make_shared<PickFormsCache>();
        m_pickForms->idle.setSingleShot(true);
        connect(&m_pickForms->idle, &QTimer::timeout, this, [this] {
            if (m_dragging || m_ssDrag || m_nudgeObject || m_windowSelecting) {
                m_pickForms->idle.start(kIdleDelayMs);
                return;
            }
            // Again at once while a capture is part done.
            if (isVisible() && !CapturePickForms(kIdleChunk) && m_pickForms->building) m_pickForms->idle.start(0);
        });
    }
    m_pickForms->valid = m_pickForms->building = false;
    m_pickForms->idle.start(kIdleDelayMs);
}

void CWireView::RedrawForSelection() {
    const bool valid = m_pickForms && m_pickForms->valid, building = m_pickForms && m_pickForms->building;
    RedrawNow();
    if (!m_pickForms) return;
    m_pickForms->valid = valid;
    m_pickForms->building = building;
    if (valid) m_pickForms->idle.stop();
}

bool CWireView::PickFormsBox(const HandleList &objects, double *box) {
    if (!PickFormsReady()) return false;
    const PickFormsCache &c = *m_pickForms;
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    for (kx_OBJ o : objects) {
        const auto it = c.index.find(o);
        ScreenForms::Rect r{};
        if (it == c.index.end() || !c.forms.Box(it->second, r)) continue;
        box[0] = std::min(box[0], r.x0);
        box[1] = std::min(box[1], r.y0);
        box[2] = std::max(box[2], r.x1);
        box[3] = std::max(box[3], r.y1);
    }
    return true;
}

bool CWireView::PickFormsObjectsIn(const double *box, std::vector<kx_OBJ> &objects) {
    objects.clear();
    if (!PickFormsReady()) return false;
    const PickFormsCache &c = *m_pickForms;
    std::vector<int> found;
    c.forms.Query({box[0], box[1], box[2], box[3]}, found);
    objects.reserve(found.size());
    for (int i : found)
        objects.push_back(c.objects[size_t(i)]);
    return true;
}

bool CWireView::PickFormsReady() {
    CVzfDoc *doc = GetDocument();
    if (!m_pickFromForms || !m_pickForms || !m_pickForms->valid || !doc) return false;
    ComputeMatrices();
    const PickFormsCache &c = *m_pickForms;
    return c.modelView == m_modelView && c.projection == m_projection && c.viewport == m_viewport &&
           c.symmetry == m_symmetryImages && c.model == doc->Model();
}

bool CWireView::CapturePickForms(size_t limit) {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return false;
    if (!m_pickForms) ForgetPickForms();
    ComputeMatrices();
    PickFormsCache &c = *m_pickForms;
    const bool same = c.modelView == m_modelView && c.projection == m_projection && c.viewport == m_viewport &&
                      c.symmetry == m_symmetryImages && c.model == doc->Model();
    if (c.valid && same) return true;
    if (!c.building || !same) {
        c.valid = false;
        c.building = true;
        c.next = 0;
        c.forms.Clear();
        c.objects.clear();
        c.index.clear();
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectValid(o)) c.objects.push_back(o);
        c.index.reserve(c.objects.size());
        for (size_t i = 0; i < c.objects.size(); ++i)
            c.index.emplace(c.objects[i], int(i));
        c.modelView = m_modelView;
        c.projection = m_projection;
        c.viewport = m_viewport;
        c.symmetry = m_symmetryImages;
        c.model = doc->Model();
    }
    if (!MakeCurrent()) {
        c.building = false;
        return false;
    }
    const size_t first = c.next, last = first + std::min(limit, c.objects.size() - first);
    const int vw = m_viewport[2], vh = m_viewport[3];
    const double cx = m_viewport[0] + 0.5 * vw, cy = m_viewport[1] + 0.5 * vh;
    std::vector<GLfloat> buffer(size_t(1) << 18);
    GLint count = -1;
    const bool culls = m_pickCulls;
    for (int attempt = 0; attempt < 6 && count < 0; ++attempt) {
        if (attempt) buffer.resize(buffer.size() * 4); // at most 2^28 values
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glViewport(0, 0, vw, vh);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        GLint vp[4] = {m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]};
        gluPickMatrix(cx, cy, kFormSpan * vw, kFormSpan * vh, vp);
        glMultMatrixd(m_projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m_modelView.data());
        // Drawn as the selection pass draws them: in full, without the
        // highlight, each object announced by its place in the list as a
        // negative pass-through value (the drawing's own markers are
        // positive).
        m_pickIds.clear();
        m_selecting = 1;
        m_pickCulls = false;
        for (size_t i = first; i < last; ++i) {
            glPassThrough(-1.0f - GLfloat(i));
            DrawObject(c.objects[i]);
        }
        m_pickCulls = culls;
        m_selecting = 0;
        m_pickIds.clear();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        count = glRenderMode(GL_RENDER);
    }
    DoneCurrent();
    if (count < 0) {
        c.building = false;
        return false;
    }
    // Feedback vertices are window coordinates of the wider window: back to
    // the view's.
    auto X = [&](GLfloat x) { return cx + kFormSpan * (double(x) - cx); };
    auto Y = [&](GLfloat y) { return cy + kFormSpan * (double(y) - cy); };
    std::vector<double> poly;
    const GLfloat *f = buffer.data(), *end = buffer.data() + count;
    auto take = [&](long values) { return end - f >= values; };
    while (f < end) {
        const GLint token = GLint(*f++);
        switch (token) {
        case GL_PASS_THROUGH_TOKEN: {
            if (!take(1)) break;
            const GLfloat v = *f++;
            if (v >= 0) break;
            const size_t object = size_t(-1.0f - v);
            while (size_t(c.forms.Count()) <= object && size_t(c.forms.Count()) < last)
                c.forms.BeginObject();
            break;
        }
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            if (!take(3)) break;
            c.forms.AddPoint(X(f[0]), Y(f[1]));
            f += 3;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            if (!take(6)) break;
            c.forms.AddSegment(X(f[0]), Y(f[1]), X(f[3]), Y(f[4]));
            f += 6;
            break;
        case GL_POLYGON_TOKEN: {
            if (!take(1)) break;
            const int n = int(*f++);
            if (n < 0 || !take(3L * n)) {
                f = end;
                break;
            }
            poly.clear();
            for (int k = 0; k < n; ++k)
                poly.insert(poly.end(), {X(f[3 * k]), Y(f[3 * k + 1])});
            c.forms.AddPolygon(poly.data(), n);
            f += 3 * n;
            break;
        }
        default:
            // Nothing else is written in this mode.
            f = end;
            break;
        }
    }
    while (size_t(c.forms.Count()) < last)
        c.forms.BeginObject();
    c.next = last;
    if (c.next == c.objects.size()) {
        c.building = false;
        c.valid = true;
    }
    return c.valid;
}

int CWireView::PickObjects(QPointF at, double w, double h, int maxHits, HandleList &hits, const HandleList *only) {
    hits.clear();
    // Without the culls: the reference, every object drawn in selection
    // mode. While the forms are not ready, the objects near the rectangle.
    if (!m_pickCulls || !PickFormsReady()) return SelectionPass(at, w, h, maxHits, hits, only);
    const PickFormsCache &c = *m_pickForms;
    // The rectangle the selection pass's pick matrix clips to.
    const double s = PixelScale();
    const double pw = std::max(1.0, w * s), ph = std::max(1.0, h * s);
    const double x = at.x() * s, y = WindowY(at.y());
    const ScreenForms::Rect r{x - pw / 2, y - ph / 2, x + pw / 2, y + ph / 2};
    if (only) {
        for (kx_OBJ o : *only) {
            if (!kx_GetObjectValid(o) || kx_GetTypeClass(kx_GetObjectType(o)) == KX_CLASS_POINT) continue;
            const auto it = c.index.find(o);
            if (it != c.index.end() && c.forms.Hits(it->second, r)) hits.push_back(o);
        }
    } else {
        std::vector<int> found;
        c.forms.Query(r, found);
        for (int i : found)
            if (kx_GetObjectValid(c.objects[size_t(i)])) hits.push_back(c.objects[size_t(i)]);
    }
    // As a hit buffer of maxHits records overflows.
    if (int(hits.size()) > std::max(1, maxHits)) {
        hits.clear();
        return -1;
    }
    return int(hits.size());
}

int CWireView::SelectionPass(QPointF at, double w, double h, int maxHits, HandleList &hits, const HandleList *only) {
    hits.clear();
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model() || !MakeCurrent()) return 0;
    ComputeMatrices();
    const double s = PixelScale();
    std::vector<GLuint> buffer(size_t(std::max(1, maxHits)) * 4);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glViewport(0, 0, m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint vp[4] = {m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]};
    const double pw = std::max(1.0, w * s), ph = std::max(1.0, h * s);
    gluPickMatrix(at.x() * s, WindowY(at.y()), pw, ph, vp);
    // The rectangle, a pixel wider on each side, for the culls of the pass.
    m_pickRect[0] = at.x() * s - pw / 2 - 1;
    m_pickRect[1] = WindowY(at.y()) - ph / 2 - 1;
    m_pickRect[2] = at.x() * s + pw / 2 + 1;
    m_pickRect[3] = WindowY(at.y()) + ph / 2 + 1;
    glMultMatrixd(m_projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_modelView.data());
    glInitNames();
    glPushName(0);
    m_pickIds.clear();
    m_selecting = 1;
    if (only) {
        for (kx_OBJ o : *only)
            if (kx_GetObjectValid(o) && kx_GetTypeClass(kx_GetObjectType(o)) != KX_CLASS_POINT) DrawObject(o);
    } else {
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectValid(o)) DrawObject(o);
    }
    m_selecting = 0;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint count = glRenderMode(GL_RENDER);
    DoneCurrent();
    if (count < 0) {
        m_pickIds.clear();
        return -1;
    }
    // Each record is {name count (1), min depth, max depth, name}.
    for (GLint i = 0; i < count; ++i) {
        const GLuint name = buffer[size_t(i) * 4 + 3];
        if (name >= 1 && name <= m_pickIds.size()) hits.push_back(m_pickIds[name - 1]);
    }
    m_pickIds.clear();
    return count;
}

void CKXWireView::PickClip(const double *p, double *c) const {
    const double *mv = m_modelView.data(), *pj = m_projection.data();
    double e[4];
    for (int r = 0; r < 4; ++r)
        e[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
    for (int r = 0; r < 4; ++r)
        c[r] = pj[r] * e[0] + pj[4 + r] * e[1] + pj[8 + r] * e[2] + pj[12 + r] * e[3];
}

bool CKXWireView::PickWindow(const double *p, double *x, double *y) const {
    double c[4];
    PickClip(p, c);
    if (!(c[3] > 0)) return false;
    *x = m_viewport[0] + (c[0] / c[3] + 1) * 0.5 * m_viewport[2];
    *y = m_viewport[1] + (c[1] / c[3] + 1) * 0.5 * m_viewport[3];
    return true;
}

int CKXWireView::PickOutcode(const double *p) const {
    double c[4];
    PickClip(p, c);
    // Window x < L where x_c < a w_c with a = 2 (L - x0) / width - 1 (and so
    // on): each side a half-space of clip space. A point counts as beyond a
    // side only by more than the single precision the pass computes in.
    const double ax0 = 2 * (m_pickRect[0] - m_viewport[0]) / m_viewport[2] - 1,
                 ax1 = 2 * (m_pickRect[2] - m_viewport[0]) / m_viewport[2] - 1,
                 ay0 = 2 * (m_pickRect[1] - m_viewport[1]) / m_viewport[3] - 1,
                 ay1 = 2 * (m_pickRect[3] - m_viewport[1]) / m_viewport[3] - 1;
    const double tol = 1e-6 * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]));
    int code = 0;
    code |= c[0] - ax0 * c[3] < -tol ? 1 : 0;
    code |= c[0] - ax1 * c[3] > tol ? 2 : 0;
    code |= c[1] - ay0 * c[3] < -tol ? 4 : 0;
    code |= c[1] - ay1 * c[3] > tol ? 8 : 0;
    code |= c[2] + c[3] < -tol ? 16 : 0;
    code |= c[2] - c[3] > tol ? 32 : 0;
    return code;
}

bool CKXWireView::PointMayBePicked(kx_OBJ object, const int32_t *sym) const {
    double p[3];
    // A point that does not evaluate draws nothing.
    if (!kx_EvalPoint(object, p)) return false;
    bool may = false;
    kxgl::Images(sym, kx_gl_GetSymmetry()).forEach([&](auto tf) {
        double q[3], x = 0, y = 0;
        tf(p, q);
        if (!PickWindow(q, &x, &y) ||
            (x >= m_pickRect[0] && x <= m_pickRect[2] && y >= m_pickRect[1] && y <= m_pickRect[3]))
            may = true;
    });
    return may;
}

void CKXWireView::PickCurveBezier(kx_OBJ object, const int32_t *sym) {
    const double *mv = m_modelView.data(), *pj = m_projection.data();
    const int *vp = m_viewport.data();
    if (kx_GetObjectType(object) == KX_TYPE_EDGESNAKE) {
        kx_gl_DrawCurveBezier(object, sym, mv, pj, vp);
        return;
    }
    // The object's own tests, as the picture makes them.
    if (!kx_ForceValidTable(object)) return;
    BBox b{};
    if (!kx_GetObjectBBox(object, &b) || !b.valid) return;
    const double box[6] = {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]};
    if (!kx_gl_IsSymmetricBoxVisible(box, sym, mv, pj, vp)) return;
    const s_Array *bez = kx_GetCvSnBezierPoints(object, 0);
    if (!bez || bez->nDim != 2) return;
    const int lo = kx_LBound(bez, 1), hi = kx_UBound(bez, 1);
    const int segments = (hi - lo) / 3;
    if (segments < 1) return;
    // A segment, and every chord drawn of it, lies in the convex hull of its
    // four control points, in clip coordinates too: when they all lie
    // beyond one side of the pick rectangle's volume, the segment cannot be
    // hit and is left out. The same holds for the whole curve and the
    // corners of its control points' box, and for a chord and its ends.
    auto outside = [&](const double *pts, int n) {
        int code = ~0;
        for (int r = 0; r < n && code; ++r)
            code &= PickOutcode(pts + 3 * r);
        return code != 0;
    };
    double lo3[3] = {1e300, 1e300, 1e300}, hi3[3] = {-1e300, -1e300, -1e300};
    for (int i = lo; i <= lo + 3 * segments; ++i)
        for (int c = 0; c < 3; ++c) {
            lo3[c] = std::min(lo3[c], kx::A2(bez, i, c + 1));
            hi3[c] = std::max(hi3[c], kx::A2(bez, i, c + 1));
        }
    glEnable(GL_MAP1_VERTEX_3);
    kxgl::Images(sym, kx_gl_GetSymmetry()).forEach([&](auto tf) {
        double corners[24];
        for (int k = 0; k < 8; ++k) {
            const double p[3] = {k & 1 ? hi3[0] : lo3[0], k & 2 ? hi3[1] : lo3[1], k & 4 ? hi3[2] : lo3[2]};
            tf(p, corners + 3 * k);
        }
        if (outside(corners, 8)) return;
        for (int k = 0; k < segments; ++k) {
            double pts[12];
            for (int r = 0; r < 4; ++r) {
                const double p[3] = {kx::A2(bez, lo + 3 * k + r, 1), kx::A2(bez, lo + 3 * k + r, 2),
                                     kx::A2(bez, lo + 3 * k + r, 3)};
                tf(p, pts + 3 * r);
            }
            if (outside(pts, 4)) continue;
            const int n = kx_gl_BezierSegmentSteps(pts, mv, pj, vp);
            if (!n) continue;
            // Only the runs of the segment's chords that may reach the
            // rectangle (chord i - 1 joins the evaluator's points i - 1 and
            // i).
            int last = 0, runStart = -1;
            for (int i = 0; i <= n; ++i) {
                const double t = double(i) / n, u = 1 - t;
                const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
                double q[3];
                for (int c = 0; c < 3; ++c)
                    q[c] = b[0] * pts[c] + b[1] * pts[3 + c] + b[2] * pts[6 + c] + b[3] * pts[9 + c];
                const int code = PickOutcode(q);
                const bool keepChord = i > 0 && (code & last) == 0;
                if (keepChord && runStart < 0) runStart = i - 1;
                if (!keepChord && runStart >= 0) {
                    kx_gl_DrawBezierChords(pts, n, runStart, i - 1);
                    runStart = -1;
                }
                last = code;
            }
            if (runStart >= 0) kx_gl_DrawBezierChords(pts, n, runStart, n);
        }
    });
}

int CWireView::RemoveObjectsInWindow(HandleList &candidates, double x1, double x2, double y1, double y2) {
    HandleList hits;
    const int n = PickObjects(QPointF((x1 + x2) / 2, (y1 + y2) / 2), std::fabs(x2 - x1), std::fabs(y1 - y2),
                              int(candidates.size()) + 1, hits, &candidates);
    if (n > 0) {
        const std::unordered_set<kx_OBJ> gone(hits.begin(), hits.end());
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](kx_OBJ o) { return gone.count(o) != 0; }),
                         candidates.end());
    }
    return int(candidates.size());
}

int CWireView::RemoveObjectsCrossingRing(HandleList &candidates, double x, double y, double w, double h) {
    RemoveObjectsInWindow(candidates, x - 1.5 * w, x + 1.5 * w, y + 0.5 * h, y + 1.5 * h);
    RemoveObjectsInWindow(candidates, x - 1.5 * w, x - 0.5 * w, y - 0.5 * h, y + 0.5 * h);
    RemoveObjectsInWindow(candidates, x + 0.5 * w, x + 1.5 * w, y - 0.5 * h, y + 0.5 * h);
    return RemoveObjectsInWindow(candidates, x - 1.5 * w, x + 1.5 * w, y - 1.5 * h, y - 0.5 * h);
}

kx_OBJ CWireView::ResolvePick(QPoint screen, const HandleList &hits, int hitCount, bool deselect, bool noDialog) {
    CVzfDoc *doc = GetDocument();
    if (!doc) return nullptr;
    if (hitCount == -1) {
        m_pickAsked = true;
        doc->Host().Ask(QStringLiteral("Too many objects under the\ncursor to perform selection"), QString(),
                        kAskWarning);
        return nullptr;
    }
    if (hitCount == 0) return nullptr;
    HandleList candidates = hits;
    AddContainingLists(doc->Model(), candidates);
    HandleList kept;
    for (kx_OBJ o : candidates) {
        if (deselect) {
            if (doc->IsSelected(o)) kept.push_back(o);
            continue;
        }
        bool keep = false;
        if (kx_GetObjectFormatted(o)) {
            if (!m_viewLayers.empty())
                keep = std::find(m_viewLayers.begin(), m_viewLayers.end(), kx_GetObjectLayer(o)) !=
                           m_viewLayers.end() &&
                       doc->PassesFilters(o, 0);
            else
                keep = doc->PassesFilters(o, 1) != 0;
        }
        if (!keep && doc->SupportsSetIsCurrent() && doc->IsExcludedSupport(o)) keep = true;
        if (keep) kept.push_back(o);
    }
    if (!deselect) RankPickCandidates(kept);
    if (kept.empty()) {
        const ProgramSettings *s = Settings();
        if (!s || s->beepOnFailFilter) ViewBeep(kAskInformation);
        return nullptr;
    }
    auto checked = [&](kx_OBJ o) -> kx_OBJ {
        if (doc->SupportsSetIsCurrent() && doc->IsExcludedSupport(o)) {
            kx_OBJ pending = doc->PendingSupportObject();
            auto tn = [](kx_OBJ x) {
                const char *t = kx_GetTypeName(kx_GetObjectType(x));
                const char *n = kx_GetObjectName(x);
                return std::make_pair(QString::fromLatin1(t ? t : ""), QString::fromLatin1(n ? n : ""));
            };
            const auto a = tn(o), b = tn(pending);
            m_pickAsked = true;
            doc->Host().Ask(QStringLiteral("%1 '%2' cannot be used as a support\nfor %3 '%4' because it is a (direct "
                                           "or\nindirect) dependent.")
                                .arg(a.first, a.second, b.first, b.second));
            return nullptr;
        }
        return o;
    };
    if (kept.size() == 1) return checked(kept[0]);
    if (noDialog) return nullptr;
    // The view keeps its choice dialog once made: opening it again costs
    // no new window.
    auto *dlg = findChild<CSelectObjectDlg *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dlg) {
        dlg = new CSelectObjectDlg(screen.x(), screen.y(), this);
        dlg->FollowDocument(doc);
    }
    dlg->SetClick(screen.x(), screen.y());
    dlg->m_candidates = kept;
    dlg->m_caption = deselect ? QStringLiteral("Deselect Object") : QStringLiteral("Select Object");
    m_pickAsked = true;
    QPointer<CSelectObjectDlg> open(dlg);
    const int answer = dlg->exec();
    // The view and its dialog may have gone with the model while the
    // dialog was open; the candidates are those still in the model.
    if (!open) return nullptr;
    const QString choice = dlg->m_choice;
    kept = dlg->m_candidates;
    dlg->m_candidates.clear();
    if (answer != QDialog::Accepted || choice.isEmpty()) return nullptr;
    kx_OBJ chosen = CSelectObjectDlg::CandidateOfLine(kept, choice);
    if (!chosen) {
        kx_Assert("FALSE", "wireview", __LINE__);
        return nullptr;
    }
    return checked(chosen);
}

QString CWireView::PickStatusText(kx_OBJ o, bool deselected, int places) {
    const QString verb = deselected ? QStringLiteral("deselected") : QStringLiteral("selected");
    const char *t = kx_GetTypeName(kx_GetObjectType(o));
    const char *n = kx_GetObjectName(o);
    const QByteArray v = verb.toLatin1();
    const char sc = kx_GetTypeSubClass(kx_GetObjectType(o));
    double p[3] = {0, 0, 0};
    const bool point = kx_GetTypeClass(kx_GetObjectType(o)) == KX_CLASS_POINT && kx_EvalPoint(o, p);
    if (!point)
        return QString::asprintf("Object %s: %s  %s", v.constData(), t ? t : "", n ? n : "");
    const int d = places;
    switch (sc) {
    case 'e': {
        kx_OBJ host = nullptr;
        double tt = 0;
        kx_EvalBead(o, &host, &tt);
        return QString::asprintf("Bead %s: %s  '%s' at (%.*f, %.*f, %.*f) t(%.*f)", v.constData(), t, n, d, p[0], d,
                                 p[1], d, p[2], 3, tt);
    }
    case 'm': {
        kx_OBJ host = nullptr;
        double u = 0, w = 0;
        kx_Magnet(o, &host, &u, &w);
        return QString::asprintf("Magnet %s: %s  '%s' at (%.*f, %.*f, %.*f) uv(%.*f, %.*f)", v.constData(), t, n, d,
                                 p[0], d, p[1], d, p[2], 3, u, 3, w);
    }
    case 'r': {
        kx_OBJ snake = nullptr, surf = nullptr;
        double tt = 0, u = 0, w = 0;
        kx_Ring(o, &snake, &tt, &surf, &u, &w);
        return QString::asprintf("Ring %s: %s  '%s' at (%.*f, %.*f, %.*f) t(%.*f) uv(%.*f, %.*f)", v.constData(), t, n,
                                 d, p[0], d, p[1], d, p[2], 3, tt, 3, u, 3, w);
    }
    case 'S': {
        kx_OBJ host = nullptr;
        double uvw[3] = {0, 0, 0};
        kx_EvalSeed(o, &host, uvw);
        return QString::asprintf("Seed %s: %s  '%s' at (%.*f, %.*f, %.*f) uvw(%.*f, %.*f, %.*f)", v.constData(), t, n,
                                 d, p[0], d, p[1], d, p[2], 3, uvw[0], 3, uvw[1], 3, uvw[2]);
    }
    default:
        return QString::asprintf("Point %s: %s  '%s' at (%.*f, %.*f, %.*f)", v.constData(), t, n, d, p[0], d, p[1], d,
                                 p[2]);
    }
}

void CWireView::SelectInWindow(QPoint start, QPoint end, bool add, bool always) {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    const int w = std::abs(start.x() - end.x()), h = std::abs(start.y() - end.y());
    if (!(w > 6 || h > 6)) return;
    const int count = ObjectCount(doc->Model());
    std::unique_ptr<BusyScope> busy;
    if (count > 300) busy = std::make_unique<BusyScope>(doc->Host());
    const double cx = (start.x() + end.x()) / 2.0, cy = (start.y() + end.y()) / 2.0;
    // A window meets much of the model: the forms are had first (the ring's
    // four bands are then answered from them as well).
    if (m_pickFromForms && m_pickCulls) CapturePickForms();
    HandleList hits, found;
    if (PickObjects(QPointF(cx, cy), w, h, count + 1, hits) <= 0) return;
    for (kx_OBJ o : hits)
        if (doc->PassesFilters(o, 1) || (doc->SupportsSetIsCurrent() && doc->IsExcludedSupport(o))) found.push_back(o);
    // Drawn to the right: only what lies wholly inside (and points); drawn
    // to the left: everything it touches.
    if (end.x() - start.x() >= 1) RemoveObjectsCrossingRing(found, cx, cy, w, h);
    if (found.empty()) return;
    if (add || always)
        doc->AddArrayToSelection(found);
    else
        doc->SetSelectionFromArray(found);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

void CWireView::FinishBoxSelect(QPoint p) {
    m_boxSelecting = 0;
    releaseMouse();
    update();
    SelectInWindow(m_selStart, p, true, true);
}

void CWireView::mousePressEvent(QMouseEvent *e) {
    CVzfDoc *doc = GetDocument();
    // Under a computation the left button picks, drags and ends nothing
    // (what it would end ends at its release, once the computation has);
    // the camera's buttons work as ever.
    if (CommandTable::Program().Busy()) {
        if (e->button() == Qt::LeftButton && !(e->modifiers() & Qt::AltModifier)) {
            RefusedWhileBusy();
            return;
        }
        CKXWireView::mousePressEvent(e);
        return;
    }
    // A drag or a window still on at a press of its button, or at a press
    // that shows it up, missed its release.
    if ((m_dragging || m_ssDrag || m_windowSelecting) &&
        (e->button() == Qt::LeftButton || !(e->buttons() & Qt::LeftButton)))
        EndLostRelease();
    if (e->button() != Qt::LeftButton || !doc || !doc->Model()) {
        CKXWireView::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The profile bar gives the nudge keys back, ending its value edit.
    if (m_frame) m_frame->TakeKeysBack();
    if (m_cameraDrag) {
        ViewBeep(kAskInformation);
        return;
    }
    EndDrag(1);
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & Qt::AltModifier) {
        CKXWireView::mousePressEvent(e);
        return;
    }
    const ProgramSettings *s = Settings();
    const bool hourglass = !s || s->hourglassOnPick;
    const bool acad = s && s->acadSelect, clickToClear = s && s->clickToClear, ssDrag = s && s->ssDrag;
    const bool windowSelect = !s || s->windowSelect;
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    const QPoint p = e->position().toPoint();
    std::unique_ptr<BusyScope> busy;
    if (hourglass) busy = std::make_unique<BusyScope>(doc->Host());
    HandleList hits;
    const int cap = std::min(ObjectCount(doc->Model()), 1000);
    const int hitCount = PickObjects(QPointF(p), 7.0, 7.0, std::max(cap, 1), hits);
    if (acad) {
        if (m_boxSelecting) {
            busy.reset();
            FinishBoxSelect(p);
            return;
        }
        if (hitCount == 0) {
            m_boxSelecting = 1;
            m_selStart = m_selCorner = p;
            grabMouse();
        }
    }
    if (clickToClear && hitCount == 0 && !ctrl) {
        doc->ClearSelection();
        doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
    } else if (ssDrag && hitCount > 0 && !ctrl && !shift && doc->GetCurrentSelectionSetSize() > 0) {
        HandleList ranked = hits;
        RankPickCandidates(ranked);
        const bool onSelected =
            std::any_of(ranked.begin(), ranked.end(), [&](kx_OBJ o) { return doc->IsSelected(o) != 0; });
        if (onSelected) {
            HandleList moved, deps;
            CollectDragSet(*doc->GetCurrentSelectionSet(), moved, deps);
            if (!moved.empty()) {
                busy.reset();
                BeginSetDrag(moved, deps, p);
                return;
            }
        }
    } else if (hitCount != -1 && !ctrl && !shift) {
        const HandleList &sel = *doc->GetCurrentSelectionSet();
        auto undraggable = [](kx_OBJ o) {
            if (!o || kx_IsSystemObject(o) || !kx_IsDraggableType(kx_GetObjectType(o))) return true;
            int32_t ti = 0;
            return kx_GetObjectType(o) == KX_TYPE_FRAMEPOINT && kx_GetObjectInt(o, 0, &ti) == 0 && ti > 6;
        };
        const bool anyUndraggable = std::any_of(sel.begin(), sel.end(), undraggable);
        const bool hitSelected = std::any_of(hits.begin(), hits.end(), [&](kx_OBJ o) { return doc->IsSelected(o) != 0; });
        if (!anyUndraggable) {
            if (hitSelected && !doc->IsSupportPickPending() && sel.size() == 1) {
                if (kx_GetObjectLocked(sel[0])) {
                    WarningBeep();
                } else {
                    busy.reset();
                    BeginDrag(sel[0], p);
                    return;
                }
            }
        } else if (sel.size() == 1 && !doc->IsSupportPickPending() &&
                   kx_GetTypeClass(kx_GetObjectType(sel[0])) == KX_CLASS_POINT && hitSelected &&
                   std::find(hits.begin(), hits.end(), sel[0]) != hits.end()) {
            WarningBeep();
        }
    }
    busy.reset();
    m_pickAsked = false;
    kx_OBJ result = ResolvePick(mapToGlobal(p), hits, hitCount, shift, false);
    doc->SetLastPicked(result);
    if (result) {
        int hint = HINT_SELECTION_CLEARED;
        bool deselect = false;
        if (ctrl || shift || acad) {
            hint = HINT_SELECTION;
            deselect = shift;
        } else {
            doc->ClearSelection();
        }
        const QString text = PickStatusText(result, deselect, kx_GetModelPlaces(doc->Model()));
        doc->ShowStatusMessage(text);
        if (shift) {
            if (!doc->RemoveFromSelection(result)) WarningBeep();
        } else {
            doc->SelectObject(result, m_viewLayers.empty() ? 0 : 1);
        }
        doc->RefreshAllViews(nullptr, hint, nullptr);
    } else {
        // A click on empty space names the mouse gestures of the camera.
        if (hitCount == 0)
            if (ViewHost *host = ViewHost::Current()) host->ShowTimedStatusMessage(MouseBindingsText());
        // A press that picked nothing (empty space, or only objects the
        // filters leave out) starts a window; not once a choice or a
        // message has taken the button's release.
        if (windowSelect && !acad && !m_pickAsked) {
            m_windowSelecting = 1;
            setMouseTracking(true);
            m_selStart = m_selCorner = p;
            grabMouse();
        }
    }
}

void CWireView::mouseMoveEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    // A drag or a window begun before a computation moves nothing under
    // it; the first move after it catches up.
    if ((m_ssDrag || m_windowSelecting || m_dragging) && CommandTable::Program().Busy()) return;
    // A move with the button up: its release went elsewhere.
    if ((m_ssDrag || m_windowSelecting || m_dragging) && !(e->buttons() & Qt::LeftButton)) {
        EndLostRelease();
        return;
    }
    if (m_ssDrag) {
        SetDragMove(p);
        return;
    }
    if (m_windowSelecting) {
        m_selCorner = p;
        update();
        return;
    }
    if (m_boxSelecting) {
        m_selCorner = p;
        update();
        return;
    }
    if (m_dragging) {
        DragMove(p);
        return;
    }
    CKXWireView::mouseMoveEvent(e);
}

void CWireView::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && (m_ssDrag || m_windowSelecting || m_dragging)) {
        const QPoint p = e->position().toPoint();
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        // Under a computation the release that ends a drag (and records
        // its change) or a window is kept until the computation has ended.
        if (CommandTable::Program().Busy())
            CommandTable::Program().WhenIdle(this, [this, p, ctrl] { LeftRelease(p, ctrl); });
        else
            LeftRelease(p, ctrl);
        return;
    }
    CKXWireView::mouseReleaseEvent(e);
}

void CWireView::LeftRelease(QPoint p, bool ctrl) {
    if (m_ssDrag) {
        EndSetDrag();
    } else if (m_windowSelecting) {
        m_windowSelecting = 0;
        setMouseTracking(false);
        releaseMouse();
        update();
        SelectInWindow(m_selStart, p, ctrl, false);
    } else if (m_dragging) {
        DragRelease();
    }
}

void CWireView::EndSetDrag() {
    // Under a computation the drag's end (its change) waits until the
    // computation has ended.
    if (CommandTable::Program().Busy()) {
        CommandTable::Program().WhenIdle(this, [this] {
            if (m_ssDrag) EndSetDrag();
        });
        return;
    }
    CVzfDoc *doc = GetDocument();
    m_ssDrag = 0;
    setMouseTracking(false);
    if (doc) doc->SetDragging(false);
    // The moved objects are drawn elsewhere now.
    ForgetPickForms();
    releaseMouse();
    update();
    if (doc) doc->SaveUndoImage();
}

void CWireView::EndLostRelease() {
    // The release's own prompt takes the focus: that is no lost release.
    if (m_endingRelease) return;
    if (m_dragging) {
        // Kept as a release keeps it: the prompt after the drag, when it is
        // on, asks first.
        DragRelease();
    } else if (m_ssDrag) {
        EndSetDrag();
    } else if (m_windowSelecting) {
        // The rectangle is dropped, as when the button goes up outside.
        m_windowSelecting = 0;
        setMouseTracking(false);
        releaseMouse();
        update();
    }
}

void CWireView::leaveEvent(QEvent *e) {
    if (!CommandTable::Program().Busy() && (m_dragging || m_ssDrag || m_windowSelecting) &&
        !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        EndLostRelease();
    CKXWireView::leaveEvent(e);
}

void CWireView::mouseDoubleClickEvent(QMouseEvent *e) {
    CVzfDoc *doc = GetDocument();
    if (e->button() != Qt::LeftButton || !doc) return;
    // No object's dialog opens under a computation.
    if (RefusedWhileBusy()) return;
    kx_OBJ o = doc->LastPicked();
    if (!o || (e->modifiers() & Qt::AltModifier) || kx_IsDraggableType(kx_GetObjectType(o))) return;
    // The views are told before and after the object's edit.
    doc->UpdateViewsAndItems(nullptr, 17, o);
    doc->Editor().EditObject(o, false);
    doc->UpdateViewsAndItems(nullptr, 18, o);
}

void CWireView::OnEscape() {
    // A drag given up puts its object back: not under a computation.
    if (RefusedWhileBusy()) return;
    CVzfDoc *doc = GetDocument();
    if (m_dragging) {
        // A drag given up: the object's exact reals come back.
        EndDragFeedback();
        RestoreDraggedValues();
        m_dragObject = nullptr;
        return;
    }
    if (m_nudgeObject) {
        EndDrag(0);
        RestartDrawing();
        return;
    }
    const ProgramSettings *s = Settings();
    if (s && s->acadSelect) {
        if (m_boxSelecting) {
            m_boxSelecting = 0;
            releaseMouse();
            RestartDrawing();
        } else if (doc) {
            doc->ClearSelection();
            doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
        }
        return;
    }
    if (doc && doc->IsSupportPickPending()) doc->OnCancelSupportsSet();
}

void CWireView::PaintOverlays(QPainter &painter) {
    CKXWireView::PaintOverlays(painter);
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor ink(m_foreground[0], m_foreground[1], m_foreground[2]);
    if (m_windowSelecting || m_boxSelecting) {
        // The rubber band is drawn over the stored picture; moving it
        // repaints the picture, so nothing is ever erased by XOR.
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(m_selStart, m_selCorner).normalized());
    }
    if (m_crosshairShown) {
        const double s = PixelScale();
        const int x = int(m_crosshair.x() / s), y = int((m_viewport[3] - 1 - m_crosshair.y()) / s);
        painter.setPen(QPen(ink, 1));
        painter.drawLine(x, 0, x, height());
        painter.drawLine(0, y, width(), y);
    }
    if (m_ssDrag) {
        painter.setPen(QPen(ink, 1));
        painter.drawLine(m_ssPress, m_ssCursor);
    }
}

void CWireView::focusOutEvent(QFocusEvent *e) {
    // The focus went elsewhere in the middle of a drag: its release will
    // not come here.
    if (m_dragging || m_ssDrag || m_windowSelecting) EndLostRelease();
    // Ctrl released outside the window still ends the nudge as one change.
    if (m_nudgeObject && !(QApplication::queryKeyboardModifiers() & Qt::ControlModifier)) EndDrag(1);
    CKXWireView::focusOutEvent(e);
}

