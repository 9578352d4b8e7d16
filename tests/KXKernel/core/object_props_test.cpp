// Accessors of one object: names, display properties, errors, integers and
// strings, divisions, orientation, relabel, and variable-length list items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

using kxtest::KernelTest;
using ObjectProps = KernelTest;

namespace {

TEST_F(ObjectProps, NameRulesAndRenaming) {
    struct {
        const char *name;
        int code;
    } cases[] = {{"good_Name1", 0}, {"", 30},      {nullptr, 30}, {"seventeen_chars__", 44},
                 {"a b", 29},       {"a.b", 29},   {"a-b", 29},   {"a\"b", 29},
                 {"x^2", 29},       {"{a}", 29},   {"a*", 29},    {"sixteen_chars___", 0},
                 {"a\tb", 29},      {"a\nb", 29}};
    for (auto &c : cases) EXPECT_EQ(kx_ValidForObjectName(c.name), c.code) << (c.name ? c.name : "null");

    kx_OBJ a = kxtest::point(model, "a");
    kx_OBJ b = kxtest::point(model, "b");
    EXPECT_EQ(kx_ValidObjectName(model, "a"), 10);
    EXPECT_EQ(kx_SetObjectName(b, "a"), 10);
    EXPECT_EQ(kx_SetObjectName(b, "bad name"), 29);
    // Names model text would read back as a number or a built-in function
    // are refused when given; near misses are names like any other.
    for (const char *misread : {"5", "1e2", "12E3", "ABS", "SQRT"}) {
        EXPECT_EQ(kx_ValidObjectName(model, misread), 29) << misread;
        EXPECT_EQ(kx_SetObjectName(b, misread), 29) << misread;
    }
    for (const char *fine : {"x5", "e2", "abs", "ABSX"})
        EXPECT_EQ(kx_ValidObjectName(model, fine), 0) << fine;
    EXPECT_EQ(kx_SetObjectName(b, "c"), 0);
    EXPECT_EQ(kx_GetObjectFromName(model, "c"), b);
    EXPECT_EQ(kx_GetObjectFromName(model, "b"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(model, "a"), a);
    EXPECT_EQ(kx_GetObjectFromName(model, "*Y=0"), kx_PLANEY0OBJECT);
    EXPECT_EQ(kx_GetObjectFromName(model, ""), nullptr);
    char full[64];
    kx_GetObjectFullName(b, full);
    EXPECT_STREQ(full, "AbsPoint c");
    kx_GetObjectFullName(kx_UNIFORM_OBJECT, full);
    EXPECT_STREQ(full, "*UNIFORM");
}

// The keywords that open and close the records read as such wherever a name
// stands: an object given one would vanish from its saved model together
// with everything using it. Longer words and other cases are plain names.
TEST_F(ObjectProps, RecordKeywordsAreRefusedAsNames) {
    kx_OBJ b = kxtest::point(model, "b");
    for (const char *keyword : {"BeginModel", "EndModel"}) {
        EXPECT_EQ(kx_ValidObjectName(model, keyword), 29) << keyword;
        EXPECT_EQ(kx_SetObjectName(b, keyword), 29) << keyword;
    }
    EXPECT_STREQ(kx_GetObjectName(b), "b");
    for (const char *fine : {"BeginModel1", "EndModels", "endmodel", "Begin"}) {
        EXPECT_EQ(kx_ValidObjectName(model, fine), 0) << fine;
        EXPECT_EQ(kx_SetObjectName(b, fine), 0) << fine;
    }
}

TEST_F(ObjectProps, DisplayPropertiesAndTheirCodes) {
    kx_OBJ line = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT}, {1, 2});
    kx_OBJ bc = kxtest::build(model, "bc", "BCurve", {kx_DEFAULTOBJECT}, {1, 2, 3});
    kx_OBJ bs = kxtest::build(model, "bs", "BSurf", {}, {1, 1, 1, 1, 0, 2, 2, 2});
    kx_OBJ rs = kxtest::build(model, "rs", "RevSurf", {}, {1, 1, 1, 1, 0});
    EXPECT_EQ(kx_SetObjectVis(bc, 4), 0);
    EXPECT_EQ(kx_SetObjectVis(bc, -4), 0);
    EXPECT_EQ(kx_GetObjectVis(bc), -4);
    EXPECT_EQ(kx_SetObjectVis(line, 4), 22);
    EXPECT_EQ(kx_GetObjectVis(line), 1);
    EXPECT_EQ(kx_SetObjectVis(bs, 16), 0);
    EXPECT_EQ(kx_SetObjectVis(rs, 16), 22);
    EXPECT_EQ(kx_SetObjectLayer(line, -1), 86);
    EXPECT_EQ(kx_SetObjectLayer(line, 256), 86);
    EXPECT_EQ(kx_SetObjectLayer(line, 255), 0);
    EXPECT_EQ(kx_GetObjectLayer(line), 255);
    kx_SetAllLayers(model, 0);
    EXPECT_EQ(kx_IsOnEnabledLayer(line), 0);
    kx_SetLayerState(model, 255, 1);
    EXPECT_EQ(kx_IsOnEnabledLayer(line), 1);
    EXPECT_EQ(kx_SetObjectRemark(line, "keel line"), 0);
    EXPECT_STREQ(kx_GetObjectRemark(line), "keel line");
    // The remark set to its own text (the old copy is read before it goes).
    EXPECT_EQ(kx_SetObjectRemark(line, kx_GetObjectRemark(line)), 0);
    EXPECT_STREQ(kx_GetObjectRemark(line), "keel line");
    EXPECT_EQ(kx_SetObjectRemark(line, nullptr), 0);
    EXPECT_EQ(kx_GetObjectRemark(line), nullptr);
    // Texts written between double quotes must read back: quotes and line
    // breaks are refused where they are set.
    for (const char *bad : {"say \"hi\"", "two\nlines", "cr\rhere"}) {
        EXPECT_EQ(kx_SetObjectRemark(line, bad), KX_ATTR_BADTEXT) << bad;
        EXPECT_EQ(kx_GetObjectRemark(line), nullptr);
    }
    kx_OBJ wf = kxtest::build(model, "wf", "WireFrame", {kx_DEFAULTOBJECT});
    EXPECT_EQ(kx_SetObjectStr(wf, 0, "a\"b.txt"), KX_ATTR_BADTEXT);
    EXPECT_EQ(kx_NStrings(wf), 0);
    kx_SetObjectUIOwned(line, 1);
    EXPECT_EQ(kx_GetObjectUIOwned(line), 1);
    kx_SetObjectLocked(line, 1);
    EXPECT_EQ(kx_GetObjectLocked(line), 1);
    kx_SetObjectUnitWt(line, 3.5);
    EXPECT_EQ(kx_GetObjectUnitWt(line), 3.5);
}

TEST_F(ObjectProps, ErrorsDetailsAndSupportReports) {
    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p, p}, {1, 2});
    kx_SetObjectFlag(p, KXOF_VALID, 1);
    kx_SetObjectError(p, 50);
    EXPECT_EQ(kx_GetObjectValid(p), 0);
    EXPECT_EQ(kx_HasSyntaxError(p), 1);
    kx_SetObjectError(p, 107);
    EXPECT_EQ(kx_HasSyntaxError(p), 0);
    kx_SetObjectErrorDetails(p, "why");
    EXPECT_STREQ(kx_GetObjectErrorDetails(p), "why");
    kx_SetObjectErrorDetails(p, kx_GetObjectErrorDetails(p));
    EXPECT_STREQ(kx_GetObjectErrorDetails(p), "why");
    kx_ClearObjectError(p);
    EXPECT_EQ(kx_GetObjectError(p), 0);
    EXPECT_EQ(kx_GetObjectErrorDetails(p), nullptr);

    EXPECT_EQ(kx_GetErrorNumber(7), 7);
    EXPECT_EQ(kx_GetErrorNumber(8), 101);
    EXPECT_EQ(kx_GetErrorNumber(108), 201);
    EXPECT_EQ(kx_GetErrorNumber(109), 201);

    EXPECT_EQ(kx_ReportSupportError(l, nullptr), 192);
    kx_SetObjectError(p, 192);
    EXPECT_EQ(kx_ReportSupportError(l, p), 192); // a support that is not valid
    EXPECT_STREQ(kx_GetObjectErrorDetails(l), "13 AbsPoint p 284");
    kx_OBJ c = kxtest::build(model, "c", "Line", {kx_DEFAULTOBJECT, p, p}, {1, 2});
    kx_SetObjectFlag(c, KXOF_VALID, 1);
    EXPECT_EQ(kx_ReportSupportError(l, c), 347);
    EXPECT_STREQ(kx_GetObjectErrorDetails(l), "14 Line c");
}

