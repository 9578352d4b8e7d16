#include "views/model_view.h"

#include "app/program_settings.h"
#include "dialogs/set_view_dlg.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/view_host.h"
#include <platform/message_box.h>

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/vecmath.h>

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

bool CVZGLView::ModelBox(double *mn, double *mx) {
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
    if (box.valid)
        kx_ApplySymmetryToBBox(model, &box);
    else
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
    } else {
        ComputeSceneSize();
    }
}

void CVZGLView::AfterRefresh() {
    if (ViewHost *app = ViewHost::Current()) app->UpdateCommandUI();
}

void CVZGLView::DrawCameraDragExtras() {
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        kx_gl_Index(17);
        DrawAxes(mn, mx);
    }
}

QString CVZGLView::LatText() const { return QString::asprintf("Lat %3.1f", m_cam.lat); }

QString CVZGLView::LonText() const { return QString::asprintf("Lon %3.1f", m_cam.lon); }

QString CVZGLView::RadiusLabel(double radius) {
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

QString CVZGLView::RadiusText() const { return QStringLiteral("Radius ") + RadiusLabel(m_cam.radius); }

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
    if (!ModelBox(mn, mx)) return;
    ComputeSceneSize();
    const double s = m_sceneSize * 0.125;
    if (mn[0] == mx[0] && mn[1] == mx[1] && mn[2] == mx[2] && s > 0)
        for (int k = 0; k < 3; ++k) {
            mn[k] -= s;
            mx[k] += s;
        }
    RememberCamera(1);
    ZoomToBox(mx, mn);
    RefreshView();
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
