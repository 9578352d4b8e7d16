#include "views/wire_view.h"

#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/drawn_forms.h"
#include "views/kx_gl_draw.h"
#include "views/view_host.h"

#include <kxkernel/access.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/kxkernel_core.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>
#include <kxkernel/value_rules.h>

#include <GL/gl.h>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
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

bool CKXWireView::SymmetryImagesAllowed() const {
    CVzfDoc *doc = GetDocument();
    const int32_t *sym = doc && doc->Model() ? kx_GetModelSymmetry(doc->Model()) : nullptr;
    return sym && (sym[1] || sym[2] || sym[3] || sym[4]);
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
    if (m_gridDrawn == 2) return QStringLiteral("Grid out of range");
    return m_gridDrawn ? QStringLiteral("Grid ") + GridLabel(m_gridSpacing) : QString();
}

void CKXWireView::DrawCameraDragExtras() {
    CVZGLView::DrawCameraDragExtras();
    DrawGrid();
}

void CKXWireView::DrawGridAndAxes() {
    DrawGrid();
    DrawModelAxes();
}

void CKXWireView::DrawGrid() {
    // The frame's grid pane follows: a grid drawn, or one no longer drawn.
    struct PaneNews {
        CKXWireView *view;
        int before;
        ~PaneNews() {
            if (view->m_gridDrawn || before) view->AfterRefresh();
        }
    } news{this, m_gridDrawn};
    m_gridDrawn = 0;
    if (!m_gridSwitch || !m_cam.ortho || m_cam.roll != 0) return;
    const double phi = m_cam.lat * M_PI / 180, lam = m_cam.lon * M_PI / 180;
    int across = -1, up = -1;
    // Raising or lowering the eye keeps the axis that runs across the
    // picture: only the longitude decides it, at any latitude.
    if (std::fabs(std::sin(phi)) < 1e-6) up = 2;
    if (std::fabs(std::sin(lam)) < 1e-6)
        across = 1;
    else if (std::fabs(std::cos(lam)) < 1e-6)
        across = 0;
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
        // The lines are counted in whole spacings from the picture's edges:
        // edges that are no finite numbers, or so far out that the picture's
        // width or a spacing no longer moves them, give no countable lines,
        // and the grid pane says so instead of a spacing.
        const double logExtent = std::log10(std::fabs(extent));
        const double nReal = std::floor(logExtent - 0.6);
        const double spacingReal = std::isfinite(nReal) ? std::pow(10.0, nReal) : 0.0;
        const double q0 = spacingReal > 0 ? a0 / spacingReal : HUGE_VAL;
        const double q1 = spacingReal > 0 ? a1 / spacingReal : HUGE_VAL;
        if (extent == 0 || !std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(q0) || !std::isfinite(q1) ||
            std::fabs(q0) > 4.5e15 || std::fabs(q1) > 4.5e15 || std::fabs(q1 - q0) > 1000 || nReal < -300 ||
            nReal > 300) {
            m_gridDrawn = 2;
            continue;
        }
        if (m_gridDrawn != 2) m_gridDrawn = 1;
        const int n = static_cast<int>(nReal);
        const double spacing = spacingReal;
        m_gridSpacing = spacing;
        const int d = n >= -1 ? -1 : std::max(n, -7);
        long i0 = static_cast<long>(q0), i1 = static_cast<long>(q1);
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
}

bool CKXWireView::IsHighlighted(kx_OBJ object) const {
    if (m_highlightMode == 1) return true;
    if (m_highlightMode != 0 || m_selecting) return false;
    return m_highlighted.count(object) != 0;
}

int CKXWireView::DrawObject(kx_OBJ object) {
    CVzfDoc *doc = GetDocument();
    kx_gl_SetSymmetry(m_symmetryImages);
    if (m_selecting) {
        // GL names are 32 bits: the name is a place in the id table.
        m_pickIds.push_back(object);
        glLoadName(static_cast<GLuint>(m_pickIds.size()));
    }
    const bool highlighted = doc && IsHighlighted(object);
    if (!IsShownInView(object) || kx_GetObjectError(object) != 0 || !kx_GetObjectFormatted(object)) return 0;
    const ProgramSettings *s = Settings();
    if (s && s->statusBarNames && doc && !m_selecting)
        doc->ShowStatusMessage(QStringLiteral("displaying %1 %2")
                                   .arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(object))),
                                        QString::fromLatin1(kx_GetObjectName(object))));
    DrawObjectBody(object, highlighted);
    return 1;
}

