// The formula built-in functions: the table and its lookups, and for every
// function its values, unit-dimension rules and error codes.
#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/formula.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

using kxtest::build;

// Used both to form radian operands and to turn closed-form radians into degrees, as in acos(x) *
// 180 / kPi further down.
const double kPi = 3.141592653589793;

// Exponents left out are 0, so dims() is dimensionless, dims(1) a length and dims(2) a length
// squared. The int8_t casts are needed because brace initialisation refuses to narrow an int
// variable.
s_UnitDimensions dims(int L = 0, int M = 0, int T = 0, int I = 0) {
    return s_UnitDimensions{{int8_t(L), int8_t(M), int8_t(T), int8_t(I)}};
}

// Operands: a literal number, a computed value that carries dimensions, an
// object.
s_FormulaOperand lit(double v) { return s_FormulaOperand{nullptr, {v, dims()}, 1}; }
// The last member is 0 here and 1 in lit(), and that alone separates a computed dimensionless
// number from a typed one. The flag matters when operands are mixed: a literal may stand beside a
// value with dimensions, as in ATN2(1, length), while two computed values with different
// dimensions are refused.
s_FormulaOperand val(double v, s_UnitDimensions d) { return s_FormulaOperand{nullptr, {v, d}, 0}; }
// The number part is only a filler. With a null handle the result would equal val(0, none), so a
// failed build would pass as a plain zero; the tests therefore assert their handles before using
// them here.
s_FormulaOperand obj(kx_OBJ o) { return s_FormulaOperand{o, {0, dims()}, 0}; }

// An unknown name gives -1, which run() rejects before it makes a call.
int codeOf(const char *name) {
    const s_FormulaFuncDef *d = kx_FindFormulaFunc(name);
    return d ? d->code : -1;
}

// The order is that of the character codes, not of a dictionary: '2' sorts before 'D', so ATN2 and
// ATN2D come before ATND. The positions matter, because the next test addresses the functions by
// index.
TEST(FormulaFuncTable, ListsTheFunctionsInNameOrder) {
    const char *names[] = {"ABS",      "ANGLE",    "ARCLEN", "AREA", "ATN",   "ATN2", "ATN2D",
                           "ATND",     "CENTROID", "CLEAR",  "COS",  "COSD",  "DIST", "EXP",
                           "FRAMEPOS", "GRAPH",    "IF",     "LOG",  "LOG10", "MAX",  "MIN",
                           "ROUND",    "SIN",      "SIND",   "SQRT", "TAN",   "TAND", "TPOS",
                           "UPOS",     "VOLUME",   "VPOS",   "XPOS", "YPOS",  "ZPOS"};
    // The count is checked first and fatally, since the loop below relies on indices 0 to 33 being
    // valid.
    ASSERT_EQ(kx_NFormulaFuncDefs(), 34);
    for (unsigned i = 0; i < 34; ++i) {
        s_FormulaFuncInfo info{};
        ASSERT_EQ(kx_GetFormulaFuncDef(i, &info), 0);
        EXPECT_STREQ(info.name, names[i]) << i;
    }
    s_FormulaFuncInfo info{};
    // Index 34 is the first one past the end. unsigned(-1) wraps to the largest unsigned value,
    // which a bounds check done in signed arithmetic would let through. Both must return 3.
    EXPECT_EQ(kx_GetFormulaFuncDef(34, &info), 3);
    EXPECT_EQ(kx_GetFormulaFuncDef(unsigned(-1), &info), 3);
}

// A sample of the table, with rows addressed by their place in the name order above, so a function
// added to the table shifts the indices here as well.
TEST(FormulaFuncTable, DescribesArgumentsAndResults) {
    struct Case {
        unsigned index;
        const char *name;
        int nArgs;
        // Only the first nArgs entries are compared; the zeros after them are padding, as in {0}
        // for ABS.
        int kinds[3];
        // The length exponent of the result: 1 for ARCLEN, 2 for AREA, 3 for VOLUME. It is 0 for
        // ABS, SQRT and IF too, although their results can carry dimensions; those come from the
        // operands, and the nonzero rule marks these functions.
        int resultL;
        int rule;
    } cases[] = {
        {0, "ABS", 1, {0}, 0, 2},
        {2, "ARCLEN", 3, {6, 0, 0}, 1, 0},
        {3, "AREA", 2, {8, 0}, 2, 0},
        {8, "CENTROID", 3, {1, 0, 0}, 1, 0},
        {14, "FRAMEPOS", 3, {2, 10, 0}, 1, 0},
        {15, "GRAPH", 2, {7, 0}, 0, 0},
        {16, "IF", 3, {0, 0, 0}, 0, 4},
        {24, "SQRT", 1, {0}, 0, 3},
        {27, "TPOS", 1, {3}, 0, 0},
        {28, "UPOS", 1, {4}, 0, 0},
        {29, "VOLUME", 2, {9, 0}, 3, 0},
        {5, "ATN2", 2, {0, 0}, 0, 1},
        {33, "ZPOS", 1, {2}, 1, 0},
        {9, "CLEAR", 2, {2, 1}, 1, 0},
    };
    for (const Case &c : cases) {
        s_FormulaFuncInfo info{};
        ASSERT_EQ(kx_GetFormulaFuncDef(c.index, &info), 0);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.nArgs, c.nArgs) << c.name;
        // The loop stops at nArgs, so nothing is asked of the descriptor entries after the last
        // argument.
        for (int k = 0; k < c.nArgs; ++k) {
            EXPECT_EQ(info.args[k].kindIndex, c.kinds[k]) << c.name << k;
            EXPECT_TRUE(kx_IsDimensionless(info.args[k].dims));
        }
        EXPECT_EQ(info.resultKindIndex, 0) << c.name;
        EXPECT_TRUE(kx_IsLengthPower(info.resultDims, c.resultL)) << c.name;
        EXPECT_EQ(info.rule, c.rule) << c.name;
    }
}

