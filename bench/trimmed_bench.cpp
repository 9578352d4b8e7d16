// Trimmed-surface triangulation speed: a bicubic patch trimmed by a square
// with four circular holes, triangulated for about 10^3, 10^4 and 10^5
// triangles. Compare items_per_second (triangles a second) of the sizes:
// near-linear growth keeps them close.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxkernel/brep.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/trimmed.h"

namespace {

// The model text of the trimmed patch; its TrimSurf wants n triangles.
std::string modelText(int n) {
    // The text is written in order of dependence: points, base surface, magnets, snakes and last
    // the TrimSurf, so a name is defined before a later line uses it.
    std::string t = "Vesmar 1.34\nUnits: none\nDivMult: 1\nAttribute: KXKListCount INTEGER  SYSTEM\n"
                    "Attribute: KXKListSize0 INTEGER  SYSTEM\nBeginModel;\n";
    std::string net;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Dividing i and j by 3 spreads the net over the unit square in x and y, and the
            // height stays within 0.3 of zero.
            const double z = 0.3 * std::sin(1.3 * i) * std::cos(0.9 * j);
            char line[128];
            std::snprintf(line, sizeof line, "AbsPoint P%d%d 1 1 / %g %g %g ;\n", i, j, i / 3.0, j / 3.0, z);
            t += line;
            net += " P" + std::to_string(i) + std::to_string(j);
        }
    // The list size 16 is the number of names gathered in net, 4 x 4, with i running fastest; it
    // has to change together with the loops above.
    t += "BSurf BS 1 1 8x1 8x1 0\n A:KXKListCount(1)\n A:KXKListSize0(16) / 3 3 4\n {" + net + " } ;\n";
    int m = 0;
    std::string pieces;
    // Appends the magnet's own line to the text at once and returns its name. It must therefore be
    // called before the line of the snake that uses the name is begun, as both loops below do.
    auto magnet = [&](double u, double v) {
        char line[96];
        std::snprintf(line, sizeof line, "AbsMagnet M%d 1 1 / BS %.9g %.9g ;\n", ++m, u, v);
        t += line;
        return "M" + std::to_string(m);
    };
    // The first corner is repeated at the end, so side k can run from sq[k] to sq[k + 1] and the
    // fourth side closes the square.
    const double sq[5][2] = {{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.95}, {0.05, 0.95}, {0.05, 0.05}};
    for (int k = 0; k < 4; ++k) {
        // Each side makes its own two magnets, so neighbouring sides meet in two magnets at equal
        // parameters, not in a shared one.
        const std::string a = magnet(sq[k][0], sq[k][1]), b = magnet(sq[k + 1][0], sq[k + 1][1]);
        t += "LineSnake L" + std::to_string(k) + " 1 1 8x1 / * " + a + " " + b + " ;\n";
        pieces += " L" + std::to_string(k);
    }
    const double centres[4][2] = {{0.3, 0.3}, {0.7, 0.3}, {0.3, 0.7}, {0.7, 0.7}};
    // Each hole is two half circles. For the centre (0.3, 0.3), s = 1 runs (0.4, 0.3), (0.3, 0.4),
    // (0.2, 0.3), and s = -1 returns through (0.3, 0.2) to the start, so the two close one loop.
    // With radius 0.1 the holes span 0.2 to 0.4 and 0.6 to 0.8, clear of each other and of the
    // square at 0.05 and 0.95.
    for (int h = 0; h < 4; ++h)
        for (int s : {1, -1}) {
            const double cu = centres[h][0], cv = centres[h][1], r = 0.1;
            const std::string a = magnet(cu + s * r, cv), b = magnet(cu, cv + s * r),
                              c = magnet(cu - s * r, cv);
            const std::string name = "A" + std::to_string(h) + (s > 0 ? "p" : "m");
            t += "ArcSnake " + name + " 1 1 64x1 / * 1 " + a + " " + b + " " + c + " ;\n";
            pieces += " " + name;
        }
    // The list size 12 counts the names in pieces, 4 sides and 4 x 2 half circles, and must follow
    // a change in either loop. The number n is the triangle count the surface asks for.
    t += "TrimSurf TS 1 1 8x1 8x1 0\n A:KXKListCount(1)\n A:KXKListSize0(12) / 1 " + std::to_string(n) +
         " BS\n {" + pieces + " } ;\nEndModel;\n";
    return t;
}