void CKXWireView::DrawObjectBody(kx_OBJ object, bool highlighted) {
    CVzfDoc *doc = GetDocument();
    const ProgramSettings *s = Settings();
    const int colour = m_erase ? 16 : kx_GetObjectColor(object);
    const int v = kx_GetObjectVis(object);
    const int32_t *sym = doc && doc->Model() ? kx_GetModelSymmetry(doc->Model()) : nullptr;
    const int type = kx_GetObjectType(object);
    const int cls = kx_GetTypeClass(type);
    if (cls == KX_CLASS_POINT) {
        if (m_selecting && m_pickCulls && !PointMayBePicked(object, sym)) return;
        if (highlighted) glPointSize(5);
        kx_gl_DrawPoint(object, m_erase, sym);
        if (highlighted) glPointSize(3);
        return;
    }
    const bool bold = s ? s->boldHighlight : true;
    auto setHighlight = [&](bool on) {
        if (!highlighted) return;
        if (bold) {
            glLineWidth(on ? 2 : 1);
        } else if (on) {
            glLineStipple(1, 0x3333);
            glEnable(GL_LINE_STIPPLE);
        } else {
            glDisable(GL_LINE_STIPPLE);
        }
    };
    const bool bezier = s ? s->drawBezier : false;
    // Bezier drawing culls by the picture: the matrices of the view.
    const double *mv = m_modelView.data(), *pj = m_projection.data();
    const int *vp = m_viewport.data();
    auto bezierIndex = [&] { kx_gl_Index(m_erase ? 16 : (kx_GetObjectColor(object) & 15)); };
    setHighlight(true);
    switch (cls) {
    case KX_CLASS_CURVE:
        if (bezier && kx_GetTypeSubClass(type) != 'N') {
            if (!kx_ForceValidTable(object)) break;
            bezierIndex();
            if (v & 1) {
                if (m_selecting && m_pickCulls)
                    PickCurveBezier(object, sym);
                else
                    kx_gl_DrawCurveBezier(object, sym, mv, pj, vp);
            }
            const TableChain *chain = kx_GetObjectTableChain(object);
            if ((v & 2) && chain) kx_gl_DrawChainNode(chain, m_erase, 2, sym, colour, colour);
            if ((v & 4) && chain && chain->next)
                kx_gl_DrawChainNode(chain->next, m_erase, 0, sym, -1, kx_GetObjectColor(object));
        } else {
            kx_gl_DrawCurve(object, m_erase, v, sym);
        }
        break;
    case KX_CLASS_SURFACE: {
        const int net = kx_IsValidVisibility(type, 16) ? 1 : 0;
        if (bezier) {
            if (type == KX_TYPE_TRIMSURF) {
                kx_gl_DrawTrimSurfTables(object, m_erase, v, sym);
                if (v & 16) {
                    kx_gl_Index(m_erase ? 16 : 7);
                    kx_gl_DrawTrimSurfMesh(object, s ? s->displayTrimSurfNormals : 0, nullptr,
                                           m_symmetryImages ? sym : nullptr);
                }
            } else {
                bezierIndex();
                kx_gl_DrawSurfaceBezier(object, v, sym, mv, pj, vp);
                const TableChain *chain = kx_GetObjectTableChain(object);
                if ((v & 16) && net && chain)
                    kx_gl_DrawChainNode(chain, m_erase, 0, sym, -1, kx_GetObjectColor(object));
            }
        } else {
            kx_gl_DrawSurface(object, m_erase, colour, v, net, sym);
        }
        break;
    }
    case KX_CLASS_CONTOURS:
        if (bezier) {
            if (!kx_ForceValidTable(object)) break;
            bezierIndex();
            kx_gl_DrawContoursBezier(object, sym, mv, pj, vp);
        } else {
            kx_gl_DrawContours(object, m_erase, sym);
        }
        break;
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        kx_gl_DrawObjectTable(object, m_erase, v, sym, 1);
        break;
    case KX_CLASS_SOLID:
        kx_gl_DrawSolid(object, m_erase, colour, v, sym);
        break;
    case KX_CLASS_COMPOSITE:
        kx_gl_DrawComposite(object, m_erase, colour, v, sym);
        break;
    case KX_CLASS_TRIMESH: {
        if (!kx_ForceValidTable(object)) break;
        const TableChain *chain = kx_GetObjectTableChain(object);
        if (v & 1) kx_gl_DrawObjectTable(object, m_erase, v, sym, 0);
        if ((v & 2) && chain && chain->next)
            kx_gl_DrawChainNode(chain->next, m_erase, 1, sym, colour, colour);
        if ((v & 4) && chain && chain->next && chain->next->next)
            kx_gl_DrawChainNode(chain->next->next, m_erase, 1, sym, -1, kx_GetObjectColor(object));
        break;
    }
    default:
        if (type == KX_TYPE_WIREFRAME) kx_gl_DrawObjectTable(object, m_erase, v, sym, 0);
        break;
    }
    setHighlight(false);
}

