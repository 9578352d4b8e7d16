// What any drawing of an object costs is bounded by the object's own size
// (its table rows, its Bezier segments) and the picture's size, never by a
// number a small file can make huge: a sweep over the example models and a
// set of hostile curves and surfaces (zigzags, coincident and nearly
// coincident control points, huge and tiny coordinates, degrees 1 to 30),
// every object drawn by every road (wireframe polylines, Bezier segments,
// the 2-D drawing export of each, the shaded view, the surface curvature
// view, the curvature porcupine, the 3DA export) under cameras that put the
// eye inside the model, on its edge, far away or magnify it a millionfold;
// and the zigzag model that once asked for hundreds of millions of steps
// per segment, drawn by the thumbnailer and by the program as processes
// under an address limit of 1 GB.
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/curvature_view.h"
#include "views/drawn_exports.h"
#include "views/drawn_forms.h"
#include "views/feedback_2d.h"
#include "views/kx_gl_draw.h"
#include "views/kx_gl_images.h"
#include "views/profile_bar.h"
#include "views/render_view.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"
#include "support/x_windows.h"

#include <kxkernel/kxkernel.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QOpenGLContext>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <tuple>

namespace {

// A zigzag of n points (i, 7i mod 13, 0) scaled by s and moved by d, as one
// BCurve of the given degree.
QByteArray ZigzagCurve(const QByteArray &name, int n, int degree, double s = 1, double d = 0,
                       double wobble = 0) {
    QByteArray t, names;
    for (int i = 0; i < n; ++i) {
        const QByteArray p = name + "_" + QByteArray::number(i);
        t += "AbsPoint " + p + " 9 1 / " + QByteArray::number(d + s * i, 'g', 17) + " " +
             QByteArray::number(d + s * ((7 * i) % 13) + wobble * (i % 2), 'g', 17) + " " +
             QByteArray::number(d, 'g', 17) + " ;\n";
        names += " " + p;
    }
    return t + "BCurve " + name + " 10 1 8x2 / * " + QByteArray::number(degree) + "\n    {" + names + " } ;\n";
}

// A BCurve through the listed points (x y z triples).
QByteArray PointsCurve(const QByteArray &name, const std::vector<std::array<double, 3>> &pts, int degree) {
    QByteArray t, names;
    for (size_t i = 0; i < pts.size(); ++i) {
        const QByteArray p = name + "_" + QByteArray::number(qulonglong(i));
        t += "AbsPoint " + p + " 9 1 / " + QByteArray::number(pts[i][0], 'g', 17) + " " +
             QByteArray::number(pts[i][1], 'g', 17) + " " + QByteArray::number(pts[i][2], 'g', 17) + " ;\n";
        names += " " + p;
    }
    return t + "BCurve " + name + " 10 1 8x2 / * " + QByteArray::number(degree) + "\n    {" + names + " } ;\n";
}

// A ruled surface between two zigzags of n points scaled by s, the second
// gap (times s) above the first.
QByteArray ZigzagRuled(const QByteArray &name, int n, double s, double gap) {
    std::vector<std::array<double, 3>> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back({s * i, s * ((7 * i) % 13), 0});
        b.push_back({s * i, s * ((7 * i) % 13), s * gap});
    }
    return PointsCurve(name + "a", a, 3) + PointsCurve(name + "b", b, 3) + "RuledSurf " + name +
           " 5 1 8x2 4x2 0 / * " + name + "a " + name + "b ;\n";
}

QByteArray Model(const QByteArray &body) { return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n" + body + "EndModel;\n"; }

struct SweepCase {
    const char *name;
    std::function<QByteArray()> text;
};

QByteArray Kinds(const char *name) {
    return ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/models/sweep/") + QLatin1String(name) +
                         QStringLiteral(".vz2"));
}

