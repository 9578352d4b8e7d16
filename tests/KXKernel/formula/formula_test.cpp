// Reals with unit dimensions: Variables, LSLength, LSReal and Formulas, the
// evaluation and printing of formula code, and unit-dimension arithmetic.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/cyclic_models.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

using kxtest::Arg;
using kxtest::build;

// Exponents go in the order L, M, T, I, and dims() alone is dimensionless. The casts check
// nothing, so a caller has to keep each exponent within -128..127; a refusal of larger powers can
// only be tested by going through the kernel calls.
s_UnitDimensions dims(int L = 0, int M = 0, int T = 0, int I = 0) {
    return s_UnitDimensions{{int8_t(L), int8_t(M), int8_t(T), int8_t(I)}};
}

// The longest text takes 28 characters, four exponents of -128, so 64 bytes hold it together with
// its terminator.
std::string dimsText(s_UnitDimensions d) {
    char buf[64];
    kx_FormatUnitDimensions(d, buf, sizeof buf);
    return buf;
}

// Builders that put Variables and Formulas into the fixture's model, with eval and print, which
// reduce the kernel's calls to one value that a test can compare.
class FormulaTest : public kxtest::KernelTest {
protected:
    // One counter serves all bases, so a number is never used twice within a test: the first
    // Variable is V1 and a Formula made after it is F2.
    std::string nextName(const char *base) {
        std::string name(base);
        name.append(std::to_string(++counter));
        return name;
    }

    // The three Real supports are the value, the lower limit and the upper limit, in that order.
    // The default limits are wide enough that a test which doesn't care about the range never
    // meets a range error.
    kx_OBJ variable(double value, s_UnitDimensions d = dims(), double lo = -1e300, double hi = 1e300) {
        kx_OBJ v = build(model, nextName("V").c_str(), "Variable", {value, lo, hi});
        EXPECT_NE(v, nullptr);
        EXPECT_EQ(kx_SetRealUnitDimensions(v, d), 0);
        return v;
    }

    // The operand bytes of the code are indices into items, counted from 0, and stated is the
    // declared dimension the result is held to. The checks are EXPECT because googletest's ASSERT
    // macros can't be used in a function that returns a value.
    kx_OBJ formula(std::vector<Arg> items, std::vector<uint8_t> code, s_UnitDimensions stated = dims()) {
        kx_OBJ f = build(model, nextName("F").c_str(), "Formula", items);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(kx_SetFormulaCode(f, code.data(), int(code.size()), stated), 0);
        return f;
    }

    // 0 and the value on success, else the error the object was left with.
    int eval(kx_OBJ o, s_UnitedReal *r) {
        *r = s_UnitedReal{};
        if (kx_EvalReal(o, r)) return 0;
        const int e = kx_GetObjectError(o);
        // -1 marks a failed evaluation that left no error on the object, so that it can't pass for
        // the 0 of success.
        return e != 0 ? e : -1;
    }

    // Printing takes two calls: with no buffer the kernel returns the size it needs, terminator
    // included, and with a buffer of that size it returns 0. A refused code becomes an "<error n>"
    // text, which then shows up in the failed comparison. The code printed is the one passed in,
    // not the one stored in the formula; f supplies the items.
    std::string print(kx_OBJ f, std::vector<uint8_t> code) {
        const int n = kx_PrintFormulaCode(code.data(), int(code.size()), f, nullptr, 0);
        if (n <= 0) return std::string("<error ").append(std::to_string(n)).append(">");
        // The filler is not a zero byte, so the check of the last byte proves that the printer
        // wrote the terminator itself.
        std::string s(size_t(n), '#');
        EXPECT_EQ(kx_PrintFormulaCode(code.data(), int(code.size()), f, s.data(), s.size()), 0);
        EXPECT_EQ(s.back(), '\0');
        s.pop_back();
        return s;
    }

    int counter = 0;
};

// ---------------------------------------------------------------------------
// Unit dimensions.

TEST(UnitDimensions, MakeRefusesExponentsOutsideASignedByte) {
    // Starting with 5 in every exponent shows that a successful call also zeroes the three it was
    // not asked to set.
    s_UnitDimensions d = dims(5, 5, 5, 5);
    EXPECT_EQ(kx_MakeUnitDimension(KXUD_T, -2, &d), 1);
    EXPECT_TRUE(kx_SameUnitDimensions(d, dims(0, 0, -2, 0)));
    EXPECT_EQ(kx_MakeUnitDimension(KXUD_L, 127, &d), 1);
    EXPECT_EQ(kx_GetUnitDimensionPower(d, KXUD_L), 127);
    // A refusal does not keep the L^127 of the call before: the result is left dimensionless.
    EXPECT_EQ(kx_MakeUnitDimension(KXUD_L, 128, &d), 0);
    EXPECT_TRUE(kx_IsDimensionless(d));
    // The accepted range is narrower than the byte at its lower end: -128 is refused here,
    // although scaling can produce it, as a later test shows.
    EXPECT_EQ(kx_MakeUnitDimension(KXUD_M, -128, &d), 0);
    EXPECT_EQ(kx_MakeUnitDimension(4, 1, &d), 0);
    EXPECT_TRUE(kx_IsLengthPower(dims(-1), -1));
    // A length power must have all other exponents zero, so L M is not a length although its L
    // exponent is 1.
    EXPECT_FALSE(kx_IsLengthPower(dims(1, 1), 1));
}

TEST(UnitDimensions, CombineFollowsTheOperatorRules) {
    // hasA and hasB tell whether the operand has dimensions at all; false is passed on as a null
    // pointer and stands for a literal. This differs from dims(), which is a dimensionless
    // operand. The dimensions in want are compared only when rc is 0.
    struct Case {
        int op;
        bool hasA, hasB;
        s_UnitDimensions a, b;
        int rc;
        s_UnitDimensions want;
    } cases[] = {
        {KXFC_ADD, true, true, dims(1), dims(1), 0, dims(1)},
        {KXFC_ADD, true, true, dims(1), dims(0, 1), 94, dims()},
        {KXFC_SUB, true, true, dims(1), dims(0, 1), 96, dims()},
        {KXFC_MUL, true, true, dims(1, 1), dims(2, 0, -2), 0, dims(3, 1, -2)},
        {KXFC_DIV, true, true, dims(1), dims(0, 0, 1), 0, dims(1, 0, -1)},
        {KXFC_DIV, false, true, dims(), dims(2, 0, 1), 0, dims(-2, 0, -1)}, // literal / x
        {KXFC_MUL, false, true, dims(), dims(2), 0, dims(2)},
        {KXFC_SUB, true, false, dims(0, 3), dims(), 0, dims(0, 3)},
        {KXFC_ADD, false, false, dims(), dims(), 0, dims()},
        {KXFC_MUL, true, true, dims(100), dims(28), 95, dims()},
        {KXFC_DIV, true, true, dims(-100), dims(29), 95, dims()},
        {KXFC_DIV, false, true, dims(), dims(-128), 95, dims()}, // 128 does not fit
    };
    // Sums and differences need equal dimensions and fail with 94 and 96; a literal takes on the
    // other side's. Products add exponents and quotients subtract them, and a result outside the
    // signed byte gives 95: 100 + 28 = 128, -100 - 29 = -129, and 0 - -128 = 128 for a literal
    // divided by L^-128.
    for (const Case &c : cases) {
        // The nines are in no expected result, so an output left unwritten on success fails the
        // comparison.
        s_UnitDimensions out = dims(9, 9, 9, 9);
        EXPECT_EQ(kx_CombineUnitDimensions(c.op, c.hasA ? &c.a : nullptr, c.hasB ? &c.b : nullptr, &out),
                  c.rc)
            << c.op << dimsText(c.a) << " /" << dimsText(c.b);
        if (c.rc == 0) {
            EXPECT_TRUE(kx_SameUnitDimensions(out, c.want)) << dimsText(out);
        }
    }
}

