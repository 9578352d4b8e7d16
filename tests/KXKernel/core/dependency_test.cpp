// Name-set checks and queries over the dependency graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cyclic_models.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

using kxtest::KernelTest;
using Dependency = KernelTest;

namespace {

std::vector<kx_OBJ> items(const SDAH &l) { return std::vector<kx_OBJ>(l.data, l.data + l.count); }

// A <- B <- C: beads on lines on points, each built from the previous.
class Chain : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        a = kxtest::point(model, "A");
        b = kxtest::build(model, "B", "Line", {kx_DEFAULTOBJECT, a, a}, {1, 1});
        c = kxtest::build(model, "C", "AbsBead", {b, 0.5});
        ASSERT_TRUE(a && b && c);
    }
    kx_OBJ a = nullptr, b = nullptr, c = nullptr;
};

TEST_F(Dependency, NameSets) {
    kxtest::point(model, "P2");
    EXPECT_EQ(kx_IsNameUnique(model, "P1", nullptr), 1);
    EXPECT_EQ(kx_IsNameUnique(model, "P2", nullptr), 0);
    SDAH ex{0, nullptr};
    kx_AppendToSDAH(&ex, kx_GetObjectFromName(model, "P2"));
    EXPECT_EQ(kx_IsNameUnique(model, "P2", &ex), 1);
    EXPECT_EQ(kx_IsNameSetUnique(model, "P", 1, 3, nullptr, 2), 0);
    EXPECT_EQ(kx_IsNameSetUnique(model, "P", 1, 3, &ex, 2), 1);
    EXPECT_EQ(kx_IsNameSetUnique(model, "Q", 4, 3, nullptr, 2), 1); // an empty range passes
    const std::string b15(15, 'B');
    EXPECT_EQ(kx_IsNameSetUnique(model, b15.c_str(), 9, 9, nullptr, 2), 1);
    EXPECT_EQ(kx_IsNameSetUnique(model, b15.c_str(), 9, 10, nullptr, 2), 0); // B...10 does not fit
    kxtest::point(model, "G2_3");
    EXPECT_EQ(kx_Is2DNameSetUnique(model, "G", 1, 2, 3, nullptr, 4), 0);
    EXPECT_EQ(kx_Is2DNameSetUnique(model, "G", 1, 2, 2, nullptr, 4), 1);
    EXPECT_EQ(kx_Is2DNameSetUnique(model, std::string(13, 'x').c_str(), 1, 1, 1, nullptr, 4), 1);
    EXPECT_EQ(kx_Is2DNameSetUnique(model, std::string(14, 'x').c_str(), 1, 1, 1, nullptr, 4), 0);
    SDAS names{0, nullptr};
    kx_AppendToSDAS(&names, "Z1");
    kx_AppendToSDAS(&names, "P2");
    EXPECT_EQ(kx_AreNamesUnique(model, &names, nullptr), 0);
    EXPECT_EQ(kx_AreNamesUnique(model, &names, &ex), 1);
    kx_RedimSDAS(&names, 0);
    kx_RedimSDAH(&ex, 0);
}

