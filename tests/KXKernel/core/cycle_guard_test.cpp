// The guard against support cycles: an object that stands on itself, read
// from a model file and asked for again after its cycle error was cleared,
// fails with an error; no evaluator recurses until the stack runs out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

// The snakes fixture with records that stand on themselves, directly or
// through another: copies of curves, poly graphs and relative snakes.
std::string cyclicModel() {
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/models/sweep/snakes.vz2");
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    const std::string cycles = "AbsPoint CYA 1 1 / 0.5 0.25 0 ;\n"
                               "CopyCurve CYC 1 1 6x2 / * CYC * CYA 2 1 0.5 ;\n"
                               "CopyCurve CYD 1 1 6x2 / * CYE * CYA 2 1 0.5 ;\n"
                               "CopyCurve CYE 1 1 6x2 / * CYD * CYA 2 1 0.5 ;\n"
                               "PolyGraph CYG /\n    { CYG 1 } ;\n"
                               "PolyGraph CYH /\n    { CYI 1 } ;\n"
                               "PolyGraph CYI /\n    { CYH 1 } ;\n"
                               "RelSnake CYS 1 1 8x1 / * CYS M15 M16 * ;\n"
                               "RelSnake CYT 1 1 8x1 / * CYU M15 M16 * ;\n"
                               "RelSnake CYU 1 1 8x1 / * CYT M15 M16 * ;\n";
    const size_t at = text.find("EndModel;");
    text.insert(at, cycles);
    return text;
}

TEST(CycleGuard, ObjectsStandingOnThemselvesFailWithoutRecursingWithoutEnd) {
    const std::string text = cyclicModel();
    const std::string failed = kxtest::runInChild([&] {
        kx_AccessInit(nullptr);
        kx_MODEL m = kxtest::readText(text);
        if (!m) return false;
        bool ok = true;
        for (const char *name : {"CYC", "CYD", "CYE", "CYG", "CYH", "CYI", "CYS", "CYT", "CYU"}) {
            kx_OBJ o = kx_GetObjectFromName(m, name);
            if (!o || kx_GetObjectError(o) != KX_ERR_CYCLIC_DEPENDENCY) {
                std::fprintf(stderr, "%s: read with error %d\n", name, o ? kx_GetObjectError(o) : -1);
                ok = false;
                continue;
            }
        }
        // Asked again with the errors cleared, as after an edit upstream.
        for (int round = 0; round < 2; ++round)
            for (const char *name : {"CYC", "CYD", "CYE", "CYG", "CYH", "CYI", "CYS", "CYT", "CYU"}) {
                for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                    if (kx_GetObjectError(o) == KX_ERR_CYCLIC_DEPENDENCY) kx_ClearObjectError(o);
                kx_OBJ o = kx_GetObjectFromName(m, name);
                double p[3] = {0, 0, 0}, g[2] = {0, 0};
                const double t = 0.4;
                int answered = 0;
                if (kx_GetObjectType(o) == KX_TYPE_POLYGRAPH)
                    answered = round ? kx_EvalGraph(o, &t, 1, 0, g) : kx_ForceValidTable(o);
                else
                    answered = round ? kx_CurvePt(o, t, p) : kx_ForceValidTable(o);
                if (answered || kx_GetObjectError(o) == 0) {
                    std::fprintf(stderr, "%s: round %d answered %d with error %d\n", name, round, answered,
                                 kx_GetObjectError(o));
                    ok = false;
                }
            }
        kx_DestroyModel(m);
        kx_AccessDone();
        return ok;
    });
    EXPECT_EQ(failed, "");
}

} // namespace
