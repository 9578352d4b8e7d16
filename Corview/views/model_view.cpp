#include "views/model_view.h"

#include "document/program_settings.h"
#include "dialogs/set_view_dlg.h"
#include "dialogs/view_along_dlg.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/view_host.h"
#include <platform/message_box.h>

#include <kxkernel/analysis.h>
#include <kxkernel/bbox.h>
#include <kxkernel/clearance.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/points.h>
#include <kxkernel/sda.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/vecmath.h>

#include <QKeyEvent>
#include <QMdiSubWindow>

#include <algorithm>
#include <cmath>

CVZGLView::CVZGLView(QWidget *parent) : CPolarGLView(parent) {
    if (ViewHost *app = ViewHost::Current()) {
        m_degreeIncrement = app->Settings().degreeIncrement;
        m_beep = app->Settings().beepOnError;
    }
}

CVZGLView::~CVZGLView() {
    if (CVzfDoc *doc = GetDocument()) doc->RemoveView(this);
}

bool CVZGLView::ModelBox(double *mn, double *mx, bool withImages) {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return false;
    kx_MODEL model = doc->Model();
    // The union of the boxes of the visible objects that evaluate, with the
    // model's symmetry images; the kernel's overall box when none does.
    BBox box{};
    box.valid = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        BBox b{};
        if (kx_GetObjectVis(o) <= 0 || kx_GetObjectError(o) != 0 || !kx_ForceValidTable(o) ||
            !kx_GetObjectBBox(o, &b))
            continue;
        for (int k = 0; k < 3; ++k) {
            if (!box.valid || b.min[k] < box.min[k]) box.min[k] = b.min[k];
            if (!box.valid || b.max[k] > box.max[k]) box.max[k] = b.max[k];
        }
        box.valid = 1;
    }
    if (box.valid) {
        if (withImages) kx_ApplySymmetryToBBox(model, &box);
    } else
        kx_GetModelBBox(model, 1, &box);
    if (!box.valid) return false;
    for (int k = 0; k < 3; ++k) {
        mn[k] = box.min[k];
        mx[k] = box.max[k];
    }
    return true;
}

double CVZGLView::ComputeSceneSize() {
    double mn[3], mx[3];
    double size = 10;
    if (ModelBox(mn, mx)) {
        const double d = std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                                   (mx[2] - mn[2]) * (mx[2] - mn[2]));
        if (std::fabs(d) >= 0.00001) size = d;
    }
    m_sceneSize = size;
    return size;
}

void CVZGLView::ZoomAllModel() {
    ComputeSceneSize();
    double mn[3], mx[3];
    if (!ModelBox(mn, mx)) {
        m_cam.radius = 10;
        return;
    }
    ZoomToBox(mx, mn);
}

void CVZGLView::SetHomeCamera() {
    CVzfDoc *doc = GetDocument();
    auto fold = [](double a) {
        if (a > 180) a -= 360;
        if (a < -180) a += 360;
        return a;
    };
    m_cam.roll = doc ? doc->HomeTwist() : 0;
    m_cam.lens = 42;
    if (doc && doc->Model()) {
        m_cam.lat = fold(kx_GetModelLat(doc->Model()));
        m_cam.lon = fold(kx_GetModelLon(doc->Model()));
        m_cam.ortho = kx_GetModelOrtho(doc->Model());
    }
    ZoomAllModel();
}

bool CVZGLView::IsShownInView(kx_OBJ object) const {
    if (kx_GetObjectVis(object) <= 0) return false;
    if (!m_viewLayers.empty()) {
        const int layer = kx_GetObjectLayer(object);
        for (int l : m_viewLayers)
            if (l == layer) return true;
        return false;
    }
    return kx_IsOnEnabledLayer(object) != 0;
}