// Lookup by name needs the exact, complete, upper-case name: "sin", the longer "SINE" and the
// empty string find nothing.
TEST(FormulaFuncTable, LookupsByNameAndCode) {
    const s_FormulaFuncDef *sin = kx_FindFormulaFunc("SIN");
    ASSERT_NE(sin, nullptr);
    EXPECT_EQ(sin->code, 135);
    EXPECT_EQ(sin->nArgs, 1);
    EXPECT_EQ(sin->resultKind, 4u);
    EXPECT_EQ(kx_FindFormulaFunc("sin"), nullptr);
    EXPECT_EQ(kx_FindFormulaFunc("SINE"), nullptr);
    EXPECT_EQ(kx_FindFormulaFunc(""), nullptr);
    EXPECT_EQ(codeOf("FRAMEPOS"), 168);
    EXPECT_EQ(codeOf("ATN2D"), 156);
    // Codes 135 to 168 are 34 consecutive numbers, one for each table entry. Comparing the
    // pointers, not just the names, shows that both lookups return the same entry and that no two
    // codes share a name.
    for (int code = 135; code <= 168; ++code) {
        const s_FormulaFuncDef *d = kx_FormulaFuncByCode(code);
        ASSERT_NE(d, nullptr) << code;
        EXPECT_EQ(d->code, code);
        EXPECT_EQ(kx_FindFormulaFunc(d->name), d);
    }
    // The numbers directly on either side of the range must give null and not a neighbouring
    // entry.
    EXPECT_EQ(kx_FormulaFuncByCode(134), nullptr);
    EXPECT_EQ(kx_FormulaFuncByCode(169), nullptr);
}

// ---------------------------------------------------------------------------
// Calls.

struct Call {
    const char *fn;
    std::vector<s_FormulaOperand> args;
    // 0 means that the call succeeds. For any other code run() compares nothing but the code, so
    // the value and dimensions in such rows are fillers.
    int error;
    double value;
    s_UnitDimensions dims;
};

// Supplies one object of each class the functions have to tell apart, and run(), which works
// through a table of calls. Most of the objects are built without any items, so they serve to test
// class checks and evaluation failures, while point has real coordinates.
class BuiltinTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        // Has to come first: the model that the builds below use is set up by the base fixture.
        kxtest::KernelTest::SetUp();
        point = kxtest::point(model, "P", 1, 2, 3);
        // Point-class objects without their hosts: they can never be evaluated.
        bead = build(model, "Bd", "AbsBead");
        magnet = build(model, "Mg", "AbsMagnet");
        ring = build(model, "Rg", "AbsRing");
        curve = build(model, "Cv", "Line");
        surface = build(model, "Sf", "BSurf");
        solid = build(model, "So", "RuledSolid");
        graph = build(model, "Gr", "BGraph");
        frame = build(model, "Fr", "Frame3");
        list = build(model, "Ls", "ObjectList");
        // A null handle would turn into a numeric operand in obj() and make the rows misleading,
        // so setup stops here if a build fails.
        for (kx_OBJ o : {point, bead, magnet, ring, curve, surface, solid, graph, frame, list})
            ASSERT_NE(o, nullptr);
    }

    // Calls each row's function directly, without a Formula object around it. A wrong result is
    // recorded and the loop goes on, so one run shows all failing rows; only an unknown function
    // name ends it early.
    void run(const std::vector<Call> &calls) {
        for (const Call &c : calls) {
            const int code = codeOf(c.fn);
            ASSERT_GT(code, 0) << c.fn;
            // Starts from a value and dimensions that no row expects, so a function that returns 0
            // without filling in its result is caught.
            s_UnitedReal r{-99, dims(9)};
            const int rc = kx_CallFormulaFunc(code, c.args.data(), int(c.args.size()), &r);
            // The loop variable is a reference into the vector, so the pointer difference is the
            // row number: the fourth row of a table that starts with SIN is reported as "SIN case
            // 3".
            const std::string what = std::string(c.fn) + " case " + std::to_string(&c - calls.data());
            EXPECT_EQ(rc, c.error) << what;
            // When exactly one of the two codes is 0, the check above has already failed, and
            // comparing values would only add noise.
            if (rc == 0 && c.error == 0) {
                // The tolerance is relative for large results and absolute below 1: 1e-13 for an
                // expected 0.5, but 1e287 for an expected 1e300, where a fixed bound would be
                // finer than the spacing of doubles.
                EXPECT_NEAR(r.value, c.value, 1e-13 * std::max(1.0, std::fabs(c.value))) << what;
                EXPECT_TRUE(kx_SameUnitDimensions(r.dims, c.dims)) << what;
            }
        }
    }

    kx_OBJ point{}, bead{}, magnet{}, ring{}, curve{}, surface{}, solid{}, graph{}, frame{}, list{};
};

const s_UnitDimensions L = dims(1), M = dims(0, 1), L2 = dims(2), none = dims();

