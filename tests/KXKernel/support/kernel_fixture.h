// A started kernel with one model, and helpers that build objects through
// the C interface as a host does.
#ifndef KXKERNEL_TESTS_KERNEL_FIXTURE_H
#define KXKERNEL_TESTS_KERNEL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace kxtest {

// One argument of an object under construction: a literal real or a support.
struct Arg {
    bool isObj;
    double value;
    kx_OBJ obj;
    Arg(double v) : isObj(false), value(v), obj(nullptr) {}
    Arg(int v) : isObj(false), value(v), obj(nullptr) {}
    Arg(kx_OBJ o) : isObj(true), value(0), obj(o) {}
};

inline int32_t *mallocSizes(const std::vector<int32_t> &sizes) {
    if (sizes.empty()) return nullptr;
    auto *p = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
    std::memcpy(p, sizes.data(), sizes.size() * sizeof(int32_t));
    return p;
}

// Builds an object of the named type from supports-and-reals, integers and
// list sizes; returns null when the kernel refuses it.
// The B-rep of n surfaces through the kernel's list form.
inline int brepOfSurfaces(const kx_OBJ *surfaces, int n, double tol, BRep *brep) {
    SDAH list{n, const_cast<kx_OBJ *>(surfaces)};
    return kx_GetBRepOfSurfaces(&list, tol, brep);
}

inline kx_OBJ build(kx_MODEL m, const char *name, const char *type, std::vector<Arg> args = {},
                    std::vector<int32_t> ints = {}, std::vector<int32_t> sizes = {}, bool transient = false) {
    SDAI si{0, nullptr};
    for (int32_t v : ints) kx_AppendToSDAI(&si, v);
    SDARS sr{0, 0, 0, nullptr};
    for (const Arg &a : args) {
        if (a.isObj) kx_AppendSuppToSDARS(&sr, a.obj);
        else kx_AppendRealToSDARS(&sr, a.value);
    }
    SDAS ss{0, nullptr};
    const int t = kx_GetTypeNo(type);
    if (transient) return kx_ObjectConstructTransient(m, name, t, &si, &sr, &ss, mallocSizes(sizes));
    kx_OBJ o = kx_ObjectConstruct(m, name, t, 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, mallocSizes(sizes));
    if (!o) {
        // A refused construction before allocation leaves the arrays here.
        kx_RedimSDAI(&si, 0);
        kx_FreeSDARS(&sr);
        kx_RedimSDAS(&ss, 0);
    }
    return o;
}

inline kx_OBJ point(kx_MODEL m, const char *name, double x = 0, double y = 0, double z = 0) {
    return build(m, name, "AbsPoint", {x, y, z});
}

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        kx_SetCallbacksEnabled(1);
        kx_AccessInit(nullptr);
        model = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        while (kx_NModels() > 0) kx_DestroyModel(kx_GetModelAtIndex(0));
        kx_AccessDone();
    }
    // Restarts the kernel with a type list; models are destroyed first, since
    // a restart forgets them without freeing them.
    void restart(const int32_t *typeList) {
        while (kx_NModels() > 0) kx_DestroyModel(kx_GetModelAtIndex(0));
        kx_AccessInit(typeList);
        model = kx_CreateModel("Vesmar", nullptr);
    }
    kx_MODEL model = nullptr;
};

// Records the arguments of host callbacks by slot.
// The undo journal on for a scope and off after it, however the test ends.
struct UndoJournalScope {
    int enabled = kx_UndoEnable(1); // 0 when switched on
    ~UndoJournalScope() { kx_UndoEnable(0); }
};

struct CallbackLog {
    static std::vector<std::pair<int, void *>> &calls() {
        static std::vector<std::pair<int, void *>> c;
        return c;
    }
    template <int Slot>
    static void record(void *arg) { calls().emplace_back(Slot, arg); }
    static int count(int slot) {
        int n = 0;
        for (auto &c : calls())
            if (c.first == slot) ++n;
        return n;
    }
};

// Evaluations of each object that the kernel reported through the
// object-evaluated callback since CountEvaluations() was last called.
inline std::map<kx_OBJ, int> &evaluations() {
    static std::map<kx_OBJ, int> counts;
    return counts;
}

// Clears the counts and installs the callback that keeps them.
inline void CountEvaluations() {
    evaluations().clear();
    kx_SetCallback(KXCB_OBJECT_EVALUATED,
                   [](void *arg) { evaluations()[static_cast<KXEvaluatedNote *>(arg)->object]++; });
}

} // namespace kxtest

// The suite of the seed evaluation tests, which need only the bare kernel
// fixture.
using Seeds = kxtest::KernelTest;

#endif
