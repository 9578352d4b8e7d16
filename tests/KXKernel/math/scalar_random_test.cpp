// Scalar helpers and the random generator.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <cmath>
#include <vector>

#include "kxkernel/solvers.h"
#include "support/refnum.h"

namespace {

const double kPi = 3.141592653589793;

TEST(Scalars, ParityAnglesAndSectors) {
    EXPECT_NE(kx_IsEven(-2), 0);
    EXPECT_EQ(kx_IsEven(3), 0);
    EXPECT_EQ(kx_IsOdd(-3), -1);
    EXPECT_EQ(kx_IsOdd(4), 0);
    EXPECT_NE(kx_IsEven(INT_MAX - 1), 0);
    EXPECT_EQ(kx_IsEven(INT_MAX), 0);
    EXPECT_DOUBLE_EQ(kx_AngleRange(-kPi), kPi);
    EXPECT_NEAR(kx_AngleRange(3 * kPi / 2), -kPi / 2, 1e-15);
    EXPECT_NEAR(kx_AngleRange0to2pi(-0.5), 2 * kPi - 0.5, 1e-15);
    EXPECT_EQ(kx_IsAngleInSector(0, 1, kPi / 2, 0, kPi / 2), 0);
    EXPECT_EQ(kx_IsAngleInSector(0, 1, kPi / 2, 1, kPi / 2), 1);
    EXPECT_EQ(kx_IsAngleInSector(0, 0, kPi / 2, 1, 0), 0);
    EXPECT_EQ(kx_IsAngleInSector(0, 0, 2, 1, 0.5), 1); // just past an excluded start
    EXPECT_EQ(kx_IsAngleInSector(3 * kPi / 2, 1, kPi / 2, 1, 0.1), 1); // across zero
    EXPECT_EQ(kx_IsAngleInSector(1, 1, 1, 1, 1), 1);                   // zero width
    EXPECT_EQ(kx_IsAngleInSector(1, 1, 1, 0, 1), 0);
}

TEST(Scalars, RemaindersClampsComparisonsAndRounding) {
    // The quotient goes with the remainder: a = q b + r.
    struct Case { int a, b, r, q; } cases[] = {
        {-7, 3, 2, -3}, {7, -3, 1, -2}, {5, 0, 5, 0},  {7, 3, 1, 2},    {-6, 3, 0, -2},
        {0, 4, 0, 0},   {-7, -3, 2, 3}, {-1, INT_MIN, INT_MAX, 1},      {5, INT_MIN, 5, 0},
        {INT_MIN, 7, 5, -306783379}};
    for (auto c : cases) {
        int q = 99;
        EXPECT_EQ(kx_Modulo(c.a, c.b, nullptr), c.r) << c.a << " " << c.b;
        EXPECT_EQ(kx_Modulo(c.a, c.b, &q), c.r) << c.a << " " << c.b;
        EXPECT_EQ(q, c.q) << c.a << " " << c.b;
    }
    int q = 99;
    EXPECT_EQ(kx_Modulo(7, 3, &q), 1);
    EXPECT_EQ(q, 2);
    EXPECT_EQ(kx_Modulo(5, 0, &q), 5);
    EXPECT_EQ(q, 0);
    EXPECT_DOUBLE_EQ(kx_RealModulo(7.5, 2, &q), 1.5);
    EXPECT_EQ(q, 3);
    EXPECT_DOUBLE_EQ(kx_RealModulo(-0.5, 2, &q), 1.5);
    EXPECT_EQ(q, -1);
    EXPECT_DOUBLE_EQ(kx_RealModulo(7, -3, &q), 1.0); // remainder in [0, |b|)
    EXPECT_DOUBLE_EQ(kx_RealModulo(3, 0, &q), 3.0);

    const double range[2] = {-1, 2};
    EXPECT_EQ(kx_ClampToRange(-5, range), -1);
    EXPECT_EQ(kx_ClampToRange(5, range), 2);
    EXPECT_EQ(kx_ClampToRange(0.5, range), 0.5);
    EXPECT_EQ(kx_FuzzyCompare(1, 1.05, 0.1), 0);
    EXPECT_EQ(kx_FuzzyCompare(1, 1.1, 0.1), -1);
    EXPECT_EQ(kx_FuzzyCompare(2, 1, 0.1), 1);
    EXPECT_EQ(kx_Sign(-0.0), 0);
    EXPECT_EQ(kx_Sign(-3), -1);
    EXPECT_DOUBLE_EQ(kx_Round(2.375, 2), 2.38);
    EXPECT_DOUBLE_EQ(kx_Round(-2.5, 0), -2.0);
    // Beyond the 32-bit range the rounding is done in doubles.
    EXPECT_DOUBLE_EQ(kx_Round(1e12 + 0.4, 0), 1e12);
    EXPECT_DOUBLE_EQ(kx_Round(-3e10 - 0.6, 0), -3e10 - 1);
    EXPECT_DOUBLE_EQ(kx_Round(123456.789, 3), 123456.789);
    EXPECT_DOUBLE_EQ(kx_Round(5e9, -3), 5e9);
    EXPECT_TRUE(std::isnan(kx_Round(NAN, 2)));
    // More places than a double holds leave the value; a unit beyond every
    // double rounds it to 0.
    EXPECT_EQ(kx_Round(0.1, 400), 0.1);
    EXPECT_EQ(kx_Round(1e300, 20), 1e300);
    EXPECT_EQ(kx_Round(-7.25, -400), 0.0);
}

TEST(Scalars, HyperbolicBitsAndLogs) {
    for (double x : {-2.0, -0.3, 0.7, 3.0}) {
        EXPECT_NEAR(kx_Sinh(x), std::sinh(x), 1e-13);
        EXPECT_NEAR(kx_Cosh(x), std::cosh(x), 1e-13);
        EXPECT_NEAR(kx_Tanh(x), std::tanh(x), 1e-14);
        EXPECT_NEAR(kx_Coth(x), 1 / std::tanh(x), 1e-13);
        EXPECT_NEAR(kx_Sech(x), 1 / std::cosh(x), 1e-14);
        EXPECT_NEAR(kx_Csch(x), 1 / std::sinh(x), 1e-13);
    }
    EXPECT_EQ(kx_BitCount(0), 0);
    EXPECT_EQ(kx_BitCount(0xFFFFFFFFu), 32);
    EXPECT_EQ(kx_BitCount(0x80000001u), 2);
    EXPECT_DOUBLE_EQ(kx_Log2(8.0), 3.0);
    double a = 1, b = 2;
    kx_SwapReal(&a, &b);
    EXPECT_EQ(a, 2);
    int i = 1, j = 2;
    kx_SwapInt(&i, &j);
    EXPECT_EQ(i, 2);
}

// The generator written out independently in Python doubles and 32-bit
// integers.
const char *kRandomScript = R"(
import math
def w(v):
    return ((v + 2**31) % 2**32) - 2**31
def gen(seed, count):
    ma=[0]*56
    s=abs(seed)
    d=161803398-s
    mj=int(math.fmod(d,1000000000))
    ma[55]=mj; mk=1
    for i in range(1,55):
        ii=(21*i)%55; ma[ii]=mk; mk=mj-mk
        if mk<0: mk+=1000000000
        mj=ma[ii]
    for k in range(4):
        for i in range(1,56):
            ma[i]=w(ma[i]-ma[1+(i+30)%55])
            if ma[i]<0: ma[i]+=1000000000
    inext=0; inextp=31; out=[]
    for c in range(count):
        inext=1 if inext==55 else inext+1
        inextp=1 if inextp==55 else inextp+1
        x=w(ma[inext]-ma[inextp])*1e-9
        ma[inext]=int((x-math.floor(x))*1e9)
        out.append(ma[inext]*1e-9)
    return out
for seed in (-1, -12345, -987654321):
    print(' '.join(repr(v) for v in gen(seed, 200)))
)";

