// One question asked of every entity type and every support slot of its
// pattern: what does the object do when what it stands on goes away, is
// replaced, comes back, or is reached through a pick from an object list?
//
// Each type is built from its pattern on a pool of evaluated supports (the
// first pool object that the letter accepts, a second one for the second
// item of a list) and evaluated. Then, for every object letter of the
// pattern, the object is built again on a private copy of that support and:
// 1. the copy is destroyed: the object is in error with a support code,
//    never valid with another shape, never the internal fault code;
// 2. the destruction is undone: the object evaluates exactly as before;
// 3. the support is replaced through kx_ReplaceObject by another object of
//    its class: the object follows it (it evaluates as one built on the new
//    support directly), callback 6 names the two, no callback 4 is sent;
//    then through kx_ReplaceObject2 back to a copy of the first: the object
//    follows again and no callback is sent;
// 4. the object is built on a pick of the support from an object list
//    (an LSObject) instead: it evaluates identically, and its exact NURB
//    form, polyline length, breaks and its evaluation with the master-curve
//    reversal switch on answer as for the object on the support itself.
// Throughout, evaluating an object never leaves an error on a support of the
// pool. Every case that breaks a rule is printed and fails the test, but for
// a short list of known cases printed with their reason; types that do not
// evaluate on the generic pool are tried on supports made for them, and the
// rest are printed with their error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

#include "kxkernel/derived.h"
#include "kxkernel/model_reader.h"
#include "support/kernel_fixture.h"
#include "support/kxarrays.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

// The calls of callbacks 4 (destroyed) and 6 (replaced) in order.
struct Events {
    static std::vector<std::pair<int, std::vector<void *>>> &all() {
        static std::vector<std::pair<int, std::vector<void *>>> v;
        return v;
    }
    static void destroyed(void *o) { all().push_back({KXCB_OBJECT_DESTROYED, {o}}); }
    static void replaced(void *arg) {
        auto *n = static_cast<KXReplacedNote *>(arg);
        all().push_back({KXCB_OBJECT_REPLACED, {n->oldObject, n->newObject}});
    }
};

// A type's arguments as built from its pattern, with the pattern letter and
// list repetition of each object argument.
struct Recipe {
    int type = 0;
    std::vector<Arg> args;
    std::vector<int32_t> ints, sizes;
    std::vector<char> letter; // per argument: its pattern letter (0 for a real)
    std::vector<int> rep;     // per argument: its list repetition (0 outside lists)
    std::vector<std::string> strs; // file names of the tabulated types
};

// What an object evaluates to, sampled at fixed parameters by its class; an
// empty sample when the class has no sampler (the validity is compared then).
std::vector<double> sample(kx_OBJ o) {
    std::vector<double> v;
    auto add = [&](const double *p, int n) { v.insert(v.end(), p, p + n); };
    double p[12] = {0};
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_POINT:
        if (kx_EvalPoint(o, p)) add(p, 3);
        break;
    case KX_CLASS_CURVE:
        for (double t : {0.0, 0.13, 0.5, 0.77, 1.0})
            if (kx_CurvePt(o, t, p)) add(p, 3);
        break;
    case KX_CLASS_SURFACE:
        for (double u : {0.0, 0.3, 1.0})
            for (double w : {0.0, 0.6, 1.0}) {
                const double uv[2] = {u, w};
                if (kx_SurfPoint(o, uv, p)) add(p, 3);
            }
        break;
    case KX_CLASS_SOLID:
        for (double t : {0.0, 0.4, 1.0})
            if (kx_SolidPt(o, t, 0.5 * t, 1 - t, p)) add(p, 3);
        break;
    case KX_CLASS_FRAME:
        if (kx_EvalFrame(o, p, p + 3)) add(p, 12);
        break;
    case KX_CLASS_PLANE:
        if (kx_EvalPlane(o, p, p + 3)) add(p, 6);
        break;
    case KX_CLASS_REAL: {
        s_UnitedReal r{};
        if (kx_EvalReal(o, &r)) v.push_back(r.value);
        break;
    }
    case KX_CLASS_GRAPH: {
        const double t[3] = {0.1, 0.5, 0.9};
        double g[6] = {0};
        if (kx_EvalGraph(o, t, 3, 0, g)) add(g, 3);
        break;
    }
    default: {
        BBox b{};
        if (kx_ForceValidTable(o) && kx_GetObjectBBox(o, &b)) {
            add(b.min, 3);
            add(b.max, 3);
        }
    }
    }
    return v;
}

std::string show(const std::vector<double> &v) {
    std::string s;
    for (size_t i = 0; i < v.size() && i < 6; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.6g", i ? " " : "", v[i]);
        s += b;
    }
    return v.size() > 6 ? s + " ..." : s;
}

bool same(const std::vector<double> &a, const std::vector<double> &b, double tol = 1e-9) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol * (1 + std::fabs(a[i])))) return false;
    return true;
}

