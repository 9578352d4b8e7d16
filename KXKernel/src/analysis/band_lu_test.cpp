// A developer test of the band LU solver: reads a linear system from a text
// file and writes every stage (bandwidths, decomposition, L times U, the
// solutions) to another through the report writer.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/model.h"
#include "kxkernel/solvers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "analysis/report_writer.h"

namespace {

// One white-space separated number in the C locale ("%lf").
bool readReal(FILE *in, double *v) {
    char buf[128];
    // The leading blank in the format skips line ends too, so the layout of the numbers in the
    // input does not matter. The width of 127 leaves one byte of buf for the terminator.
    if (std::fscanf(in, " %127s", buf) != 1) return false;
    const char *e = buf;
    while (*e) ++e;
    // from_chars accepts a minus sign but no plus sign, so "+2.5" is parsed from the "2".
    const char *b = buf + (buf[0] == '+' ? 1 : 0);
    // When no number can be parsed, *v keeps the value the caller gave it.
    return std::from_chars(b, e, *v).ec == std::errc();
}

void putRows(kxi::ReportWriter &w, const s_Array *A, int n, int m) {
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) w.fixed(kx::A2(A, i, j), 3, 7);
        w.endLine();
    }
}

} // namespace

extern "C" {

int kx_TestBandLU(FILE *in, FILE *out) {
    int n = 0, m = 0;
    // Sizes out of range end the test before the writer exists, so nothing is written. m may be 0,
    // which tests the decomposition alone.
    if (!in || !out || std::fscanf(in, "%d %d", &n, &m) != 2 || n < 1 || m < 0 || n > 4096 || m > 4096) return 0;
    kxi::ReportWriter w(out);
    w.text("n = ").integer(n).text("  m = ").integer(m).endLine();
    kx::ScopedArray A(kx_ARRAY_REAL), B(kx_ARRAY_REAL), L(kx_ARRAY_REAL), U(kx_ARRAY_REAL), LU(kx_ARRAY_REAL);
    // With m = 0, B still gets one column so that its range 1..1 is valid; the loops up to m never
    // touch it.
    if (kx_Redim(&A, 2, 1, n, 1, n) != 0 || kx_Redim(&B, 2, 1, n, 1, std::max(m, 1)) != 0) return 0;
    kx_ZeroArray(&A);
    kx_ZeroArray(&B);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            double v = 0.0;
            readReal(in, &v);
            kx::A2(&A, i, j) = v;
            w.fixed(v, 3, 7);
        }
        w.text("  ");
        for (int j = 1; j <= m; ++j) {
            double v = 0.0;
            readReal(in, &v);
            kx::A2(&B, i, j) = v;
            w.fixed(v, 3, 7);
        }
        w.endLine();
    }
    int p = 0, q = 0;
    // The bandwidths have to be taken from the matrix as read, because the decomposition below
    // overwrites A.
    kx_MatrixBandwidths(A.get(), 1e-6, &p, &q);
    w.text("bandwidths  p=").integer(p).text("  q=").integer(q).endLine();
    const int rc = kx_BandLUDecomp(p, q, &A);
    w.text("decomp:").endLine();
    putRows(w, A.get(), n, n);
    if (kx_Redim(&L, 2, 1, n, 1, n) != 0 || kx_Redim(&U, 2, 1, n, 1, n) != 0) return rc;
    kx_ZeroArray(&L);
    kx_ZeroArray(&U);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            // A holds both factors in one square. For n = 2, A(2,1) goes to L, while A(1,1),
            // A(1,2) and A(2,2) go to U; the unit diagonal of L is not stored in A and is set
            // separately.
            if (j < i) kx::A2(&L, i, j) = kx::A2(&A, i, j);
            else kx::A2(&U, i, j) = kx::A2(&A, i, j);
            if (i == j) kx::A2(&L, i, j) = 1.0;
        }
    // The product can be compared by eye with the matrix echoed at the top of the report.
    kx_MultiplyArrays(L.get(), U.get(), &LU);
    w.text("LU:").endLine();
    putRows(w, LU.get(), n, n);
    // The solver takes the factors, not the original matrix, with the same p and q as the
    // decomposition, and replaces the right-hand sides in B by the solutions.
    if (m > 0) kx_BandLUSolve(p, q, A.get(), &B);
    w.text("solution: ").endLine();
    putRows(w, B.get(), n, m);
    w.flush();
    return rc;
}

} // extern "C"
