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
KXAPI double kx_Determinant(const s_Array *A);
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
KXAPI int kx_Solve2x2SVD(const double *M, const double *b, double *x);

/* ---- Polynomials (coefficients in ascending powers) ---- */

KXAPI int kx_SolveQuadratic(const double *c, double *roots);
KXAPI int kx_SolveCubic(const double *c, double *roots);
/* Value, then derivatives up to order k (at most 3), into out. */
KXAPI void kx_EvalCubic(const double *c, double x, int k, double *out);
KXAPI double kx_SignedCubeRoot(double x);

/* ---- Scalar helpers ---- */

KXAPI void kx_SwapReal(double *a, double *b);
KXAPI void kx_SwapInt(int *a, int *b);
KXAPI int kx_IsEven(int n);
KXAPI int kx_IsOdd(int n);
KXAPI double kx_AngleRange(double angle);
KXAPI double kx_AngleRange0to2pi(double angle);
KXAPI int kx_IsAngleInSector(double start, int startIncluded, double end, int endIncluded,
                             double angle);
KXAPI int kx_Modulo(int a, int b, int *quotient);
KXAPI double kx_RealModulo(double a, double b, int *quotient);
KXAPI double kx_ClampToRange(double x, const double *range);
KXAPI int kx_FuzzyCompare(double a, double b, double tol);
KXAPI int kx_Sign(double x);
KXAPI double kx_Round(double x, int places);
KXAPI double kx_Sinh(double x);
KXAPI double kx_Cosh(double x);
KXAPI double kx_Tanh(double x);
KXAPI double kx_Coth(double x);
KXAPI double kx_Sech(double x);
KXAPI double kx_Csch(double x);
KXAPI int kx_BitCount(uint32_t n);
KXAPI double kx_Log2(double x);

/* ---- Random numbers (process-wide generator state) ---- */

/* Uniform in [0, 1); a negative seed restarts the sequence and sets the
 * seed to 1. */
KXAPI double kx_Random3(int *seed);
KXAPI int kx_RandomInt(int lo, int hi, double r);
/* Fills A with lo..hi in an order fixed by the seed. */
KXAPI void kx_RandomPermutation(int seed, int lo, int hi, SDAI *A);

KX_END_DECLS

#endif
