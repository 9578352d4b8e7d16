/*
 * Writes the picture of a wireframe view as a 2DD drawing by running the ordinary drawing routines
 * in GL feedback mode and turning the returned window coordinates into records. Export2DD makes
 * the context current, loads the camera, and settles origin, scale and axis signs before anything
 * is walked. Each object then goes through Write2DDObject, Feedback and Walk2DDFeedback, sharing
 * one Export2DState that gathers the record counter, failures and messages. The stream is
 * committed to the path only when something was drawn and no write failed. Separate helpers
 * convert the arc tolerance into drawing units for perspective views.
 */
#include "views/feedback_2d.h"

#include "document/export_stream.h"
#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/shaping.h>

#include <GL/gl.h>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kVertexFloats = 7; // x, y, z and RGBA
constexpr size_t kFirstBuffer = 1 << 14;
// Doubling from the first size reaches this one at the thirteenth attempt; at 4 bytes a float the
// last buffer takes 256 MB.
constexpr size_t kLargestBuffer = size_t(1) << 26;

// Loads the view's camera into the current context (the step is protected
// in the view classes; a member pointer taken in a derived class reaches
// it).
struct ViewportAccess : CKXWireView {
    static void Load(CKXWireView *view) {
        void (CKXWireView::*init)() = &ViewportAccess::InitViewport;
        (view->*init)();
    }
};

// Turns the vertices of one walk into move and line records, merging segments that run on in the
// same direction. The newest line end is held back in pending and written only when the direction
// changes, a new polyline starts or the walk ends. Whoever ends a walk must therefore call flush,
// or the last segment is lost.
struct Walker {
    Export2DState &s;
    int lastColour = 0;
    float H[2] = {0, 0};    // the last written point
    float D[2] = {0, 0};    // the current unit direction (zero at a start)
    float last[2] = {0, 0}; // the last vertex seen on the polyline
    float pending[2] = {0, 0};
    bool hasPending = false;
    bool inPolyline = false;

    // A failed write is remembered and the walk goes on; Export2DD looks at the flag at the end.
    // The count in drawn tells it whether the objects gave any record.
    void record(int code, float x, float y) {
        ++s.drawn;
        if (kx_Write2DDRecord(s.out, code, x, y, &s.counter) != 0) s.failed = true;
    }
    // Window coordinates become drawing units relative to the origin: with origin 400 and scale
    // 0.5, a vertex at 420 gives 10, or -10 when that axis is reversed.
    void toDrawing(const float *v, float *p) const {
        p[0] = (v[0] - s.origin[0]) * s.scale * s.sign[0];
        p[1] = (v[1] - s.origin[1]) * s.scale * s.sign[1];
    }
    void colour(const float *v) {
        const int c = NearestPaletteIndex(v[3], v[4], v[5]);
        // A colour record is written only when the nearest palette index differs from the last one
        // written in this walk.
        if (c != lastColour) {
            record('1', float(c), 0);
            lastColour = c;
        }
    }
    void flush() {
        if (hasPending) {
            record('a', pending[0], pending[1]);
            H[0] = pending[0];
            H[1] = pending[1];
        }
        hasPending = false;
    }
    void move(const float *p) {
        // The held end belongs to the previous polyline, so it has to go out before the move
        // record.
        flush();
        record('A', p[0], p[1]);
        H[0] = last[0] = p[0];
        H[1] = last[1] = p[1];
        // A zero direction tells draw that there is no line yet from which the next vertex could
        // deviate.
        D[0] = D[1] = 0;
    }
    // Whether J lies farther than k from the line through H along D.
    bool offDirection(const float *J, float k) const {
        // D has unit length, so the cross product is the perpendicular distance itself: from H
        // (0,0) along (1,0), the point (5,0.2) lies 0.2 away.
        const float dx = J[0] - H[0], dy = J[1] - H[1];
        return std::fabs(dx * D[1] - dy * D[0]) > k;
    }
    // Takes the next vertex of the polyline. For (0,0), (1,0), (2,0), (2,3) the end (1,0) is
    // replaced by (2,0), which is written as a corner when (2,3) leaves the direction; the records
    // are a move to (0,0) and lines to (2,0) and (2,3).
    void draw(const float *J) {
        const float k = 0.001f * s.scale;
        // This is set even when the vertex is dropped just below, because the walk compares the
        // next segment's start with the last vertex seen, not the last one written.
        last[0] = J[0];
        last[1] = J[1];
        if (std::fabs(J[0] - H[0]) <= k && std::fabs(J[1] - H[1]) <= k) return;
        if ((D[0] != 0 || D[1] != 0) && hasPending && offDirection(J, k)) {
            // Flushing moves H to the corner, so the new direction is measured from there.
            flush();
        }
        D[0] = J[0] - H[0];
        D[1] = J[1] - H[1];
        const float len = std::hypot(D[0], D[1]);
        if (len > 0) {
            D[0] /= len;
            D[1] /= len;
        }
        pending[0] = J[0];
        pending[1] = J[1];
        hasPending = true;
    }
};