void CVZGLView::OnUpdate(CDocView *, int hint, kx_OBJ) {
    if (hint == HINT_SETTINGS) {
        if (ViewHost *app = ViewHost::Current()) {
            m_degreeIncrement = app->Settings().degreeIncrement;
            m_beep = app->Settings().beepOnError;
        }
    } else if (hint == HINT_OBJECT_DESTROYED && GetDocument() && GetDocument()->ObjectBatchOpen()) {
        // One of many objects going at once: the scene's size is found
        // again with the refresh that follows the edit.
    } else {
        ComputeSceneSize();
    }
    // A model converted to other units is fitted again (F9), from where the
    // camera looks.
    if (hint == HINT_UNITS_CONVERTED) ZoomAll();
}

void CVZGLView::showEvent(QShowEvent *e) {
    CPolarGLView::showEvent(e);
    if (m_activationFrame) return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            m_activationFrame = sub;
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates was, Qt::WindowStates now) {
                        if ((was ^ now) & Qt::WindowActive) OnActivateView((now & Qt::WindowActive) != 0);
                    });
            break;
        }
}

void CVZGLView::OnActivateView(bool active) {
    // Only the activation speaks: the frame that loses the activation would
    // otherwise clear what the one that gains it has just shown.
    if (!active) return;
    if (CVzfDoc *doc = GetDocument()) doc->ShowPickPrompt(1);
}

void CVZGLView::AfterRefresh() {
    if (ViewHost *app = ViewHost::Current()) app->UpdateCommandUI();
}

void CVZGLView::DrawCameraDragExtras() { DrawModelAxes(); }

void CVZGLView::DrawModelAxes() {
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        kx_gl_Index(17);
        DrawAxes(mn, mx);
    }
}

QString CVZGLView::LatText() const { return QString::asprintf("Lat %3.1f", m_cam.lat); }

QString CVZGLView::LonText() const { return QString::asprintf("Lon %3.1f", m_cam.lon); }

QString CVZGLView::RadiusLabel(double radius) {
    // A radius that is no distance (infinite or not a number, from a point
    // at -DBL_MAX; or below zero) shows nothing.
    if (!std::isfinite(radius) || radius < 0) return QString();
    const int e = radius > 0 ? static_cast<int>(std::floor(std::log10(radius))) : 0;
    switch (e) {
    case 0:
        return QString::asprintf("%3.2f", radius);
    case 1:
        return QString::asprintf("%3.1f", radius);
    // Exponents 2 and 3 only: a radius of 12345 shows as 1.2E4, which is
    // what the pane (sized for "Radius 0000.0") can hold.
    case 2:
    case 3:
        return QString::asprintf("%3.0f", radius);
    case -1:
    case -2:
        return QString::asprintf("%3.3f", radius);
    default:
        return QString::asprintf("%2.1fE%d", radius / std::pow(10.0, e), e);
    }
}

QString CVZGLView::RadiusText() const {
    const QString label = RadiusLabel(m_cam.radius);
    return label.isEmpty() ? QString() : QStringLiteral("Radius ") + label;
}

void CVZGLView::ToggleAxes() {
    m_axesShown = !m_axesShown;
    RestartDrawing();
}

void CVZGLView::SetOrtho(int on) {
    RememberCamera(1);
    m_cam.ortho = on;
    RefreshView();
}

void CVZGLView::ZoomAll() {
    double mn[3], mx[3];
    // The symmetry images count only where this view shows them.
    if (!ModelBox(mn, mx, m_symmetryImages != 0)) return;
    ComputeSceneSize();
    // A box of no size (a lone point) is widened by an eighth of the model's
    // size, hidden objects included; the scene size stands in only when the
    // model has no size at all.
    const double modelSize = GetDocument() && GetDocument()->Model() ? kx_GetModelSize(GetDocument()->Model()) : 0;
    const double s = (modelSize > 0 ? modelSize : m_sceneSize) * 0.125;
    if (mn[0] == mx[0] && mn[1] == mx[1] && mn[2] == mx[2] && s > 0)
        for (int k = 0; k < 3; ++k) {
            mn[k] -= s;
            mx[k] += s;
        }
    RememberCamera(1);
    ZoomToBox(mx, mn);
    RefreshView();
}

