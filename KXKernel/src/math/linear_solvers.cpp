// Dense, banded and tridiagonal linear solvers, LU decomposition with
// determinants and the singular value decomposition.
#include "kxkernel/error_codes.h"
#include "kxkernel/solvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/linear_solvers_util.h"
#include "math/small_vectors.h"

using kx::A1;
using kx::A2;
using kxm::I1;

namespace {

using kxm::withSign;

// sqrt(a^2 + b^2) without destructive underflow or overflow.
double pythag(double a, double b) {
    // The larger magnitude is factored out, so just a ratio of at most 1 is squared: 3e200 and
    // 4e200 give 4e200 * 1.25 = 5e200, where the plain squares would overflow.
    const double aa = std::fabs(a), ab = std::fabs(b);
    if (aa > ab) {
        const double r = ab / aa;
        return aa * std::sqrt(1.0 + r * r);
    }
    // Reached with ab at zero only when both are zero, where the ratio below would be 0 / 0.
    if (ab == 0.0) return 0.0;
    const double r = aa / ab;
    return ab * std::sqrt(1.0 + r * r);
}

// Copies rows 1..r and columns 1..c of src into a fresh r x c array.
bool copyBlock(const s_Array *src, int r, int c, s_Array *dst) {
    dst->kind = kx_ARRAY_DOUBLE;
    if (kx_Redim(dst, 2, 1, r, 1, c) != 0) return false;
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= c; ++j) A2(dst, i, j) = A2(src, i, j);
    return true;
}

} // namespace

