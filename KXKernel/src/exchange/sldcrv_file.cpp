// SLDCRV point files: one x, y, z point a line, values that may carry a
// unit suffix ("0.25in"), read into a kernel array in the caller's unit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "exchange/text_input.h"
#include "kxkernel/array.h"
#include "kxkernel/exchange.h"

namespace {

const char *const kUnits[5] = {"m", "cm", "mm", "in", "ft"};
// Factor[caller][file].
const double kFactor[5][5] = {
    {1, 0.01, 0.001, 0.0254, 0.3048},
    {100, 1, 0.1, 2.54, 30.48},
    {1000, 10, 1, 25.4, 304.8},
    {39.37007874015748, 0.3937007874015748, 0.03937007874015748, 1, 12},
    {3.2808398950131235, 0.03280839895013123, 0.0032808398950131233, 0.08333333333333333, 1},
};

int unitIndex(const std::string &u) {
    for (int i = 0; i < 5; ++i)
        if (u == kUnits[i]) return i;
    return -1;
}

bool isNumber(std::string_view w) {
    bool ok = false;
    kxx::leadingReal(w, &ok);
    return ok;
}

// A word that is a number a double cannot hold, before or after the unit
// factor: the point it belongs to cannot be read.
bool unreadable(std::string_view w, double factor) {
    bool ok = false;
    const double v = kxx::leadingReal(w, &ok);
    return ok ? !std::isfinite(v * factor) : kxx::realOverflows(w);
}

struct Closer {
    FILE *f;
    ~Closer() {
        if (f) std::fclose(f);
    }
};

} // namespace

KXAPI int kx_ReadSLDCRV(const char *path, s_Array *points, int *count, const char *unit) {
    if (count) *count = 0;
    FILE *f = path ? kxb::openRegularFile(path) : nullptr;
    if (!f) return KX_SLDCRV_CANNOT_OPEN;
    Closer closer{f};
    kxx::LineReader in(f, 127);
    std::string line;
    double factor = 1;
    if (in.next(line)) {
        const auto w = kxx::splitWords(line);
        std::string fileUnit;
        if (!w.empty()) {
            // The unit is the suffix after the word's number: the letter of
            // an exponent ("1.5e2in") is part of the number, not of the unit.
            bool ok = false;
            size_t used = 0;
            kxx::leadingReal(w[0], &ok, &used);
            for (char c : w[0].substr(ok ? std::min(used, w[0].size()) : 0))
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) fileUnit.push_back(c);
        }
        const std::string callerUnit = unit ? unit : "";
        if (!fileUnit.empty() && fileUnit != callerUnit) {
            const int a = unitIndex(callerUnit), b = unitIndex(fileUnit);
            if (a < 0 || b < 0) return KX_SLDCRV_BAD_UNIT;
            factor = kFactor[a][b];
        }
    }
    // First pass: every line of no word, or of three words of which none or
    // all three are numbers, is a point.
    in.rewind();
    int n = 0;
    bool lastHadNumber = false;
    while (in.next(line)) {
        const auto w = kxx::splitWords(line);
        if (w.size() == 1 || w.size() == 2) return KX_SLDCRV_SHORT_LINE;
        int numbers = 0;
        for (size_t k = 0; k < 3 && k < w.size(); ++k) {
            if (unreadable(w[k], factor)) return KX_SLDCRV_SHORT_LINE;
            numbers += isNumber(w[k]) ? 1 : 0;
        }
        if (numbers == 1 || numbers == 2) return KX_SLDCRV_SHORT_LINE;
        lastHadNumber = numbers == 3;
        if (n == INT32_MAX) return KX_SLDCRV_SHORT_LINE;
        ++n;
    }
    if (n == 0 && !lastHadNumber) return KX_SLDCRV_NO_POINTS;
    if (!points || kx_Redim(points, 0) != 0) return KX_SLDCRV_NO_POINTS;
    points->kind = kx_ARRAY_DOUBLE;
    if (kx_Redim(points, 2, 1, n, 1, 3) != 0) return KX_SLDCRV_NO_POINTS;
    auto *out = static_cast<double *>(points->data);
    in.rewind();
    double v[3] = {0, 0, 0};
    for (int i = 0; i < n && in.next(line); ++i) {
        const auto w = kxx::splitWords(line);
        if (w.size() >= 3 && isNumber(w[0]) && isNumber(w[1]) && isNumber(w[2]))
            for (int k = 0; k < 3; ++k)
                v[k] = kxx::leadingReal(w[size_t(k)]) * factor;
        // A line without numbers keeps the values of the line before.
        std::memcpy(out + size_t(i) * 3, v, sizeof v);
    }
    if (count) *count = n;
    return 0;
}