// The drawn forms of the objects, with what they were recorded for: the
// symmetry images and the model.
struct DrawnFormsCache {
    DrawnFormsCache();
    ~DrawnFormsCache();
    DrawnFormsCache(const DrawnFormsCache &) = delete;
    DrawnFormsCache &operator=(const DrawnFormsCache &) = delete;
    std::unordered_map<kx_OBJ, DrawnForm> forms;
    std::array<int32_t, 6> symmetry{};
    int images = -1;
    kx_MODEL model = nullptr;
    long recorded = 0;
    // The view the camera's forms were recorded in (Bezier segments take
    // their steps from the picture and leave out what lies off it).
    std::array<double, 16> modelView{}, projection{};
    std::array<int, 4> viewport{};
};

namespace {
// Every object evaluated again was changed (or its supports were) since its
// form was recorded: the kernel tells of each evaluation, and the forms of
// every view go stale with it, whoever evaluated it and whether or not the
// views were told of the change first.
std::vector<DrawnFormsCache *> g_formCaches;
kx_CallbackFn g_evaluatedBefore = nullptr;

void OnObjectEvaluated(void *arg) {
    if (const auto *note = static_cast<const KXEvaluatedNote *>(arg))
        for (DrawnFormsCache *c : g_formCaches) {
            const auto it = c->forms.find(note->object);
            if (it != c->forms.end()) it->second.stale = true;
        }
    if (g_evaluatedBefore && g_evaluatedBefore != &OnObjectEvaluated) g_evaluatedBefore(arg);
}

// Installs the watch in front of what the slot held; false when it was not
// installed (the kernel's callbacks were set again since: evaluations may
// have gone unseen).
bool WatchEvaluations() {
    if (kx_GetCallback(KXCB_OBJECT_EVALUATED) == &OnObjectEvaluated) return true;
    const kx_CallbackFn before = kx_SetCallback(KXCB_OBJECT_EVALUATED, &OnObjectEvaluated);
    if (before != &OnObjectEvaluated) g_evaluatedBefore = before;
    return false;
}
} // namespace

DrawnFormsCache::DrawnFormsCache() {
    WatchEvaluations();
    g_formCaches.push_back(this);
}

DrawnFormsCache::~DrawnFormsCache() {
    g_formCaches.erase(std::remove(g_formCaches.begin(), g_formCaches.end(), this), g_formCaches.end());
}

void CKXWireView::ForgetDrawnForms() {
    if (m_drawnForms) m_drawnForms->forms.clear();
}

void CKXWireView::ForgetDrawnForm(kx_OBJ object, bool dependents) {
    if (!m_drawnForms || !object || m_drawnForms->forms.empty()) return;
    m_drawnForms->forms.erase(object);
    if (!dependents) return;
    SDAH deps{0, nullptr};
    kx_GetAllDependents(object, &deps);
    for (int i = 0; i < deps.count; ++i)
        m_drawnForms->forms.erase(deps.data[i]);
    kx_RedimSDAH(&deps, 0);
}

void CKXWireView::ForgetInvalidDrawnForms() {
    if (!m_drawnForms || m_drawnForms->forms.empty()) return;
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model() || doc->Model() != m_drawnForms->model) {
        m_drawnForms->forms.clear();
        return;
    }
    // Walked through the model, not the kept handles (a destroyed object's
    // form went with the news of its end).
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        if (!kx_GetObjectValid(o)) m_drawnForms->forms.erase(o);
}

DrawnForm *CKXWireView::CurrentDrawnForm(kx_OBJ object) {
    if (!m_drawnForms || !object || !kx_GetObjectValid(object)) return nullptr;
    // Unwatched evaluations may have gone by: no form is known current.
    if (!WatchEvaluations()) {
        m_drawnForms->forms.clear();
        return nullptr;
    }
    const auto it = m_drawnForms->forms.find(object);
    if (it == m_drawnForms->forms.end() || it->second.stale || it->second.type != kx_GetObjectType(object))
        return nullptr;
    return &it->second;
}