// The model views' own keys (every model view: wireframe, offsets, render,
// curvature): Enter draws again, A the axes, O, P and V the projection, F9
// zooms to all; the rest are the camera's.
void CVZGLView::keyPressEvent(QKeyEvent *e) {
    if (!TakesLetterKey(e->key(), e->modifiers())) {
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        RestartDrawing();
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
    default:
        CPolarGLView::keyPressEvent(e);
    }
}

CVZGLView::SetViewFields CVZGLView::SetViewFromCamera() const {
    double eye[3];
    kx_Polar2Cartesian(m_cam.lat, m_cam.lon, m_cam.radius, eye);
    SetViewFields f;
    f.x = static_cast<float>(m_cam.target[0] + eye[0]);
    f.y = static_cast<float>(m_cam.target[1] + eye[1]);
    f.z = static_cast<float>(m_cam.target[2] + eye[2]);
    f.lat = static_cast<float>(m_cam.lat);
    f.lon = static_cast<float>(m_cam.lon);
    f.radius = static_cast<float>(m_cam.radius);
    f.lens = static_cast<float>(m_cam.lens);
    f.tilt = static_cast<float>(m_cam.roll);
    return f;
}

bool CVZGLView::ApplySetView(const SetViewFields &f) {
    // A field left as it was shown keeps the camera's own (double) value, so
    // that OK on an unchanged dialog moves nothing.
    const SetViewFields shown = SetViewFromCamera();
    // A lens of zero or less has no picture (the picture's half height is
    // radius x 12 / lens): refused, the camera stays.
    if (!(f.lens > 0) && f.lens != shown.lens) return false;
    if (!(f.radius > 0) && f.radius != shown.radius) return false;
    auto pick = [](float field, float was, double current) { return field == was ? current : double(field); };
    double eyeNow[3];
    kx_Polar2Cartesian(m_cam.lat, m_cam.lon, m_cam.radius, eyeNow);
    const double cam[3] = {pick(f.x, shown.x, m_cam.target[0] + eyeNow[0]),
                           pick(f.y, shown.y, m_cam.target[1] + eyeNow[1]),
                           pick(f.z, shown.z, m_cam.target[2] + eyeNow[2])};
    RememberCamera(1);
    auto fold = [](double a) {
        if (a > 180) a -= 360;
        if (a < -180) a += 360;
        return a;
    };
    m_cam.lat = fold(pick(f.lat, shown.lat, m_cam.lat));
    m_cam.lon = fold(pick(f.lon, shown.lon, m_cam.lon));
    m_cam.radius = pick(f.radius, shown.radius, m_cam.radius);
    m_cam.roll = pick(f.tilt, shown.tilt, m_cam.roll);
    m_cam.lens = pick(f.lens, shown.lens, m_cam.lens);
    double eye[3];
    kx_Polar2Cartesian(m_cam.lat, m_cam.lon, m_cam.radius, eye);
    for (int k = 0; k < 3; ++k)
        m_cam.target[k] = cam[k] - eye[k];
    RefreshView();
    return true;
}

void CVZGLView::OnSetView() {
    CSetViewDlg dlg(this);
    dlg.m_fields = SetViewFromCamera();
    if (dlg.exec() == QDialog::Accepted && !ApplySetView(dlg.m_fields))
        platform::MessageBox(QStringLiteral("The lens and the radius must be greater than 0."), QString(),
                             platform::MB_ICONWARNING);
}

// ---------------------------------------------------------------- View Along, View Normal To

