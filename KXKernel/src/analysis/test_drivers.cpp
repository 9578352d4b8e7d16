// Developer test drivers: curve derivatives against finite differences, and
// the linear-programming simplex run on a problem read from a file.
#include "kxkernel/analysis.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/object.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/report_writer.h"
#include "base/regular_file.h"
#include "base/replacing_file.h"

namespace {

// One line of an open stream without its line end; false at the end.
bool readLine(FILE *in, std::string &line) {
    // An empty line and the end of the stream both leave the string empty, so only the result
    // tells them apart. A last line without a newline still returns true, and the call after it
    // returns false.
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    // Dropping the carriage return makes a blank CRLF line truly empty, which the search for the
    // end of the description in kx_TestLinProgSimplex depends on.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// The numbers of a line, read in the C locale whatever the process's
// locale ("1.5" is one and a half under a comma-decimal locale too).
std::vector<double> numbers(const std::string &line) {
    std::vector<double> out;
    const char *p = line.c_str(), *end = p + line.size();
    for (;;) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        // from_chars accepts a minus sign but no leading plus, so a plus is stepped over first.
        const char *q = p < end && *p == '+' ? p + 1 : p;
        double v = 0.0;
        const auto r = std::from_chars(q, end, v);
        // Reading ends at the first text that is not a number or does not fit a double: "3 4 x 5"
        // gives 3 and 4.
        if (r.ec != std::errc()) break;
        out.push_back(v);
        p = r.ptr;
    }
    return out;
}

} // namespace

