/*
 * Colours a surface by a scalar field (a curvature, velocity, mesh angle or clearance) and draws
 * it in a 3D view with direction lines, a normal and the zero contour. Create builds the view from
 * the document's selection, and AttachLegend runs the first update through OnUpdate. ComputeValues
 * samples the field on the view's own copy of the surface table, and DrawColourMap turns those
 * samples into colours through the range kept in the legend. A null m_table means there is nothing
 * to draw. The objects held are handles into the model, so OnUpdate must follow them, by
 * replacement or by name, before values are computed again.
 */
#include "views/curvature_view.h"

#include "document/program_settings.h"
#include "dialogs/surf_curv_dlg.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/surf_legend.h"
#include "views/view_host.h"
#include <platform/message_box.h>

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/clearance.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/vecmath.h>

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {

// Null while there is no view host; FillLogicalPalette and SetupGLState then fall back to a black
// background.
const ProgramSettings *Settings() {
    ViewHost *app = ViewHost::Current();
    return app ? &app->Settings() : nullptr;
}

bool IsSurface(kx_OBJ o) { return o && kx_GetTypeClass(kx_GetObjectType(o)) == KX_CLASS_SURFACE; }

s_Array *NewArray() {
    auto *a = new s_Array;
    kx_InitializeArray(a, kx_ARRAY_DOUBLE);
    return a;
}

// The elements are let go by the kernel's kx_Redim before the struct itself is deleted. A null
// pointer is accepted, and the caller's pointer ends null, so a second call does nothing.
void FreeArray(s_Array *&a) {
    if (!a) return;
    kx_Redim(a, 0);
    delete a;
    a = nullptr;
}

} // namespace

CSurfaceCurvature::CSurfaceCurvature(QWidget *parent) : CVZGLView(parent) {
    // Matches the entries FillLogicalPalette makes: 16 ramp colours, the background and the
    // foreground.
    m_nNumColors = 18;
    m_blitInterval = 0;
    m_savedBlitInterval = 0;
}

CSurfaceCurvature::~CSurfaceCurvature() { FreeArray(m_ownTable); }

// The order of the selection matters: the surface comes first, the object to measure clearance to
// second. A system object is refused as the surface.
bool CSurfaceCurvature::SelectionServes(CVzfDoc *doc) {
    if (!doc || !doc->Model()) return false;
    const HandleList &sel = doc->Selection();
    if (sel.size() != 1 && sel.size() != 2) return false;
    if (!IsSurface(sel[0]) || kx_IsSystemObject(sel[0])) return false;
    return sel.size() == 1 || (sel[1] && kx_QualifiesForClearance(sel[1]));
}

// Null comes back with an empty error when there is no document or model, or when the dialog is
// cancelled, so a caller can tell a cancel from a refusal, which fills the error in. A quiet call
// shows neither the message box nor the dialog and goes on with the kind and angle the view has.
CSurfaceCurvature *CSurfaceCurvature::Create(CVzfDoc *doc, bool quiet, QWidget *dialogParent, QString *error) {
    if (error) error->clear();
    if (!doc || !doc->Model()) return nullptr;
    // The menu item is enabled only for a selection that serves; any other
    // caller is told in words (never the internal-error box, which offers
    // to end the program).
    if (!SelectionServes(doc)) {
        if (error)
            *error = QStringLiteral("One surface, or a surface and an object to measure clearance to, must be "
                                    "selected for the Surface Curvature view.");
        return nullptr;
    }
    const HandleList &sel = doc->Selection();
    const int nss = int(sel.size());
    kx_OBJ surface = sel[0];
    kx_OBJ second = nss == 2 ? sel[1] : nullptr;
    if (kx_GetObjectError(surface) != 0) {
        if (!quiet) platform::MessageBox(QStringLiteral("Object is in error!"), QString(), platform::MB_ICONWARNING, dialogParent);
        if (error) *error = QStringLiteral("Object is in error!");
        return nullptr;
    }
    auto *view = new CSurfaceCurvature;
    view->SetDocument(doc);
    view->m_surface = surface;
    view->m_second = second;
    view->m_objectCount = nss;
    // The names are kept next to the handles because the handles do not outlive a reload of the
    // model; OnUpdate looks the objects up again by these names.
    view->m_names[0] = kx_GetObjectName(surface);
    if (second) view->m_names[1] = kx_GetObjectName(second);
    if (view->m_kind < 0) {
        view->m_kind = 0;
        view->m_angle = 0;
    }
    if (!quiet) {
        CSurfCurvDlg dlg(dialogParent);
        dlg.m_kind = view->m_kind;
        dlg.m_angle = view->m_angle;
        if (dlg.exec() != QDialog::Accepted) {
            // The view is already tied to the document here, so it is taken off it before it is
            // deleted.
            view->SetDocument(nullptr);
            delete view;
            return nullptr;
        }
        view->m_kind = dlg.m_kind;
        view->m_angle = dlg.m_angle;
    }
    view->SetDescription();
    return view;
}

