// Redrawing the wireframe picture while objects are dragged. The objects
// that stay are drawn once, when the drag begins, into a kept picture
// (colour and depth). Each drag step copies that picture back and draws over
// it only what can differ: inside the window box of the moving objects, the
// moving objects and the objects after the first of them in model order
// whose own window box reaches into that box, in model order, with the depth
// test of the whole picture.
//
// Why the result equals a whole redraw: in a whole redraw a pixel shows the
// nearest fragment, and among fragments of equal depth the one drawn last
// (the later object: the depth test passes on equal). Inside the box, every
// object that can put a fragment there and comes after the first moving
// object is drawn again in model order over the kept picture, so for those
// the order of a whole redraw holds; an object that stays and comes before
// the first moving one is older than every object drawn again, so the kept
// fragment loses a tie to them as it would in a whole redraw. Outside the box
// the moving objects put no fragment, and the kept picture is the whole
// picture there.
#include "views/view_host.h"
#include "views/wire_view.h"

#include <kxkernel/dependency.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {
// Pixels added around a window box: points are drawn up to 5 pixels wide
// and highlighted lines 2 pixels wide about their vertices.
constexpr float kBoxMargin = 4;
using Box = std::array<float, 4>;
constexpr Box kEmptyBox{1, 1, 0, 0};

void Grow(Box &b, float x, float y) {
    if (b[0] > b[2]) {
        b = {x, y, x, y};
        return;
    }
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
}

bool Meets(const Box &a, const Box &b) {
    return a[0] <= a[2] && b[0] <= b[2] && a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}
} // namespace

void CWireView::WindowBoxes(const std::vector<kx_OBJ> &objects, std::vector<Box> &boxes) {
    boxes.assign(objects.size(), kEmptyBox);
    // The feedback of a batch of objects, each opened by a marker (a negative
    // pass-through value: the drawing's own markers are positive).
    std::vector<GLfloat> buffer(size_t(1) << 18);
    const size_t batch = 256;
    for (size_t first = 0; first < objects.size();) {
        const size_t end = std::min(objects.size(), first + batch);
        GLint n = -1;
        for (;;) {
            glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
            glRenderMode(GL_FEEDBACK);
            for (size_t i = first; i < end; ++i) {
                glPassThrough(-1.0f - float(i - first));
                DrawObject(objects[i]);
            }
            n = glRenderMode(GL_RENDER);
            if (n >= 0 || buffer.size() >= (size_t(1) << 28)) break;
            buffer.resize(buffer.size() * 2);
        }
        if (n < 0) {
            // Too much to capture: the boxes are the whole window.
            for (size_t i = first; i < end; ++i)
                boxes[i] = {-1e9f, -1e9f, 1e9f, 1e9f};
            first = end;
            continue;
        }
        Box *box = nullptr;
        auto vertices = [&](int &k, int count) {
            for (int v = 0; v < count && k + 2 < n; ++v, k += 3)
                if (box) Grow(*box, buffer[size_t(k)], buffer[size_t(k) + 1]);
        };
        for (int k = 0; k < n;) {
            const GLint token = GLint(buffer[size_t(k++)]);
            switch (token) {
            case GL_PASS_THROUGH_TOKEN: {
                const float value = buffer[size_t(k++)];
                if (value < 0) box = &boxes[first + size_t(-value - 1.0f)];
                break;
            }
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                vertices(k, 1);
                break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                vertices(k, 2);
                break;
            case GL_POLYGON_TOKEN: {
                const int count = int(buffer[size_t(k++)]);
                vertices(k, count);
                break;
            }
            default:
                k = n; // not a token of the 3-D feedback: stop reading
                break;
            }
        }
        first = end;
    }
    for (Box &b : boxes)
        if (b[0] <= b[2]) b = {b[0] - kBoxMargin, b[1] - kBoxMargin, b[2] + kBoxMargin, b[3] + kBoxMargin};
}