extern "C" {

// Tabulates points and derivatives at even parameter steps beside central differences of the
// points. Returns 0 when the table is written or the curve is null, the object's class when it is
// not a curve, and -1 without a file or when evaluation or writing fails.
int kx_TestCurveDerivs(kx_OBJ curve, int n, int order, int reversed, double t0, double t1, FILE *file) {
    if (!curve) return 0;
    const int cls = kx_GetObjectClass(curve);
    if (cls != KX_CLASS_CURVE) return cls;
    if (!file) return -1;
    if (n <= 0) {
        int count = 0;
        kx_CurvDivn(curve, 0, &count);
        n = count > 0 ? count : 10;
    }
    order = order == 2 ? 2 : 1;
    // The second-order test covers the whole curve whatever range the caller passed.
    if (order == 2) t0 = 0.0, t1 = 1.0;
    // For the range 0 to 1 with n = 10, h is 0.1 and the rows run from -1 to 11, so t goes from
    // -0.1 to 1.1. The extra rows give both curve ends a neighbour on each side.
    const double h = (t1 - t0) / n;
    // Over the whole curve the rows run one step past each end.
    const int lo = (t0 == 0.0 && t1 == 1.0) ? -1 : 0, hi = n - lo;
    s_Array params, out;
    kx_InitializeArray(&params, kx_ARRAY_REAL);
    kx_InitializeArray(&out, kx_ARRAY_REAL);
    kx_Redim(&params, 1, lo, hi);
    // Indexed by step, derivative (0 is the point itself) and coordinate 1 to 3.
    kx_Redim(&out, 3, lo, hi, 0, order, 1, 3);
    for (int i = lo; i <= hi; ++i) kx_SetArray(&params, i, t0 + i * h);
    const int ok = kx_Curve(curve, &params, reversed ? 1 : 0, order, &out);
    // The error of a central difference shrinks with the square of the step, hence the division by
    // n squared: size 100 and n = 10 allow 2.0.
    const double tol = 2.0 * kx_GetObjectSize(curve) / (double(n) * n);
    char name[128];
    kx_GetObjectFullName(curve, name);
    kxi::ReportWriter w(file);
    w.text("Testing ").text(order == 1 ? "1st" : "2nd").text(" derivative of ").text(name).text(" ");
    w.text(reversed ? "(reversed)" : "(forward)").endLine();
    const char mark = order == 1 ? '\'' : '"';
    const std::string m(1, mark);
    w.text("  i   t     X       Y       Z        X" + m + "    (num)      Y" + m + "    (num)      Z" + m +
           "    (num)")
        .endLine();
    auto at = [&](int i, int d, int k) {
        double v = 0.0;
        kx_GetArray(&out, i, d, k, &v);
        return v;
    };
    for (int i = lo; ok && i <= hi; ++i) {
        w.integer(i, 2).text(" ").fixed(t0 + i * h, 3, 6);
        for (int k = 1; k <= 3; ++k) w.text(" ").fixed(at(i, 0, k), 3, 7);
        for (int k = 1; k <= 3; ++k) {
            const double a = at(i, order, k);
            // The first and last rows lack a neighbour on one side, so their numeric column stays
            // 0 and a star there only compares the derivative with 0.
            double num = 0.0;
            if (i > lo && i < hi)
                num = order == 1 ? (at(i + 1, 0, k) - at(i - 1, 0, k)) / (2 * h)
                                 : (at(i - 1, 0, k) + at(i + 1, 0, k) - 2 * at(i, 0, k)) / (h * h);
            w.fixed(a, 2, 7).text(" ").fixed(num, 2, 7).text(" ").text(std::fabs(a - num) > tol ? "*" : " ");
        }
        w.endLine();
    }
    kx_Redim(&params, 0);
    kx_Redim(&out, 0);
    // The flush comes first in the test, so the headings are written even when evaluation failed.
    return w.flush() && ok ? 0 : -1;
}

// After the description and its empty line come a line with n, m, m1, m2 and m3, then m + 1 rows
// of up to n + 1 numbers. Returns -2 for a file that cannot be opened or written, -3 for bad
// input, a nonzero solver result, or else the case number.
int kx_TestLinProgSimplex(const char *inPath, const char *outPath) {
    FILE *in = inPath ? kxb::openRegularFile(inPath) : nullptr;
    if (!in) return -2;
    std::vector<std::string> lines;
    std::string line;
    while (readLine(in, line)) lines.push_back(line);
    std::fclose(in);
    // Lines up to the first empty one are a description.
    size_t k = 0;
    while (k < lines.size() && !lines[k].empty()) ++k;
    // Without an empty line k ends past the last line, sizes stays empty and the result is -3.
    ++k;
    const std::vector<double> sizes = k < lines.size() ? numbers(lines[k]) : std::vector<double>{};
    if (sizes.size() < 5) return -3;
    const int n = int(sizes[0]), m = int(sizes[1]), m1 = int(sizes[2]), m2 = int(sizes[3]), m3 = int(sizes[4]);
    // Testing m < 0 first keeps a negative count from wrapping in the size_t sum. With k = 3 and m
    // = 4 the file needs at least 9 lines.
    if (n < 1 || m < 0 || n > 1000 || m > 1000 || k + 1 + size_t(m) + 1 > lines.size()) return -3;
    s_Array tab, nonbasic, basic, sol;
    kx_InitializeArray(&tab, kx_ARRAY_REAL);
    kx_InitializeArray(&nonbasic, kx_ARRAY_INT);
    kx_InitializeArray(&basic, kx_ARRAY_INT);
    kx_InitializeArray(&sol, kx_ARRAY_DOUBLE);
    // Row m + 2 has no line in the file and starts at zero, as do the missing entries of a short
    // row.
    kx_Redim(&tab, 2, 1, m + 2, 1, n + 1);
    kx_ZeroArray(&tab);
    for (int i = 1; i <= m + 1; ++i) {
        const std::vector<double> row = numbers(lines[k + size_t(i)]);
        for (int j = 1; j <= n + 1 && size_t(j) <= row.size(); ++j) kx_SetArray(&tab, i, j, row[size_t(j - 1)]);
    }
    kxb::ReplacingFile outFile(outPath ? outPath : "");
    FILE *out = outFile.open();
    if (!out) {
        kx_Redim(&tab, 0);
        return -2;
    }
    kxi::ReportWriter w(out);
    for (const std::string &l : lines) w.text(l).endLine();
    w.endLine().text(std::string(41, '=')).endLine();
    // The solver gets the same stream directly, so text the writer still holds must go out before
    // it runs.
    w.flush();
    int lpCase = 0;
    double zopt = 0.0;
    // A failing result is kept until the end, so the report is still printed and committed.
    const int rc = kx_LinProgSimplex(&tab, m1, m2, m3, &lpCase, &nonbasic, &basic, &sol, &zopt, out);
    w.text(std::string(41, '=')).endLine();
    w.text("icase = ").integer(lpCase).endLine();
    // An array the solver left undimensioned or too short reads as 0 here.
    auto intAt = [](const s_Array &a, int i) {
        int32_t v = 0;
        if (kx_NDims(&a) == 1 && i >= kx_LBound(&a, 1) && i <= kx_UBound(&a, 1)) kx_GetArray(&a, i, &v);
        return int(v);
    };
    w.text("izrov:").endLine();
    for (int j = 1; j <= n; ++j) w.integer(j, 2).text(" ").integer(intAt(nonbasic, j)).endLine();
    w.text("iposv:").endLine();
    for (int i = 1; i <= m; ++i) w.integer(i, 2).text(" ").integer(intAt(basic, i)).endLine();
    w.endLine();
    for (int i = 1; i <= m + 2; ++i) {
        w.integer(i, 2).text("  ");
        for (int j = 1; j <= n + 1; ++j) {
            double v = 0.0;
            kx_GetArray(&tab, i, j, &v);
            w.fixed(v, 4, 8).text(" ");
        }
        w.endLine();
    }
    w.text("x: ").endLine();
    for (int j = 1; j <= n; ++j) {
        double v = 0.0;
        if (kx_NDims(&sol) == 1 && j <= kx_UBound(&sol, 1)) kx_GetArray(&sol, j, &v);
        w.integer(j, 2).text(" ").fixed(v, 4, 8).endLine();
    }
    w.text("zopt = ").fixed(zopt, 4, 8).endLine();
    const bool ok = w.flush();
    // The output is committed only after a successful flush.
    const bool closed = ok && outFile.commit();
    kx_Redim(&tab, 0);
    kx_Redim(&nonbasic, 0);
    kx_Redim(&basic, 0);
    kx_Redim(&sol, 0);
    // A failed write outranks the solver's own result.
    if (!ok || !closed) return -2;
    return rc != 0 ? rc : lpCase;
}

} // extern "C"
