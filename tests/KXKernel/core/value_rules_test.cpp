// Per-type value rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/sweep_models.h"

using kxtest::KernelTest;
using ValueRules = KernelTest;

namespace {

// Takes the number by name at each call, so the tables below hold names and no row depends on how
// the types are numbered.
int T(const char *name) { return kx_GetTypeNo(name); }

// The mask is judged against what the type can show: 255 includes bit 16 and passes for BSolid,
// while 16 alone is refused for RuledSolid. BCurve takes 4 and -4 alike, and AbsPoint takes -1
// though it refuses 2, so a negative mask must not be rejected for its sign.
TEST_F(ValueRules, VisibilityMasks) {
    struct {
        const char *type;
        int vis, ok;
    } cases[] = {{"BCurve", 4, 1},   {"BCurve", -4, 1},  {"Line", 4, 0},     {"Line", 3, 1},   {"BSurf", 16, 1},
                 {"RevSurf", 16, 0}, {"RevSurf", 8, 1},  {"BSolid", 255, 1}, {"RuledSolid", 16, 0},
                 {"CompSurf", 8, 1}, {"TriMesh", 4, 1},  {"TMTrim1", 4, 0},  {"WireFrame", 2, 1},
                 {"AbsPoint", 2, 0}, {"AbsPoint", -1, 1}};
    for (auto &c : cases) EXPECT_EQ(kx_IsValidVisibility(T(c.type), c.vis), c.ok) << c.type << " " << c.vis;
}

TEST_F(ValueRules, KindsIntegersAndCounts) {
    // Static, because a lambda without captures can still reach it. It keeps its value between
    // runs of the test in one process, hence the reset on the next line.
    static int asserts;
    asserts = 0;
    kx_SetCallback(KXCB_ASSERTION, [](void *) { ++asserts; });
    struct {
        const char *type;
        int kind, ok;
    } kinds[] = {{"FCurve", 102, 1}, {"FCurve", 6, 0},   {"FCurve", 5, 1},      {"ExpdCurve", -2, 1},
                 {"ExpdCurve", 0, 0}, {"EdgeSnake", -4, 1}, {"Conic", 5, 0},     {"SolveSet", 1, 1},
                 {"BSurf", 7, 1},     {"BSurf", 0, 0},      {"PolarPoint", 1, 0}, {"RBFillet", 3, 1}};
    for (auto &k : kinds) EXPECT_EQ(kx_IsValidKind(T(k.type), k.kind), k.ok) << k.type << " " << k.kind;
    // Allowed and refused kinds alike must pass without an assertion. This has to be checked
    // before Line is asked about below, since that call raises the count.
    EXPECT_EQ(asserts, 0);
    // Asking for the kind of a Line answers 1 and also raises exactly one assertion: the call
    // reports the question itself, not a bad value.
    EXPECT_EQ(kx_IsValidKind(T("Line"), 1), 1);
    EXPECT_EQ(asserts, 1);

    // The limit belongs to the pair of type and position: SuperBlend takes 3 at position 11 and
    // refuses it at position 9.
    struct {
        const char *type;
        int pos, value, ok;
    } ints[] = {{"TrimSurf", 1, 10001, 0}, {"TrimSurf", 1, 10000, 1}, {"CompSurf", 1, 100000, 1},
                {"CompSurf", 1, 0, 0},     {"SuperBlend", 11, 2, 0},  {"SuperBlend", 11, 3, 1},
                {"SuperBlend", 9, 3, 0},   {"BreakBead", 1, -1, 1},   {"BreakBead", 2, 0, 0},
                {"SurfTriMesh", 5, 3, 0},  {"Line", 1, 1, 0},         {"CtrlPoint", 1, 0, 0}};
    for (auto &i : ints) EXPECT_EQ(kx_IsValidInteger(T(i.type), i.pos, i.value), i.ok) << i.type << " " << i.pos;

    // The answer here is an error code, with 0 for a legal count, so ok and code must not be
    // confused with the 1 and 0 of the tables above. A negative count gets the code of a count
    // that is too small: Relabel gives 178 for both 1 and -5.
    struct {
        const char *type;
        int count, code;
    } counts[] = {{"Relabel", 2, 0},  {"Relabel", 1, 178},   {"Relabel", -5, 178}, {"FCurve", 6, 120},
                  {"FCurve", 3, 0},   {"BlendSurf", 4, 0},   {"BlendCtr", 3, 153}, {"RelSurf", 4, 0},
                  {"RelSurf", 2, 146}, {"OffsetSurf", 3, 147}, {"SubSurf", 2, 0},  {"Line", 99, 0}};
    for (auto &c : counts) EXPECT_EQ(kx_IsLegalNumSupports(T(c.type), c.count), c.code) << c.type << " " << c.count;
}

// Both ends of every allowed range, and the values just outside them.
TEST_F(ValueRules, EveryKindAndIntegerRangeAtItsEnds) {
    constexpr int kMore = 1 << 30; // "or more"
    // Most rows carry 1, 0 as their second range, which is empty because lo2 is greater than hi2.
    // FCurve has two real ranges, 1 to 5 and 101 to 255, with a gap that must be refused.
    struct Range {
        const char *type;
        int lo, hi, lo2, hi2; // a second range when lo2 <= hi2
    } kinds[] = {{"SolveSet", 0, 1, 1, 0},     {"BCurve", 1, kMore, 1, 0},   {"Fillet", 1, 2, 1, 0},
                 {"Variable", 0, 2, 1, 0},     {"FramePoint", 0, 7, 1, 0},   {"CompSurf", 0, 0, 1, 0},
                 {"XYZBead", 1, 3, 1, 0},      {"Arc", 1, 6, 1, 0},          {"Conic", 1, 4, 1, 0},
                 {"FCurve", 1, 5, 101, 255},   {"BFitCurve", 1, 5, 1, 0},    {"ExpdSurf", -3, -1, 1, 3},
                 {"EdgeSnake", -4, -1, 1, 4},  {"UVSnake", -2, -1, 1, 2},    {"DegenSurf", -2, -1, 1, 2},
                 {"Blister", 0, 15, 1, 0},     {"RBFillet", 0, 3, 1, 0},     {"TrimSurf", 0, 3, 1, 0}};
    auto in = [](const Range &r, int v) { return (v >= r.lo && v <= r.hi) || (r.lo2 <= r.hi2 && v >= r.lo2 && v <= r.hi2); };
    for (const Range &r : kinds) {
        // An open range has no value just above it, so 1000 stands in for both upper probes and is
        // expected to pass. BCurve is probed at 0, 1, 1000 and 1000.
        std::vector<int> probes{r.lo - 1, r.lo, r.hi == kMore ? 1000 : r.hi, r.hi == kMore ? 1000 : r.hi + 1};
        // For FCurve the eight probes are 0, 1, 5, 6 and 100, 101, 255, 256, and only 1, 5, 101
        // and 255 are allowed. The expected answer looks at both ranges, so a probe outside one
        // range may still lie in the other.
        if (r.lo2 <= r.hi2) probes.insert(probes.end(), {r.lo2 - 1, r.lo2, r.hi2, r.hi2 + 1});
        for (int v : probes) EXPECT_EQ(kx_IsValidKind(T(r.type), v), in(r, v) ? 1 : 0) << r.type << " " << v;
    }

    struct IntRange {
        const char *type;
        int pos, lo, hi;
    } ints[] = {{"SolveSet", 1, 1, kMore},    {"TabCurve", 3, 1, kMore},    {"SuperBlend", 10, 1, kMore},
                {"SuperBlend", 13, 3, kMore}, {"BSurf", 1, 2, kMore},       {"NURBSurf", 4, 2, kMore},
                {"TrimSurf", 1, 1, 10000},    {"ExpdSurf", 7, 1, kMore},    {"ExpdSurf", 8, 1, kMore},
                {"ExpdSurf", 9, -1, 1},       {"CompSurf", 1, 1, 100000},   {"TriMesh", 1, 0, kMore},
                {"SurfTriMesh", 2, 0, kMore}, {"SurfTriMesh", 3, 1, kMore}, {"SurfTriMesh", 4, 1, kMore},
                {"SurfTriMesh", 5, 0, 2},     {"TMBSnake", 1, 0, 1},        {"BreakBead", 1, -1, kMore}};
    for (const IntRange &r : ints) {
        const int hi = r.hi == kMore ? 1000 : r.hi;
        // TrimSurf at position 1 is probed at 0, 1, 10000 and 10001, wanting 0, 1, 1, 0. The open
        // range of BSurf at position 1 is probed at 1, 2, 1000 and 1000, wanting 0, 1, 1, 1.
        for (int v : {r.lo - 1, r.lo, hi, r.hi == kMore ? 1000 : r.hi + 1}) {
            const int want = v >= r.lo && v <= r.hi ? 1 : 0;
            EXPECT_EQ(kx_IsValidInteger(T(r.type), r.pos, v), want) << r.type << " " << r.pos << " " << v;
        }
    }
    // Positions that no row lists are refused.
    EXPECT_EQ(kx_IsValidInteger(T("ExpdSurf"), 6, 1), 0);
    EXPECT_EQ(kx_IsValidInteger(T("SurfTriMesh"), 1, 1), 0);
    EXPECT_EQ(kx_IsValidInteger(T("BreakBead"), 3, 1), 0);
    // CtrlPoint is an exception to the refusals around it: position 2 takes 0, although the table
    // has no row for it, while position 3 refuses 5.
    EXPECT_EQ(kx_IsValidInteger(T("CtrlPoint"), 2, 0), 1);
    EXPECT_EQ(kx_IsValidInteger(T("CtrlPoint"), 3, 5), 0);
}

// Every kind the rules allow a type reads back from the record the writer
// makes of it: for each object of the sweep models whose pattern has a kind,
// the kind is set at each end of each allowed range, the object written as
// a record and read back beside it; the copy holds the kind, without error.
TEST(ValueRuleSweep, EveryAllowedKindReadsBackFromItsRecord) {
    kxtest::SweepModelsScope scope;
    std::set<int> typesSeen;
    int cases = 0, copies = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr) << file;
        // The objects are gathered before any is tried, because the loop below adds copies to this
        // same model and destroys them, and a walk along the live list could meet them.
        std::vector<kx_OBJ> objects;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) objects.push_back(o);
        for (kx_OBJ o : objects) {
            const int type = kx_GetObjectType(o);
            if (typesSeen.count(type)) continue;
            char pattern[64] = {0};
            kx_GetTypePattern(type, pattern);
            // The integer that holds the kind: integers come in the order of
            // their letters, ahead of any list.
            int at = -1, ints = 0;
            // Only T, b and i take up an integer position; other letters are passed over without
            // counting. With the letters b, i, T in that order, at becomes 2.
            for (const char *c = pattern; *c && *c != '('; ++c) {
                if (*c == 'T') at = ints;
                if (*c == 'T' || *c == 'b' || *c == 'i') ++ints;
            }
            if (at < 0) continue;
            // Recorded only once the pattern is known to have a kind, so the set holds just the
            // types really tried, and the check on TrimSurf at the end means something.
            typesSeen.insert(type);
            std::vector<int> ends;
            // An end is an allowed value with a refused neighbour: FCurve gives 1, 5, 101 and 255,
            // and a range of one value gives it once. An open range such as that of BCurve gives
            // only its lower end, since 301 is allowed too and 300 does not count as an end.
            for (int v = -300; v <= 300; ++v)
                if (kx_IsValidKind(type, v) && (!kx_IsValidKind(type, v - 1) || !kx_IsValidKind(type, v + 1)))
                    ends.push_back(v);
            int32_t kept = 0;
            ASSERT_EQ(kx_GetObjectInt(o, at, &kept), 0) << kx_GetTypeName(type);
            for (int v : ends) {
                ++cases;
                ASSERT_EQ(kx_SetObjectInt(o, at, v), 0);
                // The first call, without a buffer, gives the size to allocate; the second fills
                // the buffer and answers 0 on success, not a length.
                const int n = kx_GetObjectSyntax(o, -1, nullptr);
                ASSERT_GT(n, 0);
                std::string text(size_t(n), '\0');
                ASSERT_EQ(kx_GetObjectSyntax(o, -1, text.data()), 0);
                // Cuts the string at its terminator, so that what is left of the buffer does not
                // travel with the record.
                text.resize(std::strlen(text.c_str()));
                // The name lies between the first space and the next space or line end. In a
                // record that opens "OffsetSurf L1 1 1", a is 10 and b is 13, so the two
                // characters of L1 are replaced.
                const size_t a = text.find(' '), b = text.find_first_of(" \n", a + 1);
                ASSERT_NE(b, std::string::npos) << text;
                // The copy is read into the model that still holds the original, so it needs a
                // name of its own. The counter runs on over all types and files.
                const std::string copyName = "kvr" + std::to_string(++copies);
                text.replace(a + 1, b - a - 1, copyName);
                kxtest::ReportLog::install();
                kx_OBJ copy = kx_CreateObjectFromSyntax(m, text.c_str(), nullptr);
                // The codes are taken into a vector of their own before the callback is removed,
                // and cover this one reading.
                const std::vector<int> codes = kxtest::ReportLog::codes();
                kx_SetCallback(KXCB_READ_REPORT, nullptr);
                ASSERT_NE(copy, nullptr) << text;
                // Lies outside the scanned -300 to 300, so a read that fails and leaves it
                // untouched cannot pass for the kind.
                int32_t back = -999;
                kx_GetObjectInt(copy, at, &back);
                EXPECT_EQ(back, v) << text;
                // Only the bad kind code counts against the copy; other reports from the reading
                // are let through. The object's own error is checked as well, on the next line.
                EXPECT_EQ(std::count(codes.begin(), codes.end(), int(KX_ERR_BAD_TYPE_INDEX)), 0) << text;
                EXPECT_NE(kx_GetObjectError(copy), int(KX_ERR_BAD_TYPE_INDEX)) << text;
                kx_ObjectDestroy(copy);
            }
            // Puts the loaded kind back before the next object is tried, as later objects are
            // written from the same model.
            kx_SetObjectInt(o, at, kept);
        }
        kx_DestroyModel(m);
    }
    std::printf("%zu types with a kind, %d kinds read back\n", typesSeen.size(), cases);
    // Guards against a sweep that passes because it met nothing to try.
    EXPECT_TRUE(typesSeen.count(kx_GetTypeNo("TrimSurf")));
}

