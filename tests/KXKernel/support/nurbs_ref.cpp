// Helpers of the NURBS suites; see nurbs_ref.h.
#include "support/nurbs_ref.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace nurbs_test {

// Builds kernel arrays and NURBS records from plain vectors, evaluates them at single parameters,
// and obtains independent reference values from scipy. Evaluation wraps each parameter in a
// one-element array and unpacks the kernel's result array. Reference values travel as text: the
// input goes to a temporary file, a Python child process reads it, and its printed rows are parsed
// back. Failures come back as false or as an empty result, so a caller must check before using the
// values.
void fill1(s_Array *a, const std::vector<double> &v, int lo) {
    kx_Redim(a, 1, lo, lo + int(v.size()) - 1);
    for (size_t i = 0; i < v.size(); ++i) kx::A1(a, lo + int(i)) = v[i];
}

void makeCurve(NURBCurve *c, int k, const std::vector<double> &knots,
               const std::vector<std::vector<double>> &pts, const std::vector<double> &weights) {
    kx_InitializeNURBCurve(c);
    // The dimension is taken from the first point, so there must be at least one, and the other
    // rows must be no shorter.
    const int n = int(pts.size()), dim = int(pts[0].size());
    c->order = k;
    c->nv = n;
    c->dim = dim;
    fill1(&c->knots, knots);
    kx_Redim(&c->ctrlPts, 2, 1, n, 1, dim);
    for (int i = 1; i <= n; ++i)
        for (int e = 1; e <= dim; ++e) kx::A2(&c->ctrlPts, i, e) = pts[size_t(i - 1)][size_t(e - 1)];
    // Without weights each point gets 1.0 and the curve is flagged as uniformly weighted; weights
    // that are passed in clear the flag even when they are all equal.
    fill1(&c->weights, weights.empty() ? std::vector<double>(size_t(n), 1.0) : weights);
    c->unif_wts = weights.empty();
    c->unif_knots = kx_AreKnotsUniform(k, n, 1, 1e-12, &c->knots);
}

bool evalCurve(const NURBCurve *c, double t, double *pt, double *d1) {
    Arr par, res;
    fill1(&par, {t});
    // The axes are parameter, derivative order 0..1 and coordinate. The slot for order 1 exists
    // even when only the point is asked for.
    kx_Redim(&res, 3, 1, 1, 0, 1, 1, c->dim);
    double fail = 0;
    if (kx_NURBCurveEval(c, par.get(), d1 ? 1 : 0, &res, &fail) != 0) return false;
    for (int e = 1; e <= c->dim; ++e) {
        pt[e - 1] = kx::A3(&res, 1, 0, e);
        if (d1) d1[e - 1] = kx::A3(&res, 1, 1, e);
    }
    return true;
}

bool evalSurf(const NURBSurface *s, double u, double v, double *pt) {
    Arr us, vs, res;
    fill1(&us, {u});
    fill1(&vs, {v});
    kx_Redim(&res, 3, 1, 1, 1, 1, 1, 3);
    if (kx_NURBSurfEval(s, us.get(), vs.get(), 0, &res, nullptr, nullptr) != 0) return false;
    for (int e = 1; e <= 3; ++e) pt[e - 1] = kx::A3(&res, 1, 1, e);
    return true;
}

namespace {

std::string runPython(const std::string &script, const std::string &input) {
    char path[] = "/tmp/nurbs_ref_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    // A short write counts as a failure, so Python never runs on truncated input.
    const bool wrote = write(fd, input.data(), input.size()) == ssize_t(input.size());
    close(fd);
    std::string out;
    if (wrote) {
        // The shell receives the script in single quotes, so the script itself must not contain
        // one. The data goes by file name, which the script reads as sys.argv[1].
        const std::string cmd = "/usr/bin/python3 -c '" + script + "' " + path + " 2>/dev/null";
        if (FILE *p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t got;
            while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
            // Output of a failed run is dropped, so partial results look the same as no results:
            // an empty string.
            if (pclose(p) != 0) out.clear();
        }
    }
    std::remove(path);
    return out;
}

void put(std::string &s, double v) {
    char buf[64];
    // to_chars writes the shortest text that reads back as the same double, and ignores the
    // locale, so Python gets the exact value.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
    s += ' ';
}

} // namespace

bool haveScipy() {
    // The static runs Python once per process; later calls reuse the answer.
    static const bool ok = runPython("import scipy.interpolate; print(1)", "") == "1\n";
    return ok;
}

std::optional<std::vector<std::vector<double>>>
scipyBSpline(const std::vector<double> &t, const std::vector<std::vector<double>> &c, int degree,
             const std::vector<double> &x, int nu) {
    // Input: degree nu, knots, control rows, parameters, one list a line.
    std::string in;
    // The integers pass through the same real formatting, which is why the script reads them with
    // int(float(s)).
    put(in, degree);
    put(in, nu);
    in += '\n';
    for (double v : t) put(in, v);
    in += '\n';
    for (const auto &row : c) {
        // Each row ends with a semicolon, so splitting leaves an empty last piece, which the
        // script skips.
        for (double v : row) put(in, v);
        in += ';';
    }
    in += '\n';
    for (double v : x) put(in, v);
    in += '\n';
    const std::string script =
        "import sys, numpy as np\n"
        "from scipy.interpolate import BSpline\n"
        "L = open(sys.argv[1]).read().split(\"\\n\")\n"
        "k, nu = [int(float(s)) for s in L[0].split()]\n"
        "t = np.array([float(s) for s in L[1].split()])\n"
        "c = np.array([[float(s) for s in r.split()] for r in L[2].split(\";\") if r.strip()])\n"
        "x = np.array([float(s) for s in L[3].split()])\n"
        "y = BSpline(t, c, k, extrapolate=True)(x, nu)\n"
        "for r in y: print(\" \".join(repr(float(v)) for v in r))\n";
    const std::string out = runPython(script, in);
    // An empty parameter list also ends here, since it prints no rows.
    if (out.empty()) return std::nullopt;
    std::vector<std::vector<double>> rows;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t e = out.find('\n', pos);
        if (e == std::string::npos) e = out.size();
        std::vector<double> row;
        const char *p = out.data() + pos, *end = out.data() + e;
        // from_chars does not skip blanks, so they are stepped over before each number.
        while (p < end) {
            while (p < end && *p == ' ') ++p;
            if (p >= end) break;
            double v;
            auto r = std::from_chars(p, end, v);
            if (r.ec != std::errc()) return std::nullopt;
            row.push_back(v);
            p = r.ptr;
        }
        if (!row.empty()) rows.push_back(row);
        pos = e + 1;
    }
    // There must be one row per parameter, so that rows[i] belongs to x[i].
    if (rows.size() != x.size()) return std::nullopt;
    return rows;
}

} // namespace nurbs_test
