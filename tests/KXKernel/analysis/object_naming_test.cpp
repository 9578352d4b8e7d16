// Object naming and point transmutation: numbered names from a base and a
// previous name, repair of illegal names, lists by sub-class letter, the
// table of transmutable pairs, every transmutation keeping the object's
// place (to 1e-12), display, name and dependents, refusals that leave the
// model as it was, and the types the add-in cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/object_naming.h"
#include "support/kernel_fixture.h"

namespace {

// Checks how the kernel names, lists and transmutes objects, on a small model that SetUp fills for
// each test from syntax text: points, curves through them, a ruled surface, two magnets on it and
// a snake through the magnets. Tests add further objects with make and fetch handles by name with
// obj, because a transmutation puts a new object behind an old name. The helper where turns a
// point-like object into coordinates, so that its place before and after a change can be compared.
// Several output arguments start with a wrong value, so a call that writes nothing is caught.
class ObjectNaming : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetAllLayers(model, 1);
        // The order matters: a line can name only objects made by earlier lines, so points come
        // before curves, l1 and l2 before rs, rs before its magnets, and the magnets before ls.
        for (const char *text : {
                 "AbsPoint a 1 1 / 0 0 0 ;",
                 "AbsPoint b 1 1 / 10 0 0 ;",
                 "AbsPoint c 1 1 / 10 4 0 ;",
                 "AbsPoint d 1 1 / 0 4 2 ;",
                 "BCurve k 10 1 8x2 / * 3\n { a b c d } ;",
                 "Line l1 1 1 10x1 / * a b ;",
                 "Line l2 1 1 10x1 / * d c ;",
                 "RuledSurf rs 2 1 10x1 10x1 0 / * l1 l2 ;",
                 "AbsMagnet m1 1 1 / rs 0.2 0.3 ;",
                 "AbsMagnet m2 1 1 / rs 0.6 0.7 ;",
                 "LineSnake ls 1 1 8x1 / * m1 m2 ;",
             })
            make(text);
    }
    // Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
    // A failed creation is reported with its text and the null handle still goes back to the
    // caller.
    kx_OBJ make(const char *text) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, text, nullptr);
        EXPECT_NE(o, nullptr) << text;
        return o;
    }
    // Looks the name up at each call, so after a transmutation it gives the object that holds the
    // name now.
    kx_OBJ obj(const char *name) { return kx_GetObjectFromName(model, name); }
    std::string numbered(const char *previous, const char *base, char letter) {
        // Room for a name of 16 characters and its terminating null.
        char out[17] = "junk";
        const int n = kx_MakeNumberedName(model, previous, base, letter, out);
        EXPECT_EQ(n, int(std::strlen(out)));
        return out;
    }
    // Where a point-like object stands in space.
    std::vector<double> where(kx_OBJ o) {
        double p[3] = {0, 0, 0};
        // Here nonzero means success, unlike calls such as kx_TransmutePoint and kx_GetObjectReal,
        // which return 0 for it.
        EXPECT_NE(kx_EvalPoint(o, p), 0) << kx_GetObjectName(o);
        return {p[0], p[1], p[2]};
    }
};