QByteArray Example(const char *file) { return ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/") + file); }

const SweepCase kSweepCases[] = {
    {"workboat", [] { return Example("workboat.vz2"); }},
    {"contours_hull", [] { return Example("contours_hull.vz2"); }},
    {"zigzag100", [] { return ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/tests/Corview/data/zigzag100.vz2")); }},
    {"zigzag500", [] { return Model(ZigzagCurve("zig", 500, 3)); }},
    {"degrees",
     [] {
         QByteArray b;
         for (int d : {1, 2, 5, 10, 30})
             b += ZigzagCurve("deg" + QByteArray::number(d), 40, d);
         return Model(b);
     }},
    {"coincident",
     [] {
         std::vector<std::array<double, 3>> same(6, {1, 1, 1}), doubled;
         for (int i = 0; i < 20; ++i)
             for (int k = 0; k < 2; ++k)
                 doubled.push_back({double(i), double((7 * i) % 13), 0});
         return Model(PointsCurve("same", same, 3) + PointsCurve("doubled", doubled, 3));
     }},
    // Neighbours 1e-9 apart across a zigzag of unit size.
    {"nearly_coincident", [] { return Model(ZigzagCurve("near", 60, 3, 1, 0, 1e-9) + ZigzagCurve("tight", 60, 3, 1e-9, 1)); }},
    {"huge", [] { return Model(ZigzagCurve("huge", 30, 3, 1e12)); }},
    {"tiny", [] { return Model(ZigzagCurve("tiny", 30, 3, 1e-12)); }},
    // One point a billion times farther than the others.
    {"outlier",
     [] {
         std::vector<std::array<double, 3>> p;
         for (int i = 0; i < 20; ++i)
             p.push_back({double(i), double((7 * i) % 13), 0});
         p[10] = {1e9, -1e9, 1e9};
         return Model(PointsCurve("outlier", p, 3));
     }},
    // Surfaces ruled between zigzags: one of unit size, one whose rails lie
    // 1e-9 apart, and the same at huge and tiny sizes.
    {"zigzag_surfaces", [] { return Model(ZigzagRuled("ruled", 60, 1, 3) + ZigzagRuled("thin", 40, 1, 1e-9)); }},
    {"huge_surface", [] { return Model(ZigzagRuled("huge", 30, 1e12, 3)); }},
    {"tiny_surface", [] { return Model(ZigzagRuled("tiny", 30, 1e-12, 3)); }},
    // One model of each family of objects (trimmed and composite surfaces,
    // solids, blends, snakes, contours...): every kind the shaded view
    // draws.
    {"kinds_blends", [] { return Kinds("blends"); }},
    {"kinds_comp", [] { return Kinds("comp"); }},
    {"kinds_contours", [] { return Kinds("contours"); }},
    {"kinds_curves", [] { return Kinds("curves"); }},
    {"kinds_derived", [] { return Kinds("derived"); }},
    {"kinds_derived_surfaces", [] { return Kinds("derived_surfaces"); }},
    {"kinds_developables", [] { return Kinds("developables"); }},
    {"kinds_lofted_surfaces", [] { return Kinds("lofted_surfaces"); }},
    {"kinds_points", [] { return Kinds("points"); }},
    {"kinds_snakes", [] { return Kinds("snakes"); }},
    {"kinds_surfaces", [] { return Kinds("surfaces"); }},
    {"kinds_trim", [] { return Kinds("trim"); }},
};

void PrintTo(const SweepCase &c, std::ostream *os) { *os << c.name; }

// The rows an object's display form holds and the Bezier segments its
// curve or surface lines are drawn with: its own size.
long OwnSize(kx_OBJ o) {
    long size = 0;
    const int nodes = kx_GetTableChainNumNodes(o);
    for (int n = 0; n < nodes; ++n)
        if (const TableChain *node = kx_GetObjectTableChainNode(o, n)) size += node->rows;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_CURVE && kx_GetObjectSubClass(o) != 'N') {
        if (const s_Array *b = kx_GetCvSnBezierPoints(o, 0); b && b->nDim == 2) size += b->upper[0] - b->lower[0] + 1;
    } else if (cls == KX_CLASS_SURFACE) {
        const s_Array *u = kx_GetSurfaceUList(o), *v = kx_GetSurfaceVList(o);
        if (u && v && u->nDim >= 1 && v->nDim >= 1) {
            const long lines = (u->upper[0] - u->lower[0] + 2) + (v->upper[0] - v->lower[0] + 2);
            size += 3 * lines * lines;
        }
    } else if (cls == KX_CLASS_SOLID) {
        // Its table's six faces, each a grid of points.
        int a = 0, b = 0, c = 0;
        if (kx_GetSolidTable(o, &a, &b, &c))
            size += 4 * (long(a + 1) * (b + 1) + long(b + 1) * (c + 1) + long(c + 1) * (a + 1));
    } else if (kx_GetObjectType(o) == KX_TYPE_COMPSURF) {
        // The surfaces of its faces.
        BRep *brep = nullptr;
        if (kx_EvalCompSurf(o, &brep) && brep)
            for (BRepFace *f = brep->firstFace; f; f = f->next)
                if (f->surface) size += OwnSize(f->surface);
    }
    return size;
}

// The Bezier segments of a curve that ask for more steps than the picture
// can show (counted before anything is drawn, so that a case that asks for
// millions reports itself instead of drawing them).
int OverlongSegments(kx_OBJ o, const double *mv, const double *pj, const int *vp, int limit) {
    if (kx_GetObjectClass(o) != KX_CLASS_CURVE || kx_GetObjectSubClass(o) == 'N') return 0;
    const s_Array *b = kx_GetCvSnBezierPoints(o, 0);
    if (!b || b->nDim != 2) return 0;
    int over = 0;
    for (int r = b->lower[0]; r + 3 <= b->upper[0]; r += 3) {
        double pts[12];
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                pts[3 * k + c] = kx::A2(b, r + k, c + 1);
        over += kx_gl_BezierSegmentSteps(pts, mv, pj, vp) > limit;
    }
    return over;
}

struct CameraCase {
    const char *name;
    // Sets the camera from the one the model opened with and the box of the
    // model.
    std::function<void(Camera &, const Camera &opened, const double *lo, const double *hi)> set;
};

const CameraCase kCameras[] = {
    {"opened", [](Camera &c, const Camera &o, const double *, const double *) { c = o; }},
    // In perspective, the eye in the middle of the model (the cameras a user
    // reaches by zooming in).
    {"eye_inside",
     [](Camera &c, const Camera &o, const double *lo, const double *hi) {
         c = o;
         c.ortho = 0;
         for (int k = 0; k < 3; ++k)
             c.target[k] = (lo[k] + hi[k]) / 2;
         c.radius = 1e-3 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 1e-30});
     }},
    // Along the plane of the flat curves, the eye at a control point's
    // distance.
    {"edge_on",
     [](Camera &c, const Camera &o, const double *lo, const double *hi) {
         c = o;
         c.ortho = 0;
         c.lat = 0;
         c.lon = 0;
         c.target[0] = lo[0];
         c.target[1] = (lo[1] + hi[1]) / 2;
         c.target[2] = lo[2];
         c.radius = 0.5 * std::max(hi[0] - lo[0], 1e-30);
     }},
    {"far",
     [](Camera &c, const Camera &o, const double *, const double *) {
         c = o;
         c.ortho = 0;
         c.radius = o.radius * 1e6;
     }},
    {"magnified",
     [](Camera &c, const Camera &o, const double *lo, const double *hi) {
         c = o;
         c.ortho = 1;
         for (int k = 0; k < 3; ++k)
             c.target[k] = (lo[k] + hi[k]) / 2;
         c.radius = o.radius * 1e-6;
     }},
};

