// Orientation marks of composites and triangle meshes in the wireframe
// view on a real display (Xvfb): a composite surface shows the normal arrow
// of each face, turned by its own orientation and not by its faces'
// surfaces; a triangle mesh shows the normal of its first triangle; bold
// highlighting draws the arrows of the selection two pixels wide.
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/kx_gl_draw.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/access.h>
#include <kxkernel/brep.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/mesh.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>
#include <kxkernel/surfaces.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

namespace {

const char *const kShots = "/tmp/vesmar_shots";

QColor Palette(int n) {
    float r, g, b;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

int CountColour(const QImage &img, QRect r, QColor c) {
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) <= 2 && std::abs(p.green() - c.green()) <= 2 &&
                 std::abs(p.blue() - c.blue()) <= 2;
        }
    return n;
}

// Three flat B-spline patches in z = 0: two that meet at x = 6 (x from 0 to 6
// and from 6 to 12) and one below them, from which a mesh is made.
QByteArray Model() {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                text += QStringLiteral("AbsPoint g%1%2%3 12 1 / %4 %5 0 ;\n")
                            .arg(s)
                            .arg(i)
                            .arg(j)
                            .arg(s == 1 ? 6 + 2 * i : 2 * i)
                            .arg(s == 2 ? 2 * j - 14 : 2 * j)
                            .toLatin1();
        text += QStringLiteral("BSurf s%1 11 3 4x2 4x2 0 / 3 3 4\n    {").arg(s).toLatin1();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                text += QStringLiteral(" g%1%2%3").arg(s).arg(i).arg(j).toLatin1();
        text += " } ;\n";
    }
    text += "EndModel;\n";
    return text;
}

class OrientationMarksTest : public GlFrameFixture {
protected:
    CWireView *Open(const char *ini) {
        return OpenInFrame(QString::fromLatin1(ini), QStringLiteral("m.vz2"), Model(), {1000, 800}, &frame);
    }
    kx_OBJ Obj(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    // A mesh of the lower patch (the Command window's MakeTriMesh), which is
    // hidden then.
    kx_OBJ MakeMesh() {
        frame->Interpreter().ExecuteCommand(QStringLiteral("Select s2"), true);
        frame->Interpreter().ExecuteCommand(QStringLiteral("MakeTriMesh 0 3 2"), true);
        kx_OBJ found = nullptr;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_TRIMESH) found = o;
        kx_SetObjectVis(Obj("s2"), 0);
        return found;
    }
    // The composite of both patches, in colour 14.
    kx_OBJ MakeComposite() {
        SDAI ints{0, nullptr};
        for (int32_t v : {1, 0, 50})
            kx_AppendToSDAI(&ints, v);
        SDARS sups{0, 0, 0, nullptr};
        kx_AppendRealToSDARS(&sups, -6.0);
        kx_AppendSuppToSDARS(&sups, Obj("s0"));
        kx_AppendSuppToSDARS(&sups, Obj("s1"));
        SDAS strs{0, nullptr};
        auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
        sizes[0] = 2;
        return kx_ObjectConstruct(doc->Model(), "cs", kx_GetTypeNo("CompSurf"), 14, 1, 0, 0.0, nullptr, 0,
                                  &ints, &sups, &strs, sizes);
    }
    void Show(CWireView *view, kx_OBJ o) {
        doc->ClearSelection();
        doc->AppendToSelection(o);
        kx_InvalidateObjectAndDependencies(o);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, o);
        ASSERT_TRUE(WaitDrawn(view));
        view->RedrawNow();
    }
    // +1 when the arrow from P shows above the plane, -1 below, 0 neither.
    int ArrowSide(CWireView *view, const QImage &img, const double *P, double L, int colour) {
        int side = 0;
        for (int sign : {1, -1}) {
            const double q[3] = {P[0], P[1], P[2] + sign * 0.6 * L};
            double w[3];
            EXPECT_TRUE(view->Project(q, w));
            const double sx = double(img.width()) / view->PictureSize().width();
            const double sy = double(img.height()) / view->PictureSize().height();
            const QPoint at(int(w[0] * sx), int(img.height() - 1 - w[1] * sy));
            if (CountColour(img, QRect(at.x() - 2, at.y() - 2, 5, 5), Palette(colour)) > 0) side += sign;
        }
        return side;
    }
    CMainFrame *frame = nullptr;
};

} // namespace