// The three objects made first occupy names the cases run into. With hull9 taken, the previous
// name "hull9" gives hull10, while "9" with base "st" stays at st9, which is free.
TEST_F(ObjectNaming, NumberedNamesFromBaseAndPreviousName) {
    make("AbsPoint hull9 1 1 / 1 0 0 ;");
    make("AbsPoint abcdefghijklmn99 1 1 / 2 0 0 ;");
    make("AbsPoint Sp0 1 1 / 1 1 1 ;");
    struct Case {
        const char *previous, *base;
        char letter;
        const char *expected;
    } cases[] = {
        {"hull9", "", 'p', "hull10"},        // counts up from the previous number
        {nullptr, "S", 'p', "Sp1"},          // Sp0 is taken
        {nullptr, "T", 'c', "Tc0"},          // no number: from 0
        {"9", "st", 'p', "st9"},             // the base goes before a previous name
        {"stern", "st", 'p', "stern0"},      // a previous name that begins with the base
        {"abcdefghijklmn99", "", 'p', "p0"}, // the 17-character candidate is skipped
        {"hull9  ", "", 'p', "hull10"},      // trailing blanks go first
        {"x99999999999999999999", "", 'p', "x0"}, // digits past any number: from 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(numbered(c.previous, c.base, c.letter), c.expected) << (c.previous ? c.previous : "null");
    // Names differ by case, so sp0 is free although Sp0 exists, and a null name counts as unused.
    EXPECT_EQ(kx_IsObjectNameUsed(model, "Sp0"), 1);
    EXPECT_EQ(kx_IsObjectNameUsed(model, "sp0"), 0);
    EXPECT_EQ(kx_IsObjectNameUsed(model, nullptr), 0);
    // Filled again so that the empty string below proves the call cleared the buffer and did not
    // merely return 0.
    char out[17] = "junk";
    EXPECT_EQ(kx_MakeNumberedName(nullptr, "hull9", "", 'p', out), 0);
    EXPECT_STREQ(out, "") << "no model, no name";
}

TEST_F(ObjectNaming, IllegalNamesGetTheFirstFreeReplacement) {
    // Names the rule forbids come from older files, whose objects are
    // constructed without the name check.
    kx_OBJ ab = kxtest::point(model, "a.b", 1, 1, 1);
    // A legal name that occupies the first choice for a.b and so forces the second one. It must be
    // neither counted nor changed.
    kx_OBJ taken = kxtest::point(model, "a_b", 2, 2, 2);
    kx_OBJ two = kxtest::point(model, "p(1)", 3, 3, 3);
    kx_OBJ list = kxtest::build(model, "l.st", "ObjectList", {ab}, {}, {1});
    ASSERT_TRUE(ab && taken && two && list);
    int renamed = -1;
    EXPECT_EQ(kx_RenameIllegalObjectNames(model, &renamed), 0);
    // Three of the four new objects count: a.b, p(1) and l.st.
    EXPECT_EQ(renamed, 3);
    EXPECT_STREQ(kx_GetObjectName(list), "l_st") << "an object list is renamed too";
    EXPECT_STREQ(kx_GetObjectName(ab), "a~b") << "a_b is taken";
    // Each illegal character is replaced by itself, so both brackets turn into underscores and the
    // length stays the same.
    EXPECT_STREQ(kx_GetObjectName(two), "p_1_");
    EXPECT_STREQ(kx_GetObjectName(taken), "a_b");
    // A second pass finds nothing, which shows that the replacements, the one with a tilde
    // included, are legal names themselves. It also resets the count from 3 to 0.
    EXPECT_EQ(kx_RenameIllegalObjectNames(model, &renamed), 0);
    EXPECT_EQ(renamed, 0);
}

TEST_F(ObjectNaming, ObjectsListedBySubClassAndVisibility) {
    // b and c are out of view for different reasons: b by its own flag, c because its layer is
    // switched off. Filter 1 must leave out both, filter -1 must return just these two, and 0
    // ignores visibility.
    kx_SetObjectVis(obj("b"), 0);
    kx_SetObjectLayer(obj("c"), 7);
    kx_SetLayerState(model, 7, 0);
    SDAH list{0, nullptr};
    const struct {
        const char *letters;
        int filter;
        std::vector<const char *> names;
    } cases[] = {
        {"p", 1, {"a", "d"}},
        {"p", -1, {"b", "c"}},
        {"p", 0, {"a", "b", "c", "d"}},
        {"clm", 0, {"k", "l1", "l2", "m1", "m2"}},
        {"clm", -1, {}},
        {"", 0, {}},
    };
    // The same list serves all the cases without being emptied here, so each call has to replace
    // its contents. The case "clm" with -1 expects nothing right after a call that returned five
    // names.
    for (const auto &c : cases) {
        kx_ListObjectsBySubClass(model, c.letters, c.filter, &list);
        std::vector<std::string> got;
        for (int i = 0; i < list.count; ++i)
            got.push_back(kx_GetObjectName(list.data[i]));
        EXPECT_EQ(got, std::vector<std::string>(c.names.begin(), c.names.end()))
            << c.letters << " " << c.filter;
    }
    kx_RedimSDAH(&list, 0);
}

// Of the 261 x 261 = 68121 ordered pairs tried, 12 may be accepted: six among the three point
// types and two each for beads, rings and magnets.
TEST_F(ObjectNaming, TransmutablePairsOverEveryType) {
    const std::vector<std::pair<int, std::vector<int>>> table = {
        {KX_TYPE_ABSPOINT, {KX_TYPE_RELPOINT, KX_TYPE_POLARRELPT}},
        {KX_TYPE_RELPOINT, {KX_TYPE_ABSPOINT, KX_TYPE_POLARRELPT}},
        {KX_TYPE_POLARRELPT, {KX_TYPE_ABSPOINT, KX_TYPE_RELPOINT}},
        {KX_TYPE_ABSBEAD, {KX_TYPE_RELBEAD}},
        {KX_TYPE_RELBEAD, {KX_TYPE_ABSBEAD}},
        {KX_TYPE_ABSRING, {KX_TYPE_RELRING}},
        {KX_TYPE_RELRING, {KX_TYPE_ABSRING}},
        {KX_TYPE_ABSMAGNET, {KX_TYPE_RELMAGNET}},
        {KX_TYPE_RELMAGNET, {KX_TYPE_ABSMAGNET}},
    };
    SDAI out{0, nullptr};
    for (int type = -1; type < 260; ++type) {
        // Stays empty for a type without a row, and the call must then return 0 and leave an empty
        // list.
        std::vector<int> expected;
        for (const auto &row : table)
            if (row.first == type) expected = row.second;
        kx_AppendToSDAI(&out, 999); // emptied by the call
        EXPECT_EQ(kx_GetTransmuteTypes(type, &out), expected.empty() ? 0 : 1) << type;
        // Compares the order of the targets too, so the rows above must list them as the kernel
        // does.
        EXPECT_EQ(std::vector<int>(out.data, out.data + out.count), expected) << type;
        for (int to = -1; to < 260; ++to) {
            const bool pair = std::find(expected.begin(), expected.end(), to) != expected.end();
            // Reports only on a mismatch, so a failing run names just the wrong pairs.
            if (kx_IsTransmutablePair(type, to) != (pair ? 1 : 0)) ADD_FAILURE() << type << " to " << to;
        }
    }
    kx_RedimSDAI(&out, 0);
}

// The cases form a chain on one model: each starts from the type the one before left. Thus e goes
// from absolute to relative on c, then to polar on d, and so on, and reordering the rows could
// turn a step into a type changed to itself, which is refused.
TEST_F(ObjectNaming, TransmutationKeepsPlaceDisplayNameAndDependents) {
    make("AbsPoint e 1 1 / 0.1 0.7 -3.3 ;");
    make("AbsBead b0 1 1 / k 0.1 ;");
    make("AbsBead b1 1 1 / k 0.3 ;");
    make("AbsRing r0 1 1 / ls 0.2 ;");
    make("AbsRing r1 1 1 / ls 0.7 ;");
    make("AbsMagnet m3 1 1 / rs 0.45 0.15 ;");
    struct Case {
        const char *object, *support;
        int to;
    } cases[] = {
        {"e", "c", KX_TYPE_RELPOINT},       {"e", "d", KX_TYPE_POLARRELPT},
        {"e", "a", KX_TYPE_RELPOINT},       {"e", nullptr, KX_TYPE_ABSPOINT},
        {"e", "*", KX_TYPE_RELPOINT},       {"e", "b", KX_TYPE_POLARRELPT},
        {"e", nullptr, KX_TYPE_ABSPOINT},   {"b1", "b0", KX_TYPE_RELBEAD},
        {"b1", nullptr, KX_TYPE_ABSBEAD},   {"r1", "r0", KX_TYPE_RELRING},
        {"r1", nullptr, KX_TYPE_ABSRING},   {"m3", "m1", KX_TYPE_RELMAGNET},
        {"m3", nullptr, KX_TYPE_ABSMAGNET}, {"m3", "r0", KX_TYPE_RELMAGNET},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.object) + " to " + kx_GetTypeName(c.to));
        kx_OBJ o = obj(c.object);
        ASSERT_NE(o, nullptr);
        // Followers stay in the model, so n gives each its own name. By the seventh case e carries
        // seven of them, f0 to f6, and all must survive the next change.
        const std::string follow = "RelPoint f" + std::to_string(n++) + " 1 1 / " + c.object + " 1 2 3 ;";
        kx_OBJ follower = make(follow.c_str());
        kx_SetObjectColor(o, 12);
        kx_SetObjectLayer(o, 5);
        kx_SetObjectVis(o, 0);
        kx_SetObjectRemark(o, "keep me");
        kx_SetObjectUnitWt(o, 7.5);
        // Taken after the follower is made, so that the count and both places describe the model
        // just before the transmutation.
        const std::vector<double> before = where(o), followerBefore = where(follower);
        const int count = kx_NObjects(model);
        // A null support is passed on as null, which the absolute types accept, "*" becomes the
        // default object, and other text is looked up as a name.
        kx_OBJ support = !c.support                         ? nullptr
                         : std::strcmp(c.support, "*") == 0 ? kx_DEFAULTOBJECT
                                                            : obj(c.support);
        kx_OBJ made = nullptr;
        ASSERT_EQ(kx_TransmutePoint(o, support, c.to, &made), 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(kx_GetObjectType(made), c.to);
        // The name must lead to the new object, and the unchanged count below shows that the old
        // one was replaced and not left beside it.
        EXPECT_EQ(obj(c.object), made);
        EXPECT_EQ(kx_NObjects(model), count);
        const std::vector<double> after = where(made);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(after[size_t(i)], before[size_t(i)], 1e-12);
        EXPECT_EQ(kx_GetObjectColor(made), 12);
        EXPECT_EQ(kx_GetObjectLayer(made), 5);
        EXPECT_EQ(kx_GetObjectVis(made), 0);
        EXPECT_STREQ(kx_GetObjectRemark(made), "keep me");
        EXPECT_EQ(kx_GetObjectUnitWt(made), 7.5);
        kx_OBJ base = nullptr;
        ASSERT_EQ(kx_GetObjectUnrealSup(follower, 0, &base), 0);
        EXPECT_EQ(base, made) << "the dependent follows the new object";
        const std::vector<double> followerAfter = where(follower);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(followerAfter[size_t(i)], followerBefore[size_t(i)], 1e-12);
        // Only a named support can be compared by name, so the null and "*" cases skip this check.
        if (c.support && std::strcmp(c.support, "*") != 0) {
            kx_OBJ first = nullptr;
            kx_GetObjectUnrealSup(made, 0, &first);
            EXPECT_EQ(first, obj(c.support));
        }
    }
}