int gNullErrorCalls = 0;
void countNullErrorCall(void *) { ++gNullErrorCalls; }

// A caller may ask about an object it has not got (a failed look-up gives a
// null handle): the error accessors answer "no error" and the setters leave
// it alone, reporting nothing to the host.
TEST_F(ObjectProps, ErrorAccessorsTakeANullHandle) {
    gNullErrorCalls = 0;
    kx_SetCallback(KXCB_OBJECT_ERROR, countNullErrorCall);
    EXPECT_EQ(kx_GetObjectError(nullptr), 0);
    EXPECT_EQ(kx_GetObjectErrorDetails(nullptr), nullptr);
    kx_SetObjectError(nullptr, 192);
    kx_SetObjectError(nullptr, 0);
    kx_ClearObjectError(nullptr);
    EXPECT_EQ(kx_GetObjectError(nullptr), 0);
    EXPECT_EQ(gNullErrorCalls, 0);
    // A real object beside it still reports as before.
    kx_OBJ p = kxtest::point(model, "p");
    kx_SetObjectError(p, 192);
    EXPECT_EQ(gNullErrorCalls, 1);
    kx_SetCallback(KXCB_OBJECT_ERROR, nullptr);
}

TEST_F(ObjectProps, IntegersAndStringsGrowThroughTheirLists) {
    // LtTriMesh "bTbFttt(fff)(iii)(i)": integers append into "(i)".
    kx_OBJ tm = kxtest::build(model, "tm", "LtTriMesh", {kx_DEFAULTOBJECT, 0.0, 0.0, 0.0}, {1, 0, 1}, {0, 0, 0});
    int32_t v = 0;
    EXPECT_EQ(kx_GetObjectInt(tm, 3, &v), 3);
    EXPECT_EQ(kx_SetObjectInt(tm, 4, 9), 0);
    EXPECT_EQ(kx_NIntegers(tm), 5);
    int32_t size = 0;
    kx_GetObjectVLListSize(tm, 2, &size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(kx_GetObjectInt(tm, 4, &v), 0);
    EXPECT_EQ(v, 9);

    // BSurf "bbbbbTTi(p)": no integer list, the store simply grows.
    kx_OBJ bs = kxtest::build(model, "bs", "BSurf", {}, {1, 1, 1, 1, 0, 2, 2, 2});
    EXPECT_EQ(kx_SetObjectInt(bs, 10, 1), 0);
    EXPECT_EQ(kx_NIntegers(bs), 11);

    kx_OBJ wf = kxtest::build(model, "wf", "WireFrame", {kx_DEFAULTOBJECT});
    EXPECT_EQ(kx_SetObjectStr(wf, 0, "hull.txt"), 0);
    EXPECT_STREQ(kx_GetObjectStr(wf, 0), "hull.txt");
    EXPECT_EQ(kx_GetObjectStr(wf, 1), nullptr);
}

// An integer set several items past the end opens the items between: they
// hold 0, in the object and in its written record, whatever the heap held
// before (the heap is filled with a pattern first, so a gap left
// uninitialised shows it).
TEST_F(ObjectProps, AGapOpenedPastTheEndHoldsZeros) {
    // More blocks of each size than the allocator keeps aside per size, so
    // that a grown block can come from them.
    std::vector<void *> junk;
    for (size_t bytes = 16; bytes <= 512; bytes += 16)
        for (int k = 0; k < 16; ++k) {
            junk.push_back(std::malloc(bytes));
            std::memset(junk.back(), 0x5A, bytes);
        }
    for (void *p : junk)
        std::free(p);
    // LtTriMesh "bTbFttt(fff)(iii)(i)": three display integers, then "(i)".
    kx_OBJ tm =
        kxtest::build(model, "tm", "LtTriMesh", {kx_DEFAULTOBJECT, 0.0, 0.0, 0.0}, {1, 0, 1}, {0, 0, 0});
    ASSERT_EQ(kx_NIntegers(tm), 3);
    // Two gaps: items 3 and 4, then 6 to 39.
    ASSERT_EQ(kx_SetObjectInt(tm, 5, 9), 0);
    ASSERT_EQ(kx_SetObjectInt(tm, 40, 7), 0);
    ASSERT_EQ(kx_NIntegers(tm), 41);
    int32_t size = 0;
    kx_GetObjectVLListSize(tm, 2, &size);
    EXPECT_EQ(size, 38);
    for (int i = 3; i < 40; ++i) {
        int32_t v = -1;
        ASSERT_EQ(kx_GetObjectInt(tm, i, &v), 0);
        EXPECT_EQ(v, i == 5 ? 9 : 0) << "item " << i;
    }
    int32_t last = 0;
    kx_GetObjectInt(tm, 40, &last);
    EXPECT_EQ(last, 7);
    std::string text(size_t(kx_GetObjectSyntax(tm, -1, nullptr)), '\0');
    ASSERT_EQ(kx_GetObjectSyntax(tm, -1, text.data()), 0);
    const size_t open = text.rfind('{');
    ASSERT_NE(open, std::string::npos) << text;
    std::istringstream items(text.substr(open + 1, text.rfind('}') - open - 1));
    std::vector<int> written, want(37, 0);
    want[2] = 9;
    want.push_back(7);
    for (int v; items >> v;)
        written.push_back(v);
    EXPECT_EQ(written, want) << text;
}

TEST_F(ObjectProps, DivisionsOrientationRelabel) {
    kx_OBJ c = kxtest::build(model, "c", "BCurve", {kx_DEFAULTOBJECT}, {12, 3, 1});
    int32_t div[6];
    int n = 0;
    EXPECT_EQ(kx_GetObjectDivisions(c, div, &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(div[0], 12);
    const int32_t nd[] = {20, 4, 99};
    EXPECT_EQ(kx_SetObjectDivisions(c, nd, 3), 2);
    kx_GetObjectDivisions(c, div, &n);
    EXPECT_EQ(div[1], 4);
    kx_OBJ p = kxtest::point(model, "p");
    EXPECT_EQ(kx_GetObjectDivisions(p, div, &n), 0);
    EXPECT_EQ(n, 0);

    kx_OBJ s = kxtest::build(model, "s", "RevSurf", {}, {1, 1, 1, 1, 0});
    int32_t o = -1;
    EXPECT_EQ(kx_GetObjectOrient(s, &o), 1);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(kx_SetObjectOrient(s, 2), 0);
    EXPECT_EQ(kx_SetObjectOrient(s, 1), 1);
    kx_GetObjectOrient(s, &o);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(kx_GetObjectOrient(c, &o), 0);

    kx_OBJ r = nullptr;
    EXPECT_EQ(kx_GetObjectRelabel(c, &r), 1);
    EXPECT_EQ(r, kx_DEFAULTOBJECT);
    kx_OBJ rel = kxtest::build(model, "rel", "Relabel", {0.0, 1.0}, {1}, {2});
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(kx_SetObjectRelabel(c, rel), 1);
    EXPECT_EQ(kx_GetObjectRelabel(c, &r), 1);
    EXPECT_EQ(r, rel);
    EXPECT_EQ(kx_NDependents(rel), 1);
    kxtest::expectLinksConsistent(model);
    // A point or a curve in the relabel place would not read back (17).
    kx_OBJ line = kxtest::build(model, "ln", "Line", {kx_DEFAULTOBJECT, p, kxtest::point(model, "p2", 1)}, {4, 1});
    for (kx_OBJ bad : {p, line, static_cast<kx_OBJ>(nullptr)}) {
        EXPECT_EQ(kx_SetObjectRelabel(c, bad), 0);
        EXPECT_EQ(kx_GetObjectRelabel(c, &r), 1);
        EXPECT_EQ(r, rel);
    }
    EXPECT_EQ(kx_NDependents(rel), 1);
    EXPECT_EQ(kx_IsDependent(line, c), 0);
    EXPECT_EQ(kx_SetObjectRelabel(line, c), 0);
    EXPECT_EQ(kx_SetObjectRelabel(line, kx_DEFAULTOBJECT), 1);
    kxtest::expectLinksConsistent(model);
    // A plain curve in the relabel place is delivered but not a relabel.
    kx_OBJ other = kxtest::build(model, "o", "BCurve", {c}, {1, 1, 1});
    EXPECT_EQ(kx_GetObjectRelabel(other, &r), 0);
    EXPECT_EQ(r, c);
    EXPECT_EQ(kx_GetObjectRelabel(p, &r), 0);
    EXPECT_EQ(r, nullptr);
}

TEST_F(ObjectProps, ListItemsSetGetRemove) {
    kx_OBJ c1 = kxtest::build(model, "c1", "Line", {kx_DEFAULTOBJECT}, {1, 2});
    kx_OBJ c2 = kxtest::build(model, "c2", "Line", {kx_DEFAULTOBJECT}, {1, 2});
    kx_OBJ pc = kxtest::build(model, "pc", "PolyCurve", {kx_DEFAULTOBJECT}, {1, 2}, {0});
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(kx_GetObjectVLListItemSize(pc, 0), 2);
    EXPECT_EQ(kx_GetObjectVLListItemSize(pc, 1), 0);
    char buf[32];
    EXPECT_EQ(kx_GetObjectVLListItemStr(pc, 0, buf), 0);
    EXPECT_STREQ(buf, "ct");
    EXPECT_EQ(kx_GetObjectVLListItemStr(pc, -1, buf), 0);
    EXPECT_STREQ(buf, "bbv");
    EXPECT_EQ(kx_GetObjectVLListItemStr(pc, 1, buf), 3);

    VLListItemMember m0{}, m1{};
    m0.kind = 2;
    m0.value.item.kind = KXRS_SUPPORT;
    m0.value.item.value.obj = c2;
    m1.kind = 2;
    m1.value.item.kind = KXRS_LITERAL;
    m1.value.item.value.real = 0.75;
    SDAVLListItemMembers mem{0, nullptr};
    kx_AppendToSDAVLListItemMembers(&mem, &m0);
    kx_AppendToSDAVLListItemMembers(&mem, &m1);
    // Item 2 of an empty list opens items 0 to 2 with defaults.
    EXPECT_EQ(kx_SetObjectVLListItem(pc, 0, 2, &mem), 0);
    int32_t size = 0;
    kx_GetObjectVLListSize(pc, 0, &size);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(kx_NRealSups(pc), 7);
    EXPECT_EQ(kx_NDependents(c2), 1);
    m0.value.item.value.obj = c1;
    EXPECT_EQ(kx_SetObjectVLListItem(pc, 0, 0, &mem), 0);
    kxtest::expectLinksConsistent(model);

    VLListItemMember g0{}, g1{};
    SDAVLListItemMembers out{0, nullptr};
    kx_AppendToSDAVLListItemMembers(&out, &g0);
    kx_AppendToSDAVLListItemMembers(&out, &g1);
    EXPECT_EQ(kx_GetObjectVLListItem(pc, 0, 2, &out), 0);
    EXPECT_EQ(g0.value.item.value.obj, c2);
    EXPECT_EQ(g1.value.item.value.real, 0.75);
    EXPECT_EQ(kx_GetObjectVLListItem(pc, 0, 3, &out), 3);

    int store = -1, index = -1;
    EXPECT_EQ(kx_ObjectVLListPositionToArrayIndex(pc, 0, 2, 1, &store, &index), 1);
    EXPECT_EQ(store, 2);
    EXPECT_EQ(index, 6);
    int list = 9, item = 9, member = 9;
    EXPECT_EQ(kx_ObjectArrayIndexToVLListPosition(pc, 6, 2, &list, &item, &member), 1);
    EXPECT_EQ(list, 0);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(member, 1);
    EXPECT_EQ(kx_ObjectArrayIndexToVLListPosition(pc, 0, 2, &list, &item, &member), 0);
    EXPECT_EQ(list, -1);
    EXPECT_EQ(kx_ObjectArrayIndexToVLListPosition(pc, 0, 3, &list, &item, &member), 0);

    // A member of the wrong shape is refused.
    m1.value.item.kind = KXRS_SUPPORT;
    EXPECT_EQ(kx_SetObjectVLListItem(pc, 0, 0, &mem), 4);
    kx_RedimSDAVLListItemMembers(&mem, 1);
    EXPECT_EQ(kx_SetObjectVLListItem(pc, 0, 0, &mem), 4);

    EXPECT_EQ(kx_RemoveObjectVLListItem(pc, 0, 2), 0);
    kx_GetObjectVLListSize(pc, 0, &size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(kx_NDependents(c2), 0);
    EXPECT_EQ(kx_NRealSups(pc), 5);
    EXPECT_EQ(kx_RemoveObjectVLListItem(pc, 0, 5), 3);
    EXPECT_EQ(kx_VLListSanityCheck(pc), 1);
    kxtest::expectLinksConsistent(model);
    kx_RedimSDAVLListItemMembers(&mem, 0);
    kx_RedimSDAVLListItemMembers(&out, 0);
}

// LtNURBSurf "bbbbbTTiFttt(t)(t)(ffft)": an item opened in the empty first
// list goes in front of the members of the later lists, which keep their
// values and positions relative to each other.
TEST_F(ObjectProps, ItemOfAnEmptyListGoesBeforeTheLaterLists) {
    kx_OBJ s = kxtest::build(model, "s", "LtNURBSurf",
                             {kx_DEFAULTOBJECT, 1.0, 2.0, 3.0, 11.0, 12.0, 21.0, 22.0, 23.0, 24.0},
                             {1, 1, 1, 1, 0, 3, 3, 1}, {0, 2, 1});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_VLListSanityCheck(s), 1);
    VLListItemMember m{};
    m.kind = 2;
    m.value.item.kind = KXRS_LITERAL;
    m.value.item.value.real = 0.5;
    SDAVLListItemMembers mem{0, nullptr};
    kx_AppendToSDAVLListItemMembers(&mem, &m);
    EXPECT_EQ(kx_SetObjectVLListItem(s, 0, 1, &mem), 0);
    kx_RedimSDAVLListItemMembers(&mem, 0);
    int32_t size = 0;
    kx_GetObjectVLListSize(s, 0, &size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(kx_VLListSanityCheck(s), 1);
    const double want[] = {1, 2, 3, 0, 0.5, 11, 12, 21, 22, 23, 24};
    ASSERT_EQ(kx_NRealSups(s), 12);
    for (int i = 0; i < 11; ++i) {
        double x = -1;
        EXPECT_EQ(kx_GetObjectReal(s, i, &x), 0) << i;
        EXPECT_EQ(x, want[i]) << i;
    }
    // The growth rule finds "(ffft)", whose items have four members.
    EXPECT_EQ(kx_AddReal(s, 1.0), 4);
    EXPECT_EQ(kx_NRealSups(s), 12);
    // Removing an opened item brings the later lists back to it; the last
    // item stays (model text holds no empty list).
    EXPECT_EQ(kx_RemoveObjectVLListItem(s, 0, 0), 0);
    EXPECT_EQ(kx_RemoveObjectVLListItem(s, 0, 0), KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES);
    double x = 0;
    EXPECT_EQ(kx_GetObjectReal(s, 3, &x), 0);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(kx_GetObjectReal(s, 4, &x), 0);
    EXPECT_EQ(x, 11.0);
    EXPECT_EQ(kx_VLListSanityCheck(s), 1);
}

// What the setters accept is written so that it reads back: a model saved
// after the change opens with the same values and no record in error. A
// colour outside 0 to 255 and, in a list item, a number that is not finite
// or a point at a number's place are refused; a Variable there is taken.
TEST_F(ObjectProps, SetValuesReadBackFromModelText) {
    kx_OBJ p = kxtest::point(model, "p", 1, 2, 3);
    kx_OBJ bc = kxtest::point(model, "bc", 4, 5, 6);
    kx_OBJ v = kxtest::build(model, "v", "Variable", {0.5, 0.0, 1.0});
    kx_OBJ k = kxtest::build(model, "k", "KnotList", {0.0, 1.0}, {}, {2});
    ASSERT_TRUE(p && bc && v && k);
    EXPECT_EQ(kx_SetObjectVis(p, -1), 0);
    // Visibility 0 hides as a negative value does; the model text holds no 0
    // (the reader refuses it with 22), so it is written as hidden.
    kx_OBJ h0 = kxtest::point(model, "h0", 7, 8, 9);
    ASSERT_NE(h0, nullptr);
    EXPECT_EQ(kx_SetObjectVis(h0, 0), 0);
    SDAI noInts{0, nullptr};
    SDARS xyz{0, 0, 0, nullptr};
    for (double x : {1.5, 2.5, 3.5}) kx_AppendRealToSDARS(&xyz, x);
    SDAS noStrs{0, nullptr};
    kx_OBJ c0 = kx_ObjectConstruct(model, "c0", kx_GetTypeNo("AbsPoint"), 3, 0, 0, 0.0, nullptr, 0, &noInts, &xyz,
                                   &noStrs, nullptr);
    ASSERT_NE(c0, nullptr);
    EXPECT_EQ(kx_SetObjectColor(bc, 7), 0);
    for (int bad : {256, 300, -1}) {
        EXPECT_EQ(kx_SetObjectColor(bc, bad), KX_ERR_BAD_COLOR_INDEX) << bad;
        EXPECT_EQ(kx_GetObjectColor(bc), 7) << bad;
    }
    EXPECT_EQ(kx_SetObjectColor(bc, 255), 0);

    VLListItemMember one{};
    VLListItemMember *ptr = &one;
    SDAVLListItemMembers members{1, &ptr};
    one.kind = 2;
    struct {
        s_RealSupItem item;
        int code;
    } cases[] = {{{{std::nan("")}, KXRS_LITERAL}, KX_ERR_BAD_REAL_NUMBER},
                 {{{HUGE_VAL}, KXRS_LITERAL}, KX_ERR_BAD_REAL_NUMBER},
                 {{{0.0}, KXRS_REAL_SUPPORT}, 4},
                 {{{0.0}, KXRS_SUPPORT}, 4}};
    cases[2].item.value.obj = p; // a point standing for a number
    cases[3].item.value.obj = v; // a Real object without the real bit
    for (auto &c : cases) {
        one.value.item = c.item;
        EXPECT_EQ(kx_SetObjectVLListItem(k, 0, 2, &members), c.code) << int(c.item.kind);
        int32_t size = 0;
        kx_GetObjectVLListSize(k, 0, &size);
        EXPECT_EQ(size, 2);
    }
    EXPECT_EQ(kx_NDependents(p), 0);
    one.value.item.kind = KXRS_REAL_SUPPORT;
    one.value.item.value.obj = v;
    EXPECT_EQ(kx_SetObjectVLListItem(k, 0, 2, &members), 0);
    one.value.item.kind = KXRS_LITERAL;
    one.value.item.value.real = 2.0;
    EXPECT_EQ(kx_SetObjectVLListItem(k, 0, 3, &members), 0);

    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) kx_SetObjectFormatted(o, 1);
    const std::string text = kxtest::writeText(model);
    kxtest::ReportLog::install();
    int rc = 0;
    kx_MODEL back = kxtest::readText(text, &rc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(kxtest::ReportLog::all().empty()) << kxtest::ReportLog::dump() << text;
    kx_OBJ p2 = kx_GetObjectFromName(back, "p");
    kx_OBJ bc2 = kx_GetObjectFromName(back, "bc");
    kx_OBJ k2 = kx_GetObjectFromName(back, "k");
    ASSERT_TRUE(p2 && bc2 && k2);
    for (kx_OBJ o : {p2, bc2, k2}) EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
    EXPECT_EQ(kx_GetObjectVis(p2), kx_GetObjectVis(p));
    for (const char *hidden : {"h0", "c0"}) {
        kx_OBJ o = kx_GetObjectFromName(back, hidden);
        ASSERT_NE(o, nullptr) << hidden;
        EXPECT_EQ(kx_GetObjectError(o), 0) << hidden;
        EXPECT_EQ(kx_GetObjectVis(o), -1) << hidden;
        ASSERT_EQ(kx_ForceValidTable(o), 1) << hidden;
    }
    EXPECT_EQ(kx_GetObjectColor(bc2), 255);
    int32_t size = 0;
    EXPECT_EQ(kx_GetObjectVLListSize(k2, 0, &size), 0);
    EXPECT_EQ(size, 4);
    kx_OBJ sup = nullptr;
    EXPECT_EQ(kx_GetObjectSup(k2, 0, &sup), 0);
    EXPECT_EQ(sup, kx_GetObjectFromName(back, "v"));
    kx_DestroyModel(back);
}

// Display divisions are written as "AxB" pairs, which the reader takes from
// 1 up with a product of at most 160000: the setters refuse what it would
// not read with the reader's codes, one value its range (0, negatives) and
// the product with the other divisions as they stand, a new set of
// divisions its product judged as a whole (so that it may pass through a
// larger product on its way).
TEST_F(ObjectProps, DivisionsReadBackFromModelText) {
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0), b = kxtest::point(model, "b", 10, 0, 0);
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, a, b}, {10, 1});
    kx_OBJ bs = kxtest::build(model, "bs", "BSurf", {}, {1, 1, 1, 1, 0, 2, 2, 2});
    kx_OBJ blk = kxtest::build(model, "blk", "BlockSolid", {}, {1, 1, 1, 1, 1, 1, 0});
    kx_OBJ hx = kxtest::build(model, "hx", "Helix", {kx_DEFAULTOBJECT, a, l, 1.0, 2.0}, {16, 1});
    ASSERT_TRUE(l && bs && blk && hx);
    struct {
        kx_OBJ o;
        int index, value, code;
    } cases[] = {{l, 0, 0, KX_ERR_ZERO_DIVISIONS},
                 {l, 1, 0, KX_ERR_ZERO_DIVISIONS},
                 {l, 0, -2, KX_ERR_DIVISIONS_OUT_OF_RANGE},
                 {l, 1, -1, KX_ERR_SUBDIVISIONS_OUT_OF_RANGE},
                 {l, 1, 3, 0},
                 {bs, 0, 400, 0},
                 {bs, 3, 0, KX_ERR_ZERO_DIVISIONS},
                 {bs, 2, -4, KX_ERR_DIVISIONS_OUT_OF_RANGE},
                 {bs, 4, 1, 0}, // the orientation is no division
                 // and is read as 0 or 1 only
                 {bs, 4, 2, KX_ERR_BAD_ORIENTATION},
                 {bs, 4, -1, KX_ERR_BAD_ORIENTATION},
                 {blk, 6, 2, KX_ERR_BAD_ORIENTATION},
                 {blk, 6, 1, 0},
                 {blk, 4, 2, 0}, // a solid's fifth integer is a division
                 // The product with the other divisions as they stand: a
                 // table of more points than the reader takes is refused
                 // (Line l is 10x3 here), with the reader's code.
                 {l, 0, INT32_MAX, KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT},
                 {l, 1, 20000, KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT},
                 {l, 0, INT32_MIN, KX_ERR_DIVISIONS_OUT_OF_RANGE},
                 {l, 1, INT32_MIN, KX_ERR_SUBDIVISIONS_OUT_OF_RANGE},
                 {hx, 1, 20000, KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT},
                 {hx, 1, 10000, 0},
                 {bs, 1, 401, KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT},
                 {bs, 1, 400, 0},
                 {bs, 1, 1, 0}};
    for (const auto &c : cases) {
        int32_t before[6] = {}, after[6] = {};
        int n = 0;
        kx_GetObjectDivisions(c.o, before, &n);
        EXPECT_EQ(kx_SetObjectInt(c.o, c.index, c.value), c.code) << c.index << " " << c.value;
        kx_GetObjectDivisions(c.o, after, &n);
        if (c.code) {
            for (int i = 0; i < n; ++i) EXPECT_EQ(after[i], before[i]) << c.index << " " << c.value;
            int32_t orient = 0;
            if (kx_GetObjectOrient(c.o, &orient)) EXPECT_TRUE(orient == 0 || orient == 1) << c.value;
        }
    }
    const int32_t tooMany[2] = {500, 321}, most[2] = {400, 400};
    EXPECT_EQ(kx_SetObjectDivisions(l, tooMany, 2), 0);
    const int32_t tooManyOnBs[4] = {1, 1, 401, 400};
    EXPECT_EQ(kx_SetObjectDivisions(bs, tooManyOnBs, 4), 0);
    const int32_t zero[2] = {5, 0};
    EXPECT_EQ(kx_SetObjectDivisions(l, zero, 2), 0);
    int32_t d[6] = {};
    int n = 0;
    kx_GetObjectDivisions(l, d, &n);
    EXPECT_EQ(d[0], 10);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(kx_SetObjectDivisions(l, most, 2), 2);
    // From 400x1 1x1 to 1x1 400x400: the product passes 160400 on the way.
    const int32_t turned[4] = {1, 1, 400, 400};
    EXPECT_EQ(kx_SetObjectDivisions(bs, turned, 4), 4);
    kx_GetObjectDivisions(bs, d, &n);
    EXPECT_EQ(d[2] * d[3], 160000);

    kx_SetObjectFormatted(l, 1);
    kx_SetObjectFormatted(bs, 1);
    kx_SetObjectFormatted(blk, 1);
    kx_SetObjectFormatted(hx, 1);
    kxtest::ReportLog::install();
    int rc = 0;
    kx_MODEL back = kxtest::readText(kxtest::writeText(model), &rc);
    ASSERT_NE(back, nullptr);
    for (const auto &r : kxtest::ReportLog::all())
        for (int code : {43, 46, 47, 48, 49, 54}) EXPECT_NE(r.error, code) << kxtest::ReportLog::dump();
    kx_OBJ l2 = kx_GetObjectFromName(back, "l");
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(kx_GetObjectError(l2), 0);
    kx_GetObjectDivisions(l2, d, &n);
    EXPECT_EQ(d[0], 400);
    EXPECT_EQ(d[1], 400);
    kx_DestroyModel(back);
}

// The model text writes a list's items between braces and reads no empty
// list ("{ }" gives 13): the last item is not removed, and a list size is
// taken only when it is not empty and the stores hold its items.
TEST_F(ObjectProps, ListsStayWhatTheModelTextCarries) {
    kx_OBJ p = kxtest::point(model, "p", 0, 0, 0), q = kxtest::point(model, "q", 3, 1, 0);
    kx_OBJ c = kxtest::build(model, "c", "BCurve", {kx_DEFAULTOBJECT, p, q}, {8, 1, 1}, {2});
    ASSERT_TRUE(p && q && c);
    EXPECT_EQ(kx_RemoveObjectVLListItem(c, 0, 1), 0);
    EXPECT_EQ(kx_RemoveObjectVLListItem(c, 0, 0), KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES);
    for (const auto [size, code] : {std::pair<int, int>{0, KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES}, {-1, 3}, {INT32_MIN, 3},
                                    {INT32_MAX, 3}, {2, 3}, {1, 0}}) {
        EXPECT_EQ(kx_SetObjectVLListSize(c, 0, size), code) << size;
        int32_t now = -1;
        kx_GetObjectVLListSize(c, 0, &now);
        EXPECT_EQ(now, 1) << size;
    }
    EXPECT_EQ(kx_VLListSanityCheck(c), 1);
    EXPECT_EQ(kx_NDependents(q), 0);
    for (kx_OBJ o : {p, q, c}) kx_SetObjectFormatted(o, 1);
    for (int formatReals = 0; formatReals < 2; ++formatReals) {
        char dir[] = "/tmp/kxlistsXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string path = std::string(dir) + "/lists.vz2";
        ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, formatReals, 0), 0);
        kx_MODEL back = nullptr;
        kx_LoadModelFromFile(path.c_str(), nullptr, &back);
        std::remove(path.c_str());
        rmdir(dir);
        ASSERT_NE(back, nullptr);
        kx_OBJ c2 = kx_GetObjectFromName(back, "c");
        ASSERT_NE(c2, nullptr);
        EXPECT_EQ(kx_GetObjectError(c2), 0) << formatReals;
        int32_t size = 0;
        EXPECT_EQ(kx_GetObjectVLListSize(c2, 0, &size), 0);
        EXPECT_EQ(size, 1);
        kx_DestroyModel(back);
    }
}

