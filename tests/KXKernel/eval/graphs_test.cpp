// Graphs: BGraph values, derivatives and breaks; PolyGraph intervals,
// scaling of derivatives, extrapolation, errors and breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::Arg;
using kxtest::build;

class Graphs : public kxtest::KernelTest {
protected:
    kx_OBJ bgraph(const std::vector<double> &values, int degree) {
        std::vector<Arg> args(values.begin(), values.end());
        return build(model, (std::string("G").append(std::to_string(counter++))).c_str(), "BGraph", args,
                     {degree}, {int32_t(values.size())});
    }
    kx_OBJ poly(const std::vector<std::pair<kx_OBJ, double>> &parts) {
        std::vector<Arg> args;
        for (auto &p : parts) {
            args.emplace_back(p.first);
            args.emplace_back(p.second);
        }
        return build(model, (std::string("PG").append(std::to_string(counter++))).c_str(), "PolyGraph", args,
                     {}, {int32_t(parts.size())});
    }
    // Values [i][d] at ts.
    std::vector<double> eval(kx_OBJ g, const std::vector<double> &ts, int nd, int *ok = nullptr) {
        std::vector<double> out(ts.size() * size_t(nd + 1), 0.0);
        const int r = kx_EvalGraph(g, ts.data(), int(ts.size()), nd, out.data());
        if (ok)
            *ok = r;
        else
            EXPECT_EQ(r, 1);
        return out;
    }
    int counter = 0;
};

TEST_F(Graphs, BGraphValuesDerivativesAndBreaks) {
    // Quadratic 0.4 t (1 - t) + t^2.
    kx_OBJ q = bgraph({0, 0.2, 1}, 2);
    const std::vector<double> r = eval(q, {0.5, 0.8}, 3);
    EXPECT_NEAR(r[0], 0.35, 1e-15);
    EXPECT_NEAR(r[1], 1.0, 1e-14);
    EXPECT_NEAR(r[2], 1.2, 1e-13);
    EXPECT_NEAR(r[3], 0.0, 1e-15);
    EXPECT_NEAR(eval(q, {0.8}, 0)[0], 0.4 * 0.8 * 0.2 + 0.64, 1e-15);
    // A cubic with six values: breaks at 1/3 and 2/3 with level 3, and
    // values equal to those with derivatives asked for.
    kx_OBJ c = bgraph({0, 0.3, -0.2, 0.8, 0.5, 1}, 3);
    SDAF b{0, nullptr};
    SDAI l{0, nullptr};
    ASSERT_EQ(kx_GetGraphBreaks(c, &b, &l), 1);
    ASSERT_EQ(b.count, 2);
    EXPECT_NEAR(b.data[0], 1.0 / 3, 1e-15);
    EXPECT_NEAR(b.data[1], 2.0 / 3, 1e-15);
    EXPECT_EQ(l.data[0], 3);
    kx_RedimSDAF(&b, 0);
    kx_RedimSDAI(&l, 0);
    for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        const std::vector<double> v0 = eval(c, {t}, 0), v2 = eval(c, {t - 1e-4, t, t + 1e-4}, 2);
        EXPECT_NEAR(v0[0], v2[3], 1e-14);
        EXPECT_NEAR(v2[4], (v2[6] - v2[0]) / 2e-4, 1e-6);
    }
    // The class evaluation keeps the breaks with their values.
    ASSERT_EQ(kx_ForceValidTable(c), 1);
    ASSERT_EQ(kx_NumGraphBreaks(c, -1), 2);
    EXPECT_NEAR(kx_GetGraphBreak(c, -1, 1)->value[0], eval(c, {1.0 / 3}, 0)[0], 1e-12);
}