extern "C" {

// Gaussian elimination with row exchanges on an n by n + m array: the coefficients come first,
// then m right-hand sides, which are replaced by the solutions. Returns 0 when solved and 1 for a
// singular matrix. The rows 2 1 | 5 and 4 -1 | 1 are exchanged, reduce to 1 -0.25 | 0.25 and 1 |
// 3, and give the solution 1, 3.
int kx_GAUSS1(int n, int m, s_Array *A) {
    const int nc = n + m;
    for (int i = 1; i <= n; ++i) {
        int r = i;
        double big = std::fabs(A2(A, i, i));
        for (int k = i + 1; k <= n; ++k) {
            const double v = std::fabs(A2(A, k, i));
            if (v > big) {
                big = v;
                r = k;
            }
        }
        // Only a column that is exactly zero from the diagonal down counts as singular. The array
        // is partly reduced by then and no longer holds the system.
        if (big == 0.0) return 1;
        if (r != i)
            for (int j = i; j <= nc; ++j) std::swap(A2(A, r, j), A2(A, i, j));
        // The pivot is copied first because the loop divides the diagonal entry itself.
        const double piv = A2(A, i, i);
        for (int j = i; j <= nc; ++j) A2(A, i, j) /= piv;
        for (int k = i + 1; k <= n; ++k) {
            const double f = A2(A, k, i);
            if (f == 0.0) continue;
            // Column i is left out: the old values below the pivot are not read again.
            for (int j = i + 1; j <= nc; ++j) A2(A, k, j) -= f * A2(A, i, j);
        }
    }
    // Row n is already final after its division by the pivot, so back substitution starts at n -
    // 1. Pivots are 1 by now and need no division.
    for (int c = n + 1; c <= nc; ++c)
        for (int r = n - 1; r >= 1; --r) {
            double s = A2(A, r, c);
            for (int k = r + 1; k <= n; ++k) s -= A2(A, r, k) * A2(A, k, c);
            A2(A, r, c) = s;
        }
    return 0;
}

// Solves the system with rows M[0] M[1] and M[2] M[3] by Cramer's rule for the first unknown.
// Returns 1 when solved and 0 otherwise, the reverse of kx_GAUSS1, and leaves x alone on 0.
int kx_Gauss2(const double *M, const double *b, double *x) {
    const double t = kx_TINY;
    const double a = M[0], bb = M[1], c = M[2], d = M[3];
    const double s = std::fabs(a) + std::fabs(bb) + std::fabs(c) + std::fabs(d);
    if (!(s > t)) return 0;
    const double D = a * d - c * bb;
    // The determinant is compared with a bound that grows with the size of the entries.
    if (std::fabs(D) < t * s) return 0;
    const double X = (b[0] * d - b[1] * bb) / D;
    // The second unknown comes from the row with the larger coefficient on it. The two cannot both
    // be zero here, as the determinant would be zero too.
    const double Y = std::fabs(bb) > std::fabs(d) ? (b[0] - X * a) / bb : (b[1] - X * c) / d;
    x[0] = X;
    x[1] = Y;
    return 1;
}

// Each row holds its entries below, on and above the diagonal in columns 1 to 3 and the right-hand
// sides from column 4 on, which receive the solutions. The first row's column 1 and the last row's
// column 3 lie outside the matrix and are not read. Rows are not exchanged, so a zero pivot ends
// the work with 1 even where the matrix could be solved.
int kx_Tridiagonal(int n, int m, s_Array *A) {
    for (int i = 2; i <= n; ++i) {
        const double bp = A2(A, i - 1, 2);
        if (bp == 0.0) return 1;
        const double f = A2(A, i, 1) / bp;
        A2(A, i, 2) -= f * A2(A, i - 1, 3);
        // Column 1 is not cleared, since the back substitution uses columns 2 and 3 only.
        for (int c = 4; c <= 3 + m; ++c) A2(A, i, c) -= f * A2(A, i - 1, c);
    }
    if (n < 1) return 0;
    if (A2(A, n, 2) == 0.0) return 1;
    for (int c = 4; c <= 3 + m; ++c) A2(A, n, c) /= A2(A, n, 2);
    for (int i = n - 1; i >= 1; --i) {
        const double b = A2(A, i, 2);
        if (b == 0.0) return 1;
        for (int c = 4; c <= 3 + m; ++c) A2(A, i, c) = (A2(A, i, c) - A2(A, i, 3) * A2(A, i + 1, c)) / b;
    }
    return 0;
}

// Finds how far entries above tol in magnitude reach below and above the diagonal of a square
// matrix. These widths are the p and q that the band routines take.
void kx_MatrixBandwidths(const s_Array *A, double tol, int *lower, int *upper) {
    const int n = kx_UBound(A, 1);
    int lo = 0, up = 0;
    for (int i = 1; i <= n; ++i) {
        // The search runs inward from the far end and stops at the band known so far, so a width
        // can only grow. A lone entry in row 1, column 3 gives an upper width of 2.
        if (i + up < n)
            for (int j = n; j > i + up; --j)
                if (std::fabs(A2(A, i, j)) > tol) {
                    up = j - i;
                    break;
                }
        // The same search down column i finds the lower width.
        if (i + lo < n)
            for (int r = n; r > i + lo; --r)
                if (std::fabs(A2(A, r, i)) > tol) {
                    lo = r - i;
                    break;
                }
    }
    *lower = lo;
    *upper = up;
}

// Factors a matrix with p diagonals below and q above the main one in place: multipliers go below
// the diagonal, the upper factor on and above it. Rows are not exchanged, which keeps the factors
// inside the band. Returns 0 at a pivot smaller than kx_TINY, with the array partly factored.
int kx_BandLUDecomp(int p, int q, s_Array *A) {
    const int n = kx_UBound(A, 1);
    for (int k = 1; k <= n - 1; ++k) {
        const double piv = A2(A, k, k);
        if (std::fabs(piv) < kx_TINY) return 0;
        // Entries further out than p rows or q columns are zero, so the update stops there; near
        // the end the matrix itself is the limit.
        const int ie = std::min(k + p, n), je = std::min(k + q, n);
        for (int i = k + 1; i <= ie; ++i) A2(A, i, k) /= piv;
        for (int j = k + 1; j <= je; ++j) {
            const double akj = A2(A, k, j);
            for (int i = k + 1; i <= ie; ++i) A2(A, i, j) -= A2(A, i, k) * akj;
        }
    }
    return 1;
}

// Solves for every column of B in place, using the factors left by kx_BandLUDecomp with the same p
// and q. The first pass needs no division because the lower factor has ones on its diagonal.
void kx_BandLUSolve(int p, int q, const s_Array *A, s_Array *B) {
    const int n = kx_UBound(A, 1);
    const int k = kx_UBound(B, 2);
    for (int c = 1; c <= k; ++c) {
        for (int i = 1; i <= n; ++i) {
            // Only an exact zero is skipped (the same sums): a right-hand
            // value of 1e-12 is a coordinate in metres like any other.
            const double bi = A2(B, i, c);
            if (bi == 0.0) continue;
            const int re = std::min(i + p, n);
            for (int r = i + 1; r <= re; ++r) A2(B, r, c) -= A2(A, r, i) * bi;
        }
        // The second pass goes upward by columns: once unknown i is known, its share is taken out
        // of the at most q rows above it.
        for (int i = n; i >= 1; --i) {
            if (A2(B, i, c) == 0.0) continue;
            const double bi = A2(B, i, c) / A2(A, i, i);
            A2(B, i, c) = bi;
            for (int r = std::max(i - q, 1); r <= i - 1; ++r) A2(B, r, c) -= A2(A, r, i) * bi;
        }
    }
}

// LU decomposition in place with scaled row exchanges, column by column. perm and d record the
// exchanges: d starts at 1 and changes sign with each. Returns 1 for a zero row, a failed
// allocation of perm or a pivot that came out exactly zero; in the last case the factors are still
// completed.
int kx_LUDecomp(int n, s_Array *A, s_Array *perm, double *d) {
    const double tinyPivot = 1e-8;
    std::vector<double> vv(size_t(n) + 1);
    *d = 1.0;
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(A2(A, i, j)));
        if (big == 0.0) return 1;
        // Pivots are judged relative to the largest entry of their row. Of the rows 10 1000 and 1
        // 1 the second is chosen first, because 1 / 1 beats 10 / 1000.
        vv[i] = 1.0 / big;
    }
    if (!kxm::ensure1(perm, n, kx_ARRAY_INT)) return 1;
    int rc = 0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double s = A2(A, i, j);
            for (int k = 1; k < i; ++k) s -= A2(A, i, k) * A2(A, k, j);
            A2(A, i, j) = s;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double s = A2(A, i, j);
            for (int k = 1; k < j; ++k) s -= A2(A, i, k) * A2(A, k, j);
            A2(A, i, j) = s;
            const double dum = vv[i] * std::fabs(s);
            // On a tie the later row wins.
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            // The whole row moves, including the multipliers stored in earlier columns, so that
            // they stay with the equation they belong to.
            for (int k = 1; k <= n; ++k) std::swap(A2(A, imax, k), A2(A, j, k));
            *d = -*d;
            std::swap(vv[imax], vv[j]);
        }
        // This is the row exchanged at step j, not a finished permutation, so the exchanges have
        // to be replayed in order.
        I1(perm, j) = imax;
        if (j < n) {
            if (A2(A, j, j) == 0.0) {
                A2(A, j, j) = tinyPivot;
                rc = 1;
            }
            const double r = 1.0 / A2(A, j, j);
            for (int i = j + 1; i <= n; ++i) A2(A, i, j) *= r;
        }
    }
    // The last column has no multipliers to divide, so its pivot is checked apart from the loop.
    if (n >= 1 && A2(A, n, n) == 0.0) {
        A2(A, n, n) = tinyPivot;
        rc = 1;
    }
    return rc;
}