bool CWireView::ModelWindowBox(kx_OBJ object, Box &box) {
    box = kEmptyBox;
    BBox b{};
    if (!kx_ForceValidTable(object) || !kx_GetObjectBBox(object, &b) || !b.valid) return false;
    if (m_symmetryImages)
        if (CVzfDoc *doc = GetDocument()) kx_ApplySymmetryToBBox(doc->Model(), &b);
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {c & 1 ? b.max[0] : b.min[0], c & 2 ? b.max[1] : b.min[1],
                             c & 4 ? b.max[2] : b.min[2]};
        // A corner behind the eye: the box may cover the whole window.
        double e[4];
        for (int i = 0; i < 4; ++i)
            e[i] = m_modelView[size_t(i)] * p[0] + m_modelView[size_t(4 + i)] * p[1] +
                   m_modelView[size_t(8 + i)] * p[2] + m_modelView[size_t(12 + i)];
        double w = 0;
        for (int i = 0; i < 4; ++i)
            w += m_projection[size_t(4 * i + 3)] * e[i];
        double win[3];
        if (!(w > 0) || !Project(p, win)) {
            box = {-1e9f, -1e9f, 1e9f, 1e9f};
            return true;
        }
        Grow(box, float(win[0]), float(win[1]));
    }
    box = {box[0] - kBoxMargin - 1, box[1] - kBoxMargin - 1, box[2] + kBoxMargin + 1,
           box[3] + kBoxMargin + 1};
    return true;
}

void CWireView::BeginDragLayers(const HandleList &moved) {
    EndDragLayers();
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model() || moved.empty()) return;
    SDAH deps{0, nullptr};
    for (kx_OBJ o : moved)
        kx_GetAllDependents(o, &deps);
    m_layers.moving.insert(moved.begin(), moved.end());
    for (int i = 0; i < deps.count; ++i)
        m_layers.moving.insert(deps.data[i]);
    kx_RedimSDAH(&deps, 0);
    if (!BuildDragLayers() || !DrawDragStep()) {
        EndDragLayers();
        RedrawNow();
    }
}

void CWireView::EndDragLayers() {
    const bool had = m_layers.valid || HasKeptPicture();
    m_layers = DragLayers();
    if (had) DropKeptPicture();
}

bool CWireView::BuildDragLayers() {
    m_layers.valid = false;
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model() || !MakeCurrent()) return false;
    m_layers.place.clear();
    m_layers.firstMoving = -1;
    int k = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o), ++k) {
        m_layers.place[o] = k;
        if (m_layers.firstMoving < 0 && m_layers.moving.count(o)) m_layers.firstMoving = k;
    }
    if (m_layers.firstMoving < 0) {
        DoneCurrent();
        return false;
    }
    // The objects that stay, as a whole redraw draws them.
    ClearPostDraws();
    InitViewport();
    // The moving objects go through feedback, drawing nothing, so that the
    // colour each object finds when it begins is the one of a whole redraw
    // (an object of a negative colour number draws in the colour it finds).
    PreScene();
    m_next = nullptr;
    m_layers.colourIn.assign(m_layers.place.size(), {0, 0, 0, 1});
    std::vector<kx_OBJ> all;
    all.reserve(m_layers.place.size());
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        all.push_back(o);
    DrawList how;
    how.pass = &m_layers.moving;
    how.colourIn = m_layers.colourIn.data();
    m_drawn += DrawObjects(all.data(), all.size(), how);
    glFlush();
    m_layers.staticDrawn = m_drawn;
    m_layers.gridDrawn = m_gridDrawn;
    m_layers.gridSpacing = m_gridSpacing;
    KeepPostDraws();
    if (!KeepPicture()) {
        DoneCurrent();
        return false;
    }
    InitViewport();
    m_layers.later.clear();
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        if (m_layers.place[o] > m_layers.firstMoving && !m_layers.moving.count(o))
            m_layers.later.push_back(o);
    WindowBoxes(m_layers.later, m_layers.laterBoxes);
    m_layers.modelView = m_modelView;
    m_layers.projection = m_projection;
    m_layers.viewport = m_viewport;
    m_layers.size = PictureSize();
    m_layers.valid = true;
    DoneCurrent();
    return true;
}