// Each exponent is multiplied by the power and has to come out whole. L^2 T^-4 to the 0.5 gives 2
// * 0.5 = 1 and -4 * 0.5 = -2, thus L T^-2. A third is not exact as a double, yet L^3 to the 1.0 /
// 3.0 must still count as L.
TEST(UnitDimensions, ScaleNeedsADimensionlessExponentAndIntegralResults) {
    s_UnitDimensions out{};
    const s_UnitDimensions L2 = dims(2, 0, -4), L3 = dims(3), L = dims(1), L100 = dims(100), ex = dims(1);
    EXPECT_EQ(kx_ScaleUnitDimensions(&L2, nullptr, 0.5, &out), 0);
    EXPECT_TRUE(kx_SameUnitDimensions(out, dims(1, 0, -2)));
    EXPECT_EQ(kx_ScaleUnitDimensions(&L3, nullptr, 1.0 / 3.0, &out), 0);
    EXPECT_TRUE(kx_SameUnitDimensions(out, dims(1)));
    // 1 * 0.5 is not a whole exponent, which gives 323.
    EXPECT_EQ(kx_ScaleUnitDimensions(&L, nullptr, 0.5, &out), 323);
    // The second argument holds the dimensions of the exponent itself. An exponent that is a
    // length is refused with 325, even though 2.0 would give whole results.
    EXPECT_EQ(kx_ScaleUnitDimensions(&L, &ex, 2.0, &out), 325);
    EXPECT_EQ(kx_ScaleUnitDimensions(&L100, nullptr, 2.0, &out), 95);
    // The ends of the signed byte: -128 fits, 128 does not.
    const s_UnitDimensions L64 = dims(64), Lm64 = dims(-64);
    EXPECT_EQ(kx_ScaleUnitDimensions(&L64, nullptr, 2.0, &out), 95);
    EXPECT_EQ(kx_ScaleUnitDimensions(&Lm64, nullptr, 2.0, &out), 0);
    EXPECT_TRUE(kx_SameUnitDimensions(out, dims(-128)));
    EXPECT_EQ(kx_ScaleUnitDimensions(&L, nullptr, -3.0, &out), 0);
    EXPECT_TRUE(kx_SameUnitDimensions(out, dims(-3)));
}

// Each nonzero exponent is written with a space before it, and a power of 1 is left out. Callers
// can therefore append the text directly to a number, and a dimensionless value adds nothing.
TEST(UnitDimensions, TextListsTheNonzeroExponents) {
    EXPECT_EQ(dimsText(dims(1, 0, -2, 0)), " L T^-2");
    EXPECT_EQ(dimsText(dims(2, 1, -2, 0)), " L^2 M T^-2");
    EXPECT_EQ(dimsText(dims(0, 0, 0, 1)), " I");
    EXPECT_EQ(dimsText(dims()), "");
    // A null buffer of size 0 only asks for the length. " L^-128" is 7 characters, and four such
    // parts make 28; the terminator is not counted, unlike in the size that kx_PrintFormulaCode
    // returns.
    EXPECT_EQ(kx_FormatUnitDimensions(dims(-128, -128, -128, -128), nullptr, 0), 28);
}

TEST(UnitDimensions, TextNeverWritesPastTheGivenSize) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // Four bytes leave room for three characters and the terminator. The return value is still the
    // full length of " L T^-2", so a caller sees the cut by comparing it with the size.
    EXPECT_EQ(kx_FormatUnitDimensions(dims(1, 0, -2, 0), buf, 4), 7);
    EXPECT_STREQ(buf, " L ");
    for (size_t i = 4; i < sizeof buf; ++i)
        EXPECT_EQ(buf[i], '#');
    // With size 0 not even a terminator may be written, so the first byte is still the space from
    // the call before.
    EXPECT_EQ(kx_FormatUnitDimensions(dims(1), buf, 0), 2);
    EXPECT_EQ(buf[0], ' ');
}

// ---------------------------------------------------------------------------
// Variables.

TEST_F(FormulaTest, VariableChecksItsRange) {
    // Both limits belong to the range, so 6 in 6..6 is accepted. Below gives 271 and above 272.
    // Limits in the wrong order are found first: with 6..4, both 5 and 8 give 270 and neither of
    // the other two codes.
    struct Case {
        double value, lo, hi;
        int error;
    } cases[] = {{7, 6, 10, 0},    {6, 6, 6, 0},   {5, 6, 10, 271},
                 {11, 6, 10, 272}, {5, 6, 4, 270}, {8, 6, 4, 270}};
    for (const Case &c : cases) {
        kx_OBJ v = variable(c.value, dims(1), c.lo, c.hi);
        s_UnitedReal r{};
        EXPECT_EQ(eval(v, &r), c.error) << c.value << " in " << c.lo << ".." << c.hi;
        if (c.error == 0) {
            EXPECT_EQ(r.value, c.value);
            EXPECT_TRUE(kx_SameUnitDimensions(r.dims, dims(1)));
            EXPECT_EQ(kx_GetObjectValid(v), 1);
        }
    }
}

// Any of the three supports may be a Real object in place of a number. Such an object has to carry
// the Variable's own dimensions, whether it gives the value or a limit: a mass as upper limit of a
// length gives 324. Plain numbers have no dimensions to compare and are accepted.
TEST_F(FormulaTest, VariableRealSupportsMustCarryItsDimensions) {
    kx_OBJ len = variable(3, dims(1));
    kx_OBJ mass = variable(3, dims(0, 1));
    kx_OBJ ok = build(model, "Vok", "Variable", {len, 0.0, 10.0});
    kx_SetRealUnitDimensions(ok, dims(1));
    kx_OBJ bad = build(model, "Vbad", "Variable", {2.0, 0.0, mass});
    kx_SetRealUnitDimensions(bad, dims(1));
    s_UnitedReal r{};
    EXPECT_EQ(eval(ok, &r), 0);
    EXPECT_EQ(r.value, 3);
    EXPECT_EQ(eval(bad, &r), 324);

    // A Real support in error makes the Variable fail as well.
    kx_OBJ broken = variable(5, dims(1), 6, 10);
    kx_OBJ user = build(model, "Vuser", "Variable", {broken, 0.0, 10.0});
    kx_SetRealUnitDimensions(user, dims(1));
    EXPECT_EQ(eval(user, &r), 192);
}

