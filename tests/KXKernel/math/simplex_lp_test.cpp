// The two-phase tableau simplex against scipy's linprog on the same
// programs, its result codes and its trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/minimise.h"
#include "support/kxarrays.h"
#include "support/refnum.h"

using kxt::Arr;

namespace {

// maximise c.x subject to le rows (A x <= b), ge rows and eq rows, x >= 0.
struct Program {
    std::vector<double> c;
    // Rows hold n + 1 numbers, n being the size of c, and b is read at index n. With four
    // variables, {1, 0, 2, 0, 740} stands for x1 + 2 x3 <= 740.
    std::vector<std::vector<double>> le, ge, eq; // each row: coefficients then b
    // The constant of the objective.
    double c0 = 0;
};

// Both codes start at -9, which no test expects, so a code the solver leaves unwritten fails its
// comparison. x stays empty unless an optimum was found.
struct Result {
    int rc = -9, lpCase = -9;
    double objective = 0;
    std::vector<double> x;
};

// Builds the tableau, runs the solver and copies the answer out. Row 1 is the objective, rows 2 to
// m + 1 are the constraints, and row m + 2 stays zero. The constraint rows must follow the order
// le, ge, eq, because the solver is told only the three counts.
Result solve(const Program &p, FILE *trace = nullptr) {
    const int n = int(p.c.size());
    const int m1 = int(p.le.size()), m2 = int(p.ge.size()), m3 = int(p.eq.size()), m = m1 + m2 + m3;
    Arr T, nonbasic(kx_ARRAY_INT), basic(kx_ARRAY_INT), sol;
    kx_Redim(T.p(), 2, 1, m + 2, 1, n + 1);
    for (int i = 1; i <= m + 2; ++i)
        for (int k = 1; k <= n + 1; ++k)
            T(i, k) = 0.0;
    T(1, 1) = p.c0;
    for (int k = 0; k < n; ++k)
        T(1, k + 2) = p.c[k];
    int row = 2;
    for (auto *block : {&p.le, &p.ge, &p.eq})
        for (auto &r : *block) {
            // A row is stored as b - a.x: b goes into column 1 and the coefficients change sign.
            // So x1 <= 1 in two variables becomes 1, -1, 0. Negating a zero coefficient gives
            // -0.0, which is why the expected trace further down contains -0.0000.
            T(row, 1) = r[n];
            for (int k = 0; k < n; ++k)
                T(row, k + 2) = -r[k];
            ++row;
        }
    Result out;
    kx_Redim(nonbasic.p(), 1, 1, n);
    // With no constraints m is 0, and the range 1 to 0 would be empty; the maximum keeps at least
    // one element.
    kx_Redim(basic.p(), 1, 1, std::max(m, 1));
    out.rc = kx_LinProgSimplex(T.p(), m1, m2, m3, &out.lpCase, nonbasic.p(), basic.p(), sol.p(),
                               &out.objective, trace);
    // The solution is read only for an optimum. In the other cases sol may have no dimensions, as
    // the bad input test shows, and indexing it would be invalid.
    if (out.rc == 0 && out.lpCase == 0)
        for (int k = 1; k <= n; ++k)
            out.x.push_back(sol(k));
    return out;
}

// scipy: status (0 optimum, 2 infeasible, 3 unbounded), then -fun and x.
std::vector<double> scipyLinprog(const Program &p) {
    const size_t n = p.c.size();
    // Splits rows into a coefficient matrix and a vector of b. linprog takes inequalities only as
    // <=, so ge rows are passed with sign -1: {0, 1, -1, 2, 0.5} becomes coefficients 0, -1, 1, -2
    // with bound -0.5.
    auto coeffs = [&](const std::vector<std::vector<double>> &rows, double sign) {
        kxt::Mat a;
        std::vector<double> b;
        for (auto &r : rows) {
            a.emplace_back();
            for (size_t k = 0; k < n; ++k)
                a.back().push_back(sign * r[k]);
            b.push_back(sign * r[n]);
        }
        return std::make_pair(a, b);
    };
    auto [aLe, bLe] = coeffs(p.le, 1.0);
    auto [aGe, bGe] = coeffs(p.ge, -1.0);
    aLe.insert(aLe.end(), aGe.begin(), aGe.end());
    bLe.insert(bLe.end(), bGe.begin(), bGe.end());
    auto [aEq, bEq] = coeffs(p.eq, 1.0);
    std::vector<double> negc;
    // linprog minimises, so the objective is negated here and the script prints -r.fun to undo it.
    // The constant c0 is not passed on, so a program compared this way must leave it at 0.
    for (double v : p.c)
        negc.push_back(-v);
    std::string s = "import numpy as np\nfrom scipy.optimize import linprog\n";
    s += "kw={}\n";
    // An empty block is left out of the keyword arguments, since an array made from an empty list
    // would not have the two dimensions linprog expects.
    if (!aLe.empty())
        s +=
            "kw['A_ub']=np.array(" + kxt::pyMat(aLe) + ");kw['b_ub']=np.array(" + refnum::pyList(bLe) + ")\n";
    if (!aEq.empty())
        s +=
            "kw['A_eq']=np.array(" + kxt::pyMat(aEq) + ");kw['b_eq']=np.array(" + refnum::pyList(bEq) + ")\n";
    // The script prints the status, then the objective or a 0 in its place, then x for an optimum.
    // A run that worked therefore yields at least two numbers, which the caller checks before
    // indexing.
    s += "r=linprog(np.array(" + refnum::pyList(negc) +
         "),bounds=(0,None),method='highs',**kw)\n"
         "print(r.status, repr(-r.fun) if r.status==0 else 0, ' '.join(repr(v) for v in (r.x if r.status==0 "
         "else [])))\n";
    return refnum::runNumbers(s);
}

TEST(LinearProgramming, DocumentedSmallCases) {
    Result r = solve({{1, 1}, {{1, 0, 1}, {0, 1, 2}}, {}, {}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.lpCase, 0);
    EXPECT_DOUBLE_EQ(r.objective, 3.0);
    EXPECT_EQ(r.x, (std::vector<double>{1, 2}));
    // x + y <= 1 and x + y >= 2 cannot both hold, hence case -1. In the next program x - y <= 1
    // lets both variables grow together without end, hence case 1.
    r = solve({{1, 1}, {{1, 1, 1}}, {{1, 1, 2}}, {}});
    EXPECT_EQ(r.lpCase, -1);
    r = solve({{1, 1}, {{1, -1, 1}}, {}, {}});
    EXPECT_EQ(r.lpCase, 1);
}

// Without constraints a gaining direction runs without limit and a losing
// one stays at the origin.
TEST(LinearProgramming, ProgramsWithoutConstraints) {
    Result up = solve({{1, 0.5}, {}, {}, {}});
    EXPECT_EQ(up.rc, 0);
    EXPECT_EQ(up.lpCase, 1);
    Result down = solve({{-1, -0.5}, {}, {}, {}});
    EXPECT_EQ(down.rc, 0);
    EXPECT_EQ(down.lpCase, 0);
    EXPECT_EQ(down.objective, 0.0);
    EXPECT_EQ(down.x, (std::vector<double>{0, 0}));
}

TEST(LinearProgramming, BadInputSetsTheCase) {
    Arr T, nb(kx_ARRAY_INT), b(kx_ARRAY_INT), sol;
    // Three rows and three columns fit exactly one constraint in two variables, as m + 2 = 3 and n
    // + 1 = 3.
    kx_Redim(T.p(), 2, 1, 3, 1, 3);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k)
            T(i, k) = 1.0;
    T(2, 1) = -1.0; // a negative right-hand side
    int lpCase = 0; // a stale "optimum" must not survive
    double obj = 42;
    // The refusal returns 2 and overwrites the stale case, but leaves the objective at 42 and sol
    // without dimensions.
    EXPECT_EQ(kx_LinProgSimplex(T.p(), 1, 0, 0, &lpCase, nb.p(), b.p(), sol.p(), &obj, nullptr), 2);
    EXPECT_EQ(lpCase, -1);
    EXPECT_EQ(obj, 42);
    EXPECT_EQ(kx_NDims(sol.p()), 0);
    lpCase = 0;
    // The right-hand side is valid again, so the next call fails for its counts alone: two
    // constraints need four rows and T has three.
    T(2, 1) = 1.0;
    EXPECT_EQ(kx_LinProgSimplex(T.p(), 1, 1, 0, &lpCase, nb.p(), b.p(), sol.p(), &obj, nullptr), 1);
    EXPECT_EQ(lpCase, -1);
}

TEST(LinearProgramming, MatchesScipyOnMixedPrograms) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const Program programs[] = {
        // The published four-variable example: optimum 17.025.
        {{1, 1, 3, -0.5}, {{1, 0, 2, 0, 740}, {0, 2, 0, -7, 0}}, {{0, 1, -1, 2, 0.5}}, {{1, 1, 1, 1, 9}}},
        {{3, 2, 4}, {{1, 1, 2, 4}, {2, 0, 3, 5}}, {{2, 1, 3, 7}}, {}},
        {{-1, -2, 1}, {{1, 1, 1, 10}}, {{1, 0, 1, 2}}, {{0, 1, -1, 1}}},
        {{2, 1}, {{1, -1, 2}}, {{1, 1, 1}}, {}},  // unbounded
        {{1, 2}, {{1, 1, 2}}, {{1, 1, 3}}, {}},   // infeasible
        {{1, 1}, {}, {}, {{1, 2, 4}, {2, 1, 5}}}, // equalities only
        {{5, 4, 3}, {{2, 3, 1, 5}, {4, 1, 2, 11}, {3, 4, 2, 8}}, {}, {}},
        // Degenerate: the classic program on which a plain ratio test cycles.
        {{0.75, -20, 0.5, -6}, {{0.25, -8, -1, 9, 0}, {0.5, -12, -0.5, 3, 0}, {0, 0, 1, 0, 1}}, {}, {}},
        {{1, 0}, {}, {}, {{1, 1, 2}, {2, 2, 4}}},          // a redundant equality
        {{1, 1}, {{1, 1, 4}}, {{1, -1, 0}}, {{1, -2, 0}}}, // right-hand sides of 0
    };
    for (size_t i = 0; i < std::size(programs); ++i) {
        const Program &p = programs[i];
        auto ref = scipyLinprog(p);
        ASSERT_GE(ref.size(), 2u) << i;
        Result r = solve(p);
        ASSERT_EQ(r.rc, 0) << i;
        const int status = int(ref[0]);
        // A status outside the three known ones maps to 99, which the solver's case cannot match,
        // so a failed reference run shows up as a test failure.
        const int expectCase = status == 0 ? 0 : status == 2 ? -1 : status == 3 ? 1 : 99;
        ASSERT_EQ(r.lpCase, expectCase) << i;
        if (expectCase == 0) {
            EXPECT_NEAR(r.objective, ref[1], 1e-9) << i;
            // The optimum point may not be unique: check ours is feasible
            // and reaches the optimum.
            double cx = 0;
            for (size_t k = 0; k < p.c.size(); ++k) {
                EXPECT_GE(r.x[k], -1e-12);
                cx += p.c[k] * r.x[k];
            }
            EXPECT_NEAR(cx, ref[1], 1e-9) << i;
            // Evaluates a row's left side at the solver's point; the bound at the end of the row
            // is not part of the sum. For the equalities x + 2y = 4 and 2x + y = 5 the point is
            // (2, 1), giving 4 and 5.
            auto lhs = [&](const std::vector<double> &row) {
                double s = 0;
                for (size_t k = 0; k < p.c.size(); ++k)
                    s += row[k] * r.x[k];
                return s;
            };
            const size_t nn = p.c.size();
            for (auto &row : p.le)
                EXPECT_LE(lhs(row), row[nn] + 1e-9);
            for (auto &row : p.ge)
                EXPECT_GE(lhs(row), row[nn] - 1e-9);
            for (auto &row : p.eq)
                EXPECT_NEAR(lhs(row), row[nn], 1e-9);
        }
    }
}