void CSurfaceCurvature::SetDescription() {
    switch (m_kind) {
    case 0:
        m_description = QString::asprintf("Normal Curvature, %5.0f deg.", double(m_angle));
        break;
    case 1:
        m_description = QStringLiteral("Gaussian Curvature");
        break;
    case 2:
        m_description = QStringLiteral("Mean Curvature");
        break;
    case 3:
        m_description = QString::asprintf("Velocity, %5.0f deg.", double(m_angle));
        break;
    case 4:
        m_description = QStringLiteral("Mesh angle (degrees)");
        break;
    case 5:
        m_description = QStringLiteral("Clearance");
        break;
    default:
        m_description.clear();
    }
    // The frame's title begins with the description.
    emit descriptionChanged();
}

// The legend must be set before the update, since OnUpdate writes the data's range into it while
// m_takeRange is on. The flag is cleared afterwards, so later changes of the model leave a range
// chosen in OnColorRange alone. A new kind still sets the range, in SetCurvatureKind and
// OnChangeSurfaceCurvatures.
void CSurfaceCurvature::AttachLegend(CSurfLegend *legend) {
    if (!legend) return;
    m_legend = legend;
    OnUpdate(nullptr, 0, nullptr);
    m_takeRange = 0;
    legend->OnInitialUpdate(this);
}

void CSurfaceCurvature::FillLogicalPalette() {
    m_colours.assign(18, {0, 0, 0});
    for (int i = 0; i < 16; ++i) {
        float r = 0, g = 0, b = 0;
        kx_gl_PaletteColor(i, &r, &g, &b);
        m_colours[size_t(i)] = {uint8_t(std::lround(r * 255)), uint8_t(std::lround(g * 255)),
                                uint8_t(std::lround(b * 255))};
    }
    const ProgramSettings *s = Settings();
    const float bg[3] = {s ? s->backgroundRed : 0.f, s ? s->backgroundGreen : 0.f, s ? s->backgroundBlue : 0.f};
    for (int k = 0; k < 3; ++k) {
        m_background[k] = static_cast<uint8_t>(std::clamp(bg[k], 0.f, 1.f) * 255);
        // The foreground is chosen for each channel apart, as the far end from the background: a
        // background of (0.2, 0.6, 0) gives a foreground of (255, 0, 255).
        m_foreground[k] = bg[k] > 0.5f ? 0 : 255;
    }
    m_colours[16] = {m_background[0], m_background[1], m_background[2]};
    m_colours[17] = {m_foreground[0], m_foreground[1], m_foreground[2]};
}

void CSurfaceCurvature::OnInitialUpdate() {
    CPolarGLView::OnInitialUpdate();
    m_title = QStringLiteral("Surface Curvature");
    BBox box{};
    // The table is made valid before the box is asked for. The camera is remembered ahead of the
    // zoom, so what is remembered is the camera as it stood before.
    if (m_surface && kx_ForceValidTable(m_surface) && kx_GetObjectBBox(m_surface, &box)) {
        RememberCamera(1);
        ZoomToBox(box.max, box.min);
        RefreshView();
    }
}

