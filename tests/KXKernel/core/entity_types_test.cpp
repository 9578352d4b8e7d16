// The entity type table, pattern queries and the letter service.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"

using kxtest::KernelTest;
using EntityTypes = KernelTest;

namespace {

// The call is given no buffer size, so the buffer must hold the longest pattern and its
// terminator. The longest among the sample rows, that of LtNURBSurf, has 24 characters. A number
// without a type yields an empty string.
std::string pattern(int t) {
    char buf[32];
    kx_GetTypePattern(t, buf);
    return buf;
}

TEST_F(EntityTypes, TableHas194TypesSortedByNameCaseBlind) {
    ASSERT_EQ(kx_NTypes(), 194);
    SDAI all{0, nullptr};
    ASSERT_EQ(kx_ListAllTypes(&all), 194);
    std::vector<bool> seen(194, false);
    for (int i = 0; i < all.count; ++i) {
        // Both bounds must hold before the value is used as an index into seen, so these are
        // assertions that stop the test.
        ASSERT_GE(all.data[i], 0);
        ASSERT_LT(all.data[i], 194);
        seen[size_t(all.data[i])] = true;
        if (i > 0) {
            const char *a = kx_GetTypeName(all.data[i - 1]), *b = kx_GetTypeName(all.data[i]);
            // Strictly less, not less or equal: two names that differ only in case would compare
            // equal here and make a lookup by name ambiguous.
            EXPECT_LT(strcasecmp(a, b), 0) << a << " " << b;
        }
    }
    // The list has exactly 194 entries, all in range, so a number listed twice would leave another
    // one unseen. All flags set means each type is listed once.
    for (bool s : seen) EXPECT_TRUE(s);
    kx_RedimSDAI(&all, 0);
}

// One expected record of the type table. sub is a character, and '0' (the digit, not a null
// character) stands for no subclass. An empty pattern is a valid value, as for Formula.
struct TypeRow {
    const char *name;
    int number, cls;
    char sub;
    int visible, draggable, weight;
    const char *pattern;
};

TEST_F(EntityTypes, SampleRowsMatchTheTable) {
    const TypeRow rows[] = {
        {"//", 0, 0, '0', 0, 0, 0, ""},
        {"ObjectList", 1, 10, 'q', 0, 0, 0, "(Q)"},
        {"LSObject", 2, 0, '0', 1, 0, 0, "qt"},
        {"Variable", 11, 9, 'f', 0, 0, 0, "fff"},
        {"Formula", 14, 9, 'f', 0, 0, 0, ""},
        {"AbsPoint", 16, 1, 'p', 1, 1, 1, "fff"},
        {"Line", 66, 2, 'l', 1, 0, 1, "bbvpp"},
        {"BCurve", 72, 2, 'c', 1, 0, 1, "bbvT(p)"},
        {"NURBCurve", 77, 2, 'c', 1, 0, 1, "bbvTk(pt)"},
        {"SuperBlend", 130, 3, 's', 1, 0, 1, "bbbbbTTTThhccccbibi(f)"},
        {"TrimSurf", 147, 3, 's', 1, 0, 1, "bbbbbTiM(n)"},
        {"Contours", 160, 4, 'x', 1, 0, 1, "Jiiff(s)"},
        {"XPlane", 167, 5, 'a', 1, 0, 0, "f"},
        {"RPYFrame", 174, 6, 'F', 1, 0, 0, "bpFddd"},
        {"LtTriMesh", 177, 14, 'I', 1, 0, 1, "bTbFttt(fff)(iii)(i)"},
        {"LtNURBSurf", 178, 3, 's', 1, 0, 1, "bbbbbTTiFttt(t)(t)(ffft)"},
        {"TriMesh", 179, 14, 'I', 1, 0, 1, "bTb(p)(iii)(i)"},
        {"TMAbsMagnet", 184, 1, 'G', 1, 1, 1, "Iitt"},
        {"TMProjSnake", 193, 2, 'N', 1, 0, 1, "bbvZDOd"},
    };
    // Name and number are looked up in both directions, so a row that moved in the table fails
    // even if its other columns still agree.
    for (const TypeRow &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(kx_GetTypeNo(r.name), r.number);
        EXPECT_STREQ(kx_GetTypeName(r.number), r.name);
        EXPECT_EQ(kx_GetTypeClass(r.number), r.cls);
        EXPECT_EQ(kx_GetTypeSubClass(r.number), r.sub);
        EXPECT_EQ(kx_IsVisibleType(r.number), r.visible);
        EXPECT_EQ(kx_IsDraggableType(r.number), r.draggable);
        EXPECT_EQ(kx_IsWeightType(r.number), r.weight);
        EXPECT_EQ(pattern(r.number), r.pattern);
        // This answer is 1 for numbers without a type as well, as LookupsOfNoType shows, so it
        // cannot be used to test whether a number is valid.
        EXPECT_EQ(kx_IsSupportedType(r.number), 1);
    }
}

TEST_F(EntityTypes, LookupsOfNoType) {
    EXPECT_EQ(kx_GetTypeNo("formula"), 14);
    EXPECT_EQ(kx_GetTypeNo("BCURVE"), 72);
    EXPECT_EQ(kx_GetTypeNo("bcurve"), 72);
    EXPECT_EQ(kx_GetTypeNo("Nothing"), -1);
    // 194 is the first number past the table and -1 is what a failed lookup by name returns. The
    // result of a failed lookup can thus be passed on to these queries, which give neutral values.
    for (int t : {194, -1}) {
        EXPECT_EQ(kx_GetTypeName(t), nullptr);
        EXPECT_EQ(kx_GetTypeClass(t), 0);
        EXPECT_EQ(kx_GetTypeSubClass(t), '0');
        EXPECT_EQ(kx_IsSupportedType(t), 1);
        EXPECT_EQ(kx_IsVisibleType(t), 0);
        EXPECT_EQ(pattern(t), "");
    }
}

// Every number, in range or not, against the lookup by name (a search of
// the table sorted by name): a number's record is the one whose name gives
// the number back, and a number without a type has no record.
TEST_F(EntityTypes, EveryNumberFindsTheRecordItsNameFinds) {
    // The range runs a few numbers past both ends of 0 to 193, so an index check that is off by
    // one at either end is caught.
    for (int t = -3; t <= 200; ++t) {
        SCOPED_TRACE(t);
        const char *name = kx_GetTypeName(t);
        if (t < 0 || t > 193) {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(kx_GetTypeClass(t), 0);
            EXPECT_EQ(kx_IsVisibleType(t), 0);
            continue;
        }
        // Stops the test here, since a null name must not reach the lookup below.
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(kx_GetTypeNo(name), t);
    }
}

TEST_F(EntityTypes, PatternCounts) {
    // The pattern is bbvTk(pt). Outside the parentheses, v and k are the 2 supports, and b, b and
    // T the 3 integers. The t is inside the repeated group, so no real is fixed. The minimum of 3
    // supports is the fixed 2 plus the p of one group.
    const int nurb = kx_GetTypeNo("NURBCurve");
    EXPECT_EQ(kx_NFixedSupports(nurb), 2);
    EXPECT_EQ(kx_NFixedIntegers(nurb), 3);
    EXPECT_EQ(kx_NFixedReals(nurb), 0);
    EXPECT_EQ(kx_MinSupportsRequired(nurb), 3);
    EXPECT_EQ(kx_NFixedStrings(kx_GetTypeNo("WireFrame")), 1);
    char group[32];
    int fs = -1, fr = -1;
    // The pattern is bbbbbTTTThhccccbibi(f). The 6 fixed supports are hh and cccc, and the group
    // comes back without its parentheses.
    EXPECT_EQ(kx_HasVariableRealSups(kx_GetTypeNo("SuperBlend"), &fs, &fr, group), 1);
    EXPECT_STREQ(group, "f");
    EXPECT_EQ(fs, 6);
    EXPECT_EQ(fr, 0);
    // A result of 0 still writes the outputs: the group is emptied, and fs counts v, p and p of
    // bbvpp.
    EXPECT_EQ(kx_HasVariableRealSups(kx_GetTypeNo("Line"), &fs, &fr, group), 0);
    EXPECT_STREQ(group, "");
    EXPECT_EQ(fs, 3);
    // Each parenthesised group counts as one list: (fff), (iii) and (i) make 3.
    EXPECT_EQ(kx_NVLLists(kx_GetTypeNo("LtTriMesh")), 3);
    EXPECT_EQ(kx_NVLLists(kx_GetTypeNo("Line")), 0);
}

TEST_F(EntityTypes, SetTypePatternRefusesLongPatterns) {
    const int t = kx_GetTypeNo("Line");
    // A refused pattern returns 0 and must leave the old one in place, which the next line checks.
    EXPECT_EQ(kx_SetTypePattern(t, "abcdefghijklmnopqrstuvwxyz"), 0);
    EXPECT_EQ(pattern(t), "bbvpp");
    EXPECT_EQ(kx_SetTypePattern(194, "pp"), 0);
    // The call takes no model, so the change would apply to the type itself. Setting the pattern
    // Line already has tests acceptance without disturbing what other tests expect of it.
    EXPECT_EQ(kx_SetTypePattern(t, "bbvpp"), 1);
}

TEST_F(EntityTypes, LetterServiceAndServing) {
    char set[64], desc[64];
    // The second argument picks the set: 0 gives all subclasses accepted for the letter, 1 the
    // strict ones. The description may be null when it is not wanted.
    kx_PatternCharService('F', 0, set, desc);
    EXPECT_STREQ(set, "FpemrSGW");
    EXPECT_STREQ(desc, "frame");
    kx_PatternCharService('F', 1, set, nullptr);
    EXPECT_STREQ(set, "F");
    // A character that is no object letter empties both texts, so nothing is left over from the
    // calls above.
    kx_PatternCharService('H', 0, set, desc);
    EXPECT_STREQ(set, "");
    EXPECT_STREQ(desc, "");
    EXPECT_EQ(kx_SubClassNameToPatternToken("real"), 'f');
    EXPECT_EQ(kx_SubClassNameToPatternToken("curve/surface"), 'C');
    EXPECT_EQ(kx_SubClassNameToPatternToken("nothing"), 0);
    EXPECT_EQ(std::strlen(kx_PATTERN_CHARS_OBJECT), 40u);

    kx_OBJ p = kxtest::point(model, "p");
    kx_OBJ b = kxtest::build(model, "b", "AbsBead", {kx_DEFAULTOBJECT, 0.5});
    ASSERT_NE(b, nullptr);
    // The wider set for c includes point-like subclasses, so a bead can stand where a curve is
    // asked for. The strict set, lcn, shuts it out.
    EXPECT_EQ(kx_CanServeAs(b, 'c', 0), 1);
    EXPECT_EQ(kx_CanServeAs(b, 'c', 1), 0);
    EXPECT_EQ(kx_CanServeAs(p, 'p', 1), 1);
    EXPECT_EQ(kx_CanServeAs(p, 's', 0), 0);
    // Serving is not symmetric: the set for a includes F, but the set for F has no a, so a plane
    // cannot stand in for a frame.
    EXPECT_EQ(kx_CanServeAs(kx_PLANEX0OBJECT, 'F', 0), 0);
    EXPECT_EQ(kx_CanServeAs(kx_PLANEX0OBJECT, 'a', 0), 1);
    EXPECT_EQ(kx_CanServeAs(kx_INVALIDOBJECT, 'Q', 0), 1);
    EXPECT_EQ(kx_CanServeAs(kx_DEFAULTOBJECT, 'k', 0), 1);
    EXPECT_EQ(kx_CanServeAs(kx_DEFAULTOBJECT, 's', 0), 0);
    EXPECT_EQ(kx_CanServeAs(kx_BEAD1OBJECT, 'W', 0), 1);
    EXPECT_EQ(kx_CanServeAs(kx_UNIFORM_OBJECT, 'k', 0), 1);
    EXPECT_EQ(kx_CanServeAs(kx_UNIFORM_OBJECT, 'q', 0), 0);

    kx_OBJ line = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p, p}, {1, 2});
    ASSERT_NE(line, nullptr);
    // Positions count from 1 and only over supports. In bbvpp the two b are skipped, v is 1 and
    // the first p is 2. 0 means that no support has the letter.
    EXPECT_EQ(kx_GetObjectSupportIndex(line, "p"), 2); // after the relabel 'v'
    EXPECT_EQ(kx_GetObjectSupportIndex(line, "v"), 1);
    EXPECT_EQ(kx_GetObjectSupportIndex(line, "s"), 0);
}