// Solves for one right-hand side in place, with the factors and perm of kx_LUDecomp. Neither is
// changed, so one decomposition serves many right-hand sides.
void kx_LUBacksub(int n, const s_Array *A, const s_Array *perm, s_Array *b) {
    // Zero until the first non-zero value turns up, then its index. Sums over the zeros before it
    // are skipped: for 0, 0, 5 no products are formed in the forward pass.
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        // Replays the row exchanges one at a time, interleaved with the forward substitution.
        const int ip = I1(perm, i);
        double s = A1(b, ip);
        A1(b, ip) = A1(b, i);
        if (ii) {
            for (int j = ii; j <= i - 1; ++j) s -= A2(A, i, j) * A1(b, j);
        } else if (s != 0.0) {
            ii = i;
        }
        A1(b, i) = s;
    }
    for (int i = n; i >= 1; --i) {
        double s = A1(b, i);
        for (int j = i + 1; j <= n; ++j) s -= A2(A, i, j) * A1(b, j);
        A1(b, i) = s / A2(A, i, i);
    }
}

double kx_Determinant(const s_Array *A) {
    const int n = kx_UBound(A, 1);
    kx::ScopedArray c, perm(kx_ARRAY_INT);
    if (n < 1 || !copyBlock(A, n, n, c.get())) return 0.0;
    double d = 1.0;
    // The result is used whatever the decomposition reports: a zero row
    // leaves the copy untouched with a zero on its diagonal.
    kx_LUDecomp(n, c.get(), perm.get(), &d);
    // The product of the pivots, started from the sign of the row exchanges, is the determinant.
    for (int i = 1; i <= n; ++i) d *= A2(c.get(), i, i);
    return d;
}