TEST_F(Chain, SupportsDependentsAncestors) {
    EXPECT_EQ(kx_IsSupport(c, b), 1);
    EXPECT_EQ(kx_IsSupport(c, a), 0);
    EXPECT_EQ(kx_IsDependent(a, b), 1);
    EXPECT_EQ(kx_IsAncestor(c, a), 1);
    EXPECT_EQ(kx_IsAncestor(a, c), 0);
    EXPECT_EQ(kx_IsDescendant(a, c), 1);
    EXPECT_EQ(kx_IsAncestor(c, kx_DEFAULTOBJECT), 0);

    SDAH path{0, nullptr};
    EXPECT_EQ(kx_TraceDependency(a, c, &path), 3);
    EXPECT_EQ(items(path), (std::vector<kx_OBJ>{c, b, a}));
    EXPECT_EQ(kx_TraceDependency(c, a, &path), 0);
    EXPECT_EQ(path.count, 0);

    SDAH l{0, nullptr};
    EXPECT_EQ(kx_GetAllDependents(a, &l), 2);
    // l holds b and c: b is not appended again, but a, beyond it, is.
    EXPECT_EQ(kx_GetAllSupports(c, &l), 3);
    EXPECT_EQ(items(l), (std::vector<kx_OBJ>{b, c, a}));
    kx_RedimSDAH(&l, 0);
    EXPECT_EQ(kx_GetAllSupports(c, &l), 2);
    kx_RedimSDAH(&l, 0);

    SDAH A{0, nullptr}, B{0, nullptr};
    kx_AppendToSDAH(&A, a);
    kx_AppendToSDAH(&B, c);
    kx_GetIntermediateObjects(&A, &B, 0, &l);
    EXPECT_EQ(items(l), (std::vector<kx_OBJ>{b}));
    kx_RedimSDAH(&l, 0);
    kx_GetIntermediateObjects(&A, &B, 1, &l);
    EXPECT_EQ(items(l), (std::vector<kx_OBJ>{b, a, c}));
    kx_RedimSDAH(&l, 0);
    EXPECT_EQ(kx_GetAncestors(&B, &A, &l), 1);
    EXPECT_EQ(l.data[0], b);
    kx_RedimSDAH(&l, 0);
    EXPECT_EQ(kx_ListExternalDependents(&A, &l), 1);
    for (SDAH *x : {&l, &A, &B, &path}) kx_RedimSDAH(x, 0);
}

// Between a start and an end far apart: a row of 45 relative points from
// the start, each with a dependent on the side, the end a line from the
// last of the row (and from one in the middle, reached twice) to a point
// outside the row. Only the row lies between, in the order the walk down
// from the start meets it, however long the walks grow.
TEST_F(Dependency, IntermediateObjectsOfALongRow) {
    kx_OBJ start = kxtest::point(model, "P0");
    std::vector<kx_OBJ> row;
    kx_OBJ prev = start;
    for (int i = 0; i < 45; ++i) {
        const std::string n = "R" + std::to_string(i), s = "S" + std::to_string(i);
        prev = kxtest::build(model, n.c_str(), "RelPoint", {prev, 1.0, 0.0, 0.0});
        ASSERT_TRUE(prev);
        row.push_back(prev);
        ASSERT_TRUE(kxtest::build(model, s.c_str(), "RelPoint", {prev, 0.0, 1.0, 0.0}));
    }
    kx_OBJ outside = kxtest::point(model, "X", 0, 5, 0);
    kx_OBJ mid = kxtest::build(model, "M", "Line", {kx_DEFAULTOBJECT, row[10], outside}, {1, 1});
    kx_OBJ end = kxtest::build(model, "E", "Line", {kx_DEFAULTOBJECT, row.back(), mid}, {1, 1});
    ASSERT_TRUE(outside && mid && end);
    SDAH A{0, nullptr}, B{0, nullptr}, l{0, nullptr};
    kx_AppendToSDAH(&A, start);
    kx_AppendToSDAH(&B, end);
    std::vector<kx_OBJ> want = row;
    want.insert(want.begin() + 12, mid); // met with R11, the dependents of R10
    EXPECT_EQ(kx_GetIntermediateObjects(&A, &B, 0, &l), 46);
    EXPECT_EQ(items(l), want);
    kx_RedimSDAH(&l, 0);
    want.push_back(start);
    want.push_back(end);
    EXPECT_EQ(kx_GetIntermediateObjects(&A, &B, 1, &l), 48);
    EXPECT_EQ(items(l), want);
    for (SDAH *x : {&l, &A, &B}) kx_RedimSDAH(x, 0);
}

