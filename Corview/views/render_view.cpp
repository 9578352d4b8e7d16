/*
 * Draws a document's visible objects as a lit OpenGL picture, or as an unlit one in false colours
 * when the document has render colours. The picture is built in steps: PreScene sets the GL state
 * and puts m_next at the model's first object, DrawOneElement shades one object per call until it
 * returns 0, and PostScene gives the cursor back. ShadeObject picks the shading method by object
 * class, and those methods repeat their geometry for the symmetry images from Transforms. Options,
 * lights and background are shared state: after an options change the lights and background must
 * be worked out again before the GL state is set.
 */
#include "views/render_view.h"

#include "document/program_settings.h"
#include "document/render_colors.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/view_host.h"
#include "views/wire_view.h"
#include <platform/message_box.h>

#include <kxkernel/array.h>
#include <kxkernel/brep.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/trimmed.h>
#include <kxkernel/vecmath.h>

#include <GL/gl.h>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>

namespace {

// Null when there is no current ViewHost, so callers test the result and otherwise keep the values
// they have.
const ProgramSettings *Settings() {
    ViewHost *app = ViewHost::Current();
    return app ? &app->Settings() : nullptr;
}

// One symmetry image: mirrors, then a turn about an axis.
struct Xf {
    // mx, my and mz are mirror flags and m is the number of the turn, 0 for none. The turn works
    // on coordinates a and b with cosine c and sine s; sign is -1 after an odd number of mirrors.
    int mx, my, mz, m;
    int a, b;
    double c, s;
    int sign;
    // The mirrors come first, then the turn. With a = 0, b = 1 and a quarter turn (c = 0, s = 1)
    // the point (1, 0, 0) goes to (0, -1, 0). p and q must be different arrays.
    void point(const double *p, double *q) const {
        q[0] = mx ? -p[0] : p[0];
        q[1] = my ? -p[1] : p[1];
        q[2] = mz ? -p[2] : p[2];
        if (m > 0) {
            // Both old coordinates are read before either is overwritten.
            const double pa = q[a], pb = q[b];
            q[a] = pb * s + pa * c;
            q[b] = pb * c - pa * s;
        }
    }
    // The map has no shift, so a direction goes through it like a point. An odd number of mirrors
    // reverses the winding of the faces, and two-sided lighting picks the side by winding, so the
    // normal is turned round to match.
    void normal(const double *n, double *q) const {
        point(n, q);
        if (sign < 0)
            for (int k = 0; k < 3; ++k)
                q[k] = -q[k];
    }
};

// Entries 1 to 3 of sym switch the mirrors, 4 chooses the plane of the turn and 5 is the number of
// turned copies. The first image is the identity, and it is the only one when on is false or sym
// is null. A mirror in x with 2 copies gives 2 * 3 = 6 images.
std::vector<Xf> Transforms(const int32_t *sym, bool on) {
    std::vector<Xf> out;
    const int nx = on && sym ? (sym[1] ? 1 : 0) : 0, ny = on && sym ? (sym[2] ? 1 : 0) : 0,
              nz = on && sym ? (sym[3] ? 1 : 0) : 0;
    const int copies = on && sym && sym[5] > 0 ? sym[5] : 0;
    // The double remainder keeps the index in 0 to 2 for negative input too: -1 becomes 2, and b
    // then wraps round to 0.
    const int a = on && sym ? ((sym[4] % 3) + 3) % 3 : 0, b = (a + 1) % 3;
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k <= nz; ++k)
                for (int m = 0; m <= copies; ++m) {
                    // The copies and the original share the full circle evenly: 3 copies stand 90
                    // degrees apart.
                    const double t = m * 2.0 * M_PI / (copies + 1);
                    // Each mirror contributes a factor of -1, so two mirrors cancel and give +1.
                    out.push_back({i, j, k, m, a, b, std::cos(t), std::sin(t), (1 - 2 * i) * (1 - 2 * j) * (1 - 2 * k)});
                }
    return out;
}

// The lift is added after the image is taken, so d keeps its direction in each mirrored or turned
// copy. A null d means no lift.
void Vertex(const Xf &x, const double *p, const double *d, double scale) {
    double q[3];
    x.point(p, q);
    if (d)
        for (int k = 0; k < 3; ++k)
            q[k] += scale * d[k];
    glVertex3dv(q);
}

void Normal(const Xf &x, const double *n) {
    double q[3];
    x.normal(n, q);
    glNormal3dv(q);
}

// Wraps the colour number into the palette from either side: 16 becomes 0 and -1 becomes 15.
void PaletteFloats(int c, float *rgb) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    kx_gl_PaletteColor(((c % 16) + 16) % 16, &rgb[0], &rgb[1], &rgb[2]);
}

// Lines in one colour, drawn with the lighting off; the lighting is turned
// back on afterwards when it was on before.
template <class Draw>
void Unlit(const float *rgb, Draw draw) {
    const bool lit = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glColor3fv(rgb);
    draw();
    if (lit) glEnable(GL_LIGHTING);
}

// One line strip of count points (point(i, p) gives the i-th), placed by
// the image x and lifted by scale * d.
template <class Point>
void LineStrip(const Xf &x, int count, const double *d, double scale, Point point) {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i) {
        double p[3];
        point(i, p);
        Vertex(x, p, d, scale);
    }
    glEnd();
}

// Row by row storage with free lower bounds. In an array of 1..4 by 0..2, element (2, 1) is at
// offset (2 - 1) * 3 + 1 = 4.
int IntAt2(const s_Array *a, int i, int j) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    return static_cast<const int32_t *>(a->data)[(long)(i - a->lower[0]) * e1 + (j - a->lower[1])];
}
// Same scheme with one more dimension, the last index running fastest: extents e1 = 10 and e2 = 3
// put offsets (1, 2, 0) at (10 + 2) * 3 = 36.
int IntAt3(const s_Array *a, int i, int j, int k) {
    const long e1 = a->upper[1] - a->lower[1] + 1, e2 = a->upper[2] - a->lower[2] + 1;
    return static_cast<const int32_t *>(
        a->data)[((long)(i - a->lower[0]) * e1 + (j - a->lower[1])) * e2 + (k - a->lower[2])];
}
int IntAt1(const s_Array *a, int i) { return static_cast<const int32_t *>(a->data)[i - a->lower[0]]; }