TEST_F(ObjectNaming, RelativeBeadOffsetInFullPrecision) {
    make("AbsBead b0 1 1 / k 0.1 ;");
    kx_OBJ bead = make("AbsBead b1 1 1 / k 0.3 ;");
    kx_OBJ rel = nullptr;
    ASSERT_EQ(kx_TransmutePoint(bead, obj("b0"), KX_TYPE_RELBEAD, &rel), 0);
    double offset = 0;
    ASSERT_EQ(kx_GetObjectReal(rel, 0, &offset), 0);
    // The comparison is exact. In doubles 0.3 - 0.1 is 0.19999999999999998, so an offset rounded
    // to 0.2 on its way through text would fail here.
    EXPECT_EQ(offset, 0.3 - 0.1) << "written with every digit";
    kx_OBJ host = nullptr;
    double t = 0;
    ASSERT_NE(kx_EvalBead(rel, &host, &t), 0);
    // The relative bead rests on b0, yet evaluating it must lead to the curve k under b0 and to
    // the exact parameter 0.3.
    EXPECT_EQ(host, obj("k"));
    EXPECT_EQ(t, 0.3);
}

// Result 2 stands for a support that cannot serve, and 1 for a pair of types that cannot be
// transmuted. As r is built on a, placing a on r would close a loop.
TEST_F(ObjectNaming, RefusalsLeaveTheModelAsItWas) {
    make("AbsBead b0 1 1 / k 0.1 ;");
    make("AbsBead bl 1 1 / l1 0.5 ;");
    make("AbsRing r0 1 1 / ls 0.2 ;");
    make("RelPoint r 1 1 / a 1 2 3 ;");
    struct Case {
        const char *object, *support;
        int to, result;
    } cases[] = {
        {"a", "r", KX_TYPE_RELPOINT, 2},     // the support depends on the point
        {"a", "k", KX_TYPE_RELPOINT, 2},     // a curve is no point
        {"a", nullptr, KX_TYPE_RELPOINT, 2}, // a relative point needs its base
        {"b0", "bl", KX_TYPE_RELBEAD, 2},    // a bead on another curve
        {"b0", "a", KX_TYPE_RELBEAD, 2},     // a point is no bead
        {"m1", "m1", KX_TYPE_RELMAGNET, 2},  // itself: it would become its own support
        {"m1", "b0", KX_TYPE_RELMAGNET, 2},  // a bead is no magnet or ring
        {"a", nullptr, KX_TYPE_ABSBEAD, 1},  // not a transmutable pair
        {"a", nullptr, KX_TYPE_ABSPOINT, 1}, // nor is a type to itself
        {"k", nullptr, KX_TYPE_ABSPOINT, 1}, // a curve
    };
    SDAI types{0, nullptr};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.object) + " on " + (c.support ? c.support : "null"));
        kx_OBJ o = obj(c.object);
        const int type = kx_GetObjectType(o), count = kx_NObjects(model);
        // This address is no object and must not be used as one. It only makes the handle
        // non-null, so that null afterwards proves a refusal writes the output.
        kx_OBJ made = reinterpret_cast<kx_OBJ>(&types);
        EXPECT_EQ(kx_TransmutePoint(o, c.support ? obj(c.support) : nullptr, c.to, &made), c.result);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(kx_NObjects(model), count);
        // The same handle must still hold the name; an equal object built anew would not pass.
        EXPECT_EQ(obj(c.object), o);
        EXPECT_EQ(kx_GetObjectType(o), type);
    }
}

// The fixture's own types give no entries. Then v1, f1 and v2 are made in that order, so Variable
// comes first with 2 and Formula second with 1, while l3 adds nothing.
TEST_F(ObjectNaming, UnsupportedTypesInOrderOfFirstAppearance) {
    SDAI types{0, nullptr}, counts{0, nullptr};
    EXPECT_EQ(kx_ListUnsupportedTypes(model, &types, &counts), 0) << "points, curves, a surface and a snake";
    make("Variable v1 / 1 ;");
    make("Formula f1 / \"v1*2\" ;");
    make("Variable v2 / 2 ;");
    make("Line l3 1 1 10x1 / * a c ;");
    ASSERT_EQ(kx_ListUnsupportedTypes(model, &types, &counts), 2);
    // The two arrays run in parallel: counts.data[i] belongs to types.data[i].
    EXPECT_EQ(types.data[0], KX_TYPE_VARIABLE);
    EXPECT_EQ(counts.data[0], 2);
    EXPECT_EQ(types.data[1], KX_TYPE_FORMULA);
    EXPECT_EQ(counts.data[1], 1);
    kx_RedimSDAI(&types, 0);
    kx_RedimSDAI(&counts, 0);
}

} // namespace