bool CWireView::DrawDragStep() {
    if (!m_layers.valid) return false;
    const unsigned long bindsBefore = PictureBinds();
    ComputeMatrices();
    if (m_layers.modelView != m_modelView || m_layers.projection != m_projection ||
        m_layers.viewport != m_viewport || m_layers.size != PictureSize()) {
        // The view changed under the drag: the kept picture is made again.
        if (!BuildDragLayers()) return false;
    }
    if (!MakeCurrent()) return false;
    InitViewport();
    SetupGLState();
    glLineWidth(1);
    glDisable(GL_LINE_STIPPLE);
    std::vector<kx_OBJ> moving;
    moving.reserve(m_layers.moving.size());
    for (kx_OBJ o : m_layers.moving)
        if (m_layers.place.count(o)) moving.push_back(o);
    auto byPlace = [&](kx_OBJ a, kx_OBJ b) { return m_layers.place[a] < m_layers.place[b]; };
    std::sort(moving.begin(), moving.end(), byPlace);
    // The window box of the moving objects: from their model boxes where the
    // kernel keeps one (no drawing needed), else from what they draw.
    Box box = kEmptyBox;
    std::vector<kx_OBJ> unboxed;
    for (kx_OBJ o : moving) {
        Box b;
        if (ModelWindowBox(o, b)) {
            if (b[0] <= b[2]) {
                Grow(box, b[0], b[1]);
                Grow(box, b[2], b[3]);
            }
        } else {
            unboxed.push_back(o);
        }
    }
    std::vector<Box> boxes;
    WindowBoxes(unboxed, boxes);
    for (const Box &b : boxes)
        if (b[0] <= b[2]) {
            Grow(box, b[0], b[1]);
            Grow(box, b[2], b[3]);
        }
    std::vector<kx_OBJ> redraw = moving;
    for (size_t i = 0; i < m_layers.later.size(); ++i)
        if (Meets(box, m_layers.laterBoxes[i])) redraw.push_back(m_layers.later[i]);
    std::sort(redraw.begin(), redraw.end(), byPlace);
    // The scissor box in whole pixels, holding every pixel the box touches.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (box[0] <= box[2]) {
        const QSize size = PictureSize();
        x0 = std::clamp(int(std::floor(box[0])), 0, size.width());
        y0 = std::clamp(int(std::floor(box[1])), 0, size.height());
        x1 = std::clamp(int(std::ceil(box[2])) + 1, 0, size.width());
        y1 = std::clamp(int(std::ceil(box[3])) + 1, 0, size.height());
    }
    // The kept picture comes back where the last step drew and where this
    // one draws; all of it when anything else drew into the picture since.
    const QRect now(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    const bool onlyLast = m_layers.bindsAfterStep == bindsBefore;
    if (!RestoreKeptPicture(onlyLast ? (m_layers.lastRect | now) : QRect())) {
        DoneCurrent();
        return false;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    // The moving objects' forms are recorded again at each step.
    for (kx_OBJ o : moving)
        ForgetDrawnForm(o, false);
    std::vector<std::array<float, 4>> entry(redraw.size());
    for (size_t i = 0; i < redraw.size(); ++i)
        entry[i] = m_layers.colourIn[size_t(m_layers.place[redraw[i]])];
    std::vector<char> shown(redraw.size(), 0);
    DrawList how;
    how.entry = entry.data();
    how.shown = shown.data();
    DrawObjects(redraw.data(), redraw.size(), how);
    int drawn = 0;
    for (size_t i = 0; i < redraw.size(); ++i)
        if (m_layers.moving.count(redraw[i])) drawn += shown[i];
    glDisable(GL_SCISSOR_TEST);
    glFlush();
    m_drawn = m_layers.staticDrawn + drawn;
    m_layers.stepDrawn = int(redraw.size());
    m_layers.lastRect = now;
    // The overlays of the objects that stay, then those of the whole scene.
    RestoreKeptPostDraws();
    m_gridDrawn = m_layers.gridDrawn;
    m_gridSpacing = m_layers.gridSpacing;
    m_tags.clear();
    PostScene();
    m_complete = 1;
    m_restartPending = 0;
    m_layers.bindsAfterStep = PictureBinds();
    DoneCurrent();
    if (ViewHost *host = ViewHost::Current()) host->RemoveFromRedrawQueue(this);
    BlitBuffer();
    return true;
}

void CWireView::RedrawDragged() {
    if (!DrawDragStep()) RedrawNow();
}