TEST_F(OrientationMarksTest, CompositeFacesAndTheMeshShowTheirNormals) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n");
    ASSERT_NE(view, nullptr);
    kx_OBJ cs = MakeComposite();
    ASSERT_NE(cs, nullptr);
    ASSERT_EQ(kx_ForceValidTable(cs), 1) << kx_GetObjectError(cs);
    doc->ClearSelection();
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    view->RedrawNow();
    const std::array<int, 3> plain = view->PostDrawCounts();
    // A line and a head of two lines for each face; one arrow for the mesh.
    struct Case {
        const char *name;
        std::array<int, 3> added; // texts, circles, lines
    } cases[] = {{"cs", {0, 0, 2 * 3}}, {"tm", {0, 0, 3}}};
    kx_OBJ tm = MakeMesh();
    ASSERT_NE(tm, nullptr);
    for (const Case &c : cases) {
        Show(view, c.name == std::string("cs") ? cs : tm);
        const std::array<int, 3> now = view->PostDrawCounts();
        EXPECT_EQ((std::array<int, 3>{now[0] - plain[0], now[1] - plain[1], now[2] - plain[2]}), c.added)
            << c.name;
    }

    // The faces' arrows on the screen: at the middle of each patch, a third
    // of the composite's size long, on the side of r_u x r_v of its surface,
    // the other side where the B-rep reverses the face or the composite is
    // flipped (its first integer, set here).
    const double L = kx_GetObjectSize(cs) * 0.333;
    const double uv[2] = {0.5, 0.5};
    BRep *brep = nullptr;
    int32_t r = 0;
    ASSERT_EQ(kx_GetObjectOrient(cs, &r), 1);
    ASSERT_EQ(r, 1);
    ASSERT_EQ(kx_EvalCompSurf(cs, &brep), 1);
    ASSERT_NE(brep, nullptr);
    struct Face {
        double P[3], n[3];
        int side; // +1 above the plane, -1 below
    };
    std::vector<Face> faces;
    for (const BRepFace *f = brep->firstFace; f; f = f->next) {
        Face face{};
        ASSERT_EQ(kx_SurfaceNormal(f->surface, uv, face.P, face.n), 0);
        face.side = (face.n[2] > 0 ? 1 : -1) * ((f->properties & 1) ? -1 : 1) * -1;
        faces.push_back(face);
    }
    ASSERT_EQ(faces.size(), 2u);
    auto sides = [&](const char *shot) {
        Show(view, cs);
        const QImage img = view->grabFramebuffer();
        QDir().mkpath(QLatin1String(kShots));
        img.save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(shot));
        std::vector<int> found;
        for (const Face &f : faces)
            found.push_back(ArrowSide(view, img, f.P, L, 14));
        return found;
    };
    const std::vector<int> expected{faces[0].side, faces[1].side};
    EXPECT_EQ(sides("orientation_composite.png"), expected);
    // A face whose own surface is flipped keeps its arrow.
    ASSERT_EQ(kx_SetObjectOrient(Obj("s0"), 1), 1);
    EXPECT_EQ(sides("orientation_composite_face_flipped.png"), expected);
    kx_SetObjectOrient(Obj("s0"), 0);
    // The composite not flipped turns every arrow.
    kx_SetObjectOrient(cs, 0);
    EXPECT_EQ(sides("orientation_composite_flipped.png"), (std::vector<int>{-expected[0], -expected[1]}));

    // The mesh: the centroid of its triangle, along its normal.
    double area = 0, c[3], n[3];
    ASSERT_TRUE(kx_TriMeshTriAreaCentroidNormal(tm, 1, &area, c, n));
    Show(view, tm);
    const QImage img = view->grabFramebuffer();
    img.save(QLatin1String(kShots) + QStringLiteral("/orientation_mesh.png"));
    EXPECT_EQ(ArrowSide(view, img, c, kx_GetObjectSize(tm) * 0.333, kx_GetObjectColor(tm) & 15),
              n[2] > 0 ? 1 : -1);
}

