// Records for rows of coordinates, and the objects made from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxkernel/shaping.h"
#include "support/kernel_fixture.h"
#include "support/kxarrays.h"

namespace {

using CurvesFromPoints = kxtest::KernelTest;

// Turns rows of coordinates into text records with kx_MakeCurveFromPointArray, then turns records
// into model objects with kx_AddObjectsToModel. The first test compares the records as text, case
// by case; the second passes them on to the model and examines the curve that results. Both keep
// the record list in a Records object, which the maker fills and whose destructor empties it, even
// when an ASSERT leaves the test early.
struct Records {
    SDAS s{0, nullptr};
    ~Records() { kx_RedimSDAS(&s, 0); }
    std::vector<std::string> v() const {
        std::vector<std::string> out;
        for (int i = 0; i < s.count; ++i)
            out.emplace_back(kx_GetAtSDASPtr(&s, i));
        return out;
    }
};

TEST_F(CurvesFromPoints, RecordsOfPointsAndCurve) {
    kx_SetModelPlaces(model, 3);
    kxt::Arr pts;
    kxt::fill(pts, {{0, 0, 0}, {1, 0.5, 0}, {2, 0, -1.25}});
    struct Case {
        const char *what;
        int type;
        const char *name;
        // When not empty, this name stands for the point of the first row and no record is written
        // for it. With reverse set that row comes last, so the curve lists { P1 P2 Q }.
        const char *first;
        // With 1 the rows are numbered from the last one: (2, 0, -1.25) becomes P1 and (0, 0, 0)
        // becomes P3.
        int reverse;
        std::vector<std::string> records;
    };
    // Point records carry the 14 and the curve record the 11 passed in the call below; the 2 after
    // the star is the argument that follows the type.
    const std::vector<Case> cases = {
        {"curve P",
         KX_TYPE_BCURVE,
         "P",
         "",
         0,
         {"AbsPoint P1 14 1 L:0 / 0.000 0.000 0.000 ;", "AbsPoint P2 14 1 L:0 / 1.000 0.500 0.000 ;",
          "AbsPoint P3 14 1 L:0 / 2.000 0.000 -1.250 ;", "BCurve P 11 1 8x4 L:0 / * 2 { P1 P2 P3 } ;"}},
        {"reversed",
         KX_TYPE_CCURVE,
         "P",
         "",
         1,
         {"AbsPoint P1 14 1 L:0 / 2.000 0.000 -1.250 ;", "AbsPoint P2 14 1 L:0 / 1.000 0.500 0.000 ;",
          "AbsPoint P3 14 1 L:0 / 0.000 0.000 0.000 ;", "CCurve P 11 1 8x4 L:0 / * 2 { P1 P2 P3 } ;"}},
        {"first point named, reversed",
         KX_TYPE_BCURVE,
         "P",
         "Q",
         1,
         {"AbsPoint P1 14 1 L:0 / 2.000 0.000 -1.250 ;", "AbsPoint P2 14 1 L:0 / 1.000 0.500 0.000 ;",
          "BCurve P 11 1 8x4 L:0 / * 2 { P1 P2 Q } ;"}},
        {"points only",
         KX_TYPE_ABSPOINT,
         "P",
         "",
         0,
         {"AbsPoint P1 14 1 L:0 / 0.000 0.000 0.000 ;", "AbsPoint P2 14 1 L:0 / 1.000 0.500 0.000 ;",
          "AbsPoint P3 14 1 L:0 / 2.000 0.000 -1.250 ;"}},
        {"long name: points from its first ten characters",
         KX_TYPE_BCURVE,
         "LONGNAME_ABC",
         "",
         0,
         {"AbsPoint LONGNAME_A1 14 1 L:0 / 0.000 0.000 0.000 ;",
          "AbsPoint LONGNAME_A2 14 1 L:0 / 1.000 0.500 0.000 ;",
          "AbsPoint LONGNAME_A3 14 1 L:0 / 2.000 0.000 -1.250 ;",
          "BCurve LONGNAME_ABC 11 1 8x4 L:0 / * 2 { LONGNAME_A1 LONGNAME_A2 LONGNAME_A3 } ;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, so no case can see the records of the one before.
        Records r;
        char used[17] = {0};
        ASSERT_EQ(kx_MakeCurveFromPointArray(model, pts.p(), c.type, 2, c.name, "", nullptr, c.first, "",
                                             c.reverse, 14, 11, 1, "8x4", 0, &r.s, used),
                  0);
        EXPECT_EQ(r.v(), c.records);
        EXPECT_STREQ(used, c.name);
    }
    Records r;
    // A Line is not a type this call can make from points, so it answers 1 instead of 0.
    EXPECT_EQ(kx_MakeCurveFromPointArray(model, pts.p(), KX_TYPE_LINE, 2, "P", "", nullptr, "", "", 0, 14, 11,
                                         1, "8x4", 0, &r.s, nullptr),
              1);
}

TEST_F(CurvesFromPoints, ObjectsMadeFromTheRecordsAndTakenNamesReplaced) {
    kxt::Arr pts;
    kxt::fill(pts, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    kxtest::point(model, "P2", 9, 9, 9); // takes a name of the set
    Records r;
    char used[17] = {0};
    ASSERT_EQ(kx_MakeCurveFromPointArray(model, pts.p(), KX_TYPE_BCURVE, 3, "P", "", nullptr, "", "", 0, 14,
                                         11, 1, "8x4", 0, &r.s, used),
              0);
    // P itself is free, yet the clash at P2 is enough to change the curve's name. A caller must
    // therefore read the name back from used.
    EXPECT_STRNE(used, "P");
    SDAH made{0, nullptr};
    EXPECT_EQ(kx_AddObjectsToModel(model, &r.s, &made), 0);
    // Four points and one curve, in the order of the records, so the curve is the last entry,
    // index 4.
    ASSERT_EQ(made.count, 5);
    kx_OBJ curve = made.data[4];
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(kx_GetObjectName(curve), used);
    EXPECT_EQ(kx_GetObjectType(curve), KX_TYPE_BCURVE);
    double p0[3], p1[3];
    // The curve starts at the first row and ends at the last, so x is 0 at parameter 0 and 3 at
    // parameter 1.
    ASSERT_TRUE(kx_CurvePt(curve, 0.0, p0));
    ASSERT_TRUE(kx_CurvePt(curve, 1.0, p1));
    EXPECT_NEAR(p0[0], 0.0, 1e-12);
    EXPECT_NEAR(p1[0], 3.0, 1e-12);
    kx_RedimSDAH(&made, 0);

    // A record naming an object that does not exist leaves it unresolved.
    Records bad;
    kx_AppendToSDAS(&bad.s, "BCurve Z 11 1 8x4 L:0 / * 1 { NOPE1 NOPE2 } ;");
    // Only the bit of value 2 is tested, so other bits may be set in the result.
    EXPECT_EQ(kx_AddObjectsToModel(model, &bad.s, nullptr) & 2, 2);
    // No model or no records: nothing is made and nothing fails.
    const int count = kx_NObjects(model);
    EXPECT_EQ(kx_AddObjectsToModel(nullptr, &r.s, nullptr), 0);
    EXPECT_EQ(kx_AddObjectsToModel(model, nullptr, nullptr), 0);
    EXPECT_EQ(kx_NObjects(model), count);
}

} // namespace
