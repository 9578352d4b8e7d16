// The wireframe picture drawn from the objects' kept drawn forms is the
// picture drawn vertex by vertex, pixel for pixel: points and lines of
// several colours and widths, a highlighted selection, objects at one depth
// over each other (seen along the normal of a flat model every crossing is
// decided by the drawing order alone), symmetry images; and a form is
// recorded again when its object changes, so that the picture after an edit
// or a drag is the one a fresh drawing gives.
#include "document/edit_transaction.h"
#include "document/vzf_doc.h"
#include "views/drawn_forms.h"
#include "views/kx_gl_draw.h"
#include "views/wire_view.h"
#include "views/write_to_file.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QTest>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Lines across in two colours, a bold line over them, lines up after it,
// points on the crossings in three colours, and a line whose ends coincide
// (drawn as a dot), all at z = 0.
QByteArray FlatModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    auto point = [&](const QByteArray &name, int colour, double x, double y) {
        t += "AbsPoint " + name + " " + QByteArray::number(colour) + " 1 / " + QByteArray::number(x) + " " +
             QByteArray::number(y) + " 0 ;\n";
    };
    auto line = [&](const QByteArray &name, int colour, const QByteArray &a, const QByteArray &b) {
        t += "Line " + name + " " + QByteArray::number(colour) + " 1 4x1 / * " + a + " " + b + " ;\n";
    };
    for (int i = 0; i < 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        point("ha" + n, 9, -1, i);
        point("hb" + n, 9, 8, i);
        line("h" + n, i % 2 ? 9 : 14, "ha" + n, "hb" + n);
    }
    point("d0", 12, 0.5, -1.5);
    point("d1", 12, 6.5, 8.5);
    line("dl", 12, "d0", "d1");
    for (int i = 0; i < 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        point("va" + n, 10, i, -2);
        point("vb" + n, 10, i, 9);
        line("v" + n, 10 + i % 3, "va" + n, "vb" + n);
    }
    for (int i = 0; i < 8; ++i)
        point("q" + QByteArray::number(i), 11 + i % 4, i, i);
    point("z0", 13, 3.5, 2.5);
    point("z1", 13, 3.5, 2.5);
    line("dot", 13, "z0", "z1");
    t += "EndModel;\n";
    return t;
}

// A surface folded along two lines of constant u (degree 1 across them):
// its two break lines are drawn one unit wider than its other lines.
QByteArray FoldedModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n", names;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const QByteArray n = "p" + QByteArray::number(i) + QByteArray::number(j);
            t += "AbsPoint " + n + " 1 -1 / " + QByteArray::number(i) + " " + QByteArray::number(j) + " " +
                 QByteArray::number(i % 2) + " ;\n";
            names += " " + n;
        }
    return t + "BSurf fold 10 3 6x1 6x1 0 / 1 3 4 {" + names + " } ;\nEndModel;\n";
}

class DrawnFormsTest : public GlFrameFixture {
protected:
    CWireView *Open(const char *ini, bool flat, const QByteArray &model = {}) {
        const QByteArray text = !model.isEmpty() ? model
                                : flat           ? FlatModel()
                                       : ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
        CWireView *v = OpenInFrame(QString::fromLatin1(ini), QStringLiteral("model.vz2"), text, {900, 700});
        if (v && flat) {
            v->Cam().lat = 90;
            v->Cam().lon = 0;
            v->RedrawNow();
        }
        return v;
    }
    void Select(std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names) {
            kx_OBJ o = kx_GetObjectFromName(doc->Model(), n);
            ASSERT_NE(o, nullptr) << n;
            doc->AppendToSelection(o);
        }
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    // The picture drawn vertex by vertex, the view then going back to its
    // forms.
    QImage VertexByVertex(CWireView *v) {
        v->SetKeepDrawnForms(false);
        v->RedrawNow();
        const QImage image = v->grabFramebuffer();
        v->SetKeepDrawnForms(true);
        return image;
    }
    int Differing(const QImage &a, const QImage &b, const QString &tag) {
        return GlFrameFixture::Differing(a, b, tag, "forms", "vertices");
    }
};

struct FormsCase {
    const char *name;
    const char *ini;
    bool flat;
    const char *selected[6];
    bool folded = false; // the folded surface in place of the model
};