// Adds logarithms of the pivots, so it copes with determinants beyond the range of a double: 200
// pivots of 100 give 400, where the product would overflow. A returned 0 also belongs to a
// determinant of magnitude 1, so a caller must read sign, which is 0 for an empty matrix or a
// failed decomposition.
double kx_Log10Determinant(const s_Array *A, double *sign) {
    const int n = kx_UBound(A, 1);
    kx::ScopedArray c, perm(kx_ARRAY_INT);
    double d = 1.0;
    if (n < 1 || !copyBlock(A, n, n, c.get()) || kx_LUDecomp(n, c.get(), perm.get(), &d) != 0) {
        if (sign) *sign = 0.0;
        return 0.0;
    }
    double sg = d < 0.0 ? -1.0 : 1.0;
    double s = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double v = A2(c.get(), i, i);
        if (v < 0.0) sg = -sg;
        s += std::log10(std::fabs(v));
    }
    if (sign) *sign = sg;
    return s;
}

// Singular value decomposition a = U W V^T. U replaces a, wArr gets the diagonal of W in no
// particular order, and vArr gets V itself, not its transpose. The matrix is first reduced to a
// diagonal w and a superdiagonal rv1, then the reflections are gathered into V and U, and last the
// superdiagonal is rotated away. An empty matrix or a failed allocation returns before a is
// touched.
void kx_SVDecomp(s_Array *a, s_Array *wArr, s_Array *vArr) {
    const int m = kx_UBound(a, 1), n = kx_UBound(a, 2);
    if (m < 1 || n < 1) return;
    if (!kxm::ensure1(wArr, n) || !kxm::ensure2(vArr, n, n)) return;
    std::vector<double> rv1(size_t(n) + 1, 0.0);
    auto A = [a](int i, int j) -> double & { return A2(a, i, j); };
    auto w = [wArr](int i) -> double & { return A1(wArr, i); };
    auto v = [vArr](int i, int j) -> double & { return A2(vArr, i, j); };
    int l = 1, nm = 0;
    double g = 0.0, scale = 0.0, anorm = 0.0, s, f, h, c, x, y, z;

    // Householder reduction to bidiagonal form.
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // Stores the superdiagonal entry left by the previous round. The first is zero because g
        // and scale start at zero, and the diagonalisation relies on that.
        rv1[i] = scale * g;
        g = s = scale = 0.0;
        if (i <= m) {
            // The column is divided by the sum of its magnitudes so that the squares stay in
            // range; the scale is put back once the reflection is applied.
            for (int k = i; k <= m; ++k) scale += std::fabs(A(k, i));
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    A(k, i) /= scale;
                    s += A(k, i) * A(k, i);
                }
                f = A(i, i);
                // The sign is opposite to f, so f - g adds magnitudes and loses no digits. For the
                // column 3, 4 the scale is 7, g is -5/7 and the diagonal entry becomes -5.
                g = -withSign(std::sqrt(s), f);
                h = f * g - s;
                A(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = i; k <= m; ++k) s += A(k, i) * A(k, j);
                    f = s / h;
                    for (int k = i; k <= m; ++k) A(k, j) += f * A(k, i);
                }
                for (int k = i; k <= m; ++k) A(k, i) *= scale;
            }
        }
        w(i) = scale * g;
        g = s = scale = 0.0;
        // The same reflection is made for the part of row i to the right of the diagonal, which
        // the last column does not have.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(A(i, k));
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    A(i, k) /= scale;
                    s += A(i, k) * A(i, k);
                }
                f = A(i, l);
                g = -withSign(std::sqrt(s), f);
                h = f * g - s;
                A(i, l) = f - g;
                // The tail of rv1 serves as scratch space here; later rounds overwrite it with the
                // real superdiagonal.
                for (int k = l; k <= n; ++k) rv1[k] = A(i, k) / h;
                for (int j = l; j <= m; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += A(j, k) * A(i, k);
                    for (int k = l; k <= n; ++k) A(j, k) += s * rv1[k];
                }
                for (int k = l; k <= n; ++k) A(i, k) *= scale;
            }
        }
        // The largest column sum of the bidiagonal form sets the scale against which entries are
        // judged negligible.
        anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(rv1[i]));
    }
    // Accumulation of the right-hand transformations.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                // Dividing twice, rather than by the product of the two, avoids an underflow in
                // that product. Both g and l still come from the round for i + 1.
                for (int j = l; j <= n; ++j) v(j, i) = (A(i, j) / A(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += A(i, k) * v(k, j);
                    for (int k = l; k <= n; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }
    // Accumulation of the left-hand transformations.
    for (int i = std::min(m, n); i >= 1; --i) {
        // Goes backwards so that each reflection acts on the columns already built to its right.
        l = i + 1;
        g = w(i);
        for (int j = l; j <= n; ++j) A(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                s = 0.0;
                for (int k = l; k <= m; ++k) s += A(k, i) * A(k, j);
                f = (s / A(i, i)) * g;
                for (int k = i; k <= m; ++k) A(k, j) += f * A(k, i);
            }
            for (int j = i; j <= m; ++j) A(j, i) *= g;
        } else {
            // With a zero diagonal entry there is no reflection to undo, so the column is cleared
            // and receives its 1 below.
            for (int j = i; j <= m; ++j) A(j, i) = 0.0;
        }
        A(i, i) += 1.0;
    }
    // Diagonalisation of the bidiagonal form: at most 30 sweeps per value.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool flag = true;
            // Looks upward for the place where the matrix splits. An entry is negligible when
            // adding it to anorm changes nothing in double precision. Since rv1[1] is zero, the
            // loop stops at l = 1 before w(0) could be read.
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (std::fabs(rv1[l]) + anorm == anorm) {
                    flag = false;
                    break;
                }
                if (std::fabs(w(nm)) + anorm == anorm) break;
            }
            // Here the diagonal entry above the block is negligible but rv1[l] is not. Rotations
            // push rv1[l] out along the rows, and U takes the same rotations on its columns.
            if (flag) {
                c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm) break;
                    g = w(i);
                    h = pythag(f, g);
                    w(i) = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        y = A(j, nm);
                        z = A(j, i);
                        A(j, nm) = y * c + z * s;
                        A(j, i) = z * c - y * s;
                    }
                }
            }
            z = w(k);
            // The block has shrunk to one value, so it has converged. A negative value is made
            // positive by turning its column of V round, which leaves the product unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w(k) = -z;
                    for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            x = w(l);
            nm = k - 1;
            y = w(nm);
            g = rv1[nm];
            h = rv1[k];
            // The shift is taken from the lower 2 by 2 corner of the block, which speeds up
            // convergence. Adding g with the sign of f again avoids cancellation.
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSign(g, f))) - h)) / x;
            c = s = 1.0;
            // One QR sweep: each step rotates two columns, recorded in V, and then two rows,
            // recorded in U, moving the unwanted entry down until it leaves the block.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w(i);
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = pythag(f, h);
                w(j) = z;
                // With z at zero any rotation will do, so the previous c and s are kept and no
                // division takes place.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    y = A(jj, j);
                    z = A(jj, i);
                    A(jj, j) = y * c + z * s;
                    A(jj, i) = z * c - y * s;
                }
            }
            // Hands the block back for the next test: the entry at its top is gone, and what is
            // left at its end shrinks from sweep to sweep.
            rv1[l] = 0.0;
            rv1[k] = f;
            w(k) = x;
        }
    }
}

