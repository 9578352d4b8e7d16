// IGES exchange speed on 2,000 cubic B-spline curves of 6 control points:
// WriteIGES (the whole export to a file), ReadIGES (reading the file and
// making the objects in a fresh model), and OcctReadTransfer (OpenCASCADE's
// IGES reader and its transfer to shapes, on the same file). Compare the
// times of ReadIGES and OcctReadTransfer, and of WriteIGES and OcctWriteIGES
// (OpenCASCADE writing the shapes it read from the same file). The same three on 2,000 bicubic
// B-spline patches (the ...Surfaces cases) and on 200 trimmed surfaces (the
// ...Trimmed cases), and WriteSTEPHull: the STEP
// export of the surfaces of the example hull. ReadIGESConics and
// ReadIGESOffsets read 2,000 elliptic arcs (104) and 2,000 offset curves
// (130), beside OpenCASCADE's read and transfer of the same files
// (OcctReadTransferConics, OcctReadTransferOffsets; OcctReadTransferOffsetsEvaluated
// also evaluates the curves, as our read does; OcctReadTransferSurfacesEvaluated
// evaluates each face's surface on the grid our read tabulates). OpenCASCADE writes the
// arcs; it writes offset curves as B-splines, so the offset file (each an
// offset of a circular arc) is written here line by line. ReadIGESArrayList
// and ReadIGESDefinition read instances of 10^3, 10^4 and 10^5 points.
// ImportIGES and ImportIGESSurfaces run the program's File, Import, IGES on
// the files of ReadIGES and ReadIGESSurfaces (built with the program); compare
// them with ReadIGESAfterPause and ReadIGESSurfacesAfterPause, the kernel's
// read of the same files after the same untimed pause.
// ReadIGESSurfacesCold and OcctReadTransferSurfacesCold read the patches'
// file once in a fresh process each, with the process's peak memory.
#include <benchmark/benchmark.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "kxkernel/kxkernel.h"

#ifdef VESMAR_BENCH_PROGRAM_IMPORT
// The program's import of a file (iges_program_import.cpp).
void ProgramImportIges(benchmark::State &state, const std::string &path, int items);
void KernelReadAfterPainting(benchmark::State &state, const std::string &path);
#endif

// A person's pause before a command (choosing the file, answering the
// options), untimed, before each run of the rows that compare the
// program's import with the kernel's read. Both sides wait alike: on a
// shared virtual machine the work that follows an idle spell or a write
// that waits for the disk (the program's document opens with one) runs
// up to half as fast again for a while, so a row that never waits and
// one that does would not compare.
void PauseBeforeCommand() { ::usleep(300 * 1000); }

// One timed read of the file into a fresh model in millimetres; the
// model's destruction is not timed.
void KernelReadOnce(benchmark::State &state, const std::string &path) {
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(m, 7);
    if (kx_ReadIges(path.c_str(), m, nullptr) != 0) state.SkipWithError("read failed");
    state.PauseTiming();
    kx_DestroyModel(m);
    state.ResumeTiming();
}

