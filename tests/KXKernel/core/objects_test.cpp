// Object construction and destruction: names, ids, ownership of the passed
// arrays, the model order and the dependent links.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/consistency.h"
#include "support/kernel_fixture.h"

using kxtest::KernelTest;
using Objects = KernelTest;

namespace {

TEST_F(Objects, ConstructionNamesIdsAndOrder) {
    kx_OBJ a = kxtest::point(model, "a");
    kx_OBJ b = kxtest::point(model, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(kx_GetObjectId(a), 0);
    EXPECT_EQ(kx_GetObjectId(b), 1);
    EXPECT_EQ(kx_GetModelFirstObj(model), a);
    EXPECT_EQ(kx_GetObjectNextObj(a), b);
    EXPECT_EQ(kx_TestObjectFlag(a, KXOF_IN_MODEL), 1);
    EXPECT_EQ(kx_GetObjectModel(a), model);
    EXPECT_EQ(IsObjectInModel(a, model), 1);
    EXPECT_EQ(kx_GetObjectFromName(model, "a"), a);

    // A second object of the same name is refused and nothing changes.
    EXPECT_EQ(kxtest::point(model, "a"), nullptr);
    EXPECT_EQ(kx_NObjects(model), 2);

    EXPECT_NE(kxtest::point(model, "sixteencharsxxxx"), nullptr);
    EXPECT_EQ(kxtest::point(model, "seventeencharsxxx"), nullptr);
    EXPECT_EQ(kxtest::point(nullptr, "nomodel"), nullptr);
    {
        // A number that is no type cannot be constructed; the caller keeps its arrays.
        SDAI i{0, nullptr};
        SDARS r{0, 0, 0, nullptr};
        SDAS g{0, nullptr};
        kx_AppendToSDAI(&i, 1);
        EXPECT_EQ(kx_ObjectConstruct(model, "x", 194, 0, 1, 0, 0, nullptr, 0, &i, &r, &g, nullptr), nullptr);
        EXPECT_EQ(i.count, 1);
        kx_RedimSDAI(&i, 0);
    }
    {
        // A literal real that is not finite has no form in model text: refused.
        SDAI i{0, nullptr};
        SDARS r{0, 0, 0, nullptr};
        SDAS g{0, nullptr};
        for (double v : {1.0, std::nan(""), 3.0}) kx_AppendRealToSDARS(&r, v);
        EXPECT_EQ(kx_ObjectConstruct(model, "x", kx_GetTypeNo("AbsPoint"), 0, 1, 0, 0, nullptr, 0, &i, &r, &g,
                                     nullptr),
                  nullptr);
        EXPECT_EQ(kx_GetObjectFromName(model, "x"), nullptr);
    }
    // System objects outlive any attempt to destroy them.
    kx_ObjectDestroy(kx_DEFAULTOBJECT);
    EXPECT_EQ(kx_IsSystemObject(kx_DEFAULTOBJECT), 1);
    EXPECT_STREQ(kx_GetObjectName(kx_DEFAULTOBJECT), kx_DEFAULTOBJECT_NAME);

    kx_ObjectDestroy(a);
    kx_OBJ c = kxtest::point(model, "c");
    EXPECT_EQ(kx_GetObjectId(c), 3); // ids are never reused; refused constructions use none
    EXPECT_EQ(kx_GetModelFirstObj(model), b);
    EXPECT_EQ(kx_GetObjectFromName(model, "a"), nullptr);
}

// A layer past 255 would be stored cut to its low byte, and a unit weight
// that is not finite has no form in model text (the reader refuses "W:nan"):
// the constructor refuses both; the edges are kept as given.
TEST_F(Objects, LayerAndWeightBeyondTheRecordAreRefused) {
    struct {
        int layer;
        double weight;
        bool built;
    } cases[] = {{300, 0.0, false}, {256, 0.0, false}, {-1, 0.0, false}, {0, std::nan(""), false},
                 {0, HUGE_VAL, false}, {255, -2.5, true}, {0, 1e300, true}};
    int k = 0;
    for (const auto &c : cases) {
        SDAI i{0, nullptr};
        SDARS r{0, 0, 0, nullptr};
        SDAS g{0, nullptr};
        for (double v : {1.0, 2.0, 3.0}) kx_AppendRealToSDARS(&r, v);
        const std::string name = "y" + std::to_string(k++);
        kx_OBJ o = kx_ObjectConstruct(model, name.c_str(), kx_GetTypeNo("AbsPoint"), 0, 1, c.layer, c.weight,
                                      nullptr, 0, &i, &r, &g, nullptr);
        EXPECT_EQ(o != nullptr, c.built) << c.layer << " " << c.weight;
        if (o) {
            EXPECT_EQ(kx_GetObjectLayer(o), c.layer);
            EXPECT_EQ(kx_GetObjectUnitWt(o), c.weight);
            kx_ObjectDestroy(o);
        }
    }
}

TEST_F(Objects, ConstructorTakesTheArraysAndFlags) {
    SDAI ints{0, nullptr};
    SDARS sups{0, 0, 0, nullptr};
    SDAS strs{0, nullptr};
    for (double v : {1.0, 2.0, 3.0}) kx_AppendRealToSDARS(&sups, v);
    char *remark = static_cast<char *>(std::malloc(8));
    std::strcpy(remark, "hello");
    kx_OBJ o = kx_ObjectConstruct(model, "p", kx_GetTypeNo("AbsPoint"), 5, 1, 7, 2.5, remark, 1, &ints,
                                  &sups, &strs, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(sups.items, nullptr); // the object owns them now
    EXPECT_EQ(kx_NReals(o), 3);
    EXPECT_STREQ(kx_GetObjectRemark(o), "hello");
    EXPECT_EQ(kx_GetObjectLocked(o), 1);
    EXPECT_EQ(kx_GetObjectColor(o), 5);
    EXPECT_EQ(kx_GetObjectLayer(o), 7);
    EXPECT_EQ(kx_GetObjectUnitWt(o), 2.5);
    EXPECT_EQ(kx_TestObjectFlag(o, KXOF_CHANGED), 1);
    EXPECT_EQ(kx_TestObjectFlag(o, KXOF_WALK1), 1);
    kx_ResetObjectWalkFlags(o, KXOF_WALK3);
    EXPECT_EQ(kx_TestObjectFlag(o, KXOF_WALK1), 0);
    EXPECT_EQ(kx_TestObjectFlag(o, KXOF_WALK3), 1);

    // Non-visible types keep no colour or visibility; non-weight types no weight.
    kx_OBJ v = kxtest::build(model, "v", "Variable", {1.0, 2.0, 3.0});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(kx_GetObjectVis(v), 0);
    EXPECT_EQ(kx_GetObjectColor(v), 0);
    EXPECT_EQ(kx_GetObjectUnitWt(v), 0.0);
}

TEST_F(Objects, EveryTypeConstructsAndDestroys) {
    // Objects of every entity type, with empty stores, join and leave a model.
    for (int t = 0; t < kx_NTypes(); ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "o%d", t);
        SDAI i{0, nullptr};
        SDARS s{0, 0, 0, nullptr};
        SDAS g{0, nullptr};
        kx_OBJ o = kx_ObjectConstruct(model, name, t, 0, 1, 0, 0.0, nullptr, 0, &i, &s, &g, nullptr);
        ASSERT_NE(o, nullptr) << kx_GetTypeName(t);
        EXPECT_EQ(kx_GetObjectClass(o), kx_GetTypeClass(t));
        EXPECT_EQ(kx_GetObjectSubClass(o), kx_GetTypeSubClass(t));
        int32_t size = -5;
        EXPECT_EQ(kx_GetObjectVLListSize(o, -1, &size), 0);
        EXPECT_EQ(size, 1);
    }
    EXPECT_EQ(kx_NObjects(model), 194);
    for (int c = 0; c < 15; ++c) {
        int n = 0;
        for (int t = 0; t < 194; ++t) n += kx_GetTypeClass(t) == c;
        EXPECT_EQ(kx_NObjectsOfClass(model, c, 0), n) << c;
    }
    while (kx_GetModelFirstObj(model)) kx_ObjectDestroy(kx_GetModelFirstObj(model));
    EXPECT_EQ(kx_NObjects(model), 0);
    for (int c = 0; c < 15; ++c) EXPECT_EQ(kx_NObjectsOfClass(model, c, 0), 0);
}

TEST_F(Objects, SupportsRegisterDependentsAndDestroyUnlinks) {
    kx_OBJ p1 = kxtest::point(model, "p1");
    kx_OBJ p2 = kxtest::point(model, "p2", 1);
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p1, p2}, {1, 2});
    kx_OBJ l2 = kxtest::build(model, "l2", "Line", {kx_DEFAULTOBJECT, p1, p1}, {1, 2});
    ASSERT_TRUE(l && l2);
    EXPECT_EQ(kx_NDependents(p1), 3);
    EXPECT_EQ(kx_NDependents(kx_DEFAULTOBJECT), 0);
    kxtest::expectLinksConsistent(model);
    kx_ObjectDestroy(l2);
    EXPECT_EQ(kx_NDependents(p1), 1);
    kx_ObjectDestroy(l);
    EXPECT_EQ(kx_NDependents(p1), 0);
    EXPECT_EQ(kx_NDependents(p2), 0);
}

