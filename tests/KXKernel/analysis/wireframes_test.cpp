// Wireframe point sets from point files, the wires of a WireFrame object,
// and the wireframe text file: selection by plane, sorting, and clipping to
// a box (a wire leaving and re-entering, a segment passing a corner).
#include <gtest/gtest.h>

#include <clocale>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class Wireframes : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        char t[] = "/tmp/kxwiresXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir + "'").c_str());
        KernelTest::TearDown();
    }
    std::string file(const char *name, const std::string &text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    kx_OBJ wireFrame(const std::string &path) {
        kx_OBJ wf = build(model, "WF", "WireFrame", {kx_DEFAULTOBJECT});
        kx_SetObjectColor(wf, 0); // colour 0 keeps the file's pens
        EXPECT_EQ(kx_SetObjectStr(wf, 0, path.c_str()), 0);
        kx_InvalidateObjectAndDependencies(wf);
        return wf;
    }
    kx_OBJ box(double x0, double y0, double z0, double x1, double y1, double z1) {
        kx_OBJ d = kx_DEFAULTOBJECT;
        return build(model, "BOX", "BlockSolid", {d, d, d, d, point(model, "b0", x0, y0, z0), point(model, "b1", x1, y1, z1)},
                     {1, 1, 1, 1, 1, 1, 0});
    }
    // The written lines as (pen, x, y, z).
    std::vector<std::vector<double>> lines(const std::string &path) {
        std::ifstream in(path);
        std::vector<std::vector<double>> out;
        double p, x, y, z;
        while (in >> p >> x >> y >> z) out.push_back({p, x, y, z});
        return out;
    }
    std::string dir;
};

TEST_F(Wireframes, PointSetFromAPointFileAndItsPlanes) {
    // A polyline in the plane z = 5 and a straight one along x.
    const std::string path = file("two.3da", "0 0 0 5\n3 1 0 5\n3 1 1 5\n0 0 2 2\n4 1 2 2\n4 3 2 2\n");
    s_3DNodeLink *list = nullptr;
    int n = 0;
    ASSERT_EQ(kx_Read3DA(path.c_str(), 0, 0, nullptr, nullptr, &list, &n), 0);
    ASSERT_EQ(n, 6);
    Wireframe w;
    kx_InitializeWireframe(3, &w);
    EXPECT_EQ(w.nWires, 0);
    EXPECT_GT(w.box[0], w.box[3]) << "an empty box";
    kx_FillWireframe(n, 3, &list, &w);
    EXPECT_EQ(list, nullptr) << "every record taken";
    ASSERT_EQ(w.nWires, 2);
    EXPECT_EQ(w.wireEnds.data[0], 3);
    EXPECT_EQ(w.wireEnds.data[1], 6);
    const int pens[6] = {0, 3, 3, 0, 4, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.pens.data[i], pens[i]) << i;
    const double box[6] = {0, 0, 2, 3, 2, 5};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(w.box[k], box[k]) << k;
    SDAI masks{0, nullptr};
    ASSERT_EQ(kx_ClassifyWires(&w, 1e-9, &masks), 2);
    EXPECT_EQ(masks.data[0], 4);
    EXPECT_EQ(masks.data[1], 6);
    kx_RedimSDAI(&masks, 0);
    kx_FreeWireframe(&w);
    EXPECT_EQ(w.nPoints, 0);
    EXPECT_EQ(w.pens.count, 0);
}