class SupportSweep : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_UndoEnable(1);
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(model, nullptr);
        // The journal records only the destructions that are undone; the
        // rest of the work is done with it suspended.
        kx_UndoSuspend(1);
        Events::all().clear();
        kx_SetCallback(KXCB_OBJECT_DESTROYED, Events::destroyed);
        kx_SetCallback(KXCB_OBJECT_REPLACED, Events::replaced);
    }
    void TearDown() override {
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir);
        kx_SetCallback(KXCB_OBJECT_DESTROYED, nullptr);
        kx_SetCallback(KXCB_OBJECT_REPLACED, nullptr);
        kx_UndoSuspend(0);
        kx_UndoEnable(0);
        KernelTest::TearDown();
    }

    // The pool: evaluated objects of every class a pattern letter asks for,
    // two of each where a replacement needs a second one of the same kind.
    void makePool() {
        kx_OBJ d = kx_DEFAULTOBJECT;
        kxtest::SurfaceBuilder sb(model);
        kx_OBJ p0 = point(model, "Q0", 0.1, 0.2, 0.3), p1 = point(model, "Q1", 1, 0.5, 0.2),
               p2 = point(model, "Q2", 0.3, 1.2, 0.9), p3 = point(model, "Q3", 0.9, 1.1, 0.4);
        kx_OBJ arc = build(model, "AR", "Arc", {d, p0, p2, p1}, {4, 1, 1});
        kx_OBJ arc2 = build(model, "AR2", "Arc", {d, p1, p3, p2}, {4, 1, 1});
        kx_OBJ sphere = sb.sphereOctant(2);
        kx_OBJ sphere2 = sb.sphereOctant(3);
        kx_OBJ mag = build(model, "MG", "AbsMagnet", {sphere, 0.3, 0.4});
        kx_OBJ mag2 = build(model, "MG2", "AbsMagnet", {sphere, 0.7, 0.6});
        kx_OBJ snake = build(model, "SN", "LineSnake", {d, mag, mag2}, {4, 1, 1});
        kx_OBJ snake2 = build(model, "SN2", "LineSnake", {d, mag2, mag}, {4, 1, 1});
        kx_OBJ mesh = build(model, "TM", "SurfTriMesh", {sphere}, {0, 0, 0, 4, 4, 0});
        kx_OBJ mesh2 = build(model, "TM2", "SurfTriMesh", {sphere2}, {0, 0, 0, 4, 4, 0});
        kx_OBJ tmm = build(model, "TMM", "TMAbsMagnet", {mesh, 0.2, 0.3}, {2});
        kx_OBJ tmm2 = build(model, "TMM2", "TMAbsMagnet", {mesh, 0.6, 0.1}, {5});
        pool = {p0,
                p1,
                p2,
                p3,
                build(model, "BD", "AbsBead", {arc, 0.4}),
                build(model, "BD2", "AbsBead", {arc, 0.7}),
                mag,
                mag2,
                build(model, "RG", "AbsRing", {snake, 0.5}),
                build(model, "RG2", "AbsRing", {snake, 0.25}),
                build(model, "LN", "Line", {d, p0, p1}, {4, 1}),
                build(model, "LN2", "Line", {d, p2, p3}, {4, 1}),
                arc,
                arc2,
                snake,
                snake2,
                sphere,
                sphere2,
                build(model, "FR", "Frame3", {p0, p1, p2}),
                build(model, "FR2", "Frame3", {p1, p2, p3}),
                build(model, "XP", "XPlane", {0.5}),
                build(model, "YP", "YPlane", {0.25}),
                build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4}),
                build(model, "RL2", "Relabel", {0.0, 0.375, 0.75, 1.0}, {2}, {4}),
                build(model, "GR", "BGraph", {0.1, 0.8, 0.3}, {1}, {3}),
                build(model, "GR2", "BGraph", {0.2, 0.4, 0.9}, {1}, {3}),
                build(model, "KL", "KnotList", {0.0, 0.25, 0.5, 1.0}, {}, {4}),
                build(model, "KL2", "KnotList", {0.0, 0.4, 0.6, 1.0}, {}, {4}),
                build(model, "BOX", "BlockSolid", {d, d, d, d, p0, p2}, {2, 1, 2, 1, 2, 1, 0}),
                build(model, "BOX2", "BlockSolid", {d, d, d, d, p1, p3}, {2, 1, 2, 1, 2, 1, 0}),
                build(model, "V", "Variable", {0.5, 0.0, 1.0}),
                build(model, "V2", "Variable", {0.375, 0.0, 1.0}),
                build(model, "ZC", "ZContours", {0.0, 0.5, sphere}, {1, 2}, {1}),
                build(model, "ZC2", "ZContours", {0.1, 0.4, sphere}, {1, 2}, {1}),
                mesh,
                mesh2,
                tmm,
                tmm2};
        kx_OBJ tms = build(model, "TS", "TMBSnake", {d, tmm, tmm2}, {10, 1, 1, 0}, {2});
        kx_OBJ tms2 = build(model, "TS2", "TMBSnake", {d, tmm2, tmm}, {10, 1, 1, 0}, {2});
        kx_OBJ box = kx_GetObjectFromName(model, "BOX");
        for (kx_OBJ o : {tms, tms2, build(model, "TR", "TMAbsRing", {tms, 0.5}), build(model, "TR2", "TMAbsRing", {tms, 0.3}),
                         build(model, "SD", "AbsSeed", {box, 0.3, 0.4, 0.5}, {1}),
                         build(model, "SD2", "AbsSeed", {box, 0.6, 0.2, 0.1}, {1})})
            pool.push_back(o);
        pool.push_back(build(model, "OL", "ObjectList", {p0, p1}, {}, {2}));
        pool.push_back(build(model, "OL2", "ObjectList", {p2, p3}, {}, {2}));
        for (kx_OBJ o : pool) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o) << ": " << kx_GetObjectError(o);
        }
        // Supports of the hand-made recipes, kept out of the pool.
        auto magnet = [&](const char *n, double u, double v) { return build(model, n, "AbsMagnet", {sphere, u, v}); };
        build(model, "hXS1", "LineSnake", {d, magnet("hM1", 0.2, 0.5), magnet("hM2", 0.8, 0.5)}, {4, 1, 1});
        build(model, "hXS2", "LineSnake", {d, magnet("hM3", 0.5, 0.2), magnet("hM4", 0.5, 0.8)}, {4, 1, 1});
        build(model, "hRL", "ObjectList", {kx_GetObjectFromName(model, "RG"), kx_GetObjectFromName(model, "RG2")}, {},
              {2});
        build(model, "hBS", "BSnake", {d, magnet("hM5", 0.2, 0.2), magnet("hM6", 0.5, 0.6), magnet("hM7", 0.8, 0.3)},
              {8, 1, 1}, {3});
        char tmpl[] = "/tmp/kxsweepXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dataDir = tmpl;
        std::ofstream(dataDir + "/sweep.3DA") << "0 0 0 0\n1 1 0 0\n1 2 1 0\n";
        std::string patch;
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 3; ++i)
                patch += std::to_string(i == 0 ? 0 : 1) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
                         std::to_string(i * j) + "\n";
        std::ofstream(dataDir + "/sweep.PAT") << patch;
    }

    // The type built from its pattern: divisions for the "b" integers (the
    // surface and solid orientation 0), 1 for the other integers, 0.25 and
    // 0.75 for the reals, the pool's objects for the object letters (the
    // first the letter accepts, or with `distinct` a further one for each
    // further use of the letter; with `strict` the first of the letter's
    // own kind, a curve for a curve rather than a point); two items a list.
    Recipe recipe(int type, bool distinct, int strict) {
        Recipe r;
        r.type = type;
        char pat[64] = {0};
        kx_GetTypePattern(type, pat);
        const int cls = kx_GetTypeClass(type);
        int nb = 0;
        std::map<char, int> uses;
        auto letter = [&](char c, int rep) {
            if (c == 'b') {
                const bool orientation = (cls == KX_CLASS_SURFACE && nb == 4) || nb == 6;
                r.ints.push_back(orientation ? 0 : nb % 2 == 0 ? 2 : 1);
                ++nb;
            } else if (c == 'i' || c == 'T') {
                r.ints.push_back(1);
            } else if (std::strchr("dtfK", c)) {
                // A list selection's index picks the list's first item.
                const bool index = c == 't' && !r.letter.empty() && r.letter.back() == 'q';
                r.args.emplace_back(index ? 1.0 : 0.25 + 0.5 * rep);
                r.letter.push_back(0);
                r.rep.push_back(rep);
            } else if (c != 'g') {
                // The n-th use of a letter takes the n-th pool object that
                // the letter accepts (or the last one), so that two points of
                // a plane or the two beads of a sub-curve differ.
                const int nth = rep + (distinct ? uses[c]++ : 0);
                kx_OBJ pick = kx_DEFAULTOBJECT;
                int seen = 0;
                for (kx_OBJ o : pool)
                    if (kx_CanServeAs(o, c, strict)) {
                        pick = o;
                        if (seen++ == nth) break;
                    }
                if (seen == 0 && strict)
                    for (kx_OBJ o : pool)
                        if (kx_CanServeAs(o, c, 0)) {
                            pick = o;
                            if (seen++ == nth) break;
                        }
                r.args.emplace_back(pick);
                r.letter.push_back(c);
                r.rep.push_back(rep);
            }
        };
        for (const char *q = pat; *q; ++q) {
            if (*q == '(') {
                const char *e = std::strchr(q, ')');
                for (int rep = 0; rep < 2; ++rep)
                    for (const char *s = q + 1; s < e; ++s)
                        letter(*s, rep);
                r.sizes.push_back(2);
                q = e;
            } else {
                letter(*q, 0);
            }
        }
        return r;
    }

    kx_OBJ make(const Recipe &r, const std::string &name, int slot = -1, kx_OBJ with = nullptr) {
        std::vector<Arg> args = r.args;
        if (slot >= 0) args[size_t(slot)] = Arg(with);
        if (r.strs.empty()) return build(model, name.c_str(), kx_GetTypeName(r.type), args, r.ints, r.sizes);
        SDAI si{0, nullptr};
        for (int32_t v : r.ints) kx_AppendToSDAI(&si, v);
        SDARS sr{0, 0, 0, nullptr};
        for (const Arg &a : args) {
            if (a.isObj) kx_AppendSuppToSDARS(&sr, a.obj);
            else kx_AppendRealToSDARS(&sr, a.value);
        }
        SDAS ss{0, nullptr};
        for (const std::string &t : r.strs) kx_AppendToSDAS(&ss, t.c_str());
        kx_OBJ o = kx_ObjectConstruct(model, name.c_str(), r.type, 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss,
                                      kxtest::mallocSizes(r.sizes));
        if (!o) {
            kx_RedimSDAI(&si, 0);
            kx_FreeSDARS(&sr);
            for (int i = 0; i < ss.count; ++i) std::free(ss.data[i]);
            kx_RedimSDAS(&ss, 0);
        }
        return o;
    }

    // Types the generic pool cannot build, each on supports made for it: a
    // one-piece PolyGraph, two crossing snakes, a list of rings, a snake with
    // a corner, NURB surfaces on points and on a frame, and the tabulated
    // types on data files placed by a frame. Null for the other types.
    bool hand(int type, Recipe &r) {
        kx_OBJ d = kx_DEFAULTOBJECT;
        auto O = [&](const char *n) { return kx_GetObjectFromName(model, n); };
        r = Recipe{};
        r.type = type;
        auto obj = [&](kx_OBJ o, char letter, int rep = 0) {
            r.args.emplace_back(o);
            r.letter.push_back(letter);
            r.rep.push_back(rep);
        };
        auto real = [&](double v) {
            r.args.emplace_back(v);
            r.letter.push_back(0);
            r.rep.push_back(0);
        };
        switch (type) {
        case KX_TYPE_POLYGRAPH:
            obj(O("GR"), 'h');
            real(1.0);
            r.sizes = {1};
            return true;
        case KX_TYPE_INTRING2:
            obj(O("hXS1"), 'R');
            obj(O("hXS2"), 'R');
            return true;
        case KX_TYPE_LSRING:
            obj(O("hRL"), 'q');
            real(1.0);
            return true;
        case KX_TYPE_BREAKRING:
            obj(O("hBS"), 'n');
            r.ints = {-1, 1};
            return true;
        case KX_TYPE_NURBSURF:
            r.ints = {2, 1, 2, 1, 0, 1, 1, 2};
            obj(d, 'k');
            obj(d, 'k');
            for (int i = 0; i < 4; ++i) {
                obj(O(("Q" + std::to_string(i)).c_str()), 'p', i);
                real(1.0);
            }
            r.sizes = {4};
            return true;
        case KX_TYPE_LTNURBSURF:
            r.ints = {2, 1, 2, 1, 0, 1, 1, 2};
            obj(O("FR"), 'F');
            for (double x : {2.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0,
                             0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0})
                real(x);
            r.sizes = {4, 4, 4};
            return true;
        case KX_TYPE_TABPOINT:
            r.strs = {dataDir + "/sweep.3DA"};
            r.ints = {2};
            obj(O("FR"), 'F');
            return true;
        case KX_TYPE_TABCURVE:
            r.strs = {dataDir + "/sweep.3DA"};
            r.ints = {2, 1, 1};
            obj(d, 'v');
            obj(O("FR"), 'F');
            return true;
        case KX_TYPE_TABSURF:
            r.strs = {dataDir + "/sweep.PAT"};
            r.ints = {3, 1, 2, 1, 0, 1};
            obj(O("FR"), 'F');
            return true;
        default:
            return false;
        }
    }
    std::string dataDir;

    // Another pool object of the support's type that the letter accepts, or
    // null.
    kx_OBJ otherOfKind(kx_OBJ s, char letter) {
        for (kx_OBJ o : pool)
            if (o != s && kx_GetObjectType(o) == kx_GetObjectType(s) && kx_CanServeAs(o, letter, 0)) return o;
        return nullptr;
    }

    // Evaluating an object never puts an error on what it stands on: a pool
    // object found in error is reported and cleared.
    void poolHealth(const std::string &after, const std::function<void(const std::string &)> &breaks) {
        for (kx_OBJ o : pool)
            if (const int e = kx_GetObjectError(o)) {
                breaks(after + ": left error " + std::to_string(e) + " on its support " + kx_GetObjectName(o));
                kx_SetObjectError(o, 0);
                kx_InvalidateObjectAndDependencies(o);
            }
    }

    // Names of the sweep's own objects: "w" and a letter, apart from the
    // pool's names.
    std::string copyName(const char *prefix) { return std::string("w") + prefix + std::to_string(++counter); }

    std::vector<kx_OBJ> pool;
    int counter = 0;
};