// A support destroyed before its dependents leaves them holding the invalid
// object, never a handle to freed memory: they fail as objects whose support
// is missing, and the links of what remains agree.
TEST_F(Objects, DestroyingASupportFirstLeavesItsDependentsWithoutIt) {
    kx_OBJ p1 = kxtest::point(model, "p1");
    kx_OBJ p2 = kxtest::point(model, "p2", 1);
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p1, p2}, {8, 1});
    kx_OBJ l2 = kxtest::build(model, "l2", "Line", {kx_DEFAULTOBJECT, p1, p1}, {8, 1});
    kx_OBJ bead = kxtest::build(model, "bd", "AbsBead", {l, 0.5});
    ASSERT_TRUE(l && l2 && bead);
    ASSERT_EQ(kx_ForceValidTable(bead), 1);
    kx_ObjectDestroy(p1);
    for (auto [o, slot] : {std::pair{l, 1}, {l2, 1}, {l2, 2}}) {
        kx_OBJ s = nullptr;
        ASSERT_EQ(kx_GetObjectSup(o, slot, &s), 0);
        EXPECT_EQ(s, kx_INVALIDOBJECT) << kx_GetObjectName(o) << " " << slot;
    }
    // The line and what stands on it are evaluated again, and fail.
    EXPECT_FALSE(kx_TestObjectFlag(bead, KXOF_VALID));
    EXPECT_EQ(kx_ForceValidTable(l), 0);
    EXPECT_EQ(kx_ForceValidTable(bead), 0);
    EXPECT_EQ(kx_NDependents(p2), 1);
    kxtest::expectLinksConsistent(model);
    kx_ObjectDestroy(l);
    EXPECT_EQ(kx_NDependents(p2), 0);
}