namespace {

const int kCurves = 2000;

struct Fixture {
    kx_MODEL model = nullptr;
    std::vector<kx_OBJ> curves;
    std::string dir, path;
    Fixture() {
        kx_SetCallbacksEnabled(1);
        kx_AccessInit(nullptr);
        model = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(model, 7);
        for (int c = 0; c < kCurves; ++c) {
            std::string items;
            for (int i = 0; i < 6; ++i) {
                char rec[160];
                char name[32];
                std::snprintf(name, sizeof name, "p%d_%d", c, i);
                std::snprintf(rec, sizeof rec, "AbsPoint %s 1 1 / %d %.6f %.6f ;", name, i * 2,
                              c * 0.5 + std::sin(i + c), std::cos(0.3 * i * c));
                kx_CreateObjectFromSyntax(model, rec, nullptr);
                items += name;
                items += ' ';
            }
            std::string rec = "BCurve c";
            rec += std::to_string(c);
            rec += " 1 1 8x4 / * 3 { ";
            rec += items;
            rec += "} ;";
            curves.push_back(kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr));
        }
        std::string t = (std::filesystem::temp_directory_path() / "kxigesbenchXXXXXX").string();
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (mkdtemp(b.data())) dir = b.data();
        path = dir + "/curves.igs";
        write();
    }
    ~Fixture() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    int write() {
        IGESOutputParameters p;
        kx_InitIGESOutputParameters(&p);
        p.model = model;
        p.objects = SDAH{int32_t(curves.size()), curves.data()};
        p.fileName = path.c_str();
        p.nameProperties = 1;
        return kx_WriteIGES(&p);
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void WriteIGES(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state)
        if (f.write() != 1) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(WriteIGES)->Unit(benchmark::kMillisecond);

void ReadIGES(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        KernelReadOnce(state, f.path);
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(ReadIGES)->Unit(benchmark::kMillisecond);

void kernelReadAfterPause(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        state.PauseTiming();
        PauseBeforeCommand();
        state.ResumeTiming();
        KernelReadOnce(state, path);
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
void ReadIGESAfterPause(benchmark::State &state) { kernelReadAfterPause(state, fixture().path); }
BENCHMARK(ReadIGESAfterPause)->Unit(benchmark::kMillisecond);

#ifdef VESMAR_BENCH_PROGRAM_IMPORT
void ImportIGES(benchmark::State &state) { ProgramImportIges(state, fixture().path, kCurves); }
BENCHMARK(ImportIGES)->Unit(benchmark::kMillisecond);
void ReadIGESAfterPainting(benchmark::State &state) { KernelReadAfterPainting(state, fixture().path); }
BENCHMARK(ReadIGESAfterPainting)->Unit(benchmark::kMillisecond);
#endif

void OcctReadTransfer(benchmark::State &state) {
    Fixture &f = fixture();
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(f.path.c_str()) != IFSelect_RetDone) state.SkipWithError("read failed");
        reader.TransferRoots();
        benchmark::DoNotOptimize(reader.NbShapes());
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(OcctReadTransfer)->Unit(benchmark::kMillisecond);

// OpenCASCADE writing the same curves: the shapes its reader made of our
// file, written by its IGES writer (the model built and the file written),
// beside WriteIGES.
void OcctWriteIGES(benchmark::State &state) {
    Fixture &f = fixture();
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    IGESControl_Reader reader;
    if (reader.ReadFile(f.path.c_str()) != IFSelect_RetDone) {
        state.SkipWithError("read failed");
        return;
    }
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    const std::string out = f.dir + "/occt_curves.igs";
    for (auto _ : state) {
        IGESControl_Writer writer("MM", 0);
        writer.AddShape(shape);
        writer.ComputeModel();
        if (!writer.Write(out.c_str())) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(OcctWriteIGES)->Unit(benchmark::kMillisecond);

// 2,000 bicubic B-spline patches of 4 x 4 control points in a 40 x 50
// quilt of bumps, written as IGES once.
struct SurfaceFixture {
    kx_MODEL model = nullptr;
    std::vector<kx_OBJ> surfaces;
    std::string dir, path;
    SurfaceFixture() {
        kx_SetCallbacksEnabled(1);
        kx_AccessInit(nullptr);
        model = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(model, 7);
        for (int c = 0; c < kCurves; ++c) {
            NURBSurface s;
            kx_InitializeNURBSurface(&s);
            s.uOrder = s.vOrder = 4;
            s.nvu = s.nvv = 4;
            s.unif_wts = 1;
            kx_Redim(&s.uKnots, 1, 1, 8);
            kx_Redim(&s.vKnots, 1, 1, 8);
            for (int i = 1; i <= 8; ++i)
                kx::A1(&s.uKnots, i) = kx::A1(&s.vKnots, i) = i <= 4 ? 0.0 : 1.0;
            kx_Redim(&s.ctrlNet, 3, 1, 4, 1, 4, 0, 3);
            const double x0 = (c % 40) * 3.0, y0 = (c / 40) * 3.0;
            for (int i = 1; i <= 4; ++i)
                for (int j = 1; j <= 4; ++j) {
                    kx::A3(&s.ctrlNet, i, j, 0) = 1;
                    kx::A3(&s.ctrlNet, i, j, 1) = x0 + i - 1;
                    kx::A3(&s.ctrlNet, i, j, 2) = y0 + j - 1;
                    kx::A3(&s.ctrlNet, i, j, 3) = std::sin(0.1 * c + i * j);
                }
            const std::string name = "sf" + std::to_string(c);
            surfaces.push_back(kx_NURBSurfAddToModel(model, &s, 0, name.c_str()));
            kx_DeallocateNURBSurface(&s);
        }
        std::string t = (std::filesystem::temp_directory_path() / "kxigesbenchXXXXXX").string();
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (mkdtemp(b.data())) dir = b.data();
        path = dir + "/surfaces.igs";
        write();
    }
    ~SurfaceFixture() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    int write() {
        IGESOutputParameters p;
        kx_InitIGESOutputParameters(&p);
        p.model = model;
        p.objects = SDAH{int32_t(surfaces.size()), surfaces.data()};
        p.fileName = path.c_str();
        p.nameProperties = 1;
        p.tolerance = 0.001;
        return kx_WriteIGES(&p);
    }
};

SurfaceFixture &surfaceFixture() {
    static SurfaceFixture f;
    return f;
}

void WriteIGESSurfaces(benchmark::State &state) {
    SurfaceFixture &f = surfaceFixture();
    for (auto _ : state)
        if (f.write() != 1) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(WriteIGESSurfaces)->Unit(benchmark::kMillisecond);

void ReadIGESSurfaces(benchmark::State &state) {
    SurfaceFixture &f = surfaceFixture();
    for (auto _ : state) {
        KernelReadOnce(state, f.path);
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(ReadIGESSurfaces)->Unit(benchmark::kMillisecond);
void ReadIGESSurfacesAfterPause(benchmark::State &state) { kernelReadAfterPause(state, surfaceFixture().path); }
BENCHMARK(ReadIGESSurfacesAfterPause)->Unit(benchmark::kMillisecond);

#ifdef VESMAR_BENCH_PROGRAM_IMPORT
void ImportIGESSurfaces(benchmark::State &state) { ProgramImportIges(state, surfaceFixture().path, kCurves); }
BENCHMARK(ImportIGESSurfaces)->Unit(benchmark::kMillisecond);
#endif

void OcctReadTransferSurfaces(benchmark::State &state) {
    SurfaceFixture &f = surfaceFixture();
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(f.path.c_str()) != IFSelect_RetDone) state.SkipWithError("read failed");
        reader.TransferRoots();
        benchmark::DoNotOptimize(reader.NbShapes());
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(OcctReadTransferSurfaces)->Unit(benchmark::kMillisecond);

#if defined(VESMAR_IGES_COLD_READ_KERNEL) && defined(VESMAR_IGES_COLD_READ_OCCT)
// The read of the patches' file in a fresh process (iges_cold_read.cpp), one
// a iteration: ReadIGESSurfacesCold ours, OcctReadTransferSurfacesCold the
// peer's read and transfer. The time is the read's, measured in the child;
// the counters give the child's peak resident memory (the high-water mark
// of its own address space, which its ru_maxrss cannot tell: that keeps the
// bench's), that before the read (the program and its libraries loaded),
// and the whole process from its start to its end.
void ColdRead(benchmark::State &state, const char *program) {
    const std::string &path = surfaceFixture().path;
    double peakMb = 0, baseMb = 0, processMs = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        const std::string prog = program;
        char *argv[] = {const_cast<char *>(prog.c_str()), const_cast<char *>(path.c_str()), nullptr};
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        char buf[256];
        for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) != 0;) {
            if (n > 0) text.append(buf, size_t(n));
            else if (errno != EINTR) break;
        }
        close(out[0]);
        int status = 0;
        pid_t waited = -1;
        while (rc == 0 && (waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double seconds = 0;
        long made = 0, before = 0, peak = 0;
        if (rc != 0 || waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(text.c_str(), "%lf %ld %ld %ld", &seconds, &made, &before, &peak) != 4 || made < kCurves) {
            state.SkipWithError("the read in a fresh process failed");
            return;
        }
        state.SetIterationTime(seconds);
        peakMb += double(peak) / 1024.0;
        baseMb += double(before) / 1024.0;
        processMs += wall * 1e3;
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["peak_MB"] = peakMb / n;
    state.counters["base_MB"] = baseMb / n;
    state.counters["process_ms"] = processMs / n;
    state.SetItemsProcessed(state.iterations() * kCurves);
}

void ReadIGESSurfacesCold(benchmark::State &state) { ColdRead(state, VESMAR_IGES_COLD_READ_KERNEL); }
BENCHMARK(ReadIGESSurfacesCold)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void OcctReadTransferSurfacesCold(benchmark::State &state) { ColdRead(state, VESMAR_IGES_COLD_READ_OCCT); }
BENCHMARK(OcctReadTransferSurfacesCold)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// Our read tabulates every surface it makes (its points on a grid of the
// divisions the read tunes for its chord height; the patch then keeps its
// exact form, its tables made again when first asked for), where
// OpenCASCADE's transfer evaluates nothing. The grids our read makes, in
// the order of the file: (u divisions, v divisions) a patch.
const std::vector<std::pair<int, int>> &ourSurfaceGrids() {
    static const std::vector<std::pair<int, int>> grids = [] {
        std::vector<std::pair<int, int>> g;
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        if (kx_ReadIges(surfaceFixture().path.c_str(), m, nullptr) == 0)
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
                if (kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
                int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
                if (kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth)) g.emplace_back(ud * us, vd * vs);
            }
        kx_DestroyModel(m);
        return g;
    }();
    return grids;
}

// The same work on OpenCASCADE's side: the read and transfer, then every
// face's surface evaluated with its first and second derivatives (the mixed
// one among them) on the grid our read made for that patch.
void OcctReadTransferSurfacesEvaluated(benchmark::State &state) {
    SurfaceFixture &f = surfaceFixture();
    const auto &grids = ourSurfaceGrids();
    if (grids.size() != size_t(kCurves)) {
        state.SkipWithError("our read made another number of surfaces");
        return;
    }
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    long points = 0;
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(f.path.c_str()) != IFSelect_RetDone) state.SkipWithError("read failed");
        reader.TransferRoots();
        double sum = 0;
        size_t k = 0;
        for (int s = 1; s <= reader.NbShapes(); ++s)
            for (TopExp_Explorer ex(reader.Shape(s), TopAbs_FACE); ex.More(); ex.Next()) {
                const BRepAdaptor_Surface surface(TopoDS::Face(ex.Current()), false);
                const auto [nu, nv] = grids[std::min(k++, grids.size() - 1)];
                const double u0 = surface.FirstUParameter(), u1 = surface.LastUParameter();
                const double v0 = surface.FirstVParameter(), v1 = surface.LastVParameter();
                for (int i = 0; i <= nu; ++i)
                    for (int j = 0; j <= nv; ++j) {
                        gp_Pnt p;
                        gp_Vec du, dv, duu, dvv, duv;
                        surface.D2(u0 + (u1 - u0) * i / nu, v0 + (v1 - v0) * j / nv, p, du, dv, duu, dvv, duv);
                        sum += p.X() + du.X() + dv.X() + duv.X();
                        ++points;
                    }
            }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["faces"] = double(kCurves);
    state.counters["points"] = double(points) / double(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(OcctReadTransferSurfacesEvaluated)->Unit(benchmark::kMillisecond);

// 200 trimmed surfaces: the first 200 patches, each cut to the square from
// 0.1 to 0.9 of its parameters by four line snakes.
struct TrimmedFixture {
    std::vector<kx_OBJ> trims;
    std::string path;
    TrimmedFixture() {
        SurfaceFixture &f = surfaceFixture();
        for (int c = 0; c < 200; ++c) {
            const std::string base = kx_GetObjectName(f.surfaces[size_t(c)]);
            const std::string p = "t" + std::to_string(c) + "_";
            auto make = [&](const std::string &text) {
                kx_CreateObjectFromSyntax(f.model, text.c_str(), nullptr);
            };
            const double corner[4][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
            std::string loops;
            for (int k = 0; k < 4; ++k) {
                char rec[160];
                std::snprintf(rec, sizeof rec, "AbsMagnet %sm%d 1 1 / %s %.2f %.2f ;", p.c_str(), k,
                              base.c_str(), corner[k][0], corner[k][1]);
                make(rec);
            }
            for (int k = 0; k < 4; ++k) {
                const std::string e = p + "e" + std::to_string(k);
                make("LineSnake " + e + " 1 1 8x1 / * " + p + "m" + std::to_string(k) + " " + p + "m" +
                     std::to_string((k + 1) % 4) + " ;");
                loops += e + " ";
            }
            const std::string ts = p + "ts";
            make("TrimSurf " + ts + " 1 3 8x1 8x1 0 / 1 300 " + base + " { " + loops + "} ;");
            trims.push_back(kx_GetObjectFromName(f.model, ts.c_str()));
        }
        path = f.dir + "/trimmed.igs";
        write();
    }
    int write() {
        IGESOutputParameters p;
        kx_InitIGESOutputParameters(&p);
        p.model = surfaceFixture().model;
        p.objects = SDAH{int32_t(trims.size()), trims.data()};
        p.fileName = path.c_str();
        p.nameProperties = 1;
        p.tolerance = 0.001;
        return kx_WriteIGES(&p);
    }
};

TrimmedFixture &trimmedFixture() {
    static TrimmedFixture f;
    return f;
}

void WriteIGESTrimmed(benchmark::State &state) {
    TrimmedFixture &f = trimmedFixture();
    for (auto _ : state)
        if (f.write() != 1) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(WriteIGESTrimmed)->Unit(benchmark::kMillisecond);

void ReadIGESTrimmed(benchmark::State &state) {
    TrimmedFixture &f = trimmedFixture();
    for (auto _ : state) {
        KernelReadOnce(state, f.path);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(ReadIGESTrimmed)->Unit(benchmark::kMillisecond);

void OcctReadTransferTrimmed(benchmark::State &state) {
    TrimmedFixture &f = trimmedFixture();
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(f.path.c_str()) != IFSelect_RetDone) state.SkipWithError("read failed");
        reader.TransferRoots();
        benchmark::DoNotOptimize(reader.NbShapes());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(OcctReadTransferTrimmed)->Unit(benchmark::kMillisecond);

void WriteSTEPHull(benchmark::State &state) {
    kx_SetCallbacksEnabled(1);
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2", nullptr, &m) != 0 || !m) {
        state.SkipWithError("example hull not read");
        return;
    }
    std::vector<kx_OBJ> surfaces;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) surfaces.push_back(o);
    const SDAH list{int32_t(surfaces.size()), surfaces.data()};
    const std::string path = (std::filesystem::temp_directory_path() / "kxstepbench_hull.stp").string();
    for (auto _ : state)
        if (kx_WriteSTEP(path.c_str(), &list, 1, 0.0005 * kx_GetModelSize(m), 0) != 0)
            state.SkipWithError("write failed");
    state.counters["surfaces"] = double(surfaces.size());
    // Faces written: one per surface and symmetry image.
    int faces = 0;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "ADVANCED_FACE(")) ++faces;
        std::fclose(f);
    }
    state.counters["faces"] = faces;
    std::remove(path.c_str());
    kx_DestroyModel(m);
}
BENCHMARK(WriteSTEPHull)->Unit(benchmark::kMillisecond);

// One IGES line: data, section letter and sequence number.
std::string igesLine(const std::string &data, char letter, int seq, size_t width = 72,
                     const std::string &suffix = "") {
    std::string l = data;
    l.resize(width, ' ');
    l += suffix;
    char b[16];
    std::snprintf(b, sizeof b, "%c%07d", letter, seq);
    return l + b + "\n";
}

// 2,000 offset curves (130) of circular arcs (100), in millimetres.
std::string offsetFile() {
    std::string S = igesLine("offset curves", 'S', 1), G, D, P;
    const std::string g = ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,1000.,,,10,0,;";
    G = igesLine(g, 'G', 1);
    int dseq = 0, pseq = 0;
    auto add = [&](int type, const std::string &params, const char *status) {
        const int de = dseq + 1, pd = pseq + 1;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %07d", de);
        int lines = 0;
        for (size_t at = 0; at < params.size(); at += 64) {
            P += igesLine(params.substr(at, 64), 'P', ++pseq, 64, suffix);
            ++lines;
        }
        char l1[96], l2[96];
        std::snprintf(l1, sizeof l1, "%8d%8d%8d%8d%8d%8d%8d%8d%8s", type, pd, 0, 0, 0, 0, 0, 0, status);
        std::snprintf(l2, sizeof l2, "%8d%8d%8d%8d%8d%16s%8s%8d", type, 0, 0, lines, 0, "", "", 0);
        D += igesLine(l1, 'D', ++dseq);
        D += igesLine(l2, 'D', ++dseq);
        return de;
    };
    for (int c = 0; c < kCurves; ++c) {
        const double cx = (c % 40) * 12.0, cy = (c / 40) * 8.0, r = 3 + 0.001 * c, a = 0.2 + 0.0005 * c;
        char arc[160], off[160];
        std::snprintf(arc, sizeof arc, "100,0.,%.6f,%.6f,%.9f,%.6f,%.9f,%.9f;", cx, cy, cx + r, cy,
                      cx + r * std::cos(a + 1.5), cy + r * std::sin(a + 1.5));
        const int base = add(100, arc, "00010000");
        std::snprintf(off, sizeof off, "130,%d,1,0,0,0,0.5,0.,0.,0.,0.,0.,1.,0.,%.9f;", base, a + 1.5);
        add(130, off, "00000000");
    }
    char t[64];
    std::snprintf(t, sizeof t, "S%07dG%07dD%07dP%07d", 1, 1, dseq, pseq);
    return S + G + D + P + igesLine(t, 'T', 1);
}

// 2,000 elliptic arcs, written once by OpenCASCADE, and the offset file.
struct OcctCurvesFixture {
    std::string dir, conics, offsets;
    OcctCurvesFixture() {
        kx_SetCallbacksEnabled(1);
        kx_AccessInit(nullptr);
        IGESControl_Controller::Init();
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        std::string t = (std::filesystem::temp_directory_path() / "kxigesbenchXXXXXX").string();
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (mkdtemp(b.data())) dir = b.data();
        conics = dir + "/conics.igs";
        offsets = dir + "/offsets.igs";
        IGESControl_Writer wc("MM", 0);
        for (int c = 0; c < kCurves; ++c) {
            const gp_Ax2 frame(gp_Pnt((c % 40) * 12.0, (c / 40) * 8.0, 0.1 * c), gp_Dir(0, 0, 1),
                               gp_Dir(std::cos(0.01 * c), std::sin(0.01 * c), 0));
            Handle(Geom_Ellipse) e = new Geom_Ellipse(frame, 5 + 0.001 * c, 2);
            wc.AddShape(BRepBuilderAPI_MakeEdge(new Geom_TrimmedCurve(e, 0.1, 2.5 + 0.001 * c)).Edge());
        }
        wc.ComputeModel();
        wc.Write(conics.c_str());
        if (FILE *f = std::fopen(offsets.c_str(), "w")) {
            const std::string text = offsetFile();
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    ~OcctCurvesFixture() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

OcctCurvesFixture &occtCurvesFixture() {
    static OcctCurvesFixture f;
    return f;
}

void readOurs(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        if (kx_ReadIges(path.c_str(), m, nullptr) != 0) state.SkipWithError("read failed");
        state.PauseTiming();
        int curves = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            curves += kx_GetObjectClass(o) == KX_CLASS_CURVE && kx_GetObjectLayer(o) == 0;
        state.counters["curves"] = curves;
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}

void readOcct(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) state.SkipWithError("read failed");
        reader.TransferRoots();
        state.counters["shapes"] = reader.NbShapes();
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}

// Instances at 10^3, 10^4 and 10^5: ReadIGESArrayList reads a rectangular
// array (412) of n points of which every second position is listed to be
// left out (the work is the count plus the list); ReadIGESDefinition reads a
// subfigure definition (308) of n points placed once by a 408, whose own
// objects are removed again at the end of the import (linear clean-up).
// A file of entities given as (type, status, Parameter data).
std::string igesFileOf(const std::vector<std::tuple<int, const char *, std::string>> &ents) {
    std::string D, P;
    int dseq = 0, pseq = 0;
    for (const auto &[type, status, params] : ents) {
        const int de = dseq + 1, pd = pseq + 1;
        char tail[16];
        std::snprintf(tail, sizeof tail, " %07d", de);
        int lines = 0;
        for (size_t at = 0; at < params.size(); at += 64, ++lines)
            P += igesLine(params.substr(at, 64), 'P', ++pseq, 64, tail);
        char l1[80], l2[80];
        std::snprintf(l1, sizeof l1, "%8d%8d%8d%8d%8d%8d%8d%8d%8s", type, pd, 0, 0, 0, 0, 0, 0, status);
        std::snprintf(l2, sizeof l2, "%8d%8d%8d%8d%8d%16s%8s%8d", type, 0, 0, lines, 0, "", "", 0);
        // One line after the other: the two numbers in one expression
        // could be taken in either order.
        D += igesLine(l1, 'D', ++dseq, 72, "");
        D += igesLine(l2, 'D', ++dseq, 72, "");
    }
    char t[64];
    std::snprintf(t, sizeof t, "S%07dG%07dD%07dP%07d", 1, 1, dseq, pseq);
    return igesLine("instances", 'S', 1, 72, "") + igesLine(",,;", 'G', 1, 72, "") + D + P +
           igesLine(t, 'T', 1, 72, "");
}

void readInstances(benchmark::State &state, const std::string &text) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kx_iges_inst_" + std::to_string(::getpid()) + ".igs"))
            .string();
    {
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        if (kx_ReadIges(path.c_str(), m, &opt) != 0) state.SkipWithError("read failed");
        state.PauseTiming();
        state.counters["objects"] = kx_NObjects(m);
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReadIGESArrayList(benchmark::State &state) {
    const long n = state.range(0);
    std::string arr =
        "412,3,1.,0.,0.,0.," + std::to_string(n) + ",1,1.,1.,0.," + std::to_string(n / 2) + ",1";
    for (long k = 1; k <= n; k += 2)
        arr += "," + std::to_string(k);
    arr += ";";
    readInstances(state, igesFileOf({{412, "00000000", arr}, {116, "00010000", "116,0.,0.,0.;"}}));
}
BENCHMARK(ReadIGESArrayList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ReadIGESDefinition(benchmark::State &state) {
    const long n = state.range(0);
    std::vector<std::tuple<int, const char *, std::string>> ents = {{408, "00000000", "408,3,10.,0.,0.;"}};
    std::string def = "308,0,3HDEF," + std::to_string(n);
    for (long k = 0; k < n; ++k)
        def += "," + std::to_string(5 + 2 * k);
    ents.push_back({308, "00000200", def + ";"});
    for (long k = 0; k < n; ++k)
        ents.push_back({116, "00010200", "116," + std::to_string(k) + ".,0.,0.;"});
    readInstances(state, igesFileOf(ents));
}
BENCHMARK(ReadIGESDefinition)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ReadIGESConics(benchmark::State &state) { readOurs(state, occtCurvesFixture().conics); }
BENCHMARK(ReadIGESConics)->Unit(benchmark::kMillisecond);
void OcctReadTransferConics(benchmark::State &state) { readOcct(state, occtCurvesFixture().conics); }
BENCHMARK(OcctReadTransferConics)->Unit(benchmark::kMillisecond);
void ReadIGESOffsets(benchmark::State &state) { readOurs(state, occtCurvesFixture().offsets); }
BENCHMARK(ReadIGESOffsets)->Unit(benchmark::kMillisecond);
void OcctReadTransferOffsets(benchmark::State &state) { readOcct(state, occtCurvesFixture().offsets); }
BENCHMARK(OcctReadTransferOffsets)->Unit(benchmark::kMillisecond);

// OpenCASCADE's transfer keeps an offset curve as an offset of its base and
// evaluates nothing, where our reader builds each curve's table (its points
// and tangents). The same work on its side: the read and transfer, then
// every edge's curve evaluated with its first derivative at 65 parameters.
void OcctReadTransferOffsetsEvaluated(benchmark::State &state) {
    const std::string &path = occtCurvesFixture().offsets;
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) state.SkipWithError("read failed");
        reader.TransferRoots();
        double sum = 0;
        int edges = 0;
        for (int s = 1; s <= reader.NbShapes(); ++s)
            for (TopExp_Explorer ex(reader.Shape(s), TopAbs_EDGE); ex.More(); ex.Next(), ++edges) {
                const BRepAdaptor_Curve c(TopoDS::Edge(ex.Current()));
                const double a = c.FirstParameter(), b = c.LastParameter();
                for (int k = 0; k <= 64; ++k) {
                    gp_Pnt p;
                    gp_Vec v;
                    c.D1(a + (b - a) * k / 64.0, p, v);
                    sum += p.X() + v.X();
                }
            }
        benchmark::DoNotOptimize(sum);
        state.counters["edges"] = edges;
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(OcctReadTransferOffsetsEvaluated)->Unit(benchmark::kMillisecond);

} // namespace