// The codes an object may answer when one of its supports was destroyed.
bool isSupportCode(int code) {
    return code == KX_ERR_SUPPORT_IN_ERROR || code == KX_ERR_SUPPORT_EVALUATION;
}

// Cases known to break a rule, with the reason they are left: printed as
// known, not failed on.
struct Known {
    const char *type;
    char letter;
    const char *rule;
    const char *why;
};
const Known kKnown[] = {
    {nullptr, 0, nullptr, nullptr},
};

TEST_F(SupportSweep, EveryTypeAndSlotAnswersForWhatItStandsOn) {
    makePool();
    std::vector<std::string> broken, skipped;
    int cases = 0, types = 0, known = 0;
    const char *typeName = "";
    char slotLetter = 0;
    auto breaks = [&](const std::string &what) {
        for (const Known &k : kKnown)
            if (k.type && std::strcmp(k.type, typeName) == 0 && k.letter == slotLetter &&
                what.find(k.rule) != std::string::npos) {
                ++known;
                std::printf("KNOWN %s (%s)\n", what.c_str(), k.why);
                return;
            }
        broken.push_back(what);
        std::printf("BROKEN %s\n", what.c_str());
    };
    for (int t = 1; t < 256; ++t) {
        const char *name = kx_GetTypeName(t);
        if (!name) continue;
        typeName = name;
        slotLetter = 0;
        Recipe r = recipe(t, false, 1);
        // An object list holds its members without evaluating them (a
        // destroyed member leaves "*EMPTY*" in its place), and a pick answers
        // for the item it picks: neither is asked the rules of supports.
        if (kx_GetTypeClass(t) == KX_CLASS_LIST || t == KX_TYPE_LSOBJECT) {
            skipped.push_back(std::string(name) + " (a list or a pick: its items are not supports it evaluates)");
            continue;
        }
        std::vector<size_t> slots;
        for (size_t k = 0; k < r.args.size(); ++k)
            if (r.args[k].isObj && r.rep[k] == 0 && !kx_IsSystemObject(r.args[k].obj)) slots.push_back(k);
        if (slots.empty()) continue;
        if (t == KX_TYPE_SOLVESET) {
            // A solve set drives the objects it lists rather than reading them.
            skipped.push_back(std::string(name) + " (it drives its members)");
            continue;
        }
        kx_OBJ base = make(r, copyName("B"));
        bool baseValid = base && kx_ForceValidTable(base);
        poolHealth(std::string(name) + " evaluated", breaks);
        if (!baseValid) {
            // Supports that coincide (the three points of a plane) make some
            // types degenerate, and some take points for curves: they are
            // tried on distinct supports and on supports of other kinds.
            for (const auto &[distinct, strict] : {std::pair{true, 1}, std::pair{false, 0}, std::pair{true, 0}}) {
                Recipe d = recipe(t, distinct, strict);
                kx_OBJ other = make(d, copyName("B"));
                const bool valid = other && kx_ForceValidTable(other);
                poolHealth(std::string(name) + " evaluated", breaks);
                if (valid) {
                    if (base) kx_ObjectDestroy(base);
                    base = other;
                    baseValid = true;
                    r = d;
                    break;
                }
                if (other) kx_ObjectDestroy(other);
            }
        }
        if (!baseValid) {
            Recipe h;
            if (hand(t, h)) {
                kx_OBJ other = make(h, copyName("B"));
                const bool valid = other && kx_ForceValidTable(other);
                poolHealth(std::string(name) + " evaluated", breaks);
                if (valid) {
                    if (base) kx_ObjectDestroy(base);
                    base = other;
                    baseValid = true;
                    r = h;
                    slots.clear();
                    for (size_t k = 0; k < r.args.size(); ++k)
                        if (r.args[k].isObj && r.rep[k] == 0 && !kx_IsSystemObject(r.args[k].obj)) slots.push_back(k);
                } else {
                    std::printf("HAND %s: error %d\n", name, other ? kx_GetObjectError(other) : -1);
                    if (other) kx_ObjectDestroy(other);
                }
            }
        }
        if (!baseValid) {
            const char *details = base ? kx_GetObjectErrorDetails(base) : nullptr;
            skipped.push_back(std::string(name) + (base ? " (error " + std::to_string(kx_GetObjectError(base)) + " " +
                                                              (details ? details : "") + ")"
                                                        : " (refused)"));
            if (base) kx_ObjectDestroy(base);
            continue;
        }
        kx_ObjectDestroy(base);
        ++types;
        for (size_t k : slots) {
            ++cases;
            const char letter = r.letter[k];
            slotLetter = letter;
            kx_OBJ s = r.args[k].obj;
            const std::string where =
                std::string(name) + " slot " + std::to_string(k) + " '" + letter + "' (" + kx_GetObjectName(s) + ")";
            // The support ordinal of the slot among the object's supports.
            int ordinal = 0;
            for (size_t j = 0; j < k; ++j)
                ordinal += r.args[j].isObj ? 1 : 0;
            std::vector<kx_OBJ> made;
            kx_OBJ c = kx_CopyObject(s, copyName("C").c_str());
            kx_OBJ o = c ? make(r, copyName("O"), int(k), c) : nullptr;
            if (!o || !kx_ForceValidTable(o)) {
                breaks(where + ": on a copy of its support it does not evaluate" +
                       (o ? " (error " + std::to_string(kx_GetObjectError(o)) + ")" : ""));
                if (o) kx_ObjectDestroy(o);
                if (c) kx_ObjectDestroy(c);
                continue;
            }
            const std::vector<double> before = sample(o);

            // 1. Destroyed.
            int id = 0;
            kx_UndoSuspend(0);
            kx_UndoReset(model);
            kx_UndoStartTransaction(model, "destroy", 7, 0, &id);
            kx_ObjectDestroy(c);
            kx_UndoEndTransaction(model, id);
            kx_UndoSuspend(1);
            if (kx_ForceValidTable(o)) {
                const std::vector<double> now = sample(o);
                breaks(where + ": valid after its support was destroyed" +
                       (same(before, now) ? "" : " with another shape (" + show(before) + " -> " + show(now) + ")"));
            } else if (!isSupportCode(kx_GetObjectError(o))) {
                breaks(where + ": destroyed support gives error " + std::to_string(kx_GetObjectError(o)));
            }

            // 2. Undone.
            kx_UndoSuspend(0);
            const int undone = kx_Undo(model);
            kx_UndoSuspend(1);
            if (!undone) {
                breaks(where + ": the destruction cannot be undone");
                kx_ObjectDestroy(o);
                continue;
            }
            kx_GetObjectSup(o, ordinal, &c);
            if (!c || kx_IsSystemObject(c)) {
                breaks(where + ": undone, the slot holds no support");
                kx_ObjectDestroy(o);
                continue;
            }
            if (!kx_ForceValidTable(o))
                breaks(where + ": undone, it fails with error " + std::to_string(kx_GetObjectError(o)));
            else if (!same(before, sample(o)))
                breaks(where + ": undone, it differs (" + show(before) + " -> " + show(sample(o)) + ")");

            // 3. Replaced, then replaced back.
            kx_OBJ other = otherOfKind(s, letter);
            kx_OBJ n = kx_CopyObject(other ? other : s, copyName("N").c_str());
            kx_OBJ ref = make(r, copyName("R"), int(k), n);
            const bool refValid = ref && kx_ForceValidTable(ref);
            const std::vector<double> expected = refValid ? sample(ref) : std::vector<double>();
            if (ref) kx_ObjectDestroy(ref);
            Events::all().clear();
            kx_ReplaceObject(c, n, 0);
            {
                const auto &ev = Events::all();
                const bool told = ev.size() == 1 && ev[0].first == KXCB_OBJECT_REPLACED && ev[0].second[0] == c &&
                                  ev[0].second[1] == n;
                if (!told) breaks(where + ": kx_ReplaceObject sent " + std::to_string(ev.size()) + " events, not one replacement");
            }
            kx_OBJ now = nullptr;
            kx_GetObjectSup(o, ordinal, &now);
            if (now != n) breaks(where + ": after kx_ReplaceObject the slot does not hold the new support");
            if (bool(kx_ForceValidTable(o)) != refValid)
                breaks(where + ": after kx_ReplaceObject validity " + std::to_string(!refValid) + " (error " +
                       std::to_string(kx_GetObjectError(o)) + ")");
            else if (refValid && !same(expected, sample(o)))
                breaks(where + ": after kx_ReplaceObject it does not follow the new support (" + show(expected) +
                       " / " + show(sample(o)) + ")");
            kx_OBJ back = kx_CopyObject(s, copyName("K").c_str());
            int canDelete = 0;
            Events::all().clear();
            if (kx_ReplaceObject2(n, back, &canDelete) != 1 || canDelete != 1)
                breaks(where + ": kx_ReplaceObject2 refused");
            if (!Events::all().empty()) breaks(where + ": kx_ReplaceObject2 sent events");
            if (!kx_ForceValidTable(o) || !same(before, sample(o)))
                breaks(where + ": after kx_ReplaceObject2 it does not follow (error " +
                       std::to_string(kx_GetObjectError(o)) + ")");
            kx_ObjectDestroy(n);

            // 4. Built on a pick of the support from an object list.
            kx_OBJ list = build(model, copyName("L").c_str(), "ObjectList", {pool[0], back}, {}, {2});
            kx_OBJ pick = build(model, copyName("P").c_str(), "LSObject", {list, 2.0});
            kx_OBJ po = pick ? make(r, copyName("Q"), int(k), pick) : nullptr;
            if (!po) {
                breaks(where + ": a pick of its support is refused");
            } else if (!kx_ForceValidTable(po)) {
                breaks(where + ": on a pick it fails with error " + std::to_string(kx_GetObjectError(po)));
            } else if (!same(before, sample(po))) {
                breaks(where + ": on a pick it differs (" + show(before) + " / " + show(sample(po)) + ")");
            } else {
                const int cls = kx_GetObjectClass(o);
                if (cls == KX_CLASS_CURVE) {
                    NURBCurve a, b;
                    kx_InitializeNURBCurve(&a);
                    kx_InitializeNURBCurve(&b);
                    const int ea = kx_IsCurveNURBExact(o, -1.0, &a), eb = kx_IsCurveNURBExact(po, -1.0, &b);
                    kx_DeallocateNURBCurve(&a);
                    kx_DeallocateNURBCurve(&b);
                    if (ea != eb) breaks(where + ": exact NURB form " + std::to_string(ea) + " on the support, " +
                                         std::to_string(eb) + " on a pick");
                    double la = 0, lb = 0;
                    const int ra = kx_CurvePolylineLength(o, 0, &la), rb = kx_CurvePolylineLength(po, 0, &lb);
                    if (ra != rb || std::fabs(la - lb) > 1e-9 * (1 + la))
                        breaks(where + ": polyline length " + std::to_string(la) + " on the support, " +
                               std::to_string(lb) + " on a pick");
                    if (kx_NumCurveBreaks(o, -1) != kx_NumCurveBreaks(po, -1))
                        breaks(where + ": breaks " + std::to_string(kx_NumCurveBreaks(o, -1)) + " on the support, " +
                               std::to_string(kx_NumCurveBreaks(po, -1)) + " on a pick");
                } else if (cls == KX_CLASS_SURFACE) {
                    NURBSurface a, b;
                    kx_InitializeNURBSurface(&a);
                    kx_InitializeNURBSurface(&b);
                    const int ea = kx_IsSurfNURBExact(o, -1.0, &a), eb = kx_IsSurfNURBExact(po, -1.0, &b);
                    kx_DeallocateNURBSurface(&a);
                    kx_DeallocateNURBSurface(&b);
                    if (ea != eb) breaks(where + ": exact NURB form " + std::to_string(ea) + " on the support, " +
                                         std::to_string(eb) + " on a pick");
                    for (int dir = 0; dir < 2; ++dir)
                        if (kx_NumSurfBreaks(o, dir, -1) != kx_NumSurfBreaks(po, dir, -1))
                            breaks(where + ": breaklines (direction " + std::to_string(dir) + ") " +
                                   std::to_string(kx_NumSurfBreaks(o, dir, -1)) + " on the support, " +
                                   std::to_string(kx_NumSurfBreaks(po, dir, -1)) + " on a pick");
                }
                // With the master-curve reversal switch on.
                const int was = kx_GetMCReversal();
                kx_SetMCReversal(1);
                kx_InvalidateObject(o);
                kx_InvalidateObject(po);
                const int va = kx_ForceValidTable(o), vb = kx_ForceValidTable(po);
                if (va != vb || (va && !same(sample(o), sample(po))))
                    breaks(where + ": with reversal on, " + std::to_string(va) + " (error " +
                           std::to_string(kx_GetObjectError(o)) + ") on the support, " + std::to_string(vb) +
                           " (error " + std::to_string(kx_GetObjectError(po)) + ") on a pick");
                kx_SetMCReversal(was);
                kx_InvalidateObject(o);
                kx_InvalidateObject(po);
            }
            for (kx_OBJ x : {po, pick, list, o, back})
                if (x) kx_ObjectDestroy(x);
            poolHealth(where, breaks);
        }
    }
    std::printf("support sweep: %d types, %d cases, %zu broken, %d known; %zu types left out:\n", types, cases,
                broken.size(), known, skipped.size());
    for (const std::string &s : skipped)
        std::printf("  %s\n", s.c_str());
    EXPECT_TRUE(broken.empty()) << broken.size() << " cases break a rule (printed above)";
}

