// Painting of a hull view. Points go to OpenGL as (TransformedX,
// TransformedZ, TransformedY): x along the hull, y up from the waterplane,
// z across. The model is translated by the sink so the hull keeps its place
// on the screen and the waterline moves.
#include "hull_view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <array>
#include <cmath>
#include <vector>

#include "form_host.h"

namespace flotan {

namespace {

void SetColor(uint32_t c) {
    const auto rgb = prefs::ColorComponents(c);
    glColor3f(rgb[0], rgb[1], rgb[2]);
}

bool Blank(const std::string &s) { return s.find_first_not_of(" \t") == std::string::npos; }

} // namespace

// The drawing below uses the matrix stack, glBegin and client-side arrays, which exist only in a
// compatibility profile. Samples stay at 0 because DrawCritPtMarkers reads depth back with
// glReadPixels, which fails on a multisampled frame buffer.
QSurfaceFormat HullViewFormat() {
    QSurfaceFormat fmt;
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(24);
    fmt.setStencilBufferSize(8);
    fmt.setSamples(0);
    return fmt;
}

// Tries the views' own format on a throw-away context and offscreen surface, so no widget is
// needed. A QGuiApplication must exist, and the call belongs on its thread.
bool OpenGLUsable() {
    QOpenGLContext context;
    context.setFormat(HullViewFormat());
    if (!context.create() || !context.isValid()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    QOpenGLFunctions *f = context.functions();
    const bool drawable = f && f->glGetString(GL_VERSION) != nullptr;
    context.doneCurrent();
    if (!drawable) return false;
    // A context that draws is not yet a view: the platforms that draw into
    // memory only (offscreen, also beside an X server that lends them GLX)
    // make and bind one, yet cannot compose an OpenGL widget into a window,
    // and the views would then be drawn with no frame buffer at all.
    const QString platform = QGuiApplication::platformName();
    for (const char *memoryOnly : {"offscreen", "minimal", "linuxfb", "vnc"})
        if (platform == QLatin1String(memoryOnly)) return false;
    return true;
}

HullView::HullView(FormHost &form, ViewCode code, QWidget *parent)
    : QOpenGLWidget(parent), form_(form), code_(code) {
    setFormat(HullViewFormat());
    setMinimumSize(40, 40);
}

// Demands that the widget's context is the current one, not merely that it exists, so code running
// outside Qt's own paint calls makeCurrent first.
bool HullView::ContextReady() const {
    const QOpenGLContext *c = context();
    return c && c->isValid() && QOpenGLContext::currentContext() == c;
}

void HullView::initializeGL() {
    if (!ContextReady()) return;
    uint32_t bg = form_.prefs.ProfileBGColor;
    if (code_ == ViewCode::Plan) bg = form_.prefs.PlanBGColor;
    if (code_ == ViewCode::Body) bg = form_.prefs.BodyBGColor;
    const auto rgb = prefs::ColorComponents(bg);
    glClearColor(rgb[0], rgb[1], rgb[2], 0.0f);
    glShadeModel(GL_FLAT);
}

void HullView::DrawNow() {
    Render();
    Finish();
}

// Calls paintGL directly instead of waiting for a paint event. Qt sets the viewport only for its
// own calls, so it is set here, in device pixels: a width of 200 at a ratio of 1.5 gives 300.
void HullView::Render() {
    if (!isVisible()) return;
    makeCurrent();
    if (!ContextReady()) return;
    glViewport(0, 0, GLsizei(width() * devicePixelRatioF()), GLsizei(height() * devicePixelRatioF()));
    paintGL();
    glFlush();
    doneCurrent();
}

// Waits until OpenGL has carried out the drawing. What was drawn sits in the widget's frame
// buffer, and update() queues the repaint that brings it into the window.
void HullView::Finish() {
    if (!isVisible()) return;
    makeCurrent();
    if (!ContextReady()) return;
    glFinish();
    doneCurrent();
    update();
}

// Uses the matrices kept by the last complete paint and fails until there is one. OpenGL counts
// device pixels from the bottom, the widget logical ones from the top: with a viewport 300 high, a
// ratio of 1.5 and wy = 75, y becomes (300 - 75) / 1.5 = 150.
bool HullView::Project(double x, double y, double z, QPointF &out) const {
    if (!painted_) return false;
    double wx, wy, wz;
    if (gluProject(x, y, z, modelview_, projection_, viewport_, &wx, &wy, &wz) != GL_TRUE) return false;
    const double dpr = devicePixelRatioF();
    out = QPointF(wx / dpr, (viewport_[3] - wy) / dpr);
    return true;
}

void HullView::Vertex(int station, int point) {
    const Hull &h = form_.hull;
    glVertex3f(h.TransformedX(station, point), h.TransformedZ(station, point),
               h.TransformedY(station, point));
}

void HullView::paintGL() {
    // Stays false through every early return, so Project never works with the matrices of a
    // picture that is no longer shown.
    painted_ = false;
    if (!ContextReady()) return;
    // Colours may have changed since the context was made.
    initializeGL();
    Hull &h = form_.hull;
    if (!h.HullOpen || h.TransformedX.Empty()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        painted_ = false;
        return;
    }

    const float R = width() > 0 ? float(height()) / float(width()) : 1.0f;
    const OrthoBox box = ViewOrthoBox(form_.hullBox, code_, R);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(box.Left, box.Right, box.Bottom, box.Top, box.Near, box.Far);
    glMatrixMode(GL_MODELVIEW);

    glEnable(GL_DEPTH_TEST);
    glLoadIdentity();
    float s = 1.0f;
    switch (code_) {
    case ViewCode::Profile:
        // Unturned, the view looks from the +z side. The other side needs a half turn about the
        // vertical axis, which sends x to -x; OpenGL applies the transformation issued last first,
        // so the shift by XMin + XMax then brings the hull back into its own range. With XMin = 0
        // and XMax = 100, x = 10 lands on 90.
        if (h.BowAtLowerX == !form_.ViewFromPort) {
            glTranslatef(0.0f, h.Sink, 0.0f);
        } else {
            glTranslatef(h.XMin + h.XMax, h.Sink, 0.0f);
            glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
            s = -1.0f;
        }
        break;
    case ViewCode::Plan:
        if (!form_.ViewFromBottom) {
            glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        } else {
            glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
            s = -1.0f;
        }
        // Issued after the rotation, so the sink acts on the model's vertical axis, which here is
        // the line of sight.
        glTranslatef(0.0f, h.Sink, 0.0f);
        break;
    case ViewCode::Body:
        glTranslatef(0.0f, h.Sink, 0.0f);
        // True when the viewer stands at the high-x end: the turn by -90 degrees points +x at the
        // viewer. Otherwise +x points away and s reverses the shift of the mesh lines.
        if (h.BowAtLowerX == form_.ViewFromStern) {
            glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
        } else {
            glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
            s = -1.0f;
        }
        break;
    }

    if (form_.prefs.DisplayStationsOnly) {
        DrawStationOutlines();
    } else {
        DrawHullSurface();
        // The lines lie in the surface itself and would flicker through it at equal depth, so they
        // are moved towards the viewer by 0.8 % of the hull's length: 0.8 for a length of 100. The
        // sign s is -1 where the view's turn makes the positive model axis point away.
        const float d = (h.XMax - h.XMin) * s * 0.008f;
        if (code_ == ViewCode::Profile)
            glTranslatef(0.0f, 0.0f, d);
        else if (code_ == ViewCode::Plan)
            glTranslatef(0.0f, d, 0.0f);
        else
            glTranslatef(d, 0.0f, 0.0f);
        DrawStationLines();
    }
    // Without the depth test nothing writes depth either, so the buffer keeps the hull's depths
    // for DrawCritPtMarkers to read.
    glDisable(GL_DEPTH_TEST);

    // The matrices of the markers and of Project: the model-view matrix
    // without the small shift of the mesh lines.
    // The matrices for Project; the small shift along the line of sight
    // does not move anything on the screen.
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview_);
    DrawCritPtMarkers();
    DrawCentreMarkers();

    // The waterline in black at height 0 across the view's box.
    glColor3f(0.0f, 0.0f, 0.0f);
    // The plan gets no line, since it looks straight down or up at the waterplane. In the body
    // view the box's horizontal range runs along z.
    if (code_ == ViewCode::Profile) {
        glBegin(GL_LINES);
        glVertex3f(float(box.Left), 0.0f, 0.0f);
        glVertex3f(float(box.Right), 0.0f, 0.0f);
        glEnd();
    } else if (code_ == ViewCode::Body) {
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, float(box.Left));
        glVertex3f(0.0f, 0.0f, float(box.Right));
        glEnd();
    }
    painted_ = true;
}