void Report(Export2DState &s, const char *what) {
    kx_Assert(what, "kx_gl_feedback", 0);
    // The kernel is told each time, but the list for the user stops at 20 entries, since a bad
    // buffer can repeat the same message many times.
    if (s.messages.size() < 20) s.messages << QString::fromLatin1(what);
}

} // namespace

// Compares squared RGB distances over the 16 palette entries. The comparison is strict, so of
// equally near entries the lowest index wins.
int NearestPaletteIndex(float r, float g, float b) {
    int best = 0;
    float bestD = 1e9f;
    for (int i = 0; i < 16; ++i) {
        float pr = 0, pg = 0, pb = 0;
        kx_gl_PaletteColor(i, &pr, &pg, &pb);
        const float d = (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

void Walk2DDFeedback(const float *values, int count, int layer, Export2DState &s) {
    s.counter += 0;
    // The layer record bypasses Walker::record and so does not count in s.drawn; otherwise a layer
    // alone would pass for a drawn object.
    if (kx_Write2DDRecord(s.out, '2', layer, 0, &s.counter) != 0) s.failed = true;
    Walker w{s};
    int mode = 0;
    bool start = false;
    int i = 0;
    while (i < count) {
        const int token = int(values[i]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            w.flush();
            // Of several pass-through values in a row the last one sets the mode.
            while (i + 1 < count && int(values[i]) == GL_PASS_THROUGH_TOKEN) {
                mode = int(values[i + 1]);
                i += 2;
            }
            start = true;
            continue;
        }
        if (token == GL_POINT_TOKEN) {
            // A token cut short ends the loop with i still on it, which the check after the loop
            // reports.
            if (i + 1 + kVertexFloats > count) break;
            const float *v = values + i + 1;
            // The index moves on before the mode is checked, so a token in the wrong mode is
            // reported and stepped over without upsetting the ones that follow.
            i += 1 + kVertexFloats;
            if (mode != int(KX_GL_POINT_CLOUD)) {
                Report(s, "((current_mode == KX_GL_POINT_CLOUD) && (*walk_ptr == GL_POINT_TOKEN)) || "
                          "((current_mode == KX_GL_POLYLINE) && ((*walk_ptr == GL_LINE_RESET_TOKEN) || "
                          "(*walk_ptr == GL_LINE_TOKEN)))");
                continue;
            }
            w.colour(v);
            float p[2];
            w.toDrawing(v, p);
            w.move(p);
            if (s.pointSize != 0) {
                const float R = 2 * s.pointSize * s.scale;
                // The point becomes an octagon, its first corner straight above the centre and the
                // ninth record repeating it to close the outline. With point size 1 and scale 0.5
                // the radius is 1. The records are written directly, so no corner is held back or
                // merged.
                for (int k = 0; k <= 8; ++k) {
                    const double a = k * 45.0 * M_PI / 180.0;
                    w.record('a', p[0] + R * float(std::sin(a)), p[1] + R * float(std::cos(a)));
                }
            }
            start = false;
            continue;
        }
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A line token takes 15 values: the token and two vertices of 7 floats.
            if (i + 1 + 2 * kVertexFloats > count) break;
            const float *v0 = values + i + 1, *v1 = v0 + kVertexFloats;
            i += 1 + 2 * kVertexFloats;
            if (mode != int(KX_GL_POLYLINE)) {
                Report(s, "((current_mode == KX_GL_POINT_CLOUD) && (*walk_ptr == GL_POINT_TOKEN)) || "
                          "((current_mode == KX_GL_POLYLINE) && ((*walk_ptr == GL_LINE_RESET_TOKEN) || "
                          "(*walk_ptr == GL_LINE_TOKEN)))");
                continue;
            }
            w.colour(v0);
            float a[2], b[2];
            w.toDrawing(v0, a);
            w.toDrawing(v1, b);
            // A polyline starts after a pass-through, and again where
            // clipping broke it.
            const float k = 0.001f * s.scale;
            // Feedback gives separate segments, so a polyline is recognised by each segment
            // starting where the last one ended, within a thousandth of a pixel.
            if (start || std::fabs(a[0] - w.last[0]) > k || std::fabs(a[1] - w.last[1]) > k) w.move(a);
            start = false;
            w.draw(b);
            continue;
        }
        // Other tokens carry no drawing of ours; they are stepped over by
        // their own length.
        if (token == GL_POLYGON_TOKEN && i + 1 < count) {
            // A polygon carries its vertex count after the token: a triangle takes 2 + 3 * 7 = 23
            // values.
            i += 2 + int(values[i + 1]) * kVertexFloats;
        } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 1 + kVertexFloats;
        } else {
            Report(s, "(*walk_ptr == GL_LINE_TOKEN) || (*walk_ptr == GL_LINE_RESET_TOKEN) || "
                      "(*walk_ptr == GL_POINT_TOKEN) || (*walk_ptr == GL_PASS_THROUGH_TOKEN)");
            // The length of an unknown token cannot be told, so nothing after it can be read.
            break;
        }
    }
    // Writes the last line end, which is still held back.
    w.flush();
    // A token cut short by the end of the values, or an unknown one, leaves
    // values unread.
    if (i != count) Report(s, "j == size");
}

namespace {

// Runs draw in feedback mode with a buffer that grows geometrically until
// the feedback fits; the values, or false when it never fitted.
template <class Draw> bool Feedback(Draw draw, std::vector<float> &buffer, int &count) {
    // The drawing is repeated from the start for each buffer size, so draw must give the same
    // output every time it is called.
    for (size_t size = kFirstBuffer; size <= kLargestBuffer; size *= 2) {
        buffer.assign(size, 0.0f);
        // GL requires the buffer to be set before feedback mode is entered.
        glFeedbackBuffer(GLsizei(size), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint n = glRenderMode(GL_RENDER);
        // GL returns a negative count when the values overflowed the buffer.
        if (n >= 0) {
            count = n;
            return true;
        }
    }
    return false;
}

} // namespace

namespace {
const char *const kPointSizeProperty = "exportPointSize";
} // namespace

float ViewExportPointSize(const CKXWireView *view) {
    const QVariant v = view ? view->property(kPointSizeProperty) : QVariant();
    // A view whose size was never set, or no view at all, gives 1.
    return v.isValid() ? v.toFloat() : 1.0f;
}

void SetViewExportPointSize(CKXWireView *view, float size) {
    if (view) view->setProperty(kPointSizeProperty, size);
}

// Needs the view's context current and its camera loaded, as Export2DD does beforehand. Objects
// without a type, with negative visibility or on a disabled layer are passed over without a
// message.
void Write2DDObject(CKXWireView *view, kx_OBJ object, Export2DState &s) {
    if (kx_GetObjectType(object) == 0 || kx_GetObjectVis(object) < 0 || !kx_IsOnEnabledLayer(object)) return;
    std::vector<float> buffer;
    int count = 0;
    if (!Feedback([&] { view->DrawObject(object); }, buffer, count)) {
        const char *name = kx_GetObjectName(object);
        s.messages << QStringLiteral("Unable to export entity: %1 .\nMemory allocation failure.")
                          .arg(QString::fromLatin1(name ? name : ""));
        // An object that does not fit the largest buffer is skipped with a message, and the export
        // goes on with the next one.
        ++s.skipped;
        return;
    }
    // An object wholly outside the view gives no values, and then not even a layer record is
    // written.
    if (count == 0) return;
    Walk2DDFeedback(buffer.data(), count, kx_GetObjectLayer(object), s);
}

double PolyArcDefaultTolerance(CKXWireView *view) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->Model()) return 0;
    // One ten-thousandth of the model size: a model of size 50 gives 0.005 before conversion.
    return PolyArcToleranceInDrawing(view, kx_GetModelSize(doc->Model()) * 0.0001);
}

