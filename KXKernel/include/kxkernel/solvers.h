/* Linear solvers, polynomial roots, scalar helpers and the random generator.
 *
 * Matrix arguments are kernel arrays of doubles addressed by absolute
 * indices from 1 (row i, column j is the element with those indices). The
 * result conventions differ by routine and are part of the interface:
 * kx_GAUSS1, kx_Tridiagonal and kx_LUDecomp return 0 on success; kx_Gauss2
 * and kx_BandLUDecomp return 1 on success. */
#ifndef KXKERNEL_SOLVERS_H
#define KXKERNEL_SOLVERS_H

#include "array.h"
#include "kxbase.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Linear systems ---- */

/* Gaussian elimination with partial pivoting on the augmented array
 * (rows 1..n, columns 1..n+m); solutions replace columns n+1..n+m.
 * 0 solved, 1 singular. */
KXAPI int kx_GAUSS1(int n, int m, s_Array *A);
/* 2x2 system (matrix by rows): 1 solved, 0 negligible or singular. */
KXAPI int kx_Gauss2(const double *M, const double *b, double *x);
/* Thomas algorithm on rows 1..n: column 1 sub-diagonal, 2 diagonal,
 * 3 super-diagonal, 4..3+m right-hand sides (replaced by the solutions).
 * 0 solved, 1 zero pivot. */
KXAPI int kx_Tridiagonal(int n, int m, s_Array *A);
/* Lower and upper bandwidths of the entries larger than tol in magnitude. */
KXAPI void kx_MatrixBandwidths(const s_Array *A, double tol, int *lower, int *upper);
/* In-place banded LU without pivoting: 1 done, 0 on a tiny pivot. */
KXAPI int kx_BandLUDecomp(int p, int q, s_Array *A);
/* Solves for each column of B (n x k) in place with a banded LU. */
KXAPI void kx_BandLUSolve(int p, int q, const s_Array *A, s_Array *B);
/* Crout LU with implicit partial pivoting; perm (32-bit integers 1..n) and
 * parity out. 0 done, 1 singular (zero row, or a zero pivot replaced). */
KXAPI int kx_LUDecomp(int n, s_Array *A, s_Array *perm, double *d);
/* Solves with a decomposed array; b (1..n) is replaced by the solution. */
KXAPI void kx_LUBacksub(int n, const s_Array *A, const s_Array *perm, s_Array *b);
/* (square array): the determinant (the array is not changed) */
KXAPI double kx_Determinant(const s_Array *A);
/* (square array, sign out (may be null)): log10 of the magnitude of the determinant; the sign (+1, -1, or 0
 * when the decomposition fails, with result 0) */
KXAPI double kx_Log10Determinant(const s_Array *A, double *sign);

/* Singular value decomposition A = U diag(w) V^T in place: A (m x n)
 * becomes U; w (1..n) and V (n x n) are dimensioned when they do not fit.
 * Singular values are not sorted. */
KXAPI void kx_SVDecomp(s_Array *A, s_Array *w, s_Array *V);
/* x = V diag(1/w) U^T b, omitting the terms with w_j = 0. */
KXAPI void kx_SVBackSub(const s_Array *U, const s_Array *w, const s_Array *V, const s_Array *b,
                        s_Array *x);
/* Least-squares solutions of k systems whose right-hand sides are columns
 * n+1..n+k of A (m rows); X (n x k) out. Singular values below tol times the
 * largest are dropped. 0, or 512 when memory runs out. */
KXAPI int kx_SVDSolve(int m, int n, int k, const s_Array *A, double tol, s_Array *X);
/* kx_SVDSolve with m = n; the solutions replace the right-hand sides. */
KXAPI int kx_SVDSolveSquare(int n, int k, double tol, s_Array *A);
/* (2x2 matrix (four doubles by rows), right-hand side (two doubles), solution out (two doubles)):
 * kx_SVDSolveSquare with tolerance kx_TINY (1e-12) */
KXAPI int kx_Solve2x2SVD(const double *M, const double *b, double *x);

/* ---- Polynomials (coefficients in ascending powers) ---- */

