// Newton conforming: least-squares refinement of a residual vector. The
// residuals are linearised by forward differences, each step is solved by
// singular value decomposition (small singular values cut), limited softly
// to under one step length per unknown and shortened while the trial cannot
// be evaluated; the best point seen is kept and left in the model. Also the
// small services the conforming tools share: the control-file reader, real
// setting and the module-wide run state.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "analysis/conform_run.h"
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/solvers.h"

namespace kxc {

// Splits at blanks and tabs. Runs of them give no empty words, and neither do blanks at the end of
// the line, where j stays equal to i.
Words splitWords(const std::string &line) {
    Words w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) w.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

// Reads the number at the start of a word, so "2.5mm" gives 2.5, and text that is no number gives
// 0. The conversion ignores the locale, so the decimal mark is a point everywhere.
double realOf(const std::string &word) {
    const char *p = word.c_str(), *e = p + word.size();
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    if (p < e && *p == '+') ++p;
    double v = 0.0;
    const auto r = std::from_chars(p, e, v);
    return r.ec == std::errc() ? v : 0.0;
}

// Reading stops at the first character that is not a digit, so "3.7" gives 3. A word without a
// number gives 0, which callers cannot tell from a written 0.
int intOf(const std::string &word) {
    const char *p = word.c_str(), *e = p + word.size();
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    if (p < e && *p == '+') ++p;
    long v = 0;
    const auto r = std::from_chars(p, e, v);
    if (r.ec != std::errc()) return 0;
    // A long may be wider than an int, so the value is limited to the int range instead of
    // wrapping in the conversion.
    return int(std::clamp<long>(v, -2147483647L - 1, 2147483647L));
}

// Loads the whole file into trimmed lines and counts the lines of its first four sections. Reading
// starts from the beginning wherever the file stood, so the stream must allow a rewind.
bool ControlFile::read(FILE *file, size_t maxChars) {
    m_lines.clear();
    m_pos = 0;
    std::fill(m_count, m_count + 4, 0);
    if (!file || maxChars < 2) return false;
    std::rewind(file);
    std::string line;
    bool any = false;
    int c;
    auto finish = [&] {
        // The line end counts as a blank; trailing and leading blanks go.
        size_t a = 0, b = line.size();
        while (a < b && (line[a] == ' ' || line[a] == '\t' || line[a] == '\r')) ++a;
        while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r')) --b;
        m_lines.emplace_back(line.substr(a, b - a));
        line.clear();
    };
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') {
            finish();
            any = false;
        } else if (line.size() < maxChars - 1) {
            // Keeps at most maxChars - 1 characters of a line, 127 for a limit of 128, and drops
            // the rest up to the line end.
            line.push_back(char(c));
        }
    }
    if (std::ferror(file)) return false;
    // Keeps a last line that has no line end of its own.
    if (any) finish();
    // First pass: section counts up to the fourth empty line.
    int section = 0, empties = 0;
    // An empty line closes a section: two lines, an empty line and one line give counts 2 and 1.
    // Two empty lines in a row make a section with count 0. Lines after the fourth empty line are
    // kept but not counted.
    for (const std::string &l : m_lines) {
        if (l.empty()) {
            if (++empties >= 4) break;
            ++section;
            continue;
        }
        if (section < 4) ++m_count[section];
    }
    return true;
}

Words ControlFile::next() { return splitWords(nextText()); }

std::string ControlFile::nextText() {
    // Reading past the end gives empty text instead of failing, so a file that is too short shows
    // up to callers as lines without words.
    if (m_pos >= m_lines.size()) {
        ++m_pos;
        return std::string();
    }
    return m_lines[m_pos++];
}

void assertShortLine(const char *expression) { kx_Assert(expression, "conform", 0); }

// Returns true only if the real was written, which callers take as the signal to invalidate
// dependants. A real that cannot be read gives false. With a zero tolerance any difference counts.
bool setReal(kx_OBJ obj, int real, double value, double tol) {
    double current = 0.0;
    if (kx_GetObjectReal(obj, real, &current) != 0) return false;
    const bool differs = tol > 0.0 ? std::fabs(current - value) > tol : current != value;
    if (!differs) return false;
    return kx_SetObjectReal(obj, real, value) == 0;
}

// One list for the whole process. The conforming calls fill it for a run and clear it afterwards;
// kx_ConformWithNewtonRaphson reads its steps from it.
std::vector<double> &runSteps() {
    static std::vector<double> steps;
    return steps;
}

double &conformScale() {
    static double scale = 0.0;
    return scale;
}

// Translates the simplex result into the codes the conforming calls return. A cancelled search
// becomes 8, the same code newtonRefine gives when it is stopped; unlisted codes pass unchanged.
int simplexCode(int code) {
    switch (code) {
    case kx_SIMPLEX_CONVERGED:
        return 0;
    case kx_SIMPLEX_NO_POINT:
        return 10;
    case kx_SIMPLEX_EVALUATIONS:
        return 6;
    case kx_SIMPLEX_CANCELLED:
        return 8;
    default:
        return code;
    }
}

