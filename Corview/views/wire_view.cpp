#include "views/wire_view.h"

#include "app/program_settings.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/view_host.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <GL/gl.h>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

namespace {
const ProgramSettings *Settings() {
    ViewHost *app = ViewHost::Current();
    return app ? &app->Settings() : nullptr;
}
} // namespace

CKXWireView::CKXWireView(QWidget *parent) : CVZGLView(parent) { m_nNumColors = 18; }

void CKXWireView::FillLogicalPalette() {
    m_colours.assign(18, {0, 0, 0});
    for (int i = 0; i < 16; ++i) {
        float r = 0, g = 0, b = 0;
        kx_gl_PaletteColor(i, &r, &g, &b);
        m_colours[size_t(i)] = {uint8_t(std::lround(r * 255)), uint8_t(std::lround(g * 255)),
                                uint8_t(std::lround(b * 255))};
    }
    const ProgramSettings *s = Settings();
    const float bg[3] = {s ? s->backgroundRed : 0.f, s ? s->backgroundGreen : 0.f,
                         s ? s->backgroundBlue : 0.f};
    for (int k = 0; k < 3; ++k) {
        m_background[k] = static_cast<uint8_t>(std::clamp(bg[k], 0.f, 1.f) * 255);
        m_foreground[k] = bg[k] > 0.5f ? 0 : 255;
    }
    m_colours[16] = {m_background[0], m_background[1], m_background[2]};
    m_colours[17] = {m_foreground[0], m_foreground[1], m_foreground[2]};
}

void CKXWireView::SetupGLState() {
    const auto &bg = m_colours[16];
    glClearColor(bg[0] / 255.f, bg[1] / 255.f, bg[2] / 255.f, 1.f);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glPointSize(3);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
}

int CKXWireView::GetSceneBox(double *mx, double *mn) {
    if (!ModelBox(mn, mx)) return 0;
    for (int k = 0; k < 3; ++k) {
        mn[k] = std::min(mn[k], 0.0);
        mx[k] = std::max(mx[k], 0.0);
    }
    return 1;
}

void CKXWireView::OnInitialUpdate() {
    CPolarGLView::OnInitialUpdate();
    if (const ProgramSettings *s = Settings()) {
        m_symmetryImages = s->wireframeSymmetry;
        m_axesShown = s->wireframeAxes;
        m_gridSwitch = s->wireframeGrid;
    }
    RememberCamera(0);
    CVzfDoc *doc = GetDocument();
    m_cam.ortho = (doc && doc->Model()) ? kx_GetModelOrtho(doc->Model()) : 0;
    if (const ProgramSettings *s = Settings(); s && s->wireframeOrtho) m_cam.ortho = 1;
    ZoomAllModel();
    RefreshView();
}

void CKXWireView::ToggleSymmetryImages() {
    m_symmetryImages = !m_symmetryImages;
    RestartDrawing();
}

void CKXWireView::ToggleGrid() {
    m_gridSwitch = !m_gridSwitch;
    RestartDrawing();
}

QString CKXWireView::GridLabel(double spacing) {
    const int n = static_cast<int>(std::lround(std::log10(spacing)));
    if (n >= 4) return QString::asprintf("1E+%02u", unsigned(n));
    if (n < -3) return QString::asprintf("1E-%02u", unsigned(-n));
    static const char *labels[] = {"0.001", "0.01 ", "0.1  ", "1.   ", "10.  ", "100. ", "1000."};
    return QString::fromLatin1(labels[n + 3]);
}

QString CKXWireView::GridText() const {
    return m_gridDrawn ? QStringLiteral("Grid ") + GridLabel(m_gridSpacing) : QString();
}

void CKXWireView::DrawCameraDragExtras() {
    CVZGLView::DrawCameraDragExtras();
    DrawGrid();
}

