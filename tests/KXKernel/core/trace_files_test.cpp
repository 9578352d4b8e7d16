// The files the kernel writes on its own: the diagnostic traces of the
// evaluations and fits, the edge-coincidence report and the error-code
// list. A FIFO planted at such a file's name neither blocks the call nor is
// written to, and a symbolic link planted there is not followed: the file it
// names keeps its text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/child_process.h"
#include "topology/trim_fixture.h"

namespace fs = std::filesystem;

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

class TraceFiles : public kxtest::SurfaceSetTest {
protected:
    void SetUp() override {
        SurfaceSetTest::SetUp();
        char t[] = "/tmp/kxtracesXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        fs::create_directory(dir / "diag");
        std::ofstream(dir / "diag" / "KXERROR.H")
            << "typedef enum {\n  ERR_NOERROR = 0, /* none */\n} kx_ERROR;\n";
    }
    void TearDown() override {
        kx_SetDiagnosticPrint(nullptr, nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
        SurfaceSetTest::TearDown();
    }
    static std::string read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t entries() const {
        return size_t(std::distance(fs::directory_iterator(dir / "diag"), fs::directory_iterator()));
    }

    // A writer: the file's name in the diagnostic folder, the trace number
    // that turns it on (0 for a file the caller names), and the call that
    // writes it, true when the call succeeded. A trace that cannot be
    // written never fails its evaluation; a named file that cannot be
    // written fails its call.
    struct Writer {
        const char *file;
        int trace;
        std::function<bool(const fs::path &folder)> write;
    };
    std::vector<Writer> writers() {
        auto cylinder = [this] { return sb->cylinderQuarter(2.0, 3.0, 16); };
        auto box = [this] {
            return std::vector<kx_OBJ>{quad({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}),
                                       quad({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}),
                                       quad({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}),
                                       quad({0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}),
                                       quad({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}),
                                       quad({1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1})};
        };
        return {
            {"%contour.txt", 1,
             [this](const fs::path &) {
                 kx_OBJ z = build(model, "Z", "ZContours", {0.0, 0.5, sb->sphereOctant(2.0, 8)}, {1, 2}, {1});
                 return z && kx_ForceValidTable(z);
             }},
            {"%intsnake.txt", 2,
             [this, cylinder](const fs::path &) {
                 kx_OBJ plane = build(model, "T", "Plane3",
                                      {point(model, "T0", 0, 0, 1.5), point(model, "T1", 1, 0, 2),
                                       point(model, "T2", 0, 1, 1.5)});
                 kx_OBJ magnet = build(model, "M", "AbsMagnet", {cylinder(), 0.2, 0.5});
                 kx_OBJ s = build(model, "I", "IntSnake",
                                  {kx_DEFAULTOBJECT, magnet, plane, point(model, "On", 0, 0, 1.5)}, {8, 1});
                 return s && kx_ForceValidTable(s);
             }},
            {"%L2BSurfFit.txt", 4,
             [cylinder](const fs::path &) {
                 const int order[2] = {4, 4}, cap[2] = {30, 30};
                 SDAP list{0, nullptr};
                 double dev = -1, big[3];
                 const int rc = kx_SeekNUBSurfFitX(cylinder(), 1e-3, order, nullptr, cap, nullptr, nullptr, 1,
                                                   &list, nullptr, &dev, big);
                 for (int i = 0; i < list.count; ++i) {
                     kx_DeallocateNURBSurface(static_cast<NURBSurface *>(list.data[i]));
                     std::free(list.data[i]);
                 }
                 kx_RedimSDAP(&list, 0);
                 return rc == 0;
             }},
            {"%CompSurf.txt", 5,
             [this, box](const fs::path &) {
                 std::vector<Arg> args = {-6.0};
                 for (kx_OBJ f : box())
                     args.emplace_back(f);
                 kx_OBJ cs = build(model, "CS", "CompSurf", args, {1, 0, 200}, {6});
                 return cs && kx_ForceValidTable(cs);
             }},
            {"coincidence.txt", 0,
             [this](const fs::path &folder) {
                 // Three faces on one side: a non-manifold edge to report.
                 const std::vector<kx_OBJ> faces = {quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}),
                                                    quad({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}),
                                                    quad({1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1})};
                 if (kxtest::brepOfSurfaces(faces.data(), int(faces.size()), 1e-6, &brep) != 0) return false;
                 return kx_PrintEdgeCoincidence(&brep, (folder / "coincidence.txt").c_str()) == 0;
             }},
            {"%kxkerrs.txt", 0,
             [](const fs::path &folder) { return kx_ListErrorCodes(folder.c_str()) == 0; }},
        };
    }
    fs::path dir;
};

TEST_F(TraceFiles, AFifoIsLeftAloneAtOnceAndALinkIsNotFollowed) {
    const fs::path diag = dir / "diag";
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.file);
        SDAI traces{0, nullptr};
        if (w.trace) kx_AppendToSDAI(&traces, w.trace);
        kx_SetDiagnosticPrint(diag.c_str(), &traces);
        const size_t before = entries();

        // Without a reader, an open for writing would wait for ever. The
        // call runs in a child process, so that a wait fails the test.
        const fs::path file = diag / w.file;
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        EXPECT_EQ(kxtest::runInChild([&] { return w.write(diag) == (w.trace != 0); }, 120), "");
        EXPECT_TRUE(fs::is_fifo(file));
        EXPECT_EQ(entries(), before + 1) << "nothing else is left in the folder";
        fs::remove(file);

        // A link planted in place of the file: the file it names keeps its
        // text, and the new text takes the link's place.
        const fs::path victim = dir / "victim.txt";
        std::ofstream(victim) << "keep me\n";
        fs::create_symlink(victim, file);
        EXPECT_EQ(kxtest::runInChild([&] { return w.write(diag); }, 120), "");
        EXPECT_EQ(read(victim), "keep me\n");
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_FALSE(read(file).empty());
        EXPECT_EQ(entries(), before + 1) << "no temporary file is left";
        fs::remove(file);

        kx_SetDiagnosticPrint(nullptr, nullptr);
        kx_RedimSDAI(&traces, 0);
    }
}

// The error list's header is read only when it is a regular file: a FIFO
// of its name is refused at once.
TEST_F(TraceFiles, TheErrorHeaderIsReadOnlyFromARegularFile) {
    const fs::path header = dir / "diag" / "KXERROR.H";
    fs::remove(header);
    ASSERT_EQ(::mkfifo(header.c_str(), 0600), 0);
    EXPECT_EQ(kxtest::runInChild([&] { return kx_ListErrorCodes((dir / "diag").c_str()) == 1; }, 120), "");
    EXPECT_FALSE(fs::exists(dir / "diag" / "%kxkerrs.txt"));
}

} // namespace