namespace {

// The transformed sections as one vertex array in view coordinates, and
// the triangles and lines as indices into it, so that every point is
// processed once however many triangles share it.
struct SectionVertices {
    std::vector<float> xyz;
    int perStation = 0;
    // Each station takes perStation places even when it has fewer points, which lets Index work by
    // plain multiplication.
    explicit SectionVertices(const Hull &h) {
        perStation = h.TransformedX.Cols();
        xyz.resize(size_t(h.StationCount) * size_t(perStation) * 3);
        size_t k = 0;
        for (int s = 1; s <= h.StationCount; ++s)
            for (int p = 1; p <= perStation; ++p) {
                xyz[k++] = h.TransformedX(s, p);
                xyz[k++] = h.TransformedZ(s, p);
                xyz[k++] = h.TransformedY(s, p);
            }
    }
    // Stations and points count from 1, vertices from 0: with 9 points per station, station 3,
    // point 2 is vertex 2 * 9 + 1 = 19.
    GLuint Index(int station, int point) const { return GLuint((station - 1) * perStation + (point - 1)); }
    void Draw(GLenum mode, const std::vector<GLuint> &idx) const {
        if (idx.empty() || xyz.empty()) return;
        glEnableClientState(GL_VERTEX_ARRAY);
        // OpenGL reads straight from this vector during glDrawElements, so the object must live
        // until that call returns, but no longer.
        glVertexPointer(3, GL_FLOAT, 0, xyz.data());
        glDrawElements(mode, GLsizei(idx.size()), GL_UNSIGNED_INT, idx.data());
        glDisableClientState(GL_VERTEX_ARRAY);
    }
};

void SetColor3(const std::array<float, 3> &c) { glColor3f(c[0], c[1], c[2]); }

} // namespace