// A solve set drives the objects it lists rather than reading them, so the
// sweep above leaves it out; it is asked here, with the journal fully on (its
// fault showed only there), for each of its slaves in turn: the free point
// drawn outside any transaction is solved onto the sphere and the two planes
// and the journal stays on; the slave destroyed in an edit leaves the point
// where it was, the set in error; the destruction undone, the point solves
// to the same place again and the journal is still on.
TEST_F(SupportSweep, SolveSetAnswersForItsSlaves) {
    makePool();
    static int undoErrors = 0;
    undoErrors = 0;
    kx_SetCallback(KXCB_UNDO_ERROR, [](void *) { ++undoErrors; });
    kx_OBJ sphere = nullptr;
    double uv[2];
    ASSERT_EQ(kx_EvalMagnet(kx_GetObjectFromName(model, "MG"), &sphere, uv), 1);
    kx_OBJ slaves[3] = {sphere, kx_GetObjectFromName(model, "XP"), kx_GetObjectFromName(model, "YP")};
    const double want[3] = {0.5, 0.25, std::sqrt(4.0 - 0.25 - 0.0625)}; // on the sphere of radius 2
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        kx_UndoSuspend(0);
        kx_UndoReset(model);
        int id = 0;
        ASSERT_EQ(kx_UndoStartTransaction(model, "build", 5, 0, &id), 1);
        kx_OBJ copy = kx_CopyObject(slaves[slot], copyName("C").c_str());
        kx_OBJ member[3] = {slaves[0], slaves[1], slaves[2]};
        member[slot] = copy;
        kx_OBJ p = point(model, copyName("P").c_str(), 0.6, 0.3, 1.5);
        kx_OBJ set = build(model, copyName("S").c_str(), "SolveSet",
                           {0.0, p, p, member[0], p, member[1], p, member[2]}, {0, 1}, {7});
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
        double at[3];
        ASSERT_EQ(kx_EvalPoint(p, at), 1) << kx_GetObjectError(p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at[c], want[c], 1e-6) << c;
        EXPECT_EQ(kx_GetObjectError(set), 0);

        ASSERT_EQ(kx_UndoStartTransaction(model, "destroy", 7, 0, &id), 1);
        kx_ObjectDestroy(copy);
        ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
        kx_InvalidateObjectAndDependencies(p);
        double still[3];
        ASSERT_EQ(kx_EvalPoint(p, still), 1) << kx_GetObjectError(p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(still[c], want[c], 1e-6) << c;

        ASSERT_EQ(kx_Undo(model), 1);
        kx_InvalidateObjectAndDependencies(p);
        ASSERT_EQ(kx_EvalPoint(p, at), 1) << kx_GetObjectError(p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at[c], want[c], 1e-6) << c;
        EXPECT_EQ(kx_GetObjectError(set), 0);
        EXPECT_EQ(undoErrors, 0);
        // Still journalling: an edit opens and is undone.
        ASSERT_EQ(kx_UndoStartTransaction(model, "move", 4, 0, &id), 1);
        EXPECT_NE(id, 0);
        kx_SetObjectReal(p, 0, 0.9);
        ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
        ASSERT_EQ(kx_Undo(model), 1);
        double x = 0;
        kx_GetObjectReal(p, 0, &x);
        EXPECT_NEAR(x, want[0], 1e-6);
        kx_UndoSuspend(1);
        for (kx_OBJ o : {set, p})
            kx_ObjectDestroy(o);
    }
    kx_SetCallback(KXCB_UNDO_ERROR, nullptr);
}

} // namespace