// An owned kernel array of doubles.
struct KArray {
    s_Array a{};
    KArray() { kx_InitializeArray(&a, kx_ARRAY_DOUBLE); }
    ~KArray() { kx_Redim(&a, 0); }
    // A copy would share the data pointer, and both destructors would then release it.
    KArray(const KArray &) = delete;
    KArray &operator=(const KArray &) = delete;
};

// A point of a 3-D table [i][0][1..3] or a 2-D one [i][1..3].
void TablePoint(const s_Array *t, int i, double *p) {
    for (int k = 0; k < 3; ++k)
        p[k] = t->nDim >= 3 ? kx::A3(t, i, 0, k + 1) : kx::A2(t, i, k + 1);
}

} // namespace

// Gives callers the images of a point and its normal by the same transforms as the drawing. The
// normal returned is already turned round where sign is -1.
std::vector<CRenderView::Image> CRenderView::SymmetryImages(const int32_t *sym, bool on, const double *p,
                                                           const double *n) {
    std::vector<Image> out;
    for (const Xf &x : Transforms(sym, on)) {
        Image im;
        x.point(p, im.p);
        x.normal(n, im.n);
        im.sign = x.sign;
        out.push_back(im);
    }
    return out;
}

CRenderView::CRenderView(QWidget *parent) : CVZGLView(parent) {
    // Sixteen palette colours plus the background and the foreground, in the order
    // FillLogicalPalette stores them.
    m_nNumColors = 18;
    if (const ProgramSettings *s = Settings()) m_blitInterval = s->renderBltGranularity;
    m_savedBlitInterval = m_blitInterval;
}

CRenderView::~CRenderView() = default;

// Only visible objects on enabled layers count, and only those with faces to shade. A model
// showing nothing but curves gives 0, which makes Create ask before it goes on.
int CRenderView::CountShadedObjects(CVzfDoc *doc) {
    if (!doc || !doc->Model()) return 0;
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetTypeClass(kx_GetObjectType(o));
        if (kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o) &&
            (cls == KX_CLASS_SURFACE || cls == KX_CLASS_SOLID || cls == KX_CLASS_COMPOSITE ||
             cls == KX_CLASS_TRIMESH))
            ++n;
    }
    return n;
}

// Returns null without a model, or when the user cancels the question or the options dialog; quiet
// skips both. The view is made without a parent, so the caller has to take charge of it.
CRenderView *CRenderView::Create(CVzfDoc *doc, bool quiet, QWidget *dialogParent, ProgramSettings *settings,
                                 platform::Profile *profile) {
    if (!doc || !doc->Model()) return nullptr;
    if (!quiet && CountShadedObjects(doc) == 0 &&
        platform::MessageBox(QStringLiteral("There are no visible surfaces or solids."), QString(),
                             platform::MB_OKCANCEL | platform::MB_ICONQUESTION,
                             dialogParent) == platform::IDCANCEL)
        return nullptr;
    auto *view = new CRenderView;
    view->SetDocument(doc);
    view->m_settingsToWrite = settings;
    view->m_profile = profile;
    const ProgramSettings *s = Settings();
    if (s) view->m_shininess = s->shininess;
    // A value of -1 marks options not yet taken from the settings. Without settings the options
    // keep their own defaults, apart from the transparency.
    if (view->m_monochrome == -1) {
        RenderOptions &o = view->m_options;
        if (s) {
            o.monochrome = s->renderMonochrome ? 1 : 0;
            o.monochromeColour = s->renderMonochromeColor;
            // The settings keep each channel as a fraction; adding 0.5 rounds it: 0.2 becomes
            // int(51.5) = 51.
            o.background[0] = int(s->renderBkRed * 255 + 0.5f);
            o.background[1] = int(s->renderBkGreen * 255 + 0.5f);
            o.background[2] = int(s->renderBkBlue * 255 + 0.5f);
            o.lightLat = s->renderLightLat;
            o.lightLon = s->renderLightLon;
            o.showContours = s->renderContours;
            o.showSnakes = s->renderSnakes;
            o.showCurves = s->renderCurves;
            o.showMesh = s->renderMeshes;
        }
        o.transparent = RenderTransparentDefault();
        view->m_monochrome = o.monochrome;
    }
    // The size has to come first, because local lights are placed at a multiple of it.
    view->ComputeSceneSize();
    view->ComputeLightPositions();
    view->ApplyBackground();
    if (!quiet) {
        if (RunRenderOptionsDialog(dialogParent, view->m_options, settings, profile) == 0) {
            // The cancelled view is detached from the document before it is deleted.
            view->SetDocument(nullptr);
            delete view;
            return nullptr;
        }
        view->m_monochrome = view->m_options.monochrome;
        // The dialog may have moved the light or changed the background, so both are derived again
        // from the options; the scene size does not depend on them.
        view->ComputeLightPositions();
        view->ApplyBackground();
    }
    return view;
}

// Each foreground channel is put at the far end from the background's, so axes and text colours
// stand out: a background of (200, 100, 0) gives (0, 255, 255). Values outside 0 to 255 are
// clamped before the conversion to bytes.
void CRenderView::ApplyBackground() {
    for (int k = 0; k < 3; ++k) {
        m_background[k] = static_cast<uint8_t>(std::clamp(m_options.background[k], 0, 255));
        m_foreground[k] = m_background[k] < 128 ? 255 : 0;
    }
}

void CRenderView::FillLogicalPalette() {
    m_colours.assign(18, {0, 0, 0});
    for (int i = 0; i < 16; ++i) {
        float rgb[3];
        PaletteFloats(i, rgb);
        m_colours[size_t(i)] = {uint8_t(std::lround(rgb[0] * 255)), uint8_t(std::lround(rgb[1] * 255)),
                                uint8_t(std::lround(rgb[2] * 255))};
    }
    // Brings the two byte triples up to date with the options before they are copied into entries
    // 16 and 17.
    ApplyBackground();
    m_colours[16] = {m_background[0], m_background[1], m_background[2]};
    m_colours[17] = {m_foreground[0], m_foreground[1], m_foreground[2]};
}