// Objects and operands with dimensions have separate codes, and the degree variants share those of
// the radian functions: SIN and SIND both give 281 for an object and 299 for a length. ATN2 only
// needs its two operands to agree, because their ratio is a pure number: two lengths pass, a
// length with a mass gives 303, and a literal goes with either.
TEST_F(BuiltinTest, Trigonometry) {
    // An infinite operand separates the functions: TAN refuses it with 316, while ATN has a limit
    // there and returns -pi/2 for minus infinity.
    const double inf = INFINITY;
    // 0.017453292519943295 is pi / 180. The expected degree results go through the same
    // conversion, so that 30 becomes pi / 6 and the sine 0.5 up to rounding. The ATN2 rows also
    // fix the argument order: (1, 0) gives pi / 2, so the first operand is the sine side.
    run({
        {"SIN", {lit(0)}, 0, 0, none},
        {"SIN", {lit(kPi / 6)}, 0, std::sin(kPi / 6), none},
        {"SIN", {val(kPi / 2, none)}, 0, 1, none},
        {"SIN", {val(1, L)}, 299, 0, none},
        {"SIN", {obj(point)}, 281, 0, none},
        {"SIND", {lit(30)}, 0, std::sin(30 * 0.017453292519943295), none},
        {"SIND", {lit(-90)}, 0, -1, none},
        {"SIND", {val(1, L)}, 299, 0, none},
        {"SIND", {obj(point)}, 281, 0, none},
        {"COS", {lit(0)}, 0, 1, none},
        {"COS", {lit(kPi)}, 0, -1, none},
        {"COS", {val(1, M)}, 300, 0, none},
        {"COS", {obj(curve)}, 282, 0, none},
        {"COSD", {lit(60)}, 0, std::cos(60 * 0.017453292519943295), none},
        {"COSD", {val(1, L)}, 300, 0, none},
        {"TAN", {lit(0)}, 314, 0, none},
        {"TAN", {lit(kPi / 4)}, 0, std::tan(kPi / 4), none},
        {"TAN", {lit(inf)}, 316, 0, none},
        {"TAN", {val(1, L)}, 301, 0, none},
        {"TAN", {obj(point)}, 283, 0, none},
        {"TAND", {lit(0)}, 314, 0, none},
        {"TAND", {lit(45)}, 0, std::tan(45 * 0.017453292519943295), none},
        {"TAND", {lit(-45)}, 0, std::tan(-45 * 0.017453292519943295), none},
        {"TAND", {val(1, L)}, 301, 0, none},
        {"TAND", {obj(point)}, 283, 0, none},
        {"ATN", {lit(1)}, 0, kPi / 4, none},
        {"ATN", {lit(-inf)}, 0, -kPi / 2, none},
        {"ATN", {val(1, L)}, 302, 0, none},
        {"ATN", {obj(point)}, 284, 0, none},
        {"ATND", {lit(1)}, 0, 45, none},
        {"ATND", {lit(-1)}, 0, -45, none},
        {"ATND", {val(1, L)}, 302, 0, none},
        {"ATN2", {lit(1), lit(0)}, 0, kPi / 2, none},
        {"ATN2", {lit(0), lit(-1)}, 0, kPi, none},
        {"ATN2", {lit(-1), lit(-1)}, 0, -3 * kPi / 4, none},
        {"ATN2", {lit(0), lit(0)}, 317, 0, none},
        {"ATN2", {val(1, L), val(1, L)}, 0, kPi / 4, none},
        {"ATN2", {val(1, L), val(1, M)}, 303, 0, none},
        {"ATN2", {lit(1), val(1, L)}, 0, kPi / 4, none},
        {"ATN2", {lit(1), obj(point)}, 285, 0, none},
        {"ATN2D", {lit(1), lit(0)}, 0, 90, none},
        {"ATN2D", {lit(1), lit(1)}, 0, 45, none},
        {"ATN2D", {lit(0), lit(0)}, 317, 0, none},
        {"ATN2D", {val(2, L2), val(1, L)}, 303, 0, none},
    });
}

// Both logarithms refuse zero and negative numbers with 318. EXP reports overflow and underflow
// alike with 319: exp(1000) is above the largest double and exp(-1000) below the smallest, while
// exp(-700), about 1e-304, is still representable and must be returned.
TEST_F(BuiltinTest, LogarithmsAndExponential) {
    run({
        {"LOG", {lit(std::exp(1.0))}, 0, 1, none},
        {"LOG", {lit(0.5)}, 0, -std::log(2.0), none},
        {"LOG", {lit(0)}, 318, 0, none},
        {"LOG", {lit(-1)}, 318, 0, none},
        {"LOG", {val(2, L)}, 304, 0, none},
        {"LOG", {obj(point)}, 286, 0, none},
        {"LOG10", {lit(1000)}, 0, 3, none},
        {"LOG10", {lit(1e-300)}, 0, -300, none},
        {"LOG10", {lit(0)}, 318, 0, none},
        {"LOG10", {obj(point)}, 286, 0, none},
        {"EXP", {lit(0)}, 0, 1, none},
        {"EXP", {lit(1)}, 0, std::exp(1.0), none},
        {"EXP", {lit(-700)}, 0, std::exp(-700.0), none},
        {"EXP", {lit(1000)}, 319, 0, none},
        {"EXP", {lit(-1000)}, 319, 0, none},
        {"EXP", {val(1, L)}, 305, 0, none},
        {"EXP", {obj(point)}, 287, 0, none},
    });
}

TEST_F(BuiltinTest, AbsSqrtAndRound) {
    // At this size a double still holds halves and quarters exactly, so big + 0.5 is a true tie.
    // It is also far beyond a 32-bit integer, so rounding by way of an int would fail here.
    const double big = 1099511627776.0; // 2^40
    // SQRT halves the exponents, so (2, 0, -4) becomes (1, 0, -2), and an odd exponent such as
    // that of a plain length gives 306. ROUND sends ties away from zero, 2.5 to 3 and -2.5 to -3,
    // and keeps the dimensions. 1e300 is already a whole number and has to come back unchanged.
    run({
        {"ABS", {lit(-3)}, 0, 3, none},
        {"ABS", {val(-3, L)}, 0, 3, L},
        {"ABS", {obj(point)}, 288, 0, none},
        {"SQRT", {lit(9)}, 0, 3, none},
        {"SQRT", {val(9, L2)}, 0, 3, L},
        {"SQRT", {val(16, dims(2, 0, -4))}, 0, 4, dims(1, 0, -2)},
        {"SQRT", {val(4, L)}, 306, 0, none},
        {"SQRT", {lit(-1)}, 320, 0, none},
        {"SQRT", {obj(point)}, 289, 0, none},
        {"ROUND", {lit(2.5)}, 0, 3, none},
        {"ROUND", {lit(-2.5)}, 0, -3, none},
        {"ROUND", {lit(-2.4)}, 0, -2, none},
        {"ROUND", {lit(2.4999999)}, 0, 2, none},
        {"ROUND", {lit(0.5)}, 0, 1, none},
        {"ROUND", {lit(0)}, 0, 0, none},
        {"ROUND", {val(2.6, L)}, 0, 3, L},
        {"ROUND", {lit(big + 0.5)}, 0, big + 1, none},
        {"ROUND", {lit(-(big + 0.25))}, 0, -big, none},
        {"ROUND", {lit(1e300)}, 0, 1e300, none},
        {"ROUND", {obj(point)}, 290, 0, none},
    });
}