// Loads a view's camera into GL (what its drawing passes do first).
struct CameraLoader : CPolarGLView {
    static void Load(CPolarGLView *v) { (v->*(&CameraLoader::InitViewport))(); }
};

// The surface curvature view's one drawing step.
struct CurvatureStep : CSurfaceCurvature {
    static void Draw(CSurfaceCurvature *v) { (v->*(&CurvatureStep::DrawOneElement))(); }
};

// The vertices the current context is given while draw runs, counted by GL
// itself before any clipping (so whatever route the drawing takes, vertex
// by vertex, from arrays or from an evaluator, is counted).
class SubmittedVertices {
public:
    // False when the context cannot count.
    bool Ready() {
        QOpenGLContext *c = QOpenGLContext::currentContext();
        if (!c || !c->hasExtension(QByteArrayLiteral("GL_ARB_pipeline_statistics_query"))) return false;
        gen = reinterpret_cast<PFNGLGENQUERIESPROC>(c->getProcAddress("glGenQueries"));
        del = reinterpret_cast<PFNGLDELETEQUERIESPROC>(c->getProcAddress("glDeleteQueries"));
        begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(c->getProcAddress("glBeginQuery"));
        end = reinterpret_cast<PFNGLENDQUERYPROC>(c->getProcAddress("glEndQuery"));
        get = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(c->getProcAddress("glGetQueryObjectui64v"));
        return gen && del && begin && end && get;
    }
    template <class Draw> long Count(Draw draw) {
        GLuint q = 0;
        gen(1, &q);
        begin(GL_VERTICES_SUBMITTED_ARB, q);
        draw();
        end(GL_VERTICES_SUBMITTED_ARB);
        GLuint64 n = 0;
        get(q, GL_QUERY_RESULT, &n);
        del(1, &q);
        return long(n);
    }

private:
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLDELETEQUERIESPROC del = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC get = nullptr;
};