// Opening list items far past the end, or one at a time at the end, moves
// each member a bounded number of times: the work grows with the list, not
// with its square.
TEST_F(ObjectProps, ListItemsOpenInWorkInProportionToTheList) {
    kx_OBJ p = kxtest::point(model, "p", 0, 0, 0), q = kxtest::point(model, "q", 3, 1, 0);
    ASSERT_TRUE(p && q);
    VLListItemMember one{};
    VLListItemMember *ptr = &one;
    SDAVLListItemMembers members{1, &ptr};
    one.kind = 2;
    one.value.item.kind = KXRS_SUPPORT;
    one.value.item.value.obj = q;
    int made = 0;
    auto curve = [&] {
        const std::string name = "c" + std::to_string(made++);
        return kxtest::build(model, name.c_str(), "BCurve", {kx_DEFAULTOBJECT, p, q}, {8, 1, 1}, {2});
    };
    auto farItem = [&](int item) {
        kx_OBJ c = curve();
        kxw_ResetWorkCounts();
        EXPECT_EQ(kx_SetObjectVLListItem(c, 0, item, &members), 0);
        const uint64_t work = kxw_GetWorkCount(KXW_LIST_MEMBERS);
        int32_t size = 0;
        kx_GetObjectVLListSize(c, 0, &size);
        EXPECT_EQ(size, item + 1);
        EXPECT_EQ(kx_VLListSanityCheck(c), 1);
        kx_OBJ last = nullptr, between = q;
        EXPECT_EQ(kx_GetObjectUnrealSup(c, item + 1, &last), 0); // after the relabel
        EXPECT_EQ(last, q);
        EXPECT_EQ(kx_GetObjectUnrealSup(c, item / 2 + 1, &between), 0);
        EXPECT_EQ(between, nullptr);
        kx_ObjectDestroy(c);
        return work;
    };
    auto oneByOne = [&](int items) {
        kx_OBJ c = curve();
        kxw_ResetWorkCounts();
        for (int i = 2; i < items; ++i) EXPECT_EQ(kx_SetObjectVLListItem(c, 0, i, &members), 0);
        const uint64_t work = kxw_GetWorkCount(KXW_LIST_MEMBERS);
        EXPECT_EQ(kx_NRealSups(c), items + 1);
        EXPECT_EQ(kx_NSupports(c), items + 1);
        kx_ObjectDestroy(c);
        return work;
    };
    const uint64_t far1 = farItem(20000), far2 = farItem(40000);
    EXPECT_GT(far1, 0u);
    EXPECT_LE(far2, 2 * far1 + 16);
    const uint64_t step1 = oneByOne(4000), step2 = oneByOne(8000);
    EXPECT_GT(step1, 0u);
    EXPECT_LE(step2, 2 * step1 + 16);
    // A million items at once is one pass.
    EXPECT_LE(farItem(1000000), 60 * far1);
}