// Closing is put off, so OnUpdate and DrawColourMap can still be called on this view for a while;
// both test m_closing and return. Callers return straight after this, as the handles are null by
// then.
void CSurfaceCurvature::QueueClose(const QString &message) {
    // The view lets go of its objects at once: nothing of the model is
    // evaluated or drawn from them again, whatever runs before the frame
    // goes.
    m_closing = true;
    m_table = nullptr;
    m_surface = m_second = nullptr;
    if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
    CloseViewFrameLater(this, message, platform::MB_ICONWARNING);
}

// Takes table indices from 0 in i and j, while the coordinate index in the kernel's array runs
// from 1 to 3. Without a table the point is the origin.
void CSurfaceCurvature::TablePoint(int i, int j, double *p) const {
    for (int k = 0; k < 3; ++k)
        p[k] = m_table ? kx::A3(m_table, i, j, k + 1) : 0.0;
}

// Fills m_values, the data range and m_table for the present kind and angle. m_table is cleared
// first and set again once the copy is good, so a failure leaves the view with nothing to draw
// instead of values that do not fit the table. Clearance needs a second object and fails without
// one.
bool CSurfaceCurvature::ComputeValues() {
    m_table = nullptr;
    CVzfDoc *doc = GetDocument();
    if (!m_surface || !doc || !doc->Model() || !kx_ForceValidTable(m_surface)) return false;
    if (m_kind == 5 && m_objectCount < 2) return false;
    int32_t orient = 0;
    kx_GetObjectOrient(m_surface, &orient);
    int nu = 0, nv = 0;
    const s_Array *table = kx_GetSurfaceTable(m_surface, &nu, &nv);
    if (!table) return false;
    // The view keeps its own copy: the surface's table goes when the model
    // changes, and a coarse table is evaluated again on a finer grid.
    if (!m_ownTable) m_ownTable = NewArray();
    // Each direction is raised to at least 32 intervals on its own: a 20 by 50 table becomes 32 by
    // 50, evaluated at 33 by 51 points. The array bounds run from -1 to nu + 1, one place beyond
    // the 0 to nu read by the view on both sides.
    if (nu < 32 || nv < 32) {
        nu = std::max(nu, 32);
        nv = std::max(nv, 32);
        s_Array u, v;
        kx_InitializeArray(&u, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&v, kx_ARRAY_DOUBLE);
        kx_Redim(&u, 1, -1, nu + 1);
        kx_Redim(&v, 1, -1, nv + 1);
        kx_FillParamList(1, 0, 1, &u);
        kx_FillParamList(1, 0, 1, &v);
        kx_Redim(m_ownTable, 0);
        m_ownTable->kind = kx_ARRAY_DOUBLE;
        const bool ok = kx_Redim(m_ownTable, 3, -1, nu + 1, -1, nv + 1, 1, 3) == 0 &&
                        kx_Surface(m_surface, &u, &v, 0, m_ownTable);
        // The parameter lists are let go before the result is looked at, so the failing path frees
        // them too.
        kx_Redim(&u, 0);
        kx_Redim(&v, 0);
        if (!ok) return false;
    } else {
        // The copy takes the table's kind (real and double elements are
        // both doubles).
        kx_Redim(m_ownTable, 0);
        m_ownTable->kind = table->kind;
        if (!kx_CopyArray(m_ownTable, table)) return false;
    }
    m_table = m_ownTable;
    m_nu = nu;
    m_nv = nv;
    // Stored row by row with nv + 1 values to a row: on a 32 by 32 grid there are 1089 values, and
    // (2, 5) is at 2 * 33 + 5 = 71.
    m_values.assign(size_t(nu + 1) * size_t(nv + 1), 0.0);
    m_size = kx_GetObjectSize(m_surface);
    // The limits below divide by the size, so a surface of size zero cannot be coloured.
    if (m_size == 0) {
        m_table = nullptr;
        return false;
    }
    const double size = m_size;
    // Limits scaled to the object's size. A value whose magnitude reaches high does not widen the
    // range, and one under low counts as zero. For size 10, normal and mean curvature get 10 and
    // 1e-8, Gaussian curvature, being one over a length squared, gets 100 and 1e-16, and velocity,
    // which grows with size, gets 1000 and 1e-6.
    double high = 0, low = 0;
    switch (m_kind) {
    case 1:
        high = (100 / size) * (100 / size);
        low = (1e-7 / size) * (1e-7 / size);
        break;
    case 3:
        high = 100 * size;
        low = 100 * size * 1e-9;
        break;
    case 4:
        high = 100;
        low = 1e-7;
        break;
    case 5:
        high = 3 * size;
        low = 3 * size * 1e-9;
        break;
    default:
        high = 100 / size;
        low = 1e-7 / size;
        break;
    }
    const double c = std::cos(m_angle * M_PI / 180), s = std::sin(m_angle * M_PI / 180);
    const bool devSurf = kx_GetObjectType(m_surface) == KX_TYPE_DEVSURF;
    bool counted = false;
    double mn = 0, mx = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double normal[4] = {0}, first[4] = {0}, second[4] = {0};
            double v = 0;
            if (m_kind == 5) {
                double q[3];
                TablePoint(i, j, q);
                double clearance = 0;
                v = kx_ClearancePointObject(nullptr, q, m_second, &clearance) ? clearance : 0.0;
            } else {
                kx_FundForms(nu, nv, m_table, 2, orient, i, j, normal, first, second);
                // The coefficients of both fundamental forms sit at indices 1 to 3. den is the
                // first form in the direction (c, s) of the parameter plane: normal curvature is
                // the second form divided by it, and velocity is its square root.
                const double E = first[1], F = first[2], G = first[3];
                const double L = second[1], M = second[2], N = second[3];
                const double g = E * G - F * F;
                const double den = E * c * c + 2 * F * c * s + G * s * s;
                switch (m_kind) {
                case 0:
                    v = den != 0 ? (L * c * c + 2 * M * c * s + N * s * s) / den : 0.0;
                    break;
                case 1:
                    // A developable surface has zero Gaussian curvature by definition, so it is
                    // set outright; the computed value would be rounding noise.
                    v = g != 0 && !devSurf ? (L * N - M * M) / g : 0.0;
                    break;
                case 2:
                    v = g != 0 ? (E * N - 2 * F * M + G * L) / (2 * g) : 0.0;
                    break;
                case 3:
                    v = den > 0 ? std::sqrt(den) : 0.0;
                    break;
                case 4:
                    // The departure of the mesh from a right angle, 0 where the u and v directions
                    // are perpendicular. With E = 2, F = 1, G = 1, g is 1 and the result is 45
                    // degrees. Where g is not positive the result is 90 degrees with the sign of
                    // F, or 0 if F is 0 too.
                    v = std::atan2(F, g > 0 ? std::sqrt(g) : 0.0) * (180.0 / M_PI);
                    break;
                }
            }
            // Noise around zero would change sign from point to point and litter the surface with
            // false zero contours.
            if (std::fabs(v) < low) v = 0;
            m_values[size_t(i) * size_t(nv + 1) + size_t(j)] = v;
            if (std::fabs(v) < high) {
                if (!counted) {
                    mn = mx = v;
                    counted = true;
                } else {
                    mn = std::min(mn, v);
                    mx = std::max(mx, v);
                }
            }
        }
    if (!counted) {
        // No value lies below the limit: the range is the data's own.
        kx_Assert("lhit", "Surfcurv", __LINE__);
        mn = mx = m_values.empty() ? 0.0 : m_values[0];
        for (double v : m_values) {
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
    }
    // Values left out of the range are brought to its ends. For size 10 and normal curvature, a
    // spike of 500 is over the limit of 10; if the others lie between 0 and 4 it is stored as 4,
    // and does not squeeze the rest into one end of the ramp.
    for (double &v : m_values)
        v = std::clamp(v, mn, mx);
    m_minimum = float(mn);
    m_maximum = float(mx);
    // A field that is constant but for rounding must not have its noise spread over the whole
    // ramp. With high at 10 the range has to exceed 1e-5; otherwise RampParameter gives the middle
    // colour throughout.
    m_rangeSignificant = (mx - mn > 1e-6 * high) ? 1 : 0;
    return true;
}