namespace {

HandleList SelectionOf(CVzfDoc *doc) {
    HandleList sel;
    if (doc && doc->Model()) doc->GetSelectionArray(sel, 0, 0);
    return sel;
}

// The first distinct objects of the selection, at most limit + 1: enough
// to tell a selection of up to limit objects from a larger one without
// going through a large one (the menus ask on every selection change).
HandleList FirstOfSelection(CVzfDoc *doc, size_t limit) {
    HandleList few;
    if (!doc || !doc->Model()) return few;
    for (kx_OBJ o : *doc->GetCurrentSelectionSet())
        if (std::find(few.begin(), few.end(), o) == few.end()) {
            few.push_back(o);
            if (few.size() > limit) break;
        }
    return few;
}

bool Unit(double *v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(n > 0)) return false;
    for (int k = 0; k < 3; ++k)
        v[k] /= n;
    return true;
}

// Planarity tolerance: a tenth of the object's own size.
double TenthOfSize(kx_OBJ o) { return 0.1 * kx_GetObjectSize(o); }

} // namespace

CVZGLView::AlongKind CVZGLView::ViewAlongKind(bool normal) const {
    const HandleList sel = FirstOfSelection(GetDocument(), 3);
    auto allPoints = [&sel] {
        for (kx_OBJ o : sel)
            if (kx_GetObjectClass(o) != KX_CLASS_POINT) return false;
        return true;
    };
    if (sel.size() == 1) {
        kx_OBJ o = sel[0];
        const char sub = kx_GetObjectSubClass(o);
        double p[3], n[3];
        if (sub == 'F') return AlongKind::Frame;
        if (sub == 'a') return AlongKind::Plane;
        if (sub == 'r') return normal ? AlongKind::Magnet : AlongKind::Bead;
        if (!normal) {
            if (sub == 'e') return AlongKind::Bead;
            if (sub == 'l') return AlongKind::Line;
        } else {
            if (sub == 'm') return AlongKind::Magnet;
            if ((sub == 'c' || sub == 'n') && kx_IsCurveObjectPlanar(o, TenthOfSize(o), p, n))
                return AlongKind::Curve;
            if (sub == 's' && kx_IsSurfPlanar(o, TenthOfSize(o), p, n)) return AlongKind::Surface;
        }
        return AlongKind::None;
    }
    if (!normal && sel.size() == 2 && allPoints()) return AlongKind::TwoPoints;
    if (normal && sel.size() == 3 && allPoints()) return AlongKind::ThreePoints;
    return AlongKind::None;
}

bool CVZGLView::ViewAlongDirection(bool normal, int axis, double d[3]) const {
    CVzfDoc *doc = GetDocument();
    const HandleList sel = SelectionOf(doc);
    const double modelTol = doc && doc->Model() ? 0.1 * kx_GetModelSize(doc->Model()) : 0.0;
    double p[3], q[3], r[3], axes[9];
    switch (ViewAlongKind(normal)) {
    case AlongKind::None:
        return false;
    case AlongKind::Frame:
        if (!kx_EvalFrame(sel[0], p, axes) || axis < 0 || axis > 2) return false;
        std::copy(axes + 3 * axis, axes + 3 * axis + 3, d);
        break;
    case AlongKind::Plane:
        if (!kx_EvalPlane(sel[0], p, q)) return false;
        if (normal)
            std::copy(q, q + 3, d);
        else if (!kx_AnyNormalDirection(3, q, d))
            return false;
        break;
    case AlongKind::Bead:
        if (!kx_GetTangentAtBead(sel[0], p, d)) return false;
        break;
    case AlongKind::Line:
        if (kx_EvalLine(sel[0], p, d) != 0) return false;
        break;
    case AlongKind::TwoPoints:
        if (!kx_EvalPoint(sel[0], p) || !kx_EvalPoint(sel[1], q)) return false;
        for (int k = 0; k < 3; ++k)
            d[k] = q[k] - p[k];
        break;
    case AlongKind::Curve:
    case AlongKind::Surface: {
        const int planar = ViewAlongKind(normal) == AlongKind::Curve
                               ? kx_IsCurveObjectPlanar(sel[0], modelTol, p, q)
                               : kx_IsSurfPlanar(sel[0], modelTol, p, q);
        if (!planar) return false;
        for (int k = 0; k < 3; ++k)
            d[k] = -q[k];
        break;
    }
    case AlongKind::Magnet:
        if (!kx_GetUnitNormalAtMagnet(sel[0], p, d)) return false;
        break;
    case AlongKind::ThreePoints:
        if (!kx_EvalPoint(sel[0], p) || !kx_EvalPoint(sel[1], q) || !kx_EvalPoint(sel[2], r) ||
            kx_FrameBy3Pts(p, q, r, axes) != kx_FrameBy3Pts_Success)
            return false;
        std::copy(axes + 6, axes + 9, d);
        break;
    }
    return Unit(d);
}