// Setting a Real's units clears it and what depends on it. An object without
// dependents is cleared without the walk over dependents; the state it is
// left in must be the walk's: compared with a twin that already has the
// units and is put through the walk.
TEST_F(FormulaTest, SettingUnitsClearsAsTheWalkDoes) {
    struct Case {
        const char *what;
        bool formula;      // a Formula, else a Variable
        bool evaluated;    // evaluated before the units change
        bool dependent;    // a Formula depends on it
    };
    const Case cases[] = {
        {"fresh Variable", false, false, false},
        {"evaluated Variable", false, true, false},
        {"evaluated Formula", true, true, false},
        {"fresh Formula", true, false, false},
        {"Variable with a dependent", false, true, true},
    };
    // What is compared between the twins: the valid flags right after the clearing, the objects
    // visited by it, and the result of the next evaluation. depValid is -1 when there is no
    // dependent.
    struct State {
        int valid, depValid;
        uint64_t visits;
        s_UnitedReal after;
        int afterRc;
    };
    // Only the object itself is evaluated here, never its dependent. A Formula gets d as its
    // declared dimensions, just as a Variable does, so both kinds start out in the units asked
    // for.
    auto make = [&](const Case &c, s_UnitDimensions d, kx_OBJ *dep) {
        kx_OBJ o = c.formula ? formula({2.5}, {0, KXFC_LONE}, d) : variable(2.5, d);
        // The dependent states the units both twins end with.
        *dep = c.dependent ? formula({o}, {0, KXFC_LONE}, dims(1)) : nullptr;
        s_UnitedReal r{};
        if (c.evaluated) eval(o, &r);
        return o;
    };
    // The order matters: the flags and the visit count must be read before eval, which may make
    // the objects valid again and would hide what the clearing left behind.
    auto state = [&](kx_OBJ o, kx_OBJ dep, uint64_t before) {
        State s{};
        s.valid = kx_GetObjectValid(o);
        s.depValid = dep ? kx_GetObjectValid(dep) : -1;
        s.visits = kxw_GetWorkCount(KXW_INVALIDATE_VISITS) - before;
        s.afterRc = eval(dep ? dep : o, &s.after);
        return s;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ depA = nullptr, depB = nullptr;
        // The first twin starts dimensionless and is given L by the setter. The second is built
        // with L and only walked, so after the two calls both should be in the same state.
        kx_OBJ a = make(c, dims(), &depA);
        kx_OBJ b = make(c, dims(1), &depB);
        // The work count runs on from earlier work, so it is read just before each call and only
        // the difference is compared. Reading it before the twins are built would count their
        // construction too.
        uint64_t before = kxw_GetWorkCount(KXW_INVALIDATE_VISITS);
        ASSERT_EQ(kx_SetRealUnitDimensions(a, dims(1)), 0);
        const State sa = state(a, depA, before);
        before = kxw_GetWorkCount(KXW_INVALIDATE_VISITS);
        kx_InvalidateObjectAndDependencies(b);
        const State sb = state(b, depB, before);
        EXPECT_EQ(sa.valid, sb.valid);
        EXPECT_EQ(sa.depValid, sb.depValid);
        // Equal visits mean that the short way for an object without dependents has to count its
        // work as the walk does.
        EXPECT_EQ(sa.visits, sb.visits);
        EXPECT_EQ(sa.afterRc, sb.afterRc);
        EXPECT_EQ(sa.after.value, sb.after.value);
        EXPECT_TRUE(kx_SameUnitDimensions(sa.after.dims, sb.after.dims)) << dimsText(sa.after.dims);
    }
}