// A 2-D set keeps its maxima right after its two minima: [xmin, ymin, xmax,
// ymax]. The x maximum once stayed at the largest double, the value the
// empty box gives a third coordinate's minimum.
TEST_F(Wireframes, TwoDimensionalSetBoxAndPlanes) {
    const std::string path = file("two.2da", "0 1 2\n1 3 -4\n1 -5 6\n0 7 6\n2 8 6\n");
    s_3DNodeLink *list = nullptr;
    int n = 0;
    ASSERT_EQ(kx_Read3DA(path.c_str(), 0, 0, nullptr, nullptr, &list, &n), 0);
    ASSERT_EQ(n, 5);
    Wireframe w;
    kx_InitializeWireframe(2, &w);
    EXPECT_GT(w.box[0], w.box[2]) << "an empty box";
    EXPECT_GT(w.box[1], w.box[3]);
    kx_FillWireframe(n, 2, &list, &w);
    const double box[4] = {-5, -4, 8, 6};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(w.box[k], box[k]) << k;
    SDAI masks{0, nullptr};
    ASSERT_EQ(kx_ClassifyWires(&w, 1e-9, &masks), 2);
    EXPECT_EQ(masks.data[0], 0);
    EXPECT_EQ(masks.data[1], 2) << "y constant";
    kx_RedimSDAI(&masks, 0);
    kx_FreeWireframe(&w);
}

// A box turned 45 degrees about z: its region is not the axis box of its
// two corner points, so a wire along x at y = 0.2 is clipped where it
// crosses the turned faces, at x = -0.2 and x = 0.2. With no box, selector 3
// and an ascending sort list the z planes from the smallest.
TEST_F(Wireframes, TurnedBoxClipsAlongItsOwnAxesAndSortsAscending) {
    kx_OBJ wf = wireFrame(file("turned.3da", "0 -3 0.2 0.5\n2 3 0.2 0.5\n0 0 0 0.9\n3 0.01 0.01 0.9\n"
                                             "0 0 0 0.1\n4 0.01 0.01 0.1\n"));
    const double c = std::sqrt(0.5);
    kx_OBJ frame = build(model, "FR", "Frame3",
                         {point(model, "O", 0, 0, 0), point(model, "X", c, c, 0), point(model, "Y", -c, c, 0)});
    ASSERT_NE(frame, nullptr);
    kx_OBJ d = kx_DEFAULTOBJECT;
    // Corner points 0 and 2 x-axis + 1 y-axis + 1 z-axis of the frame.
    kx_OBJ b = build(model, "BOX", "BlockSolid",
                     {d, d, d, frame, point(model, "b0", 0, 0, 0), point(model, "b1", c, 3 * c, 1)},
                     {1, 1, 1, 1, 1, 1, 0});
    ASSERT_NE(b, nullptr);
    const std::string out = dir + "/turned.txt";
    ASSERT_EQ(kx_ExtractWireframe(wf, out.c_str(), b, 0, 0, 1e-9), 0);
    auto l = lines(out);
    ASSERT_GE(l.size(), 2u);
    const double clipped[2][4] = {{0, -0.2, 0.2, 0.5}, {2, 0.2, 0.2, 0.5}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(l[size_t(i)][size_t(k)], clipped[i][k], 1e-3) << i << "," << k;

    ASSERT_EQ(kx_ExtractWireframe(wf, out.c_str(), nullptr, 3, 1, 1e-9), 0);
    l = lines(out);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0][3], 0.1);
    EXPECT_EQ(l[2][3], 0.5);
    EXPECT_EQ(l[4][3], 0.9);
}