TEST_F(Chain, DigraphCheckCyclesAndOrder) {
    kx_OBJ bad = nullptr;
    EXPECT_EQ(kx_CheckDigraph(model, &bad), 1);
    EXPECT_EQ(bad, nullptr);
    int cycle = -1;
    SDAH all{0, nullptr};
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) kx_AppendToSDAH(&all, o);
    kx_CleanSupports(&all);
    EXPECT_EQ(kx_TouchSupports(c, &cycle), 0);
    EXPECT_EQ(cycle, 0);

    kx_RedimSDAH(&all, 0);
    // Two beads on each other, as a model file may hold them.
    kx_MODEL cyc = kxtest::readRecords("AbsBead X 1 1 / Y 0.1 ;\nAbsBead Y 1 1 / X 0.1 ;\n");
    ASSERT_NE(cyc, nullptr);
    kx_OBJ x = kx_GetObjectFromName(cyc, "X"), y = kx_GetObjectFromName(cyc, "Y");
    ASSERT_TRUE(x && y);
    kx_AppendToSDAH(&all, x);
    kx_AppendToSDAH(&all, y);
    kx_CleanSupports(&all);
    EXPECT_EQ(kx_TouchSupports(x, &cycle), 1);
    EXPECT_EQ(cycle, 1);

    // A support that does not list its dependent back is found.
    EXPECT_EQ(kx_CheckDigraph(cyc, &bad), 1);
    kx_RemoveDependent(y, x);
    EXPECT_EQ(kx_CheckDigraph(cyc, &bad), 0);
    EXPECT_TRUE(bad == x || bad == y);
    kx_AddDependent(y, x);
    kx_RedimSDAH(&all, 0);
    kx_DestroyModel(cyc);
}

// A dependents list grown one entry at a time past its first blocks, thinned
// from the middle and both ends, copied and emptied keeps exactly the
// entries a plain vector does, in the same order.
TEST_F(Dependency, DependentsListFollowsAppendsAndRemovals) {
    kx_OBJ host = kxtest::point(model, "Host");
    std::vector<kx_OBJ> users, expect;
    for (int i = 0; i < 40; ++i)
        users.push_back(kxtest::point(model, ("U" + std::to_string(i)).c_str()));
    auto same = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(kx_NDependents(host), int(expect.size()));
        for (int i = 0; i < int(expect.size()); ++i) {
            kx_OBJ d = nullptr;
            EXPECT_EQ(kx_GetObjectDep(host, i, &d), 0);
            EXPECT_EQ(d, expect[size_t(i)]) << i;
        }
    };
    for (kx_OBJ u : users) {
        EXPECT_EQ(kx_AddDependent(host, u), 0);
        expect.push_back(u);
        same("growing");
    }
    for (int i : {20, 0, 37, 5, 5, 30}) {
        kx_OBJ u = users[size_t(i)];
        kx_RemoveDependent(host, u);
        auto at = std::find(expect.begin(), expect.end(), u);
        if (at != expect.end()) expect.erase(at);
        same("thinned");
    }
    SDAH copy{0, nullptr};
    kx_GetAllDependents(host, &copy);
    EXPECT_EQ(copy.count, int(expect.size()));
    kx_RedimSDAH(&copy, 0);
    // Down to one entry, then none, then grown again from nothing.
    while (!expect.empty()) {
        kx_RemoveDependent(host, expect.back());
        expect.pop_back();
        same("emptying");
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kx_AddDependent(host, users[size_t(i)]), 0);
        expect.push_back(users[size_t(i)]);
    }
    same("grown again");
}