// The extents are updated first, so that the size fits the model's present geometry.
double modelSize(kx_MODEL model) {
    kx_UpdateExtents(model);
    return kx_GetModelSize(model);
}

// Without a progress callback the run goes on. The 1 passed here marks a call during the run;
// newtonRefine passes 0 in its closing call.
bool progressStop(s_SolveControl *progress, double previous, double current) {
    if (!progress || !progress->progress) return false;
    return progress->progress(previous, current, progress->user, 1, progress) != 0;
}

namespace {

double rmsOf(const s_Array *r, int m) {
    double s = 0.0;
    for (int i = 1; i <= m; ++i) s += kx::A1(r, i) * kx::A1(r, i);
    const double ms = m > 0 ? s / m : 0.0;
    return ms > 0.0 ? std::sqrt(ms) : 0.0;
}

struct Run {
    ResidualFn fn;
    int m, n;
    s_Array *x;
    std::vector<double> step;
    int *evaluations;
    s_SolveControl *progress;
    std::vector<double> best;
    double bestRms = 0.0;
    bool haveBest = false;

    // Evaluates r at the point held in p; counts it and tracks the best.
    bool eval(s_Array *p, s_Array *r, double *rms) {
        // Failed evaluations are counted as well.
        if (evaluations) ++*evaluations;
        if (!fn(p, r)) return false;
        const double v = rmsOf(r, m);
        if (rms) *rms = v;
        // The probes of the Jacobian pass through here too, so a probe that happens to be better
        // than the steps can become the best point. Indexes run from 1, and slot 0 of best is
        // unused.
        if (!haveBest || v < bestRms) {
            haveBest = true;
            bestRms = v;
            for (int j = 1; j <= n; ++j) best[size_t(j)] = kx::A1(p, j);
        }
        return true;
    }
};

} // namespace