// A kind the rules refuse is refused by the setter too, with the code the
// reader gives it, and so is a byte after the head's integers outside 0 to
// 255; the object keeps the value it had: what the setter accepts is always
// something the written record reads back. Each type of the sweep models is
// tried just outside each end of each allowed range of its kind and bytes.
TEST(ValueRuleSweep, SetterRefusesEveryKindAndByteTheReaderRefuses) {
    kxtest::SweepModelsScope scope;
    std::set<int> typesSeen;
    int bytes = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr) << file;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            const int type = kx_GetObjectType(o);
            if (typesSeen.count(type)) continue;
            // Recorded before the pattern is read, so this set holds every type met, with or
            // without a kind, unlike the set of the sweep above.
            typesSeen.insert(type);
            const int cls = kx_GetTypeClass(type);
            // The number of leading integers that belong to the class and not to the type. A b
            // letter at a position below this is not tried with bad values: for a surface,
            // position 4 is left alone and position 5 is tried.
            const int head = cls == KX_CLASS_CURVE ? 2 : cls == KX_CLASS_SURFACE ? 5 : cls == KX_CLASS_SOLID ? 7
                             : cls == KX_CLASS_COMPOSITE || cls == KX_CLASS_TRIMESH ? 1 : 0;
            char pattern[64] = {0};
            kx_GetTypePattern(type, pattern);
            int ints = 0;
            for (const char *c = pattern; *c && *c != '('; ++c) {
                if (*c != 'T' && *c != 'b' && *c != 'i') continue;
                const int at = ints++;
                std::vector<std::pair<int, int>> refused; // value, code
                if (*c == 'T') {
                    // The mirror of the search for ends above: refused values with an allowed
                    // neighbour. FCurve gives 0, 6, 100 and 256; BCurve, open above, gives only 0.
                    for (int v = -300; v <= 300; ++v)
                        if (!kx_IsValidKind(type, v) && (kx_IsValidKind(type, v - 1) || kx_IsValidKind(type, v + 1)))
                            refused.emplace_back(v, int(KX_ERR_BAD_TYPE_INDEX));
                } else if (*c == 'b' && at >= head) {
                    refused = {{-1, int(KX_ERR_VALUE_NOT_0_TO_255)}, {256, int(KX_ERR_VALUE_NOT_0_TO_255)}};
                    ++bytes;
                }
                int32_t kept = 0;
                // Gives up on the rest of this type's integers if one cannot be read. The type is
                // already in the set, so no later object of it is tried instead.
                if (kx_GetObjectInt(o, at, &kept) != 0) break;
                for (const auto &[v, code] : refused) {
                    EXPECT_EQ(kx_SetObjectInt(o, at, v), code) << kx_GetTypeName(type) << " " << at << " " << v;
                    int32_t back = -999;
                    // Read back after each refusal, since a setter could return the right code and
                    // still have stored the value.
                    kx_GetObjectInt(o, at, &back);
                    EXPECT_EQ(back, kept) << kx_GetTypeName(type) << " " << at << " " << v;
                }
                // The value it holds, and any integer of the head, is taken.
                EXPECT_EQ(kx_SetObjectInt(o, at, kept), 0) << kx_GetTypeName(type) << " " << at;
            }
        }
        kx_DestroyModel(m);
    }
    // Without this the byte half of the test could pass with no byte ever tried.
    EXPECT_GT(bytes, 0);
    std::printf("%zu types, %d bytes after the head\n", typesSeen.size(), bytes);
    for (const char *name : {"BCurve", "EdgeSnake", "UVSnake", "FCurve", "CLoftSurf", "TrimSurf"})
        EXPECT_TRUE(typesSeen.count(kx_GetTypeNo(name))) << name;
}