// Two lights stand opposite each other along the direction given by latitude and longitude. The
// new positions reach OpenGL only with the next InitViewport.
void CRenderView::ComputeLightPositions() {
    double p[3];
    kx_Polar2Cartesian(m_options.lightLat, m_options.lightLon, 1.0, p);
    const ProgramSettings *s = Settings();
    if (s && s->localLights) {
        const double size = m_sceneSize;
        for (int k = 0; k < 3; ++k) {
            m_lights[0][k] = float(1.2 * size * p[k]);
            m_lights[1][k] = float(-1.2 * size * p[k]);
        }
        // A fourth coordinate of 1 makes a light a point in space, here 1.2 scene sizes from the
        // origin: 120 units for a size of 100. The 0 in the other branch makes it a pure
        // direction, for which the scene size does not matter.
        m_lights[0][3] = m_lights[1][3] = 1;
    } else {
        for (int k = 0; k < 3; ++k) {
            m_lights[0][k] = float(p[k]);
            m_lights[1][k] = float(-p[k]);
        }
        m_lights[0][3] = m_lights[1][3] = 0;
    }
}

// One object with render colours is enough to switch the whole view to false colours.
bool CRenderView::UseRenderColours() const { return GetRenderColorCount(GetDocument()) > 0; }

const int32_t *CRenderView::Symmetry() const {
    CVzfDoc *doc = GetDocument();
    // Null without a model, which Transforms takes as no symmetry.
    return doc && doc->Model() ? kx_GetModelSymmetry(doc->Model()) : nullptr;
}

// Needs the view's context to be current. It sets one of two states, lit or false-coloured, and
// then the depth and blending rules common to both.
void CRenderView::SetupGLState() {
    // OpenGL brings the normals to unit length itself, so the tables may hold normals of other
    // lengths.
    glEnable(GL_NORMALIZE);
    CheckGLError("GL_NORMALIZE");
    const bool colours = UseRenderColours();
    if (!colours) {
        // Back faces are lit with the reversed normal, so the inside of an open surface is shaded
        // too.
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        CheckGLError("glLightModeli");
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        CheckGLError("LOCAL_VIEWER");
        // Opaque: the picture is composed over the window.
        glClearColor(m_background[0] / 255.f, m_background[1] / 255.f, m_background[2] / 255.f, 1);
        CheckGLError("glClearColor");
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        const GLfloat white[4] = {1, 1, 1, 1}, red[4] = {1, 0, 0, 1}, grey[4] = {0.7f, 0.7f, 0.7f, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        CheckGLError("GL_SPECULAR");
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 25.0f);
        CheckGLError("GL_SHININESS");
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
        CheckGLError("GL_AMBIENT_AND_DIFFUSE");
        // In OpenGL only light 0 starts out white. Light 1 starts with black diffuse and specular
        // colours and would add nothing until they are set.
        glLightfv(GL_LIGHT1, GL_DIFFUSE, grey);
        CheckGLError("GL_DIFFUSE");
        glLightfv(GL_LIGHT1, GL_SPECULAR, white);
        CheckGLError("glLightfv(GL_SPECULAR)");
    } else {
        // False colours must show exactly as given, so they go straight through glColor with the
        // lighting off, on black.
        glClearColor(0, 0, 0, 1);
        CheckGLError("glClearColor");
        glDisable(GL_LIGHTING);
    }
    // With LEQUAL a line drawn after a face at the same depth still shows.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    CheckGLError("glEnable(GL_DEPTH_TEST)");
    glDisable(GL_BLEND);
    // With transparency on, the depth test is off so that faces behind others are still blended
    // in. The result then depends on the order in which the objects are drawn.
    if (m_options.transparent && RenderTransparency() > 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
}

void CRenderView::InitViewport() {
    CVZGLView::InitViewport();
    // The light calls below act on whichever context is current, so they are left out unless it is
    // this view's own.
    if (m_failed || QOpenGLContext::currentContext() != context()) return;
    // The lights stay fixed in model space while the camera moves.
    glLightfv(GL_LIGHT0, GL_POSITION, m_lights[0]);
    // OpenGL transforms a light position by the model-view matrix in force at the call, so these
    // calls must come after the base class has set the view up, and again after each camera
    // change.
    glLightfv(GL_LIGHT1, GL_POSITION, m_lights[1]);
}

// The argument order differs: the maximum comes first here but second in ModelBox.
int CRenderView::GetSceneBox(double *mx, double *mn) { return ModelBox(mn, mx) ? 1 : 0; }

void CRenderView::PreScene() {
    // The state is set again for every picture: render colours may have
    // come or gone since the last one.
    SetupGLState();
    CVzfDoc *doc = GetDocument();
    // A plain pointer into the model is kept from step to step, so OnUpdate has to drop it before
    // the model is reloaded.
    m_next = doc && doc->Model() ? kx_GetModelFirstObj(doc->Model()) : nullptr;
    m_shadedSoFar = 0;
    // The wait cursor over the view while the picture is being drawn.
    setCursor(Qt::WaitCursor);
    // Dithering is off for the clear alone, so the background comes out as one even colour.
    glDisable(GL_DITHER);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DITHER);
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        glColor3ubv(m_foreground);
        DrawAxes(mn, mx);
    }
}

// Objects that draw nothing are passed over within the same call, so a return of 1 means an object
// was shaded and 0 means the list is finished. The total is copied to m_shaded only at the end;
// until then it holds the count of the last finished picture.
int CRenderView::DrawOneElement() {
    while (m_next) {
        kx_OBJ object = m_next;
        // The iterator moves on before the object is shaded, so it already points at the next
        // object when the call returns.
        m_next = kx_GetObjectNextObj(object);
        if (ShadeObject(object)) {
            ++m_shadedSoFar;
            return 1;
        }
    }
    m_shaded = m_shadedSoFar;
    return 0;
}

void CRenderView::PostScene() { unsetCursor(); }

int CRenderView::RenderIntoDIB() {
    // The window's painter shares the context and leaves its own state
    // (depth test off, its matrices) after every copy to the window: each
    // step sets the view's state again.
    if (!m_failed && MakeCurrent()) {
        SetupGLState();
        InitViewport();
        DoneCurrent();
    }
    return CVZGLView::RenderIntoDIB();
}

// Draws the valid objects other than surfaces, contours and solids; DrawCameraDragExtras draws
// exactly those three classes. The two conditions must stay complementary, or an object would be
// drawn twice or not at all.
void CRenderView::DrawSceneAtOnce() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    // The depth test was just turned on, so transparency has to turn it off again, as SetupGLState
    // does.
    if (m_options.transparent && RenderTransparency() > 0) glDisable(GL_DEPTH_TEST);
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetTypeClass(kx_GetObjectType(o));
        if (kx_GetObjectValid(o) && cls != KX_CLASS_SURFACE && cls != KX_CLASS_CONTOURS && cls != KX_CLASS_SOLID)
            ShadeObject(o);
    }
}