// Forms x = V W^-1 U^T b from the output of kx_SVDecomp. A singular value of zero contributes
// nothing instead of a division, which gives the shortest least-squares solution. Values that are
// merely tiny are divided by, so the caller has to set them to zero first.
void kx_SVBackSub(const s_Array *U, const s_Array *w, const s_Array *V, const s_Array *b, s_Array *x) {
    const int m = kx_UBound(U, 1), n = kx_UBound(U, 2);
    if (!kxm::ensure1(x, n)) return;
    std::vector<double> tmp(size_t(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        const double wj = A1(w, j);
        if (wj != 0.0) {
            for (int i = 1; i <= m; ++i) s += A2(U, i, j) * A1(b, i);
            s /= wj;
        }
        tmp[j] = s;
    }
    for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int jj = 1; jj <= n; ++jj) s += A2(V, j, jj) * tmp[jj];
        A1(x, j) = s;
    }
}

// Least-squares solution for k right-hand sides stored in columns n + 1 to n + k of A. A itself is
// not changed, and the solutions go to the columns of X. Returns 0 on success and also for an
// empty system, where X is left as it was.
int kx_SVDSolve(int m, int n, int k, const s_Array *A, double tol, s_Array *X) {
    if (m < 1 || n < 1) return 0;
    kx::ScopedArray u, w, v, b, x;
    if (!copyBlock(A, m, n, u.get())) return KX_ERR_ARRAY_OUT_OF_MEMORY;
    if (!kxm::ensure1(w.get(), n) || !kxm::ensure2(v.get(), n, n) || !kxm::ensure1(b.get(), m) ||
        !kxm::ensure1(x.get(), n) || (k > 0 && !kxm::ensure2(X, n, k)))
        return KX_ERR_ARRAY_OUT_OF_MEMORY;
    kx_SVDecomp(u.get(), w.get(), v.get());
    double wmax = 0.0;
    for (int j = 1; j <= n; ++j) wmax = std::max(wmax, A1(w.get(), j));
    // The cut-off is relative to the largest singular value: with 10 and a tol of 1e-6, values
    // below 1e-5 are dropped.
    const double wmin = wmax * tol;
    for (int j = 1; j <= n; ++j)
        if (A1(w.get(), j) < wmin) A1(w.get(), j) = 0.0;
    for (int c = 1; c <= k; ++c) {
        for (int i = 1; i <= m; ++i) A1(b.get(), i) = A2(A, i, n + c);
        kx_SVBackSub(u.get(), w.get(), v.get(), b.get(), x.get());
        for (int j = 1; j <= n; ++j) A2(X, j, c) = A1(x.get(), j);
    }
    return 0;
}