// Every object letter's description, accepted subclasses and strict set;
// every other character has empty texts.
TEST_F(EntityTypes, EveryLetterOfTheService) {
    // A null strict means the strict set equals the accepted one. The sets are compared as whole
    // strings, so the order of their letters matters too.
    struct Row {
        char letter;
        const char *description, *accepted, *strict;
    } rows[] = {
        {'A', "plane/surface", "aFmrs", nullptr},
        {'B', "bead/ring/graph", "erh", nullptr},
        {'C', "curve/surface", "cs", nullptr},
        {'D', "tmMagnet/trimesh", "IG", nullptr},
        {'E', "bead/curve", "erlcn", nullptr},
        {'F', "frame", "FpemrSGW", "F"},
        {'G', "tmMagnet", "GW", nullptr},
        {'I', "trimesh", "I", nullptr},
        {'J', "mirror/surface", "permSGWlaFs", "a"},
        {'L', "compositesurface", "L", nullptr},
        {'M', "magnet/surface", "mrs", nullptr},
        {'N', "tmSnake", "NGW", "N"},
        {'O', "mirror/trimesh", "permSGWlaFI", "a"},
        {'Q', "object", "qhremGWSpFnNLlacskvwxoIf", nullptr},
        {'R', "ring/snake", "rn", nullptr},
        {'S', "seed", "S", nullptr},
        {'W', "tmRing", "W", nullptr},
        {'X', "(composite)surface", "Ls", nullptr},
        {'Z', "curve/TMsnake", "lcnN", nullptr},
        {'a', "plane", "aF", "a"},
        {'c', "curve", "lcnpemrSGW", "lcn"},
        {'e', "bead", "er", nullptr},
        {'f', "real", "dftK", nullptr},
        {'h', "graph", "h", nullptr},
        {'j', "mirror", "pemrSGWlaF", "a"},
        {'k', "knotlist", "k", nullptr},
        {'l', "line", "l", nullptr},
        {'m', "magnet", "mr", nullptr},
        {'n', "snake", "nmr", "n"},
        {'o', "solid", "o", nullptr},
        {'p', "point", "pemrSGW", nullptr},
        {'q', "list", "q", nullptr},
        {'r', "ring", "r", nullptr},
        {'s', "surface", "s", nullptr},
        {'u', "bead/ring/TMring", "erW", nullptr},
        {'v', "relabel", "v", nullptr},
        {'w', "wireframe", "w", nullptr},
        {'x', "contour", "x", nullptr},
        {'y', "b-repsolid", "y", nullptr},
        {'z', "tmRing/tmSnake", "WN", nullptr},
    };
    std::string listed;
    for (const Row &r : rows) {
        // The "?" makes a buffer the call did not write fail the comparison.
        char set[64] = "?", desc[64] = "?";
        kx_PatternCharService(r.letter, 0, set, desc);
        EXPECT_STREQ(desc, r.description) << r.letter;
        EXPECT_STREQ(set, r.accepted) << r.letter;
        kx_PatternCharService(r.letter, 1, set, nullptr);
        EXPECT_STREQ(set, r.strict ? r.strict : r.accepted) << r.letter << " strict";
        // Descriptions name their letters back.
        if (r.letter != 'f') {
            // The way back works only while descriptions are distinct. Two letters sharing one
            // text could not both be returned for it.
            EXPECT_EQ(kx_SubClassNameToPatternToken(r.description), r.letter);
        }
        listed += r.letter;
    }
    // Starts at 1 because 0 ends strings, and goes to 255 so that characters with negative values,
    // where char is signed, are covered too. Odd codes ask for the strict set, even ones for the
    // wider set.
    for (int c = 1; c < 256; ++c) {
        if (listed.find(char(c)) != std::string::npos) continue;
        char set[64] = "?", desc[64] = "?";
        kx_PatternCharService(char(c), c % 2, set, desc);
        EXPECT_STREQ(set, "") << c;
        EXPECT_STREQ(desc, "") << c;
    }
    // Each letter of the object string is in the table.
    for (const char *p = kx_PATTERN_CHARS_OBJECT; *p; ++p)
        EXPECT_NE(listed.find(*p), std::string::npos) << *p;
}