// The second half of the picture: axes, then the classes DrawSceneAtOnce leaves out. Objects that
// are not valid are skipped here too, where the stepwise drawing would try to validate them.
void CRenderView::DrawCameraDragExtras() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        glColor3ubv(m_foreground);
        DrawAxes(mn, mx);
    }
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    if (m_options.transparent && RenderTransparency() > 0) glDisable(GL_DEPTH_TEST);
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetTypeClass(kx_GetObjectType(o));
        if (kx_GetObjectValid(o) && (cls == KX_CLASS_SURFACE || cls == KX_CLASS_CONTOURS || cls == KX_CLASS_SOLID))
            ShadeObject(o);
    }
}

// Returns 1 when the object counts as shaded and 0 when it is hidden, switched off by the options
// or has no usable data. DrawOneElement relies on this to decide whether its step is done.
int CRenderView::ShadeObject(kx_OBJ object) {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return 0;
    // The mask keeps the colour number in 0 to 15; in monochrome the object's own colour is not
    // looked at.
    const int c = m_options.monochrome ? (m_options.monochromeColour & 15) : (kx_GetObjectColor(object) & 15);
    double d[3];
    // A short step in the camera's direction, 0.25 for a model of size 100. Lines and surfaces
    // lying on other surfaces are lifted by multiples of it so that they do not fight for the same
    // depth.
    kx_Polar2Cartesian(m_cam.lat, m_cam.lon, 0.0025 * kx_GetModelSize(doc->Model()), d);
    const int vis = kx_GetObjectVis(object);
    if (vis <= 0 || !IsShownInView(object)) return 0;
    const int type = kx_GetObjectType(object);
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_CURVE: {
        const char sub = kx_GetTypeSubClass(type);
        // Subclass 'N' is drawn from its point table and shows when either switch is on. The
        // others are drawn from their Bezier points: 'n' follows the snake switch and is lifted,
        // and the remaining curves follow the curve switch and stay where they are.
        if (sub == 'N') return m_options.showSnakes || m_options.showCurves ? ShadeCurveTable(object, c, d) : 0;
        if (sub == 'n') return m_options.showSnakes ? ShadeCurveBezier(object, c, d) : 0;
        return m_options.showCurves ? ShadeCurveBezier(object, c, nullptr) : 0;
    }
    case KX_CLASS_SURFACE:
        if (UseRenderColours()) {
            const s_Array *colours = nullptr;
            // A surface that has no render colours is left out of a false-coloured picture but
            // still counts as shaded.
            if (GetRenderColors(doc, object, &colours)) ShadeSurfaceTable(object, c, d, m_options.showMesh, colours);
            return 1;
        }
        return ShadeSurface(object, c, d, m_options.showMesh, vis);
    case KX_CLASS_CONTOURS:
        return m_options.showContours ? ShadeContours(object, c, d) : 0;
    case KX_CLASS_SOLID:
        return ShadeSolid(object, c, d, m_options.showMesh);
    case KX_CLASS_COMPOSITE:
        if (type == KX_TYPE_COMPSURF) {
            BRep *brep = nullptr;
            if (!kx_EvalCompSurf(object, &brep) || !brep) return 0;
            // The faces are shaded as plain surfaces in the composite's colour. Visibility is
            // passed as 1, so the composite's own setting decides and not that of the faces, and
            // no mesh is drawn.
            for (BRepFace *f = brep->firstFace; f; f = f->next)
                if (f->surface) ShadeSurface(f->surface, c, d, false, 1);
            return 1;
        }
        return type == KX_TYPE_BREPSOLID ? 0 : 1;
    case KX_CLASS_TRIMESH:
        return ShadeTriMesh(object, c, d, m_options.showMesh);
    default:
        return 0;
    }
}

// Tells whether s lies on another surface that is itself shown. ShadeSurface then lifts s by one
// step, as both would otherwise have the same depth. Which support leads to the host depends on
// the type of s.
bool CRenderView::HostShown(kx_OBJ s) const {
    auto shown = [this](kx_OBJ h) { return h && kx_GetTypeClass(kx_GetObjectType(h)) == KX_CLASS_SURFACE && IsShownInView(h); };
    auto hostOf = [](kx_OBJ o) { return o ? kx_GetObjectHost(o, 2) : nullptr; };
    // A support that cannot be fetched becomes null, which hostOf and shown both accept, so the
    // cases below need no checks of their own.
    auto sup = [](kx_OBJ o, int n) {
        kx_OBJ h = nullptr;
        return kx_GetObjectSup(o, n, &h) == 0 ? h : nullptr;
    };
    switch (kx_GetObjectType(s)) {
    case KX_TYPE_SUBSURF:
        return shown(hostOf(sup(s, 0)));
    case KX_TYPE_BLISTER: {
        // Starts at 0, so a failed read means not shown. Only the bit of value 4 matters: flags of
        // 6 pass the test, flags of 3 do not.
        int32_t flags = 0;
        kx_GetObjectInt(s, 5, &flags);
        return (flags & 4) && shown(hostOf(sup(s, 1)));
    }
    case KX_TYPE_FILLET:
        return shown(hostOf(sup(s, 1))) || shown(hostOf(sup(s, 4)));
    case KX_TYPE_TRIMSURF: {
        // Support 0 may be the base surface itself or an object lying on it; in the second case
        // the host is one step further.
        kx_OBJ h = sup(s, 0);
        if (h && kx_GetTypeClass(kx_GetObjectType(h)) != KX_CLASS_SURFACE) h = hostOf(h);
        return shown(h);
    }
    case KX_TYPE_RBFILLET:
        // Supports 2 and 3 may be surfaces or points on a surface; for a point its host is tested.
        // One shown host is enough.
        for (int n : {2, 3}) {
            kx_OBJ h = sup(s, n);
            if (h && kx_GetTypeClass(kx_GetObjectType(h)) == KX_CLASS_POINT) h = kx_GetObjectHost1(h, 2);
            if (shown(h)) return true;
        }
        return false;
    default:
        return false;
    }
}