void CKXWireView::SetKeepDrawnForms(bool on) {
    m_formsAllowed = on;
    if (!on) ForgetDrawnForms();
}

long CKXWireView::DrawnFormsRecorded() const { return m_drawnForms ? m_drawnForms->recorded : 0; }

int CKXWireView::DrawObjects(const kx_OBJ *objects, size_t n, const DrawList &how) {
    CVzfDoc *doc = GetDocument();
    GLint renderMode = GL_RENDER;
    if (m_keepForms) glGetIntegerv(GL_RENDER_MODE, &renderMode);
    int drawn = 0;
    // The colour each object finds is read back only where asked for; an
    // object passed over is drawn through feedback, which draws nothing but
    // leaves its colour.
    auto passOver = [&](kx_OBJ o) {
        GLfloat sink[64];
        glFeedbackBuffer(64, GL_2D, sink);
        glRenderMode(GL_FEEDBACK);
        const int shown = DrawObject(o);
        glRenderMode(GL_RENDER);
        return shown;
    };
    if (!m_keepForms || !m_formsAllowed || m_selecting || m_erase || kx_gl_GetWriteToFile() ||
        renderMode != GL_RENDER || !doc || !doc->Model()) {
        for (size_t i = 0; i < n; ++i) {
            if (how.entry) glColor4fv(how.entry[i].data());
            if (how.colourIn) glGetFloatv(GL_CURRENT_COLOR, how.colourIn[i].data());
            const bool pass = how.pass && how.pass->count(objects[i]);
            const int shown = pass ? passOver(objects[i]) : DrawObject(objects[i]);
            if (how.shown) how.shown[i] = char(shown);
            if (!pass) drawn += shown;
        }
        return drawn;
    }
    if (!m_drawnForms) m_drawnForms = std::make_shared<DrawnFormsCache>();
    DrawnFormsCache &cache = *m_drawnForms;
    // The forms hold the symmetry images: other images, other forms.
    const int32_t *sym = kx_GetModelSymmetry(doc->Model());
    std::array<int32_t, 6> symmetry{};
    if (sym) std::copy(sym, sym + 6, symmetry.begin());
    if (!WatchEvaluations() || cache.images != m_symmetryImages || cache.symmetry != symmetry ||
        cache.model != doc->Model()) {
        cache.forms.clear();
        cache.images = m_symmetryImages;
        cache.symmetry = symmetry;
        cache.model = doc->Model();
    }
    if (cache.modelView != m_modelView || cache.projection != m_projection || cache.viewport != m_viewport) {
        for (auto it = cache.forms.begin(); it != cache.forms.end();)
            it = it->second.camera ? cache.forms.erase(it) : std::next(it);
        cache.modelView = m_modelView;
        cache.projection = m_projection;
        cache.viewport = m_viewport;
    }
    kx_gl_SetSymmetry(m_symmetryImages);
    const ProgramSettings *s = Settings();
    const bool bezier = s ? s->drawBezier : false, bold = s ? s->boldHighlight : true;
    const bool names = s && s->statusBarNames;
    DrawnFormPainter painter;
    painter.Start(reinterpret_cast<const uint8_t(*)[3]>(m_colours.data()), int(m_colours.size()));
    for (size_t i = 0; i < n; ++i) {
        kx_OBJ o = objects[i];
        if (how.colourIn) {
            if (how.entry)
                how.colourIn[i] = how.entry[i];
            else
                painter.CurrentColour(how.colourIn[i].data());
        }
        if (how.shown) how.shown[i] = 0;
        if (!IsShownInView(o) || kx_GetObjectError(o) != 0 || !kx_GetObjectFormatted(o)) continue;
        if (how.shown) how.shown[i] = 1;
        const bool pass = how.pass && how.pass->count(o);
        if (!pass) ++drawn;
        if (names)
            doc->ShowStatusMessage(QStringLiteral("displaying %1 %2")
                                       .arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))),
                                            QString::fromLatin1(kx_GetObjectName(o))));
        const bool highlighted = IsHighlighted(o);
        const int type = kx_GetObjectType(o), cls = kx_GetTypeClass(type);
        // Bezier drawing depends on the camera (its forms go when it
        // moves); a stippled highlight starts its pattern at each line: those
        // objects are drawn vertex by vertex.
        const bool camera = bezier && ((cls == KX_CLASS_CURVE && kx_GetTypeSubClass(type) != 'N') ||
                                       cls == KX_CLASS_SURFACE || cls == KX_CLASS_CONTOURS);
        if (highlighted && !bold && cls != KX_CLASS_POINT) {
            painter.Immediate([&] {
                if (how.entry) glColor4fv(how.entry[i].data());
                if (pass)
                    passOver(o);
                else
                    DrawObject(o);
            });
            continue;
        }
        const int colour = kx_GetObjectColor(o), vis = kx_GetObjectVis(o);
        auto it = cache.forms.find(o);
        // An object changed since its form was recorded is no longer valid
        // (its evaluation was cleared) or was evaluated again since.
        if (it == cache.forms.end() || it->second.stale || !kx_GetObjectValid(o) || it->second.type != type ||
            it->second.colour != colour || it->second.vis != vis || it->second.camera != camera) {
            // Recorded aside: what the recording sets off (an evaluation, an
            // error told to the views) may change the kept forms meanwhile.
            DrawnForm f;
            f.type = type;
            f.colour = colour;
            f.vis = vis;
            f.pointClass = cls == KX_CLASS_POINT;
            f.camera = camera;
            DrawnForm *before = kx_gl_SetRecorder(&f);
            DrawObjectBody(o, false);
            kx_gl_SetRecorder(before);
            f.recorded = true;
            ++cache.recorded;
            it = cache.forms.insert_or_assign(o, std::move(f)).first;
        }
        const DrawnForm &f = it->second;
        painter.Add(f, highlighted, how.entry ? how.entry[i].data() : nullptr, !pass);
    }
    painter.Finish();
    return drawn;
}