void HullView::DrawHullSurface() {
    const Hull &h = form_.hull;
    glDepthFunc(GL_LEQUAL);
    // The clearing is done here and in DrawStationOutlines, the first drawing step of either mode;
    // DrawStationLines must not clear, as it draws over the surface.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto asRead =
        prefs::ColorComponents(h.BowAtLowerX ? form_.prefs.StarbdColor : form_.prefs.PortColor);
    const auto mirrored =
        prefs::ColorComponents(h.BowAtLowerX ? form_.prefs.PortColor : form_.prefs.StarbdColor);
    // The half as read in its side's colour, then its mirror image, whose
    // vertices are the mirrored points by each station's own point count.
    const SectionVertices v(h);
    std::vector<GLuint> half, mirror;
    for (const auto &strip : form_.mesh.Strips)
        for (const MeshTriangle &tri : strip)
            for (const MeshVertex &m : tri.V) {
                half.push_back(v.Index(m.Station, m.Point));
                // With 5 points at a station, point 1 mirrors to 9, 4 to 6, and 5 to itself, so
                // both halves share point 5. Mirroring reverses the triangles' winding, which does
                // not show as long as face culling stays off.
                mirror.push_back(v.Index(m.Station, 2 * h.StationPointCount[size_t(m.Station)] - m.Point));
            }
    SetColor3(asRead);
    v.Draw(GL_TRIANGLES, half);
    SetColor3(mirrored);
    v.Draw(GL_TRIANGLES, mirror);
}