TEST(Random, SequenceMatchesAnIndependentTranscription) {
    KX_REQUIRE_PYTHON("math");
    auto ref = refnum::runNumbers(kRandomScript);
    ASSERT_EQ(ref.size(), 600u);
    size_t at = 0;
    for (int seed : {-1, -12345, -987654321}) {
        int s = seed;
        for (int k = 0; k < 200; ++k) {
            const double r = kx_Random3(&s);
            EXPECT_EQ(s, 1);
            EXPECT_GE(r, 0.0);
            EXPECT_LT(r, 1.0);
            EXPECT_EQ(r, ref[at++]) << seed << " call " << k;
        }
    }
}

TEST(Random, RestartContinuationAndPermutations) {
    int s = -1;
    const double first = kx_Random3(&s);
    EXPECT_EQ(s, 1);
    const double second = kx_Random3(&s);
    int zero = 0;
    kx_Random3(&zero); // continues the sequence
    s = -1;
    EXPECT_EQ(kx_Random3(&s), first);
    EXPECT_EQ(kx_Random3(&s), second);
    int extreme = INT_MIN;
    const double r = kx_Random3(&extreme);
    EXPECT_EQ(extreme, 1);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);

    EXPECT_EQ(kx_RandomInt(1, 6, 0.0), 1);
    EXPECT_EQ(kx_RandomInt(1, 6, 0.9999), 6);

    SDAI a{0, nullptr}, b{0, nullptr};
    kx_RandomPermutation(42, 3, 12, &a);
    kx_RandomPermutation(42, 3, 12, &b);
    ASSERT_EQ(a.count, 10);
    EXPECT_EQ(std::vector<int>(a.data, a.data + 10), std::vector<int>(b.data, b.data + 10));
    std::vector<int> sorted(a.data, a.data + 10);
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 10; ++k) EXPECT_EQ(sorted[k], 3 + k);
    // The arrangement itself, from an independent writing of the
    // subtractive generator and the probing placement in Python.
    const std::string script = R"(