// A k x k grid of bilinear patches on a gently curved sheet; with ntri > 0
// also a CompSurf of them wanting that many triangles.
std::string gridText(int k, int ntri = 0) {
    std::string t = "Vesmar 1.34\nUnits: none\nDivMult: 1\nAttribute: KXKListCount INTEGER  SYSTEM\n"
                    "Attribute: KXKListSize0 INTEGER  SYSTEM\nBeginModel;\n";
    char line[400];
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j) {
            // The height is a saddle, rising along i and falling along j: with k = 10 it is 1 at
            // (10, 0) and -1 at (0, 10).
            std::snprintf(line, sizeof line, "AbsPoint P%d_%d 1 1 / %d %d %.6f ;\n", i, j, i, j,
                          0.01 * (i * i - j * j));
            t += line;
        }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            // Patch (i, j) names its four corners from the shared grid points, so neighbouring
            // patches have exactly the same side between them.
            std::snprintf(line, sizeof line,
                          "BSurf S%d_%d 1 1 8x1 8x1 0\n A:KXKListCount(1)\n A:KXKListSize0(4) / 1 1 2\n"
                          " { P%d_%d P%d_%d P%d_%d P%d_%d } ;\n",
                          i, j, i, j, i + 1, j, i, j + 1, i + 1, j + 1);
            t += line;
        }
    // The list size k * k matches the names written by the loops below, 36 for k = 6. Leaving ntri
    // at 0 gives the loose patches alone.
    if (ntri > 0) {
        t += "CompSurf CS 1 1 1\n A:KXKListCount(1)\n A:KXKListSize0(" + std::to_string(k * k) + ") / 0 " +
             std::to_string(ntri) + " -6\n {";
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                t += " S" + std::to_string(i) + "_" + std::to_string(j);
        t += " } ;\n";
    }
    return t + "EndModel;\n";
}

kx_MODEL loadText(const std::string &text) {
    // mkstemp overwrites the trailing X characters with a unique suffix, so the path has to be a
    // writable array and not a pointer to a literal.
    char path[] = "/tmp/kxtrimXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return nullptr;
    // A short write counts as failure, so a truncated model is not loaded. The file is closed
    // before the loader opens it by path, and is removed whether or not it was loaded.
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    kx_MODEL m = nullptr;
    if (written) kx_LoadModelFromFile(path, nullptr, &m);
    std::remove(path);
    return m;
}

kx_MODEL loadModel(int n) { return loadText(modelText(n)); }

