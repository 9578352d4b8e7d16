// Linear programming by the two-phase tableau simplex method.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kxkernel/minimise.h"
#include "math/linear_solvers_util.h"

using kx::A1;
using kx::A2;
using kxm::I1;

namespace {

// Maximises a linear objective over non-negative variables with a simplex tableau that is
// rewritten in place. When there are >= or = rows, a first phase drives their artificial variables
// to zero using an auxiliary objective in the last row; the second phase then improves the real
// objective in row 1. Each step of either phase picks a column, picks a row by ratio test, pivots,
// and swaps the two variables' labels. The basic and nonbasic index arrays must stay in step with
// the tableau, since the solution is read back through them.
const double kEps = 1e-6;

// Text written to the trace without the process locale.
bool put(FILE *f, const char *s) { return std::fputs(s, f) >= 0; }

void putInt(FILE *f, int v, int width) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    const int len = int(r.ptr - buf);
    for (int i = len; i < width; ++i) std::fputc(' ', f);
    std::fwrite(buf, 1, size_t(len), f);
}

// "%8.4f" in the C locale.
void putFixed(FILE *f, double v) {
    // The largest double in fixed notation needs 309 digits plus sign, point and four decimals, so
    // 400 characters suffice.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    int len = int(r.ptr - buf);
    if (r.ec != std::errc()) len = 0;
    for (int i = len; i < 8; ++i) std::fputc(' ', f);
    std::fwrite(buf, 1, size_t(len), f);
}

// A non-owning, 1-based view of the caller's array. Row 1 is the objective, rows 2 to m + 1 the
// constraints and row m + 2 the phase-one objective; column 1 holds constants and column k + 1 the
// coefficients of nonbasic variable k. The const accessor still returns a writable reference.
struct Tableau {
    s_Array *a;
    int m, n;
    double &operator()(int i, int k) const { return A2(a, i, k); }
};

void trace(FILE *f, const Tableau &T, int phase, const s_Array *basic, const s_Array *nonbasic) {
    if (!f) return;
    put(f, "\nir = ");
    putInt(f, phase, 0);
    put(f, "\niposv: ");
    for (int i = 1; i <= T.m; ++i) {
        putInt(f, I1(basic, i), 0);
        put(f, " ");
    }
    put(f, "\nizrov: ");
    for (int k = 1; k <= T.n; ++k) {
        putInt(f, I1(nonbasic, k), 0);
        put(f, " ");
    }
    put(f, "\n");
    for (int i = 1; i <= T.m + 2; ++i) {
        putInt(f, i, 2);
        put(f, " ");
        for (int k = 1; k <= T.n + 1; ++k) {
            putFixed(f, T(i, k));
            put(f, " ");
        }
        put(f, "\n");
    }
    put(f, "\n----------------------------------------------\n");
}

// Largest entry (or largest magnitude) of tableau row mm + 1 among the
// candidate columns; the first wins ties.
void pickColumn(const Tableau &T, int mm, const std::vector<int> &l1, int nl1, bool byMagnitude, int &kp,
                double &bmax) {
    // kp keeps its old value here; the zero bmax tells the caller that no column is left.
    if (nl1 <= 0) {
        bmax = 0.0;
        return;
    }
    kp = l1[1];
    bmax = T(mm + 1, kp + 1);
    for (int k = 2; k <= nl1; ++k) {
        const double v = T(mm + 1, l1[size_t(k)] + 1);
        const double test = byMagnitude ? std::fabs(v) - std::fabs(bmax) : v - bmax;
        if (test > 0.0) {
            // The signed value is kept even when magnitudes are compared: entries 2 and -5 give
            // bmax = -5.
            bmax = v;
            kp = l1[size_t(k)];
        }
    }
}