void CKXWireView::PaintOverlays(QPainter &painter) {
    CVZGLView::PaintOverlays(painter);
    if (!m_complete || m_tags.empty()) return;
    // Tags are written over the picture in its pixels (as the other
    // overlays), top-left corner at the tag's point.
    painter.save();
    const qreal dpr = devicePixelRatioF();
    painter.resetTransform();
    painter.scale(1.0 / dpr, 1.0 / dpr);
    const QSize size = PictureSize();
    const QFontMetrics fm(painter.font());
    for (const NameTag &t : m_tags) {
        const QPoint at(t.x, size.height() - t.y);
        const QRect box = fm.boundingRect(t.text).translated(at.x(), at.y() + fm.ascent());
        if (m_opaqueTags) painter.fillRect(box, ColourFromCode(16));
        painter.setPen(ColourFromCode(t.colour));
        painter.drawText(at.x(), at.y() + fm.ascent(), t.text);
    }
    painter.restore();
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
    m_orientationObject = kx_DEFAULTOBJECT;
    m_keepForms = true;
}

CWireView::~CWireView() = default;

void CWireView::OnInitialUpdate() {
    if (const ProgramSettings *s = Settings()) {
        m_lightBackground = s->backgroundRed > 0.5f && s->backgroundGreen > 0.5f && s->backgroundBlue > 0.5f;
        m_blitInterval = m_savedBlitInterval = s->wfRepaint;
    }
    CKXWireView::OnInitialUpdate();
    if (const ProgramSettings *s = Settings()) m_nameTags = int(s->nameTags & 0x7f);
    AttachWireframeFrame(this);
}

bool CWireView::IsInModel(kx_OBJ object) const {
    CVzfDoc *doc = GetDocument();
    if (!object || !doc || !doc->Model()) return false;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        if (o == object) return true;
    return false;
}

void CWireView::SetNameTags(int bits) {
    bits &= 0x7f;
    if (bits == m_nameTags) return;
    m_nameTags = bits;
    RestartDrawing();
}

void CWireView::SetOrientationObject(kx_OBJ object) {
    m_orientationObject = object ? object : kx_DEFAULTOBJECT;
    RestartDrawing();
}

QCursor CWireView::GetViewCursor() const {
    if (m_dragging) return QCursor(Qt::CrossCursor);
    return QCursor(m_complete ? Qt::ArrowCursor : Qt::BusyCursor);
}

void CWireView::RefreshView() {
    CKXWireView::RefreshView();
    TellProfileBar(ProfileNews::Changed);
}

