// Relabels made and repaired by the shaping tools: a relabel that gives a
// curve the parameter speed profile of another (or uniform arc length), and
// the repair of a relabel whose values are out of order.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/shaping.h"

namespace {

// A null object gets the subclass '0', which matches none of the letters, so callers may pass null
// without a test of their own.
bool isCurveLike(kx_OBJ o) {
    const char s = o ? kx_GetObjectSubClass(o) : '0';
    return s == 'c' || s == 'l' || s == 'n';
}

// Parameter speed |C'(t)| at the parameters ts, and the largest coordinate
// of the points there (the reach of their rounding); false when evaluation
// fails.
bool speeds(kx_OBJ curve, const std::vector<double> &ts, std::vector<double> &sp, double *reach = nullptr) {
    const int n = int(ts.size());
    // Each parameter takes six doubles, the point in places 0 to 2 and the first derivative in
    // places 3 to 5.
    std::vector<double> out(static_cast<size_t>(n) * 6);
    if (!kx_EvalCurve(curve, ts.data(), n, 0, 1, out.data())) return false;
    sp.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const double *d = &out[i * 6 + 3];
        sp[i] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The reach is only ever raised here, so the caller must start it at 0.
        if (reach)
            for (int k = 0; k < 3; ++k)
                *reach = std::max(*reach, std::fabs(out[i * 6 + size_t(k)]));
    }
    return true;
}

// Fraction of the running trapezoid sum of the speeds; false for no length:
// none beyond the rounding of points as far out as reach (1e-12 of it), so
// that a curve of coincident points and its one-ulp twin are alike in every
// unit.
bool cumulative(const std::vector<double> &s, std::vector<double> &S, double reach = 0.0) {
    // s needs at least one value, since an empty vector would wrap n around. Speeds 1, 1, 3 give n
    // = 2 and running sums 0, 0.5, 1.5, which become 0, 1/3, 1.
    const size_t n = s.size() - 1;
    S.assign(s.size(), 0.0);
    for (size_t i = 1; i <= n; ++i)
        S[i] = S[i - 1] + (s[i - 1] + s[i]) / (2.0 * double(n));
    // With reach left at 0 this asks just for a positive total. The negated comparison turns away
    // a NaN total as well. S is left undivided on this way out.
    if (!(S[n] > 1e-12 * reach)) return false;
    for (double &v : S)
        v /= S[n];
    return true;
}

// Non-decreasing values: each run that falls below the running maximum is
// replaced by its mean (or by the value that ends the run, when the mean is
// not below it). fixedAt(j) marks values that must stay as they are.
template <class Fixed> void monotonePass(std::vector<double> &r, Fixed fixedAt, double *maxChange) {
    const int n = int(r.size()) - 1; // values r[1 .. n]
    int a = 1;
    double m = 0.0;
    for (int j = 2; j <= n; ++j) {
        // A run a..j-1 holds the value that opened it and the later ones not above it. A larger
        // value, a fixed one or the last one closes it. In 0, 0.6, 0.4, 0.8, 1 the run 0.6, 0.4 is
        // closed by 0.8 and both become 0.5. The last value closes a run but is never averaged
        // itself.
        if (r[static_cast<size_t>(j)] > m || fixedAt(j) || j == n) {
            if (a < j - 1) {
                double mean = 0.0;
                for (int i = a; i <= j - 1; ++i)
                    mean += r[static_cast<size_t>(i)];
                mean /= double(j - a);
                // A run closed by a fixed or last value can have a mean above that value: 0.6, 0.4
                // before a fixed 0.45 becomes 0.45, not 0.5.
                if (mean >= r[static_cast<size_t>(j)]) mean = r[static_cast<size_t>(j)];
                for (int i = a; i <= j - 1; ++i) {
                    // Only the first value of a run can be fixed, because a fixed value opens a
                    // new run. It counts in the mean but keeps its own value.
                    if (fixedAt(i)) continue;
                    if (maxChange)
                        *maxChange = std::max(*maxChange, std::fabs(mean - r[static_cast<size_t>(i)]));
                    r[static_cast<size_t>(i)] = mean;
                }
            }
            a = j;
            m = r[static_cast<size_t>(j)];
        }
    }
}