class DrawnVertexBounds : public GlFrameFixture, public ::testing::WithParamInterface<SweepCase> {
protected:
    // Records what DrawObject draws for one object.
    DrawnForm Record(CWireView *v, kx_OBJ o) {
        DrawnForm f;
        DrawnForm *before = kx_gl_SetRecorder(&f);
        v->DrawObject(o);
        kx_gl_SetRecorder(before);
        return f;
    }
    // The 2-D drawing export's records of one object (the view current,
    // its camera loaded), as the export writes them.
    int Records2DD(CWireView *v, kx_OBJ o) {
        FILE *out = std::tmpfile();
        if (!out) return -1;
        Export2DState s;
        s.out = out;
        s.scale = 1.0f / 64;
        const int oldHighlight = v->m_highlightMode, oldSymmetry = kx_gl_GetSymmetry();
        v->m_highlightMode = 2;
        kx_gl_SetSymmetry(v->m_symmetryImages);
        Write2DDObject(v, o, s);
        kx_gl_SetSymmetry(oldSymmetry);
        v->m_highlightMode = oldHighlight;
        std::fclose(out);
        return s.skipped ? -1 : s.counter;
    }
    void WaitIdle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(app->IdleActive()) << "waited 120 s for the idle work to end, which never came";
    }
};

} // namespace