// Minimum-ratio row for column kp; 0 when no entry is negative enough.
int pickRow(const Tableau &T, int kp) {
    const int m = T.m, n = T.n;
    int i = 1;
    for (; i <= m; ++i)
        if (T(i + 1, kp + 1) < -kEps) break;
    if (i > m) return 0;
    // A row reads basic = constant + coefficient * entering, so constant 6 with coefficient -2
    // lets the entering variable grow to 3 before the basic one reaches zero.
    double q1 = -T(i + 1, 1) / T(i + 1, kp + 1);
    int ip = i;
    for (i = ip + 1; i <= m; ++i) {
        if (!(T(i + 1, kp + 1) < -kEps)) continue;
        const double q = -T(i + 1, 1) / T(i + 1, kp + 1);
        if (q < q1) {
            ip = i;
            q1 = q;
        } else if (q == q1) {
            // Equal ratios are decided by the first differing ratio along the other columns, the
            // smaller one winning, which guards against cycling in degenerate tableaux.
            double qp = 0.0, q0 = 0.0;
            for (int k = 1; k <= n; ++k) {
                qp = -T(ip + 1, k + 1) / T(ip + 1, kp + 1);
                q0 = -T(i + 1, k + 1) / T(i + 1, kp + 1);
                if (q0 != qp) break;
            }
            if (q0 < qp) ip = i;
        }
    }
    return ip;
}

// Exchange on row ip + 1 and column kp + 1 over tableau rows 1..i1 + 1.
void pivot(const Tableau &T, int i1, int ip, int kp) {
    // Solves the pivot row for the entering variable: y = 6 - 2x becomes x = 3 - 0.5y. The other
    // rows are updated first because they need the pivot row's old values.
    const double piv = 1.0 / T(ip + 1, kp + 1);
    for (int ii = 1; ii <= i1 + 1; ++ii) {
        if (ii - 1 == ip) continue;
        T(ii, kp + 1) *= piv;
        for (int kk = 1; kk <= T.n + 1; ++kk)
            if (kk - 1 != kp) T(ii, kk) -= T(ip + 1, kk) * T(ii, kp + 1);
    }
    for (int kk = 1; kk <= T.n + 1; ++kk)
        if (kk - 1 != kp) T(ip + 1, kk) *= -piv;
    T(ip + 1, kp + 1) = piv;
}

void swapVars(s_Array *basic, s_Array *nonbasic, int ip, int kp) {
    const int is = I1(nonbasic, kp);
    I1(nonbasic, kp) = I1(basic, ip);
    I1(basic, ip) = is;
}

} // namespace