TEST_F(FormulaTest, RealAccessorsByType) {
    kx_OBJ v = variable(2, dims(0, 0, 1), -1, 4);
    kx_OBJ f = formula({1.0}, {0, KXFC_LONE});
    kx_OBJ p = kxtest::point(model, "P");
    double range[2] = {0, 0};
    EXPECT_EQ(kx_GetVariableRange(v, range), 1);
    EXPECT_EQ(range[0], -1);
    EXPECT_EQ(range[1], 4);
    // A Formula has no range of its own. The call returns 0 but still fills in the full range of a
    // double, so the output is usable either way.
    EXPECT_EQ(kx_GetVariableRange(f, range), 0);
    EXPECT_EQ(range[0], -1.7976931348623157e308);
    EXPECT_EQ(range[1], 1.7976931348623157e308);

    s_UnitDimensions d{};
    EXPECT_EQ(kx_GetRealUnitDimensions(v, &d), 0);
    EXPECT_TRUE(kx_SameUnitDimensions(d, dims(0, 0, 1)));
    // 4 is the answer for an object of the wrong type: a point has no unit dimensions to read or
    // set, and further down it can't be given formula code.
    EXPECT_EQ(kx_GetRealUnitDimensions(p, &d), 4);
    EXPECT_EQ(kx_SetRealUnitDimensions(p, dims(1)), 4);
    EXPECT_EQ(kx_SetRealUnitDimensions(f, dims(2)), 0);
    EXPECT_EQ(kx_GetRealUnitDimensions(f, &d), 0);
    EXPECT_TRUE(kx_SameUnitDimensions(d, dims(2)));

    double value = -1;
    // v has not been evaluated by this test before, so asking for the value has to evaluate it.
    EXPECT_EQ(kx_GetRealValue(v, &value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(kx_CheckRealUnitDimensions(v, dims(0, 0, 1)), 1);
    EXPECT_EQ(kx_CheckRealUnitDimensions(v, dims(1)), 0);
    // A point has no value; asking for one leaves its own error alone.
    EXPECT_EQ(kx_GetRealValue(p, &value), 0);
    // The failed request left the caller's variable untouched, with the 2 from the earlier call.
    EXPECT_EQ(value, 2);
    EXPECT_EQ(kx_GetObjectError(p), 0);

    EXPECT_EQ(kx_SetFormulaCode(p, std::vector<uint8_t>{0, 134}.data(), 2, dims()), 4);
    const uint8_t code[1] = {0};
    EXPECT_EQ(kx_SetFormulaCode(f, code, 0, dims()), 3);
    // The array has a single byte, so a length of 254 must be refused by the length alone, before
    // any code is read.
    EXPECT_EQ(kx_SetFormulaCode(f, code, 254, dims()), 3);
}

// The outputs start with the opposite of what is expected (0, 0 and literal 1), so each check
// shows that the call wrote its result. Index 0 is the point's first support, a Variable, and
// therefore not a literal.
TEST_F(FormulaTest, RealSupportReadsThroughTheObjectModel) {
    kx_OBJ v = variable(2.5, dims(1));
    kx_OBJ p = build(model, "Pv", "AbsPoint", {v, 1.0, 0.0});
    double x = 0;
    int32_t code = 0;
    int lit = 1;
    EXPECT_EQ(kx_GetObjectUnitedReal(p, 0, &x, &code, &lit), 0);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(lit, 0);
    EXPECT_NE(code, 0);
    // 1 lies below its range 2..3. The caller gets the support error 192 and not the Variable's
    // own code.
    kx_OBJ bad = variable(1, dims(1), 2, 3);
    kx_OBJ q = build(model, "Pbad", "AbsPoint", {bad, 1.0, 0.0});
    EXPECT_EQ(kx_GetObjectUnitedReal(q, 0, &x, &code, &lit), 192);
}

// ---------------------------------------------------------------------------
// Formulas.

struct Item {
    // Chooses between a Variable with dimensions d and a bare number. For a number d is not used:
    // a literal has no dimensions and takes on those of its neighbour in a sum.
    bool isVar;
    double value;
    s_UnitDimensions d;
};
Item lit(double v) { return Item{false, v, dims()}; }
Item var(double v, s_UnitDimensions d) { return Item{true, v, d}; }

// One formula with its expected outcome. stated is both the declared dimension given to the
// formula and, on success, the dimension the result must have; value counts only when error is 0.
struct FormulaCase {
    const char *what;
    std::vector<Item> items;
    std::vector<uint8_t> code;
    s_UnitDimensions stated;
    int error;
    double value;
};

TEST_F(FormulaTest, ArithmeticValuesAndUnitDimensions) {
    const s_UnitDimensions L = dims(1), M = dims(0, 1), L2 = dims(2), none = dims();
    // The codes are postfix: small bytes push an item, operators take their operands from the
    // stack. For "x ^ 2 / (3 - x)" with x = 2 L, 0 1 133 leaves 4 L^2, then 2 0 129 leaves 1 L
    // because the literal 3 adopts L, and 132 divides them to 4 L.
    const FormulaCase cases[] = {
        {"x + 1 adopts L", {var(3, L), lit(1)}, {0, 1, 127}, L, 0, 4},
        {"x + y, M", {var(3, L), var(2, M)}, {0, 1, 127}, L, 94, 0},
        {"x - y, M", {var(3, L), var(2, M)}, {0, 1, 129}, L, 96, 0},
        {"x * x", {var(3, L)}, {0, 0, 131}, L2, 0, 9},
        {"1 / x", {lit(1), var(4, L)}, {0, 1, 132}, dims(-1), 0, 0.25},
        {"x / 2", {var(3, L), lit(2)}, {0, 1, 132}, L, 0, 1.5},
        {"x ^ 2", {var(3, L), lit(2)}, {0, 1, 133}, L2, 0, 9},
        {"x ^ 0.5, L^2", {var(9, L2), lit(0.5)}, {0, 1, 133}, L, 0, 3},
        {"x ^ 0.5, L", {var(9, L), lit(0.5)}, {0, 1, 133}, L, 323, 0},
        {"2 ^ y, y L", {lit(2), var(3, L)}, {0, 1, 133}, none, 325, 0},
        {"0 ^ -1", {lit(0), lit(1)}, {0, 1, 130, 133}, none, 311, 0},
        {"(-8) ^ (1/3)", {lit(8), lit(1), lit(3)}, {0, 130, 1, 2, 132, 133}, none, 312, 0},
        {"(-8) ^ 3", {lit(8), lit(3)}, {0, 130, 1, 133}, none, 0, -512},
        {"(-2) ^ 2^40 is not a 32-bit integer",
         {lit(2), lit(1099511627776.0)},
         {0, 130, 1, 133},
         none,
         312,
         0},
        {"10 ^ 400", {lit(10), lit(400)}, {0, 1, 133}, none, 313, 0},
        {"10 ^ -400", {lit(10), lit(-400)}, {0, 1, 133}, none, 313, 0},
        {"x / 0", {var(3, L), lit(0)}, {0, 1, 132}, L, 309, 0},
        {"1e200 * 1e200", {lit(1e200), lit(1e200)}, {0, 1, 131}, none, 310, 0},
        {"declared L, gives M", {var(2, M)}, {0, 134}, L, 322, 0},
        {"lone literal", {lit(2)}, {0, 134}, none, 0, 2},
        {"-x keeps L", {var(3, L)}, {0, 130}, L, 0, -3},
        {"+x keeps L", {var(3, L)}, {0, 128}, L, 0, 3},
        {"2 * 3 + x", {lit(2), lit(3), var(1, L)}, {0, 1, 131, 2, 127}, L, 0, 7},
        {"x ^ 2 / (3 - x)", {var(2, L), lit(2), lit(3)}, {0, 1, 133, 2, 0, 129, 132}, L, 0, 4},
        {"x * x, L^100", {var(1, dims(100))}, {0, 0, 131}, none, 95, 0},
        {"SIN(x) ^ 2", {var(0.5, none), lit(2)}, {0, 135, 1, 133}, none, 0, std::sin(0.5) * std::sin(0.5)},
        {"x + x", {var(5, L)}, {0, 0, 127}, L, 0, 10},
    };
    // Each case gets fresh Variables, so an error left by one case can't reach the next. Literals
    // are passed as numbers so that they stay literals in the formula.
    for (const FormulaCase &c : cases) {
        std::vector<Arg> items;
        for (const Item &it : c.items) {
            if (it.isVar)
                items.emplace_back(variable(it.value, it.d));
            else
                items.emplace_back(it.value);
        }
        kx_OBJ f = formula(items, c.code, c.stated);
        s_UnitedReal r{};
        EXPECT_EQ(eval(f, &r), c.error) << c.what;
        if (c.error == 0) {
            // Tolerates a few units in the last place, since a power need not round exactly as the
            // product written in the table does.
            EXPECT_DOUBLE_EQ(r.value, c.value) << c.what;
            EXPECT_TRUE(kx_SameUnitDimensions(r.dims, c.stated)) << c.what << dimsText(r.dims);
        } else {
            // An evaluation that fails must not leave the formula marked valid, or a later request
            // would take the missing value as cached.
            EXPECT_EQ(kx_GetObjectValid(f), 0) << c.what;
        }
    }
}

// The code names the operator that met the point, not the side it stood on: 133 gives 280 with the
// point as base and as exponent. Negation (130) and the lone operand (134) share 275.
TEST_F(FormulaTest, OperandsThatAreNotRealsGiveTheOperatorsCodes) {
    kx_OBJ p = kxtest::point(model, "Pt", 1, 2, 3);
    const struct {
        std::vector<uint8_t> code;
        int error;
    } cases[] = {
        {{0, 128}, 274},    {{0, 130}, 275},    {{0, 134}, 275},    {{0, 1, 127}, 276}, {{1, 0, 129}, 277},
        {{0, 1, 131}, 278}, {{1, 0, 132}, 279}, {{0, 1, 133}, 280}, {{1, 0, 133}, 280},
    };
    for (const auto &c : cases) {
        kx_OBJ f = formula({p, 2.0}, c.code);
        s_UnitedReal r{};
        EXPECT_EQ(eval(f, &r), c.error) << int(c.code.back());
    }
    // A Real operand in error gives 192 to the formula.
    kx_OBJ bad = variable(5, dims(), 6, 10);
    s_UnitedReal r{};
    EXPECT_EQ(eval(formula({bad, 1.0}, {0, 1, 127}), &r), 192);
}

TEST_F(FormulaTest, FormulasOfFormulasEvaluateOnceAndCache) {
    kx_OBJ x = variable(2, dims(1));
    kx_OBJ a = formula({x, x}, {0, 1, 131}, dims(2));   // x * x
    kx_OBJ b = formula({a, 1.0}, {0, 1, 127}, dims(2)); // a + 1
    s_UnitedReal r{};
    ASSERT_EQ(eval(b, &r), 0);
    EXPECT_EQ(r.value, 5);
    EXPECT_TRUE(kx_SameUnitDimensions(r.dims, dims(2)));
    // The one request for b also evaluated what it rests on and left it valid, so a later request
    // can use those values again. The value is 2 * 2 + 1 = 5, with the literal taking on L^2.
    EXPECT_EQ(kx_GetObjectValid(a), 1);
    EXPECT_EQ(kx_GetObjectValid(x), 1);
}

TEST_F(FormulaTest, ValuesFollowChangesAfterInvalidation) {
    kx_OBJ v = variable(2, dims(1), 0, 10);
    kx_OBJ f = formula({v, v}, {0, 1, 131}, dims(2));
    s_UnitedReal r{};
    ASSERT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 4);

    // The cached value stands until the change is propagated.
    ASSERT_EQ(kx_SetObjectReal(v, 0, 3.0), 0);
    ASSERT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 4);
    kx_InvalidateObjectAndDependencies(v);
    EXPECT_EQ(kx_GetObjectValid(f), 0);
    ASSERT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 9);

    // An evaluation error is cleared with the invalidation and comes back
    // only while its cause stays.
    ASSERT_EQ(kx_SetObjectReal(v, 0, 11.0), 0);
    kx_InvalidateObjectAndDependencies(v);
    EXPECT_EQ(eval(f, &r), 192);
    EXPECT_EQ(kx_GetObjectError(v), KX_ERR_VARIABLE_ABOVE_RANGE);
    ASSERT_EQ(kx_SetObjectReal(v, 0, 1.5), 0);
    kx_InvalidateObjectAndDependencies(v);
    EXPECT_EQ(kx_GetObjectError(f), 0);
    ASSERT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 2.25);

    // A changed declared dimension invalidates what was computed from it.
    ASSERT_EQ(kx_SetRealUnitDimensions(v, dims(0, 1)), 0);
    EXPECT_EQ(kx_GetObjectValid(f), 0);
    EXPECT_EQ(eval(f, &r), 322);
}