// MIN and MAX take the dimensions of their first operand, whichever one wins: MIN(5 length, 3) is
// 3 as a length, but MIN(3, 5 length) is a bare 3. IF does the same with its second operand, even
// when it returns the third.
TEST_F(BuiltinTest, MinMaxAndIf) {
    // The IF condition holds only above zero: 1e-300 selects the second operand, 0 and -1 the
    // third. Its own dimensions are ignored, so a mass will do. The two values must agree in
    // dimensions even though only one is returned; a length and a mass give 177.
    run({
        {"MIN", {lit(3), lit(5)}, 0, 3, none},
        {"MIN", {lit(5), lit(3)}, 0, 3, none},
        {"MIN", {val(1, L), val(2, M)}, 307, 0, none},
        {"MIN", {lit(3), val(5, L)}, 0, 3, none},
        {"MIN", {val(5, L), lit(3)}, 0, 3, L},
        {"MIN", {obj(point), lit(3)}, 291, 0, none},
        {"MAX", {lit(3), lit(5)}, 0, 5, none},
        {"MAX", {val(2, L), lit(7)}, 0, 7, L},
        {"MAX", {val(1, L), val(2, M)}, 308, 0, none},
        {"MAX", {lit(3), obj(point)}, 292, 0, none},
        {"IF", {lit(1), lit(2), lit(3)}, 0, 2, none},
        {"IF", {lit(0), lit(2), lit(3)}, 0, 3, none},
        {"IF", {lit(-1), lit(2), lit(3)}, 0, 3, none},
        {"IF", {lit(1e-300), lit(2), lit(3)}, 0, 2, none},
        {"IF", {val(1, M), val(2, L), val(3, L)}, 0, 2, L},
        {"IF", {lit(0), val(2, L), lit(3)}, 0, 3, L},
        {"IF", {lit(1), lit(2), val(3, L)}, 0, 2, none},
        {"IF", {lit(1), val(2, L), val(3, M)}, 177, 0, none},
        {"IF", {lit(1), obj(point), lit(3)}, 273, 0, none},
    });
}

// The code tells how far a call got: 293 to 298 and 348 mean an object of a class the function
// does not take, 192 an accepted object that could not be evaluated. TPOS, for example, takes a
// bead or a ring and refuses a magnet, while UPOS takes the magnet and refuses the bead.
TEST_F(BuiltinTest, PositionsDistancesAndAngles) {
    // The object classes are checked first; an object that cannot be
    // evaluated then gives 192.
    run({
        {"TPOS", {obj(point)}, 293, 0, none},
        {"TPOS", {obj(magnet)}, 293, 0, none},
        {"TPOS", {obj(curve)}, 293, 0, none},
        {"TPOS", {obj(bead)}, 192, 0, none},
        {"TPOS", {obj(ring)}, 192, 0, none},
        {"UPOS", {obj(bead)}, 294, 0, none},
        {"UPOS", {obj(surface)}, 294, 0, none},
        {"UPOS", {obj(magnet)}, 192, 0, none},
        {"VPOS", {obj(point)}, 294, 0, none},
        {"VPOS", {obj(ring)}, 192, 0, none},
        {"XPOS", {obj(curve)}, 295, 0, none},
        {"YPOS", {obj(list)}, 295, 0, none},
        {"ZPOS", {obj(bead)}, 192, 0, none},
        {"DIST", {obj(point), obj(curve)}, 296, 0, none},
        {"DIST", {obj(surface), obj(point)}, 296, 0, none},
        {"DIST", {obj(bead), obj(point)}, 192, 0, none},
        {"CLEAR", {obj(curve), obj(point)}, 297, 0, none},
        {"CLEAR", {obj(point), obj(list)}, 297, 0, none},
        {"CLEAR", {obj(point), obj(graph)}, 297, 0, none},
        {"CLEAR", {obj(bead), obj(surface)}, 192, 0, none},
        {"ANGLE", {obj(point), obj(point), obj(curve)}, 298, 0, none},
        {"ANGLE", {obj(frame), obj(point), obj(point)}, 298, 0, none},
        {"ANGLE", {obj(bead), obj(point), obj(point)}, 192, 0, none},
        {"ARCLEN", {obj(point), lit(0), lit(1)}, 348, 0, none},
        {"ARCLEN", {obj(curve), val(0, L), lit(1)}, 308, 0, none},
        {"ARCLEN", {obj(curve), lit(0), obj(point)}, 292, 0, none},
        {"ARCLEN", {obj(curve), lit(0), lit(1)}, 109, 0, none},
        {"GRAPH", {obj(graph), val(1, L)}, 177, 0, none},
        {"GRAPH", {obj(graph), obj(point)}, 273, 0, none},
        {"GRAPH", {obj(graph), lit(0.5)}, 109, 0, none},
    });
}

TEST_F(BuiltinTest, PositionsOfEvaluatedPoints) {
    // P is (1, 2, 3), so Q differs from it by (3, 4, 0) and the distance is exactly 5.
    kx_OBJ q = kxtest::point(model, "Q", 4, 6, 3);
    kx_OBJ o = kxtest::point(model, "O");
    kx_OBJ a = kxtest::point(model, "A", 2, 0, 0);
    kx_OBJ b = kxtest::point(model, "B", 0, 3, 0);
    kx_OBJ c = kxtest::point(model, "C", -1, 1, 0);
    kx_OBJ a2 = kxtest::point(model, "A2", 5, 0, 0);
    // Seen from O2, P lies at (0, 1, 2). The three coordinates differ, so a FRAMEPOS that picked
    // the wrong one would show.
    kx_OBJ o2 = kxtest::point(model, "O2", 1, 1, 1);
    // The vertex of ANGLE is the middle operand and the result is in degrees: from O, A points
    // along x and C along (-1, 1, 0), which gives 135. If either end coincides with the vertex
    // there is no direction, hence 321. The component number of FRAMEPOS is rounded, so 2.4
    // selects the second coordinate, 1.
    run({
        {"XPOS", {obj(point)}, 0, 1, L},
        {"YPOS", {obj(point)}, 0, 2, L},
        {"ZPOS", {obj(point)}, 0, 3, L},
        {"DIST", {obj(point), obj(q)}, 0, 5, L},
        {"DIST", {obj(q), obj(q)}, 0, 0, L},
        {"CLEAR", {obj(point), obj(q)}, 0, 5, L},
        {"CLEAR", {obj(point), obj(kx_PLANEY0OBJECT)}, 0, 2, L},
        {"CLEAR", {obj(q), obj(kx_PLANEZ0OBJECT)}, 0, 3, L},
        {"ANGLE", {obj(a), obj(o), obj(b)}, 0, 90, none},
        {"ANGLE", {obj(a), obj(o), obj(a2)}, 0, 0, none},
        {"ANGLE", {obj(a), obj(o), obj(c)}, 0, 135, none},
        {"ANGLE", {obj(o), obj(o), obj(b)}, 321, 0, none},
        {"ANGLE", {obj(a), obj(o), obj(o)}, 321, 0, none},
        // A point serves as a frame with the world axes at the point.
        {"FRAMEPOS", {obj(point), obj(o2), lit(1)}, 0, 0, L},
        {"FRAMEPOS", {obj(point), obj(o2), lit(2.4)}, 0, 1, L},
        {"FRAMEPOS", {obj(point), obj(o2), lit(3)}, 0, 2, L},
    });
}