// One pass of means can leave a run below the value before it (0.5, then
// the mean 0.45 of 0.9 and 0). Where that happened, each stretch of free
// values between fixed ones is pooled further (adjacent runs that are out of
// order are replaced by their common mean) and kept between the fixed values
// around it, so that the values never decrease.
template <class Fixed> void poolOutOfOrder(std::vector<double> &r, Fixed fixedAt, double *maxChange) {
    const int n = int(r.size()) - 1; // values r[1 .. n]
    bool ordered = true;
    for (int j = 2; j <= n && ordered; ++j)
        ordered = r[static_cast<size_t>(j)] >= r[static_cast<size_t>(j - 1)];
    if (ordered) return;
    double lo = 0.0;
    for (int j = 1; j <= n;) {
        if (fixedAt(j)) {
            lo = r[static_cast<size_t>(j)];
            ++j;
            continue;
        }
        // j..e is a stretch of free values. It ends at n or just before a fixed value, which then
        // gives the upper bound; without one the bound is 1.
        int e = j;
        while (e < n && !fixedAt(e + 1))
            ++e;
        const double hi = e < n ? r[static_cast<size_t>(e + 1)] : 1.0;
        std::vector<double> sum;
        std::vector<int> count;
        for (int i = j; i <= e; ++i) {
            sum.push_back(r[static_cast<size_t>(i)]);
            count.push_back(1);
            // Compares the means of the last two blocks, multiplied out to avoid dividing. A merge
            // lowers the mean of the earlier block, so the test repeats backwards. For 0.5, 0.45,
            // 0.45 the first two merge to sum 0.95 and count 2, then 0.45 * 2 < 0.95 merges the
            // third, and all become 1.4 / 3.
            while (sum.size() > 1 && sum.back() * count[count.size() - 2] < sum[sum.size() - 2] * count.back()) {
                sum[sum.size() - 2] += sum.back();
                count[count.size() - 2] += count.back();
                sum.pop_back();
                count.pop_back();
            }
        }
        int i = j;
        for (size_t b = 0; b < sum.size(); ++b) {
            // std::clamp requires its bounds in order, hence the max. Block means already ascend,
            // and clamping them to common bounds keeps that order.
            const double v = std::clamp(sum[b] / count[b], lo, std::max(lo, hi));
            for (int c = 0; c < count[b]; ++c, ++i) {
                if (maxChange) *maxChange = std::max(*maxChange, std::fabs(v - r[static_cast<size_t>(i)]));
                r[static_cast<size_t>(i)] = v;
            }
        }
        lo = r[static_cast<size_t>(e)];
        j = e + 1;
    }
}

std::string fixed5(double v) {
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is a point whatever the program has set, as
    // the record text needs.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5);
    return std::string(buf, res.ptr);
}

} // namespace

// Returns 1 once the values are written back. It returns 0, with nothing written and maxChange at
// 0, for a null relabel, one without values, a value that can't be read, or fixed values that
// allow no order. All work is done on a copy r[1..n], while the object counts its values from 0.
KX_EXTERN_C KXAPI int kx_RelabelForceMonotone(kx_OBJ relabel, double *maxChange) {
    double change = 0.0;
    if (maxChange) *maxChange = 0.0;
    if (!relabel) return 0;
    const int n = kx_NRealsAndRealSups(relabel);
    if (n < 1) return 0;
    std::vector<double> r(static_cast<size_t>(n) + 1, 0.0);
    std::vector<char> fixed(static_cast<size_t>(n) + 1, 0);
    double lastFixed = 0.0;
    for (int j = 1; j <= n; ++j) {
        int32_t dims = 0;
        int literal = 1;
        if (kx_GetObjectUnitedReal(relabel, j - 1, &r[static_cast<size_t>(j)], &dims, &literal) != 0)
            return 0;
        // Only a literal value may be overwritten with a constant; any other is held fixed and the
        // free values are arranged around it.
        fixed[static_cast<size_t>(j)] = literal ? 0 : 1;
        if (fixed[static_cast<size_t>(j)]) {
            // Fixed values that decrease or leave 0..1 can't be mended by moving the free ones, so
            // the repair is given up before anything changes.
            if (r[static_cast<size_t>(j)] < lastFixed || r[static_cast<size_t>(j)] > 1.0) return 0;
            lastFixed = r[static_cast<size_t>(j)];
        }
    }
    auto set = [&](int j, double v) {
        if (fixed[static_cast<size_t>(j)]) return;
        // Measured against the current value, not the first one: a value moved in several steps
        // counts with its largest single move.
        change = std::max(change, std::fabs(v - r[static_cast<size_t>(j)]));
        r[static_cast<size_t>(j)] = v;
    };
    set(1, 0.0);
    set(n, 1.0);
    // Clamping comes before the averaging so that a stray value such as 5 enters a mean as 1 and
    // doesn't drag its neighbours along.
    for (int j = 2; j < n; ++j)
        set(j, std::clamp(r[static_cast<size_t>(j)], 0.0, 1.0));
    monotonePass(
        r, [&](int j) { return fixed[static_cast<size_t>(j)] != 0; }, &change);
    poolOutOfOrder(
        r, [&](int j) { return fixed[static_cast<size_t>(j)] != 0; }, &change);
    for (int j = 1; j <= n; ++j)
        if (!fixed[static_cast<size_t>(j)])
            kx_SetObjectRealConstant(relabel, j - 1, r[static_cast<size_t>(j)]);
    kx_InvalidateObjectAndDependencies(relabel);
    if (maxChange) *maxChange = change;
    return 1;
}