// Which letters the system objects and a list selector fill: the invalid
// object and an LSObject every letter, the others only their own.
TEST_F(EntityTypes, SystemObjectsAndListSelectorsServe) {
    kx_OBJ list = kxtest::build(model, "L", "ObjectList", {kxtest::point(model, "p")}, {}, {1});
    // The list holds only a point, which by its own subclass would not fill a letter such as s.
    // The selector is still expected to fill every letter, so the answer does not depend on what
    // is listed.
    kx_OBJ ls = kxtest::build(model, "S", "LSObject", {list, 0.0});
    ASSERT_NE(ls, nullptr);
    // A null serves stands for every letter.
    const struct {
        kx_OBJ o;
        const char *serves;
    } cases[] = {
        {kx_INVALIDOBJECT, nullptr},     {ls, nullptr},
        {kx_DEFAULTOBJECT, "pcjJvkhFB"}, {kx_BEAD0OBJECT, "erW"},
        {kx_BEAD1OBJECT, "erW"},         {kx_PLANEX0OBJECT, "ajJOA"},
        {kx_PLANEY0OBJECT, "ajJOA"},     {kx_PLANEZ0OBJECT, "ajJOA"},
        {kx_UNIFORM_OBJECT, "k"},
    };
    for (const auto &c : cases)
        for (const char *l = kx_PATTERN_CHARS_OBJECT; *l; ++l)
            for (int strict : {0, 1}) {
                // strict plays no part in the expected value: these objects must answer alike in
                // both modes. The loop ends before the terminator, so strchr cannot match the end
                // of the string.
                const bool want = !c.serves || std::strchr(c.serves, *l);
                EXPECT_EQ(kx_CanServeAs(c.o, *l, strict), want ? 1 : 0)
                    << kx_GetObjectName(c.o) << " " << *l << " " << strict;
            }
}