// Off the origin and at no right angle: the vertex (1, 1, 1) with the
// directions (2, 1, 0) and (1, 2, 2) meets at 53.395723557294346 degrees
// (numpy: degrees(arctan2(|u x v|, u . v))). A box from (1, 0, 2) to
// (3, 4, 8) has its centroid at (2, 2, 5) and the volume 48.
TEST_F(BuiltinTest, AnglesAtAnyVertexAndCentroidsOfABox) {
    // The directions from O have the dot product 4 and the lengths sqrt(5) and 3, so the cosine is
    // 4 / (3 sqrt(5)), about 0.596. Swapping the two ends must not change the angle.
    kx_OBJ o = kxtest::point(model, "O", 1, 1, 1);
    kx_OBJ a = kxtest::point(model, "A", 3, 2, 1);
    kx_OBJ c = kxtest::point(model, "C", 2, 3, 3);
    kx_OBJ d = kx_DEFAULTOBJECT;
    // The two opposite corners follow four default objects. The sides are 2, 4 and 6, which gives
    // the volume 48. The centroid's x and y are both 2, so only its third component, 5, stands
    // apart from the others.
    kx_OBJ box = build(model, "Box", "BlockSolid",
                       {d, d, d, d, kxtest::point(model, "b0", 1, 0, 2), kxtest::point(model, "b1", 3, 4, 8)},
                       {3, 1, 3, 1, 3, 1, 0});
    ASSERT_NE(box, nullptr);
    kx_OBJ xplane = build(model, "X5", "XPlane", {5.0});
    // The line runs from x = -10 to 10, so the foot of the perpendicular from A, at x = 3, falls
    // well inside it and the distance to the curve equals the distance to the axis, sqrt(2^2 +
    // 1^2).
    kx_OBJ axis = build(model, "Ax", "Line",
                        {kx_DEFAULTOBJECT, kxtest::point(model, "e0", -10, 0, 0), kxtest::point(model, "e1", 10, 0, 0)},
                        {8, 1});
    ASSERT_TRUE(xplane && axis);
    run({
        {"ANGLE", {obj(a), obj(o), obj(c)}, 0, 53.395723557294346, none},
        {"ANGLE", {obj(c), obj(o), obj(a)}, 0, 53.395723557294346, none},
        {"VOLUME", {obj(box), lit(0)}, 0, 48, dims(3)},
        // Clearances from a plane object and from a curve: the point
        // (3, 2, 1) lies 2 on the negative side of the plane x = 5 (the
        // plane's clearance is signed) and sqrt(5) from the x axis.
        {"CLEAR", {obj(a), obj(xplane)}, 0, -2, L},
        {"CLEAR", {obj(a), obj(axis)}, 0, std::sqrt(5.0), L},
        {"CENTROID", {obj(box), lit(0), lit(1)}, 0, 2, L},
        {"CENTROID", {obj(box), lit(0), lit(2)}, 0, 2, L},
        {"CENTROID", {obj(box), lit(0), lit(3)}, 0, 5, L},
    });
}