namespace {

// The cases met one by one before the sweep: each shape of fault, driven as
// a caller meets it.
class SupportCases : public kxtest::KernelTest {
protected:
    kx_OBJ line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const std::string n = "L" + std::to_string(counter++);
        return build(model, n.c_str(), "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), x0, y0, z0),
                      point(model, (n + "b").c_str(), x1, y1, z1)},
                     {8, 1});
    }
    // Two lines in the plane z = z0 meeting at a corner reached at tj.
    kx_OBJ corner(double z0, double tj) {
        const std::string n = "PC" + std::to_string(counter++);
        return build(model, n.c_str(), "PolyCurve",
                     {kx_DEFAULTOBJECT, line(0, 0, z0, 1, 0, z0), tj, line(1, 0, z0, 1, 1, z0), 1.0}, {16, 1}, {2});
    }
    kx_OBJ pickOf(kx_OBJ o) {
        const std::string n = "PK" + std::to_string(counter++);
        kx_OBJ list = build(model, (n + "list").c_str(), "ObjectList", {point(model, (n + "x").c_str()), o}, {}, {2});
        return build(model, n.c_str(), "LSObject", {list, 2.0});
    }
    int counter = 0;
};

// An offset curve's graph, a ruled surface's relabel and a contour curve's
// mirror destroyed: the object is in error with the support code, never
// valid with another shape and never the internal fault code.
TEST_F(SupportCases, DestroyedSupportsAreSupportErrors) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ sphere = sb.sphereOctant(2);
    kx_OBJ snake = build(model, "SN", "LineSnake",
                         {d, build(model, "M1", "AbsMagnet", {sphere, 0.2, 0.3}),
                          build(model, "M2", "AbsMagnet", {sphere, 0.8, 0.6})},
                         {8, 1});
    kx_OBJ graph = build(model, "GR", "BGraph", {0.1, 0.8, 0.3}, {1}, {3});
    kx_OBJ offset = build(model, "OC", "OffsetCurv", {d, snake, 0.0, 0.5, graph}, {8, 1});
    kx_OBJ relabel = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ ruled = build(model, "RS", "RuledSurf", {relabel, line(0, 0, 0, 1, 0, 0), line(0, 1, 0, 1, 1, 1)},
                         {4, 1, 4, 1, 0});
    kx_OBJ mirror = build(model, "XP", "XPlane", {0.5});
    kx_OBJ contours = build(model, "ZC", "ZContours", {0.0, 0.5, sphere}, {1, 2}, {1});
    kx_OBJ contour = build(model, "CC", "ContourCurv", {d, contours, mirror, 0.0}, {8, 1, 1, 1});
    struct Case {
        const char *what;
        kx_OBJ object, support;
    } cases[] = {{"OffsetCurv, its graph", offset, graph},
                 {"RuledSurf, its relabel", ruled, relabel},
                 {"ContourCurv, its mirror", contour, mirror}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.object, nullptr);
        ASSERT_EQ(kx_ForceValidTable(c.object), 1) << kx_GetObjectError(c.object);
        kx_ObjectDestroy(c.support);
        EXPECT_EQ(kx_ForceValidTable(c.object), 0);
        EXPECT_EQ(kx_GetObjectError(c.object), KX_ERR_SUPPORT_IN_ERROR);
    }
}