// Samples both curves at n + 1 even parameters, turns their speeds into length fractions S and D,
// and solves D(y) = S(t) for y. A spline fitted to y becomes the relabel of dest. Returns 0 on
// success, 1 for an unusable source, 2 for an unusable dest, and 3 when dest has no usable length
// or no fit or relabel can be made.
KX_EXTERN_C KXAPI int kx_SimilarLabel(kx_OBJ source, kx_OBJ dest, int nSamples, int order, int nCtrl,
                                      const char *root, double *fitError) {
    if (!dest || dest == kx_DEFAULTOBJECT) {
        kx_Assert("dest != kx_DEFAULTOBJECT", "relabels", __LINE__);
        return 2;
    }
    if (!isCurveLike(dest)) return 2;
    bool sourceUniform = false;
    // Without a source the target speed is constant, which gives dest a parameter proportional to
    // arc length.
    if (!source || source == kx_DEFAULTOBJECT)
        sourceUniform = true;
    else {
        const char s = kx_GetObjectSubClass(source);
        if (s == 'e' || s == 'm' || s == 'p' || s == 'r')
            sourceUniform = true;
        else if (!isCurveLike(source))
            return 1;
    }

    kx_OBJ oldRelabel = nullptr;
    kx_GetObjectRelabel(dest, &oldRelabel);
    const bool removed = oldRelabel && oldRelabel != kx_DEFAULTOBJECT;
    // Every way out but success gives dest back its relabel.
    auto fail = [&](int code) {
        if (removed) {
            kx_SetObjectRelabel(dest, oldRelabel);
            kx_InvalidateObjectAndDependencies(dest);
        }
        return code;
    };
    // The old relabel must be off before dest is sampled, or its speed would be measured through
    // it and the new relabel, which replaces the old, would correct the wrong profile.
    if (removed) {
        kx_SetObjectRelabel(dest, kx_DEFAULTOBJECT);
        kx_InvalidateObjectAndDependencies(dest);
    }

    struct Fit {
        int k = 0, c = 0;
        double err = 0.0;
        std::vector<double> values;
    };
    Fit best;
    bool haveBest = false;
    // An order of 0 or less tries 3 to 5, and an nCtrl of 0 or less tries k to k + 8 control
    // points, so at most 27 fits are made.
    const int k0 = order > 0 ? order : 3, k1 = order > 0 ? order : 5;
    for (int k = k0; k <= k1; ++k) {
        const int c0 = nCtrl > 0 ? nCtrl : k, c1 = nCtrl > 0 ? nCtrl : k + 8;
        for (int c = c0; c <= c1; ++c) {
            // A requested nCtrl below the order is skipped. With order 4 and nCtrl 3 nothing is
            // fitted and the call ends with 3.
            if (c < k || c < 2) continue;
            // By default there are three sample steps per control point, so the data outnumber the
            // unknowns: 5 control points are fitted to 16 samples.
            const int n = nSamples > 0 ? nSamples : 3 * c;
            if (n < 2) continue;
            std::vector<double> ts(static_cast<size_t>(n) + 1);
            for (int i = 0; i <= n; ++i)
                ts[static_cast<size_t>(i)] = double(i) / n;
            std::vector<double> s, d, S, D;
            if (sourceUniform)
                s.assign(ts.size(), 1.0);
            else {
                if (!speeds(source, ts, s)) return fail(1);
                double sum = 0.0;
                for (double v : s)
                    sum += v * v;
                // A source that stands still has no profile to copy and is treated as uniform.
                if (sum < 1e-12) s.assign(ts.size(), 1.0);
            }
            double reach = 0.0;
            if (!speeds(dest, ts, d, &reach)) return fail(2);
            // The result needs no test: reach is 0 here, and speeds that are all zero were
            // replaced above.
            cumulative(s, S);
            if (!cumulative(d, D, reach)) return fail(3);
            kx::ScopedArray y;
            kx_Redim(y.get(), 2, 0, n, 1, 1);
            for (int i = 0; i < n; ++i) {
                const double Si = S[static_cast<size_t>(i)];
                int j = 1;
                // The strict comparison passes over flat stretches of D and stops where D[j-1] <=
                // Si < D[j]. With n = 4, D = 0, 0.1, 0.3, 0.6, 1 and Si = 0.5 it stops at j = 3,
                // and y = (0.2 / 0.3 + 2) / 4 = 2/3.
                while (j <= n && !(D[static_cast<size_t>(j)] > Si))
                    ++j;
                // S reaches 1 before its last sample when the source stands still at its end; no D
                // lies above it then.
                if (j > n) return fail(3);
                const double delta = D[static_cast<size_t>(j)] - D[static_cast<size_t>(j - 1)];
                if (delta < 1e-12) return fail(3);
                kx::A2(y.get(), i, 1) = ((Si - D[static_cast<size_t>(j - 1)]) / delta + j - 1) / n;
            }
            // The end is set directly, since the search above finds no D greater than 1.
            kx::A2(y.get(), n, 1) = 1.0;
            kx::ScopedArray knots, C;
            kx_Redim(knots.get(), 1, 1, k + c);
            kx_KNOTS(k, c, knots.get());
            kx_Redim(C.get(), 2, 1, c, 1, 1);
            double rms = 0.0, dev[2] = {0.0, 0.0};
            // A failed fit only drops this combination; the others are still tried.
            if (kx_BCurveFit(y.get(), c, k, knots.get(), C.get(), &rms, dev) != 1) continue;
            const double err = dev[0];
            if (!haveBest || err < best.err) {
                best.k = k;
                best.c = c;
                best.err = err;
                best.values.assign(static_cast<size_t>(c) + 1, 0.0);
                for (int j = 1; j <= c; ++j)
                    best.values[static_cast<size_t>(j)] = kx::A2(C.get(), j, 1);
                haveBest = true;
            }
            // The first fit under 0.001 ends both loops, so a low order with few control points
            // wins over a closer but larger fit.
            if (err < 0.001) goto chosen;
        }
    }
chosen:
    if (!haveBest) return fail(3);
    for (size_t j = 1; j < best.values.size(); ++j)
        best.values[j] = std::clamp(best.values[j], 0.0, 1.0);
    // Control values that never decrease give a spline that never decreases, so the relabel can't
    // run backwards along dest.
    monotonePass(
        best.values, [](int) { return false; }, nullptr);
    poolOutOfOrder(
        best.values, [](int) { return false; }, nullptr);

    kx_MODEL model = kx_GetObjectModel(dest);
    char name[64] = {0};
    if (!model || !kx_MakeUniqueName(model, root ? root : "", name)) return fail(3);
    // The record takes the degree, one less than the order. Order 3 with values 0, 0.5, 1 is
    // written as "/ 2 { 0.00000 0.50000 1.00000 } ;". Rounding to five places keeps the values in
    // order.
    std::string record = "Relabel " + std::string(name) + " / " + std::to_string(best.k - 1) + " { ";
    for (size_t j = 1; j < best.values.size(); ++j)
        record += fixed5(best.values[j]) + " ";
    record += "} ;";
    kx_OBJ relabel = kx_CreateObjectFromSyntax(model, record.c_str(), nullptr);
    if (!relabel) {
        kx_Assert("rlbl_err == ERR_NOERROR", "relabels", __LINE__);
        return fail(3);
    }
    kx_SetObjectRelabel(dest, relabel);
    int32_t div[2] = {0, 0};
    int count = 0;
    kx_GetObjectDivisions(dest, div, &count);
    // Divisions with a product below 32 are replaced as a pair: 10 by 3 becomes 8 by 4, while 8 by
    // 4 or more stays.
    if (count >= 2 && div[0] * div[1] < 32) {
        const int32_t eightByFour[2] = {8, 4};
        kx_SetObjectDivisions(dest, eightByFour, 2);
    }
    kx_InvalidateObjectAndDependencies(dest);
    // This is the error of the fit as computed, before its control values were clamped and put in
    // order.
    if (fitError) *fitError = best.err;
    return 0;
}