TEST_F(Wireframes, SelectedPlanesSortedAndWritten) {
    // Wires in z = 2, 12 and 5, then one not in any coordinate plane.
    kx_OBJ wf = wireFrame(file("planes.3da", "0 0 0 2\n1 1 0 2\n0 0 0 12\n1 1 1 12\n0 0 0 5\n1 0 1 5\n"
                                             "0 0 0 0\n1 1 1 1\n"));
    int count = 0;
    ASSERT_EQ(kx_GetWireFrameNumWires(wf, &count), 1);
    ASSERT_EQ(count, 4);
    kx::ScopedArray pts(kx_ARRAY_REAL);
    int pen = 0, np = 0;
    ASSERT_EQ(kx_GetWireFrameWire(wf, 3, &pen, &np, pts.get()), 1);
    EXPECT_EQ(np, 2);
    EXPECT_EQ(kx::A2(pts.get(), 2, 1), 1.0);
    EXPECT_EQ(kx::A2(pts.get(), 2, 2), 5.0);

    kx_OBJ b = box(-1, -1, 0, 2, 2, 10);
    const std::string out = dir + "/out.txt";
    ASSERT_EQ(kx_ExtractWireframe(wf, out.c_str(), b, 3, -1, 1e-6), 0);
    auto l = lines(out);
    ASSERT_EQ(l.size(), 4u) << "the z = 12 wire is outside the box's z range";
    EXPECT_EQ(l[0], (std::vector<double>{0, 0, 0, 5})) << "descending z: 5 first";
    EXPECT_EQ(l[1], (std::vector<double>{1, 0, 1, 5}));
    EXPECT_EQ(l[2], (std::vector<double>{0, 0, 0, 2}));
    // Written with a decimal point whatever the process locale.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
    const int rc = kx_ExtractWireframe(wf, out.c_str(), nullptr, 4, 0, 1e-6);
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(rc, 0);
    if (!comma) std::cerr << "no locale with a decimal comma installed\n";
    l = lines(out);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1], (std::vector<double>{1, 1, 1, 1}));
    // The number format: pen in three places, the model's decimal places.
    std::ifstream in(out);
    std::string first;
    std::getline(in, first);
    char want[80];
    const int places = kx_GetModelPlaces(model);
    std::snprintf(want, sizeof want, "%3d %8.*f %8.*f %8.*f", 0, places, 0.0, places, 0.0, places, 0.0);
    EXPECT_EQ(first, want);

    EXPECT_EQ(kx_ExtractWireframe(point(model, "P"), out.c_str(), nullptr, 0, 0, 1e-6), 1);
    EXPECT_EQ(kx_ExtractWireframe(wf, out.c_str(), point(model, "Q"), 0, 0, 1e-6), 2);
    EXPECT_EQ(kx_ExtractWireframe(wf, (dir + "/none/out.txt").c_str(), nullptr, 0, 0, 1e-6), 4)
        << "a file that cannot be opened is a failure";
}