TEST(LinearProgramming, TraceIsWrittenBeforeEachExchange) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    Result r = solve({{1, 1}, {{1, 0, 1}, {0, 1, 2}}, {}, {}}, f);
    ASSERT_EQ(r.lpCase, 0);
    // The stream was just written, and C requires a repositioning call before it may be read.
    std::rewind(f);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    // The starting state for n = 2: the basis holds 3 and 4, the slacks of the two constraints,
    // while variables 1 and 2 are nonbasic. Only this first block is compared as text.
    const std::string first = "\nir = 0\niposv: 3 4 \nizrov: 1 2 \n"
                              " 1   0.0000   1.0000   1.0000 \n"
                              " 2   1.0000  -1.0000  -0.0000 \n"
                              " 3   2.0000  -0.0000  -1.0000 \n"
                              " 4   0.0000   0.0000   0.0000 \n"
                              "\n----------------------------------------------\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    // Two exchanges, one block each.
    size_t blocks = 0;
    // Stepping one past each match keeps find from returning the same position forever.
    for (size_t at = 0; (at = text.find("ir = ", at)) != std::string::npos; ++at)
        ++blocks;
    EXPECT_EQ(blocks, 2u);
}

// A constant in the objective is carried, never taken for a negative
// right-hand side: maximise -3 + x subject to x <= 2 is -1 at x = 2.
TEST(LinearProgramming, ObjectiveWithANegativeConstant) {
    Program p;
    p.c = {1};
    p.c0 = -3;
    p.le = {{1, 2}};
    const Result r = solve(p);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.lpCase, 0);
    EXPECT_DOUBLE_EQ(r.objective, -1.0);
    ASSERT_EQ(r.x.size(), 1u);
    EXPECT_DOUBLE_EQ(r.x[0], 2.0);
}

} // namespace