void CWireView::PreScene() {
    ForgetPickForms();
    // Every picture starts from the same state, whatever the passes between
    // pictures (picking, overlays) left behind.
    SetupGLState();
    glLineWidth(1);
    glDisable(GL_LINE_STIPPLE);
    const auto &bg = m_colours[16];
    glClearColor(bg[0] / 255.f, bg[1] / 255.f, bg[2] / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CVzfDoc *doc = GetDocument();
    m_next = (doc && doc->Model()) ? kx_GetModelFirstObj(doc->Model()) : nullptr;
    m_drawn = 0;
    m_tags.clear();
    CollectHighlighted();
    DrawGridAndAxes();
    m_highlightList.clear();
    if (doc)
        if (const HandleList *set = doc->GetCurrentSelectionSet()) m_highlightList = *set;
    // The cursor shows at once that the picture is being drawn.
    if (!m_dragging) setCursor(GetViewCursor());
}

int CWireView::DrawOneElement() {
    // A run of objects per step (from their kept forms, a run costs little
    // more than one object drawn vertex by vertex).
    constexpr size_t kStepObjects = 1024;
    std::vector<kx_OBJ> run;
    run.reserve(kStepObjects);
    while (m_next && run.size() < kStepObjects) {
        run.push_back(m_next);
        m_next = kx_GetObjectNextObj(m_next);
    }
    m_drawn += DrawObjects(run.data(), run.size());
    return m_next != nullptr;
}

namespace {
// Shown for the overlays: a positive visibility on an enabled layer.
bool MarksShown(kx_OBJ o) { return kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o); }
} // namespace

void CWireView::PostScene() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    ComputeMatrices();
    if (m_orientationObject && m_orientationObject != kx_DEFAULTOBJECT && MarksShown(m_orientationObject))
        DrawSelectedOrientationMarks(m_orientationObject, kx_GetObjectColor(m_orientationObject) & 15);
    const int mode = Settings() ? Settings()->orientationMarks : 2;
    const HandleList *set = doc->GetCurrentSelectionSet();
    const int count = set ? int(set->size()) : 0;
    if (set && ((mode == 1 && count == 1) || (mode == 2 && count >= 1)))
        for (kx_OBJ o : *set)
            if (o != m_orientationObject && !kx_IsSystemObject(o) && HasOrientationMarks(o) && MarksShown(o))
                DrawSelectedOrientationMarks(o, kx_GetObjectColor(o) & 15);
    if (m_nameTags & 0x7f) DrawNameTags();
    DrawPorcupine();
    Draw2DMask();
    DrawNudgeCrossHair();
    // The picture is complete once this pass ends.
    if (!m_dragging) setCursor(QCursor(Qt::ArrowCursor));
}

void CWireView::DrawSceneAtOnce() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    CollectHighlighted();
    std::vector<kx_OBJ> all;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        all.push_back(o);
    DrawObjects(all.data(), all.size());
}