// Vertices are records of eight doubles with the point at offset 2 and the normal at offset 5, and
// count is the number of doubles: 24 make 3 vertices. The colour is the one eight places on in the
// palette, 12 giving 4, so the lines differ from the faces.
void CRenderView::DrawTrimMesh(kx_OBJ s, int c, double lift, const double *d, bool normals) {
    const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(s);
    if (!t) return;
    float rgb[3];
    PaletteFloats((c + 8) % 16, rgb);
    Unlit(rgb, [&] {
        glLineWidth(1);
        const int nv = t->vertices.count / 8;
        const double length = 0.1 * kx_GetObjectSize(s);
        for (const Xf &x : Transforms(Symmetry(), m_symmetryImages)) {
            for (int k = 0; k + 2 < t->triangles.count; k += 3) {
                glBegin(GL_LINE_LOOP);
                for (int m = 0; m < 3; ++m) {
                    // The triangles number their vertices from 1. An index outside the list is
                    // skipped instead of being read.
                    const int v = t->triangles.data[k + m] - 1;
                    if (v < 0 || v >= nv) continue;
                    Vertex(x, t->vertices.data + 8 * v + 2, d, lift);
                }
                glEnd();
            }
            // The vertex normals, a tenth of the surface's size long.
            if (normals) {
                glBegin(GL_LINES);
                for (int v = 0; v < nv; ++v) {
                    const double *p = t->vertices.data + 8 * v + 2, *n = p + 3;
                    double q[3], tn[3];
                    // The image of the normal (not turned round as the
                    // lighting's is).
                    x.point(p, q);
                    x.point(n, tn);
                    for (int k = 0; k < 3; ++k)
                        q[k] += lift * d[k];
                    glVertex3dv(q);
                    for (int k = 0; k < 3; ++k)
                        q[k] += length * tn[k];
                    glVertex3dv(q);
                }
                glEnd();
            }
        }
    });
}

// Trimmed surfaces are drawn from their triangulation, the others as quad strips over their
// Hermite table. A return of 0 means nothing was drawn, because the surface is hidden or a table
// is not to be had.
int CRenderView::ShadeSurface(kx_OBJ s, int c, const double *d, bool mesh, int vis) {
    if (vis < 1 || !kx_ForceValidTable(s)) return 0;
    const s_Array *U = kx_GetSurfaceUList(s), *V = kx_GetSurfaceVList(s), *T = kx_GetSurfaceHermiteTable(s);
    const bool trim = kx_GetObjectType(s) == KX_TYPE_TRIMSURF;
    // Only an untrimmed surface needs the parameter lists and the four-dimensional table.
    if (!trim && (!U || !V || !T || T->nDim != 4)) return 0;
    int du = 1, su = 1, dv = 1, sv = 1, fifth = 0;
    kx_SurfDivn(s, 1, &du, &su, &dv, &sv, &fifth);
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    // The lift counts in steps of d. The mesh is drawn at h + 1, so it stays one step in front of
    // the faces whether or not these are lifted.
    const double h = !UseRenderColours() && HostShown(s) ? 1.0 : 0.0;
    float colour[4];
    PaletteFloats(c, colour);
    // Alpha is the opposite of transparency: 0.3 gives 0.7.
    colour[3] = m_options.transparent ? 1.0f - RenderTransparency() : 1.0f;
    float meshColour[3];
    PaletteFloats((c + 8) % 16, meshColour);
    const std::vector<Xf> images = Transforms(Symmetry(), m_symmetryImages);

    if (trim) {
        const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(s);
        if (!t) return 0;
        if (mesh) {
            const ProgramSettings *settings = Settings();
            DrawTrimMesh(s, c, h + 1, d, settings && settings->displayTrimSurfNormals);
        }
        const int nverts = t->vertices.count / 8;
        for (const Xf &x : images) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
            glBegin(GL_TRIANGLES);
            for (int k = 0; k + 2 < t->triangles.count; k += 3)
                for (int m = 0; m < 3; ++m) {
                    const int v = t->triangles.data[k + m] - 1;
                    if (v < 0 || v >= nverts) continue;
                    const double *rec = t->vertices.data + 8 * v;
                    Normal(x, rec + 5);
                    Vertex(x, rec + 2, d, h);
                }
            glEnd();
        }
        return 1;
    }

    KArray normals;
    // The normals have their coordinates at 0 to 2, while the points in T have them at 1 to 3; the
    // helpers N and P hide the difference.
    if (!kx_TabulateHermiteNormals(s, &normals.a)) return 0;
    const int nu = U->upper[0], nv = V->upper[0];
    auto P = [&](int i, int j, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A4(T, i, j, 0, k + 1);
    };
    auto N = [&](int i, int j, double *n) {
        for (int k = 0; k < 3; ++k)
            n[k] = kx::A3(&normals.a, i, j, k);
    };
    GLint front = GL_CCW;
    glGetIntegerv(GL_FRONT_FACE, &front);
    // A reversed surface takes clockwise faces as its front, so two-sided lighting uses its
    // normals the other way round. The old setting is put back at the end, or it would carry over
    // to the next object.
    if (orient) glFrontFace(GL_CW);
    for (const Xf &x : images) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
        for (int i = 0; i < nu; ++i) {
            // A repeated u parameter marks a break and the strip between its two nodes has no
            // width. With nodes 0, 0.5, 0.5, 1 the strip from the second to the third is left out.
            if (!(kx::A1(U, i + 1) > kx::A1(U, i))) continue;
            glBegin(GL_QUAD_STRIP);
            for (int j = 0; j <= nv; ++j) {
                // A repeated v parameter is a break: no normal is shared
                // across it.
                if (j > 0 && kx::A1(V, j) == kx::A1(V, j - 1)) {
                    glEnd();
                    glBegin(GL_QUAD_STRIP);
                }
                double p[3], n[3];
                N(i, j, n);
                Normal(x, n);
                P(i, j, p);
                Vertex(x, p, d, h);
                N(i + 1, j, n);
                Normal(x, n);
                P(i + 1, j, p);
                Vertex(x, p, d, h);
            }
            glEnd();
        }
        if (mesh) {
            Unlit(meshColour, [&] {
                // Lines of one direction at `lines` even steps of its
                // parameter (across: that direction's nodes, along: the other
                // direction's, a repeated node drawn once).
                auto meshLines = [&](bool uLines, int lines) {
                    const s_Array *across = uLines ? U : V, *along = uLines ? V : U;
                    const int lastAcross = uLines ? nu : nv, lastAlong = uLines ? nv : nu;
                    for (int w = 0; w <= lines; ++w) {
                        int brk = 0;
                        // The even step is mapped to a table node, so the mesh lines run along
                        // stored points. The clamp keeps the result inside the table.
                        const int a = std::clamp(kx_FindParameter(across, double(w) / lines, &brk), 0, lastAcross);
                        glBegin(GL_LINE_STRIP);
                        for (int b = 0; b <= lastAlong; ++b) {
                            if (b > 0 && kx::A1(along, b) == kx::A1(along, b - 1)) continue;
                            double p[3];
                            if (uLines)
                                P(a, b, p);
                            else
                                P(b, a, p);
                            Vertex(x, p, d, h + 1);
                        }
                        glEnd();
                    }
                };
                // The count is the product of the two division numbers: 4 and 2 give 8 steps and
                // thus 9 lines. The minimum of 1 avoids a division by zero and still draws both
                // borders.
                meshLines(true, std::max(1, du * su));
                meshLines(false, std::max(1, dv * sv));
            });
        }
    }
    glFrontFace(GLenum(front));
    return 1;
}