int CVZGLView::GetSelectionBox(const std::vector<kx_OBJ> &objects, double *a, double *b) const {
    if (objects.empty()) return 0;
    SDAH list{0, nullptr};
    for (kx_OBJ o : objects)
        kx_AppendToSDAH(&list, o);
    BBox box;
    kx_InitBBox(&box);
    kx_GetCombinedBBox(&list, &box);
    kx_RedimSDAH(&list, 0);
    if (!box.valid) return 0;
    if (kx_GetBBoxSize(&box) != 0) {
        std::copy(box.max, box.max + 3, a);
        std::copy(box.min, box.min + 3, b);
        return 2;
    }
    double p[3];
    if (kx_GetObjectClass(objects[0]) == KX_CLASS_POINT && kx_EvalPoint(objects[0], p)) {
        std::copy(p, p + 3, a);
        std::copy(p, p + 3, b);
    } else {
        std::copy(box.max, box.max + 3, a);
        std::copy(box.min, box.min + 3, b);
    }
    return 1;
}

bool CVZGLView::ApplyViewAlong(bool normal, int axis, bool reverse, bool zoom) {
    const AlongKind kind = ViewAlongKind(normal);
    double d[3];
    if (!ViewAlongDirection(normal, axis, d)) return false;
    // The camera sits on the side the direction points away from, so that
    // it looks along the direction.
    if (!reverse)
        for (double &c : d)
            c = -c;
    double lat = 0, lon = 0, length = 0;
    if (!kx_Cartesian2Polar(d, &lat, &lon, &length)) return false;
    auto fold = [](double a) {
        if (a > 180) a -= 360;
        if (a < -180) a += 360;
        return a;
    };
    RememberCamera(1);
    m_cam.lat = fold(lat);
    m_cam.lon = fold(lon);
    m_cam.ortho = 1;
    if (zoom) {
        double a[3], b[3];
        const int got = GetSelectionBox(SelectionOf(GetDocument()), a, b);
        if (got == 2 && (kind == AlongKind::Frame || kind == AlongKind::Plane)) {
            ZoomToBox(a, b);
        } else if (got > 0) {
            // The centre of what was picked (for a single point, the point).
            for (int k = 0; k < 3; ++k)
                m_cam.target[k] = (a[k] + b[k]) / 2;
        }
    }
    RefreshView();
    return true;
}

void CVZGLView::OnViewAlong(bool normal) {
    CVzfDoc *doc = GetDocument();
    const AlongKind kind = ViewAlongKind(normal);
    if (!doc || kind == AlongKind::None) return;
    const HandleList sel = SelectionOf(doc);
    QString title = normal ? QStringLiteral("View Normal To ") : QStringLiteral("View Along ");
    if (sel.size() == 1) {
        char name[128] = {0};
        kx_GetObjectFullName(sel[0], name);
        title += QString::fromLatin1(name);
    }
    CViewAlongDlg dlg(normal, this);
    dlg.setWindowTitle(title);
    doc->GetViewAlongOptions(dlg.m_axis, dlg.m_reverse, dlg.m_zoom);
    dlg.m_axisEnabled = kind == AlongKind::Frame;
    if (dlg.exec() != QDialog::Accepted) return;
    doc->SetViewAlongOptions(dlg.m_axis, dlg.m_reverse, dlg.m_zoom);
    ApplyViewAlong(normal, dlg.m_axis, dlg.m_reverse != 0, dlg.m_zoom != 0);
}