void HullView::DrawStationLines() {
    const Hull &h = form_.hull;
    const SectionVertices v(h);
    std::vector<GLuint> lines;
    for (const auto &strip : form_.mesh.Strips) {
        const int n = static_cast<int>(strip.size());
        // Runs through the strip twice, first as read, then mirrored: with n = 3, t = 5 is the
        // mirror of triangle 2.
        for (int t = 1; t <= 2 * n; ++t) {
            const bool mirror = t > n;
            const int k = mirror ? t - n : t;
            const MeshTriangle &tri = strip[size_t(k - 1)];
            auto index = [&](int i) {
                const MeshVertex &m = tri.V[size_t(i)];
                const int p = mirror ? 2 * h.StationPointCount[size_t(m.Station)] - m.Point : int(m.Point);
                return v.Index(m.Station, p);
            };
            auto edge = [&](int a, int c) {
                lines.push_back(index(a));
                lines.push_back(index(c));
            };
            if (tri.DrawFirstEdge) edge(0, 1);
            // Tells which edge runs along a station. If the third vertex is on the first one's
            // station it is 2-0, and 1-2 crosses to the other station; otherwise the two change
            // roles.
            const bool thirdOnFirst = tri.V[2].Station == tri.V[0].Station;
            if (thirdOnFirst)
                edge(2, 0);
            else
                edge(1, 2);
            // The crossing edge is normally left out as an inner diagonal. On the last triangle of
            // a strip no neighbour follows to draw it, so it is drawn there to close the mesh.
            if (tri.DrawDiagonal || k == n) {
                if (thirdOnFirst)
                    edge(1, 2);
                else
                    edge(2, 0);
            }
        }
    }
    glColor3f(0.0f, 0.0f, 0.0f);
    v.Draw(GL_LINES, lines);
}

// Draws each station as two strips that meet at point n: with n = 5, points 1 to 5 in one colour,
// then 5 to 9 and back to 1 in the other.
void HullView::DrawStationOutlines() {
    const Hull &h = form_.hull;
    const uint32_t asRead = h.BowAtLowerX ? form_.prefs.StarbdColor : form_.prefs.PortColor;
    const uint32_t mirrored = h.BowAtLowerX ? form_.prefs.PortColor : form_.prefs.StarbdColor;
    glDepthFunc(GL_LEQUAL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 1; i <= h.StationCount; ++i) {
        const int n = h.StationPointCount[i];
        if (n < 1) continue;
        SetColor(asRead);
        glBegin(GL_LINE_STRIP);
        for (int p = 1; p <= n; ++p)
            Vertex(i, p);
        glEnd();
        SetColor(mirrored);
        glBegin(GL_LINE_STRIP);
        for (int p = n; p <= 2 * n - 1; ++p)
            Vertex(i, p);
        Vertex(i, 1);
        glEnd();
    }
    // Two lengthwise lines join the stations through their first points and through their points
    // n; a station without points is passed over, so the line runs straight to the next one.
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_STRIP);
    for (int i = 1; i <= h.StationCount; ++i)
        if (h.StationPointCount[i] >= 1) Vertex(i, 1);
    glEnd();
    glBegin(GL_LINE_STRIP);
    for (int i = 1; i <= h.StationCount; ++i)
        if (h.StationPointCount[i] >= 1) Vertex(i, h.StationPointCount[i]);
    glEnd();
}

namespace {

// Corner of a marker: the point P (view coordinates) projected, offset by
// (dx, dy) pixels and turned back; the coordinate along the line of sight
// stays P's own.
void Corner(ViewCode code, const double P[3], double wx, double wy, double wz, double dx, double dy,
            const double *mv, const double *pj, const int *vp) {
    // Runs between glBegin and glEnd, where glGet calls are not allowed, so the matrices come in
    // as arguments. A corner that cannot be turned back is left out of the figure.
    double u[3];
    if (gluUnProject(wx + dx, wy + dy, wz, mv, pj, vp, &u[0], &u[1], &u[2]) != GL_TRUE) return;
    if (code == ViewCode::Profile)
        glVertex3f(float(u[0]), float(u[1]), float(P[2]));
    else if (code == ViewCode::Plan)
        glVertex3f(float(u[0]), float(P[1]), float(u[2]));
    else
        glVertex3f(float(P[0]), float(u[1]), float(u[2]));
}

} // namespace