double PolyArcToleranceInDrawing(CKXWireView *view, double inModelUnits) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->Model()) return inModelUnits;
    kx_MODEL model = doc->Model();
    // An orthographic drawing is already scaled to model units, so the tolerance holds as it is.
    if (view->Cam().ortho) return inModelUnits;
    BBox box{};
    kx_GetModelBBox(model, 1, &box);
    if (!box.valid || !view->MakeCurrent()) return inModelUnits;
    ViewportAccess::Load(view);
    double centre[3], win[3], p[3];
    for (int k = 0; k < 3; ++k)
        centre[k] = (box.min[k] + box.max[k]) / 2;
    if (!view->Project(centre, win)) return inModelUnits;
    // The depth of the projected centre is kept, because in perspective the model length of a
    // pixel depends on it.
    const double right[3] = {win[0] + 20, win[1], win[2]};
    if (!view->Unproject(right, p)) return inModelUnits;
    // Model units across 20 pixels at the centre; a perspective drawing
    // takes 64 pixels for one of its units.
    const double across = std::sqrt((p[0] - centre[0]) * (p[0] - centre[0]) +
                                    (p[1] - centre[1]) * (p[1] - centre[1]) +
                                    (p[2] - centre[2]) * (p[2] - centre[2]));
    // Written as a negated comparison so that NaN is turned away along with zero.
    if (!(across > 0) || !std::isfinite(across)) return inModelUnits;
    // If 20 pixels span 5 model units, one unit is 4 pixels or 0.0625 drawing units, and a
    // tolerance of 0.01 becomes 0.000625.
    return inModelUnits * (20 / across) / 64;
}