TEST_F(Objects, ListSizesAreRecordedForEveryList) {
    kx_OBJ m = kxtest::build(model, "mesh", "LtTriMesh", {kx_DEFAULTOBJECT, 0.0, 0.0, 0.0}, {1, 0, 1},
                             {2, 1, 0});
    ASSERT_NE(m, nullptr);
    int32_t s = -1;
    EXPECT_EQ(kx_GetObjectVLListSize(m, 0, &s), 0);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(kx_GetObjectVLListSize(m, 1, &s), 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(kx_GetObjectVLListSize(m, 3, &s), 3);
    s_AttributeDef *count = nullptr, *size0 = nullptr;
    ASSERT_EQ(kx_FindAttribute(model, "KXKListCount", &count), 0);
    ASSERT_EQ(kx_FindAttribute(model, "KXKListSize0", &size0), 0);
    int32_t v = 0;
    EXPECT_EQ(kx_GetIntegerAttribute(m, count, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(kx_GetIntegerAttribute(m, size0, &v), 0);
    EXPECT_EQ(v, 2);
}

// A new object's list sizes stored at construction must leave the same
// values, in the same order, and the same definitions in the same order, as
// setting each list's size on an object made without them.
TEST_F(Objects, ListSizesAtConstructionMatchSizesSetOneByOne) {
    kx_MODEL other = kx_CreateModel("Other", nullptr);
    ASSERT_NE(other, nullptr);
    s_AttributeDef *note = nullptr, *otherNote = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "note", KX_ATTR_INTEGER, 0, &note), 0);
    ASSERT_EQ(kx_RegisterAttribute(other, "note", KX_ATTR_INTEGER, 0, &otherNote), 0);
    int listTypes = 0;
    for (int t = 1; t < KX_NTYPES; ++t) {
        const int n = kx_NVLLists(t);
        if (n <= 0 || !kx_IsSupportedType(t)) continue;
        ++listTypes;
        SCOPED_TRACE(kx_GetTypeName(t));
        const std::string name = "o" + std::to_string(t);
        std::vector<int32_t> sizes;
        for (int j = 0; j < n; ++j) sizes.push_back(int32_t(3 * j + 1 + t % 5));
        auto *given = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
        std::memcpy(given, sizes.data(), sizes.size() * sizeof(int32_t));
        // Both hold the lists' members (a size is only taken for members
        // the stores hold): defaults for every letter of the pattern.
        char pattern[64] = {0};
        kx_GetTypePattern(t, pattern);
        auto stores = [&](SDAI *ints, SDARS *sups, SDAS *strs) {
            int list = -1, inList = 0;
            std::string group;
            auto member = [&](char c) {
                if (c == 'i' || c == 'T' || c == 'b') kx_AppendToSDAI(ints, 0);
                else if (c == 'g') kx_AppendToSDAS(strs, "");
                else if (std::strchr("dtfK", c)) kx_AppendRealToSDARS(sups, 0.0);
                else kx_AppendSuppToSDARS(sups, kx_DEFAULTOBJECT);
            };
            for (const char *c = pattern; *c; ++c) {
                if (*c == '(') {
                    ++list;
                    inList = 1;
                    group.clear();
                } else if (*c == ')') {
                    inList = 0;
                    for (int k = 0; k < sizes[size_t(list)]; ++k)
                        for (char g : group) member(g);
                } else if (inList) {
                    group += *c;
                } else {
                    member(*c);
                }
            }
        };
        SDAI ia{0, nullptr}, ib{0, nullptr};
        SDARS sa{0, 0, 0, nullptr}, sb{0, 0, 0, nullptr};
        SDAS ta{0, nullptr}, tb{0, nullptr};
        stores(&ia, &sa, &ta);
        stores(&ib, &sb, &tb);
        kx_OBJ a = kx_ObjectConstruct(model, name.c_str(), t, 1, 1, 0, 0.0, nullptr, 0, &ia, &sa, &ta, given);
        kx_OBJ b = kx_ObjectConstruct(other, name.c_str(), t, 1, 1, 0, 0.0, nullptr, 0, &ib, &sb, &tb, nullptr);
        ASSERT_TRUE(a && b);
        // A value held before the sizes are set stays ahead of them.
        if (t % 2) ASSERT_EQ(kx_SetIntegerAttribute(b, otherNote, t), 0);
        for (int j = 0; j < n; ++j) ASSERT_EQ(kx_SetObjectVLListSize(b, j, sizes[size_t(j)]), 0);
        ASSERT_EQ(kx_GetObjectAttrCount(a), kx_GetObjectAttrCount(b) - (t % 2));
        for (int j = 0; j < n; ++j) {
            int32_t sa = -1, sb = -2;
            EXPECT_EQ(kx_GetObjectVLListSize(a, j, &sa), 0);
            EXPECT_EQ(kx_GetObjectVLListSize(b, j, &sb), 0);
            EXPECT_EQ(sa, sb);
        }
        for (int i = 0; i < kx_GetObjectAttrCount(a); ++i) {
            s_AttributeDef *da = nullptr, *db = nullptr;
            ASSERT_EQ(kx_GetObjectAttr(a, i, &da), 0);
            ASSERT_EQ(kx_GetObjectAttr(b, i + (t % 2), &db), 0);
            const char *na = nullptr, *nb = nullptr;
            kx_GetAttributeData(da, &na, nullptr, nullptr);
            kx_GetAttributeData(db, &nb, nullptr, nullptr);
            EXPECT_STREQ(na, nb);
            int32_t va = -1, vb = -2;
            EXPECT_EQ(kx_GetIntegerAttribute(a, da, &va), 0);
            EXPECT_EQ(kx_GetIntegerAttribute(b, db, &vb), 0);
            EXPECT_EQ(va, vb) << na;
        }
    }
    EXPECT_GT(listTypes, 0);
    // The definitions as saved: same names in the same order.
    auto saved = [](kx_MODEL m) {
        FILE *f = std::tmpfile();
        kx_SaveModelAttributes(m, f);
        std::string text;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
        std::fclose(f);
        return text;
    };
    EXPECT_EQ(saved(model), saved(other));
    EXPECT_NE(saved(model).find("KXKListSize0"), std::string::npos);
}

TEST_F(Objects, ExtentsObjectSlotClearedOnDestroy) {
    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ *slots = kx_GetModelBBoxObjects(model);
    slots[0] = p;
    BBox box{{-1, -1, -1}, {1, 1, 1}, 1};
    kx_SetModelBBox(model, &box);
    kx_ObjectDestroy(p);
    EXPECT_EQ(kx_GetModelBBoxObjects(model)[0], nullptr);
    BBox out;
    EXPECT_EQ(kx_GetModelBBox(model, 0, &out), 1);
    EXPECT_EQ(out.min[0], -1);
}

} // namespace