// Kinds 0 to 4 need the surface alone; 5, clearance, is taken only while a second object is held.
// A kind out of range returns false and changes nothing.
bool CSurfaceCurvature::SetCurvatureKind(int kind, float angle) {
    if (kind < 0 || kind > (m_objectCount == 2 ? 5 : 4)) return false;
    m_kind = kind;
    m_angle = angle;
    SetDescription();
    if (!ComputeValues()) return false;
    if (m_legend) {
        m_legend->m_low = m_minimum;
        m_legend->m_high = m_maximum;
    }
    RestartDrawing();
    return true;
}

void CSurfaceCurvature::OnChangeSurfaceCurvatures() {
    CSurfCurvDlg dlg(this);
    dlg.m_kind = m_kind <= 2 ? m_kind : 0;
    dlg.m_angle = m_angle;
    if (dlg.exec() != QDialog::Accepted) return;
    m_kind = dlg.m_kind;
    m_angle = dlg.m_angle;
    SetDescription();
    if (!ComputeValues()) {
        QueueClose();
        return;
    }
    if (m_legend) {
        m_legend->m_low = m_minimum;
        m_legend->m_high = m_maximum;
    }
    RestartDrawing();
}

void CSurfaceCurvature::OnColorRange() {
    if (!m_legend) return;
    CSCColorDlg dlg(this, m_maximum, m_minimum);
    dlg.m_high = m_legend->m_high;
    dlg.m_low = m_legend->m_low;
    if (dlg.exec() != QDialog::Accepted) return;
    // The two limits may be entered either way round: 5 as low and 2 as high are stored as 2 and
    // 5. The values need no new computation, as colours are looked up from the range at drawing
    // time.
    m_legend->m_high = std::max(dlg.m_high, dlg.m_low);
    m_legend->m_low = std::min(dlg.m_high, dlg.m_low);
    RestartDrawing();
}