// A model may hold a definition of a list-size attribute's name of another
// kind (a file's "Attribute:" line, a host's own attribute); setting the size
// is then refused with the attribute's error. Every road that grows a list
// answers that failure and leaves the list counting the items it holds (a
// size ahead of the items made later list items land past the array).
TEST_F(ObjectProps, ARefusedSizeAttributeLeavesTheListCountingItsItems) {
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "KXKListSize0", KX_ATTR_STRING, 0, &def), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "KXKListSize2", KX_ATTR_STRING, 0, &def), 0);
    kx_OBJ k = kxtest::build(model, "k", "KnotList", {0.0, 0.5, 1.0}, {}, {3});
    kx_OBJ tm = kxtest::build(model, "tm", "TriMesh", {}, {1, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(k && tm);
    auto sizeOf = [](kx_OBJ o, int list) {
        int32_t n = -1;
        kx_GetObjectVLListSize(o, list, &n);
        return n;
    };
    auto unchanged = [&](const char *road) {
        EXPECT_EQ(sizeOf(k, 0), 3) << road;
        EXPECT_EQ(kx_NRealSups(k), 3) << road;
        EXPECT_EQ(kx_VLListSanityCheck(k), 1) << road;
    };
    EXPECT_EQ(kx_SetObjectReal(k, 3, 2.0), KX_ERR_ATTR_BAD_KIND);
    unchanged("SetObjectReal");
    kx_AddReal(k, 2.0);
    unchanged("AddReal");
    EXPECT_EQ(kx_SetObjectRealConstant(k, 5, 2.0), KX_ERR_ATTR_BAD_KIND);
    unchanged("SetObjectRealConstant");
    VLListItemMember one{};
    VLListItemMember *ptr = &one;
    SDAVLListItemMembers members{1, &ptr};
    one.kind = 2;
    one.value.item.kind = KXRS_LITERAL;
    one.value.item.value.real = 2.0;
    EXPECT_EQ(kx_SetObjectVLListItem(k, 0, 6, &members), KX_ERR_ATTR_BAD_KIND);
    unchanged("SetObjectVLListItem");
    // Within the list nothing grows and the item is set.
    EXPECT_EQ(kx_SetObjectVLListItem(k, 0, 2, &members), 0);
    double x = 0;
    EXPECT_EQ(kx_GetObjectReal(k, 2, &x), 0);
    EXPECT_EQ(x, 2.0);
    // An integer past the end grows the mesh's last integer list.
    EXPECT_EQ(kx_SetObjectInt(tm, 4, 7), KX_ERR_ATTR_BAD_KIND);
    EXPECT_EQ(kx_NIntegers(tm), 3);
    EXPECT_EQ(sizeOf(tm, 2), 0);
    EXPECT_EQ(kx_VLListSanityCheck(tm), 1);
}

// A setter that refuses records nothing in the undo journal; colour and
// unit weight record their kind even where the type keeps no such value,
// and the list-item setters record theirs before they check.
TEST(ObjectPropsUndo, WhatEachSetterRecords) {
    kx_AccessInit(nullptr);
    ASSERT_EQ(kx_UndoEnable(1), 0);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    int building = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, "b", 1, 0, &building), 1);
    ASSERT_EQ(kx_UndoIsTransacting(m), 1);
    kx_OBJ p = kxtest::point(m, "p"), q = kxtest::point(m, "q");
    kx_OBJ var = kxtest::build(m, "v", "Variable", {0.5, 0.0, 1.0});
    kx_OBJ mesh = kxtest::build(m, "M", "TriMesh", {p, q}, {4, 2, 2});
    ASSERT_EQ(kx_UndoEndTransaction(m, building), 1);
    ASSERT_NE(var, nullptr);
    ASSERT_NE(mesh, nullptr);
    VLListItemMember member{};
    member.kind = 0;
    VLListItemMember *members[1] = {&member};
    SDAVLListItemMembers one{1, members};
    struct Case {
        const char *what;
        std::function<int()> set;
        int result;
        bool records;
    } cases[] = {
        {"visibility not allowed", [&] { return kx_SetObjectVis(p, 1 << 30); }, 22, false},
        {"layer -1", [&] { return kx_SetObjectLayer(p, -1); }, 86, false},
        {"layer 256", [&] { return kx_SetObjectLayer(p, 256); }, 86, false},
        {"name with a blank", [&] { return kx_SetObjectName(p, "a b"); }, 29, false},
        {"name taken", [&] { return kx_SetObjectName(p, "q"); }, 10, false},
        {"formatted", [&] { return kx_SetObjectFormatted(p, 1); }, 0, false},
        {"error", [&] { return kx_SetObjectError(p, 192), 0; }, 0, false},
        {"colour of a real", [&] { return kx_SetObjectColor(var, 5); }, 0, true},
        {"unit weight of a real", [&] { return kx_SetObjectUnitWt(var, 2.0); }, 0, true},
        {"layer", [&] { return kx_SetObjectLayer(p, 255); }, 0, true},
        {"item of no list", [&] { return kx_SetObjectVLListItem(mesh, 3, 0, &one); }, 3, true},
        {"item of the wrong shape", [&] { return kx_SetObjectVLListItem(mesh, 1, 0, &one); }, 4, true},
        {"removal of no item", [&] { return kx_RemoveObjectVLListItem(mesh, 0, 9); }, 3, true},
    };
    for (const Case &c : cases) {
        int id = 0, has = -1;
        ASSERT_EQ(kx_UndoStartTransaction(m, "t", 1, 0, &id), 1) << c.what;
        kx_UndoGetStatus(m, nullptr, &has);
        ASSERT_EQ(has, 0) << c.what;
        EXPECT_EQ(c.set(), c.result) << c.what;
        kx_UndoGetStatus(m, nullptr, &has);
        EXPECT_EQ(has, c.records ? 1 : 0) << c.what;
        ASSERT_EQ(kx_UndoEndTransaction(m, id), 1) << c.what;
    }
    EXPECT_EQ(kx_GetObjectColor(var), 0);
    EXPECT_EQ(kx_GetObjectUnitWt(var), 0.0);
    EXPECT_EQ(kx_GetObjectLayer(p), 255);
    kx_DestroyModel(m);
    kx_UndoEnable(0);
    kx_AccessDone();
}