extern "C" int kx_LinProgSimplex(s_Array *tableau, int m1, int m2, int m3, int *lpCase, s_Array *nonbasic,
                                 s_Array *basic, s_Array *solution, double *objective, FILE *traceFile) {
    const Tableau T{tableau, kx_UBound(tableau, 1) - 2, kx_UBound(tableau, 2) - 1};
    const int m = T.m, n = T.n;
    // Bad input gets a definite case, so that no caller acts on a stale one.
    *lpCase = kx_LP_INFEASIBLE;
    if (m1 + m2 + m3 != m || m < 0 || n < 1) return 1;
    if (!kxm::ensure1(nonbasic, n, kx_ARRAY_INT) || !kxm::ensure1(basic, std::max(m, 1), kx_ARRAY_INT)) return 1;
    // One spare element keeps the list 1-based. l1 holds the columns still allowed to enter, l3
    // flags the >= rows whose artificial variable has not yet left the basis.
    std::vector<int> l1(size_t(n) + 2), l3(size_t(m) + 1);
    int nl1 = n;
    for (int k = 1; k <= n; ++k) l1[size_t(k)] = I1(nonbasic, k) = k;
    for (int i = 1; i <= m; ++i) I1(basic, i) = n + i;
    // The ratio test relies on non-negative constants, so a negative right-hand side is refused
    // with its own return code.
    for (int i = 1; i <= m; ++i)
        if (T(i + 1, 1) < 0.0) return 2;
    for (int k = 1; k <= n + 1; ++k) T(m + 2, k) = 0.0;

    int kp = 0, ip = 0;
    double bmax = 0.0;
    if (m2 + m3 > 0) {
        for (int i = 1; i <= m2; ++i) l3[size_t(i)] = 1;
        // The auxiliary row is minus the sum of the >= and = rows, so its constant is minus the
        // total of the artificials: constants 4 and 3 give -7, and feasibility means raising it to
        // zero.
        for (int k = 1; k <= n + 1; ++k) {
            double q1 = 0.0;
            for (int i = m1 + 1; i <= m; ++i) q1 += T(i + 1, k);
            T(m + 2, k) = -q1;
        }
        for (;;) {
            pickColumn(T, m + 1, l1, nl1, false, kp, bmax);
            bool exchange = false;
            if (bmax <= kEps && T(m + 2, 1) < -kEps) {
                *lpCase = kx_LP_INFEASIBLE;
                return 0;
            }
            if (bmax <= kEps && T(m + 2, 1) <= kEps) {
                // Drive the artificial variables of equality rows out of the
                // basis where a usable column exists.
                for (ip = m1 + m2 + 1; ip <= m && !exchange; ++ip) {
                    if (I1(basic, ip) != ip + n) continue;
                    pickColumn(T, ip, l1, nl1, true, kp, bmax);
                    if (bmax > kEps) exchange = true;
                }
                if (exchange) {
                    --ip; // the loop advanced past the row found
                } else {
                    // A >= row's artificial and surplus variables share one index but have
                    // opposite signs, so a row still held by its artificial is negated to express
                    // the surplus.
                    for (int i = m1 + 1; i <= m1 + m2; ++i)
                        if (l3[size_t(i - m1)] == 1)
                            for (int k = 1; k <= n + 1; ++k) T(i + 1, k) = -T(i + 1, k);
                    break;
                }
            } else {
                ip = pickRow(T, kp);
                if (ip == 0) {
                    *lpCase = kx_LP_INFEASIBLE;
                    return 0;
                }
            }
            trace(traceFile, T, 1, basic, nonbasic);
            pivot(T, m + 1, ip, kp);
            // An equality's artificial that leaves the basis must not return, so its column is
            // removed from l1. This reads the leaving variable and therefore has to precede
            // swapVars.
            if (I1(basic, ip) >= n + m1 + m2 + 1) {
                int k = 1;
                for (; k <= nl1; ++k)
                    if (l1[size_t(k)] == kp) break;
                --nl1;
                for (int is = k; is <= nl1; ++is) l1[size_t(is)] = l1[size_t(is) + 1];
            } else {
                const int kh = I1(basic, ip) - m1 - n;
                // On the first departure of a >= row's artificial, its column is turned into the
                // surplus column: the artificial's own cost is taken out of the auxiliary row,
                // then the signs flip. Clearing the flag prevents a second conversion.
                if (kh >= 1 && kh <= m2 && l3[size_t(kh)]) {
                    l3[size_t(kh)] = 0;
                    T(m + 2, kp + 1) += 1.0;
                    for (int i = 1; i <= m + 2; ++i) T(i, kp + 1) = -T(i, kp + 1);
                }
            }
            swapVars(basic, nonbasic, ip, kp);
        }
    }
    for (;;) {
        pickColumn(T, 0, l1, nl1, false, kp, bmax);
        if (bmax <= 0.0) {
            *lpCase = kx_LP_OPTIMUM;
            break;
        }
        ip = pickRow(T, kp);
        if (ip == 0) {
            *lpCase = kx_LP_UNBOUNDED;
            return 0;
        }
        trace(traceFile, T, 0, basic, nonbasic);
        // Passing m leaves the auxiliary row untouched, whereas phase one passes m + 1 to update
        // it as well.
        pivot(T, m, ip, kp);
        swapVars(basic, nonbasic, ip, kp);
    }
    solution->kind = kx_ARRAY_DOUBLE;
    if (kx_Redim(solution, 1, 1, n) == 0) {
        for (int j = 1; j <= n; ++j) A1(solution, j) = 0.0;
        for (int i = 1; i <= m; ++i) {
            const int v = I1(basic, i);
            // Indices above n are slack or surplus variables and are skipped; original variables
            // outside the basis keep the zero set above.
            if (v >= 1 && v <= n) A1(solution, v) = T(i + 1, 1);
        }
    }
    if (objective) *objective = T(1, 1);
    return 0;
}