TEST_F(FormulaTest, UnitErrorsOfAnEvaluationClearWithTheInvalidation) {
    // 94, 95 and 96 share their numbers with errors of the model reader, but
    // found by an evaluation they go when the operands are put right.
    kx_OBJ x = variable(3, dims(1));
    kx_OBJ y = variable(2, dims(0, 1));
    kx_OBJ f = formula({x, y}, {0, 1, 127}, dims(1));
    s_UnitedReal r{};
    ASSERT_EQ(eval(f, &r), 94);
    // With y a length as well, the sum is 3 + 2 = 5 L and the cause of error 94 is gone.
    ASSERT_EQ(kx_SetRealUnitDimensions(y, dims(1)), 0);
    kx_InvalidateObjectAndDependencies(y);
    EXPECT_EQ(kx_GetObjectError(f), 0);
    ASSERT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 5);

    // An error given to the object from outside its evaluation stays.
    kx_SetObjectError(f, 94);
    kx_InvalidateObjectAndDependencies(y);
    EXPECT_EQ(kx_GetObjectError(f), KX_ERR_SUM_UNITS_DIFFER);
}

TEST_F(FormulaTest, MalformedCodeIsRefused) {
    kx_OBJ f = build(model, "Fm", "Formula", {1.0, 2.0});
    // Valid code must leave exactly one entry on the stack and end with an operator, which is why
    // even a single operand needs 134 after it. In the last case the first 155 takes both operands
    // and leaves one, too few for the second.
    const std::vector<std::vector<uint8_t>> codes = {
        {0},         // ends with an operand
        {127},       // no operands
        {0, 1},      // two entries left
        {5, 134},    // no such item
        {0, 1, 169}, // no such operator
        {0, 1, 155, 155},
    };
    // The evaluator and the printer must refuse the same codes, each in its own way: 109 from the
    // one and -1 from the other.
    for (const auto &c : codes) {
        s_UnitedReal r{};
        EXPECT_EQ(kx_EvalFormulaCode(c.data(), int(c.size()), f, &r), 109) << c.size();
        EXPECT_EQ(kx_PrintFormulaCode(c.data(), int(c.size()), f, nullptr, 0), -1) << c.size();
    }
    s_UnitedReal r{};
    kx_OBJ empty = build(model, "Fe", "Formula", {1.0});
    EXPECT_EQ(eval(empty, &r), 109); // a Formula without code
}

TEST_F(FormulaTest, SupportCyclesEndWithoutAValue) {
    // A = B + 1 and B = A + 1, and a Formula that uses itself, as a model
    // file may hold them (no setter makes a cycle: each refuses it).
    kx_OBJ b0 = build(model, "B0", "Formula", {1.0});
    kx_OBJ a0 = formula({b0, 1.0}, {0, 1, 127});
    // a0 already uses b0, so making b0 depend on a0 would close a loop. The next call tries the
    // shortest loop, an object that supports itself.
    EXPECT_EQ(kx_AddSupport(b0, a0), KX_ERR_CYCLIC_DEPENDENCY);
    EXPECT_EQ(kx_AddSupport(b0, b0), KX_ERR_CYCLIC_DEPENDENCY);
    kx_MODEL cyc =
        kxtest::readRecords("Formula A / { B + 1 } ;\nFormula B / { A + 1 } ;\nFormula S / { S * 2 } ;\n");
    ASSERT_NE(cyc, nullptr);
    kx_OBJ a = kx_GetObjectFromName(cyc, "A"), b = kx_GetObjectFromName(cyc, "B");
    kx_OBJ self = kx_GetObjectFromName(cyc, "S");
    ASSERT_TRUE(a && b && self);
    // Each of the three links counts 1. If the reader had dropped one, the loops would be open and
    // the checks below would test nothing.
    ASSERT_EQ(kx_IsSupport(a, b) + kx_IsSupport(b, a) + kx_IsSupport(self, self), 3);
    s_UnitedReal r{};
    // The evaluation has to come back at all, without endless recursion, and has to leave an error
    // and no valid flag on the objects of the loop.
    EXPECT_EQ(kx_EvalReal(a, &r), 0);
    EXPECT_EQ(kx_GetObjectValid(a), 0);
    EXPECT_EQ(kx_GetObjectValid(b), 0);
    EXPECT_NE(kx_GetObjectError(a), 0);
    EXPECT_EQ(kx_EvalReal(self, &r), 0);
    // This model was read apart from the fixture's own, so the test destroys it itself.
    kx_DestroyModel(cyc);
}

TEST_F(FormulaTest, LongChainsOfFormulasEvaluate) {
    // Each formula adds 1 to the one before it; the first request walks the
    // whole chain recursively.
    kx_OBJ prev = variable(0, dims(1));
    for (int i = 0; i < 3000; ++i)
        prev = formula({prev, 1.0}, {0, 1, 127}, dims(1));
    s_UnitedReal r{};
    ASSERT_EQ(eval(prev, &r), 0);
    EXPECT_EQ(r.value, 3000);
}

TEST_F(FormulaTest, LongCodesEvaluate) {
    // 1 + 1 + ... + 1 written as 1 1 1 ... + + +: the work stack grows to
    // the number of operands.
    std::vector<uint8_t> code(126, 0);
    // 126 operands followed by 125 additions: each addition takes two entries and leaves one, so
    // exactly one remains, with the value 126. The code is 251 bytes long, still below the length
    // of 254 that is refused elsewhere.
    code.insert(code.end(), 125, 127);
    kx_OBJ f = formula({1.0}, code);
    s_UnitedReal r{};
    ASSERT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 126);
    EXPECT_EQ(print(f, {0, 0, 127}), "1 + 1");
}

// ---------------------------------------------------------------------------
// LSLength, LSReal and LSObjects.