// Maps a value to 0 to 1 along the ramp, clamped at both ends: with a range of 2 to 6, 3 gives
// 0.25 and 9 gives 1. When both limits are equal the ramp becomes a step at that limit, which
// avoids a division by zero.
double CSurfaceCurvature::RampParameter(double v) const {
    if (!m_rangeSignificant) return 0.5;
    // Until the legend has a range the data's own range serves.
    const double lo = m_legend ? m_legend->m_low : m_minimum, hi = m_legend ? m_legend->m_high : m_maximum;
    if (!(hi != lo)) return v > lo ? 1.0 : 0.0;
    const double t = (v - lo) / (hi - lo);
    return t <= 0 ? 0.0 : t >= 1 ? 1.0 : t;
}

void CSurfaceCurvature::SetupGLState() {
    const ProgramSettings *s = Settings();
    // Opaque: the picture is composed over the window.
    glClearColor(s ? s->backgroundRed : 0.f, s ? s->backgroundGreen : 0.f, s ? s->backgroundBlue : 0.f, 1);
    // With GL_LEQUAL a line drawn later at the same depth as the surface still shows.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    CheckGLError("glEnable(GL_DEPTH_TEST)");
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
}

void CSurfaceCurvature::PreScene() {
    SetupGLState();
    // Dithering also affects a clear, so it is off meanwhile to keep the background even.
    glDisable(GL_DITHER);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DITHER);
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        glColor3ubv(m_foreground);
        DrawAxes(mn, mx);
    }
    CheckGLError("CSurfaceCurvature::PreScene");
}