TEST_P(DrawnVertexBounds, EveryRoadDrawsVerticesBoundedByTheObjectAndThePicture) {
    const SweepCase &c = GetParam();
    const QByteArray text = c.text();
    ASSERT_FALSE(text.isEmpty()) << c.name;
    // Opened with polylines: the view's own drawing takes no road the
    // sweep has not yet measured.
    CMainFrame *frame = nullptr;
    CWireView *v = OpenInFrame(QStringLiteral("[Settings]\nDrawBezier=no\n[Display]\nWireframeAxes=no\n"),
                               QStringLiteral("model.vz2"), text, {900, 700}, &frame);
    ASSERT_NE(v, nullptr);
    ProgramSettings &settings = app->ChangeableSettings();
    const bool bezierBefore = settings.drawBezier;
    const int32_t *sym = kx_GetModelSymmetry(doc->Model());
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    std::vector<kx_OBJ> objects, curves;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        objects.push_back(o);
        if (kx_GetObjectClass(o) == KX_CLASS_CURVE && kx_GetObjectVis(o) > 0) curves.push_back(o);
        BBox b{};
        if (kx_GetObjectBBox(o, &b) && b.valid)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], b.min[k]);
                hi[k] = std::max(hi[k], b.max[k]);
            }
    }
    ASSERT_LE(lo[0], hi[0]) << c.name;

    // The other views of the model, opened once: the shaded view with every
    // kind of object it can show, a curvature view of each surface, and the
    // profile bar whose object the porcupine follows.
    CRenderView *render = OpenRenderView(frame, doc, true);
    ASSERT_NE(render, nullptr);
    RenderOptions shown = render->Options();
    shown.showContours = shown.showSnakes = shown.showCurves = shown.showMesh = true;
    render->SetOptions(shown);
    const Camera renderOpened = render->Cam();
    std::vector<std::tuple<kx_OBJ, CSurfaceCurvature *, Camera>> curvature;
    for (kx_OBJ o : objects) {
        if (kx_GetObjectClass(o) != KX_CLASS_SURFACE || kx_GetObjectVis(o) <= 0) continue;
        doc->ClearSelection();
        doc->AppendToSelection(o);
        if (!CSurfaceCurvature::SelectionServes(doc)) continue;
        QString error;
        CSurfaceCurvature *cv = OpenCurvatureView(frame, doc, true, &error);
        // A surface whose curvature cannot be computed gets no view (the
        // view says so): nothing of it is drawn.
        if (cv && cv->SetCurvatureKind(0, 30)) curvature.emplace_back(o, cv, cv->Cam());
    }
    doc->ClearSelection();
    if (!curves.empty()) v->ShowProfile(curves.front(), nullptr, 0);
    WaitIdle();
    const Camera opened = v->Cam();

    QStringList broken;
    int cases = 0, drawnObjects = 0;
    long widestRun = 0;
    // What each of the other roads drew in all: none of them may pass by
    // drawing nothing.
    long records = 0, shadedVertices = 0, curvatureVertices = 0, quillsDrawn = 0;
    for (const CameraCase &cam : kCameras) {
        ASSERT_TRUE(v->MakeCurrent());
        cam.set(v->Cam(), opened, lo, hi);
        CameraLoader::Load(v);
        // The matrices DrawObject culls and chooses steps by.
        GLdouble mv[16], pj[16];
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pj);
        glGetIntegerv(GL_VIEWPORT, vp);
        const int limit = kx_gl_BezierStepLimit(vp[2], vp[3]);
        const long images = kxgl::Images(sym, v->m_symmetryImages).Count();
        auto where = [&](const char *road, kx_OBJ o) {
            return QStringLiteral("%1 %2 %3 %4 (own size %5)")
                .arg(QLatin1String(cam.name), QLatin1String(road), QLatin1String(kx_GetTypeName(kx_GetObjectType(o))),
                     QLatin1String(kx_GetObjectName(o)))
                .arg(OwnSize(o));
        };
        for (const bool bezier : {false, true}) {
            settings.drawBezier = bezier;
            for (kx_OBJ o : objects) {
                cases += 2;
                const long own = OwnSize(o);
                const QString at = where(bezier ? "bezier" : "wire", o);
                if (bezier) {
                    const int over = OverlongSegments(o, mv, pj, vp, limit);
                    if (over) {
                        broken << at + QStringLiteral(": %1 segments ask for more than %2 steps").arg(over).arg(limit);
                        continue;
                    }
                }
                const DrawnForm f = Record(v, o);
                drawnObjects += !f.xyz.empty();
                const long vertices = long(f.xyz.size() / 3);
                const long bound = images * (2 * own + 8) * (bezier ? limit + 1 : 1);
                if (vertices > bound)
                    broken << at + QStringLiteral(": %1 vertices, bound %2").arg(vertices).arg(bound);
                for (const DrawnForm::Run &r : f.runs) {
                    widestRun = std::max<long>(widestRun, r.count);
                    if (long(r.count) > std::max<long>(own, limit + 1)) {
                        broken << at + QStringLiteral(": a run of %1 vertices").arg(r.count);
                        break;
                    }
                }
                // The 2-D drawing export draws the object once more in
                // feedback mode: a line gives at most a colour, a move and
                // two draws, a point a colour, a draw, a move and its
                // octagon's nine.
                const int written = Records2DD(v, o);
                records += std::max(0, written);
                if (written < 0 || written > 2 + 12 * bound)
                    broken << at + QStringLiteral(": the 2-D export writes %1 records, bound %2")
                                       .arg(written)
                                       .arg(2 + 12 * bound);
            }
        }
        settings.drawBezier = bezierBefore;
        v->DoneCurrent();

        // The shaded view: every object as it shades it (surfaces from their
        // tables, curves as three chords a Bezier segment, with mesh lines).
        ASSERT_TRUE(render->MakeCurrent());
        SubmittedVertices counter;
        ASSERT_TRUE(counter.Ready()) << "the context cannot count the vertices it is given";
        cam.set(render->Cam(), renderOpened, lo, hi);
        CameraLoader::Load(render);
        const long shadedImages = kxgl::Images(sym, render->m_symmetryImages).Count();
        for (kx_OBJ o : objects) {
            ++cases;
            const long vertices = counter.Count([&] { render->ShadeObject(o); });
            shadedVertices += vertices;
            const long bound = shadedImages * (2 * OwnSize(o) + 8);
            if (vertices > bound)
                broken << where("shaded", o) + QStringLiteral(": %1 vertices, bound %2").arg(vertices).arg(bound);
        }
        render->DoneCurrent();

        // The curvature view of each surface: its colour map over the
        // table, the normal, nine direction lines of at most 30 points and
        // the zero contour, two points in a cell at most.
        for (const auto &entry : curvature) {
            const auto [o, cv, cvOpened] = entry;
            CSurfaceCurvature *view = cv;
            ++cases;
            ASSERT_TRUE(cv->MakeCurrent());
            cam.set(cv->Cam(), cvOpened, lo, hi);
            CameraLoader::Load(cv);
            SubmittedVertices cc;
            ASSERT_TRUE(cc.Ready());
            const long vertices = cc.Count([&] { CurvatureStep::Draw(view); });
            curvatureVertices += vertices;
            const long table = long(cv->Nu() + 1) * (cv->Nv() + 1);
            const long bound = 6 * table + 2 + 9 * 30;
            if (vertices > bound)
                broken << where("curvature", o) + QStringLiteral(": %1 vertices, bound %2").arg(vertices).arg(bound);
            cv->DoneCurrent();
        }

        // The porcupine along each curve, a quill a sample, with the
        // default count and with a million (what a one-line command file
        // can ask for): no more quills than the picture can show apart.
        if (CWireframeFrame *wf = v->Frame(); wf && wf->BarShown()) {
            const int quillsBefore = v->m_quillCount;
            v->m_porcupineScale = 1;
            for (const int asked : {100, 1000000}) {
                v->m_quillCount = asked;
                for (kx_OBJ o : curves) {
                    ++cases;
                    wf->Bar()->m_objects[0] = o;
                    wf->Bar()->m_objects[1] = nullptr;
                    wf->Bar()->m_kind = 0;
                    v->ClearPostDraws();
                    v->DrawPorcupine();
                    const long quills = v->PostDrawCounts()[2];
                    quillsDrawn += quills;
                    if (quills > std::min(asked, limit) + 1)
                        broken << where("porcupine", o) +
                                      QStringLiteral(": %1 quills asked, %2 drawn, bound %3")
                                          .arg(asked)
                                          .arg(quills)
                                          .arg(std::min(asked, limit) + 1);
                    // A quill is at most 100 pixels long (at scale 1): one
                    // standing farther off the picture shows nothing.
                    const int n = std::min(asked, limit);
                    kx::ScopedArray table, breaks, codes;
                    kx_Redim(&table, 2, -1, n + 1, 0, 3);
                    kx_OBJ pair[2] = {o, nullptr};
                    double mn = 0, mx = 0;
                    long near = 0;
                    if (v->ComputeProfile(pair, 0, n, &table, &mn, &mx, &breaks, &codes))
                        for (int i = 0; i <= n; ++i) {
                            const double x = kx::A2(&table, i, 0), y = kx::A2(&table, i, 1);
                            near += x >= vp[0] - 101 && x <= vp[0] + vp[2] + 101 && y >= vp[1] - 101 &&
                                    y <= vp[1] + vp[3] + 101;
                        }
                    if (quills > near)
                        broken << where("porcupine", o) +
                                      QStringLiteral(": %1 quills drawn, %2 samples within reach of the picture")
                                          .arg(quills)
                                          .arg(near);
                }
            }
            v->m_porcupineScale = 0;
            v->m_quillCount = quillsBefore;
            v->ClearPostDraws();
        }
    }
    // The 3DA export of the whole model (the table routines in their
    // write-to-file form), with its symmetry images.
    long own = 0;
    for (kx_OBJ o : objects)
        own += kxgl::Images(sym, 1).Count() * (2 * OwnSize(o) + 8);
    const QString path = Path(QStringLiteral("model.3da"));
    const int rc = DocExport::Export3DA(*doc, path, 0, 1);
    ++cases;
    if (rc == DocExport::kExportOk) {
        const long lines = ReadAll(path).count('\n');
        if (lines > own) broken << QStringLiteral("3da: %1 lines, bound %2").arg(lines).arg(own);
    }
    for (const QString &b : broken)
        std::printf("[%s] %s\n", c.name, qPrintable(b));
    std::printf("[%s] %d cases (%zu objects x %zu cameras x (2 roads, the 2-D export of each, the shaded view) + "
                "%zu curvature views and %zu curves' porcupines at 2 counts a camera + 3DA); drawn: %d objects, widest "
                "run %ld, %ld 2-D records, %ld shaded, %ld curvature vertices, %ld quills\n",
                c.name, cases, objects.size(), std::size(kCameras), curvature.size(), curves.size(), drawnObjects,
                widestRun, records, shadedVertices, curvatureVertices, quillsDrawn);
    EXPECT_TRUE(broken.isEmpty()) << c.name << ": " << broken.size() << " cases break the bound";
    EXPECT_GT(drawnObjects, 0) << c.name;
    EXPECT_GT(records, 0) << c.name;
    if (CRenderView::CountShadedObjects(doc) > 0 || !curves.empty()) EXPECT_GT(shadedVertices, 0) << c.name;
    if (!curvature.empty()) EXPECT_GT(curvatureVertices, 0) << c.name;
    if (!curves.empty()) EXPECT_GT(quillsDrawn, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Models, DrawnVertexBounds, ::testing::ValuesIn(kSweepCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A curve drawn from its own table of the most divisions the format allows
// (160,000): the strip holds no more vertices than a large picture has
// pixels along its sides, and runs from the curve's first point to its last.
namespace {
class DrawnTables : public GlFrameFixture {};
} // namespace

TEST_F(DrawnTables, ACurveOfTheMostDivisionsIsDrawnThroughWhatThePictureShows) {
    const QByteArray body = "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 10 3 1 ;\n"
                            "Line ln 10 1 160000x1 / * a b ;\n";
    CMainFrame *frame = nullptr;
    CWireView *v = OpenInFrame(QStringLiteral("[Settings]\nDrawBezier=no\n[Display]\nWireframeAxes=no\n"),
                               QStringLiteral("model.vz2"), Model(body), {900, 700}, &frame);
    ASSERT_NE(v, nullptr);
    kx_OBJ ln = kx_GetObjectFromName(doc->Model(), "ln");
    ASSERT_NE(ln, nullptr);
    int rows = 0;
    ASSERT_NE(kx_GetCurveTable(ln, &rows), nullptr);
    ASSERT_GE(rows, 100000);
    DrawnForm f;
    DrawnForm *before = kx_gl_SetRecorder(&f);
    v->DrawObject(ln);
    kx_gl_SetRecorder(before);
    ASSERT_FALSE(f.runs.empty());
    DrawnForm::Run longest;
    for (const DrawnForm::Run &r : f.runs)
        if (r.count > longest.count) longest = r;
    EXPECT_GT(longest.count, 1000u);
    EXPECT_LE(longest.count, 4u * (4096 + 4096));
    EXPECT_EQ(f.xyz[3 * longest.first], 0.0f);
    EXPECT_EQ(f.xyz[3 * (longest.first + longest.count - 1)], 10.0f);
}

// The zigzag model drawn by the thumbnailer and by the program as a user
// runs them, each process under an address limit of 1 GB.
namespace {

class ZigzagProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The software rasteriser reserves address space for each of its
        // threads: rasterising on the program's own thread leaves the limit
        // to the program.
        env.insert(QStringLiteral("LP_NUM_THREADS"), QStringLiteral("0"));
        // So does the C library's allocator, 64 MB for each thread that
        // allocates (Qt's and the window system's threads among them): one
        // arena keeps the limit to what the program uses.
        env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
        model = dir.filePath(QStringLiteral("zigzag.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/tests/Corview/data/zigzag100.vz2"), model));
    }
    void Start(QProcess &p, const QString &program, const QStringList &args) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(channels);
        const rlim_t bytes = addressLimit;
        p.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
        });
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted(120000));
    }
    // Pixels of the curve's colour (green, colour 10), also where the
    // picture was scaled down and blended with the black background.
    static int GreenPixels(const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.green() > 60 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
            }
        return n;
    }
    static bool WaitUntil(const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QThread::msleep(100);
        return done();
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
    QString model;
    rlim_t addressLimit = rlim_t(1) << 30;
    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels;
};

} // namespace