void TriangulateTrimmedPatch(benchmark::State &state) {
    kx_AccessInit(nullptr);
    const int n = int(state.range(0));
    kx_MODEL m = loadModel(n);
    // A failed load or a missing TrimSurf carries a null down this chain, so the single test of b
    // covers each of these cases.
    kx_OBJ ts = m ? kx_GetModelLastObjOfType(m, kx_GetTypeNo("TrimSurf")) : nullptr;
    const TrimBoundary *b = ts ? kx_GetTrimSurfBoundary(ts) : nullptr;
    if (!b) {
        state.SkipWithError("the trimmed patch does not evaluate");
        return;
    }
    // The boundary tables and the edge length for n triangles are obtained before the loop. The
    // time thus covers the triangulation with the allocation and release of its result, and not
    // the evaluation of the trimmed surface.
    const s_Array *uv = nullptr;
    const SDAI *starts = nullptr;
    kx_GetTrimBoundaryTables(b, &uv, nullptr, &starts, nullptr);
    const double L = kx_TrimSurfEdgeLength(b, n);
    int triangles = 0;
    for (auto _ : state) {
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        if (!kx_TriangulatePlanarRegion(ts, uv, starts, n, L, 0, t))
            state.SkipWithError("triangulation failed");
        // The triangle array holds three indices a triangle, so 3000 entries are 1000 triangles.
        triangles = t->triangles.count / 3;
        kx_FreeTrimSurfTriangulation(&t);
    }
    state.counters["triangles"] = triangles;
    state.SetItemsProcessed(int64_t(state.iterations()) * triangles);
    kx_DestroyModel(m);
    kx_AccessDone();
}
void BRepOfPatchGrid(benchmark::State &state) {
    kx_AccessInit(nullptr);
    const int k = int(state.range(0));
    kx_MODEL m = loadText(gridText(k));
    std::vector<kx_OBJ> surfaces;
    // Evaluating the patches here keeps that work out of the timed loop. The points are passed
    // over by their class.
    for (kx_OBJ o = m ? kx_GetModelFirstObj(m) : nullptr; o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE && kx_ForceValidTable(o)) surfaces.push_back(o);
    // A patch that failed to evaluate, or a model that failed to load, makes the count fall short:
    // k = 10 needs 100 surfaces.
    if (int(surfaces.size()) != k * k) {
        state.SkipWithError("the patch grid does not evaluate");
        return;
    }
    int edges = 0;
    SDAH list{int(surfaces.size()), surfaces.data()};
    for (auto _ : state) {
        // Each round starts from an empty B-rep and frees it again, so rounds do not build on each
        // other.
        BRep b{nullptr, 0, 0};
        if (kx_GetBRepOfSurfaces(&list, 1e-6, &b) != 0)
            state.SkipWithError("build failed");
        kx_GetBRepBoundaryInfo(&b, nullptr, &edges, nullptr, nullptr);
        kx_FreeBRep(&b);
    }
    state.counters["faces"] = double(surfaces.size());
    state.counters["edges"] = edges;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(surfaces.size()));
    kx_DestroyModel(m);
    kx_AccessDone();
}
// Argument 1 of 0 only rebuilds the B-rep of the composite surface (its
// evaluation and orientation), so the difference of the two rows is the
// tessellation alone.
void TessellateCompSurf(benchmark::State &state) {
    kx_AccessInit(nullptr);
    const int k = 6, ntri = int(state.range(0));
    const bool tessellate = state.range(1) != 0;
    kx_MODEL m = loadText(gridText(k, ntri));
    // The wanted number of triangles is already part of the loaded text, so the loop below has
    // nothing to set.
    kx_OBJ cs = m ? kx_GetModelLastObjOfType(m, kx_GetTypeNo("CompSurf")) : nullptr;
    if (!cs || !kx_ForceValidTable(cs)) {
        state.SkipWithError("the composite surface does not evaluate");
        return;
    }
    int triangles = 0;
    for (auto _ : state) {
        // Each round rebuilds the B-rep and its tessellation.
        kx_InvalidateObjectAndDependencies(cs);
        if (!tessellate) {
            if (!kx_ForceValidTable(cs)) state.SkipWithError("the composite surface does not evaluate");
            // This path never sets triangles, so the rows without tessellation report 0 triangles
            // and a rate of 0.
            continue;
        }
        // The surface was just invalidated, so this one call has to bring back the B-rep as well
        // as the triangles.
        const TrimSurfTriangulation *t = kx_GetCompSurfTriangulation(cs);
        if (!t)
            state.SkipWithError("tessellation failed");
        else
            triangles = t->triangles.count / 3;
    }
    state.counters["triangles"] = triangles;
    state.SetItemsProcessed(int64_t(state.iterations()) * triangles);
    kx_DestroyModel(m);
    kx_AccessDone();
}
// Twenty stations across the patch, on the base surface (argument 0) or
// on the trimmed patch (argument 1): the difference is the cost of cutting
// the lines to the kept region.
void StationsOnTrimmedPatch(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = loadModel(1000);
    // Both arguments load the same model, which holds the base surface and its trimmed version, so
    // the two rows differ just in the surface that is cut.
    kx_OBJ surface =
        m ? kx_GetModelLastObjOfType(m, kx_GetTypeNo(state.range(0) ? "TrimSurf" : "BSurf")) : nullptr;
    if (!surface || !kx_ForceValidTable(surface)) {
        state.SkipWithError("the trimmed patch does not evaluate");
        return;
    }
    SDAI ints{0, nullptr};
    kx_AppendToSDAI(&ints, 1);
    kx_AppendToSDAI(&ints, 20);
    SDARS sups{0, 0, 0, nullptr};
    kx_AppendRealToSDARS(&sups, 0.0);
    // The patch is 1 wide in x; split into 21 equal parts it has twenty inner positions, 1/21 to
    // 20/21, which miss both edges.
    kx_AppendRealToSDARS(&sups, 1.0 / 21);
    kx_AppendSuppToSDARS(&sups, surface);
    SDAS strings{0, nullptr};
    auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    // One list with one member, the surface appended above.
    if (sizes) *sizes = 1;
    kx_OBJ stations = kx_ObjectConstruct(m, "XC", kx_GetTypeNo("XContours"), 1, 1, 0, 0.0, nullptr, 0, &ints,
                                         &sups, &strings, sizes);
    int lines = 0;
    for (auto _ : state) {
        // Without this the second round would find the contours still valid and measure nothing.
        kx_InvalidateObjectAndDependencies(stations);
        if (!stations || !kx_ForceValidTable(stations)) {
            state.SkipWithError("the stations do not evaluate");
            break;
        }
        // Reset each round so that the counter shows the lines of one evaluation. They are summed
        // over the whole chain, since the table of an object may consist of several linked parts.
        lines = 0;
        for (const TableChain *c = kx_GetObjectTableChain(stations); c; c = c->next)
            lines += c->lines;
    }
    state.counters["lines"] = lines;
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(StationsOnTrimmedPatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The row with 0 is the baseline to subtract from the rows that tessellate.
BENCHMARK(TessellateCompSurf)
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BRepOfPatchGrid)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK(TriangulateTrimmedPatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