int CSurfaceCurvature::RenderIntoDIB() {
    // The window's painter shares the context and leaves its own state
    // after every copy to the window: each step sets the view's again.
    if (!m_failed && MakeCurrent()) {
        SetupGLState();
        InitViewport();
        DoneCurrent();
    }
    return CVZGLView::RenderIntoDIB();
}

int CSurfaceCurvature::DrawOneElement() {
    // The legend is drawn anew with each map, so code that changes the range has just this view to
    // restart.
    if (m_legend) m_legend->RestartDrawing();
    DrawColourMap();
    return 0;
}

void CSurfaceCurvature::DrawCameraDragExtras() {
    DrawColourMap();
    CVZGLView::DrawCameraDragExtras();
}

void CSurfaceCurvature::DrawColourMap() {
    // A model that went (its document closing) leaves the surface's handle
    // behind: nothing is drawn from it.
    CVzfDoc *doc = GetDocument();
    if (!m_table || m_closing || m_values.empty() || !m_surface || !doc || !doc->Model()) return;
    const int nu = m_nu, nv = m_nv;
    // Sets the current GL colour, so it has to be called before the vertex it belongs to.
    auto colour = [&](int i, int j) {
        float r, g, b;
        RampColour(RampParameter(Value(i, j)), &r, &g, &b);
        glColor3f(r, g, b);
    };
    // One strip to each row of cells, taking points from row i and row i + 1 in turn; a 32 by 32
    // grid gives 32 strips of 66 vertices. Smooth shading blends the colours between the points.
    for (int i = 0; i < nu; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= nv; ++j)
            for (int r : {i, i + 1}) {
                colour(r, j);
                double p[3];
                TablePoint(r, j, p);
                glVertex3dv(p);
            }
        glEnd();
    }
    double d[3];
    // A shift of 0.5 % of the object's size along the camera's direction. The direction lines and
    // the zero contour are moved by it, since lines lying in the surface itself would break up in
    // the depth test.
    kx_Polar2Cartesian(m_cam.lat, m_cam.lon, 0.005 * m_size, d);
    // The normal at the middle of the surface.
    const double mid[2] = {0.5, 0.5};
    double P[3], n[3];
    if (kx_SurfaceNormal(m_surface, mid, P, n) == 0) {
        glColor3f(1, 1, 1);
        glBegin(GL_LINE_STRIP);
        glVertex3dv(P);
        glVertex3d(P[0] + m_size * n[0] / 3, P[1] + m_size * n[1] / 3, P[2] + m_size * n[2] / 3);
        glEnd();
    }
    // A point of the table at fractional (u, v), bilinear.
    auto interp = [&](double u, double v, double *out) {
        const double x = std::clamp(u, 0.0, 1.0) * nu, y = std::clamp(v, 0.0, 1.0) * nv;
        // The last cell also serves the far edge, so no point beyond the grid is read: with nu at
        // 32, u = 1 gives x = 32, i = 31 and fx = 1.
        const int i = std::min(int(x), nu - 1), j = std::min(int(y), nv - 1);
        const double fx = x - i, fy = y - j;
        double a[3], b[3], cc[3], e[3];
        TablePoint(i, j, a);
        TablePoint(i + 1, j, b);
        TablePoint(i, j + 1, cc);
        TablePoint(i + 1, j + 1, e);
        for (int k = 0; k < 3; ++k)
            out[k] = (1 - fx) * (1 - fy) * a[k] + fx * (1 - fy) * b[k] + (1 - fx) * fy * cc[k] + fx * fy * e[k];
    };
    // These two kinds depend on the angle, so nine evenly spaced lines show its direction on the
    // surface. Each is a straight line v * c - u * s = q in the parameter square, and for c not
    // negative qmin and w are the least value and the spread of q over the square's corners. At 0
    // degrees q runs from 0.1 to 0.9 and the lines are v = q.
    if (m_kind == 0 || m_kind == 3) {
        const double c = std::cos(m_angle * M_PI / 180), s = std::sin(m_angle * M_PI / 180);
        const double qmin = s >= 0 ? -s : 0, w = s >= 0 ? s + c : c - s;
        glColor3f(0, 0, 0);
        for (int k = 1; k <= 9; ++k) {
            const double q = qmin + k * w / 10;
            double pts[2][2];
            int found = 0;
            auto take = [&](double u, double v) {
                if (found < 2) {
                    pts[found][0] = u;
                    pts[found][1] = v;
                    ++found;
                }
            };
            // The ends are where the line meets the sides u = 0 and u = 1, then v = 0 and v = 1.
            // At 45 degrees with k = 3, q is about -0.283: v0 = -0.4 is outside, v1 = 0.6 gives
            // (1, 0.6), and u0 = 0.4 gives (0.4, 0).
            if (c != 0) {
                const double v0 = q / c, v1 = (q + s) / c;
                if (v0 > 0 && v0 < 1) take(0, v0);
                if (v1 > 0 && v1 < 1) take(1, v1);
            }
            if (s != 0 && found < 2) {
                const double u0 = -q / s, u1 = (c - q) / s;
                if (u0 > 0 && u0 < 1) take(u0, 0);
                if (found < 2 && u1 > 0 && u1 < 1) take(u1, 1);
            }
            if (found < 2) continue;
            // B lies further along (c, s) than A.
            if ((pts[1][0] - pts[0][0]) * c + (pts[1][1] - pts[0][1]) * s < 0) std::swap(pts[0], pts[1]);
            const double len = std::hypot(pts[1][0] - pts[0][0], pts[1][1] - pts[0][1]);
            // About 20 segments to a unit of parameter length, so the line follows the curved
            // surface: a length of 0.849 gives 17. A line shorter than 0.025 rounds to none and is
            // skipped, which also keeps the division by n below valid.
            const int n = int(len * 20 + 0.5);
            if (n == 0) continue;
            glBegin(GL_LINE_STRIP);
            for (int m = 0; m <= n; ++m) {
                const double f = double(m) / n;
                double p[3];
                interp(pts[0][0] + f * (pts[1][0] - pts[0][0]), pts[0][1] + f * (pts[1][1] - pts[0][1]), p);
                glVertex3d(p[0] + d[0], p[1] + d[1], p[2] + d[2]);
            }
            glEnd();
        }
    }
    // The zero contour of the field: the crossings of 0 along the edges of
    // each table cell, joined in pairs.
    const double lo = m_legend ? m_legend->m_low : m_minimum, hi = m_legend ? m_legend->m_high : m_maximum;
    // Without zero inside the legend's range no contour is drawn, even if the data has crossings.
    if (lo <= 0 && 0 <= hi) {
        glColor3f(1, 1, 1);
        glBegin(GL_LINES);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                const int ci[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                double cross[4][3];
                int found = 0;
                for (int e = 0; e < 4; ++e) {
                    const int *a = ci[e], *b = ci[(e + 1) % 4];
                    const double va = Value(a[0], a[1]), vb = Value(b[0], b[1]);
                    // Zero counts as not positive, so an edge is crossed when just one end is
                    // positive. The ends then differ, and the division below cannot be by zero: 3
                    // and -1 give f = 0.75.
                    if ((va > 0) == (vb > 0)) continue;
                    const double f = va / (va - vb);
                    double pa[3], pb[3];
                    TablePoint(a[0], a[1], pa);
                    TablePoint(b[0], b[1], pb);
                    if (found < 4) {
                        for (int k = 0; k < 3; ++k)
                            cross[found][k] = pa[k] + f * (pb[k] - pa[k]) + d[k];
                        ++found;
                    }
                }
                // Going round the four corners the sign changes an even number of times, so the
                // crossings pair up. A cell with four is drawn as two segments, joined in the
                // order its edges were visited.
                for (int k = 0; k + 1 < found; k += 2) {
                    glVertex3dv(cross[k]);
                    glVertex3dv(cross[k + 1]);
                }
            }
        glEnd();
    }
}