TEST_F(FormulaTest, ListRealsSelectTheirItem) {
    kx_OBJ len = variable(2.5, dims(1));
    kx_OBJ num = variable(0.5);
    kx_OBJ p = kxtest::point(model, "Pl");
    kx_OBJ list = build(model, "List", "ObjectList", {len, num, p}, {}, {3});
    ASSERT_NE(list, nullptr);
    // The index counts from 1 and is rounded: 1.4 selects item 1 and 1.5 item 2, while 0.4 becomes
    // 0 and gives 145. Past the end gives 151, and an item that is no Real, the point, 163. 177
    // means the item's dimensions don't suit the type: LSLength wants a length, LSReal a
    // dimensionless value.
    struct Case {
        const char *type;
        double index;
        int error;
        double value;
    } cases[] = {
        {"LSLength", 1, 0, 2.5}, {"LSLength", 1.4, 0, 2.5}, {"LSLength", 2, 177, 0},
        {"LSReal", 1.5, 0, 0.5}, {"LSReal", 1, 177, 0},     {"LSReal", 0.4, 145, 0},
        {"LSReal", -3, 145, 0},  {"LSReal", 4, 151, 0},     {"LSReal", 3, 163, 0},
    };
    for (const Case &c : cases) {
        kx_OBJ o = build(model, nextName("LS").c_str(), c.type, {list, c.index});
        ASSERT_NE(o, nullptr);
        s_UnitedReal r{};
        EXPECT_EQ(eval(o, &r), c.error) << c.type << " " << c.index;
        if (c.error == 0) {
            EXPECT_EQ(r.value, c.value);
        }
        s_UnitDimensions d{};
        // The dimensions follow from the type alone, so they can be asked for even when the
        // selection has failed.
        EXPECT_EQ(kx_GetRealUnitDimensions(o, &d), 0);
        EXPECT_EQ(kx_IsLengthPower(d, 1), std::strcmp(c.type, "LSLength") == 0 ? 1 : 0);
    }

    // A failing item is a support error of the LSReal.
    kx_OBJ bad = variable(1, dims(), 2, 3);
    kx_OBJ list2 = build(model, "List2", "ObjectList", {bad}, {}, {1});
    kx_OBJ o = build(model, "LSbad", "LSReal", {list2, 1.0});
    s_UnitedReal r{};
    EXPECT_EQ(eval(o, &r), 192);
}

TEST_F(FormulaTest, LSObjectStandsForTheRealItSelects) {
    kx_OBJ len = variable(4, dims(1));
    kx_OBJ list = build(model, "List", "ObjectList", {len}, {}, {1});
    kx_OBJ lso = build(model, "Sel", "LSObject", {list, 1.0});
    ASSERT_NE(lso, nullptr);
    s_UnitedReal r{};
    // A selection of any kind of object can be asked for a real value; it answers with the value
    // of the Real it selects, here 4.
    ASSERT_EQ(kx_EvalReal(lso, &r), 1);
    EXPECT_EQ(r.value, 4);
    kx_OBJ f = formula({lso, 2.0}, {0, 1, 131}, dims(1));
    EXPECT_EQ(eval(f, &r), 0);
    EXPECT_EQ(r.value, 8);

    // Through an LSList that selects the list.
    kx_OBJ lists = build(model, "Lists", "ObjectList", {list}, {}, {1});
    kx_OBJ lsl = build(model, "LL", "LSList", {lists, 1.0});
    ASSERT_NE(lsl, nullptr);
    // Two steps: the LSList picks the only entry of Lists, which is List, and the LSLength picks
    // item 1 of that, the length 4.
    kx_OBJ viaList = build(model, "ViaL", "LSLength", {lsl, 1.0});
    ASSERT_EQ(eval(viaList, &r), 0);
    EXPECT_EQ(r.value, 4);

    // Selections that stand for each other (as a model file may hold them)
    // end with an error.
    kx_MODEL cyc = kxtest::readRecords("LSObject SelB 1 1 / Loop 1 ;\nLSObject SelA 1 1 / SelB 1 ;\n"
                                       "ObjectList Loop /\n    { SelA } ;\n");
    ASSERT_NE(cyc, nullptr);
    kx_OBJ selA = kx_GetObjectFromName(cyc, "SelA");
    ASSERT_NE(selA, nullptr);
    // SelA looks in what SelB selects, and SelB selects the first item of Loop, which is SelA
    // again. Following the selections would never reach a Real, so the call must give up and
    // return 0.
    EXPECT_EQ(kx_EvalReal(selA, &r), 0);
    kx_DestroyModel(cyc);

    // The list has a single item, so index 7 is past its end.
    kx_OBJ far = build(model, "Far", "LSObject", {list, 7.0});
    EXPECT_EQ(kx_EvalReal(far, &r), 0);
    EXPECT_EQ(kx_GetObjectError(far), KX_ERR_LIST_INDEX_PAST_END);
}

// ---------------------------------------------------------------------------
// Printing.

// Powers read from model text. The dimensions of a ^ e are known when the
// file is read only when e is a constant expression (folded: ( 1 / 3 ) is
// a third); by a real exponent they are settled when the formula is
// evaluated. Each record is read in a whole model, as a file is opened; the
// read reports what is refused then, the evaluation the rest.
TEST_F(FormulaTest, PowersReadFromModelTextTakeTheirDimensionsWhenKnown) {
    // With vol = 8 L^3, w = 2 L, n = 2 and x = 3 L, the first case is 2 L / 2 L = 1. In the fourth
    // the base is 8/3 L^2 and the exponent 2 / 2 = 1, which gives 8/3 * 2 in L^3. In the fifth the
    // exponent folds to 2/3, so 8 L^3 becomes 4 L^2.
    const struct {
        const char *record;
        int readCode; // reported while reading (0: none)
        int evalCode; // the evaluation's (0: the value)
        double value;
        s_UnitDimensions d;
    } cases[] = {
        {"Formula f / { vol ^ ( 1 / 3 ) / w } ;", 0, 0, 1.0, dims()},
        {"Formula f / { x ^ n / x } L ;", 0, 0, 3.0, dims(1)},
        {"Formula f / { x * x ^ n } L^3 ;", 0, 0, 27.0, dims(3)},
        {"Formula f / { ( vol / x ) ^ ( n / 2 ) * w } L^3 ;", 0, 0, 8.0 / 3 * 2, dims(3)},
        {"Formula f / { vol ^ -( 2 / 6 - 1 ) } L^2 ;", 0, 0, 4.0, dims(2)},
        // A constant exponent gives dimensions the declaration must match.
        {"Formula f / { vol ^ ( 1 / 3 ) / w } L ;", 100, 0, 0, dims()},
        // By a real exponent they wait for the evaluation.
        {"Formula f / { x ^ n / x } L^2 ;", 0, KX_ERR_FORMULA_UNITS_DIFFER, 0, dims()},
        // A literal base by a real is dimensionless, not a literal that
        // takes on what it is added to.
        {"Formula f / { 2 ^ n + x } ;", KX_ERR_SUM_UNITS_DIFFER, 0, 0, dims()},
        {"Formula f / { 2 ^ n * x } L ;", 0, 0, 12.0, dims(1)},
    };
    // The text stops inside the model, after the Variables that the records refer to. Each case
    // adds its formula and the closing line.
    const std::string head = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nView:  30.00 45.00 0\nPlaces: 3\n"
                             "DivMult: 1\nBeginModel;\nVariable vol / 8 L^3 ;\nVariable w / 2 L ;\n"
                             "Variable n / 2 ;\nVariable x / 3 L ;\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        // The log is installed again for every case, before the read, because the checks below
        // take its codes to be those of this read alone.
        kxtest::ReportLog::install();
        int rc = -1;
        kx_MODEL m = kxtest::readText(head + c.record + "\nEndModel;\n", &rc);
        ASSERT_NE(m, nullptr);
        const std::vector<int> codes = kxtest::ReportLog::codes();
        if (c.readCode) {
            // The whole list is compared: one mistake has to give one report, with no further ones
            // following from it.
            EXPECT_EQ(codes, std::vector<int>{c.readCode});
            kx_DestroyModel(m);
            continue;
        }
        EXPECT_TRUE(codes.empty()) << kxtest::ReportLog::dump();
        kx_OBJ f = kx_GetObjectFromName(m, "f");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kx_GetObjectError(f), 0);
        s_UnitedReal r{};
        EXPECT_EQ(eval(f, &r), c.evalCode);
        if (c.evalCode == 0) {
            // The tolerance is needed because a third has no exact double, so a cube root may be
            // off in the last digits.
            EXPECT_NEAR(r.value, c.value, 1e-12);
            EXPECT_EQ(dimsText(r.dims), dimsText(c.d));
        }
        kx_DestroyModel(m);
    }
    // The callback is taken out again so that reads in later tests don't report into this log.
    kx_SetCallback(KXCB_READ_REPORT, nullptr);
}