void CWireView::OnSelectionChanged() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model() || !m_complete) {
        RestartDrawing();
        return;
    }
    const ProgramSettings *s = Settings();
    if (s && s->hourglassOnRedrawSS) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_nudgeObject) EndDrag(1);
    const HandleList now = doc->GetCurrentSelectionSet() ? *doc->GetCurrentSelectionSet() : HandleList();
    const std::unordered_set<kx_OBJ> selected(now.begin(), now.end());
    const std::unordered_set<kx_OBJ> before(m_highlightList.begin(), m_highlightList.end());
    // Only the objects whose highlight changed are drawn again: those that
    // left the selection and those that joined it (each once, however often
    // the lists name it).
    HandleList left, joined;
    std::unordered_set<kx_OBJ> seen;
    for (kx_OBJ o : m_highlightList)
        if (!kx_IsSystemObject(o) && !selected.count(o) && seen.insert(o).second) left.push_back(o);
    for (kx_OBJ o : now)
        if (!kx_IsSystemObject(o) && !before.count(o) && seen.insert(o).second) joined.push_back(o);
    // When the change reaches half of what the picture shows, the part of
    // the picture it covers is most of it: the picture is drawn again whole.
    if (2 * (left.size() + joined.size()) >= size_t(std::max(m_drawn, 1))) {
        RedrawForSelection();
        if (s && s->hourglassOnRedrawSS) QApplication::restoreOverrideCursor();
        return;
    }
    // Few changes: the part of the picture the changed objects cover, in
    // their old state and in their new one, is drawn again as a whole
    // picture draws it (cleared, then every object that reaches into it, in
    // model order), so that what the view shows there is what a whole
    // redraw shows, overlaps included. The screen forms of the picks say
    // where each object draws; without them the whole picture is drawn.
    HandleList changed = left;
    changed.insert(changed.end(), joined.begin(), joined.end());
    double box[4] = {1, 1, 0, 0};
    if (!changed.empty() && !PickFormsBox(changed, box)) {
        RedrawForSelection();
        if (s && s->hourglassOnRedrawSS) QApplication::restoreOverrideCursor();
        return;
    }
    if (!MakeCurrent()) {
        if (s && s->hourglassOnRedrawSS) QApplication::restoreOverrideCursor();
        return;
    }
    ComputeMatrices();
    m_highlightList = now;
    CollectHighlighted();
    // The overlays are painted over the stored picture from their list, so
    // marks leave by leaving the list (an overdraw in the background colour
    // would only grow it): the list is made again for the new selection,
    // with the grid's labels.
    ClearPostDraws();
    m_tags.clear();
    const int vw = m_viewport[2], vh = m_viewport[3];
    // The forms hold the plain objects: a highlighted point reaches 2
    // pixels further from its middle, a bold line 1 pixel; the margins
    // cover that and the rounding to pixels.
    constexpr double kDrawnMargin = 4, kReachMargin = 4;
    const int x0 = std::max(0, int(std::floor(box[0] - kDrawnMargin))),
              y0 = std::max(0, int(std::floor(box[1] - kDrawnMargin))),
              x1 = std::min(vw, int(std::ceil(box[2] + kDrawnMargin)) + 1),
              y1 = std::min(vh, int(std::ceil(box[3] + kDrawnMargin)) + 1);
    if (box[0] <= box[2] && x0 < x1 && y0 < y1) {
        const double reach[4] = {x0 - kReachMargin, y0 - kReachMargin, x1 + kReachMargin, y1 + kReachMargin};
        std::vector<kx_OBJ> around;
        PickFormsObjectsIn(reach, around);
        SetupGLState();
        glViewport(m_viewport[0], m_viewport[1], vw, vh);
        glLineWidth(1);
        glDisable(GL_LINE_STIPPLE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawGridAndAxes();
        DrawObjects(around.data(), around.size());
        glDisable(GL_SCISSOR_TEST);
    } else {
        // Nothing drawn changes: the grid's labels only (its lines lie
        // behind everything drawn).
        DrawGrid();
    }
    PostScene();
    glFlush();
    DoneCurrent();
    BlitBuffer();
    if (s && s->hourglassOnRedrawSS) QApplication::restoreOverrideCursor();
}