TEST_F(Graphs, PolyGraphChainsItsComponents) {
    kx_OBJ g1 = bgraph({0, 0.5}, 1);        // 0.5 t
    kx_OBJ g2 = bgraph({0.5, 0.2, 1.0}, 2); // starts at 0.5
    // One component: that component, whatever end value is stored.
    kx_OBJ one = poly({{g2, 0.3}});
    EXPECT_NEAR(eval(one, {0.6}, 0)[0], eval(g2, {0.6}, 0)[0], 1e-15);
    // Two components with end values 0.4 and 0.9: t = 0.4 belongs to the
    // second at s = 0; the second runs to 1.
    kx_OBJ p = poly({{g1, 0.4}, {g2, 0.9}});
    const std::vector<double> r = eval(p, {0.4, 0.2, 0.7, 1.0, -0.5, 1.5}, 2);
    const std::vector<double> a = eval(g1, {0.5, -1.25}, 2), b = eval(g2, {0.0, 0.5, 1.0, 1.1 / 0.6}, 2);
    EXPECT_NEAR(r[0], b[0], 1e-15);
    EXPECT_NEAR(r[1], b[1] / 0.6, 1e-13);
    EXPECT_NEAR(r[3], a[0], 1e-15);
    EXPECT_NEAR(r[4], a[1] / 0.4, 1e-13);
    EXPECT_NEAR(r[6], b[3], 1e-15);
    EXPECT_NEAR(r[7], b[4] / 0.6, 1e-13);
    EXPECT_NEAR(r[8], b[5] / 0.36, 1e-12);
    EXPECT_NEAR(r[9], b[6], 1e-15);
    // Below 0 and above 1: the first and the last component extrapolate.
    EXPECT_NEAR(r[12], a[3], 1e-15);
    EXPECT_NEAR(r[15], b[9], 1e-15);
    // Breaks: the transition with level 1 and the components' own, scaled.
    kx_OBJ c3 = bgraph({0.5, 0.6, 0.7, 0.9, 1.0}, 2); // breaks 1/3, 2/3 of its own
    kx_OBJ p2 = poly({{g1, 0.4}, {c3, 1.0}});
    SDAF br{0, nullptr};
    SDAI lv{0, nullptr};
    ASSERT_EQ(kx_GetGraphBreaks(p2, &br, &lv), 1);
    ASSERT_EQ(br.count, 3);
    EXPECT_NEAR(br.data[0], 0.4, 1e-15);
    EXPECT_EQ(lv.data[0], 1);
    EXPECT_NEAR(br.data[1], 0.4 + 0.6 / 3, 1e-15);
    EXPECT_NEAR(br.data[2], 0.4 + 1.2 / 3, 1e-15);
    EXPECT_EQ(lv.data[1], 2);
    kx_RedimSDAF(&br, 0);
    kx_RedimSDAI(&lv, 0);
    // One component: its own breaks.
    ASSERT_EQ(kx_GetGraphBreaks(poly({{c3, 0.3}}), &br, &lv), 1);
    ASSERT_EQ(br.count, 2);
    EXPECT_NEAR(br.data[0], 1.0 / 3, 1e-15);
    EXPECT_NEAR(br.data[1], 2.0 / 3, 1e-15);
    kx_RedimSDAF(&br, 0);
    kx_RedimSDAI(&lv, 0);
}

TEST_F(Graphs, PolyGraphErrors) {
    kx_OBJ g1 = bgraph({0, 0.5}, 1), g2 = bgraph({0.5, 1}, 1), g3 = bgraph({1, 2}, 1),
           off = bgraph({0.7, 1}, 1);
    struct Case {
        std::vector<std::pair<kx_OBJ, double>> parts;
        int error;
    } cases[] = {
        {{{g1, 0.5}, {g2, 0.5}, {g3, 0.8}}, 245},
        {{{g1, 0.0}, {g2, 1.0}}, 245},
        {{{g1, 0.5}, {kx_DEFAULTOBJECT, 1.0}}, 263},
        {{{g1, 0.5}, {off, 1.0}}, 331},
        {{}, KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES}, // no component: no value to give
    };
    for (const Case &c : cases) {
        kx_OBJ p = poly(c.parts);
        ASSERT_NE(p, nullptr);
        int ok = -1;
        eval(p, {0.5}, 0, &ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(kx_GetObjectError(p), c.error);
        // Evaluated as an object, as the model's evaluation meets it: the
        // same failure, with its code.
        kx_OBJ q = poly(c.parts);
        EXPECT_EQ(kx_ForceValidTable(q), 0);
        EXPECT_EQ(kx_GetObjectError(q), c.error);
    }
    // A failing component is a support error of the PolyGraph.
    kx_OBJ bad = build(model, "BADG", "BGraph", {}, {1}, {0});
    if (bad) {
        kx_OBJ p = poly({{bad, 0.5}, {g2, 1.0}});
        int ok = -1;
        eval(p, {0.5}, 0, &ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(kx_GetObjectError(p), 192);
    }
}

} // namespace
