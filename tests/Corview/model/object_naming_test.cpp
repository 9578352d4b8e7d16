// Object naming and point transmutation on a small model: numbered names
// from a base and a previous name, a bead turned relative and back in full
// precision, a support that depends on the point refused, and the types the
// add-in cannot take counted.
#include "document/object_naming.h"

#include "support/model_fixture.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <string>

namespace {

class ObjectNamingTest : public ModelDocFixture {
protected:
    kx_OBJ Make(const char *text) {
        kx_OBJ o = kx_CreateObjectFromSyntax(doc->Model(), text, nullptr);
        EXPECT_NE(o, nullptr) << text;
        return o;
    }
    std::string Numbered(const char *previous, const char *base, char letter) {
        char out[17];
        const int n = kx_MakeNumberedName(doc->Model(), previous, base, letter, out);
        EXPECT_EQ(n, int(std::strlen(out)));
        return out;
    }
};

TEST_F(ObjectNamingTest, NumberedNamesFollowTheBaseAndThePreviousName) {
    Make("AbsPoint hull9 1 1 / 1 0 0 ;");
    EXPECT_EQ(Numbered("hull9", "", 'p'), "hull10");
    EXPECT_EQ(Numbered(nullptr, "S", 'p'), "Sp0");
    Make("AbsPoint Sp0 1 1 / 1 1 1 ;");
    EXPECT_EQ(Numbered(nullptr, "S", 'p'), "Sp1");
    // 16 characters ending in 99: the 17-character candidate is skipped and
    // the base, letter and number come next.
    Make("AbsPoint abcdefghijklmn99 1 1 / 2 0 0 ;");
    EXPECT_EQ(Numbered("abcdefghijklmn99", "", 'p'), "p0");
    EXPECT_EQ(kx_IsObjectNameUsed(doc->Model(), "Sp0"), 1);
    EXPECT_EQ(kx_IsObjectNameUsed(doc->Model(), "sp0"), 0);
}

TEST_F(ObjectNamingTest, BeadTurnsRelativeAndBackKeepingItsPlace) {
    Make("AbsBead b0 1 1 / k 0.1 ;");
    kx_OBJ bead = Make("AbsBead b1 1 1 / k 0.3 ;");
    kx_OBJ support = kx_GetObjectFromName(doc->Model(), "b0");
    std::vector<int> targets;
    EXPECT_EQ(kx_GetTransmuteTypes(KX_TYPE_ABSBEAD, targets), 1);
    EXPECT_EQ(targets, std::vector<int>{KX_TYPE_RELBEAD});
    EXPECT_EQ(kx_IsTransmutablePair(KX_TYPE_ABSPOINT, KX_TYPE_POLARRELPT), 1);
    EXPECT_EQ(kx_IsTransmutablePair(KX_TYPE_ABSBEAD, KX_TYPE_ABSPOINT), 0);
    kx_OBJ rel = nullptr;
    ASSERT_EQ(kx_TransmutePoint(bead, support, KX_TYPE_RELBEAD, &rel), 0);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(kx_GetObjectType(rel), KX_TYPE_RELBEAD);
    EXPECT_STREQ(kx_GetObjectName(rel), "b1");
    kx_OBJ host = nullptr;
    double t = 0;
    ASSERT_NE(kx_EvalBead(rel, &host, &t), 0);
    // Written in full precision, the offset 0.3 - 0.1 gives back 0.3 exactly.
    EXPECT_EQ(t, 0.3);
    kx_OBJ back = nullptr;
    ASSERT_EQ(kx_TransmutePoint(rel, nullptr, KX_TYPE_ABSBEAD, &back), 0);
    ASSERT_NE(kx_EvalBead(back, &host, &t), 0);
    EXPECT_EQ(t, 0.3);
}

TEST_F(ObjectNamingTest, SupportDependingOnThePointIsRefused) {
    kx_OBJ a = kx_GetObjectFromName(doc->Model(), "a");
    kx_OBJ rel = Make("RelPoint r 1 1 / a 1 2 3 ;");
    const int before = kx_NObjects(doc->Model());
    kx_OBJ made = nullptr;
    EXPECT_EQ(kx_TransmutePoint(a, rel, KX_TYPE_RELPOINT, &made), 2);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(kx_NObjects(doc->Model()), before);
    EXPECT_EQ(kx_GetObjectType(a), KX_TYPE_ABSPOINT);
    // A point relative to another one, then polar.
    kx_OBJ b = kx_GetObjectFromName(doc->Model(), "b");
    ASSERT_EQ(kx_TransmutePoint(b, a, KX_TYPE_POLARRELPT, &made), 0);
    double p[3];
    ASSERT_NE(kx_EvalPoint(made, p), 0);
    EXPECT_NEAR(p[0], 10, 1e-12);
    EXPECT_NEAR(p[1], 0, 1e-12);
    EXPECT_NEAR(p[2], 0, 1e-12);
}

TEST_F(ObjectNamingTest, UnsupportedTypesAreCountedOnce) {
    Make("Variable v1 / 1 ;");
    Make("Variable v2 / 2 ;");
    std::vector<int> types, counts;
    EXPECT_EQ(kx_ListUnsupportedTypes(doc->Model(), types, counts), 1);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 2);
    std::vector<kx_OBJ> curves;
    EXPECT_EQ(kx_ListObjectsBySubClass(doc->Model(), "c", 1, curves), 1);
}

} // namespace