// Square form that writes the solutions over the right-hand sides in A, the layout kx_GAUSS1 uses.
// The coefficients survive, and on an error A is unchanged.
int kx_SVDSolveSquare(int n, int k, double tol, s_Array *A) {
    kx::ScopedArray X;
    const int rc = kx_SVDSolve(n, n, k, A, tol, X.get());
    if (rc != 0) return rc;
    for (int c = 1; c <= k; ++c)
        for (int j = 1; j <= n; ++j) A2(A, j, n + c) = A2(X.get(), j, c);
    return 0;
}

// Takes the same matrix and vector layout as kx_Gauss2 but returns 0 on success, and a singular
// matrix is no error: it gets a least-squares answer. x is written only on success.
int kx_Solve2x2SVD(const double *M, const double *b, double *x) {
    kx::ScopedArray a;
    if (kx_Redim(a.get(), 2, 1, 2, 1, 3) != 0) return KX_ERR_ARRAY_OUT_OF_MEMORY;
    A2(a.get(), 1, 1) = M[0];
    A2(a.get(), 1, 2) = M[1];
    A2(a.get(), 2, 1) = M[2];
    A2(a.get(), 2, 2) = M[3];
    A2(a.get(), 1, 3) = b[0];
    A2(a.get(), 2, 3) = b[1];
    const int rc = kx_SVDSolveSquare(2, 1, kx_TINY, a.get());
    if (rc == 0) {
        x[0] = A2(a.get(), 1, 3);
        x[1] = A2(a.get(), 2, 3);
    }
    return rc;
}

} // extern "C"