const FormsCase kFormsCases[] = {
    {"flat",
     "[Settings]\nBoldHighlight=yes\n[Display]\nWireframeAxes=yes\n",
     true,
     {"dl", "h3", "q2", "va4", "dot"}},
    // Stippled highlight: the selected lines are drawn vertex by vertex
    // between the others' forms.
    {"stippled", "[Settings]\nBoldHighlight=no\n[Display]\nWireframeAxes=no\n", true, {"dl", "v2", "q5"}},
    // The hull with its mirror image, in perspective, with the axes.
    {"workboat", "[Display]\nWireframeAxes=yes\n", false, {"s2p2"}},
    // Curves, surfaces and contours as the polylines of their tables (with
    // Bezier drawing they depend on the camera and are drawn vertex by
    // vertex): every kind of object from its form.
    {"flat_polylines",
     "[Settings]\nDrawBezier=no\n[Display]\nWireframeAxes=yes\n",
     true,
     {"dl", "h3", "q2", "va4", "dot"}},
    {"workboat_polylines", "[Settings]\nDrawBezier=no\n[Display]\nWireframeAxes=yes\n", false, {"s2p2"}},
    // Bezier lines of a surface with break lines, which are wider.
    {"folded", "[Display]\nWireframeAxes=no\n", false, {}, true},
};

class DrawnFormsCases : public DrawnFormsTest, public ::testing::WithParamInterface<FormsCase> {};