// Any other object fills a letter when its subclass is in the letter's
// accepted set, the strict one when asked.
TEST_F(EntityTypes, ObjectsServeByTheirSubclass) {
    kx_OBJ p = kxtest::point(model, "p"), q = kxtest::point(model, "q");
    std::vector<kx_OBJ> objects{
        p,
        kxtest::build(model, "b", "AbsBead", {kx_DEFAULTOBJECT, 0.5}),
        kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p, q}, {1, 2}),
        kxtest::build(model, "v", "Variable", {0.5, 0.0, 1.0}),
        kxtest::build(model, "x", "XPlane", {1.0}),
        kxtest::build(model, "k", "KnotList", {0.0, 1.0}, {}, {2}),
    };
    for (kx_OBJ o : objects) {
        ASSERT_NE(o, nullptr);
        // The expected answer is worked out from the letter service, so this checks that
        // kx_CanServeAs and kx_PatternCharService agree. The sets themselves are pinned in
        // EveryLetterOfTheService.
        const char sub = kx_GetTypeSubClass(kx_GetObjectType(o));
        for (const char *l = kx_PATTERN_CHARS_OBJECT; *l; ++l)
            for (int strict : {0, 1}) {
                char set[64];
                kx_PatternCharService(*l, strict, set, nullptr);
                EXPECT_EQ(kx_CanServeAs(o, *l, strict), std::strchr(set, sub) ? 1 : 0)
                    << kx_GetObjectName(o) << " " << *l << " " << strict;
            }
    }
}