void CKXWireView::DrawGrid() {
    m_gridDrawn = 0;
    if (!m_gridSwitch || !m_cam.ortho || m_cam.roll != 0) return;
    const double phi = m_cam.lat * M_PI / 180, lam = m_cam.lon * M_PI / 180;
    int across = -1, up = -1;
    if (std::fabs(std::sin(phi)) < 1e-6) {
        up = 2;
        if (std::fabs(std::sin(lam)) < 1e-6)
            across = 1;
        else if (std::fabs(std::cos(lam)) < 1e-6)
            across = 0;
    }
    if (std::fabs(std::cos(phi)) < 1e-6) {
        if (std::fabs(std::cos(lam)) < 1e-6)
            up = 1;
        else if (std::fabs(std::sin(lam)) < 1e-6)
            up = 0;
    }
    if (across < 0 && up < 0) return;
    const double w = m_viewport[2], h = m_viewport[3];
    // Model points of the picture's corners at depth 0.999.
    double c00[3], c10[3], c01[3];
    const double w00[3] = {0, 0, 0.999}, w10[3] = {w, 0, 0.999}, w01[3] = {0, h, 0.999};
    if (!Unproject(w00, c00) || !Unproject(w10, c10) || !Unproject(w01, c01)) return;
    glLineWidth(1);
    for (int pass = 0; pass < 2; ++pass) {
        const int k = pass == 0 ? across : up;
        if (k < 0) continue;
        const bool horizontalRun = pass == 0; // coordinate k changes across the picture
        const double a0 = c00[k], a1 = horizontalRun ? c10[k] : c01[k];
        double extent = a1 - a0;
        if (horizontalRun) extent *= h / w;
        if (extent == 0) continue;
        m_gridDrawn = 1;
        const int n = static_cast<int>(std::floor(std::log10(std::fabs(extent)) - 0.6));
        const double spacing = std::pow(10.0, n);
        m_gridSpacing = spacing;
        const int d = n >= -1 ? -1 : std::max(n, -7);
        long i0 = static_cast<long>(a0 / spacing), i1 = static_cast<long>(a1 / spacing);
        if (i0 > i1) std::swap(i0, i1);
        const long lines = i1 - i0 + 1;
        for (long i = i0; i <= i1; ++i) {
            const double value = i * spacing;
            const double f = (value - a0) / (a1 - a0);
            double p0[3], p1[3];
            double e0[3], e1[3];
            if (horizontalRun) {
                e0[0] = e1[0] = f * w;
                e0[1] = 0;
                e1[1] = h;
            } else {
                e0[1] = e1[1] = f * h;
                e0[0] = 0;
                e1[0] = w;
            }
            e0[2] = e1[2] = 0.999;
            if (!Unproject(e0, p0) || !Unproject(e1, p1)) continue;
            kx_gl_Index(i % 10 == 0 ? 9 : 1);
            glBegin(GL_LINES);
            glVertex3dv(p0);
            glVertex3dv(p1);
            glEnd();
            const bool labelled = lines > 10 ? i % 10 == 0 : i % 5 == 0;
            if (!labelled) continue;
            const int decimals = std::max(0, -(i % 10 == 0 ? 1 : 0) - d);
            const QString text = QString::asprintf("%+1.*f", decimals, value);
            int x, y;
            if (horizontalRun) {
                x = static_cast<int>(e0[0]) - 4 * static_cast<int>(text.size());
                y = 0;
            } else {
                x = 0;
                y = static_cast<int>(e0[1]) + 8;
            }
            x = std::min(x, m_viewport[0] + m_viewport[2] - 16);
            y = std::max(y, 16);
            AddPostText(x, y, text, 9);
        }
    }
    AfterRefresh();
}

int CKXWireView::DrawObject(kx_OBJ object) {
    CVzfDoc *doc = GetDocument();
    kx_gl_SetSymmetry(m_symmetryImages);
    if (m_selecting) {
        // GL names are 32 bits: the name is a place in the id table.
        m_pickIds.push_back(object);
        glLoadName(static_cast<GLuint>(m_pickIds.size()));
    }
    bool highlighted = false;
    if (m_highlightMode == 1)
        highlighted = true;
    else if (m_highlightMode == 0 && doc && !m_selecting)
        highlighted = m_highlighted.count(object) != 0;
    if (!IsShownInView(object) || kx_GetObjectError(object) != 0 || !kx_GetObjectFormatted(object)) return 0;
    const ProgramSettings *s = Settings();
    const int v = kx_GetObjectVis(object);
    const int32_t *sym = doc && doc->Model() ? kx_GetModelSymmetry(doc->Model()) : nullptr;
    const int cls = kx_GetTypeClass(kx_GetObjectType(object));
    if (cls == KX_CLASS_POINT) {
        if (highlighted) glPointSize(5);
        kx_gl_DrawPoint(object, m_erase, sym);
        if (highlighted) glPointSize(3);
        return 1;
    }
    const bool bold = s ? s->boldHighlight : true;
    if (highlighted) {
        if (bold) {
            glLineWidth(2);
        } else {
            glLineStipple(1, 0x3333);
            glEnable(GL_LINE_STIPPLE);
        }
    }
    switch (cls) {
    case KX_CLASS_CURVE:
        kx_gl_DrawCurve(object, m_erase, v, sym);
        break;
    case KX_CLASS_SURFACE:
        kx_gl_DrawSurface(object, m_erase, kx_GetObjectColor(object), v, 0, sym);
        break;
    case KX_CLASS_CONTOURS:
        kx_gl_DrawContours(object, m_erase, sym);
        break;
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        kx_gl_DrawObjectTable(object, m_erase, v, sym, 1);
        break;
    case KX_CLASS_SOLID:
        kx_gl_DrawSolid(object, m_erase, kx_GetObjectColor(object), v, sym);
        break;
    default:
        if (kx_GetObjectType(object) == KX_TYPE_WIREFRAME) kx_gl_DrawObjectTable(object, m_erase, v, sym, 0);
        break;
    }
    if (highlighted) {
        if (bold)
            glLineWidth(1);
        else
            glDisable(GL_LINE_STIPPLE);
    }
    return 1;
}