TEST_P(DrawnFormsCases, WholeRedrawFromKeptFormsEqualsVertexByVertexDrawing) {
    const FormsCase &c = GetParam();
    CWireView *v = Open(c.ini, c.flat, c.folded ? FoldedModel() : QByteArray());
    ASSERT_NE(v, nullptr);
    doc->ClearSelection();
    for (const char *n : c.selected)
        if (n) {
            kx_OBJ o = kx_GetObjectFromName(doc->Model(), n);
            ASSERT_NE(o, nullptr) << n;
            doc->AppendToSelection(o);
        }
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    ASSERT_TRUE(WaitDrawn(v));
    v->RedrawNow();
    const long recorded = v->DrawnFormsRecorded();
    EXPECT_GT(recorded, 0);
    const QImage forms = v->grabFramebuffer();
    const int drawn = v->DrawnCount();
    // Drawn again: the forms are kept, none recorded again.
    v->RedrawNow();
    EXPECT_EQ(v->DrawnFormsRecorded(), recorded);
    EXPECT_EQ(v->grabFramebuffer(), forms);
    const QImage vertices = VertexByVertex(v);
    EXPECT_EQ(v->DrawnCount(), drawn);
    EXPECT_EQ(Differing(forms, vertices, QString::fromLatin1(c.name)), 0);
    // Another camera: the Bezier segments take other steps (the forms of
    // the first camera drawn first).
    v->RedrawNow();
    v->Cam().lon += 25;
    v->Cam().lat -= 20;
    // Closer: the segments near the middle take more steps, those off the
    // picture none.
    double lo[3], hi[3];
    ASSERT_TRUE(v->GetSceneBox(hi, lo));
    for (int k = 0; k < 3; ++k) {
        const double m = 0.5 * (lo[k] + hi[k]), h = 0.15 * (hi[k] - lo[k]);
        lo[k] = m - h;
        hi[k] = m + h;
    }
    v->ZoomToBox(lo, hi);
    // (The Bezier steps of a picture follow the matrices of the picture
    // before: drawn twice.)
    v->RedrawNow();
    v->RedrawNow();
    const QImage turned = v->grabFramebuffer();
    EXPECT_EQ(Differing(turned, VertexByVertex(v), QString::fromLatin1(c.name) + QStringLiteral("-turned")),
              0);
    doc->SetModifiedFlag(false);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DrawnFormsCases, ::testing::ValuesIn(kFormsCases),
                         [](const ::testing::TestParamInfo<FormsCase> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(DrawnFormsTest, ChangedObjectsAreDrawnAsAFreshViewDrawsThem) {
    CWireView *v = Open("[Settings]\nPromptAfterDrag=no\nDrawBezier=no\n[Display]\nWireframeAxes=no\n", true);
    ASSERT_NE(v, nullptr);
    v->m_snaps.on = {0, 0, 0, 0, 0, 0};
    Select({"h2"});
    ASSERT_TRUE(WaitDrawn(v));
    v->RedrawNow();
    const QImage start = v->grabFramebuffer();
    kx_OBJ d0 = kx_GetObjectFromName(doc->Model(), "d0");
    kx_OBJ v5 = kx_GetObjectFromName(doc->Model(), "v5");
    ASSERT_TRUE(d0 && v5);
    // An edit moves d0 (its line follows); something evaluates the model
    // again before the view draws, as another view would.
    {
        EditTransaction edit(*doc, QString());
        ASSERT_EQ(kx_SetObjectReal(d0, 0, 3.0), 0);
        edit.Touch(d0);
        edit.Commit();
    }
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        kx_ForceValidTable(o);
    ASSERT_TRUE(WaitDrawn(v));
    v->RedrawNow();
    QImage forms = v->grabFramebuffer();
    EXPECT_NE(forms, start);
    EXPECT_EQ(Differing(forms, VertexByVertex(v), QStringLiteral("moved")), 0);
    // A colour changed.
    {
        EditTransaction edit(*doc, QString());
        ASSERT_EQ(kx_SetObjectColor(v5, 14), 0);
        edit.Touch(v5);
        edit.Commit();
    }
    ASSERT_TRUE(WaitDrawn(v));
    v->RedrawNow();
    forms = v->grabFramebuffer();
    EXPECT_EQ(Differing(forms, VertexByVertex(v), QStringLiteral("colour")), 0);
    // A drag of d1 with the mouse, then released.
    kx_OBJ d1 = kx_GetObjectFromName(doc->Model(), "d1");
    Select({"d1"});
    ASSERT_TRUE(WaitDrawn(v));
    double p[3], w[3];
    ASSERT_TRUE(kx_EvalPoint(d1, p));
    ASSERT_TRUE(v->Project(p, w));
    const double s = v->devicePixelRatioF();
    const QPoint at = QPointF(w[0] / s, (v->PictureSize().height() - w[1]) / s).toPoint();
    QTest::mousePress(v, Qt::LeftButton, {}, at);
    ASSERT_TRUE(v->IsDragging());
    int step = 0;
    for (QPoint m : {QPoint(-20, 15), QPoint(-45, 30), QPoint(-60, 41)}) {
        QTest::mouseMove(v, at + m);
        const QImage stepped = v->grabFramebuffer();
        EXPECT_EQ(Differing(stepped, VertexByVertex(v), QStringLiteral("drag-%1").arg(++step)), 0);
    }
    QTest::mouseRelease(v, Qt::LeftButton, {}, at + QPoint(-60, 41));
    ASSERT_TRUE(WaitDrawn(v));
    v->RedrawNow();
    forms = v->grabFramebuffer();
    EXPECT_EQ(Differing(forms, VertexByVertex(v), QStringLiteral("released")), 0);
    doc->SetModifiedFlag(false);
}

} // namespace

namespace {

// A recorded form as text: per run its kind (S strip, P points, D dot),
// colour index, vertex count and first vertex's x.
std::string Runs(const DrawnForm &f) {
    std::string s;
    for (const DrawnForm::Run &r : f.runs) {
        if (!s.empty()) s += ' ';
        s += r.kind == DrawnForm::kStrip ? 'S' : r.dot ? 'D' : 'P';
        char text[64];
        std::snprintf(text, sizeof text, "%d:%u@%g", int(r.colour), unsigned(r.count),
                      double(f.xyz[r.first * 3]));
        s += text;
    }
    return s;
}

template <class Draw> DrawnForm Record(Draw draw) {
    DrawnForm f;
    DrawnForm *before = kx_gl_SetRecorder(&f);
    draw();
    kx_gl_SetRecorder(before);
    return f;
}

} // namespace

// What the drawing routines emit, recorded: a table node's lines by their
// codes and the flags (a negative code a group of points, index 16 when
// erasing, each line from its own first point), every image of a polyline
// once and the images of points in one group, a B-spline solid's control
// net once per image in colour 7, an edge snake as its host's edge in the
// snake's colour, and a curve whose points coincide as a dot.
TEST_F(DrawnFormsTest, DrawingRoutinesEmitTableLinesNetsEdgesAndDots) {
    QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    QByteArray net;
    for (int n = 0; n < 8; ++n) {
        const QByteArray name = "c" + QByteArray::number(n);
        model += "AbsPoint " + name + " 1 -1 / " + QByteArray::number(1 + (n & 1)) + " " +
                 QByteArray::number((n >> 1) & 1) + " " + QByteArray::number((n >> 2) & 1) + " ;\n";
        net += " " + name;
    }
    model += "BSolid box 5 1 2x1 2x1 2x1 0 / * * * 2 2 2 2 2 {" + net + " } ;\n";
    model += "Line dot 13 1 6x1 / * c0 c0 ;\n";
    model += "EndModel;\n";
    CWireView *v = Open("[Display]\nWireframeAxes=no\n", false, model);
    ASSERT_NE(v, nullptr);
    static const uint8_t table[18][3] = {};
    kx_gl_SetColourTable(table, 18);

    // Line 1: three points, code 3 (colour 2); line 2: two points, code -5
    // (points of colour 4).
    double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 0}, {6, 5, 0}};
    TableChainLine lines[2] = {{1, 3}, {4, -5}};
    TableChain node{};
    node.rows = 5;
    node.columns = 3;
    node.lines = 2;
    node.points = &points[0][0];
    node.line = lines;
    const int32_t mirrorX[6] = {1, 1, 0, 0, 0, 0};
    struct Case {
        int flags, colour, erase, symmetry;
        const char *runs;
    } cases[] = {
        {0, -1, 0, 0, "S2:3@0 P4:2@5"},         {0, -1, 1, 0, "S16:3@0 P16:2@5"},
        {1, 9, 0, 0, "S9:3@0 S9:2@5"},          // bit 1: every line a polyline in the colour
        {2, 9, 0, 0, "P9:3@0 P9:2@5"},          // bit 2: every line's points
        {0, -1, 0, 1, "S2:3@0 S2:3@-0 P4:4@5"}, // a polyline per image, one group of points
    };
    for (const Case &c : cases) {
        kx_gl_SetSymmetry(c.symmetry);
        EXPECT_EQ(Runs(Record([&] { kx_gl_DrawTable(&node, c.erase, c.flags, mirrorX, c.colour); })), c.runs)
            << c.flags << " " << c.colour << " " << c.erase;
    }

    // The images of a point (2, 1, 0) mirrored across y = 0 with three
    // more copies about z: mirrors first, then the copies at 90, 180 and
    // 270 degrees, each from the mirrored point, in one group.
    const int32_t mirrorYTurnZ[6] = {1, 0, 1, 0, 3, 3};
    kx_gl_SetSymmetry(1);
    const DrawnForm images =
        Record([&] { kx_gl_DrawPoint(kx_GetObjectFromName(doc->Model(), "c3"), 0, mirrorYTurnZ); });
    ASSERT_EQ(images.runs.size(), 1u);
    const float want[8][2] = {{2, 1}, {1, -2}, {-2, -1}, {-1, 2}, {2, -1}, {-1, -2}, {-2, 1}, {1, 2}};
    ASSERT_EQ(images.xyz.size(), 24u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(images.xyz[k * 3], want[k][0], 1e-6) << k;
        EXPECT_NEAR(images.xyz[k * 3 + 1], want[k][1], 1e-6) << k;
    }

    // The control net of 2 x 2 x 2 points: 12 segments, and each of them
    // once more mirrored across x = 0, none twice.
    kx_OBJ box = kx_GetObjectFromName(doc->Model(), "box");
    ASSERT_TRUE(box && kx_ForceValidTable(box));
    for (int symmetry : {0, 1}) {
        kx_gl_SetSymmetry(symmetry);
        const DrawnForm f = Record([&] { kx_gl_DrawSolid(box, 0, 5, 16, mirrorX); });
        ASSERT_EQ(f.runs.size(), size_t(12 * (1 + symmetry)));
        std::set<std::vector<float>> segments;
        for (const DrawnForm::Run &r : f.runs) {
            EXPECT_EQ(r.colour, 7);
            EXPECT_EQ(r.count, 2u);
            std::vector<float> a(f.xyz.begin() + r.first * 3, f.xyz.begin() + (r.first + 2) * 3);
            segments.insert(a);
            EXPECT_EQ(a[0] > 0, a[3] > 0); // a segment lies in one image
        }
        EXPECT_EQ(segments.size(), f.runs.size());
        for (const DrawnForm::Run &r : Record([&] { kx_gl_DrawSolid(box, 1, 5, 16, mirrorX); }).runs)
            EXPECT_EQ(r.colour, 16);
    }
    kx_gl_SetSymmetry(0);

    // A line from a point to itself: its strip, then a dot of size 1.
    const DrawnForm dot =
        Record([&] { kx_gl_DrawCurve(kx_GetObjectFromName(doc->Model(), "dot"), 0, 1, nullptr); });
    EXPECT_EQ(Runs(dot), "S13:7@1 D13:1@1");
}