int Export2DD(CKXWireView *view, const QString &path, const QString &title, int scope, float pointSize,
              QStringList *messages, bool forExchange) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->Model()) return k2DNoContext;
    kx_MODEL model = doc->Model();
    ExportStream out;
    Export2DState s;
    s.out = out.open();
    s.pointSize = pointSize;
    if (!s.out) return k2DCannotCreate;
    if (!view->MakeCurrent()) return k2DNoContext;
    ViewportAccess::Load(view);
    // The highlight mode and the symmetry changed below are put back near the end. The steps
    // between record a result code instead of returning, and an early return added there would
    // leave the view altered.
    const int oldHighlight = view->m_highlightMode;
    view->m_highlightMode = 2;
    if (Write2DDHeader(s.out, title.toLatin1().toStdString(), '\0') != 0) s.failed = true;

    int rc = k2DExported;
    if (view->Cam().ortho) {
        const double zero[3] = {0, 0, 0};
        double win[3], p[3];
        if (view->Project(zero, win)) {
            // The model origin's window position becomes the drawing's zero point, so drawing
            // coordinates count from the model origin.
            s.origin[0] = float(win[0]);
            s.origin[1] = float(win[1]);
            const double right[3] = {win[0] + 20, win[1], win[2]};
            const double dist =
                view->Unproject(right, p) ? std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) : 0;
            // The unprojected point started 20 pixels from the model origin, so its length is what
            // 20 pixels measure in the model: a length of 10 gives 0.5 units per pixel.
            s.scale = float(0.05 * dist);
            if (forExchange) {
                // In a view along a coordinate axis each window direction
                // runs along one model axis, one way or the other; a
                // reversed one is turned back so the drawing keeps the
                // model's coordinates.
                for (int k = 0; k < 2; ++k) {
                    const double step[3] = {win[0] + (k == 0 ? 20 : 0), win[1] + (k == 1 ? 20 : 0), win[2]};
                    double q[3];
                    if (!view->Unproject(step, q)) continue;
                    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                    // Only a direction along one axis passes: q = (-10, 0, 0) has length 10 and a
                    // negative x, so the sign is turned. In an oblique view no component reaches
                    // the whole length and the sign stays.
                    for (int a = 0; a < 3 && len > 0; ++a)
                        if (std::fabs(q[a]) > len * (1 - 1e-6) && q[a] < 0) s.sign[k] = -1;
                }
            }
        } else {
            s.scale = 0;
        }
        // This also catches a failed projection or unprojection, which leaves the scale at zero.
        if (!(s.scale > 0) || !std::isfinite(s.scale)) {
            // A drawing of all-zero coordinates is no drawing.
            s.messages << QStringLiteral("The view gives no scale for the drawing.");
            rc = k2DNoScale;
        }
    } else {
        s.origin[0] = s.origin[1] = 0;
        // Perspective has no single model scale, so window pixels are used: 640 pixels become 10
        // units.
        s.scale = 1.0f / 64;
    }

    const int oldSymmetry = kx_gl_GetSymmetry();
    if (rc == k2DExported) {
        // The axes belong to no object, so they go on the first enabled layer and are left out
        // when there is none.
        const int layer = kx_FirstEnabledLayer(model, 0);
        if (view->m_axesShown && layer >= 0 && !forExchange) {
            // The axes, drawn straight into the feedback as three polylines
            // in colour 7 from the low to the high end of each axis.
            BBox box{};
            kx_GetModelBBox(model, 1, &box);
            double e = 0, c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = box.valid ? (box.min[k] + box.max[k]) / 2 : 0;
                if (box.valid) e = std::max(e, box.max[k] - box.min[k]);
            }
            if (!(e > 0)) e = 10;
            std::vector<float> buffer;
            int count = 0;
            // The axes are drawn once, without symmetry images.
            kx_gl_SetSymmetry(0);
            if (Feedback(
                    [&] {
                        kx_gl_Index(7);
                        for (int k = 0; k < 3; ++k) {
                            double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
                            // Taking 0 into the range makes each axis pass through the origin:
                            // centre 5 and extent 10 give -3 to 13, while centre 100 gives 0 to
                            // 108.
                            lo[k] = std::min(c[k] - 0.8 * e, 0.0);
                            hi[k] = std::max(c[k] + 0.8 * e, 0.0);
                            // The marker puts the walk into polyline mode and starts a new
                            // polyline, so the three axes are not joined.
                            glPassThrough(KX_GL_POLYLINE);
                            glBegin(GL_LINE_STRIP);
                            glVertex3dv(lo);
                            glVertex3dv(hi);
                            glEnd();
                        }
                    },
                    buffer, count) &&
                count > 0)
                Walk2DDFeedback(buffer.data(), count, layer, s);
        }
        kx_gl_SetSymmetry(view->m_symmetryImages);
        // Counted after the axes, so that axes alone do not pass for a drawing of the objects.
        const int beforeObjects = s.drawn;
        if (scope == 0) {
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                Write2DDObject(view, o, s);
        } else if (scope == 1) {
            for (kx_OBJ o : *doc->GetCurrentSelectionSet())
                Write2DDObject(view, o, s);
        }
        // A drawing without one record of the objects chosen is no drawing
        // of them: nothing is written, and the reason is told.
        if (s.drawn == beforeObjects && !s.failed) {
            s.messages << (scope == 1 && doc->GetCurrentSelectionSet()->empty()
                               ? QStringLiteral("Nothing to write: no object is selected.")
                               : QStringLiteral("Nothing to write: the %1 draw nothing in the view (they lie outside "
                                                "it, or are hidden, on a layer turned off or in error).")
                                     .arg(scope == 1 ? QStringLiteral("selected objects")
                                                     : QStringLiteral("visible objects")));
            rc = k2DNothingDrawn;
        } else if (kx_Write2DDRecord(s.out, k2DDEndCode, 0, 0, &s.counter) != 0) {
            s.failed = true;
        }
    }
    // Reached also when no scale was found, so the symmetry and highlight return to their old
    // values on that path too.
    kx_gl_SetSymmetry(oldSymmetry);
    view->m_highlightMode = oldHighlight;
    view->DoneCurrent();
    if (messages) *messages = s.messages;
    if (rc != k2DExported) return rc;
    // After a failed write commit is not called, so an incomplete drawing does not reach the path.
    if (s.failed || !out.commit(path)) {
        if (messages) *messages << out.errorString();
        return k2DCannotCreate;
    }
    return k2DExported;
}