void HullView::DrawCritPtMarkers() {
    const Hull &h = form_.hull;
    int vp[4];
    double mv[16], pj[16];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pj);
    for (int i = 0; i < 6; ++i) {
        // A blank name marks an unused place among the six.
        if (Blank(h.CritPtName[size_t(i)])) continue;
        SetColor(form_.prefs.Colors[size_t(i)]);
        const double P[3] = {h.CritPtMoved[i][0], h.CritPtMoved[i][2], h.CritPtMoved[i][1]};
        double wx, wy, wz;
        if (gluProject(P[0], P[1], P[2], mv, pj, vp, &wx, &wy, &wz) != GL_TRUE) continue;
        float depth = 1.0f;
        const long px = std::lrint(wx), py = std::lrint(wy);
        // Outside the picture there is no depth to compare with.
        if (px < vp[0] || py < vp[1] || px >= vp[0] + vp[2] || py >= vp[1] + vp[3]) continue;
        // Fetches the hull's depth at the marker's pixel, so the hull must already be drawn.
        glReadPixels(GLint(px), GLint(py), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // Depth grows away from the viewer, so a larger value means the point is behind the hull
        // and gets no marker. In surface mode the matrix still holds the shift of the mesh lines,
        // which lets a point lying on the surface pass.
        if (static_cast<float>(wz) > depth) continue;
        glBegin(GL_POLYGON);
        Corner(code_, P, wx, wy, wz, 2, 2, mv, pj, vp);
        Corner(code_, P, wx, wy, wz, 2, -2, mv, pj, vp);
        Corner(code_, P, wx, wy, wz, -2, -2, mv, pj, vp);
        Corner(code_, P, wx, wy, wz, -2, 2, mv, pj, vp);
        glEnd();
    }
}

// No depth is compared here, so the centres show even inside the hull. CG comes second and covers
// CB where they coincide. Offsets are in pixels, which keeps the squares 6 pixels wide at any
// scale.
void HullView::DrawCentreMarkers() {
    const Hull &h = form_.hull;
    struct Centre {
        const float (*c)[2];
        uint32_t color;
    } centres[2] = {{h.CB, form_.prefs.CBColor}, {h.CG, form_.prefs.CGColor}};
    for (const Centre &m : centres) {
        SetColor(m.color);
        int vp[4];
        double mv[16], pj[16];
        glGetIntegerv(GL_VIEWPORT, vp);
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pj);
        // Column 1 of the rows is used, and rows 1 and 2 change places because the height is the
        // view's y.
        const double P[3] = {m.c[0][1], m.c[2][1], m.c[1][1]};
        double wx, wy, wz;
        if (gluProject(P[0], P[1], P[2], mv, pj, vp, &wx, &wy, &wz) != GL_TRUE) continue;
        const double sq[4][2] = {{3, 3}, {3, -3}, {-3, -3}, {-3, 3}};
        glBegin(GL_POLYGON);
        for (const auto &c : sq)
            Corner(code_, P, wx, wy, wz, c[0], c[1], mv, pj, vp);
        glEnd();
        glColor3f(0.0f, 0.0f, 0.0f);
        glBegin(GL_LINE_LOOP);
        for (const auto &c : sq)
            Corner(code_, P, wx, wy, wz, c[0], c[1], mv, pj, vp);
        glEnd();
        glBegin(GL_LINES);
        Corner(code_, P, wx, wy, wz, 3, 0, mv, pj, vp);
        Corner(code_, P, wx, wy, wz, -3, 0, mv, pj, vp);
        Corner(code_, P, wx, wy, wz, 0, 3, mv, pj, vp);
        Corner(code_, P, wx, wy, wz, 0, -3, mv, pj, vp);
        glEnd();
    }
}

} // namespace flotan