// The cycle check from every object in turn, in model order and in reverse,
// finds a support cycle exactly when the graph has one (each bead has one
// support; -1 leaves the default one).
TEST_F(Dependency, TouchingEveryObjectFindsExactlyTheCycles) {
    struct Case {
        const char *what;
        std::vector<int> support; // of bead i
    };
    const Case cases[] = {
        {"chain", {-1, 0, 1, 2}},       {"chain built backwards", {1, 2, 3, -1}},
        {"self", {-1, 1, 1}},           {"pair", {1, 0, -1}},
        {"three round", {2, 0, 1}},     {"three round, a tail", {-1, 3, 1, 2, 0}},
        {"shared support", {-1, 0, 0, 1}}, {"later support", {3, -1, 0, 1}},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int n = int(c.support.size());
        // Read from records, as a file may hold them: no setter makes a cycle.
        std::string records;
        for (int i = 0; i < n; ++i) {
            const int s = c.support[size_t(i)];
            records += "AbsBead B" + std::to_string(made + i) + " 1 1 / " +
                       (s >= 0 ? "B" + std::to_string(made + s) : std::string("*")) + " 0.1 ;\n";
        }
        kx_MODEL beads = kxtest::readRecords(records);
        ASSERT_NE(beads, nullptr);
        std::vector<kx_OBJ> bead;
        for (int i = 0; i < n; ++i) {
            bead.push_back(kx_GetObjectFromName(beads, ("B" + std::to_string(made + i)).c_str()));
            ASSERT_NE(bead.back(), nullptr);
        }
        made += n;
        bool hasCycle = false;
        for (int i = 0; i < n && !hasCycle; ++i) {
            int at = i;
            for (int step = 0; step <= n && at >= 0; ++step) at = c.support[size_t(at)];
            hasCycle = at >= 0;
        }
        SDAH all{0, nullptr};
        for (kx_OBJ o : bead) kx_AppendToSDAH(&all, o);
        for (bool reverse : {false, true}) {
            kx_CleanSupports(&all);
            int found = 0;
            for (int k = 0; k < n; ++k) {
                int cycle = -1;
                const int rc = kx_TouchSupports(bead[size_t(reverse ? n - 1 - k : k)], &cycle);
                EXPECT_EQ(rc, cycle);
                found |= rc;
            }
            EXPECT_EQ(found != 0, hasCycle) << (reverse ? "reverse" : "forward");
        }
        kx_RedimSDAH(&all, 0);
        kx_DestroyModel(beads);
    }
}

TEST_F(Dependency, TopoSortPutsSupportsFirst) {
    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p, p}, {1, 1});
    kx_OBJ q = kxtest::point(model, "q");
    // Point the line at q, which comes after it in the model order.
    kx_SetObjectUnreal(l, 2, q);
    kx_TopoSortModel(model);
    std::vector<kx_OBJ> order;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) order.push_back(o);
    ASSERT_EQ(order.size(), 3u);
    auto pos = [&](kx_OBJ o) { return std::find(order.begin(), order.end(), o) - order.begin(); };
    EXPECT_LT(pos(q), pos(l));
    EXPECT_LT(pos(p), pos(l));
    kx_OBJ bad = nullptr;
    EXPECT_EQ(kx_CheckDigraph(model, &bad), 1);
    // The model still destroys cleanly in the new order.
}