TEST_F(ZigzagProcesses, TheThumbnailerDrawsTheCurveUnderOneGigabyte) {
    QProcess p;
    const QString picture = dir.filePath(QStringLiteral("zigzag.png"));
    Start(p, QStringLiteral(THUMBNAILER_PATH), {QStringLiteral("-s"), QStringLiteral("256"), model, picture});
    ASSERT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QImage img(picture);
    ASSERT_FALSE(img.isNull());
    EXPECT_GE(GreenPixels(img), 20);
}

TEST_F(ZigzagProcesses, TheProgramShowsTheCurveUnderOneGigabyteAndEndsCleanly) {
    QProcess p;
    Start(p, QStringLiteral(VEZRAWIN_PATH), {model});
    // The history line is written once the model is open and its frame
    // shown; a window is read only then (reading one still being made can
    // hold the server from the program).
    const QString history = dir.filePath(QStringLiteral("zigzag.HST"));
    WaitUntil(
        [&] {
            return p.state() == QProcess::NotRunning ||
                   ReadFileBytes(history).contains(" File/Open ");
        },
        300000);
    const QString shot = dir.filePath(QStringLiteral("screen.png"));
    bool shown = false;
    WaitUntil(
        [&] {
            if (p.state() == QProcess::NotRunning) return true;
            // This program's windows only, not the test's own.
            for (const auto &w : TopWindows(p.processId())) {
                QFile::remove(shot);
                QProcess import;
                import.start(QStringLiteral("import"), {QStringLiteral("-window"), w.first, shot});
                if (!import.waitForFinished(60000)) {
                    import.kill();
                    import.waitForFinished(10000);
                }
                shown = shown || GreenPixels(QImage(shot)) >= 20;
            }
            return shown;
        },
        300000);
    EXPECT_TRUE(shown);
    ASSERT_EQ(p.state(), QProcess::Running) << "the program ended by itself: exit status " << int(p.exitStatus())
                                            << ", code " << p.exitCode();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

namespace {

// A model of n Lines, each of the most display divisions, fanning out in
// the first view's plane; its path in dir, empty when it cannot be written.
QString WriteLines(const QTemporaryDir &dir, int n) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nDivMult: 1\nBeginModel;\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        text += "AbsPoint a" + k + " 1 1 / 0 0 " + QByteArray::number(0.01 * i) + " ;\nAbsPoint b" + k +
                " 1 1 / 10 3 " + QByteArray::number(5 + 0.02 * i) + " ;\nLine ln" + k + " 10 1 160000x1 / * a" + k +
                " b" + k + " ;\n";
    }
    text += "EndModel;\n";
    const QString path = dir.filePath(QStringLiteral("lines%1.vz2").arg(n));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? path : QString();
}

} // namespace