// The letters of each list and of the fixed part, and list sizes kept as
// the model's list-size attributes.
TEST(ObjectPropsLists, ItemLettersAndStoredSizes) {
    const int type = kx_GetTypeNo("LtTriMesh");
    ASSERT_EQ(kx_NVLLists(type), 3);
    const char *want[] = {"bTbFttt", "fff", "iii", "i"};
    for (int list = -1; list <= 2; ++list) {
        char buf[32] = "?";
        EXPECT_EQ(kx_GetTypeVLListItemStr(type, list, buf), 0);
        EXPECT_STREQ(buf, want[list + 1]) << list;
    }
    char buf[32];
    EXPECT_EQ(kx_GetTypeVLListItemStr(type, 3, buf), 3);
    EXPECT_EQ(kx_GetTypeVLListItemStr(type, -2, buf), 3);

    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    kx_OBJ p = kxtest::point(m, "p");
    // The integers hold the fixed three and seven for the last list.
    kx_OBJ mesh = kxtest::build(m, "M", "TriMesh", {p}, {1, 0, 0, 4, 4, 4, 4, 4, 4, 4});
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(kx_SetObjectVLListSize(mesh, 3, 1), 3);
    EXPECT_EQ(kx_SetObjectVLListSize(mesh, -1, 1), 3);
    // Eight items, one more than the stores hold, would be written past them.
    EXPECT_EQ(kx_SetObjectVLListSize(mesh, 2, 8), 3);
    ASSERT_EQ(kx_SetObjectVLListSize(mesh, 2, 7), 0);
    int32_t size = -1;
    EXPECT_EQ(kx_GetObjectVLListSize(mesh, 2, &size), 0);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(kx_GetObjectVLListSize(mesh, 3, &size), 3);
    EXPECT_EQ(kx_GetObjectVLListSize(p, -1, &size), 0);
    EXPECT_EQ(size, 1);
    for (auto [name, value] : {std::pair<const char *, int>{"KXKListCount", 3}, {"KXKListSize2", 7}}) {
        s_AttributeDef *d = nullptr;
        ASSERT_EQ(kx_FindAttribute(m, name, &d), 0) << name;
        int32_t v = 0;
        EXPECT_EQ(kx_GetIntegerAttribute(mesh, d, &v), 0) << name;
        EXPECT_EQ(v, value) << name;
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}

TEST(HashTable, SizesDuplicatesAndBlocks) {
    struct {
        int requested, buckets;
    } sizes[] = {{503, 1009}, {502, 503}, {512, 1009}, {10006, 10007}, {20000, 20011}};
    for (auto &s : sizes) {
        s_HashTable *t = kx_ConstructNameHashTable(s.requested, 16);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(kx_BucketCountOfHashTable(t), s.buckets) << s.requested;
        kx_DestroyHashTable(t);
    }
    EXPECT_EQ(kx_ConstructNameHashTable(0, 16), nullptr);
    EXPECT_EQ(kx_ConstructNameHashTable(10, 0), nullptr);

    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    kx_OBJ a = kxtest::point(m, "a");
    kx_OBJ b = kxtest::point(m, "b");
    s_HashTable *t = kx_ConstructNameHashTable(10, 1);
    EXPECT_EQ(kx_InsertInHashTable(t, a), 0);
    EXPECT_EQ(kx_InsertInHashTable(t, b), 0);
    EXPECT_EQ(kx_InsertInHashTable(t, a), 609);
    EXPECT_EQ(kx_SizeOfHashTable(t), 2);
    EXPECT_EQ(kx_FindInHashTable(t, "b"), b);
    int visits = 0;
    EXPECT_EQ(kx_ForEachInHashTable(t, [](void *u, void *) { return ++*static_cast<int *>(u), 1; }, &visits), 1);
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(kx_ForEachInHashTable(t, [](void *, void *) { return 0; }, nullptr), 0);
    EXPECT_EQ(kx_RemoveFromHashTable(t, a), 1);
    EXPECT_EQ(kx_RemoveFromHashTable(t, a), 0);
    EXPECT_EQ(kx_RemoveFromHashTable(t, b), 1);
    EXPECT_EQ(kx_SizeOfHashTable(t), 0);
    EXPECT_EQ(kx_InsertInHashTable(t, a), 0); // a fresh block after the last removal
    EXPECT_EQ(kx_FindInHashTable(t, "a"), a);
    kx_DestroyHashTable(t);
    kx_DestroyModel(m);
    kx_AccessDone();
}

// Keys that share one hash value still differ: every one is inserted and
// found, and removing one leaves the others; a missing table or key finds
// and removes nothing.
TEST(HashTable, CollidingHashesKeepDistinctKeys) {
    s_HashTableDesc desc{};
    desc.key = [](const void *item) { return item; };
    desc.compare = [](const void *a, const void *b) {
        return *static_cast<const int *>(a) - *static_cast<const int *>(b);
    };
    desc.hash = [](const void *) { return uint32_t(7); };
    desc.requestedSize = 10;
    desc.nodeBlockCount = 2;
    s_HashTable *t = kx_ConstructHashTable(&desc);
    ASSERT_NE(t, nullptr);
    int keys[4] = {1, 2, 3, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kx_InsertInHashTable(t, &keys[i]), 0) << i;
    EXPECT_EQ(kx_InsertInHashTable(t, &keys[3]), KX_ERR_DUPLICATE_KEY);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kx_FindInHashTable(t, &keys[i]), &keys[i]) << i;
    EXPECT_EQ(kx_RemoveFromHashTable(t, &keys[1]), 1);
    EXPECT_EQ(kx_FindInHashTable(t, &keys[0]), &keys[0]);
    EXPECT_EQ(kx_FindInHashTable(t, &keys[2]), &keys[2]);
    EXPECT_EQ(kx_FindInHashTable(t, &keys[1]), nullptr);
    EXPECT_EQ(kx_FindInHashTable(t, nullptr), nullptr);
    EXPECT_EQ(kx_FindInHashTable(nullptr, &keys[0]), nullptr);
    EXPECT_EQ(kx_RemoveFromHashTable(nullptr, &keys[0]), 0);
    kx_DestroyHashTable(t);

    // Growing past its buckets moves every item, those of bucket 0 too.
    desc.hash = [](const void *k) { return uint32_t(*static_cast<const int *>(k)); };
    t = kx_ConstructHashTable(&desc);
    ASSERT_NE(t, nullptr);
    const int before = kx_BucketCountOfHashTable(t);
    std::vector<int> many(size_t(4 * before));
    for (size_t i = 0; i < many.size(); ++i) {
        many[i] = int(i);
        ASSERT_EQ(kx_InsertInHashTable(t, &many[i]), 0);
    }
    EXPECT_GT(kx_BucketCountOfHashTable(t), before);
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(kx_FindInHashTable(t, &many[i]), &many[i]) << i;
    kx_DestroyHashTable(t);
}

