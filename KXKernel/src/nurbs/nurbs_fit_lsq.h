// End-fixed least-squares B-spline fitting: the basis rows of the samples,
// the banded normal matrix of the interior control points, its factorisation
// and the solve for one data column. Shared by the curve and surface fits.
#ifndef KXKERNEL_NURBS_FIT_LSQ_H
#define KXKERNEL_NURBS_FIT_LSQ_H

#include "kxkernel/ppspline.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <vector>

namespace kx::nurbs {

// Basis values of every sample: row r holds the k values of functions
// first[r] .. first[r] + k - 1 (1-based), values of magnitude at most 1e-12
// stored as 0.
struct BasisRows {
    int m = 0, k = 0;
    std::vector<int> first;
    std::vector<double> vals;
    // Fills the rows at the parameters. Requires 1 <= k <= m.
    void build(int m_, int k_, const s_Array *knots, const double *t, int count);
    double value(int r, int i) const { // function i at row r, 0 outside the band
        const int q = i - first[size_t(r)];
        return q >= 0 && q < k ? vals[size_t(r) * k + size_t(q)] : 0.0;
    }
};

// The normal equations of the interior control points 2..m-1 over a set of
// fitting rows of a BasisRows, factorised once (banded LU without pivoting,
// half bandwidth k - 1), then solved for any number of data columns.
class EndFixedLSQ {
public:
    // rows: the indices (into basis) of the fitting rows. Returns false when
    // a pivot falls under 1e-12 (a singular normal matrix).
    bool factor(const BasisRows &basis, const std::vector<int> &rows);
    // Interior control points x[0..m-3] for the data y(row) of every
    // fitting row with the end control points c1, cm fixed.
    template <class Y> void solve(Y y, double c1, double cm, double *x) const {
        const int u = m_ - 2;
        for (int i = 0; i < u; ++i)
            x[i] = 0.0;
        for (size_t q = 0; q < rows_.size(); ++q) {
            const int r = rows_[q];
            const int f = B_->first[size_t(r)];
            const double *v = &B_->vals[size_t(r) * k_];
            double yr = y(r);
            if (f == 1) yr -= v[0] * c1;
            if (f + k_ - 1 == m_) yr -= v[k_ - 1] * cm;
            for (int j = 0; j < k_; ++j) {
                const int i = f + j - 2; // unknown index of function f + j
                if (i >= 0 && i < u) x[i] += v[j] * yr;
            }
        }
        backSolve(x);
    }
    // The same for d data columns in one pass over the rows: y(r, c),
    // ends c1[c], cm[c], solutions x[c * (m - 2) + i]. d is 1, 2 or 3.
    template <class Y> void solveColumns(Y y, int d, const double *c1, const double *cm, double *x) const {
        if (d == 3)
            solveColumnsT<3>(y, c1, cm, x);
        else if (d == 2)
            solveColumnsT<2>(y, c1, cm, x);
        else
            solveColumnsT<1>(y, c1, cm, x);
    }
    template <int D, class Y> void solveColumnsT(Y y, const double *c1, const double *cm, double *x) const {
        const int u = m_ - 2;
        for (int i = 0; i < u * D; ++i)
            x[i] = 0.0;
        for (size_t q = 0; q < rows_.size(); ++q) {
            const int r = rows_[q];
            const int f = B_->first[size_t(r)];
            const double *v = &B_->vals[size_t(r) * k_];
            double yr[D];
            for (int c = 0; c < D; ++c) {
                yr[c] = y(r, c);
                if (f == 1) yr[c] -= v[0] * c1[c];
                if (f + k_ - 1 == m_) yr[c] -= v[k_ - 1] * cm[c];
            }
            const int j0 = std::max(0, 2 - f), j1 = std::min(k_, u + 2 - f);
            for (int j = j0; j < j1; ++j) {
                const int i = f + j - 2;
                for (int c = 0; c < D; ++c)
                    x[c * u + i] += v[j] * yr[c];
            }
        }
        for (int c = 0; c < D; ++c)
            backSolve(x + c * u);
    }
    // x = the solution for the right-hand side of fitting row r alone (a
    // column of the fit operator).
    void unitColumn(int r, double *x) const;
    int unknowns() const { return m_ - 2; }
    // After a copy of the basis rows this factorisation was built on.
    void rebind(const BasisRows &basis) { B_ = &basis; }

private:
    void backSolve(double *x) const;
    double &at(int i, int j) { return band_[size_t(i) * size_t(w_) + size_t(j - i + k_ - 1)]; }
    double at(int i, int j) const { return band_[size_t(i) * size_t(w_) + size_t(j - i + k_ - 1)]; }
    const BasisRows *B_ = nullptr;
    std::vector<int> rows_;
    std::vector<double> band_;
    int m_ = 0, k_ = 0, w_ = 0;
};

// Adds the knot density of the curve (order k, m points pts[0..m-1][0..d-1]
// on the knots) into the order-2 accumulator, coefficient by coefficient.
void addDensity(int k, int m, int d, const s_Array *knots, const double *pts, PPSpline *acc);
// Sets the accumulator to order 2 with the given pieces, zero coefficients.
void resetDensity(PPSpline *acc, int pieces);

} // namespace kx::nurbs

#endif