// BoldHighlight: the arrows of a selected composite are drawn two pixels
// wide, and one pixel wide without the setting.
TEST_F(OrientationMarksTest, BoldHighlightWidensTheArrowsOfTheSelection) {
    CWireView *view =
        Open("[Settings]\nBoldHighlight=yes\n[Display]\nWireframeAxes=no\nOrientationMarks=2\n");
    ASSERT_NE(view, nullptr);
    kx_OBJ cs = MakeComposite();
    ASSERT_NE(cs, nullptr);
    // Only the composite shows, so that its colour is the arrows'.
    for (const char *name : {"s0", "s1", "s2"})
        kx_SetObjectVis(Obj(name), 0);
    Show(view, cs);
    const QImage bold = view->grabFramebuffer();
    app->m_settings.boldHighlight = false;
    Show(view, cs);
    const QImage thin = view->grabFramebuffer();
    const int wide = CountColour(bold, bold.rect(), Palette(14)),
              narrow = CountColour(thin, thin.rect(), Palette(14));
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow * 3 / 2) << wide << " against " << narrow;
}

// A B-rep solid of a cube holding a cubic void: an arrow for each of the
// twelve faces, the outer shell's and then the void's.
TEST_F(OrientationMarksTest, BRepSolidShowsTheFacesOfItsShellAndOfItsVoid) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    int faces = 0;
    auto box = [&](const char *tag, double x, double y, double z, double a) {
        const double X = x + a, Y = y + a, Z = z + a;
        const double corners[6][4][3] = {
            {{x, y, z}, {x, Y, z}, {X, y, z}, {X, Y, z}}, {{x, y, Z}, {X, y, Z}, {x, Y, Z}, {X, Y, Z}},
            {{x, y, z}, {X, y, z}, {x, y, Z}, {X, y, Z}}, {{x, Y, z}, {x, Y, Z}, {X, Y, z}, {X, Y, Z}},
            {{x, y, z}, {x, y, Z}, {x, Y, z}, {x, Y, Z}}, {{X, y, z}, {X, Y, z}, {X, y, Z}, {X, Y, Z}}};
        for (int f = 0; f < 6; ++f) {
            QByteArray names;
            for (int k = 0; k < 4; ++k) {
                const QByteArray n =
                    QStringLiteral("%1%2%3").arg(QLatin1String(tag)).arg(f).arg(k).toLatin1();
                text += "AbsPoint " + n +
                        QStringLiteral(" 12 1 / %1 %2 %3 ;\n")
                            .arg(corners[f][k][0])
                            .arg(corners[f][k][1])
                            .arg(corners[f][k][2])
                            .toLatin1();
                names += " " + n;
            }
            text += QStringLiteral("BSurf f%1 11 1 4x1 4x1 0 / 1 1 2 {").arg(faces++).toLatin1() + names +
                    " } ;\n";
        }
    };
    box("o", 0, 0, 0, 4);
    box("i", 1, 1, 1, 2);
    text += "EndModel;\n";
    CWireView *view = OpenInFrame(QStringLiteral("[Display]\nWireframeAxes=no\nOrientationMarks=2\n"),
                                  QStringLiteral("solid.vz2"), text, {1000, 800}, &frame);
    ASSERT_NE(view, nullptr);
    SDAI ints{0, nullptr};
    for (int32_t v : {1, 0})
        kx_AppendToSDAI(&ints, v);
    SDARS sups{0, 0, 0, nullptr};
    kx_AppendRealToSDARS(&sups, -6.0);
    for (int f = 0; f < 12; ++f)
        kx_AppendSuppToSDARS(&sups, Obj(QStringLiteral("f%1").arg(f).toLatin1().constData()));
    SDAS strs{0, nullptr};
    auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    sizes[0] = 12;
    kx_OBJ solid = kx_ObjectConstruct(doc->Model(), "bs", kx_GetTypeNo("BRepSolid"), 14, 1, 0, 0.0, nullptr,
                                      0, &ints, &sups, &strs, sizes);
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(kx_ForceValidTable(solid), 1) << kx_GetObjectError(solid);
    // Seen obliquely, so that no arrow points at the eye (an arrow seen end
    // on has no head).
    view->Cam().lat = 30;
    view->Cam().lon = 40;
    doc->ClearSelection();
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    view->RedrawNow();
    const std::array<int, 3> plain = view->PostDrawCounts();
    Show(view, solid);
    const std::array<int, 3> now = view->PostDrawCounts();
    EXPECT_EQ((std::array<int, 3>{now[0] - plain[0], now[1] - plain[1], now[2] - plain[2]}),
              (std::array<int, 3>{0, 0, 12 * 3}));
    QDir().mkpath(QLatin1String(kShots));
    view->grabFramebuffer().save(QLatin1String(kShots) + QStringLiteral("/orientation_brepsolid.png"));
}