TEST_F(Wireframes, ClippedToTheBox) {
    // In the plane z = 0.5 of the unit cube: a wire going in, out and back
    // in, and one whose segment passes outside the corner (1, 1). Each wire
    // keeps the pen of its first drawing record.
    kx_OBJ wf = wireFrame(file("clip.3da", "0 -1 0.5 0.5\n2 0.5 0.5 0.5\n2 2 0.5 0.5\n2 0.5 0.8 0.5\n"
                                           "0 1.6 0.5 0.5\n2 0.5 1.6 0.5\n"));
    kx_OBJ b = box(0, 0, 0, 1, 1, 1);
    const std::string out = dir + "/clip.txt";
    ASSERT_EQ(kx_ExtractWireframe(wf, out.c_str(), b, 0, 0, 1e-9), 0);
    const auto l = lines(out);
    ASSERT_EQ(l.size(), 5u);
    const double expect[5][4] = {
        {0, 0, 0.5, 0.5}, {2, 0.5, 0.5, 0.5}, {2, 1, 0.5, 0.5}, {0, 1, 0.7, 0.5}, {2, 0.5, 0.8, 0.5}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(l[size_t(i)][size_t(k)], expect[i][k], 1e-3) << i << "," << k;
    // Wires through the box along z and along y: cut at both faces of each.
    const std::string across = file("across.3da", "0 0.5 0.5 -1\n2 0.5 0.5 2\n0 0.5 -1 0.5\n2 0.5 2 0.5\n");
    ASSERT_EQ(kx_SetObjectStr(wf, 0, across.c_str()), 0);
    kx_InvalidateObjectAndDependencies(wf);
    ASSERT_EQ(kx_ExtractWireframe(wf, out.c_str(), b, 0, 0, 1e-9), 0);
    const auto m = lines(out);
    ASSERT_EQ(m.size(), 4u);
    const double faces[4][4] = {{0, 0.5, 0.5, 0}, {2, 0.5, 0.5, 1}, {0, 0.5, 0, 0.5}, {2, 0.5, 1, 0.5}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(m[size_t(i)][size_t(k)], faces[i][k], 1e-3) << i << "," << k;
}

// A flat box (both corners at z = 5) has no box coordinate along z for a
// point off its plane: such points lie outside it. The wire in the plane is
// written (clipped in x), the wires above it and crossing it are not (once
// an unset z coordinate decided whether they were).
TEST_F(Wireframes, AFlatBoxKeepsOnlyWhatLiesInItsPlane) {
    kx_OBJ wf = wireFrame(file("flat.3da", "0 0.5 0.5 5\n2 3 0.5 5\n"     // in the plane, leaving at x = 2
                                           "0 0.5 0.5 12\n2 1.5 1.5 12\n" // above, inside in x and y
                                           "0 1 1 0\n2 1 1.5 10\n"));     // crossing the plane
    kx_OBJ b = box(0, 0, 5, 2, 2, 5);
    const std::string out = dir + "/flat.txt";
    ASSERT_EQ(kx_ExtractWireframe(wf, out.c_str(), b, 0, 0, 1e-9), 0);
    const auto l = lines(out);
    ASSERT_EQ(l.size(), 2u);
    const double expect[2][4] = {{0, 0.5, 0.5, 5}, {2, 2, 0.5, 5}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(l[size_t(i)][size_t(k)], expect[i][k], 1e-3) << i << "," << k;
}

// Point files are read beside the model when the object names a bare file,
// or from the path the user gave when the name holds a folder; a name that
// is not a regular file (here a folder) is refused, not read.
TEST_F(Wireframes, PointFilesBesideTheModelOrByTheGivenPath) {
    ASSERT_EQ(kx_SetModelFilename(model, (dir + "/hull.vz2").c_str()), 0);
    file("wires.3da", "0 0 0 0\n1 1 0 0\n0 0 1 0\n1 1 1 0\n1 2 1 0\n");
    file("pts.3DA", "0 1 2 3\n1 4 5 6\n");
    kx_OBJ wf = wireFrame("wires");
    int count = 0;
    ASSERT_EQ(kx_GetWireFrameNumWires(wf, &count), 1) << kx_GetObjectError(wf);
    EXPECT_EQ(count, 2);
    // A tabulated point's bare name goes into the folder of the path the
    // host answers for the model (callback 1): here the model's own.
    kx_SetCallback(KXCB_TEMP_FILE_NAME, [](void *arg) {
        auto *req = static_cast<KXFileNameRequest *>(arg);
        kx_GetModelFilename(req->model, req->fileName);
    });
    kx_OBJ tp = kx_CreateObjectFromSyntax(model, "TabPoint tp 1 1 / \"pts\" 2 * ;", nullptr);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(tp, p), 1) << kx_GetObjectError(tp);
    EXPECT_EQ(p[0], 4.0);
    kx_SetCallback(KXCB_TEMP_FILE_NAME, nullptr);

    const std::string other = dir + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    file("other/far.3da", "0 0 0 0\n1 0 0 1\n");
    kx_SetObjectStr(wf, 0, (other + "/far").c_str());
    kx_InvalidateObjectAndDependencies(wf);
    ASSERT_EQ(kx_GetWireFrameNumWires(wf, &count), 1);
    EXPECT_EQ(count, 1);

    kx_SetObjectStr(wf, 0, (other + "/.").c_str());
    kx_InvalidateObjectAndDependencies(wf);
    EXPECT_EQ(kx_GetWireFrameNumWires(wf, &count), 0);
    EXPECT_EQ(kx_GetObjectError(wf), KX_ERR_TABLE_FILE_OPEN);
    EXPECT_EQ(kx_ExtractWireframe(wf, (dir + "/out.txt").c_str(), nullptr, 0, 0, 1e-6), 1);
}

} // namespace
