// DXF exchange speed: import of generated files of 10^4 and 10^5 entities
// (LINEs, 3-D POLYLINEs, LWPOLYLINEs, SPLINEs and 3DFACEs, whose end points
// partly coincide so that point merging has work), export of the imported
// model as R2000, and ezdxf's reading of the same files in the same run.
// Growth must be linear: compare the items_per_second of the two sizes.
// Compare ReadDXF/N (our reading) and ImportDXF/N (reading and making the
// objects through the model text syntax) with EzdxfRead/N.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kxkernel/kxkernel.h"

namespace {

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    return b;
}

void group(std::string &s, int code, const std::string &v) {
    s += std::to_string(code);
    s += '\n';
    s += v;
    s += '\n';
}

void point(std::string &s, int code, double x, double y, double z) {
    group(s, code, num(x));
    group(s, code + 10, num(y));
    group(s, code + 20, num(z));
}

// An R2000-style ASCII file of n entities in turn: LINE, POLYLINE (3-D, 4
// vertices), LWPOLYLINE (4 vertices), SPLINE (degree 3, 6 control points)
// and 3DFACE. Entity i starts where entity i - 1 ended.
std::string generate(int n) {
    std::string s;
    group(s, 0, "SECTION");
    group(s, 2, "HEADER");
    group(s, 9, "$ACADVER");
    group(s, 1, "AC1015");
    group(s, 9, "$INSUNITS");
    group(s, 70, "6");
    group(s, 0, "ENDSEC");
    group(s, 0, "SECTION");
    group(s, 2, "ENTITIES");
    double x = 0, y = 0;
    int handle = 100;
    auto head = [&](const char *type, const char *sub) {
        group(s, 0, type);
        char h[16];
        std::snprintf(h, sizeof h, "%X", handle++);
        group(s, 5, h);
        group(s, 100, "AcDbEntity");
        group(s, 8, "0");
        group(s, 100, sub);
    };
    for (int i = 0; i < n; ++i) {
        const double z = (i % 7) * 0.5;
        const double nx = x + 1.0 + (i % 3) * 0.25, ny = y + ((i % 5) - 2) * 0.5;
        switch (i % 5) {
        case 0:
            head("LINE", "AcDbLine");
            point(s, 10, x, y, z);
            point(s, 11, nx, ny, z);
            break;
        case 1:
            head("POLYLINE", "AcDb3dPolyline");
            group(s, 66, "1");
            point(s, 10, 0, 0, 0);
            group(s, 70, "8");
            for (int k = 0; k < 4; ++k) {
                head("VERTEX", "AcDb3dPolylineVertex");
                point(s, 10, x + (nx - x) * k / 3, y + (ny - y) * k / 3 + (k % 2) * 0.3, z);
                group(s, 70, "32");
            }
            head("SEQEND", "AcDbEntity");
            break;
        case 2:
            head("LWPOLYLINE", "AcDbPolyline");
            group(s, 90, "4");
            group(s, 70, "0");
            group(s, 38, num(z));
            for (int k = 0; k < 4; ++k) {
                group(s, 10, num(x + (nx - x) * k / 3));
                group(s, 20, num(y + (ny - y) * k / 3 - (k % 2) * 0.3));
            }
            break;
        case 3:
            head("SPLINE", "AcDbSpline");
            point(s, 210, 0, 0, 1);
            group(s, 70, "8");
            group(s, 71, "3");
            group(s, 72, "10");
            group(s, 73, "6");
            group(s, 74, "0");
            for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0, 3.0})
                group(s, 40, num(k));
            for (int k = 0; k < 6; ++k)
                point(s, 10, x + (nx - x) * k / 5, y + (ny - y) * k / 5 + (k % 2) * 0.2, z);
            break;
        default:
            head("3DFACE", "AcDbFace");
            point(s, 10, x, y, z);
            point(s, 11, nx, y, z);
            point(s, 12, nx, ny, z + 1);
            point(s, 13, x, ny, z + 1);
            break;
        }
        x = nx;
        y = ny;
        if (i % 200 == 199) x = 0, y += 20;
    }
    group(s, 0, "ENDSEC");
    group(s, 0, "EOF");
    return s;
}

// One file per size in a private folder, removed at exit.
struct Files {
    std::string dir;
    std::map<int, std::string> paths;
    Files() {
        std::string t = (std::filesystem::temp_directory_path() / "kxdxfbenchXXXXXX").string();
        if (mkdtemp(t.data())) dir = t;
    }
    ~Files() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    const std::string &get(int n) {
        auto it = paths.find(n);
        if (it != paths.end()) return it->second;
        const std::string p = dir + "/bench" + std::to_string(n) + ".dxf";
        std::ofstream(p, std::ios::binary) << generate(n);
        return paths[n] = p;
    }
};

Files &files() {
    static Files f;
    return f;
}

struct Kernel {
    Kernel() { kx_AccessInit(nullptr); }
};

void ImportDXF(benchmark::State &state) {
    static Kernel k;
    const int n = int(state.range(0));
    const std::string &path = files().get(n);
    for (auto _ : state) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        const int rc = kx_ImportDXF(m, path.c_str(), nullptr, 31, 0, 1e-6, 0, 0, 1.0, nullptr);
        if (rc != 0) state.SkipWithError("import failed");
        state.counters["objects"] = kx_NObjects(m);
        state.PauseTiming();
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The reading alone: every entity is read into its record and passed over
// (no entity kind selected), so nothing is made.
void ReadDXF(benchmark::State &state) {
    static Kernel k;
    const int n = int(state.range(0));
    const std::string &path = files().get(n);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    for (auto _ : state)
        if (kx_ImportDXF(m, path.c_str(), nullptr, 0, 0, 1e-6, 0, 0, 1.0, nullptr) != 1)
            state.SkipWithError("read failed");
    kx_DestroyModel(m);
    state.SetItemsProcessed(state.iterations() * n);
}

void ExportDXF(benchmark::State &state) {
    static Kernel k;
    const int n = int(state.range(0));
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_ImportDXF(m, files().get(n).c_str(), nullptr, 31, 0, 1e-6, 0, 0, 1.0, nullptr);
    SDAH list{0, nullptr};
    // The curves are evaluated before the clock runs: the figure is the
    // writing, not the first evaluation of 10^4 or 10^5 curves.
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_CURVE && kx_ForceValidTable(o)) kx_AppendToSDAH(&list, o);
    const std::string out = files().dir + "/out.dxf";
    for (auto _ : state) {
        FILE *f = std::fopen(out.c_str(), "w");
        kx_WriteDXFofList(f, &list, 65535, 0, 0, 0, 3, 0);
        if (!f || std::fclose(f) != 0) state.SkipWithError("write failed");
    }
    state.counters["curves"] = list.count;
    state.SetItemsProcessed(state.iterations() * list.count);
    kx_RedimSDAH(&list, 0);
    kx_DestroyModel(m);
}

// ezdxf reading the same file: the script times its own read.
void EzdxfRead(benchmark::State &state) {
    const int n = int(state.range(0));
    const std::string cmd = std::string("/usr/bin/python3 ") + DXF_BENCH_EZDXF_SCRIPT + " " + files().get(n);
    for (auto _ : state) {
        FILE *p = popen(cmd.c_str(), "r");
        double seconds = -1, count = 0;
        if (!p || std::fscanf(p, "%lf %lf", &seconds, &count) != 2) seconds = -1;
        if (p) pclose(p);
        if (seconds < 0) {
            state.SkipWithError("python3 with ezdxf is needed");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["entities"] = count;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(ImportDXF)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDXF)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportDXF)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(EzdxfRead)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