TEST_F(BuiltinTest, ArcLengthOfALineIsItsLength) {
    // A line from (2, 0, 0) to (0, 3, 0) at 8 x 1 divisions: length sqrt(13),
    // proportional to the parameter, negative from the far end back.
    kx_OBJ a = kxtest::point(model, "A", 2, 0, 0);
    kx_OBJ b = kxtest::point(model, "B", 0, 3, 0);
    // No point on this line has to be approximated, so run()'s tight tolerance can be kept.
    kx_OBJ line = kxtest::build(model, "Ln", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    ASSERT_NE(line, nullptr);
    const double len = std::sqrt(13.0);
    // The interval 0.25 to 0.75 covers half the parameter range and so half the length. Equal
    // limits give exactly zero, and reversed limits change the sign instead of being refused.
    run({
        {"ARCLEN", {obj(line), lit(0), lit(1)}, 0, len, L},
        {"ARCLEN", {obj(line), lit(0.25), lit(0.75)}, 0, len / 2, L},
        {"ARCLEN", {obj(line), lit(0.3), lit(0.3)}, 0, 0, L},
        {"ARCLEN", {obj(line), lit(1), lit(0)}, 0, -len, L},
    });
}

// On a circular arc the length along the curve differs from the chord: an arc
// of radius 5 from (1, 2, 3) to (0, 5, 2), chord sqrt(11), has the length
// 10 asin(sqrt(11) / 10).
TEST_F(BuiltinTest, ArcLengthOfACircularArcFollowsTheCurve) {
    kx_OBJ a = kxtest::point(model, "A", 1, 2, 3);
    kx_OBJ b = kxtest::point(model, "B", 4, -1, 0.5);
    kx_OBJ c = kxtest::point(model, "C", 0, 5, 2);
    kx_OBJ arc = kxtest::build(model, "Ra", "RadiusArc", {kx_DEFAULTOBJECT, 5.0, a, b, c}, {10, 1, 1});
    ASSERT_NE(arc, nullptr);
    // A chord c of a circle of radius r spans the angle 2 asin(c / (2r)), and the arc length is r
    // times that. The chord here is about 3.317, so a function that measured the chord would miss
    // by 0.064, far more than the tolerance below.
    const double len = 10.0 * std::asin(std::sqrt(11.0) / 10.0); // 3.38065...
    for (const auto &[t0, t1, want] : {std::tuple{0.0, 1.0, len}, std::tuple{1.0, 0.0, -len}}) {
        // Called directly and not through run(), because the arc is compared to 1e-6 where run()
        // would demand about 1e-13.
        s_FormulaOperand args[3] = {obj(arc), lit(t0), lit(t1)};
        s_UnitedReal r{};
        ASSERT_EQ(kx_CallFormulaFunc(codeOf("ARCLEN"), args, 3, &r), 0);
        EXPECT_NEAR(r.value, want, 1e-6);
        EXPECT_TRUE(kx_SameUnitDimensions(r.dims, L));
    }
}

TEST_F(BuiltinTest, MeasuresAndFramePositions) {
    // The selecting operands are rounded before their range is checked. The symmetry operand must
    // come out as 0 or 1: 0.4 and 1.49 pass and the call goes on to the evaluation (192), while
    // 1.6 and -0.6 become 2 and -1 and give 383. Component numbers must round to 1, 2 or 3, so 3.6
    // becomes 4 and is refused, with 382 by CENTROID and 384 by FRAMEPOS.
    run({
        {"AREA", {obj(surface), lit(1.6)}, 383, 0, none},
        {"AREA", {obj(surface), lit(-0.6)}, 383, 0, none},
        {"AREA", {obj(surface), lit(0.4)}, 192, 0, none},
        {"AREA", {obj(surface), lit(1.49)}, 192, 0, none},
        {"AREA", {obj(surface), val(1, L)}, 308, 0, none},
        {"AREA", {obj(surface), obj(point)}, 292, 0, none},
        {"VOLUME", {obj(solid), lit(2)}, 383, 0, none},
        {"VOLUME", {obj(solid), lit(0)}, 192, 0, none},
        {"VOLUME", {obj(solid), val(0, L)}, 308, 0, none},
        {"CENTROID", {obj(solid), lit(2), lit(1)}, 383, 0, none},
        {"CENTROID", {obj(solid), lit(1), lit(0)}, 382, 0, none},
        {"CENTROID", {obj(solid), lit(1), lit(3.6)}, 382, 0, none},
        {"CENTROID", {obj(solid), val(1, L), lit(1)}, 177, 0, none},
        {"CENTROID", {obj(solid), lit(0), obj(point)}, 273, 0, none},
        {"CENTROID", {obj(solid), lit(0), lit(2)}, 192, 0, none},
        {"FRAMEPOS", {obj(point), obj(frame), lit(0)}, 384, 0, none},
        {"FRAMEPOS", {obj(point), obj(frame), lit(3.6)}, 384, 0, none},
        {"FRAMEPOS", {obj(point), obj(frame), val(1, L)}, 177, 0, none},
        {"FRAMEPOS", {obj(bead), obj(frame), lit(1)}, 192, 0, none},
    });
}

// The solid cannot be evaluated, as the 192 rows show. A result of 0 therefore proves that the
// symmetry answers the question before the solid is looked at.
TEST_F(BuiltinTest, CentroidOnASymmetryPlaneOrAxisIsZero) {
    ASSERT_EQ(kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0), 0); // mirrored in y
    // With a mirror in y only the second component is known to vanish, and only if the second
    // operand asks for symmetry. 0.6 and 2.4 round to 1 and 2 and so behave like the exact
    // numbers.
    run({
        {"CENTROID", {obj(solid), lit(1), lit(2)}, 0, 0, L},
        {"CENTROID", {obj(solid), lit(0.6), lit(2.4)}, 0, 0, L},
        {"CENTROID", {obj(solid), lit(1), lit(1)}, 192, 0, none},
        {"CENTROID", {obj(solid), lit(0), lit(2)}, 192, 0, none}, // no symmetry asked
    });
    // Replaces the mirror by a rotation. Copies spaced evenly about z cancel in x and y, so both
    // components are 0, while the z component still needs the solid and gives 192.
    ASSERT_EQ(kx_SetModelSymmetry(model, 1, 0, 0, 0, 3, 2), 0); // three copies about z
    run({
        {"CENTROID", {obj(solid), lit(1), lit(1)}, 0, 0, L},
        {"CENTROID", {obj(solid), lit(1), lit(2)}, 0, 0, L},
        {"CENTROID", {obj(solid), lit(1), lit(3)}, 192, 0, none},
    });
}

// One code, 109, covers a surplus operand, a missing one and a function code past the last entry,
// 168. The final call passes the same array with the right count, which shows that the refusals
// were due to the count and not to the operands.
TEST_F(BuiltinTest, CallsWithTheWrongOperandCountAreRefused) {
    s_FormulaOperand a[3] = {lit(1), lit(2), lit(3)};
    s_UnitedReal r{};
    EXPECT_EQ(kx_CallFormulaFunc(codeOf("SIN"), a, 2, &r), 109);
    EXPECT_EQ(kx_CallFormulaFunc(codeOf("IF"), a, 2, &r), 109);
    EXPECT_EQ(kx_CallFormulaFunc(169, a, 1, &r), 109);
    EXPECT_EQ(kx_CallFormulaFunc(codeOf("IF"), a, 3, &r), 0);
    EXPECT_EQ(r.value, 2);
}