TEST_F(ValueRules, RealListsAndDefaults) {
    // The list grows by appending and is returned by value, so the caller has to release it; the
    // loop below does so by setting its size to 0.
    auto list = [](std::initializer_list<double> v) {
        SDAF f{0, nullptr};
        for (double x : v) kx_AppendToSDAF(&f, x);
        return f;
    };
    // The rules differ in what they ask of neighbours: KnotList refuses a fall from 0.6 to 0.5,
    // while PolyCurve takes a fall from 0.6 to 0.2 and refuses the equal pair 0.3, 0.3.
    struct {
        const char *type;
        std::initializer_list<double> values;
        int code;
    } cases[] = {{"KnotList", {0, 0, 0.5, 1, 1}, 0},   {"KnotList", {0, 0.6, 0.5, 1}, 144},
                 {"KnotList2", {0.3, 0.3, 0.3}, 142},  {"PolyCurve", {0.3, 0.6, 0.2}, 0},
                 {"PolyCurve", {0.3, 0.3, 1}, 123},    {"PolySnake", {0, 1}, 162},
                 {"PolySurf", {0.5, 0.4}, 0},          {"PolyGraph", {-0.1, 1}, 245},
                 {"Relabel", {0, 0.5, 1}, 0},          {"Relabel", {0, 1.2, 1}, 342},
                 {"Relabel", {0.1, 1}, 342},           {"Line", {5, 1}, 0}};
    for (auto &c : cases) {
        SDAF f = list(c.values);
        EXPECT_EQ(kx_QualifyFloats(T(c.type), &f), c.code) << c.type;
        kx_RedimSDAF(&f, 0);
    }

    s_Array a;
    kx_InitializeArray(&a, 1);
    // The call sets the bounds itself, 0 to 3 for four supports, and the same array is reused for
    // each type below. PolyCurve gets (i + 1) / 4.
    ASSERT_EQ(kx_DefaultAttachedReals(T("PolyCurve"), 4, &a), 1);
    ASSERT_EQ(kx_LBound(&a, 1), 0);
    ASSERT_EQ(kx_UBound(&a, 1), 3);
    const double poly[] = {0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(kx::A1(&a, i), poly[i]);
    ASSERT_EQ(kx_DefaultAttachedReals(T("BlendPoint"), 4, &a), 1);
    // For the same four supports the third real is 0.25 here, where PolyCurve has 0.75, so the
    // defaults depend on the type and not just on the count.
    EXPECT_DOUBLE_EQ(kx::A1(&a, 2), 0.25);
    ASSERT_EQ(kx_DefaultAttachedReals(T("NURBCurve"), 3, &a), 1);
    EXPECT_DOUBLE_EQ(kx::A1(&a, 2), 1.0);
    EXPECT_EQ(kx_DefaultAttachedReals(T("LtNURBSurf"), 3, &a), 1);
    EXPECT_EQ(kx_DefaultAttachedReals(T("Line"), 3, &a), 0);
    // A type attaches a real to each support exactly when it has default
    // reals to fill; LtNURBSurf answers 1 with nothing to fill (its reals
    // are its own groups).
    for (int t = 0; t < KX_NTYPES; ++t) {
        // Left out because the two calls differ for it by design: the defaults answer 1 and the
        // question of attached reals answers 0, as pinned below.
        if (t == KX_TYPE_LTNURBSURF) continue;
        EXPECT_EQ(kx_HasAttachedReals(t), kx_DefaultAttachedReals(t, 3, &a)) << kx_GetTypeName(t);
    }
    // The loop proves only that the two calls agree, which they would also do if both answered 0
    // throughout; these lines pin the answers themselves.
    EXPECT_EQ(kx_HasAttachedReals(KX_TYPE_POLYCURVE), 1);
    EXPECT_EQ(kx_HasAttachedReals(KX_TYPE_LTNURBSURF), 0);
    EXPECT_EQ(kx_HasAttachedReals(KX_TYPE_LINE), 0);
    kx_Redim(&a, 0);

    // A point answers 0, so 0 cannot mean that a type has no such kind; Variable and XPlane answer
    // -1 for that.
    struct {
        const char *type;
        int kind;
    } weights[] = {{"AbsPoint", 0}, {"Line", 1}, {"Contours", 1}, {"BSurf", 2}, {"TriMesh", 2},
                   {"BSolid", 3},   {"CompSurf", 2}, {"BRepSolid", 3}, {"Variable", -1}, {"XPlane", -1}};
    for (auto &w : weights) EXPECT_EQ(kx_GetTypeUnitWtKind(T(w.type)), w.kind) << w.type;
}

} // namespace