// "*EMPTY*" written in a record's graph slot is a support that fails, not
// the default graph G(t) = t.
TEST_F(SupportCases, EmptyGraphInARecordIsASupportError) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(2);
    kx_OBJ snake = build(model, "SN", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "M1", "AbsMagnet", {sphere, 0.2, 0.3}),
                          build(model, "M2", "AbsMagnet", {sphere, 0.8, 0.6})},
                         {8, 1});
    kx_OBJ oc = kx_CreateObjectFromSyntax(model, "OffsetCurv oc 1 1 8x1 / * SN 0 0.5 *EMPTY* ;", nullptr);
    ASSERT_NE(oc, nullptr);
    EXPECT_EQ(kx_ForceValidTable(oc), 0);
    EXPECT_EQ(kx_GetObjectError(oc), KX_ERR_SUPPORT_IN_ERROR);
    // The exported point service called with the invalid graph says so too
    // (with the default graph it answers).
    kxt::Arr t, out;
    kxt::fill1(t, {0.0, 0.25, 1.0});
    kx_Redim(out.p(), 3, 1, 3, 0, 0, 1, 3);
    EXPECT_EQ(kx_OffsetSnakePoints(oc, snake, kx_DEFAULTOBJECT, 0.0, 0.5, t.p(), 0, out.p()), 0);
    EXPECT_EQ(kx_OffsetSnakePoints(oc, snake, kx_INVALIDOBJECT, 0.0, 0.5, t.p(), 0, out.p()),
              KX_ERR_SUPPORT_IN_ERROR);
}