// The table against a plain set of keys through growth and removal: every
// item present is found (the very item), every removed one is not, the size
// follows, and a walk visits each item once, also when each visit removes
// its own item. Hash functions that spread the keys, that give many keys one
// hash, and that give all of them one, reach the first item of a bucket and
// those chained after it, with hashes alike and unlike, through every move
// on growth.
TEST(HashTable, AgreesWithASetThroughGrowthAndRemoval) {
    using HashFn = uint32_t (*)(const void *);
    const HashFn mixed = [](const void *k) {
        uint32_t h = uint32_t(*static_cast<const int *>(k));
        h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
        h = (h ^ (h >> 13)) * 0xC2B2AE35u;
        return h ^ (h >> 16);
    };
    struct Case {
        const char *name;
        HashFn hash;
        int items;
    } cases[] = {
        {"identity", [](const void *k) { return uint32_t(*static_cast<const int *>(k)); }, 3000},
        {"mixed", mixed, 3000},
        // Past the pool's heap chunks and into its second run of large blocks.
        {"mixed, large", mixed, 270000},
        {"thirteen buckets", [](const void *k) { return uint32_t(*static_cast<const int *>(k) % 13); }, 700},
        {"one bucket", [](const void *) { return uint32_t(7); }, 300},
    };
    // Removal orders: every other item, from the first, two thirds from the
    // last, and by a walk that removes every third item or all of them (the
    // table then starts again from nothing).
    enum Order { kEveryOther, kForward, kBackward, kEveryThirdByWalk, kAllByWalk };
    for (const Case &c : cases) {
        for (Order order : {kEveryOther, kForward, kBackward, kEveryThirdByWalk, kAllByWalk}) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(int(order)));
            s_HashTableDesc desc{};
            desc.key = [](const void *item) { return item; };
            desc.compare = [](const void *a, const void *b) {
                return *static_cast<const int *>(a) - *static_cast<const int *>(b);
            };
            desc.hash = c.hash;
            desc.requestedSize = 10;
            desc.nodeBlockCount = 4;
            s_HashTable *t = kx_ConstructHashTable(&desc);
            ASSERT_NE(t, nullptr);
            std::vector<int> keys(size_t(2 * c.items)), twins(keys.size());
            std::vector<bool> in(keys.size(), false);
            for (size_t i = 0; i < keys.size(); ++i) keys[i] = twins[i] = int(i);

            struct Walk {
                std::vector<int> *keys;
                s_HashTable *t;
                std::vector<int> visits;
                int removeEvery; // 0: keep every item
                int seen = 0;
            };
            auto check = [&](const char *when) {
                SCOPED_TRACE(when);
                int expected = 0;
                for (size_t i = 0; i < keys.size(); ++i) {
                    expected += in[i] ? 1 : 0;
                    ASSERT_EQ(kx_FindInHashTable(t, &twins[i]), in[i] ? &keys[i] : nullptr) << i;
                }
                ASSERT_EQ(kx_SizeOfHashTable(t), expected);
                Walk w{&keys, t, std::vector<int>(keys.size(), 0), 0};
                ASSERT_EQ(kx_ForEachInHashTable(
                              t,
                              [](void *u, void *item) {
                                  auto *w = static_cast<Walk *>(u);
                                  w->visits[size_t(static_cast<int *>(item) - w->keys->data())] += 1;
                                  return 1;
                              },
                              &w),
                          1);
                for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(w.visits[i], in[i] ? 1 : 0) << i;
            };
            auto insert = [&](size_t i) {
                ASSERT_EQ(kx_InsertInHashTable(t, &keys[i]), 0) << i;
                in[i] = true;
            };

            // Growth from the smallest table, with duplicates refused on the way.
            for (int i = 0; i < c.items; ++i) {
                insert(size_t(i));
                if (i % 97 == 0) ASSERT_EQ(kx_InsertInHashTable(t, &twins[size_t(i)]), KX_ERR_DUPLICATE_KEY);
            }
            check("grown");
            const size_t n = size_t(c.items);
            switch (order) {
            case kEveryOther:
                for (size_t i = 0; i < n; i += 2) {
                    ASSERT_EQ(kx_RemoveFromHashTable(t, &twins[i]), 0) << i; // an equal key, another item
                    ASSERT_EQ(kx_RemoveFromHashTable(t, &keys[i]), 1) << i;
                    in[i] = false;
                }
                break;
            case kForward:
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(kx_RemoveFromHashTable(t, &keys[i]), 1) << i;
                    in[i] = false;
                    if (i == n / 2) check("half removed");
                }
                break;
            case kBackward:
                for (size_t i = n; i-- > n / 3;) {
                    ASSERT_EQ(kx_RemoveFromHashTable(t, &keys[i]), 1) << i;
                    in[i] = false;
                }
                break;
            case kEveryThirdByWalk:
            case kAllByWalk: {
                Walk w{&keys, t, std::vector<int>(keys.size(), 0), order == kAllByWalk ? 1 : 3};
                ASSERT_EQ(kx_ForEachInHashTable(
                              t,
                              [](void *u, void *item) {
                                  auto *w = static_cast<Walk *>(u);
                                  w->visits[size_t(static_cast<int *>(item) - w->keys->data())] += 1;
                                  if (++w->seen % w->removeEvery == 0 && kx_RemoveFromHashTable(w->t, item) != 1)
                                      return 0;
                                  return 1;
                              },
                              &w),
                          1);
                int removed = 0;
                for (size_t i = 0; i < n; ++i) ASSERT_EQ(w.visits[i], 1) << i;
                for (size_t i = 0; i < n; ++i)
                    if (!kx_FindInHashTable(t, &twins[i])) {
                        in[i] = false;
                        ++removed;
                    }
                EXPECT_EQ(removed, w.seen / w.removeEvery);
                break;
            }
            }
            check("removed");
            ASSERT_EQ(kx_RemoveFromHashTable(t, &keys[n]), 0); // never inserted
            // Items again, old and new keys: given-back places are taken
            // again, and the table grows further.
            for (size_t i = 0; i < keys.size(); ++i)
                if (!in[i] && (i % 3 != 1 || i >= n)) insert(i);
            check("filled again");
            kx_DestroyHashTable(t);
        }
    }
}