// An edge snake is drawn as its host surface's edge, the one its second
// integer names, in the snake's colour.
TEST_F(DrawnFormsTest, EdgeSnakeIsItsHostsEdge) {
    CWireView *v = Open("[Display]\nWireframeAxes=no\n", false);
    ASSERT_NE(v, nullptr);
    static const uint8_t table[18][3] = {};
    kx_gl_SetColourTable(table, 18);
    kx_OBJ sheer = kx_GetObjectFromName(doc->Model(), "sheer"),
           hull = kx_GetObjectFromName(doc->Model(), "hull");
    ASSERT_TRUE(sheer && hull);
    kx_gl_SetSymmetry(0);
    const DrawnForm snake = Record([&] { kx_gl_DrawCurve(sheer, 0, 1, nullptr); });
    ASSERT_EQ(snake.runs.size(), 1u);
    EXPECT_EQ(snake.runs[0].colour, 14);
    for (int edge = 1; edge <= 4; ++edge) {
        const DrawnForm e = Record([&] { kx_gl_DrawSurfaceEdge(hull, edge, 0, 14, nullptr); });
        EXPECT_EQ(e.xyz == snake.xyz, edge == 2) << edge;
    }
}

// A composite surface shows each face's u lines, v lines and edges and the
// curves of its loops in the composite's colour, whatever its own flags ask
// of the faces; the faces keep their own colours; flags of 0 draw nothing.
TEST_F(DrawnFormsTest, CompositeDrawsItsFacesInItsOwnColour) {
    QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            model += "AbsPoint p" + QByteArray::number(i) + QByteArray::number(j) + " 1 -1 / " +
                     QByteArray::number(i) + " " + QByteArray::number(j) + " 0 ;\n";
    model += "BSurf s1 3 1 2x1 2x1 0 / 1 1 2 { p00 p10 p01 p11 } ;\n";
    model += "BSurf s2 9 1 2x1 2x1 0 / 1 1 2 { p10 p20 p11 p21 } ;\nEndModel;\n";
    CWireView *v = Open("[Display]\nWireframeAxes=no\n", false, model);
    ASSERT_NE(v, nullptr);
    kx_OBJ s1 = kx_GetObjectFromName(doc->Model(), "s1"), s2 = kx_GetObjectFromName(doc->Model(), "s2");
    ASSERT_TRUE(s1 && s2 && kx_ForceValidTable(s1) && kx_ForceValidTable(s2));
    SDAI ints{0, nullptr};
    for (int32_t n : {1, 0, 200})
        kx_AppendToSDAI(&ints, n);
    SDARS sups{0, 0, 0, nullptr};
    kx_AppendRealToSDARS(&sups, -6.0);
    kx_AppendSuppToSDARS(&sups, s1);
    kx_AppendSuppToSDARS(&sups, s2);
    SDAS strs{0, nullptr};
    auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    sizes[0] = 2;
    kx_OBJ cs = kx_ObjectConstruct(doc->Model(), "cs", kx_GetTypeNo("CompSurf"), 4, 1, 0, 0.0, nullptr, 0,
                                   &ints, &sups, &strs, sizes);
    ASSERT_NE(cs, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(cs)) << kx_GetObjectError(cs);
    static const uint8_t table[18][3] = {};
    kx_gl_SetColourTable(table, 18);
    kx_gl_SetSymmetry(0);
    for (int flags : {1, 4}) {
        const DrawnForm f = Record([&] { kx_gl_DrawComposite(cs, 0, 4, flags, nullptr); });
        // Two faces of two u lines and two v lines each, at least.
        EXPECT_GE(f.runs.size(), 8u) << flags;
        for (const DrawnForm::Run &r : f.runs)
            EXPECT_EQ(r.colour, 4) << flags;
        EXPECT_EQ(kx_GetObjectColor(s1), 3);
        EXPECT_EQ(kx_GetObjectColor(s2), 9);
    }
    for (const DrawnForm::Run &r : Record([&] { kx_gl_DrawComposite(cs, 1, 4, 1, nullptr); }).runs)
        EXPECT_EQ(r.colour, 16);
    EXPECT_TRUE(Record([&] { kx_gl_DrawComposite(cs, 0, 4, 0, nullptr); }).runs.empty());
}