// Built-in calls read from model text meet other operands as the evaluator
// has them meet: a call on literals only is all-literal and takes the
// dimensions of what it is added to; a call with a literal where its result
// takes its dimensions from it (MIN's first argument, IF's second) is
// dimensionless; the reader refuses what the evaluation refuses, and only
// that.
TEST_F(FormulaTest, CallsReadFromModelTextMeetOperandsAsWhenEvaluated) {
    // x is 3 L and n is 2. COS( 0 ) is a call on a literal only, so its 1 takes on L and x + COS(
    // 0 ) is 4 L. COS( n - n ) is also 1, but it comes from a Variable, so it is truly
    // dimensionless and can't be added to a length.
    const struct {
        const char *record;
        int code; // the first reported while reading (0: none, and the value)
        double value;
        s_UnitDimensions d;
    } cases[] = {
        {"Formula f / { x + COS( 0 ) } L ;", 0, 4.0, dims(1)},
        {"Formula f / { x - SQRT( 4 ) } L ;", 0, 1.0, dims(1)},
        {"Formula f / { MAX( 1, 2 ) + x } L ;", 0, 5.0, dims(1)},
        {"Formula f / { x + IF( 1, 2, 3 ) } L ;", 0, 5.0, dims(1)},
        {"Formula f / { x * COS( 0 ) } L ;", 0, 3.0, dims(1)},
        {"Formula f / { x ^ COS( 0 ) } L ;", 0, 3.0, dims(1)},
        {"Formula f / { x + COS( n - n ) } L ;", KX_ERR_SUM_UNITS_DIFFER, 0, dims()},
        {"Formula f / { x + MIN( 3, x ) } L ;", KX_ERR_SUM_UNITS_DIFFER, 0, dims()},
        {"Formula f / { x - IF( n, 2, x ) } L ;", KX_ERR_DIFFERENCE_UNITS_DIFFER, 0, dims()},
    };
    const std::string head = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nView:  30.00 45.00 0\nPlaces: 3\n"
                             "DivMult: 1\nBeginModel;\nVariable n / 2 ;\nVariable x / 3 L ;\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        kxtest::ReportLog::install();
        int rc = -1;
        kx_MODEL m = kxtest::readText(head + c.record + "\nEndModel;\n", &rc);
        ASSERT_NE(m, nullptr);
        const std::vector<int> codes = kxtest::ReportLog::codes();
        kx_OBJ f = kx_GetObjectFromName(m, "f");
        ASSERT_NE(f, nullptr);
        if (c.code) {
            // Has to stop the test when nothing was reported, since the next line reads the first
            // element.
            ASSERT_FALSE(codes.empty());
            // Only the first report is compared; others may follow it.
            EXPECT_EQ(codes[0], c.code) << kxtest::ReportLog::dump();
        } else {
            EXPECT_TRUE(codes.empty()) << kxtest::ReportLog::dump();
            EXPECT_EQ(kx_GetObjectError(f), 0);
            s_UnitedReal r{};
            EXPECT_EQ(eval(f, &r), 0);
            EXPECT_NEAR(r.value, c.value, 1e-12);
            EXPECT_EQ(dimsText(r.dims), dimsText(c.d));
        }
        kx_DestroyModel(m);
    }
    kx_SetCallback(KXCB_READ_REPORT, nullptr);
}