/* (three coefficients, two roots out): number of distinct real roots 0, 1 or 2, ascending */
KXAPI int kx_SolveQuadratic(const double *c, double *roots);
/* (four coefficients, three roots out): number of real roots found, 0 to 3 */
KXAPI int kx_SolveCubic(const double *c, double *roots);
/* Value, then derivatives up to order k (at most 3), into out. */
KXAPI void kx_EvalCubic(const double *c, double x, int k, double *out);
/* (x): sign(x) times */
KXAPI double kx_SignedCubeRoot(double x);

/* ---- Scalar helpers ---- */

/* (two doubles by address): exchanges them */
KXAPI void kx_SwapReal(double *a, double *b);
/* (two ints by address): exchanges them */
KXAPI void kx_SwapInt(int *a, int *b);
/* (n): (n + 1) remainder 2, truncating: nonzero (1, or -1 for negative n) when n is even, 0 when odd */
KXAPI int kx_IsEven(int n);
/* (n): n remainder 2, truncating: nonzero (1 or -1) when odd, 0 when even */
KXAPI int kx_IsOdd(int n);
/* (angle): the equal angle in (-pi, pi]: with y = angle / 2 pi + 0.5, the result is (y - ceil(y) + 0.5)
 * times 2 pi */
KXAPI double kx_AngleRange(double angle);
/* (angle): the equal angle in [0, 2 pi): with y = angle / 2 pi, (y - floor(y)) times 2 pi */
KXAPI double kx_AngleRange0to2pi(double angle);
/* (start angle, start-included flag, end angle, end-included flag, angle): 1 when the angle lies in the
 * counter-clockwise sector from start to end, else 0 (see Algorithms) */
KXAPI int kx_IsAngleInSector(double start, int startIncluded, double end, int endIncluded,
                             double angle);
/* (a, b (ints), quotient out (may be null)): the remainder of a by b in [0, abs(b)); b = 0 gives a with
 * quotient 0 */
KXAPI int kx_Modulo(int a, int b, int *quotient);
/* (a, b (doubles), quotient out (int, may be null)): for b > 0: q = floor(a / b), r = a - q b; b = 0 gives a
 * with quotient 0 */
KXAPI double kx_RealModulo(double a, double b, int *quotient);
/* (x, range (min, max)): min when x < min, max when x > max, else x */
KXAPI double kx_ClampToRange(double x, const double *range);
/* (a, b, tolerance): 0 when abs(a - b) < tolerance, otherwise 1 when a >= b and -1 when a < b */
KXAPI int kx_FuzzyCompare(double a, double b, double tol);
/* (x (double)): 1, 0 or -1 */
KXAPI int kx_Sign(double x);
/* (x, p (int)): floor(x 10^p + 0.5), converted to a 32-bit integer, divided by 10^p */
KXAPI double kx_Round(double x, int places);
/* (x): (e^x - e^-x) / 2 and (e^x + e^-x) / 2 */
KXAPI double kx_Sinh(double x);
/* (x): (e^x - e^-x) / 2 and (e^x + e^-x) / 2 */
KXAPI double kx_Cosh(double x);
/* (x): with E = e^(2x): (E - 1) / (E + 1) and (E + 1) / (E - 1) */
KXAPI double kx_Tanh(double x);
/* (x): with E = e^(2x): (E - 1) / (E + 1) and (E + 1) / (E - 1) */
KXAPI double kx_Coth(double x);
/* (x): 1 / kx_Cosh(x) and 1 / kx_Sinh(x) */
KXAPI double kx_Sech(double x);
/* (x): 1 / kx_Cosh(x) and 1 / kx_Sinh(x) */
KXAPI double kx_Csch(double x);
/* (n (32-bit)): the number of set bits */
KXAPI int kx_BitCount(uint32_t n);
/* (x): ln x / ln 2 */
KXAPI double kx_Log2(double x);

/* ---- Random numbers (process-wide generator state) ---- */

/* Uniform in [0, 1); a negative seed restarts the sequence and sets the
 * seed to 1. */
KXAPI double kx_Random3(int *seed);
/* (lo, hi, r (uniform in [0, 1))): (hi - lo + 1) r + lo truncated toward zero to an int */
KXAPI int kx_RandomInt(int lo, int hi, double r);
/* Fills A with lo..hi in an order fixed by the seed. */
KXAPI void kx_RandomPermutation(int seed, int lo, int hi, SDAI *A);

KX_END_DECLS

#endif