// Through Formula objects: dimensions of Variables and the error recorded on
// the formula.
TEST_F(BuiltinTest, FormulaObjectsCallBuiltins) {
    // Sets the dimensions after the build; the bounds of -1e300 and 1e300 leave room for the
    // values used here.
    auto variable = [&](const char *name, double v, s_UnitDimensions d) {
        kx_OBJ o = build(model, name, "Variable", {v, -1e300, 1e300});
        kx_SetRealUnitDimensions(o, d);
        return o;
    };
    kx_OBJ a = variable("a", 9, L2), b = variable("b", 2, L), c = variable("c", 1, M),
           t = variable("t", 0.5, none);
    // The code is in postfix order. A small byte pushes the item with that index and a function
    // byte consumes the operands before it, so {0, SQRT} is SQRT(item 0). The highest function
    // code, 168, still fits in a byte.
    auto formula = [&](const char *name, std::vector<kxtest::Arg> items, std::vector<uint8_t> code,
                       s_UnitDimensions stated) {
        kx_OBJ f = build(model, name, "Formula", items);
        EXPECT_EQ(kx_SetFormulaCode(f, code.data(), int(code.size()), stated), 0);
        return f;
    };
    s_UnitedReal r{};
    kx_OBJ f1 = formula("F1", {a}, {0, uint8_t(codeOf("SQRT"))}, L);
    // The return convention is the opposite of kx_CallFormulaFunc: 1 means success here, and after
    // a 0 the reason is read from the formula object.
    ASSERT_EQ(kx_EvalReal(f1, &r), 1);
    EXPECT_EQ(r.value, 3);
    EXPECT_TRUE(kx_SameUnitDimensions(r.dims, L));

    // IF with a length and a mass as its two values.
    kx_OBJ f2 = formula("F2", {t, b, c}, {0, 1, 2, uint8_t(codeOf("IF"))}, L);
    EXPECT_EQ(kx_EvalReal(f2, &r), 0);
    EXPECT_EQ(kx_GetObjectError(f2), KX_ERR_WRONG_UNITS_FOR_USAGE);

    // SIN(t) * b adopts b's dimensions only through the multiplication.
    kx_OBJ f3 = formula("F3", {t, b}, {0, uint8_t(codeOf("SIN")), 1, 131}, L);
    ASSERT_EQ(kx_EvalReal(f3, &r), 1);
    EXPECT_DOUBLE_EQ(r.value, std::sin(0.5) * 2);

    // A function's error ends the formula with it.
    kx_OBJ f4 = formula("F4", {b}, {0, uint8_t(codeOf("SIN"))}, none);
    EXPECT_EQ(kx_EvalReal(f4, &r), 0);
    EXPECT_EQ(kx_GetObjectError(f4), KX_ERR_SIN_HAS_UNITS);
    // A point where a number is needed passes through the formula as an object, and LOG itself
    // rejects it.
    kx_OBJ f5 = formula("F5", {point}, {0, uint8_t(codeOf("LOG"))}, none);
    EXPECT_EQ(kx_EvalReal(f5, &r), 0);
    EXPECT_EQ(kx_GetObjectError(f5), KX_ERR_LOG_NOT_NUMERIC);
}

// An LSObject stands for the object it picks in the geometric built-ins as
// it does as a support: read from model text, the formulas measure the
// picked point, and follow the pick when its number changes. A pick past
// the list's end or of an object of the wrong class gives the selection's
// own code.
// ANGLE at a vertex whose neighbour lies very near it: the same geometry in
// metres and in millimetres gets the same answer. An end that coincides with
// the vertex, exactly or to rounding, has no direction (321); one 0.5
// micrometre away on an oblique line has, and its angle is the closed form's.
TEST_F(BuiltinTest, AngleAtANearVertexAgreesInMetresAndMillimetres) {
    // d has length 1, since (4 + 1 + 4) / 9 = 1, so a multiple h of it lies exactly h from the
    // vertex. B is away from the origin, so that a small offset has to survive the subtraction of
    // much larger coordinates.
    const double B[3] = {1.25, -2.5, 3.75}, d[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3}, w[3] = {0, 1, 1};
    // The dot product of d and w is -1/3 + 2/3 = 1/3 and w has length sqrt(2), so the cosine is 1
    // / (3 sqrt(2)) and the angle about 76.4 degrees.
    const double closedForm = std::acos(1 / (3 * std::sqrt(2.0))) * 180 / kPi; // between d and w
    struct Case {
        const char *what;
        double h;      // metres from the vertex along d; < 0: the vertex's one-ulp twin
        int error;
    } cases[] = {{"coincident", 0.0, 321}, {"one ulp off", -1.0, 321}, {"half a micrometre", 5e-7, 0},
                 {"a millimetre", 1e-3, 0}};
    // Seventeen significant digits bring a double back unchanged from text. With fewer, the case
    // that differs by one ulp would be read as an exact coincidence.
    auto num = [](double x) {
        char b[40];
        std::snprintf(b, sizeof b, "%.17g", x);
        return std::string(b);
    };
    for (const Case &c : cases)
        for (const double scale : {1.0, 1000.0}) {
            SCOPED_TRACE(std::string(c.what) + (scale == 1 ? " in metres" : " in millimetres"));
            double b[3], a[3], cc[3];
            for (int k = 0; k < 3; ++k) {
                b[k] = B[k] * scale;
                // For h = 0 this adds zero and A equals the vertex exactly. A negative h is only a
                // marker, so the vertex is copied and then nudged below.
                a[k] = c.h >= 0 ? b[k] + c.h * scale * d[k] : b[k];
                cc[k] = b[k] + w[k] * scale;
            }
            // The target 10 * scale lies above b[0] = 1.25 * scale, so this steps to the next
            // larger double, and in x only.
            if (c.h < 0) a[0] = std::nextafter(b[0], 10.0 * scale);
            auto point = [&](const char *name, const double *p) {
                return std::string("AbsPoint ") + name + " 1 1 / " + num(p[0]) + " " + num(p[1]) + " " +
                       num(p[2]) + " ;\n";
            };
            // The unit line changes together with the coordinates, so both texts describe the same
            // physical points.
            const std::string text = std::string("Vesmar 1.34 \nUnits: ") + (scale == 1 ? "m kg" : "mm g") +
                                     "\nBeginModel;\n" + point("B", b) + point("A", a) + point("C", cc) +
                                     "Formula an / { ANGLE( A, B, C ) } ;\nEndModel;\n";
            kx_MODEL m = kxtest::readText(text);
            ASSERT_NE(m, nullptr);
            kx_OBJ f = kx_GetObjectFromName(m, "an");
            double v = -1;
            const int rc = kx_GetRealValue(f, &v) ? 0 : kx_GetObjectError(f);
            EXPECT_EQ(rc, c.error);
            // In metres the offset of 5e-7 is a difference of coordinates near 4, whose spacing is
            // about 4e-16. That alone can turn the direction by around 1e-9 radians, so the bound
            // is 1e-6 degrees and not machine precision.
            if (rc == 0 && c.error == 0) EXPECT_NEAR(v, closedForm, 1e-6);
            kx_DestroyModel(m);
        }
}