// Facet -1 is out of range (365); facet 0 passes the range check and finds
// no point on the mesh (235).
TEST_F(SupportCases, MeshMagnetOnFacetZeroFindsNoPoint) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ mesh = build(model, "TM", "SurfTriMesh", {sb.sphereOctant(2)}, {0, 0, 0, 4, 4, 0});
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    for (int facet : {0, -1}) {
        kx_OBJ g = build(model, ("G" + std::to_string(counter++)).c_str(), "TMAbsMagnet", {mesh, 0.2, 0.3}, {facet});
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(kx_ForceValidTable(g), 0) << facet;
        EXPECT_EQ(kx_GetObjectError(g), facet < 0 ? 365 : KX_ERR_HOST_SURFACE_EVALUATION) << facet;
    }
    kx_OBJ g = build(model, "G", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    EXPECT_EQ(kx_ForceValidTable(g), 1) << kx_GetObjectError(g);
}

// Services asked of a pick answer as for the object it picks: the polyline
// length of a picked curve, the exact form of a ruled surface and the
// breaklines of a developable surface whose side is a pick.
TEST_F(SupportCases, ServicesAnswerForPicksAsForThePickedObject) {
    kx_OBJ a = line(0, 0, 0, 1, 0, 0), b = line(0, 1, 0, 1, 1, 1);
    double direct = 0, picked = 0;
    ASSERT_EQ(kx_CurvePolylineLength(a, 0, &direct), 1);
    EXPECT_EQ(kx_CurvePolylineLength(pickOf(a), 0, &picked), 1);
    EXPECT_NEAR(picked, direct, 1e-12);

    kx_OBJ ruled = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, a, b}, {4, 1, 4, 1, 0});
    kx_OBJ ruledPick = build(model, "RSP", "RuledSurf", {kx_DEFAULTOBJECT, pickOf(a), b}, {4, 1, 4, 1, 0});
    NURBSurface fa, fb;
    kx_InitializeNURBSurface(&fa);
    kx_InitializeNURBSurface(&fb);
    EXPECT_EQ(kx_IsSurfNURBExact(ruled, -1.0, &fa), 1);
    EXPECT_EQ(kx_IsSurfNURBExact(ruledPick, -1.0, &fb), 1);
    kx_DeallocateNURBSurface(&fa);
    kx_DeallocateNURBSurface(&fb);

    kx_OBJ top = corner(1, 0.3);
    kx_OBJ dev = build(model, "DV", "DevSurf", {corner(0, 0.3), top}, {16, 1, 4, 1, 0});
    kx_OBJ devPick = build(model, "DVP", "DevSurf", {corner(0, 0.3), pickOf(top)}, {16, 1, 4, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(dev), 1) << kx_GetObjectError(dev);
    ASSERT_EQ(kx_ForceValidTable(devPick), 1) << kx_GetObjectError(devPick);
    for (int dir = 0; dir < 2; ++dir)
        EXPECT_EQ(kx_NumSurfBreaks(devPick, dir, -1), kx_NumSurfBreaks(dev, dir, -1)) << dir;
}

} // namespace
