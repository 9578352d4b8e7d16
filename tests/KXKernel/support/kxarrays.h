// Kernel arrays for the numeric tests: owning wrappers filled from and read
// back into std::vector.
#ifndef KX_TESTS_KXARRAYS_H
#define KX_TESTS_KXARRAYS_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/array.h"

namespace kxt {

using Mat = std::vector<std::vector<double>>;

struct Arr : kx::ScopedArray {
    explicit Arr(int kind = kx_ARRAY_DOUBLE) : kx::ScopedArray(kind) {}
    s_Array *p() { return &a; }
    double &operator()(int i) { return kx::A1(&a, i); }
    double &operator()(int i, int j) { return kx::A2(&a, i, j); }
    int &iat(int i) { return static_cast<int *>(a.data)[i - a.lower[0]]; }
};

// A 1-based rows x cols array holding m (rows may be shorter: the rest 0).
inline void fill(Arr &x, const Mat &m, int cols = -1) {
    const int r = int(m.size());
    int c = cols;
    if (c < 0)
        for (auto &row : m) c = std::max(c, int(row.size()));
    kx_Redim(x.p(), 2, 1, r, 1, c);
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= c; ++j) x(i, j) = j <= int(m[i - 1].size()) ? m[i - 1][j - 1] : 0.0;
}

inline void fill1(Arr &x, const std::vector<double> &v) {
    kx_Redim(x.p(), 1, 1, int(v.size()));
    for (int i = 1; i <= int(v.size()); ++i) x(i) = v[i - 1];
}

inline Mat read2(Arr &x) {
    Mat m;
    for (int i = kx_LBound(x.p(), 1); i <= kx_UBound(x.p(), 1); ++i) {
        m.emplace_back();
        for (int j = kx_LBound(x.p(), 2); j <= kx_UBound(x.p(), 2); ++j) m.back().push_back(x(i, j));
    }
    return m;
}

// A deterministic pseudo-random matrix with entries in [-1, 1).
inline Mat randomMat(int r, int c, unsigned seed) {
    Mat m(static_cast<size_t>(r), std::vector<double>(static_cast<size_t>(c), 0.0));
    unsigned s = seed * 2654435761u + 12345u;
    for (auto &row : m)
        for (auto &v : row) {
            s = s * 1103515245u + 12345u;
            v = double((s >> 8) & 0xFFFF) / 32768.0 - 1.0;
        }
    return m;
}

// Python literal of a matrix.
inline std::string pyMat(const Mat &m) {
    std::string s = "[";
    char buf[40];
    for (size_t i = 0; i < m.size(); ++i) {
        s += i ? ",[" : "[";
        for (size_t j = 0; j < m[i].size(); ++j) {
            std::snprintf(buf, sizeof buf, "%s%.17g", j ? "," : "", m[i][j]);
            s += buf;
        }
        s += "]";
    }
    return s + "]";
}

} // namespace kxt

#endif