// Draws the faces unlit, coloured by the table. It counts on SetupGLState having turned the
// lighting off, and it sets no material.
int CRenderView::ShadeSurfaceTable(kx_OBJ s, int c, const double *d, bool mesh, const s_Array *colours) {
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    // The triangles' normals always show with the false colours.
    if (kx_GetObjectType(s) == KX_TYPE_TRIMSURF && mesh) DrawTrimMesh(s, c, 1, d, true);
    KArray points, normals;
    int nu = 0, nv = 0;
    if (!kx_TabulateNormals(s, orient, &nu, &nv, &points.a, &normals.a)) return 0;
    float meshColour[3];
    PaletteFloats((c + 8) % 16, meshColour);
    // A table starting at row 1 has one colour per cell; other tables have one per point, and
    // OpenGL blends between the points.
    const bool perCell = colours && kx_LBound(colours, 1) == 1;
    auto P = [&](int i, int j, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A3(&points.a, i, j, k + 1);
    };
    // A table that starts after the first table point leaves the points
    // before it black.
    auto Colour = [&](int i, int j) {
        // With a first row of 2, for example, points in rows 0 and 1 are drawn black; the check
        // also keeps the read from going below the table.
        if (i < kx_LBound(colours, 1) || j < kx_LBound(colours, 2)) {
            glColor3f(0.f, 0.f, 0.f);
            return;
        }
        glColor3f(IntAt3(colours, i, j, 0) / 255.f, IntAt3(colours, i, j, 1) / 255.f,
                  IntAt3(colours, i, j, 2) / 255.f);
    };
    for (const Xf &x : Transforms(Symmetry(), m_symmetryImages)) {
        if (perCell) {
            glBegin(GL_QUADS);
            for (int i = 1; i <= nu; ++i)
                for (int k = 1; k <= nv; ++k) {
                    Colour(i, k);
                    // Cell (1, 1) lies between points 0 and 1 in both directions. The colour is
                    // set once for its four corners, so the cell is even.
                    const int corner[4][2] = {{i - 1, k - 1}, {i, k - 1}, {i, k}, {i - 1, k}};
                    for (const auto &cn : corner) {
                        double p[3];
                        P(cn[0], cn[1], p);
                        Vertex(x, p, nullptr, 0);
                    }
                }
            glEnd();
        } else {
            for (int i = 0; i < nu; ++i) {
                glBegin(GL_QUAD_STRIP);
                for (int j = 0; j <= nv; ++j)
                    for (int r : {i, i + 1}) {
                        if (colours) Colour(r, j);
                        glTexCoord2f(float(r) / nu, float(j) / nv);
                        double p[3];
                        P(r, j, p);
                        Vertex(x, p, nullptr, 0);
                    }
                glEnd();
            }
        }
        if (mesh) {
            glColor3fv(meshColour);
            for (int i = 0; i <= nu; ++i) {
                glBegin(GL_LINE_STRIP);
                for (int j = 0; j <= nv; ++j) {
                    double p[3];
                    P(i, j, p);
                    Vertex(x, p, d, 1);
                }
                glEnd();
            }
            for (int j = 0; j <= nv; ++j) {
                glBegin(GL_LINE_STRIP);
                for (int i = 0; i <= nu; ++i) {
                    double p[3];
                    P(i, j, p);
                    Vertex(x, p, d, 1);
                }
                glEnd();
            }
        }
    }
    return 1;
}

// Shades the six faces of the solid from tables made for this call, with the point in columns 1 to
// 3 and the normal in 4 to 6. The tables are built once and serve all symmetry images.
int CRenderView::ShadeSolid(kx_OBJ s, int c, const double *d, bool mesh) {
    int a = 0, b = 0, cc = 0;
    const s_Array *table = kx_GetSolidTable(s, &a, &b, &cc);
    if (!table || kx_GetObjectVis(s) < 1) return 0;
    float colour[4];
    PaletteFloats(c, colour);
    colour[3] = m_options.transparent ? 1.0f - RenderTransparency() : 1.0f;
    float meshColour[3];
    PaletteFloats((c + 8) % 16, meshColour);
    KArray faces[6];
    int first[6] = {0}, second[6] = {0};
    for (int f = 0; f < 6; ++f)
        kx_TabulateSolidFace(table, f, &first[f], &second[f], &faces[f].a);
    auto at = [&](int f, int r, int col, int k) { return kx::A3(&faces[f].a, r, col, k); };
    for (const Xf &x : Transforms(Symmetry(), m_symmetryImages)) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
        for (int f = 0; f < 6; ++f) {
            // A face without a three-dimensional table is passed over; the other faces are still
            // drawn.
            if (faces[f].a.nDim != 3) continue;
            for (int r = 0; r < first[f]; ++r) {
                glBegin(GL_QUAD_STRIP);
                for (int col = 0; col <= second[f]; ++col) {
                    // Swapping the two rows reverses the winding between even and odd faces: at r
                    // = 0 face 0 sends rows 1 and 0, face 1 rows 0 and 1. Two-sided lighting goes
                    // by the winding, so the order has to agree with the normals in the table.
                    const int rows[2] = {f % 2 ? r : r + 1, f % 2 ? r + 1 : r};
                    for (int rr : rows) {
                        const double p[3] = {at(f, rr, col, 1), at(f, rr, col, 2), at(f, rr, col, 3)};
                        const double n[3] = {at(f, rr, col, 4), at(f, rr, col, 5), at(f, rr, col, 6)};
                        Normal(x, n);
                        Vertex(x, p, nullptr, 0);
                    }
                }
                glEnd();
            }
        }
        if (mesh) {
            Unlit(meshColour, [&] {
                for (int f = 0; f < 6; ++f) {
                    if (faces[f].a.nDim != 3) continue;
                    auto face = [&](int r, int col, double *p) {
                        for (int k = 0; k < 3; ++k)
                            p[k] = at(f, r, col, k + 1);
                    };
                    for (int r = 0; r <= first[f]; ++r)
                        LineStrip(x, second[f] + 1, d, 1, [&](int col, double *p) { face(r, col, p); });
                    for (int col = 0; col <= second[f]; ++col)
                        LineStrip(x, first[f] + 1, d, 1, [&](int r, double *p) { face(r, col, p); });
                }
            });
        }
    }
    return 1;
}

