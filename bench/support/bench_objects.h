// Object builders shared by the kernel benchmark programs: objects made
// from integer options, supports-and-reals and list sizes; numbered names;
// grid surfaces made of absolute points; and the measured loops that
// re-tabulate an object or drag one point of a model.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace benchobj {

// An object of the type named, built from its integer options, its
// supports-and-reals (handed over to the model) and its list sizes.
inline kx_OBJ constructFrom(kx_MODEL m, const char *name, const char *type, const std::vector<int32_t> &ints,
                            SDARS &sr, const std::vector<int32_t> &sizes) {
    SDAI si{0, nullptr};
    for (int32_t v : ints)
        kx_AppendToSDAI(&si, v);
    SDAS ss{0, nullptr};
    int32_t *sz = nullptr;
    if (!sizes.empty()) {
        sz = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
        for (size_t i = 0; i < sizes.size(); ++i)
            sz[i] = sizes[i];
    }
    return kx_ObjectConstruct(m, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, sz);
}

// One entry of supports-and-reals given in pattern order.
struct Item {
    bool isObj;
    double v;
    kx_OBJ o;
};
inline Item obj(kx_OBJ o) { return {true, 0, o}; }
inline Item num(double v) { return {false, v, nullptr}; }

// An object whose supports and reals are mixed in the order listed.
inline kx_OBJ make(kx_MODEL m, const char *name, const char *type, const std::vector<Item> &items,
                   const std::vector<int32_t> &ints, const std::vector<int32_t> &sizes = {}) {
    SDARS sr{0, 0, 0, nullptr};
    for (const Item &i : items) {
        if (i.isObj)
            kx_AppendSuppToSDARS(&sr, i.o);
        else
            kx_AppendRealToSDARS(&sr, i.v);
    }
    return constructFrom(m, name, type, ints, sr, sizes);
}

// An object whose supports come first and its reals after them.
inline kx_OBJ construct(kx_MODEL m, const std::string &name, const char *type,
                        const std::vector<int32_t> &ints, const std::vector<kx_OBJ> &sups,
                        const std::vector<double> &reals, const std::vector<int32_t> &sizes = {}) {
    SDARS sr{0, 0, 0, nullptr};
    for (kx_OBJ o : sups)
        kx_AppendSuppToSDARS(&sr, o);
    for (double r : reals)
        kx_AppendRealToSDARS(&sr, r);
    return constructFrom(m, name.c_str(), type, ints, sr, sizes);
}

inline kx_OBJ point(kx_MODEL m, const std::string &name, double x, double y, double z) {
    return construct(m, name, "AbsPoint", {}, {}, {x, y, z});
}

// prefix followed by the number k.
inline std::string named(const char *prefix, int k) {
    std::string s(prefix);
    s.append(std::to_string(k));
    return s;
}

struct Xyz {
    double x, y, z;
};

// A surface of the type named over an n x n net of absolute points, made
// row by row (i along a row, j across the rows); the points made are
// appended to *points when asked.
inline kx_OBJ gridSurface(kx_MODEL m, const char *name, const char *type, const std::vector<int32_t> &ints,
                          int n, const std::function<Xyz(int i, int j)> &at,
                          const std::function<std::string(int i, int j)> &pointName,
                          std::vector<kx_OBJ> *points = nullptr) {
    std::vector<kx_OBJ> pts;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Xyz p = at(i, j);
            pts.push_back(point(m, pointName(i, j), p.x, p.y, p.z));
        }
    if (points) points->insert(points->end(), pts.begin(), pts.end());
    return construct(m, name, type, ints, pts, {}, {n * n});
}

// The counter "per_point": the time of one iteration divided by the points
// it makes.
inline void perPoint(benchmark::State &state, double points) {
    state.counters["per_point"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// The measured loop of a table: the object is invalidated and made valid.
inline void retabulate(benchmark::State &state, kx_OBJ o) {
    for (auto _ : state) {
        kx_InvalidateObject(o);
        benchmark::DoNotOptimize(kx_ForceValidTable(o));
    }
}

// The measured loop of a drag step: the point's y moves in steps of 0.01
// over `period` places, its dependants are invalidated and `evaluate`
// makes the watched objects valid again.
inline void dragSteps(benchmark::State &state, kx_OBJ dragged, int period,
                      const std::function<bool()> &evaluate) {
    double y = 0;
    kx_GetObjectReal(dragged, 1, &y);
    int k = 0;
    for (auto _ : state) {
        kx_SetObjectReal(dragged, 1, y + 0.01 * (k++ % period));
        kx_InvalidateObjectAndDependencies(dragged);
        benchmark::DoNotOptimize(evaluate());
    }
}

} // namespace benchobj