// A trimmed surface's triangle mesh: each triangle side its own segment per
// image (no images without a symmetry record), moved by the offset; with
// normals a segment of a tenth of the object's size along each vertex
// normal, drawn once; nothing in the write-to-file mode. Through the
// surface routine: the mesh in colour 7 for bit 16, its chain nodes in the
// object's colour for bits 1, 2 and 8.
TEST_F(DrawnFormsTest, TrimmedSurfaceMeshSidesNormalsAndChainNodes) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 %5 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i + 1)
                        .arg(2 * j)
                        .arg((i % 2) * 0.5)
                        .toLatin1();
    text += "BSurf bs 11 3 4x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\n"
            "AbsMagnet m1 1 1 / bs 0.1 0.1 ;\nAbsMagnet m2 1 1 / bs 0.9 0.1 ;\n"
            "AbsMagnet m3 1 1 / bs 0.9 0.9 ;\nAbsMagnet m4 1 1 / bs 0.1 0.9 ;\n"
            "LineSnake e1 1 1 8x1 / * m1 m2 ;\nLineSnake e2 1 1 8x1 / * m2 m3 ;\n"
            "LineSnake e3 1 1 8x1 / * m3 m4 ;\nLineSnake e4 1 1 8x1 / * m4 m1 ;\n"
            "TrimSurf t 13 3 8x1 8x1 0 / 1 300 bs { e1 e2 e3 e4 } ;\nEndModel;\n";
    CWireView *v = Open("[Display]\nWireframeAxes=no\n", false, text);
    ASSERT_NE(v, nullptr);
    kx_OBJ t = kx_GetObjectFromName(doc->Model(), "t");
    ASSERT_TRUE(t && kx_ForceValidTable(t));
    const TrimSurfTriangulation *mesh = kx_GetTrimSurfTriangulation(t);
    ASSERT_NE(mesh, nullptr);
    const int V = mesh->vertices.count / 8, T = mesh->triangles.count / 3;
    ASSERT_GT(T, 0);
    static const uint8_t table[18][3] = {};
    kx_gl_SetColourTable(table, 18);
    const int32_t mirrorX[6] = {1, 1, 0, 0, 0, 0};
    const double offset[3] = {0, 0, 10};
    kx_gl_SetSymmetry(1);
    struct Case {
        int normals;
        const double *offset;
        const int32_t *sym;
        size_t segments;
    } cases[] = {
        {0, nullptr, nullptr, size_t(3 * T)},
        {0, offset, mirrorX, size_t(6 * T)},
        {1, offset, mirrorX, size_t(6 * T + V)},
    };
    for (const Case &c : cases) {
        const DrawnForm f = Record([&] { kx_gl_DrawTrimSurfMesh(t, c.normals, c.offset, c.sym); });
        ASSERT_EQ(f.runs.size(), c.segments);
        const double dz = c.offset ? c.offset[2] : 0;
        // The first segment: the first triangle's first side, moved.
        const double *a = mesh->vertices.data + size_t(mesh->triangles.data[0] - 1) * 8 + 2;
        EXPECT_NEAR(f.xyz[0], a[0], 1e-5);
        EXPECT_NEAR(f.xyz[2], a[2] + dz, 1e-5);
        for (const DrawnForm::Run &r : f.runs)
            EXPECT_EQ(r.count, 2u);
        if (c.normals) {
            // The normals come last, once each, a tenth of the size long.
            const double len = 0.1 * kx_GetObjectSize(t);
            for (size_t k = f.runs.size() - size_t(V); k < f.runs.size(); ++k) {
                const float *p = &f.xyz[f.runs[k].first * 3];
                EXPECT_NEAR(std::hypot(p[3] - p[0], p[4] - p[1], p[5] - p[2]), len, 1e-4 * len);
            }
        }
    }
    kx_gl_SetWriteToFile(1);
    EXPECT_TRUE(Record([&] { kx_gl_DrawTrimSurfMesh(t, 1, nullptr, mirrorX); }).runs.empty());
    kx_gl_SetWriteToFile(0);
    kx_gl_SetSymmetry(0);

    const DrawnForm net = Record([&] { kx_gl_DrawSurface(t, 0, 5, 16, 0, nullptr); });
    ASSERT_EQ(net.runs.size(), size_t(3 * T));
    EXPECT_EQ(net.runs[0].colour, 7);
    EXPECT_EQ(Record([&] { kx_gl_DrawSurface(t, 1, 5, 16, 0, nullptr); }).runs[0].colour, 16);
    for (int bit : {1, 2, 8}) {
        const DrawnForm f = Record([&] { kx_gl_DrawSurface(t, 0, 5, bit, 0, nullptr); });
        EXPECT_FALSE(f.runs.empty()) << bit;
        for (const DrawnForm::Run &r : f.runs)
            EXPECT_EQ(r.colour, 13) << bit;
    }
}

