/*
 * Keeps a camera that circles a target point, given by longitude, latitude, roll and radius, and
 * turns it into the matrices that both GL and the projection methods use. Keys, mouse drags, the
 * spin and the box fits change m_cam and then go through RefreshView, which recomputes the
 * matrices and normally restarts the drawing. Project and Unproject read the stored matrices, so
 * they answer for the camera of the last ComputeMatrices. During a right-drag the scene is
 * replayed from a display list instead of being drawn anew.
 */
#include "views/polar_view.h"

#include "document/program_settings.h"
#include "views/view_host.h"
#include <platform/message_box.h>

#include <GL/gl.h>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

using Mat = std::array<double, 16>; // column-major, as GL keeps it

Mat Identity() {
    Mat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// The result applies b first and then a. The element of row rr and column c sits at c * 4 + rr, so
// swapping the arguments changes the transformation.
Mat Mul(const Mat &a, const Mat &b) {
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + rr] * b[c * 4 + k];
            r[c * 4 + rr] = s;
        }
    return r;
}

Mat Translate(double x, double y, double z) {
    Mat m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Rotation about an axis through the origin, counter-clockwise when the axis points at the viewer.
// The axis must have unit length, as it is not normalised here. Rotate(90, 0, 0, 1) sends (1, 0,
// 0) to (0, 1, 0).
Mat Rotate(double deg, double x, double y, double z) {
    const double a = deg * M_PI / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    Mat m = Identity();
    m[0] = t * x * x + c;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = t * z * z + c;
    return m;
}

// The same matrix as glOrtho: eye depth -n goes to -1 and -f to +1. The near value may be
// negative, which puts the plane behind the eye; ComputeMatrices uses that.
Mat Ortho(double l, double r, double b, double t, double n, double f) {
    Mat m = Identity();
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    return m;
}

// The same matrix as glFrustum. The -1 at m[11] copies the distance before the eye into w, and the
// later division by w makes the perspective. The near distance must be above zero.
Mat Frustum(double l, double r, double b, double t, double n, double f) {
    Mat m{};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

// Takes p as a point with w = 1 and reads three coordinates. A result may be fed in again as long
// as its w is 1, as it is after the model-view.
void Apply(const Mat &m, const double *p, double *out4) {
    for (int r = 0; r < 4; ++r)
        out4[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

bool Invert(const Mat &m, Mat &inv) {
    // General 4x4 inverse by cofactors.
    const double *a = m.data();
    double r[16];
    r[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    r[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    r[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    r[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    r[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    r[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    r[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    r[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    r[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    r[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    r[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    r[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    r[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    r[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    r[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    r[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double det = a[0] * r[0] + a[1] * r[4] + a[2] * r[8] + a[3] * r[12];
    // A matrix that cannot be inverted returns false and leaves inv as it was.
    if (std::fabs(det) < 1e-300) return false;
    for (int i = 0; i < 16; ++i)
        inv[i] = r[i] / det;
    return true;
}

// Adds or takes off one turn at most, which is enough for angles within 540 degrees of zero: 190
// becomes -170. Both 180 and -180 stay as they are.
double Wrap180(double a) {
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

} // namespace

double CurrentTimeSeconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

CPolarGLView::CPolarGLView(QWidget *parent) : CGLView(parent) { setFocusPolicy(Qt::StrongFocus); }

// The host's spin list was given a pointer to this view, so a view destroyed while spinning must
// leave the list first.
CPolarGLView::~CPolarGLView() {
    if (ViewHost *app = ViewHost::Current()) app->RemoveFromSpinList(this);
}

// Saves the camera that F8 returns to. It does so just when the picture is complete, so in a quick
// run of commands the saved camera stays the last one whose picture was finished. A zero flag
// saves nothing.
void CPolarGLView::RememberCamera(int flag) {
    if (flag && IsComplete()) m_previous = m_cam;
}

void CPolarGLView::RefreshView() {
    // ZoomToBox sets the count to 2. The refresh after it leaves 1, so a resize still refits the
    // box; the next camera change brings it to 0, and resizing then leaves the camera alone.
    if (m_refitCount > 0) --m_refitCount;
    InitViewport();
    // During a drag DrawDragFrame makes the picture, and a restarted drawing would compete with
    // it.
    if (!m_cameraDrag) RestartDrawing();
    AfterRefresh();
}

void CPolarGLView::SetHomeCamera() {
    m_cam = Camera();
    m_cam.lon = 25;
    m_cam.lat = 35;
}

void CPolarGLView::OnInitialUpdate() {
    if (m_failed) return;
    RememberCamera(0);
    SetHomeCamera();
    // Gives F8 a valid camera to return to before the first camera command.
    m_previous = m_cam;
    RefreshView();
}

void CPolarGLView::ComputeMatrices() {
    QSize s = PictureSize();
    // Before there is a picture the widget's size stands in, scaled to device pixels because the
    // viewport is counted in them.
    if (s.isEmpty()) s = size() * devicePixelRatioF();
    // At least one pixel each way keeps the aspect ratio from dividing by zero.
    const int w = std::max(1, s.width()), h = std::max(1, s.height());
    m_viewport = {0, 0, w, h};
    // The factors act on a point from last to first: the target moves to the origin, the longitude
    // and latitude turn the model, the roll turns the picture, and the radius pushes everything
    // away from the eye. At latitude 0 the model's z axis points up; at longitude 0 the camera
    // then stands on the -x side.
    Mat mv = Translate(0, 0, -m_cam.radius);
    mv = Mul(mv, Rotate(-m_cam.roll, 0, 0, 1));
    mv = Mul(mv, Rotate(m_cam.lat + 270, 1, 0, 0));
    mv = Mul(mv, Rotate(m_cam.lon + 90, 0, 0, 1));
    mv = Mul(mv, Translate(-m_cam.target[0], -m_cam.target[1], -m_cam.target[2]));
    m_modelView = mv;
    const double aspect = double(w) / double(h);
    const double far = 100 * m_sceneSize;
    if (m_cam.ortho) {
        // Half the angle of view. The half height radius * 12 / lens is what the perspective shows
        // at the target's distance, so switching projection keeps the size there: lens 50 and
        // radius 100 give 24 both ways. Without a lens the angle is 15 degrees.
        const double a = m_cam.lens > 0 ? std::atan(12 / m_cam.lens) : 0.2617993877991494;
        const double f = m_cam.radius * std::tan(a);
        double n = -far, fa = far;
        double dn, df;
        // DepthRange works through m_modelView, which is why that matrix is stored before the
        // projection is made. Without a scene box the wide range around the eye stays.
        if (DepthRange(&dn, &df)) {
            n = dn;
            fa = df;
        }
        m_projection = Ortho(-f * aspect, f * aspect, -f, f, n, fa);
    } else {
        // The near plane follows the radius, so zooming in does not cut off the target. The floor
        // keeps it above zero, as Frustum needs.
        double n = m_cam.radius * 0.01;
        if (!(n > 1e-6)) n = 1e-6;
        const double f = n * 12 / m_cam.lens;
        m_projection = Frustum(-f * aspect, f * aspect, -f, f, n, far);
    }
}

void CPolarGLView::SetProjection() { ComputeMatrices(); }

void CPolarGLView::InitViewport() {
    ComputeMatrices();
    // The matrices are already computed here, so Project and Unproject work even when this view's
    // GL context is not current and nothing can be loaded into GL.
    if (m_failed || QOpenGLContext::currentContext() != context()) return;
    glViewport(0, 0, m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_modelView.data());
    CheckGLError("End of InitTransforms");
}

// Gives window coordinates in device pixels with y counted upward, and a depth of 0 to 1 between
// the near and far planes. It fails just when w is 0: a point behind the eye still gets
// coordinates, so callers that care must test the depth or the eye z.
bool CPolarGLView::Project(const double *p, double *win) const {
    double e[4], c[4];
    Apply(m_modelView, p, e);
    Apply(m_projection, e, c);
    if (c[3] == 0) return false;
    for (int i = 0; i < 3; ++i)
        c[i] /= c[3];
    win[0] = m_viewport[0] + (c[0] + 1) * m_viewport[2] / 2;
    win[1] = m_viewport[1] + (c[1] + 1) * m_viewport[3] / 2;
    win[2] = (c[2] + 1) / 2;
    return true;
}

// The reverse of Project, for the same matrices. In a viewport 800 wide starting at 0, window x
// 600 becomes 0.5 before the inverse is applied. On failure p is left untouched.
bool CPolarGLView::Unproject(const double *win, double *p) const {
    Mat inv;
    if (!Invert(Mul(m_projection, m_modelView), inv)) return false;
    const double ndc[3] = {(win[0] - m_viewport[0]) * 2 / m_viewport[2] - 1,
                           (win[1] - m_viewport[1]) * 2 / m_viewport[3] - 1, win[2] * 2 - 1};
    double o[4];
    Apply(inv, ndc, o);
    if (o[3] == 0) return false;
    for (int i = 0; i < 3; ++i)
        p[i] = o[i] / o[3];
    return true;
}

// Moves the target by device pixels in the window, y upward, and keeps its depth when dz is 0. As
// the camera follows the target, the scene moves the opposite way. The stored matrices must belong
// to the present camera; on any failure the target stays.
void CPolarGLView::PanByPixels(double dx, double dy, double dz) {
    double win[3];
    if (!Project(m_cam.target, win)) return;
    win[0] += dx;
    win[1] += dy;
    win[2] += dz;
    Mat inv;
    if (!Invert(Mul(m_projection, m_modelView), inv)) return;
    const double ndc[3] = {(win[0] - m_viewport[0]) * 2 / m_viewport[2] - 1,
                           (win[1] - m_viewport[1]) * 2 / m_viewport[3] - 1, win[2] * 2 - 1};
    double o[4];
    Apply(inv, ndc, o);
    if (o[3] == 0) return;
    for (int i = 0; i < 3; ++i)
        m_cam.target[i] = o[i] / o[3];
}

int CPolarGLView::DepthRange(double *nearD, double *farD) {
    double mn[3], mx[3];
    // GetSceneBox takes the maximum corner first.
    if (!GetSceneBox(mx, mn)) return 0;
    const double c[3] = {(mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2};
    const double diag = std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                                  (mx[2] - mn[2]) * (mx[2] - mn[2]));
    double e[4];
    Apply(m_modelView, c, e);
    // The eye looks along -z, so the distance is the negated z. A full diagonal to each side of
    // the centre holds the box at any rotation, and the extra 1 keeps the range open for a box of
    // no size.
    const double d = -e[2];
    *nearD = d - (diag + 1);
    *farD = d + (diag + 1);
    return 1;
}

void CPolarGLView::ZoomToBox(const double *a, const double *b) {
    if (m_failed) return;
    for (int i = 0; i < 3; ++i)
        m_cam.target[i] = (a[i] + b[i]) / 2;
    // A scene of practically no size gives no scale to fit with, so a size and radius of 10 are
    // set.
    if (std::fabs(m_sceneSize) < 0.00001) {
        m_sceneSize = 10;
        m_cam.radius = 10;
    } else {
        // A box seen edge-on or end-on (a straight line along the viewing
        // direction) projects to a point at every radius, so every trial
        // would fit and the radius shrink to nothing. Such a box, found at
        // the radius of the scene's size, is fitted as the cube of its
        // largest side about its centre instead.
        m_cam.radius = m_sceneSize;
        ComputeMatrices();
        double extent = 0, largest = 0, centre[2] = {m_viewport[2] / 2.0, m_viewport[3] / 2.0};
        for (int k = 0; k < 3; ++k)
            largest = std::max(largest, std::fabs(a[k] - b[k]));
        for (int k = 0; k < 8; ++k) {
            // The three bits of k choose between a and b for each axis, which runs through all
            // eight corners: k = 5 takes a for x, b for y and a for z.
            const double p[3] = {(k & 1) ? a[0] : b[0], (k & 2) ? a[1] : b[1], (k & 4) ? a[2] : b[2]};
            double w[3];
            if (Project(p, w))
                extent = std::max({extent, std::fabs(w[0] - centre[0]), std::fabs(w[1] - centre[1])});
        }
        // Less than one pixel from the centre in both directions counts as seen end-on.
        if (extent < 1 && largest > 0) {
            double ca[3], cb[3];
            for (int k = 0; k < 3; ++k) {
                const double c = (a[k] + b[k]) / 2;
                ca[k] = c + largest / 2;
                cb[k] = c - largest / 2;
            }
            FitRadius(ca, cb);
        } else {
            FitRadius(a, b);
        }
    }
    // The box is kept along with the count, so that resizeGL can fit it again to a window that
    // changes size soon after.
    m_refitCount = 2;
    for (int i = 0; i < 3; ++i) {
        m_fitMax[i] = a[i];
        m_fitMin[i] = b[i];
    }
}

// Bisects the radius at which the box's corners fill 0.47 of the picture's
// width or height about its centre, every corner in front of the eye.
void CPolarGLView::FitRadius(const double *a, const double *b) {
    {
        double lo = 0, hi = 1;
        for (int trial = 0; trial < 51; ++trial) {
            const double l = (lo + hi) / 2;
            // Maps l between 0 and 1 to every positive radius, so the bisection needs no upper
            // bound: 0.5 gives the scene's size and 0.9 nine times that.
            m_cam.radius = l * m_sceneSize / (1 - l);
            ComputeMatrices();
            const double cx = m_viewport[2] / 2.0, cy = m_viewport[3] / 2.0;
            double nearest = 1e300;
            bool inside = true;
            for (int k = 0; k < 8; ++k) {
                const double p[3] = {(k & 1) ? a[0] : b[0], (k & 2) ? a[1] : b[1], (k & 4) ? a[2] : b[2]};
                double w[3], e[4];
                // A corner at or behind the eye is not in the picture, even
                // where the perspective division sends it to the middle.
                Apply(m_modelView, p, e);
                if ((!m_cam.ortho && !(e[2] < 0)) || !Project(p, w)) {
                    inside = false;
                    break;
                }
                nearest = std::min(nearest, w[2]);
                // 0.47 to each side of the centre lets the box take up to 94 percent of the width
                // or height.
                if (std::fabs(w[0] - cx) > 0.47 * m_viewport[2] ||
                    std::fabs(w[1] - cy) > 0.47 * m_viewport[3])
                    inside = false;
            }
            // In perspective the nearest corner must also keep a depth of 0.04, a little beyond
            // the near plane, so that the box is not cut off in front.
            const bool fits = (m_cam.ortho || nearest >= 0.04) && nearest >= 0 && inside;
            // A radius that fits becomes the upper bound and a smaller one is tried. This relies
            // on larger radii fitting too.
            if (fits)
                hi = l;
            else
                lo = l;
            if ((hi - lo) / hi < 0.0001) break;
        }
    }
}

// A resize soon after a fit repeats the fit for the new shape. ZoomToBox sets the count back to 2
// and RefreshView leaves it at 1, so a series of resizes keeps refitting.
void CPolarGLView::resizeGL(int w, int h) {
    CGLView::resizeGL(w, h);
    if (!m_failed && m_refitCount > 0) {
        RememberCamera(0);
        ZoomToBox(m_fitMax, m_fitMin);
        RefreshView();
    }
}

void CPolarGLView::DrawAxes(const double *boxMin, const double *boxMax) {
    GLboolean lighting = glIsEnabled(GL_LIGHTING);
    if (lighting) glDisable(GL_LIGHTING);
    glLineStipple(1, 0x8080);
    glEnable(GL_LINE_STIPPLE);
    glLineWidth(1);
    double e = 0;
    double c[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = (boxMin[k] + boxMax[k]) / 2;
        e = std::max(e, boxMax[k] - boxMin[k]);
    }
    // A box of no size still gets axes of a visible length.
    if (!(e > 0)) e = 10;
    const char *letters[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
        // Each axis reaches 0.8 of the largest side to both sides of the box's centre and is
        // stretched to include the origin. For x from 10 to 20 with largest side 10, the line runs
        // from 0 to 23.
        p0[k] = std::min(c[k] - 0.8 * e, 0.0);
        p1[k] = std::max(c[k] + 0.8 * e, 0.0);
        glBegin(GL_LINES);
        glVertex3dv(p0);
        glVertex3dv(p1);
        glEnd();
        // The label goes at the visible end of the axis: the line clipped to
        // the picture, its far end kept inside the margins.
        double w0[3], w1[3];
        // An end outside the depth range has no dependable window position, so that axis is drawn
        // without a letter.
        if (Project(p0, w0) && Project(p1, w1) && w0[2] >= 0 && w0[2] <= 1 && w1[2] >= 0 && w1[2] <= 1) {
            double t0 = 0, t1 = 1;
            const double dx = w1[0] - w0[0], dy = w1[1] - w0[1];
            // One row for each edge, left, right, bottom and top: how fast the line moves toward
            // the edge, and how far its start lies inside it. Their quotient is the parameter at
            // which the line crosses the edge.
            const double pq[4][2] = {{-dx, w0[0] - m_viewport[0]},
                                     {dx, m_viewport[0] + m_viewport[2] - w0[0]},
                                     {-dy, w0[1] - m_viewport[1]},
                                     {dy, m_viewport[1] + m_viewport[3] - w0[1]}};
            bool visible = true;
            for (const auto &e : pq) {
                // The line runs parallel to this edge: it is wholly inside or wholly outside, and
                // there is no crossing to divide for.
                if (e[0] == 0) {
                    if (e[1] < 0) visible = false;
                    continue;
                }
                const double r = e[1] / e[0];
                // A negative rate means the line enters across this edge, which raises the start;
                // a positive one means it leaves, which lowers the end. If the start passes the
                // end, no part is in the picture.
                if (e[0] < 0)
                    t0 = std::max(t0, r);
                else
                    t1 = std::min(t1, r);
            }
            if (visible && t0 <= t1) {
                const double ex = w0[0] + t1 * dx, ey = w0[1] + t1 * dy;
                const int x = static_cast<int>(std::min(ex, double(m_viewport[0] + m_viewport[2] - 16)));
                const int y = static_cast<int>(std::max(ey, 16.0));
                AddPostText(x, y, QString::fromLatin1(letters[k]), 17);
            }
        }
    }
    glDisable(GL_LINE_STIPPLE);
    if (lighting) glEnable(GL_LIGHTING);
}

void CPolarGLView::SetSpin(bool on) {
    ViewHost *app = ViewHost::Current();
    if (on) {
        m_spinning = 1;
        m_spinStart = CurrentTimeSeconds();
        m_spinStartLon = m_cam.lon;
        // The repaint interval is put aside before it is set to 0 for the spin, and switching the
        // spin off puts it back.
        m_savedBlitInterval = m_blitInterval;
        m_blitInterval = 0;
        if (app) app->AddToSpinList(this);
    } else {
        m_spinning = 0;
        m_blitInterval = m_savedBlitInterval;
        if (app) app->RemoveFromSpinList(this);
    }
}

// The longitude comes from the time since the start and not from the previous step, so slow
// drawing makes the steps larger but not the turn slower. From longitude 100, half a period gives
// 280, wrapped to -80. A period of 0 counts as 15 seconds.
void CPolarGLView::StepSpin() {
    const double f = (CurrentTimeSeconds() - m_spinStart) / (m_spinPeriod != 0 ? m_spinPeriod : 15);
    m_cam.lon = Wrap180(m_spinStartLon + 360 * (f - std::floor(f)));
    RememberCamera(1);
    RefreshView();
}

bool CPolarGLView::TakesLetterKey(int key, Qt::KeyboardModifiers mods) {
    // With Ctrl, Alt or Meta held a letter belongs to the menus (Ctrl+Z is
    // Undo, Alt+F opens File), never to the view's own letter commands.
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    return !letter || !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

namespace {
// The keys of the camera commands; any other key leaves the camera, and the
// previous camera that View/Previous returns to, alone.
bool IsCameraKey(int key) {
    // These keys must match the cases of CameraCommand, which saves the previous camera as soon as
    // a key passes here.
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Home:
    case Qt::Key_F8:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Z:
        return true;
    default:
        return false;
    }
}
} // namespace

// Returns true when the key was used, even if the camera could not move; keyPressEvent passes the
// other keys on to the base class.
bool CPolarGLView::CameraCommand(int key, Qt::KeyboardModifiers mods) {
    if (!TakesLetterKey(key, mods) || !IsCameraKey(key)) return false;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const double inc = shift ? m_degreeIncrement * 0.1 : m_degreeIncrement;
    // F8 swaps with the saved camera, so saving the present one first would leave nothing to go
    // back to.
    RememberCamera(key == Qt::Key_F8 ? 0 : 1);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt) {
            PanByPixels(0, (key == Qt::Key_Up ? 1 : -1) * (shift ? 3 : 30), 0);
            break;
        } else {
            const double limit = key == Qt::Key_Up ? 90 : -90;
            // Already at the pole: the key is used up with a beep, and nothing is redrawn.
            if (m_cam.lat == limit) {
                if (m_beep) platform::Beep(platform::MB_ICONINFORMATION);
                return true;
            }
            double v = m_cam.lat + (key == Qt::Key_Up ? inc : -inc);
            if ((key == Qt::Key_Up && v >= 90) || (key == Qt::Key_Down && v <= -90)) {
                v = limit;
                if (m_beep) platform::Beep(platform::MB_ICONINFORMATION);
            }
            m_cam.lat = v;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (alt)
            PanByPixels((key == Qt::Key_Right ? 1 : -1) * (shift ? 3 : 30), 0, 0);
        else
            m_cam.lon = Wrap180(m_cam.lon + (key == Qt::Key_Left ? inc : -inc));
        break;
    case Qt::Key_PageUp:
        // Ten presses change the radius about tenfold, and ten presses with Shift equal one
        // without.
        m_cam.radius /= shift ? 1.023293f : 1.2589254f;
        break;
    case Qt::Key_PageDown:
        m_cam.radius *= shift ? 1.023293f : 1.2589254f;
        break;
    case Qt::Key_Plus:
        m_cam.roll = Wrap180(m_cam.roll + inc);
        break;
    case Qt::Key_Minus:
        m_cam.roll = Wrap180(m_cam.roll - inc);
        break;
    case Qt::Key_Home:
        SetHomeCamera();
        break;
    case Qt::Key_F8:
        // The present camera becomes the previous one, so a second F8 returns to it.
        std::swap(m_cam, m_previous);
        break;
    case Qt::Key_X:
        // Longitude 180 looks from the +x side and 0 from the -x side. The axis views keep the
        // target, radius and lens and switch to the parallel projection.
        m_cam.lon = shift ? 0 : 180;
        m_cam.lat = 0;
        m_cam.roll = 0;
        m_cam.ortho = 1;
        break;
    case Qt::Key_Y:
        m_cam.lon = shift ? -90 : 90;
        m_cam.lat = 0;
        m_cam.roll = 0;
        m_cam.ortho = 1;
        break;
    case Qt::Key_Z:
        m_cam.lon = 90;
        m_cam.lat = shift ? -90 : 90;
        m_cam.roll = 0;
        m_cam.ortho = 1;
        break;
    default:
        return false;
    }
    RefreshView();
    DrawNextStep();
    return true;
}

void CPolarGLView::keyPressEvent(QKeyEvent *e) {
    if (!CameraCommand(e->key(), e->modifiers())) CGLView::keyPressEvent(e);
}

void CPolarGLView::PaintOverlays(QPainter &painter) {
    CGLView::PaintOverlays(painter);
    if (m_boxZoom) {
        // The rectangle's corners come from mouse events in widget coordinates, so the painter's
        // transformation must not apply.
        painter.resetTransform();
        // White combined by exclusive-or inverts what lies beneath, so the outline shows on light
        // and dark pictures alike.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::white);
        painter.drawRect(QRect(m_boxStart, m_boxEnd).normalized());
    }
}

// Turns the view about the axes of the screen and then reads longitude, latitude and roll back
// from the resulting matrix, as the camera stores angles. The target and radius stay.
void CPolarGLView::RotateEye(const std::array<double, 16> &eyeRotation) {
    // Rotation part of the model-view, turned in eye space.
    Mat r = Mul(Rotate(-m_cam.roll, 0, 0, 1),
                Mul(Rotate(m_cam.lat + 270, 1, 0, 0), Rotate(m_cam.lon + 90, 0, 0, 1)));
    r = Mul(eyeRotation, r);
    // Third row: the unit direction from the target to the camera.
    const double a = r[2], b = r[6], c = r[10];
    const double h = std::sqrt(a * a + b * b);
    // Looking straight along z, longitude and roll turn about the same axis. The longitude is set
    // to 0 and the roll below takes up the whole turn.
    if (h < 1e-6) {
        m_cam.lon = 0;
        m_cam.lat = c > 0 ? 90 : -90;
    } else {
        m_cam.lat = std::atan(c / h) * 180 / M_PI;
        m_cam.lon = std::atan2(b, -a) * 180 / M_PI;
    }
    // The roll is what remains about the viewing axis.
    const Mat m0 = Mul(Rotate(m_cam.lat + 270, 1, 0, 0), Rotate(m_cam.lon + 90, 0, 0, 1));
    Mat m0t = m0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m0t[j * 4 + i] = m0[i * 4 + j];
    // The transpose of a rotation is its inverse, so this takes the longitude and latitude out of
    // r. What is left is a turn about z by minus the roll, hence the sign below.
    const Mat q = Mul(r, m0t);
    m_cam.roll = -std::atan2(q[1], q[0]) * 180 / M_PI;
    m_cam.roll = Wrap180(m_cam.roll);
}

// The corners are in widget pixels with y downward. The rectangle's centre is brought to the
// middle first, then the radius shrinks until the rectangle about fills the picture.
void CPolarGLView::ZoomToRectangle(QPoint a, QPoint b) {
    RememberCamera(1);
    const QSize s = size();
    const double cx = (a.x() + b.x()) / 2.0, cy = (a.y() + b.y()) / 2.0;
    // The vertical offset is turned round because window coordinates count y upward; the ratio
    // below turns widget pixels into device pixels.
    const double dx = cx - s.width() / 2.0, dy = s.height() / 2.0 - cy;
    const double dpr = devicePixelRatioF();
    if (m_cam.ortho) {
        PanByPixels(dx * dpr, dy * dpr, 0);
    } else {
        // Turn about the eye so that the rectangle's centre comes to the
        // middle of the picture; the eye and the radius stay.
        double tw[3];
        if (Project(m_cam.target, tw)) {
            const double win[3] = {tw[0] + dx * dpr, tw[1] + dy * dpr, tw[2]};
            double p[3];
            if (Unproject(win, p)) {
                const double la = m_cam.lat * M_PI / 180, lo = m_cam.lon * M_PI / 180;
                // Unit direction from the target to the camera, as the
                // model-view places it.
                const double toCamera[3] = {-std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo),
                                            std::sin(la)};
                double eye[3];
                for (int k = 0; k < 3; ++k)
                    eye[k] = m_cam.target[k] + toCamera[k] * m_cam.radius;
                double v[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
                const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (len > 0) {
                    for (double &x : v)
                        x /= len;
                    // The new direction from the target to the camera is -v.
                    const double na = -v[0], nb = -v[1], nc = -v[2];
                    // Rounding can carry the value just past 1, where asin gives NaN; the clamp
                    // prevents that.
                    m_cam.lat = std::asin(std::clamp(nc, -1.0, 1.0)) * 180 / M_PI;
                    m_cam.lon = std::atan2(nb, -na) * 180 / M_PI;
                    // The new target lies one radius from the unmoved eye along the new direction,
                    // which agrees with the angles just set.
                    for (int k = 0; k < 3; ++k)
                        m_cam.target[k] = eye[k] + v[k] * m_cam.radius;
                }
            }
        }
    }
    const int rw = std::abs(b.x() - a.x()), rh = std::abs(b.y() - a.y());
    // A rectangle of 4 pixels or less in either direction moves the centre without zooming.
    if (rw > 4 && rh > 4) {
        // The larger share decides, so the whole rectangle stays visible: 200 by 100 in a view of
        // 800 by 600 gives 0.25. In perspective one rectangle brings the camera at most four times
        // nearer.
        double f = std::max(double(rw) / s.width(), double(rh) / s.height());
        if (!m_cam.ortho) f = std::max(f, 0.25);
        m_cam.radius *= f;
    }
    RefreshView();
}

QString CPolarGLView::MouseBindingsText() {
    return QStringLiteral("Right-drag: rotate   Ctrl+right-drag: zoom   Alt+right-drag: pan   "
                          "Alt+left-drag: zoom to box   PgUp/PgDn: zoom   F1: help");
}

// The camera has no wheel gesture: a turn of the wheel names the gestures
// there are in the status bar.
void CPolarGLView::wheelEvent(QWheelEvent *e) {
    if (ViewHost *host = ViewHost::Current()) host->ShowTimedStatusMessage(MouseBindingsText());
    // Accepting the event keeps it from going on to the parent widget.
    e->accept();
}

void CPolarGLView::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::AltModifier)) {
        m_boxZoom = 1;
        m_boxStart = m_boxEnd = e->position().toPoint();
        return;
    }
    if (e->button() == Qt::RightButton) {
        m_lastMouse = e->position().toPoint();
        m_cameraDrag = 1;
        // Saved once at the press, while the moves save nothing, so F8 takes back the whole drag.
        if (IsComplete()) m_previous = m_cam;
        if (MakeCurrent()) {
            // Records the scene without drawing it. The camera's matrices are loaded outside the
            // list, so each move can replay it with new ones.
            glNewList(1, GL_COMPILE);
            DrawSceneAtOnce();
            glEndList();
            DoneCurrent();
        }
        return;
    }
    // A plain left click does nothing to the camera; the status bar says
    // which buttons do.
    if (e->button() == Qt::LeftButton)
        if (ViewHost *host = ViewHost::Current()) host->ShowTimedStatusMessage(MouseBindingsText());
    CGLView::mousePressEvent(e);
}

void CPolarGLView::mouseMoveEvent(QMouseEvent *e) {
    if (m_boxZoom) {
        // The button came up without a release event reaching the view; the rectangle is dropped
        // and no zoom is made.
        if (!(e->buttons() & Qt::LeftButton)) {
            m_boxZoom = 0;
            update();
            return;
        }
        m_boxEnd = e->position().toPoint();
        update();
        return;
    }
    if (!m_cameraDrag) return;
    // The same for the right button: the release handler also accepts an event in which the button
    // is no longer held, and ends the drag.
    if (!(e->buttons() & Qt::RightButton)) {
        mouseReleaseEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    if (p == m_lastMouse) return;
    // dx counts leftward and dy downward. Passed to PanByPixels, they move the target against the
    // drag, so the scene follows the pointer.
    const double dx = m_lastMouse.x() - p.x(), dy = p.y() - m_lastMouse.y();
    const auto mods = e->modifiers();
    RememberCamera(0);
    if ((mods & Qt::AltModifier) && !(mods & Qt::ShiftModifier)) {
        PanByPixels(dx, dy, 0);
    } else if ((mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
        if (dy == 0) return;
        // Dragging down moves the camera away: 100 pixels multiply the radius by about 1.65, and
        // the same way back up restores it.
        m_cam.radius *= std::pow(1.005, dy);
    } else if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
        // Tumble about the screen's axes.
        const int sz = (width() + height() + 2) / 2;
        const double down = p.y() - m_lastMouse.y();
        RotateEye(Mul(Rotate(down * 180.0 / sz, 1, 0, 0), Rotate(-dx * 180.0 / sz, 0, 1, 0)));
    } else if ((mods & Qt::AltModifier) && (mods & Qt::ShiftModifier)) {
        // Trackball: twist near the rim, tumble near the centre.
        const double w2 = width() / 2, h2 = height() / 2;
        const double g = (width() + height() + 1) / 2;
        const double a0 = std::atan2(m_lastMouse.y() - h2, m_lastMouse.x() - w2);
        const double a1 = std::atan2(p.y() - h2, p.x() - w2);
        // The angle the pointer has swept about the view's centre. The wrap keeps a small move
        // across the left side, where atan2 jumps from 180 to -180, from becoming nearly a full
        // turn.
        double t = Wrap180((a0 - a1) * 180 / M_PI);
        const double mx = p.x() - m_lastMouse.x(), my = m_lastMouse.y() - p.y();
        const double len = std::hypot(mx, my);
        double u = len * 180 / g;
        // Distance of the centre from the drag's line.
        const double dist =
            len > 0 ? std::fabs((w2 - m_lastMouse.x()) * (-my) - (h2 - m_lastMouse.y()) * mx) / len : 0;
        const double v = dist * 100 / g;
        // The distance is in percent of the mean of width and height. Up to 15 the drag only
        // tumbles, above 45 it only twists, and between them the two are blended: at 30 each
        // counts half.
        if (v <= 15)
            t = 0;
        else if (v > 45)
            u = 0;
        else {
            t *= (v - 15) / 30;
            u *= (45 - v) / 30;
        }
        Mat rot = Rotate(t, 0, 0, 1);
        // The tumble axis lies in the screen at right angles to the drag; a drag to the right
        // turns about the upward axis.
        if (len > 0) rot = Mul(Rotate(u, -my / len, mx / len, 0), rot);
        RotateEye(rot);
    } else {
        // Half a degree for each pixel. The latitude is wrapped and not stopped at 90, so a drag
        // can carry the view over the pole, unlike the arrow keys.
        m_cam.lon = Wrap180(m_cam.lon - 0.5 * dx);
        m_cam.lat = Wrap180(m_cam.lat + 0.5 * dy);
    }
    m_lastMouse = p;
    RefreshView();
    DrawDragFrame();
}

void CPolarGLView::DrawDragFrame() {
    if (!MakeCurrent()) return;
    // RefreshView may have run without the context being current, so the matrices are loaded again
    // now that it is.
    InitViewport();
    // The overlays are in window coordinates of the previous camera and would stay behind at their
    // old places.
    ClearPostDraws();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(1);
    DrawCameraDragExtras();
    glFlush();
    PostScene();
    DoneCurrent();
    // The replayed frame counts as a finished picture, so RememberCamera may save its camera.
    m_complete = 1;
    BlitBuffer();
}

void CPolarGLView::mouseReleaseEvent(QMouseEvent *e) {
    if (m_boxZoom && e->button() == Qt::LeftButton) {
        m_boxZoom = 0;
        ZoomToRectangle(m_boxStart, e->position().toPoint());
        return;
    }
    if (m_cameraDrag && (e->button() == Qt::RightButton || !(e->buttons() & Qt::RightButton))) {
        m_cameraDrag = 0;
        // The last drag frame stays as the picture unless this setting asks for a full drawing
        // after the drag.
        if (ViewHost *app = ViewHost::Current(); app && app->Settings().drawBezier) RestartDrawing();
        return;
    }
    CGLView::mouseReleaseEvent(e);
}