int newtonRefine(ResidualFn fn, int m, s_Array *x, const std::vector<double> &steps, int *evaluations,
                 double *objective, double stepTolerance, double residualTolerance, s_SolveControl *progress) {
    const int n = kx_UBound(x, 1);
    if (!fn || m < 1 || n < 1) return 20;
    Run R{fn, m, n, x, std::vector<double>(size_t(n) + 1, 1.0), evaluations, progress,
          std::vector<double>(size_t(n) + 1, 0.0)};
    for (int j = 1; j <= n; ++j)
        if (size_t(j - 1) < steps.size()) R.step[size_t(j)] = steps[size_t(j - 1)];
    // A step of 0 is replaced by 1 where it is used as a divisor.
    auto scaleOf = [&](int j) { return R.step[size_t(j)] != 0.0 ? R.step[size_t(j)] : 1.0; };

    // The SVD works on at least as many rows as columns.
    const int rows = std::max(m, n);
    kx::ScopedArray r(kx_ARRAY_DOUBLE), rp(kx_ARRAY_DOUBLE), b(kx_ARRAY_DOUBLE), J(kx_ARRAY_DOUBLE),
        w(kx_ARRAY_DOUBLE), V(kx_ARRAY_DOUBLE), dx(kx_ARRAY_DOUBLE), trial(kx_ARRAY_DOUBLE);
    if (kx_Redim(r.get(), 1, 1, m) || kx_Redim(rp.get(), 1, 1, m) || kx_Redim(b.get(), 1, 1, rows) ||
        kx_Redim(J.get(), 2, 1, rows, 1, n) || kx_Redim(w.get(), 1, 1, n) || kx_Redim(V.get(), 2, 1, n, 1, n) ||
        kx_Redim(dx.get(), 1, 1, n) || kx_Redim(trial.get(), 1, 1, n))
        return 20;

    int code = 0;
    bool done = false;
    // A round evaluates the residuals at x, builds and decomposes a Jacobian, and takes up to
    // three steps with it before the next round builds a new one.
    for (int round = 1; round <= 1000 && !done; ++round) {
        double rms = 0.0;
        if (!R.eval(x, r.get(), &rms)) {
            // The residuals failed (in any round): not a trial that failed.
            code = 20;
            break;
        }
        // When there are fewer residuals than unknowns, b and J have extra rows. With 2 residuals
        // and 3 unknowns the third row stays zero and adds no condition.
        kx_ZeroArray(b.get());
        for (int i = 1; i <= m; ++i) kx::A1(b.get(), i) = -kx::A1(r.get(), i);
        // Forward-difference Jacobian.
        kx_ZeroArray(J.get());
        for (int j = 1; j <= n && !done; ++j) {
            const double xj = kx::A1(x, j);
            // The probe moves by a thousandth of the unknown's step. A step of 0 gives h = 0, and
            // the test below then leaves the column at zero instead of dividing by it.
            const double h = 0.001 * R.step[size_t(j)];
            kx::A1(x, j) = xj + h;
            double rmsj = 0.0;
            const bool ok = R.eval(x, rp.get(), &rmsj);
            if (progressStop(progress, R.bestRms, ok ? rmsj : rms)) {
                kx::A1(x, j) = xj;
                code = 8;
                done = true;
                break;
            }
            if (ok && h != 0.0)
                for (int i = 1; i <= m; ++i)
                    kx::A2(J.get(), i, j) = (kx::A1(rp.get(), i) - kx::A1(r.get(), i)) / h;
            kx::A1(x, j) = xj;
        }
        if (done) break;
        kx_SVDecomp(J.get(), w.get(), V.get());
        double wmax = 0.0;
        // Singular values under 0.00001 of the largest are set to zero; with a largest of 10,
        // those below 0.0001. Directions that hardly affect the residuals would otherwise produce
        // huge steps.
        for (int j = 1; j <= n; ++j) wmax = std::max(wmax, kx::A1(w.get(), j));
        for (int j = 1; j <= n; ++j)
            if (kx::A1(w.get(), j) < 0.00001 * wmax) kx::A1(w.get(), j) = 0.0;

        for (int inner = 1; inner <= 3 && !done; ++inner) {
            kx_SVBackSub(J.get(), w.get(), V.get(), b.get(), dx.get());
            bool taken = false;
            double A = 0.0, rmsTrial = 0.0;
            // Tries the full step, then 0.9 of it and so on down to 0.1, and takes the first trial
            // that evaluates. A trial with larger residuals is taken as well; the best-point
            // record covers that case.
            for (int f = 10; f >= 1 && !taken; --f) {
                A = 0.0;
                for (int j = 1; j <= n; ++j) {
                    const double s = scaleOf(j);
                    // u is the move in step lengths and up its soft limit, below 1 in size: 0.01
                    // stays about 0.01, 1 becomes 0.71 and 10 becomes 0.995. One bad linearisation
                    // thus cannot throw an unknown far away.
                    const double u = (f / 10.0) * kx::A1(dx.get(), j) / s;
                    const double up = u / std::sqrt(u * u + 1.0);
                    kx::A1(trial.get(), j) = kx::A1(x, j) + up * s;
                    A += std::fabs(up);
                }
                const bool ok = R.eval(trial.get(), rp.get(), &rmsTrial);
                if (progressStop(progress, R.bestRms, ok ? rmsTrial : R.bestRms)) {
                    code = 8;
                    done = true;
                    break;
                }
                taken = ok;
            }
            if (done) break;
            if (!taken) {
                // Code 21: none of the ten shortened trials could be evaluated.
                code = 21;
                done = true;
                break;
            }
            for (int j = 1; j <= n; ++j) kx::A1(x, j) = kx::A1(trial.get(), j);
            // A sums the moves in step lengths, so this tests their average. With 3 unknowns and a
            // tolerance of 0.0001 the run ends once A is 0.0003 or less.
            if (A <= n * stepTolerance) {
                done = true;
                break;
            }
            double sum = 0.0;
            for (int i = 1; i <= m; ++i) {
                // x has moved to the trial, so its residuals become the right side of the next
                // inner step, while the decomposed Jacobian is used again.
                kx::A1(r.get(), i) = kx::A1(rp.get(), i);
                kx::A1(b.get(), i) = -kx::A1(rp.get(), i);
                sum += std::fabs(kx::A1(rp.get(), i));
            }
            // Compares the sum of the absolute residuals, not the rms, so more residuals make the
            // same tolerance stricter.
            if (sum <= residualTolerance) done = true;
        }
    }
    // The best point goes back into x and into the model.
    if (R.haveBest) {
        // The last step need not be the best, and a stopped run may end at a probe. After x is
        // restored, fn must run again because it is what writes x into the model. If no point ever
        // evaluated, x and objective are left alone.
        for (int j = 1; j <= n; ++j) kx::A1(x, j) = R.best[size_t(j)];
        if (evaluations) ++*evaluations;
        fn(x, r.get());
        if (objective) *objective = R.bestRms;
        if (progress && progress->progress) progress->progress(R.bestRms, R.bestRms, progress->user, 0, progress);
    }
    return code;
}

} // namespace kxc

KX_EXTERN_C KXAPI int kx_ConformWithNewtonRaphson(kx_ResidualFn fn, int m, s_Array *x, int *evaluations,
                                                  double *objective, double stepTolerance,
                                                  double residualTolerance, s_SolveControl *progress) {
    if (!x || kx_NDims(x) != 1) return 20;
    const int n = kx_UBound(x, 1);
    // Takes a copy of the steps of the conforming run in progress, if there is one. When their
    // number does not match the unknowns, steps of 1 are used.
    std::vector<double> steps = kxc::runSteps();
    if (int(steps.size()) != n) steps.assign(size_t(std::max(n, 0)), 1.0);
    return kxc::newtonRefine(fn, m, x, steps, evaluations, objective, stepTolerance, residualTolerance, progress);
}