// Names are keys as they stand: case counts, and an item is found (and
// removed) only under the name it was inserted with, so a rename must take
// it out first.
TEST(HashTable, KeysAreCaseSensitiveAndTakenAtInsertion) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    kx_OBJ a = kxtest::point(m, "a"), upper = kxtest::point(m, "A");
    s_HashTable *t = kx_ConstructNameHashTable(10, 1);
    ASSERT_EQ(kx_InsertInHashTable(t, a), 0);
    ASSERT_EQ(kx_InsertInHashTable(t, upper), 0);
    EXPECT_EQ(kx_FindInHashTable(t, "A"), upper);
    EXPECT_EQ(kx_FindInHashTable(t, "a"), a);
    ASSERT_EQ(kx_SetObjectName(a, "zz"), 0);
    EXPECT_EQ(kx_GetObjectFromName(m, "zz"), a); // the model's own index follows the rename
    EXPECT_EQ(kx_FindInHashTable(t, "a"), nullptr);
    EXPECT_EQ(kx_RemoveFromHashTable(t, a), 0);
    EXPECT_EQ(kx_SizeOfHashTable(t), 2);
    ASSERT_EQ(kx_SetObjectName(a, "a"), 0);
    EXPECT_EQ(kx_RemoveFromHashTable(t, a), 1);
    EXPECT_EQ(kx_FindInHashTable(t, "A"), upper);
    EXPECT_EQ(kx_ForEachInHashTable(
                  nullptr, [](void *, void *) { return 0; }, nullptr),
              1);
    kx_DestroyHashTable(t);
    kx_DestroyModel(m);
    kx_AccessDone();
}