// p <- L <- C <- R, with a second dependent X of p beside L and a second
// support q of L: the queries follow the branch that leads somewhere and
// walk upstream and downstream as far as the chain goes.
TEST_F(Dependency, QueriesOverABranchingChain) {
    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ q = kxtest::point(model, "q", 1, 0, 0);
    kx_OBJ L = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {1, 1});
    kx_OBJ x = kxtest::build(model, "X", "RelPoint", {p, 1.0, 0.0, 0.0});
    kx_OBJ c = kxtest::build(model, "C", "AbsBead", {L, 0.5});
    kx_OBJ r = kxtest::build(model, "R", "RelBead", {c, 0.2});
    ASSERT_NE(r, nullptr);

    SDAH path{0, nullptr};
    EXPECT_EQ(kx_TraceDependency(p, c, &path), 3);
    EXPECT_EQ(items(path), (std::vector<kx_OBJ>{c, L, p}));
    kx_RedimSDAH(&path, 0);

    EXPECT_EQ(kx_IsAncestor(r, p), 1);
    EXPECT_EQ(kx_IsAncestor(x, q), 0); // X rests on p only
    EXPECT_EQ(kx_IsAncestor(L, c), 0); // C is downstream of L

    // Objects already in the list are not appended again.
    SDAH l{0, nullptr};
    kx_AppendToSDAH(&l, c);
    EXPECT_EQ(kx_GetAllDependents(p, &l), 4);
    EXPECT_EQ(items(l), (std::vector<kx_OBJ>{c, L, x, r}));
    kx_RedimSDAH(&l, 0);

    SDAH A{0, nullptr}, B{0, nullptr};
    kx_AppendToSDAH(&A, p);
    kx_AppendToSDAH(&B, r);
    EXPECT_EQ(kx_GetIntermediateObjects(&A, &B, 0, &l), 2);
    EXPECT_EQ(items(l), (std::vector<kx_OBJ>{L, c}));
    kx_RedimSDAH(&l, 0);
    kx_RedimSDAH(&A, 0);
    kx_RedimSDAH(&B, 0);
}

// Dependents made before their supports, one support shared by two of them
// and a support of a support that comes last: the sort puts every object
// after its supports, each once.
TEST_F(Dependency, TopoSortOfSharedAndNestedSupports) {
    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ L = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, p}, {1, 1});
    kx_OBJ M = kxtest::build(model, "M", "Line", {kx_DEFAULTOBJECT, p, p}, {1, 1});
    kx_OBJ r = kxtest::build(model, "r", "RelPoint", {p, 1.0, 0.0, 0.0});
    kx_OBJ t = kxtest::point(model, "t", 0, 1, 0);
    ASSERT_EQ(kx_SetObjectUnreal(L, 1, r), 0);
    ASSERT_EQ(kx_SetObjectUnreal(M, 1, r), 0);
    ASSERT_EQ(kx_SetObjectUnreal(r, 0, t), 0);
    kx_TopoSortModel(model);
    std::vector<kx_OBJ> order;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o && order.size() < 20; o = kx_GetObjectNextObj(o))
        order.push_back(o);
    EXPECT_EQ(order, (std::vector<kx_OBJ>{p, t, r, L, M}));
    kx_OBJ bad = nullptr;
    EXPECT_EQ(kx_CheckDigraph(model, &bad), 1);
}

TEST_F(Chain, HostsFromSupportsAndErrorsCount) {
    EXPECT_EQ(kx_GetObjectHost1(c, 1), b);
    kx_OBJ rel = kxtest::build(model, "R", "RelBead", {c, 0.2});
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(kx_GetObjectHost1(rel, 1), b);
    EXPECT_EQ(kx_GetObjectHost1(rel, 2), nullptr);
    kx_OBJ s = kxtest::build(model, "S", "RevSurf", {}, {1, 1, 1, 1, 0});
    kx_OBJ m = kxtest::build(model, "M", "AbsMagnet", {s, 0.5, 0.5});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(kx_GetObjectHost1(m, 2), s);
    EXPECT_EQ(kx_GetObjectHost1(m, 1), nullptr);
    int dim = 0;
    EXPECT_EQ(kx_CanServeAsHost(s, &dim), 1);
    EXPECT_EQ(dim, 2);
    EXPECT_EQ(kx_CanServeAsHost(b, &dim), 1);
    EXPECT_EQ(dim, 1);
    EXPECT_EQ(kx_CanServeAsHost(kx_GetObjectFromName(model, "S"), nullptr), 1);

    EXPECT_EQ(kx_CountObjectErrors(model, 0), 0);
    kx_SetObjectError(b, 192);
    kx_SetObjectError(c, 239);
    EXPECT_EQ(kx_CountObjectErrors(model, 0), 2);
    EXPECT_EQ(kx_CountObjectErrors(model, 239), 1);
}