// Draws the triangles one by one with a normal for each corner, so neighbouring triangles need not
// share normals. Triangles are numbered from 1 to ntris, and the table gives the nodes used as
// rows of xyz.
int CRenderView::ShadeTriMesh(kx_OBJ s, int c, const double *d, bool mesh) {
    if (!kx_ForceValidTable(s) || kx_GetObjectVis(s) <= 0) return 0;
    const TriMeshData *m = kx_GetTriMeshData(s);
    if (!m || m->ntris <= 0 || m->xyz.nDim != 2 || m->tri.nDim != 2) return 0;
    float colour[4];
    PaletteFloats(c, colour);
    colour[3] = m_options.transparent ? 1.0f - RenderTransparency() : 1.0f;
    float meshColour[3];
    PaletteFloats((c + 8) % 16, meshColour);
    const bool haveNormals = m->normals.nDim == 3;
    const bool haveOrient = m->orient.nDim == 1;
    auto corner = [&](int t, int k, double *p) {
        const int node = IntAt2(&m->tri, t, k);
        for (int q = 0; q < 3; ++q)
            p[q] = kx::A2(&m->xyz, node, q);
    };
    for (const Xf &x : Transforms(Symmetry(), m_symmetryImages)) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
        glBegin(GL_TRIANGLES);
        for (int t = 1; t <= m->ntris; ++t) {
            const bool flip = haveOrient && IntAt1(&m->orient, t) == 1;
            for (int k = 0; k < 3; ++k) {
                if (haveNormals) {
                    double n[3];
                    for (int q = 0; q < 3; ++q)
                        n[q] = kx::A3(&m->normals, t, k, q);
                    double tn[3];
                    x.point(n, tn);
                    // A mirrored image and a triangle marked as reversed each turn the normal
                    // round, so both together cancel. That is why the normal goes through point
                    // here: Xf::normal would already apply the mirror's sign.
                    const bool negate = (x.sign < 0) != flip;
                    if (negate)
                        for (double &v : tn)
                            v = -v;
                    glNormal3dv(tn);
                }
                double p[3];
                corner(t, k, p);
                Vertex(x, p, nullptr, 0);
            }
        }
        glEnd();
        if (mesh) {
            Unlit(meshColour, [&] {
                // Four points close the triangle, since k % 3 runs 0, 1, 2, 0.
                for (int t = 1; t <= m->ntris; ++t)
                    LineStrip(x, 4, d, 1, [&](int k, double *p) { corner(t, k % 3, p); });
            });
        }
    }
    return 1;
}

// Walks the chain of point tables, each of which may hold several lines, and draws each line as
// its own strip. The chain is walked again for each symmetry image.
int CRenderView::ShadeContours(kx_OBJ s, int c, const double *d) {
    if (!kx_ForceValidTable(s)) return 0;
    float rgb[3];
    PaletteFloats(c, rgb);
    Unlit(rgb, [&] {
        for (const Xf &x : Transforms(Symmetry(), m_symmetryImages))
            for (const TableChain *node = kx_GetObjectTableChain(s); node; node = node->next) {
                if (!node->points) continue;
                for (int k = 0; k < node->lines; ++k) {
                    int count = 0;
                    const int first = kx_TableChainLineRows(node, k, &count);
                    // A negative first row means there is no such line to draw.
                    if (first < 0) continue;
                    LineStrip(x, count, d, 1, [&](int i, double *p) {
                        // Rows are stored one after the other: first = 10, i = 2 and 6 columns
                        // give offset 72. Only the first three columns, the point, are used.
                        const double *row = node->points + (long(first) + i) * node->columns;
                        for (int q = 0; q < 3; ++q)
                            p[q] = row[q];
                    });
                }
            }
    });
    return 1;
}

// The table holds points 0 to n, so the strip has n + 1 of them and joins them directly without
// further evaluation.
int CRenderView::ShadeCurveTable(kx_OBJ s, int c, const double *d) {
    int n = 0;
    const s_Array *t = kx_GetCurveTable(s, &n);
    if (!t) return 0;
    float rgb[3];
    PaletteFloats(c, rgb);
    Unlit(rgb, [&] {
        for (const Xf &x : Transforms(Symmetry(), m_symmetryImages))
            LineStrip(x, n + 1, d, 1, [t](int i, double *p) { TablePoint(t, i, p); });
    });
    return 1;
}

// Neighbouring cubic segments share their end point, so the list has 3 * segments + 1 points: rows
// 0 to 6 make 2 segments, drawn as a strip of 7 points. Fewer than four points make no segment and
// nothing is drawn.
int CRenderView::ShadeCurveBezier(kx_OBJ s, int c, const double *d) {
    const s_Array *b = kx_GetCvSnBezierPoints(s, 0);
    if (!b || b->nDim < 2) return 0;
    const int lo = b->lower[0], segments = (b->upper[0] - lo) / 3;
    if (segments < 1) return 0;
    float rgb[3];
    PaletteFloats(c, rgb);
    auto bp = [&](int i, double *p) {
        for (int k = 0; k < 3; ++k)
            p[k] = b->nDim >= 3 ? kx::A3(b, i, 0, k + 1) : kx::A2(b, i, k + 1);
    };
    // Each cubic segment as three chords through its thirds.
    auto point = [&](int i, double *p) {
        if (i == 0) return bp(lo, p);
        // Point 0 is the start of the curve and each segment adds three more. Point 5 gives g = 1
        // and third = 1, which is the second segment at t = 2/3.
        const int g = (i - 1) / 3, third = (i - 1) % 3;
        double P[4][3];
        for (int k = 0; k < 4; ++k)
            bp(lo + 3 * g + k, P[k]);
        // The weights are the cubic Bernstein polynomials at t = 1/3 (8, 12, 6, 1 over 27) and t =
        // 2/3 (the same reversed); at t = 1 the last control point is taken as it is.
        for (int k = 0; k < 3; ++k)
            p[k] = third == 0   ? (8 * P[0][k] + 12 * P[1][k] + 6 * P[2][k] + P[3][k]) / 27
                   : third == 1 ? (P[0][k] + 6 * P[1][k] + 12 * P[2][k] + 8 * P[3][k]) / 27
                                : P[3][k];
    };
    Unlit(rgb, [&] {
        for (const Xf &x : Transforms(Symmetry(), m_symmetryImages))
            LineStrip(x, 1 + 3 * segments, d, 1, point);
    });
    return 1;
}