TEST(HashTable, ManyNamesInAModel) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    for (int i = 0; i < 5000; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "p%d", i);
        ASSERT_NE(kxtest::point(m, n), nullptr);
    }
    for (int i = 0; i < 5000; i += 7) {
        char n[16];
        std::snprintf(n, sizeof n, "p%d", i);
        kx_OBJ o = kx_GetObjectFromName(m, n);
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(kx_GetObjectName(o), n);
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}

TEST(Compare, PointersByAddressAndDoubles) {
    int arr[3];
    void *ptrs[] = {&arr[2], &arr[0], &arr[1]};
    std::qsort(ptrs, 3, sizeof(void *), kx_ComparePointers);
    EXPECT_EQ(ptrs[0], &arr[0]);
    EXPECT_EQ(ptrs[2], &arr[2]);
    // Pointers far apart (more than 2^31 bytes) still compare correctly.
    void *far[] = {reinterpret_cast<void *>(uintptr_t(0x7fff00000000)), reinterpret_cast<void *>(uintptr_t(0x10))};
    EXPECT_GT(kx_ComparePointers(&far[0], &far[1]), 0);
    EXPECT_LT(kx_ComparePointers(&far[1], &far[0]), 0);
    double d[] = {3.0, -1.0, 2.0, 2.0};
    std::qsort(d, 4, sizeof(double), kx_CompareDoubles);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[3], 3.0);
    EXPECT_EQ(kx_CompareDoubles(&d[1], &d[2]), 0);
}


// The first and last level of a contours object size its loop of cuts over
// every surface: at most 10000 levels are taken, by the setter (with the
// other index as it stands) and by the reader alike, so a count of INT_MAX
// cannot reach an evaluation; the bound itself is carried in both modes.
TEST_F(ObjectProps, ContourLevelsAreBoundedInTheSetterAndTheReader) {
    for (const char *r : {"AbsPoint a 12 1 / 0 0 0 ;", "AbsPoint b 12 1 / 1 0 0 ;", "AbsPoint c 12 1 / 0 1 1 ;",
                          "AbsPoint d 12 1 / 1 1 1 ;", "Line l 1 1 4x1 / * a b ;", "Line l2 1 1 4x1 / * c d ;",
                          "RuledSurf s 1 1 4x1 4x1 0 / * l l2 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    struct Read {
        const char *record;
        int error;
    } reads[] = {{"ZContours z 1 1 / 0 9999 0 1 { s } ;", 0},
                 {"XContours x 1 1 / 5000 -4999 0 1 { s } ;", 0},
                 {"YContours y 1 1 / 0 10000 0 1 { s } ;", KX_ERR_BAD_INTEGER},
                 {"ZContours zm 1 1 / 0 2147483647 0 1 { s } ;", KX_ERR_BAD_INTEGER},
                 {"Contours c2 1 1 / * -2147483648 0 0 1 { s } ;", KX_ERR_BAD_INTEGER}};
    for (const Read &r : reads) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model, r.record, nullptr);
        ASSERT_NE(o, nullptr) << r.record;
        EXPECT_EQ(kx_GetObjectError(o), r.error) << r.record;
        if (r.error) kx_ObjectDestroy(o);
    }
    kx_OBJ z = kx_GetObjectFromName(model, "z");
    ASSERT_NE(z, nullptr);
    for (const auto [index, value] : {std::pair<int, int32_t>{1, 10000}, {1, INT32_MAX}, {0, -1}, {0, INT32_MIN}}) {
        EXPECT_EQ(kx_SetObjectInt(z, index, value), KX_ERR_BAD_INTEGER) << index << " " << value;
        int32_t first = -7, last = -7;
        kx_GetObjectInt(z, 0, &first);
        kx_GetObjectInt(z, 1, &last);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 9999);
    }
    // Moving both ends together keeps the count.
    EXPECT_EQ(kx_SetObjectInt(z, 0, -100), KX_ERR_BAD_INTEGER);
    EXPECT_EQ(kx_SetObjectInt(z, 1, 9899), 0);
    EXPECT_EQ(kx_SetObjectInt(z, 0, -100), 0);
    for (int formatReals = 0; formatReals < 2; ++formatReals) {
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) kx_SetObjectFormatted(o, 1);
        int rc = 0;
        kx_MODEL back = kxtest::readText(kxtest::writeText(model, formatReals), &rc);
        ASSERT_NE(back, nullptr);
        for (const char *name : {"z", "x"}) {
            kx_OBJ o = kx_GetObjectFromName(back, name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(kx_GetObjectError(o), 0) << name << " " << formatReals;
        }
        int32_t first = 0, last = 0;
        kx_GetObjectInt(kx_GetObjectFromName(back, "z"), 0, &first);
        kx_GetObjectInt(kx_GetObjectFromName(back, "z"), 1, &last);
        EXPECT_EQ(first, -100);
        EXPECT_EQ(last, 9899);
        kx_DestroyModel(back);
    }
}

} // namespace