// An object picked from a list (an LSObject) has the host of the object it
// picks, from the evaluated state and from the supports alone; a pick past
// the list's end has none.
// Hosts from the supports alone, one type of each kind of rule: a ring's
// host at level 2 is its snake's surface, a snake's is that of its second
// support, an IntBead's its curve, a ProjMagnet's its second support and a
// TrimSurf's its first.
TEST_F(Dependency, HostsFromTheSupportsOfEachKindOfObject) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ surf = sb.plane(0, 0, 2, 1, 0.5);
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 0), q = kxtest::point(model, "Q", 1, 2, 0);
    kx_OBJ line = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {4, 1});
    kx_OBJ m1 = kxtest::build(model, "M1", "AbsMagnet", {surf, 0.1, 0.2});
    kx_OBJ m2 = kxtest::build(model, "M2", "AbsMagnet", {surf, 0.7, 0.9});
    kx_OBJ sn = kxtest::build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    kx_OBJ ring = kxtest::build(model, "RG", "AbsRing", {sn, 0.5});
    kx_OBJ ib = kxtest::build(model, "IB", "IntBead", {line, kx_PLANEY0OBJECT, p});
    kx_OBJ pm = kxtest::build(model, "PM", "ProjMagnet", {p, surf, kx_PLANEZ0OBJECT});
    kx_OBJ ts = kxtest::build(model, "TS", "TrimSurf", {surf, sn}, {4, 1, 4, 1, 0, 1, 1}, {1});
    ASSERT_TRUE(surf && line && sn && ring && ib && pm && ts);
    struct {
        const char *what;
        kx_OBJ o;
        int level;
        kx_OBJ host;
    } cases[] = {{"ring, level 1", ring, 1, sn},    {"ring, level 2", ring, 2, surf},
                 {"snake, level 2", sn, 2, surf},   {"IntBead, level 1", ib, 1, line},
                 {"ProjMagnet, level 2", pm, 2, surf}, {"TrimSurf, level 2", ts, 2, surf},
                 {"IntBead, level 2", ib, 2, nullptr}};
    for (auto &c : cases) EXPECT_EQ(kx_GetObjectHost1(c.o, c.level), c.host) << c.what;
}

TEST_F(Dependency, APickHasTheHostOfWhatItPicks) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ surf = sb.plane(0, 0, 2, 1, 0.5);
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 0), q = kxtest::point(model, "Q", 1, 2, 0);
    kx_OBJ line = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {4, 1});
    kx_OBJ bead = kxtest::build(model, "B", "AbsBead", {line, 0.25});
    kx_OBJ mag = kxtest::build(model, "M", "AbsMagnet", {surf, 0.5, 0.5});
    kx_OBJ list = kxtest::build(model, "OL", "ObjectList", {bead, mag}, {}, {2});
    ASSERT_TRUE(surf && bead && mag && list);
    kx_OBJ pickBead = kxtest::build(model, "PB", "LSObject", {list, 1.0});
    kx_OBJ pickMag = kxtest::build(model, "PM", "LSObject", {list, 2.0});
    kx_OBJ pickNone = kxtest::build(model, "PN", "LSObject", {list, 3.0});
    kx_OBJ pickPick = kxtest::build(model, "PP", "LSObject",
                                    {kxtest::build(model, "OL2", "ObjectList", {pickMag}, {}, {1}), 1.0});
    ASSERT_TRUE(pickBead && pickMag && pickNone && pickPick);
    struct {
        const char *what;
        kx_OBJ o;
        int level;
        kx_OBJ host;
    } cases[] = {{"magnet, level 2", mag, 2, surf},
                 {"pick of the magnet, level 2", pickMag, 2, surf},
                 {"pick of the magnet, level 1", pickMag, 1, nullptr},
                 {"pick of a pick of the magnet", pickPick, 2, surf},
                 {"pick of the bead, level 1", pickBead, 1, line},
                 {"pick of the bead, level 2", pickBead, 2, nullptr},
                 {"pick past the end", pickNone, 1, nullptr},
                 {"pick past the end", pickNone, 2, nullptr}};
    for (auto &c : cases) {
        EXPECT_EQ(kx_GetObjectHost(c.o, c.level), c.host) << c.what;
        EXPECT_EQ(kx_GetObjectHost1(c.o, c.level), c.host) << c.what << " (from the supports)";
    }
}

