// A chain of 10^5 points, each resting on the next, within the default 8 MB
// stack: read (supports after their dependents or before them), evaluated,
// invalidated, evaluated again, traced, saved, copied, deleted and freed.
// The work runs in a child process on a thread with an 8 MB stack of its
// own, so a walk that recurses once a level fails the test whatever the
// runner's stack limit.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/child_process.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

constexpr int kLevels = 100000;

// Runs body in a child process on a thread with an 8 MB stack; empty when it
// returned true, else what went wrong (a crash included).
std::string onEightMegabyteStack(const std::function<bool()> &body) {
    return kxtest::runInChild(
        [&] {
            struct Ctx {
                const std::function<bool()> *body;
                bool ok;
            } ctx{&body, false};
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, size_t(8) << 20);
            pthread_t t;
            auto run = [](void *p) -> void * {
                auto *c = static_cast<Ctx *>(p);
                c->ok = (*c->body)();
                return nullptr;
            };
            if (pthread_create(&t, &attr, run, &ctx) != 0) return false;
            pthread_join(t, nullptr);
            pthread_attr_destroy(&attr);
            return ctx.ok;
        },
        600);
}

// c0 rests on c1, ..., c(n-2) on c(n-1), an AbsPoint at the origin; each
// step moves one along x, so ci lies at x = n - 1 - i.
std::string chainText(int n, bool supportsFirst) {
    std::string body;
    body.reserve(size_t(n) * 40);
    auto line = [&](int i) {
        if (i == n - 1)
            body += "AbsPoint c" + std::to_string(i) + " 1 1 / 0 0 0 ;\n";
        else
            body += "RelPoint c" + std::to_string(i) + " 1 1 / c" + std::to_string(i + 1) + " 1 0 0 ;\n";
    };
    if (supportsFirst)
        for (int i = n - 1; i >= 0; --i)
            line(i);
    else
        for (int i = 0; i < n; ++i)
            line(i);
    return "Vesmar 1.34 \nBeginModel;\n" + body + "EndModel;\n";
}

bool topAt(kx_MODEL m, double x) {
    double p[3] = {-1, -1, -1};
    kx_OBJ top = kx_GetObjectFromName(m, "c0");
    if (!top || kx_EvalPoint(top, p) != 1) {
        std::fprintf(stderr, "the top of the chain does not evaluate\n");
        return false;
    }
    if (p[0] != x || p[1] != 0 || p[2] != 0) {
        std::fprintf(stderr, "the top of the chain is at %g %g %g\n", p[0], p[1], p[2]);
        return false;
    }
    return true;
}

class SupportChain : public kxtest::KernelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SupportChain, TenToTheFiveLevelsWithinAnEightMegabyteStack) {
    kxtest::TempFolder dir;
    ASSERT_FALSE(dir.dir.empty());
    const std::string path = dir.write("chain.vz2", chainText(kLevels, GetParam()));
    const std::string saved = dir.path("saved.vz2");
    const std::string failure = onEightMegabyteStack([&] {
        kx_MODEL m = nullptr;
        if (kx_LoadModelFromFile(path.c_str(), nullptr, &m) != 0 || !m || kx_NObjects(m) != kLevels) {
            std::fprintf(stderr, "the chain was not read whole\n");
            return false;
        }
        if (!topAt(m, kLevels - 1)) return false;
        // Moving the bottom clears the whole chain; the top follows it.
        kx_OBJ bottom = kx_GetObjectFromName(m, ("c" + std::to_string(kLevels - 1)).c_str());
        if (!bottom || kx_SetObjectReal(bottom, 0, 10.0) != 0) return false;
        kx_InvalidateObjectAndDependencies(bottom);
        if (kx_TestObjectFlag(kx_GetObjectFromName(m, "c0"), KXOF_VALID)) {
            std::fprintf(stderr, "the top stayed valid\n");
            return false;
        }
        if (!topAt(m, kLevels - 1 + 10.0)) return false;
        // The chain of dependents from the bottom to the top, found whole.
        SDAH path{0, nullptr};
        const int traced = kx_TraceDependency(bottom, kx_GetObjectFromName(m, "c0"), &path);
        kx_RedimSDAH(&path, 0);
        if (traced != kLevels) {
            std::fprintf(stderr, "the traced chain has %d objects\n", traced);
            return false;
        }
        if (kx_SaveModelToFile(saved.c_str(), m, 1, 0) != 0) {
            std::fprintf(stderr, "the chain was not saved\n");
            return false;
        }
        // The saved chain reads back whole.
        kx_MODEL again = nullptr;
        if (kx_LoadModelFromFile(saved.c_str(), nullptr, &again) != 0 || !topAt(again, kLevels - 1 + 10.0))
            return false;
        kx_DestroyModel(again);
        // A copy of the top with all its ancestors.
        SDAH objs{0, nullptr}, set{0, nullptr}, copies{0, nullptr};
        kx_AppendToSDAH(&objs, kx_GetObjectFromName(m, "c0"));
        if (kx_CopyObjectsAndAncestors(&objs, &set, &copies) != 0 || copies.count != kLevels) {
            std::fprintf(stderr, "the chain was not copied (%d copies)\n", copies.count);
            return false;
        }
        kx_InvalidateAllObjects(m);
        kx_OBJ topCopy = nullptr;
        for (int i = 0; i < set.count; ++i)
            if (set.data[i] == kx_GetObjectFromName(m, "c0")) topCopy = copies.data[i];
        double p[3];
        if (!topCopy || kx_EvalPoint(topCopy, p) != 1 || p[0] != kLevels - 1 + 10.0) {
            std::fprintf(stderr, "the copy of the top does not evaluate where the top is\n");
            return false;
        }
        kx_RedimSDAH(&objs, 0);
        kx_RedimSDAH(&set, 0);
        kx_RedimSDAH(&copies, 0);
        // Deleting the original chain from the bottom's dependents up, as
        // the modelling program deletes, then freeing the model.
        SDAH deps{0, nullptr};
        kx_GetAllDependents(bottom, &deps);
        for (int i = deps.count - 1; i >= 0; --i)
            kx_ObjectDestroy(deps.data[i]);
        kx_ObjectDestroy(bottom);
        kx_RedimSDAH(&deps, 0);
        if (kx_NObjects(m) != kLevels) {
            std::fprintf(stderr, "%d objects after the deletion\n", kx_NObjects(m));
            return false;
        }
        kx_DestroyModel(m);
        return true;
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(SupportsAfterOrBefore, SupportChain, ::testing::Bool());

} // namespace