// Models of many Lines, each asking for the most display divisions the
// format allows (a table of 7.7 MB a Line), drawn by the thumbnailer under
// an address limit of 4 GB: the Lines whose tables the machine has no room
// for are in error, the thumbnailer says so and why, and ends cleanly with
// the picture of the rest.
TEST_F(ZigzagProcesses, TheThumbnailerDrawsManyLinesOfTheMostDivisionsUnderFourGigabytes) {
    addressLimit = rlim_t(4000000) * 1024;
    // The error stream is read; the output goes on to the test's.
    channels = QProcess::ForwardedOutputChannel;
    for (const int lines : {100, 400}) {
        const QString path = WriteLines(dir, lines);
        ASSERT_FALSE(path.isEmpty());
        QProcess p;
        const QString picture = dir.filePath(QStringLiteral("lines%1.png").arg(lines));
        Start(p, QStringLiteral(THUMBNAILER_PATH), {QStringLiteral("-s"), QStringLiteral("256"), path, picture});
        p.setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(p.waitForFinished(900000)) << lines;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << lines;
        EXPECT_EQ(p.exitCode(), 0) << lines;
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_FALSE(QImage(picture).isNull()) << lines;
        EXPECT_GE(GreenPixels(QImage(picture)), 20) << lines;
        // 100 tables fit in a quarter of the limit (on a machine of 4 GB or
        // more); 400 do not.
        const bool told = said.contains(QStringLiteral("objects are in error: Out of memory."));
        if (lines == 400)
            EXPECT_TRUE(told) << said.toStdString();
        else if (double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE)) >= 4e9)
            EXPECT_FALSE(told) << said.toStdString();
    }
}