void CRenderView::SetCameraFrom(CPolarGLView *source) {
    // Brings an angle back by one full turn: 200 becomes -160. Angles more than one turn out of
    // range are not brought all the way back.
    auto fold = [](double a) {
        if (a > 180) a -= 360;
        if (a < -180) a += 360;
        return a;
    };
    RememberCamera(1);
    const Camera &c = source->Cam();
    m_cam.lon = fold(c.lon);
    m_cam.lat = fold(c.lat);
    m_cam.lens = c.lens;
    m_cam.roll = c.roll;
    m_cam.radius = c.radius;
    for (int k = 0; k < 3; ++k)
        m_cam.target[k] = c.target[k];
    // This view takes the camera over in perspective. The distance of an orthographic source need
    // not suit that, so in that case the view is fitted to the model afterwards.
    m_cam.ortho = 0;
    RefreshView();
    if (c.ortho) ZoomAll();
}

void CRenderView::OnInitialUpdate(CKXWireView *activeView) {
    CPolarGLView::OnInitialUpdate();
    const int32_t *sym = Symmetry();
    // Entry 0 of the symmetry decides whether the images are shown at first; Transforms itself
    // does not look at it.
    m_symmetryImages = sym ? (sym[0] != 0) : 0;
    m_title = QStringLiteral("Render");
    if (const ProgramSettings *s = Settings()) m_blitInterval = m_savedBlitInterval = s->renderBltGranularity;
    // The camera of the wireframe view the user came from; else of the
    // document's wireframe views, the last one counting.
    CPolarGLView *source = activeView && activeView->GetDocument() == GetDocument() ? activeView : nullptr;
    if (CVzfDoc *doc = GetDocument(); doc && !source)
        for (CDocView *v : doc->Views())
            if (auto *w = dynamic_cast<CWireView *>(v)) source = w;
    if (source) SetCameraFrom(source);
    ComputeLightPositions();
    RestartDrawing();
}

// The hints listed first leave the picture as it is, and any hint without a case of its own draws
// it again from the start. A new hint therefore causes a full redraw unless it is added here.
void CRenderView::OnUpdate(CDocView *sender, int hint, kx_OBJ object) {
    CVZGLView::OnUpdate(sender, hint, object);
    switch (hint) {
    case 1:
    case 2:
    case 7:
    case 9:
    case 17:
    case 18:
    case 19:
    case 20:
        break;
    case HINT_ABOUT_TO_RELOAD:
        // The model is about to go: let go of the object iterator.
        m_next = nullptr;
        // The view also leaves the redraw queue, so that no queued step goes on drawing while the
        // model is being replaced.
        if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
        break;
    case HINT_SETTINGS:
        if (const ProgramSettings *s = Settings()) {
            m_blitInterval = m_savedBlitInterval = s->renderBltGranularity;
            m_spinPeriod = s->spinPeriod;
        }
        break;
    case 21:
        // Hint 21 sets both the interval and its saved copy to 0, and hint 22 loads them from the
        // settings again; neither starts the drawing anew.
        m_blitInterval = m_savedBlitInterval = 0;
        break;
    case 22:
        if (const ProgramSettings *s = Settings()) m_blitInterval = m_savedBlitInterval = s->renderBltGranularity;
        break;
    default:
        // The settings or the scene may have changed what the lights depend on, so they are worked
        // out before the drawing restarts.
        ComputeLightPositions();
        RestartDrawing();
        break;
    }
}

// Equal options leave early, without touching the GL state or the palette. Otherwise the lights
// are computed before InitViewport, which hands them to OpenGL.
void CRenderView::SetOptions(const RenderOptions &options) {
    const bool changed = !(options == m_options);
    m_options = options;
    m_monochrome = options.monochrome;
    ApplyBackground();
    if (!changed) return;
    ComputeLightPositions();
    if (MakeCurrent()) {
        SetupGLState();
        InitViewport();
        DoneCurrent();
    }
    RebuildPalette();
}

int CRenderView::OnSetRenderOptions() {
    // The dialog works on a copy, so m_options still holds the old values when SetOptions compares
    // the two. Only a result of 2 applies the copy to this view.
    RenderOptions o = m_options;
    const int r = RunRenderOptionsDialog(this, o, m_settingsToWrite, m_profile);
    if (r == 2) SetOptions(o);
    return r;
}

void CRenderView::keyPressEvent(QKeyEvent *e) {
    // The axis presets keep the projection.
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // An ignored key event is passed on by Qt to the parent widget.
    if (!TakesLetterKey(e->key(), e->modifiers())) {
        e->ignore();
        return;
    }
    double lon = 0, lat = 0;
    // X, Y and Z look along an axis and Shift takes the opposite side: X sets longitude 180,
    // Shift+X 0. Z looks from latitude 90 or -90 with the longitude fixed at 90, so the picture
    // has a definite orientation there.
    switch (e->key()) {
    case Qt::Key_X:
        lon = shift ? 0 : 180;
        break;
    case Qt::Key_Y:
        lon = shift ? -90 : 90;
        break;
    case Qt::Key_Z:
        lon = 90;
        lat = shift ? -90 : 90;
        break;
    default:
        // Enter, A, O, P, V and F9 are every model view's.
        CVZGLView::keyPressEvent(e);
        return;
    }
    // Comes before the camera is changed, so that the camera it records is the old one.
    RememberCamera(1);
    m_cam.lon = lon;
    m_cam.lat = lat;
    m_cam.roll = 0;
    RefreshView();
}