// Picks of beads, rings and magnets from a list: the k-th item of the list,
// k the pick's real rounded to the nearest integer, and its host at the
// level asked, from the supports and from the evaluated state alike.
TEST_F(Dependency, ListPicksOfBeadsAndRingsHaveTheHostOfWhatTheyPick) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ surf = sb.plane(0, 0, 2, 1, 0.5);
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 0), q = kxtest::point(model, "Q", 1, 2, 0);
    kx_OBJ line = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {4, 1});
    kx_OBJ line2 = kxtest::build(model, "L2", "Line", {kx_DEFAULTOBJECT, q, p}, {4, 1});
    kx_OBJ m1 = kxtest::build(model, "M1", "AbsMagnet", {surf, 0.1, 0.2});
    kx_OBJ m2 = kxtest::build(model, "M2", "AbsMagnet", {surf, 0.7, 0.9});
    kx_OBJ sn = kxtest::build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    kx_OBJ bead = kxtest::build(model, "B", "AbsBead", {line, 0.25});
    kx_OBJ bead2 = kxtest::build(model, "B2", "AbsBead", {line2, 0.25});
    kx_OBJ ring = kxtest::build(model, "RG", "AbsRing", {sn, 0.5});
    ASSERT_TRUE(surf && line && line2 && sn && bead && bead2 && ring);
    kx_OBJ beads = kxtest::build(model, "OB", "ObjectList", {bead, bead2}, {}, {2});
    kx_OBJ rings = kxtest::build(model, "OR", "ObjectList", {ring}, {}, {1});
    kx_OBJ mags = kxtest::build(model, "OM", "ObjectList", {m1, m2}, {}, {2});
    ASSERT_TRUE(beads && rings && mags);
    kx_OBJ lb1 = kxtest::build(model, "LB1", "LSBead", {beads, 1.4});
    kx_OBJ lb2 = kxtest::build(model, "LB2", "LSBead", {beads, 1.6});
    kx_OBJ lr = kxtest::build(model, "LR", "LSRing", {rings, 1.4});
    kx_OBJ lrPast = kxtest::build(model, "LRX", "LSRing", {rings, 1.6});
    kx_OBJ lm = kxtest::build(model, "LM", "LSMagnet", {mags, 2.0});
    ASSERT_TRUE(lb1 && lb2 && lr && lrPast && lm);
    struct {
        const char *what;
        kx_OBJ o;
        int level;
        kx_OBJ host;
    } cases[] = {{"LSBead 1.4, level 1", lb1, 1, line},   {"LSBead 1.4, level 2", lb1, 2, nullptr},
                 {"LSBead 1.6, level 1", lb2, 1, line2},  {"LSRing 1.4, level 1", lr, 1, sn},
                 {"LSRing 1.4, level 2", lr, 2, surf},     {"LSRing 1.6, level 1", lrPast, 1, nullptr},
                 {"LSRing 1.6, level 2", lrPast, 2, nullptr}, {"LSMagnet 2, level 2", lm, 2, surf},
                 {"LSMagnet 2, level 1", lm, 1, nullptr}};
    for (auto &c : cases) {
        EXPECT_EQ(kx_GetObjectHost1(c.o, c.level), c.host) << c.what << " (from the supports)";
        EXPECT_EQ(kx_GetObjectHost(c.o, c.level), c.host) << c.what;
    }
    EXPECT_EQ(kx_ForceValidTable(lrPast), 0);
}

} // namespace