void CKXWireView::CollectHighlighted() {
    m_highlighted.clear();
    if (CVzfDoc *doc = GetDocument()) {
        const HandleList *set = doc->GetCurrentSelectionSet();
        if (set) m_highlighted.insert(set->begin(), set->end());
    }
}

CWireView::CWireView(QWidget *parent) : CKXWireView(parent) {
    if (const ProgramSettings *s = Settings()) {
        m_blitInterval = s->wfRepaint;
        m_snaps.on = {s->snapX, s->snapY, s->snapZ, s->snapT, s->snapU, s->snapV};
        m_snaps.inc = {s->xInc, s->yInc, s->zInc, s->tInc, s->uInc, s->vInc};
        m_ortho = s->orthoDrag ? 1 : 0;
    }
    m_savedBlitInterval = m_blitInterval;
}

CWireView::~CWireView() = default;

void CWireView::PreScene() {
    const auto &bg = m_colours[16];
    glClearColor(bg[0] / 255.f, bg[1] / 255.f, bg[2] / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CVzfDoc *doc = GetDocument();
    m_next = (doc && doc->Model()) ? kx_GetModelFirstObj(doc->Model()) : nullptr;
    m_drawn = 0;
    CollectHighlighted();
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        kx_gl_Index(17);
        DrawAxes(mn, mx);
    }
    DrawGrid();
}

int CWireView::DrawOneElement() {
    // One object per step; objects that are skipped do not take a step.
    while (m_next) {
        kx_OBJ object = m_next;
        m_next = kx_GetObjectNextObj(object);
        if (DrawObject(object)) {
            ++m_drawn;
            break;
        }
    }
    return m_next != nullptr;
}

void CWireView::PostScene() {}

void CWireView::DrawSceneAtOnce() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    CollectHighlighted();
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        DrawObject(o);
}

void CWireView::OnUpdate(CDocView *sender, int hint, kx_OBJ object) {
    CKXWireView::OnUpdate(sender, hint, object);
    switch (hint) {
    case HINT_ABOUT_TO_RELOAD:
        // The model is about to go: let go of the object iterator.
        m_next = nullptr;
        if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
        break;
    case HINT_SETTINGS:
        RebuildPalette();
        break;
    case HINT_SHOW_ERROR:
        break;
    default:
        RestartDrawing();
        break;
    }
}

void CWireView::keyPressEvent(QKeyEvent *e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_Left ||
                 e->key() == Qt::Key_Right || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        OnNudge(e->key(), e->modifiers() & Qt::ShiftModifier);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndDrag(1);
        RestartDrawing();
        return;
    case Qt::Key_Escape:
        OnEscape();
        return;
    case Qt::Key_F7:
        m_ortho = !m_ortho;
        return;
    case Qt::Key_A:
        ToggleAxes();
        return;
    case Qt::Key_O:
        SetOrtho(1);
        return;
    case Qt::Key_P:
        SetOrtho(0);
        return;
    case Qt::Key_V:
        SetOrtho(!m_cam.ortho);
        return;
    case Qt::Key_F9:
        ZoomAll();
        return;
    case Qt::Key_F5:
        ToggleSymmetryImages();
        return;
    case Qt::Key_G:
        ToggleGrid();
        return;
    default:
        CKXWireView::keyPressEvent(e);
    }
}