TEST_F(EntityTypes, TypeListFileHas49RowsOfFourColumns) {
    // A writable array, because mkstemp replaces the X characters in place. The resulting name is
    // needed again to remove the file.
    char path[] = "/tmp/kxtypesXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The stream takes over the descriptor, so fclose closes both. Mode w+ allows the rows to be
    // read back, and the rewind is required between writing and reading.
    FILE *f = fdopen(fd, "w+");
    ASSERT_EQ(kx_ListTypesToFile(f), 194);
    std::rewind(f);
    char line[256];
    int rows = 0;
    std::string first;
    while (std::fgets(line, sizeof line, f)) {
        if (rows == 0) first = line;
        ++rows;
    }
    std::fclose(f);
    std::remove(path);
    // Four columns of 49 give 196 places, enough for 194 types, while 48 rows would give only 192.
    EXPECT_EQ(rows, 49);
    char expect[128];
    // Numbers run down the columns, so 1 has 50 beside it, one column length of 49 further on.
    // Only this first half of the row is compared.
    std::snprintf(expect, sizeof expect, "%3d %-13s%3d %-13s", 1, "ObjectList", 50, kx_GetTypeName(50));
    EXPECT_EQ(first.substr(0, std::strlen(expect)), expect);
}

} // namespace

namespace {

// Every name, written all in capitals and all in small letters, finds its
// number: the search and the sort fold case alike, for names with digits,
// slashes and mixed case.
TEST_F(EntityTypes, EveryNameFoundWhateverItsCase) {
    for (int t = 0; t <= 193; ++t) {
        // t stays within the table, so the name is not null. Building a std::string from a null
        // pointer would be undefined.
        std::string upper = kx_GetTypeName(t), lower = upper;
        // Only the ASCII letters are changed, by hand, so the result does not depend on the
        // locale, and digits and slashes stay as they are.
        for (char &c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        EXPECT_EQ(kx_GetTypeNo(upper.c_str()), t) << upper;
        EXPECT_EQ(kx_GetTypeNo(lower.c_str()), t) << lower;
        // One letter short or one too many finds nothing.
        EXPECT_EQ(kx_GetTypeNo((lower + "x").c_str()), -1) << lower;
        // A shortened name could itself be the name of another type, so the check is only that it
        // does not give t. The size test keeps the shortened name from being empty.
        if (lower.size() > 1) EXPECT_NE(kx_GetTypeNo(lower.substr(0, lower.size() - 1).c_str()), t) << lower;
    }
}

} // namespace
