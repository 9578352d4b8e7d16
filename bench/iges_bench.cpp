// IGES exchange speed on 2,000 cubic B-spline curves of 6 control points:
// WriteIGES (the whole export to a file), ReadIGES (reading the file and
// making the objects in a fresh model), and OcctReadTransfer (OpenCASCADE's
// IGES reader and its transfer to shapes, on the same file). Compare the
// times of ReadIGES and OcctReadTransfer.
#include <benchmark/benchmark.h>

#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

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
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        if (kx_ReadIges(f.path.c_str(), m, nullptr) != 0) state.SkipWithError("read failed");
        state.PauseTiming();
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(ReadIGES)->Unit(benchmark::kMillisecond);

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

} // namespace
