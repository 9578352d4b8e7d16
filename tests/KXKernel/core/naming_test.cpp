// Names made by the kernel: letter codes, unique names and name sets, the
// next name after an old one, temporary names and the wildcard matcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxkernel/naming.h"
#include "support/kernel_fixture.h"

using kxtest::KernelTest;
using Naming = KernelTest;

namespace {

std::string code(unsigned n) {
    char buf[8];
    const int len = kx_NameString(n, buf);
    EXPECT_EQ(len, int(std::string(buf).size()));
    return buf;
}

TEST(NameString, BijectiveLetterCodes) {
    const struct {
        unsigned n;
        const char *code;
    } cases[] = {{0, "A"},         {25, "Z"},       {26, "AA"},   {27, "AB"},     {51, "AZ"},
                 {52, "BA"},       {701, "ZZ"},     {702, "AAA"}, {18277, "ZZZ"}, {18278, "AAAA"},
                 {475253, "ZZZZ"}, {475254, "AAAA"}}; // past four letters only the last four remain
    for (const auto &c : cases)
        EXPECT_EQ(code(c.n), c.code) << c.n;
}

TEST_F(Naming, UniqueNamesAndSets) {
    kxtest::point(model, "CA");
    kxtest::point(model, "CB");
    char name[kx_OBJNAME_SIZE] = {0};
    ASSERT_EQ(kx_MakeUniqueName(model, "C", name), 1);
    EXPECT_STREQ(name, "CC");
    EXPECT_EQ(kx_MakeUniqueName(model, std::string(16, 'R').c_str(), name), 0);
    const std::string r15(15, 'R');
    ASSERT_EQ(kx_MakeUniqueName(model, r15.c_str(), name), 1);
    EXPECT_EQ(std::string(name), r15 + "A");
    for (char l = 'A'; l <= 'Z'; ++l)
        kxtest::point(model, (r15 + l).c_str());
    EXPECT_EQ(kx_MakeUniqueName(model, r15.c_str(), name), 0); // a second letter would not fit

    kxtest::point(model, "PA7");
    ASSERT_EQ(kx_MakeUniqueNameSet(model, "P", 1, 12, nullptr, name), 1);
    EXPECT_STREQ(name, "PB");
    SDAH ignore{0, nullptr};
    kx_AppendToSDAH(&ignore, kx_GetObjectFromName(model, "PA7"));
    ASSERT_EQ(kx_MakeUniqueNameSet(model, "P", 1, 12, &ignore, name), 1);
    EXPECT_STREQ(name, "PA");
    kx_RedimSDAH(&ignore, 0);
    EXPECT_EQ(kx_MakeUniqueNameSet(model, std::string(14, 'Q').c_str(), 1, 12, nullptr, name), 0);

    kxtest::point(model, "NA3_4");
    ASSERT_EQ(kx_MakeUnique2DNameSet(model, "N", 1, 3, 4, nullptr, name), 1);
    EXPECT_STREQ(name, "NB");
    ASSERT_EQ(kx_MakeUnique2DNameSet(model, "N", 1, 3, 3, nullptr, name), 1);
    EXPECT_STREQ(name, "NA");
}

// The unique name for a root found the plain way: each letter code in turn.
std::string plainUniqueName(kx_MODEL m, const std::string &root) {
    for (unsigned k = 0; k < 26 + 676 + 17576 + 456976; ++k) {
        const std::string cand = root + code(k);
        if (cand.size() > kx_OBJNAME_LEN) return {};
        if (!kx_GetObjectFromName(m, cand.c_str())) return cand;
    }
    return {};
}

TEST_F(Naming, UniqueNamesStayTheFirstFreeAsNamesComeAndGo) {
    // Roots that share names ("AB" is root "" + "AB" and root "A" + "B"),
    // names made, removed and renamed between the searches: each search
    // gives the name that a walk from the first code gives.
    const std::string roots[] = {"", "A", "R", std::string(14, 'L')};
    unsigned seed = 7;
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> made;
    for (int step = 0; step < 1500; ++step) {
        const unsigned op = made.empty() ? 0 : rnd(5);
        const std::string &root = roots[rnd(4)];
        if (op <= 1) {
            const std::string want = plainUniqueName(model, root);
            char name[kx_OBJNAME_SIZE] = {0};
            ASSERT_EQ(kx_MakeUniqueName(model, root.c_str(), name), want.empty() ? 0 : 1) << step;
            if (want.empty()) continue;
            ASSERT_EQ(std::string(name), want) << step;
            ASSERT_NE(kxtest::point(model, name), nullptr);
            made.push_back(want);
            continue;
        }
        kx_OBJ o = kx_GetObjectFromName(model, made[rnd(unsigned(made.size()))].c_str());
        if (!o) continue;
        if (op == 2)
            kx_ObjectDestroy(o);
        else if (op == 3)
            kx_SetObjectName(o, ("x" + std::to_string(step)).c_str());
        else
            kx_SetObjectName(o, (root + code(rnd(60))).c_str()); // refused when taken
    }
}

// A name whose letter code ends in Z is free again once its object goes.
TEST_F(Naming, ANameEndingInZIsTheFirstFreeAgainOnceItsObjectGoes) {
    char name[kx_OBJNAME_SIZE] = {0};
    for (int i = 0; i < 27; ++i) {
        ASSERT_EQ(kx_MakeUniqueName(model, "Q", name), 1);
        ASSERT_NE(kxtest::point(model, name), nullptr);
    }
    EXPECT_STREQ(name, "QAA");
    kx_ObjectDestroy(kx_GetObjectFromName(model, "QZ"));
    ASSERT_EQ(kx_MakeUniqueName(model, "Q", name), 1);
    EXPECT_STREQ(name, "QZ");
}

TEST_F(Naming, NextNames) {
    char name[kx_OBJNAME_SIZE];
    const struct {
        const char *old;
        const char *next;
    } cases[] = {{"C12", "C13"},
                 {"C", "C1"},
                 {"C9", "C10"},
                 {"C10", "C11"},
                 {"C200", "C201"},
                 {"ABCDEFGHIJKLMN99", "ABCDEFGHIJKLM100"},
                 {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO1"}};
    for (const auto &c : cases) {
        EXPECT_EQ(kx_NewNameBrief(model, c.old, 'c', name), int(std::string(c.next).size())) << c.old;
        EXPECT_STREQ(name, c.next);
    }
    kxtest::point(model, "C13");
    kxtest::point(model, "c0");
    EXPECT_EQ(kx_NewNameBrief(model, "C12", 'c', name), 2);
    EXPECT_STREQ(name, "c1"); // the next name is taken: the letter counted from 0
    kxtest::point(model, "curve1");
    EXPECT_EQ(kx_NewNameLong(model, nullptr, 'c', 1, name), 6);
    EXPECT_STREQ(name, "curve2");
    EXPECT_EQ(kx_NewNameLong(model, nullptr, 'p', 0, name), 3);
    EXPECT_STREQ(name, "pt0");
    EXPECT_EQ(kx_NewNameLong(model, nullptr, 'Z', 0, name), 2);
    EXPECT_STREQ(name, "Z0");
}

TEST_F(Naming, TemporaryNamesAreFree) {
    for (int i = 0; i < 50; ++i) {
        const std::string t = kx_MakeTempName(model);
        ASSERT_EQ(t[0], '@');
        EXPECT_EQ(kx_GetObjectFromName(model, t.c_str()), nullptr);
        ASSERT_NE(kxtest::point(model, t.c_str()), nullptr) << t; // a temporary name is a valid name
    }
}

TEST(Wildcard, Patterns) {
    const struct {
        const char *pattern, *text;
        int match;
    } cases[] = {{"A*", "A", 1},    {"A*", "ABC", 1},     {"*", "", 1},        {"*", "xyz", 1},
                 {"?", "", 0},      {"a**", "a", 1},      {"a*b", "axb", 1},   {"a*b", "axyb", 1},
                 {"a*b", "ab", 0},  {"*b", "b", 0},       {"a?c", "abc", 1},   {"a?c", "ac", 0},
                 {"abc", "ABC", 0}, {"P*_1", "P12_1", 1}, {"P*_1", "P12_2", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(kx_MatchWildcard(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// Where a "*" inside a pattern must cover at least one character, a
// matcher of the usual kind answers otherwise: a leading or inner "*" never
// stands for nothing, a "?" never matches past the end, and only a last "*"
// may match the empty rest.
TEST(Wildcard, StarsThatMustCoverACharacter) {
    const struct {
        const char *pattern, *text;
        int match;
    } cases[] = {{"", "", 1},      {"", "a", 0},      {"**", "", 1},      {"a*", "", 0},     {"a?", "a", 0},
                 {"a?", "ab", 1},  {"*?", "x", 0},    {"*?", "xy", 1},    {"*a*", "a", 0},   {"*a*", "xa", 1},
                 {"*a*", "ab", 0}, {"*a*", "xab", 1}, {"a*b*c", "abc", 0}, {"a*b*c", "axbyc", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(kx_MatchWildcard(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// The 16-character limit met exactly: a name set whose root, letter and
// widest number make 16 characters is made, one more is not; next names of
// 16 characters grow into the name only when their digits are all nines.
TEST_F(Naming, SixteenCharactersExactly) {
    char name[kx_OBJNAME_SIZE] = {0};
    const std::string r13(13, 'Q'), r12(12, 'N');
    ASSERT_EQ(kx_MakeUniqueNameSet(model, r13.c_str(), 1, 12, nullptr, name), 1);
    EXPECT_EQ(std::string(name), r13 + "A");
    ASSERT_EQ(kx_MakeUnique2DNameSet(model, r12.c_str(), 1, 3, 4, nullptr, name), 1);
    EXPECT_EQ(std::string(name), r12 + "A");
    EXPECT_EQ(kx_MakeUnique2DNameSet(model, (r12 + "N").c_str(), 1, 3, 4, nullptr, name), 0);
    const struct {
        const char *old, *next;
    } cases[] = {{"ABCDEFGHIJKLMN18", "ABCDEFGHIJKLMN19"},
                 {"ABCDEFGHIJKL0999", "ABCDEFGHIJKL1000"},
                 {"ABCDEFGHIJKLMNO9", "ABCDEFGHIJKLMN10"},
                 {"ABCDEFGHIJKLM99", "ABCDEFGHIJKLM100"}};
    for (const auto &c : cases) {
        EXPECT_EQ(kx_NewNameBrief(model, c.old, 'c', name), int(std::string(c.next).size())) << c.old;
        EXPECT_STREQ(name, c.next);
    }
    // The next name taken: the base word counted from the start.
    kxtest::point(model, "curve7");
    EXPECT_EQ(kx_NewNameLong(model, "curve6", 'c', 1, name), 6);
    EXPECT_STREQ(name, "curve1");
}

} // namespace