namespace {

// Records come from shared blocks: thousands made and most destroyed, in
// no particular order, leave the others whole, and new ones fill the gaps.
TEST_F(Objects, ManyRecordsMadeAndDestroyedLeaveTheRestWhole) {
    const int n = 20000;
    std::vector<kx_OBJ> made(n, nullptr);
    char name[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "p%d", i);
        made[size_t(i)] = kxtest::point(model, name, i, 0, 0);
        ASSERT_NE(made[size_t(i)], nullptr) << i;
    }
    // Destroyed in a scattered order (7919 is prime to n): all but every 97th.
    for (int i = 0; i < n; ++i) {
        const int k = (i * 7919) % n;
        if (k % 97 != 0) kx_ObjectDestroy(made[size_t(k)]);
    }
    int kept = 0;
    for (int k = 0; k < n; k += 97) {
        std::snprintf(name, sizeof name, "p%d", k);
        kx_OBJ o = kx_GetObjectFromName(model, name);
        ASSERT_EQ(o, made[size_t(k)]) << k;
        ++kept;
        double x = -1;
        EXPECT_EQ(kx_GetObjectReal(o, 0, &x), 0);
        EXPECT_EQ(x, double(k));
        EXPECT_STREQ(kx_GetObjectName(o), name);
    }
    EXPECT_EQ(kept, kx_NObjects(model));
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "q%d", i);
        ASSERT_NE(kxtest::point(model, name, 0, i, 0), nullptr) << i;
    }
    EXPECT_EQ(kx_NObjects(model), kept + n);
    kxtest::expectLinksConsistent(model);
}

} // namespace