// Some hints are dealt with in the switch and return; the others go on to find the held objects
// again, check them and compute the values anew. The checks come before any computation because a
// handle may no longer be in the model.
void CSurfaceCurvature::OnUpdate(CDocView *sender, int hint, kx_OBJ object) {
    CVZGLView::OnUpdate(sender, hint, object);
    if (m_closing) return;
    CVzfDoc *doc = GetDocument();
    switch (hint) {
    case HINT_OBJECT_DESTROYED:
        if (object && object == m_surface) {
            QueueClose();
        } else if (object && object == m_second) {
            // The second object matters to clearance alone, so other kinds stay open without it.
            // With the count at 1, SetCurvatureKind no longer accepts clearance.
            m_second = nullptr;
            m_objectCount = 1;
            if (m_kind == 5) QueueClose();
        }
        return;
    case 9:
        return;
    case HINT_SETTINGS:
        if (MakeCurrent()) {
            SetupGLState();
            DoneCurrent();
        }
        RebuildPalette();
        if (const ProgramSettings *s = Settings()) m_spinPeriod = s->spinPeriod;
        return;
    case HINT_OBJECT_REPLACED:
        // The new object takes the old one's place (an edit that changes the
        // surface's definition, Edit/Replace); the old one may go next.
        if (const kx_OBJ old = doc ? doc->ReplacedObject() : nullptr; old && object) {
            if (old == m_surface)
                m_surface = object;
            else if (old == m_second)
                m_second = object;
        }
        break;
    case HINT_ABOUT_TO_RELOAD:
        // Every handle of the model goes; the names find the objects again.
        m_surface = m_second = nullptr;
        // The names are left in place for the lookup after the reload. The view also leaves the
        // redraw queue, and RestartDrawing puts it back once values have been computed again.
        m_table = nullptr;
        if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
        return;
    default:
        break;
    }
    if (!doc || !doc->Model()) return;
    // The objects held are found again by their names after a reload; one
    // still in the model (a replacement taken over above) is kept, under
    // its name of now.
    auto inModel = [&](kx_OBJ o) {
        // The handle is merely compared with those in the model's list and never asked for
        // anything, so one whose object is gone can be tested too.
        for (kx_OBJ p = o ? kx_GetModelFirstObj(doc->Model()) : nullptr; p; p = kx_GetObjectNextObj(p))
            if (p == o) return true;
        return false;
    };
    // An object still present refreshes its stored name, so a renamed object is found after a
    // later reload.
    auto follow = [&](kx_OBJ &o, QByteArray &name) {
        if (inModel(o))
            name = kx_GetObjectName(o);
        else
            o = kx_GetObjectFromName(doc->Model(), name.constData());
    };
    follow(m_surface, m_names[0]);
    // After a reload the name may belong to an object of another class, so the class is tested
    // again.
    if (!m_surface || !IsSurface(m_surface)) {
        QueueClose();
        return;
    }
    if (kx_GetObjectError(m_surface) != 0) {
        QueueClose(QStringLiteral("Surface is in error!"));
        return;
    }
    if (m_objectCount == 2) {
        follow(m_second, m_names[1]);
        if (m_kind == 5 && (!m_second || !kx_QualifiesForClearance(m_second))) {
            QueueClose();
            return;
        }
        if (m_second && kx_GetObjectError(m_second) != 0) {
            QueueClose(QStringLiteral("Clearance object is in error!"));
            return;
        }
    }
    // For these hints the objects are followed and checked, but the values and the picture are
    // left as they are.
    if (hint == 1 || hint == 2 || hint == 7) return;
    platform::WaitCursor wait;
    if (ComputeValues()) {
        if (m_takeRange && m_legend) {
            m_legend->m_low = m_minimum;
            m_legend->m_high = m_maximum;
        }
        RestartDrawing();
    }
}