MB = 1000000000
ma = [0] * 56
def start(seed):
    global inext, inextp
    mj = 161803398 - abs(seed)
    mj = mj - int(mj / MB) * MB
    ma[55] = mj
    mk = 1
    for i in range(1, 55):
        ii = (21 * i) % 55
        ma[ii] = mk
        mk = mj - mk
        if mk < 0: mk += MB
        mj = ma[ii]
    for k in range(4):
        for i in range(1, 56):
            ma[i] -= ma[1 + (i + 30) % 55]
            if ma[i] < 0: ma[i] += MB
    inext, inextp = 0, 31
def nxt():
    global inext, inextp
    inext = 1 if inext == 55 else inext + 1
    inextp = 1 if inextp == 55 else inextp + 1
    x = (ma[inext] - ma[inextp]) * 1e-9
    import math
    ma[inext] = int((x - math.floor(x)) * 1e9)
    return ma[inext] * 1e-9
start(42)
nxt()
lo, hi = 3, 12
n = hi - lo + 1
A = [lo - 1] * n
for i in range(lo, hi + 1):
    c = int(n * nxt() + 1)
    j = 0
    while A[(c + j) % n] != lo - 1: j += 1
    A[(c + j) % n] = i
print(*A)
)";
    const std::vector<double> want = refnum::runNumbers(script);
    ASSERT_EQ(want.size(), 10u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(a.data[k], int(want[size_t(k)])) << k;
    kx_RandomPermutation(7, 5, 5, &a);
    ASSERT_EQ(a.count, 1);
    EXPECT_EQ(a.data[0], 5);
    kx_RedimSDAI(&a, 0);
    kx_RedimSDAI(&b, 0);
}

} // namespace

namespace {

// An angle a hair below a whole turn (or a hair above -pi) rounds to the
// excluded end of the range; it must come back inside the range, keeping
// the order of angles so that sector tests do not change.
TEST(Scalars, AngleRangesStayInsideAtTheirSeams) {
    const double turn = 2 * kPi;
    for (double a : {-1e-17, -1e-300, -4e-16, -turn - 1e-17}) {
        const double r = kx_AngleRange0to2pi(a);
        EXPECT_GE(r, 0.0) << a;
        EXPECT_LT(r, turn) << a;
        // The equal angle: the remainder of a by a whole turn, near its top.
        EXPECT_NEAR(r, turn + std::fmod(a, turn) - (std::fmod(a, turn) >= 0 ? turn : 0), 1e-14) << a;
    }
    EXPECT_EQ(kx_AngleRange0to2pi(0.0), 0.0);
    EXPECT_EQ(kx_AngleRange0to2pi(turn), 0.0);
    const double aboveMinusPi = std::nextafter(-kPi, 0.0);
    const double r = kx_AngleRange(aboveMinusPi);
    EXPECT_GT(r, -kPi);
    EXPECT_LE(r, kPi);
    EXPECT_EQ(r, aboveMinusPi); // already in range: itself, not wrapped to +pi
    EXPECT_EQ(kx_AngleRange(-kPi), kPi);
    // A sector test whose offset sits on the seam still answers as before.
    EXPECT_EQ(kx_IsAngleInSector(0, 1, kPi / 2, 1, -1e-17), 0);
    EXPECT_EQ(kx_IsAngleInSector(1.0000000000000002, 1, 1.0, 1, 3.0), 1);
}

// Scaled numbers below zero are truncated toward zero, not floored.
TEST(Random, RandomIntTruncatesTowardZero) {
    EXPECT_EQ(kx_RandomInt(-5, -1, 0.1), -4); // 5 * 0.1 - 5 = -4.5
    EXPECT_EQ(kx_RandomInt(-5, -1, 0.0), -5);
    EXPECT_EQ(kx_RandomInt(-3, 3, 0.3), -0);  // 7 * 0.3 - 3 = -0.9
    EXPECT_EQ(kx_RandomInt(-3, 3, 0.99), 3);
}

} // namespace