// CLEAR to a coordinate plane, written in a formula as the record syntax
// names it ("*Z=0"), reads from model text and back, while "*" stays the
// operator before a number or a name ("*1", "*0").
TEST_F(BuiltinTest, ClearanceFromACoordinatePlaneReadsFromModelText) {
    // The point has the distances 1, 2 and 3 from the planes X=0, Y=0 and Z=0. In the product
    // formula the stars before 1 and 0 must remain multiplications, giving 1 * 1 + 1 * 0 = 1.
    const std::string text = "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                             "AbsPoint p 1 1 / 1 2 -3 ;\n"
                             "Formula cz / { CLEAR( p , *Z=0 ) } L ;\n"
                             "Formula cxy / { CLEAR(p,*X=0)+CLEAR( p ,*Y=0 ) } L ;\n"
                             "Formula prod / { XPOS(p)*1+XPOS(p)*0 } L ;\n"
                             "Formula bad / { *Z=0 } L ;\n"
                             "EndModel;\n";
    kxtest::ReportLog::install();
    kx_MODEL m = kxtest::readText(text);
    ASSERT_NE(m, nullptr);
    // The model is written and read again, and the loop below puts the same questions to both
    // copies, so a plane name that the writer spoiled would show up in the second pass.
    const std::string written = kxtest::writeText(m, 0);
    kx_MODEL back = kxtest::readText(written);
    ASSERT_NE(back, nullptr);
    for (kx_MODEL mm : {m, back}) {
        auto value = [&](const char *name, double *v) {
            kx_OBJ f = kx_GetObjectFromName(mm, name);
            EXPECT_NE(f, nullptr) << name;
            return kx_GetRealValue(f, v) ? 0 : kx_GetObjectError(f);
        };
        double v = 0;
        ASSERT_EQ(value("cz", &v), 0) << written;
        // Only the size is compared, because the clearance from a plane carries a sign and p lies
        // at z = -3.
        EXPECT_DOUBLE_EQ(std::fabs(v), 3);
        ASSERT_EQ(value("cxy", &v), 0) << written;
        EXPECT_DOUBLE_EQ(std::fabs(v), 3);
        ASSERT_EQ(value("prod", &v), 0) << written;
        EXPECT_DOUBLE_EQ(v, 1);
        EXPECT_EQ(value("bad", &v), 56); // a plane is no real
    }
    // The source has a space before the comma and the expected text has none: the writer produces
    // its own spacing and does not repeat the input.
    EXPECT_NE(written.find("CLEAR( p, *Z=0 )"), std::string::npos) << written;
    // Removes the read-report callback before the test ends, so that it does not stay active for
    // later reads.
    kx_SetCallback(KXCB_READ_REPORT, nullptr);
    kx_DestroyModel(back);
    kx_DestroyModel(m);
}

TEST_F(BuiltinTest, PickedObjectsServeTheGeometricFunctions) {
    // The list holds P, Q, R and the variable n. With n = 2, pk picks Q; far asks for entry 7 of
    // 4; var asks for entry 4, which is the variable n and not a point. The line Ln takes pk as an
    // ordinary end point.
    kx_MODEL m = kxtest::readText("Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                                  "AbsPoint P 1 1 / 1 2 3 ;\nAbsPoint Q 1 1 / 4 -1 0.5 ;\n"
                                  "AbsPoint R 1 1 / 0 5 2 ;\nVariable n / 2 ;\nVariable k / 4 ;\n"
                                  "ObjectList OL / { P Q R n } ;\n"
                                  "LSObject pk 1 1 / OL n ;\nLSObject far 1 1 / OL 7 ;\n"
                                  "LSObject var 1 1 / OL k ;\nLine Ln 1 1 10x1 / * P pk ;\n"
                                  "Formula x / { XPOS( pk ) } L ;\n"
                                  "Formula d / { DIST( P, pk ) } L ;\n"
                                  "Formula a / { ANGLE( R, P, pk ) } ;\n"
                                  "Formula c / { CLEAR( P, pk ) } L ;\n"
                                  "Formula xf / { XPOS( far ) } L ;\n"
                                  "Formula xv / { XPOS( var ) } L ;\n"
                                  "EndModel;\n");
    ASSERT_NE(m, nullptr);
    auto value = [&](const char *name, double *v) {
        kx_OBJ f = kx_GetObjectFromName(m, name);
        EXPECT_NE(f, nullptr) << name;
        return kx_GetRealValue(f, v) ? 0 : kx_GetObjectError(f);
    };
    // P (1, 2, 3), Q (4, -1, 0.5), R (0, 5, 2): |PQ| = sqrt(24.25); the
    // angle at P between R and Q from their dot product.
    const double pq = std::sqrt(24.25);
    // From P, R lies at (-1, 3, -1) and Q at (3, -3, -2.5). Their dot product is -9.5, so the
    // angle is obtuse, about 125.6 degrees.
    const double cosRPQ = (-1 * 3 + 3 * -3 + -1 * -2.5) / (std::sqrt(11.0) * pq);
    double v = 0;
    ASSERT_EQ(value("x", &v), 0);
    EXPECT_DOUBLE_EQ(v, 4);
    ASSERT_EQ(value("d", &v), 0);
    EXPECT_NEAR(v, pq, 1e-12);
    ASSERT_EQ(value("a", &v), 0);
    EXPECT_NEAR(v, std::acos(cosRPQ) * 180 / kPi, 1e-9);
    ASSERT_EQ(value("c", &v), 0);
    EXPECT_NEAR(v, pq, 1e-12);
    // The failure of the pick reaches the formula with its own code, 151 past the end of the list
    // and 163 for the wrong class, and not as XPOS's class error 295.
    EXPECT_EQ(value("xf", &v), 151);
    EXPECT_EQ(value("xv", &v), 163);

    // Picking R instead.
    kx_OBJ n = kx_GetObjectFromName(m, "n");
    // Changing the number and invalidating belong together: the formulas have already been
    // evaluated with Q, and the invalidation of n must reach them through pk before they are read
    // again.
    ASSERT_EQ(kx_SetObjectRealConstant(n, 0, 3), 0);
    kx_InvalidateObjectAndDependencies(n);
    // R is (0, 5, 2), so its x is 0 and its distance from P is sqrt(1 + 9 + 1). Both differ from
    // the values for Q, so a stale result could not pass.
    ASSERT_EQ(value("x", &v), 0);
    EXPECT_DOUBLE_EQ(v, 0);
    ASSERT_EQ(value("d", &v), 0);
    EXPECT_NEAR(v, std::sqrt(11.0), 1e-12);
    kx_DestroyModel(m);
}

} // namespace