// Objects drawn from their table node: a wireframe's lines in the pens of
// its point file (bit 1) and their points (bit 2), a frame's six lines in
// the object's colour, and through the 3DA writer the wireframe's runs come
// back with their pens.
TEST_F(DrawnFormsTest, WireframeAndFrameFromTheirTableNodes) {
    CWireView *v = Open("[Display]\nWireframeAxes=no\n", false, SmallModelText());
    ASSERT_NE(v, nullptr);
    const QString points = Path(QStringLiteral("w.3da"));
    ASSERT_TRUE(WriteAll(points, "0 0 0 0\n3 1 0 0\n3 1 1 0\n0 5 5 5\n5 6 5 5\n"));
    // Colour 0: the file's pens are drawn (any other colour overrides them).
    const QByteArray record = "WireFrame wf 0 1 / \"" + QFile::encodeName(points) + "\" * ;";
    kx_OBJ wf = kx_CreateObjectFromSyntax(doc->Model(), record.constData(), nullptr);
    ASSERT_NE(wf, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(wf)) << kx_GetObjectError(wf);
    kx_OBJ fr = kx_CreateObjectFromSyntax(doc->Model(), "RPYFrame fr 6 1 / 0 a * 0 0 0 ;", nullptr);
    ASSERT_NE(fr, nullptr);
    static const uint8_t table[18][3] = {};
    kx_gl_SetColourTable(table, 18);
    kx_gl_SetSymmetry(0);
    EXPECT_EQ(Runs(Record([&] { kx_gl_DrawObjectTable(wf, 0, 1, nullptr, 0); })), "S3:3@0 S5:2@5");
    EXPECT_EQ(Runs(Record([&] { kx_gl_DrawObjectTable(wf, 0, 2, nullptr, 0); })), "P3:3@0 P5:2@5");
    EXPECT_EQ(Runs(Record([&] { kx_gl_DrawObjectTable(wf, 1, 1, nullptr, 0); })), "S16:3@0 S16:2@5");
    // Written in the write-to-file mode by the caller's set-up order, the
    // wireframe's point file comes back as it was read.
    const QString copy = Path(QStringLiteral("copy.3da"));
    FILE *out = std::fopen(QFile::encodeName(copy).constData(), "wt");
    ASSERT_NE(out, nullptr);
    kx_gl_SetWriteToFile(1);
    kx_gl_SetOutFile(out);
    kx_gl_SetNumPlaces(doc->Model(), 2);
    kx_gl_DrawObjectTable(wf, 0, 3, nullptr, 0);
    kx_gl_SetWriteToFile(0);
    EXPECT_EQ(kx_gl_WriteFailed(), 0);
    kx_gl_SetOutFile(nullptr);
    std::fclose(out);
    QList<QByteArray> pens;
    for (const QByteArray &line : ReadAll(copy).split('\n'))
        if (!line.isEmpty()) pens << line.simplified().split(' ').value(0);
    EXPECT_EQ(pens.join(','), QByteArray("0,3,3,0,5"));
    const QByteArray again = "WireFrame wf2 0 1 / \"" + QFile::encodeName(copy) + "\" * ;";
    kx_OBJ wf2 = kx_CreateObjectFromSyntax(doc->Model(), again.constData(), nullptr);
    ASSERT_TRUE(wf2 && kx_ForceValidTable(wf2));
    const DrawnForm first = Record([&] { kx_gl_DrawObjectTable(wf, 0, 1, nullptr, 0); });
    const DrawnForm second = Record([&] { kx_gl_DrawObjectTable(wf2, 0, 1, nullptr, 0); });
    EXPECT_EQ(Runs(second), Runs(first));
    EXPECT_EQ(second.xyz, first.xyz);
    const DrawnForm frame = Record([&] { kx_gl_DrawObjectTable(fr, 0, 1, nullptr, 1); });
    EXPECT_FALSE(frame.runs.empty());
    for (const DrawnForm::Run &r : frame.runs)
        EXPECT_EQ(r.colour, 6);
}