// The program run on a command file that opens the same models under the
// same limit: the run ends by itself, and the Lines left in error are named
// with the cause in the report of what opening the model met.
TEST_F(ZigzagProcesses, TheProgramOpensManyLinesOfTheMostDivisionsUnderFourGigabytesAndEnds) {
    addressLimit = rlim_t(4000000) * 1024;
    for (const int lines : {100, 400}) {
        const QString path = WriteLines(dir, lines);
        ASSERT_FALSE(path.isEmpty());
        const QString job = dir.filePath(QStringLiteral("job%1.txt").arg(lines));
        {
            QFile f(job);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_GT(f.write("File.Open " + QFile::encodeName(path) + "\n"), 0);
        }
        QFile::remove(dir.filePath(QStringLiteral("%vzfwarn.txt")));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        Start(p, QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), job});
        ASSERT_TRUE(p.waitForFinished(900000)) << lines;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << lines;
        EXPECT_EQ(p.exitCode(), 0) << lines;
        const QString warnings = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("%vzfwarn.txt"))));
        const bool named = warnings.contains(QStringLiteral("Line ln%1 is in error: Out of memory.").arg(lines - 1));
        if (lines == 400)
            EXPECT_TRUE(named) << warnings.toStdString();
        else if (double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE)) >= 4e9)
            EXPECT_FALSE(named) << warnings.toStdString();
    }
}