void CWireView::OnUpdate(CDocView *sender, int hint, kx_OBJ object) {
    // Errors found while the model was read again (Edit/Model File) bring
    // the Errors view up with the new model. It is posted: showing it opens
    // a view of the document, which must not happen while the document is
    // telling its views.
    if (CVzfDoc *doc = GetDocument(); doc && doc->ShowErrors())
        QMetaObject::invokeMethod(
            doc,
            [doc] {
                if (doc->ShowErrors()) doc->ShowErrorView();
            },
            Qt::QueuedConnection);
    // The kept picture of a drag lives while the drag does (a drag's own
    // steps do not come here): any later news lets it go.
    if (!m_dragging && !m_ssDrag) EndDragLayers();
    // The drawn forms of what changed go, before anything evaluates the
    // model again: the hint's object with its dependents, and every object
    // whose evaluation was cleared (the change clears them just before it
    // tells the views); a new or reloaded model takes them all.
    if (hint != HINT_SELECTION && hint != HINT_SELECTION_CLEARED && hint != 12) {
        if (hint == HINT_RELOADED || hint == 20 || hint == HINT_ABOUT_TO_RELOAD || hint == 19 ||
            hint == HINT_OBJECT_REPLACED || hint == HINT_SETTINGS) {
            ForgetDrawnForms();
        } else {
            if (object && object != kx_DEFAULTOBJECT) ForgetDrawnForm(object, hint != HINT_OBJECT_DESTROYED);
            // One of many objects going at once: the walk over the model
            // comes with the refresh that follows the edit.
            const CVzfDoc *doc = GetDocument();
            if (hint != HINT_OBJECT_DESTROYED || !doc || !doc->ObjectBatchOpen()) ForgetInvalidDrawnForms();
        }
    }
    CKXWireView::OnUpdate(sender, hint, object);
    if (hint != HINT_SELECTION && hint != HINT_SELECTION_CLEARED && hint != 12) ForgetPickForms();
    switch (hint) {
    case HINT_SELECTION:
    case HINT_SELECTION_CLEARED:
    case 12:
        OnSelectionChanged();
        break;
    case HINT_OBJECT_DESTROYED:
        // A picture under way goes on past the object (the kernel tells of
        // the destruction while the object is still in the model's list).
        if (m_next && m_next == object) m_next = kx_GetObjectNextObj(object);
        TellProfileBar(ProfileNews::ObjectDestroyed, object);
        if (m_orientationObject == object) m_orientationObject = kx_DEFAULTOBJECT;
        if (m_nudgeObject == object) AbandonNudge();
        if (m_dragObject == object) AbandonDrag();
        // The kept picture of a selection drag holds the object: the next
        // step draws the whole picture.
        if (m_layers.place.count(object)) EndDragLayers();
        // A moved object of a selection drag keeps its place (its start
        // point is paired with it) without a handle.
        std::replace(m_ssMoved.begin(), m_ssMoved.end(), object, kx_OBJ(nullptr));
        m_ssDependents.erase(std::remove(m_ssDependents.begin(), m_ssDependents.end(), object),
                             m_ssDependents.end());
        m_highlightList.erase(std::remove(m_highlightList.begin(), m_highlightList.end(), object),
                              m_highlightList.end());
        m_highlighted.erase(object);
        break;
    case HINT_RELOADED:
    case 20:
        m_orientationObject = kx_DEFAULTOBJECT;
        m_highlightList.clear();
        TellProfileBar(ProfileNews::Reloaded);
        RestartDrawing();
        break;
    case 7:
    case HINT_SHOW_ERROR:
    case 9:
    case 15:
        break;
    case HINT_ABOUT_TO_RELOAD:
    case 19:
        // The model is about to go: let go of the object iterator.
        m_next = nullptr;
        if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
        TellProfileBar(ProfileNews::AboutToReload);
        if (m_nudgeObject) AbandonNudge();
        break;
    case HINT_SETTINGS:
        if (const ProgramSettings *s = Settings()) {
            m_lightBackground =
                s->backgroundRed > 0.5f && s->backgroundGreen > 0.5f && s->backgroundBlue > 0.5f;
            m_blitInterval = m_savedBlitInterval = s->wfRepaint;
            m_spinPeriod = s->spinPeriod;
        }
        RebuildPalette();
        break;
    case HINT_OBJECT_REPLACED: {
        // The new object takes the old one's place: the profile bar's
        // objects and the orientation object follow it; a nudge of the old
        // one ends, and the old one is no longer highlighted.
        CVzfDoc *doc = GetDocument();
        const kx_OBJ old = doc ? doc->ReplacedObject() : nullptr;
        if (old && object) {
            TellProfileBar(ProfileNews::ObjectReplaced, old, object);
            if (m_orientationObject == old) m_orientationObject = object;
            if (m_nudgeObject == old) AbandonNudge();
            if (m_dragObject == old) AbandonDrag();
            if (m_layers.place.count(old)) EndDragLayers();
            std::replace(m_ssMoved.begin(), m_ssMoved.end(), old, object);
            std::replace(m_ssDependents.begin(), m_ssDependents.end(), old, object);
            m_highlightList.erase(std::remove(m_highlightList.begin(), m_highlightList.end(), old),
                                  m_highlightList.end());
            m_highlighted.erase(old);
        }
        RestartDrawing();
        break;
    }
    case 17:
        // Before a modal edit: a running nudge is kept and every picture of
        // the program's redraw queue finished, so the dialog opens over
        // whole pictures.
        if (m_nudgeObject) {
            EndDrag(1);
            if (ViewHost *app = ViewHost::Current())
                app->FinishRedrawQueue();
            else
                while (DrawNextStep()) {
                }
        }
        break;
    case 21:
        m_blitInterval = m_savedBlitInterval = 0;
        break;
    case 22:
        if (const ProgramSettings *s = Settings()) m_blitInterval = s->wfRepaint;
        m_savedBlitInterval = m_blitInterval;
        break;
    default:
        RestartDrawing();
        TellProfileBar(ProfileNews::Changed);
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
    if (!TakesLetterKey(e->key(), e->modifiers())) {
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnForceRedraw();
        return;
    case Qt::Key_F10:
        OnZoomToSelection();
        return;
    case Qt::Key_M:
        OnToggle2DMask();
        return;
    case Qt::Key_Escape:
        OnEscape();
        return;
    case Qt::Key_F7:
        ToggleOrtho();
        return;
    case Qt::Key_F5:
        // The key is refused as the menu entry is greyed.
        if (SymmetryImagesAllowed())
            ToggleSymmetryImages();
        else
            WarningBeep();
        return;
    case Qt::Key_G:
        ToggleGrid();
        return;
    default:
        CKXWireView::keyPressEvent(e);
    }
}