TEST_F(FormulaTest, PrinterParenthesisesByPrecedence) {
    kx_OBJ a = variable(1), b = variable(2), c = variable(3);
    // The builder gave generated names; short fixed ones make the expected texts readable and
    // independent of the counter.
    kx_SetObjectName(a, "a");
    kx_SetObjectName(b, "b");
    kx_SetObjectName(c, "c");
    kx_OBJ f = build(model, "Fp", "Formula", {a, b, c, 2.0});
    // Parentheses depend on the side: the right operand of - and / keeps them at equal precedence,
    // as in "a - ( b - c )", while the left one needs none. Nested powers are bracketed even on
    // the left. A negated base is bracketed, because "-a^2" would mean the negative of the square,
    // but a unary plus is not, since it changes nothing.
    const struct {
        std::vector<uint8_t> code;
        const char *text;
    } cases[] = {
        {{0, 1, 127, 2, 131}, "( a + b ) * c"},
        {{0, 1, 2, 129, 129}, "a - ( b - c )"},
        {{0, 1, 2, 127, 129}, "a - ( b + c )"},
        {{0, 1, 2, 131, 129}, "a - b * c"},
        {{0, 1, 127, 2, 127}, "a + b + c"},
        {{0, 1, 2, 129, 127}, "a + b - c"},
        {{0, 1, 127, 130}, "-( a + b )"},
        {{0, 130}, "-a"},
        {{0, 128}, "+a"},
        {{0, 135, 3, 133}, "( SIN( a ) )^2"},
        {{0, 130, 3, 133}, "( -a )^2"},
        {{0, 128, 3, 133}, "+a^2"},
        {{0, 3, 133, 130}, "-( a^2 )"},
        {{0, 1, 130, 133}, "a^-b"},
        {{0, 1, 2, 127, 133}, "a^( b + c )"},
        {{0, 1, 133, 2, 133}, "( a^b )^c"},
        {{0, 1, 2, 131, 132}, "a / ( b * c )"},
        {{0, 1, 2, 132, 132}, "a / ( b / c )"},
        {{0, 1, 131, 2, 132}, "a * b / c"},
        {{0, 1, 127, 2, 132}, "( a + b ) / c"},
        {{0, 1, 2, 129, 131}, "a * ( b - c )"},
        {{0, 1, 155}, "ATN2( a, b )"},
        {{0, 1, 3, 164}, "IF( a, b, 2 )"},
        {{0, 134}, "a"},
        {{3, 134}, "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(print(f, c.code), c.text);
}

TEST_F(FormulaTest, PrintedLiteralsReadBackToTheSameDouble) {
    // The values cover hard cases for a printer: the smallest positive and the largest finite
    // double, sums and fractions that need up to 17 digits, and large whole numbers that may be
    // written with or without an exponent.
    const double values[] = {0.1,
                             1.0 / 3.0,
                             2.0 / 3.0,
                             0.1 + 0.2,
                             123456.789,
                             1e22,
                             1.5e-300,
                             5e-324,
                             100,
                             1e6,
                             12345678,
                             3.141592653589793,
                             1.7976931348623157e308};
    for (double v : values) {
        kx_OBJ f = build(model, nextName("Fl").c_str(), "Formula", {v});
        const std::string text = print(f, {0, 134});
        double back = 0;
        // from_chars does not depend on the locale and gives the nearest double, so a difference
        // found here comes from the printed text and not from the reading.
        const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(res.ec, std::errc()) << text;
        // The whole text must be the number; anything left over would mean that the printer added
        // something.
        EXPECT_EQ(res.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(back, v) << text;
    }
    kx_OBJ f = build(model, "Fs", "Formula", {0.5, 100.0, 0.1 + 0.2});
    EXPECT_EQ(print(f, {0, 1, 131, 2, 127}), "0.5 * 100 + 0.30000000000000004");
}

// Written into a record and read back, again and again: a formula keeps its
// value to the last bit.
TEST_F(FormulaTest, RecordsKeepFormulaLiteralsThroughRepeatedSaves) {
    // The name is fixed because the formula's record refers to it by name, and the Variable is
    // made again under that name in every round.
    kx_OBJ x = build(model, "x", "Variable", {0.5, -1e300, 1e300});
    kx_SetRealUnitDimensions(x, dims(1));
    kx_OBJ f = formula({x, 0.1 + 0.2, 1.0 / 3.0}, {0, 1, 131, 2, 127}, dims(1));
    s_UnitedReal first{};
    ASSERT_EQ(eval(f, &first), 0);

    // The first call, without a buffer, returns the size needed, and the second fills it in. At
    // least one byte is allocated even if the size call fails, and the final resize cuts the text
    // at its terminator.
    auto syntax = [](kx_OBJ o) {
        const int n = kx_GetObjectSyntax(o, -1, nullptr);
        std::string t(size_t(n > 0 ? n : 1), '\0');
        EXPECT_EQ(kx_GetObjectSyntax(o, -1, t.data()), 0);
        t.resize(std::strlen(t.c_str()));
        return t;
    };
    std::string textX = syntax(x), textF = syntax(f);
    // Each round reads the text written by the round before, so even a tiny loss per save would
    // add up and show.
    for (int round = 0; round < 3; ++round) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(m, nullptr);
        // The order is needed: the formula's record names x, which must already be in the new
        // model when the formula is created.
        kx_OBJ x2 = kx_CreateObjectFromSyntax(m, textX.c_str(), nullptr);
        kx_OBJ f2 = kx_CreateObjectFromSyntax(m, textF.c_str(), nullptr);
        ASSERT_NE(x2, nullptr);
        ASSERT_NE(f2, nullptr) << textF;
        s_UnitedReal r{};
        ASSERT_EQ(eval(f2, &r), 0) << textF;
        // Compared exactly and not within a tolerance, since the test is about the last bit.
        EXPECT_EQ(r.value, first.value) << textF;
        EXPECT_TRUE(kx_SameUnitDimensions(r.dims, dims(1)));
        const std::string again = syntax(f2);
        EXPECT_EQ(again, textF);
        textX = syntax(x2);
        textF = again;
        kx_DestroyModel(m);
    }
    // Fifteen digits would have turned 0.1 + 0.2 into 0.3, a different double.
    EXPECT_NE(textF.find("0.30000000000000004"), std::string::npos) << textF;
}

// A formula built by a host may hold negative literals. Written as records
// and read back, each keeps its value: a negative base of a power in
// particular must not read as the negative of the power.
TEST_F(FormulaTest, NegativeLiteralsReadBackToTheSameValue) {
    // Without its parentheses the first case would be written as -2^2 and read back as -( 2^2 ) =
    // -4 in place of 4. As an exponent or as the right side of a difference a negative literal
    // needs none: "3^-2" and "3 - -2" have only one reading.
    const struct {
        std::vector<Arg> items;
        std::vector<uint8_t> code;
        const char *text;
        double value;
    } cases[] = {
        {{-2.0, 2.0}, {0, 1, 133}, "( -2 )^2", 4},
        {{-2.0, 3.0}, {0, 1, 133}, "( -2 )^3", -8},
        {{3.0, -2.0}, {0, 1, 133}, "3^-2", 1.0 / 9},
        {{-2.0}, {0, 130}, "-( -2 )", 2},
        {{3.0, -2.0}, {0, 1, 129}, "3 - -2", 5},
        {{-2.0, 3.0}, {0, 1, 131}, "-2 * 3", -6},
    };
    int k = 0;
    for (const auto &c : cases) {
        const std::string name = "Fn" + std::to_string(++k);
        kx_OBJ f = build(model, name.c_str(), "Formula", c.items);
        ASSERT_EQ(kx_SetFormulaCode(f, c.code.data(), int(c.code.size()), dims()), 0);
        EXPECT_EQ(print(f, c.code), c.text);
        s_UnitedReal r{};
        ASSERT_EQ(eval(f, &r), 0) << c.text;
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;

        char text[256];
        // The call takes no buffer size, so the array must be large enough for the whole record;
        // these have two short literals at most.
        ASSERT_EQ(kx_GetObjectSyntax(f, -1, text), 0);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(m, nullptr);
        kx_OBJ back = kx_CreateObjectFromSyntax(m, text, nullptr);
        ASSERT_NE(back, nullptr) << text;
        // The new model holds only this formula, which works because its operands are all literals
        // and refer to no other object.
        ASSERT_EQ(eval(back, &r), 0) << text;
        EXPECT_DOUBLE_EQ(r.value, c.value) << text;
        kx_DestroyModel(m);
    }
}

TEST_F(FormulaTest, PrintedLiteralsIgnoreTheProcessLocale) {
    // Copied into a string at once, because the pointer from setlocale may be overwritten by the
    // next call that changes the locale.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char *n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        // The same locale has different names on different systems. The decimal point is checked
        // as well, since only a locale that really uses a comma can test anything.
        if (std::setlocale(LC_ALL, n) && std::localeconv()->decimal_point[0] == ',') {
            comma = true;
            break;
        }
    }
    if (!comma) {
        // A name in the loop may have been accepted without giving a comma, so the old locale has
        // to be put back before skipping too.
        std::setlocale(LC_ALL, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    kx_OBJ f = build(model, "Fc", "Formula", {2.5, 0.125});
    const std::string text = print(f, {0, 1, 132});
    // Restored before the comparison so that the rest of the test, and the tests after it, run in
    // the old locale whatever the result.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(text, "2.5 / 0.125");
}

TEST_F(FormulaTest, PrinterHonoursTheBufferSize) {
    kx_OBJ a = variable(1);
    kx_SetObjectName(a, "alpha");
    kx_OBJ f = build(model, "Fb", "Formula", {a, 2.0});
    const uint8_t code[] = {0, 1, 131};
    ASSERT_EQ(kx_PrintFormulaCode(code, 3, f, nullptr, 0), 10); // "alpha * 2" + 1
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    // One byte too few gives an empty string and the size needed, not a cut text as
    // kx_FormatUnitDimensions gives: part of a formula could be taken for a different, complete
    // one.
    EXPECT_EQ(kx_PrintFormulaCode(code, 3, f, buf, 9), 10);
    EXPECT_EQ(buf[0], '\0');
    for (size_t i = 9; i < sizeof buf; ++i)
        EXPECT_EQ(buf[i], '#');
    // Ten bytes are exactly the nine characters and the terminator, the smallest size that
    // succeeds.
    EXPECT_EQ(kx_PrintFormulaCode(code, 3, f, buf, 10), 0);
    EXPECT_STREQ(buf, "alpha * 2");
}

} // namespace
