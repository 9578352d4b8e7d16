// The tables that evaluations keep are counted against one budget: an
// evaluation whose table would pass it leaves its object in error with the
// memory code and allocates nothing; the bytes come back when the object
// goes, and the same object then evaluates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/table_budget.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "support/sweep_models.h"

namespace {

// The bytes of a curve table of n divisions: rows -1..n+1, point and
// tangent, three coordinates.
size_t curveTableBytes(int n) { return size_t(n + 3) * 2 * 3 * sizeof(double); }

class TableBudget : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        a = kxtest::point(model, "a", 0, 0, 0);
        b = kxtest::point(model, "b", 10, 3, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        base = kxt_GetTableBytes();
    }
    void TearDown() override {
        kxt_SetTableBudget(0);
        KernelTest::TearDown();
    }
    kx_OBJ line(const char *name, int divisions) {
        return kxtest::build(model, name, "Line", {kxtest::Arg(static_cast<kx_OBJ>(nullptr)), a, b}, {divisions, 1});
    }
    kx_OBJ a = nullptr, b = nullptr;
    size_t base = 0;
};

TEST_F(TableBudget, ACurvePastTheBudgetIsInErrorAndAllocatesNothing) {
    kxt_SetTableBudget(base + curveTableBytes(10000) + curveTableBytes(20000) - 1);
    kx_OBJ small = line("small", 10000);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(kx_ForceValidTable(small), 1) << kx_GetObjectError(small);
    EXPECT_EQ(kxt_GetTableBytes(), base + curveTableBytes(10000));

    // The second table would pass the budget by one byte.
    kx_OBJ large = line("large", 20000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(kx_ForceValidTable(large), 0);
    EXPECT_EQ(kx_GetObjectError(large), KX_ERR_OUT_OF_MEMORY);
    int rows = -1;
    EXPECT_EQ(kx_GetCurveTable(large, &rows), nullptr);
    EXPECT_EQ(kxt_GetTableBytes(), base + curveTableBytes(10000));
    // The first keeps its table and its points.
    EXPECT_EQ(kx_GetObjectError(small), 0);
    ASSERT_NE(kx_GetCurveTable(small, &rows), nullptr);
    EXPECT_EQ(rows, 10000);

    // The small curve gone, its bytes are free and the large one evaluates.
    kx_ObjectDestroy(small);
    EXPECT_EQ(kxt_GetTableBytes(), base);
    kx_ClearObjectError(large);
    kx_InvalidateObject(large);
    ASSERT_EQ(kx_ForceValidTable(large), 1) << kx_GetObjectError(large);
    EXPECT_EQ(kxt_GetTableBytes(), base + curveTableBytes(20000));
    ASSERT_NE(kx_GetCurveTable(large, &rows), nullptr);
    EXPECT_EQ(rows, 20000);
}

TEST_F(TableBudget, ManyCurvesStopAtTheBudgetAndTheModelsBytesComeBack) {
    // Forty curves of the most divisions a model may ask for, under a budget
    // of ten of their tables: ten evaluate, the rest are in error, and the
    // counted bytes never pass the budget.
    const int n = 160000;
    kxt_SetTableBudget(base + 10 * curveTableBytes(n));
    int good = 0, inError = 0;
    for (int i = 0; i < 40; ++i) {
        kx_OBJ c = line(("c" + std::to_string(i)).c_str(), n);
        ASSERT_NE(c, nullptr);
        if (kx_ForceValidTable(c)) ++good;
        else if (kx_GetObjectError(c) == KX_ERR_OUT_OF_MEMORY) ++inError;
        ASSERT_LE(kxt_GetTableBytes(), kxt_GetTableBudget());
    }
    EXPECT_EQ(good, 10);
    EXPECT_EQ(inError, 30);
    EXPECT_EQ(kx_CountObjectErrors(model, KX_ERR_OUT_OF_MEMORY), 30);
    kx_DestroyModel(model);
    model = nullptr;
    EXPECT_EQ(kxt_GetTableBytes(), base);
}

TEST_F(TableBudget, ThousandsOfCurvesAreCountedAndUncountedOneByOneInAnyOrder) {
    // Enough kept tables that the books grow several times over; each goes
    // in a scrambled order, and the count drops by exactly its bytes.
    const int count = 3000;
    std::vector<kx_OBJ> curves;
    std::vector<int> divisions;
    size_t expected = base;
    for (int i = 0; i < count; ++i) {
        const int n = 1 + i % 97;
        kx_OBJ c = line(("c" + std::to_string(i)).c_str(), n);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(kx_ForceValidTable(c), 1) << i;
        expected += curveTableBytes(n);
        curves.push_back(c);
        divisions.push_back(n);
    }
    ASSERT_EQ(kxt_GetTableBytes(), expected);
    ASSERT_EQ(kxt_GetTableBytesMade(), expected);
    // 1543 is prime to 3000: every curve once.
    for (int k = 0; k < count; ++k) {
        const int i = int((size_t(k) * 1543) % count);
        if (k % 3 == 0) {
            // Evaluated again first: its entry is counted anew, not twice.
            kx_InvalidateObject(curves[size_t(i)]);
            ASSERT_EQ(kx_ForceValidTable(curves[size_t(i)]), 1);
            ASSERT_EQ(kxt_GetTableBytes(), expected) << k;
        }
        kx_ObjectDestroy(curves[size_t(i)]);
        expected -= curveTableBytes(divisions[size_t(i)]);
        ASSERT_EQ(kxt_GetTableBytes(), expected) << k;
    }
    EXPECT_EQ(kxt_GetTableBytes(), base);
    EXPECT_EQ(kxt_GetTableBytesMade(), base);
}

TEST_F(TableBudget, TablesOfAQuarterMegabyteAndMoreAreCountedByTheirExactBytes) {
    // Divisions on both sides of 256 KiB of table (5458 divisions make
    // 262,128 bytes, 5459 make 262,176), and far past it; each evaluated,
    // evaluated again, and destroyed in a scrambled order.
    const std::vector<int> sizes = {5456, 5457, 5458, 5459, 5460, 5461, 9, 20000, 160000, 5458, 5459, 1};
    std::vector<kx_OBJ> curves;
    size_t expected = base;
    for (size_t i = 0; i < sizes.size(); ++i) {
        kx_OBJ c = line(("q" + std::to_string(i)).c_str(), sizes[i]);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(kx_ForceValidTable(c), 1) << i;
        expected += curveTableBytes(sizes[i]);
        ASSERT_EQ(kxt_GetTableBytes(), expected) << i;
        curves.push_back(c);
    }
    EXPECT_EQ(kxt_GetTableBytesMade(), expected);
    for (size_t k = 0; k < sizes.size(); ++k) {
        const size_t i = (k * 5) % sizes.size(); // 5 is prime to 12: every curve once
        kx_InvalidateObject(curves[i]);
        ASSERT_EQ(kx_ForceValidTable(curves[i]), 1);
        ASSERT_EQ(kxt_GetTableBytes(), expected) << k;
        kx_ObjectDestroy(curves[i]);
        expected -= curveTableBytes(sizes[i]);
        ASSERT_EQ(kxt_GetTableBytes(), expected) << k;
        ASSERT_EQ(kxt_GetTableBytesMade(), expected) << k;
    }
    EXPECT_EQ(kxt_GetTableBytes(), base);
}

TEST_F(TableBudget, ASurfacePastTheBudgetIsInErrorAndEvaluatesOnceThereIsRoom) {
    // The table of 400 x 400 divisions fits under the budget, the first of
    // its derivative tables too, the second not: the object is in error, and
    // with room again all its tables are made (none is taken as standing).
    kxtest::SurfaceBuilder sb(model);
    kxt_SetTableBudget(base + (size_t(8) << 20));
    kx_OBJ small = sb.sphereOctant(1.0, 8);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(kx_ForceValidTable(small), 1) << kx_GetObjectError(small);
    kx_OBJ large = sb.sphereOctant(2.0, 400);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(kx_ForceValidTable(large), 0);
    EXPECT_EQ(kx_GetObjectError(large), KX_ERR_OUT_OF_MEMORY);
    EXPECT_LE(kxt_GetTableBytes(), kxt_GetTableBudget());
    EXPECT_EQ(kx_GetObjectError(small), 0);

    kxt_SetTableBudget(0);
    kx_ClearObjectError(large);
    kx_InvalidateObject(large);
    ASSERT_EQ(kx_ForceValidTable(large), 1) << kx_GetObjectError(large);
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(large, &nu, &nv), nullptr);
    EXPECT_EQ(nu, 400);
    EXPECT_EQ(nv, 400);
    for (const s_Array *d : {static_cast<const s_Array *>(kx_GetSurfaceUDerivs(large)),
                             static_cast<const s_Array *>(kx_GetSurfaceVDerivs(large)),
                             static_cast<const s_Array *>(kx_GetSurfaceUVDerivs(large))}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nDim, 3);
    }
    // A point of the octant between grid nodes lies on the sphere of radius 2.
    const double uv[2] = {0.3131, 0.7171};
    double p[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalSurface(large, uv, 1, p), 1);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0, 1e-6);
}

// The bytes of a surface's tables of n x n divisions: the point table,
// rows -1..n+1 both ways, and a derivative table, rows 0..n.
size_t pointTableBytes(int n) { return size_t(n + 3) * size_t(n + 3) * 3 * sizeof(double); }
size_t derivativeTableBytes(int n) { return size_t(n + 1) * size_t(n + 1) * 3 * sizeof(double); }

TEST_F(TableBudget, ASurfacesOwedTablesAreCountedAtItsEvaluationAndMadeAtTheFirstDerivativeQuery) {
    // The sphere octant has an exact form: its evaluation makes the point
    // table and counts the three derivative tables, which are made when one
    // of them is first asked for, on the bytes already counted.
    kxtest::SurfaceBuilder sb(model);
    const int n = 40;
    const size_t all = pointTableBytes(n) + 3 * derivativeTableBytes(n), made0 = kxt_GetTableBytesMade();
    kx_OBJ s = sb.sphereOctant(1.5, n);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    EXPECT_EQ(kxt_GetTableBytes(), base + all);
    EXPECT_EQ(kxt_GetTableBytesMade(), made0 + pointTableBytes(n));
    const double uv[2] = {0.3131, 0.7171};
    double p[3] = {0, 0, 0};
    ASSERT_EQ(kx_SurfacePt(s, uv, p), 1);
    EXPECT_EQ(kxt_GetTableBytesMade(), made0 + pointTableBytes(n));

    const s_Array *du = kx_GetSurfaceUDerivs(s);
    ASSERT_NE(du, nullptr);
    EXPECT_EQ(kxt_GetTableBytes(), base + all);
    EXPECT_EQ(kxt_GetTableBytesMade(), made0 + all);
    // The u derivative at a node against the sphere's: at (u, v) = (i/n,
    // j/n) it is tangent to the sphere.
    const s_Array *P = kx_GetSurfaceTable(s, nullptr, nullptr);
    ASSERT_NE(P, nullptr);
    double dot = 0;
    for (int c = 1; c <= 3; ++c)
        dot += kx::A3(du, 7, 29, c) * kx::A3(P, 7, 29, c);
    EXPECT_NEAR(dot, 0.0, 1e-9);
    for (const s_Array *d : {static_cast<const s_Array *>(kx_GetSurfaceVDerivs(s)),
                             static_cast<const s_Array *>(kx_GetSurfaceUVDerivs(s))}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nDim, 3);
    }
    EXPECT_EQ(kxt_GetTableBytesMade(), made0 + all);

    // Evaluated again, the derivative tables are owed again, their bytes
    // still counted; the surface gone, every byte comes back.
    kx_InvalidateObject(s);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    EXPECT_EQ(kxt_GetTableBytes(), base + all);
    EXPECT_EQ(kxt_GetTableBytesMade(), made0 + pointTableBytes(n));
    kx_ObjectDestroy(s);
    EXPECT_EQ(kxt_GetTableBytes(), base);
    EXPECT_EQ(kxt_GetTableBytesMade(), made0);
}

TEST_F(TableBudget, ASurfaceWhoseOwedTablesPassTheBudgetIsInErrorAsOneThatMadeThem) {
    // The budget holds the point table and the derivative tables of the
    // surface, all but one byte: its evaluation fails though the derivative
    // tables would only be made later; with that byte it evaluates, and its
    // derivative tables are then made within the budget.
    kxtest::SurfaceBuilder sb(model);
    const int n = 40;
    const size_t all = pointTableBytes(n) + 3 * derivativeTableBytes(n);
    kxt_SetTableBudget(base + all - 1);
    kx_OBJ s = sb.sphereOctant(1.5, n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kx_ForceValidTable(s), 0);
    EXPECT_EQ(kx_GetObjectError(s), KX_ERR_OUT_OF_MEMORY);
    EXPECT_LE(kxt_GetTableBytes(), kxt_GetTableBudget());

    kxt_SetTableBudget(base + all);
    kx_ClearObjectError(s);
    kx_InvalidateObject(s);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    ASSERT_NE(kx_GetSurfaceUVDerivs(s), nullptr);
    EXPECT_EQ(kxt_GetTableBytes(), base + all);
}

TEST_F(TableBudget, TheMachinesBudgetIsAShareOfItsMemory) {
    kxt_SetTableBudget(0);
    const size_t budget = kxt_GetTableBudget();
    EXPECT_GT(budget, size_t(16) << 20);
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    EXPECT_LE(budget, size_t(pages) * size_t(pageSize) / 4);
}

// Evaluates the objects of a model before o in file order (o's supports
// among them) and answers the table bytes counted then.
size_t evaluateBefore(kx_MODEL m, kx_OBJ o) {
    for (kx_OBJ x = kx_GetModelFirstObj(m); x && x != o; x = kx_GetObjectNextObj(x))
        if (!kx_IsSystemObject(x)) kx_ForceValidTable(x);
    return kxt_GetTableBytes();
}

kx_OBJ nth(kx_MODEL m, int index) {
    kx_OBJ o = kx_GetModelFirstObj(m);
    for (int i = 0; o && i < index; ++i)
        o = kx_GetObjectNextObj(o);
    return o;
}

// The composite surface of six faces at 200 x 2 divisions each: its faces
// stand, and the tables of the side curves it compares cannot be had: it
// is in error for want of memory, not for faces that do not meet.
TEST(TableBudgetSweep, ACompositeSurfacePastTheBudgetIsOutOfMemory) {
    kxtest::SweepModelsScope scope;
    kx_MODEL m = kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/comp.vz2");
    ASSERT_NE(m, nullptr);
    kx_OBJ comp = kx_GetObjectFromName(m, "CS30");
    ASSERT_NE(comp, nullptr);
    const int32_t divisions[4] = {200, 2, 200, 2};
    for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x))
        if (kx_GetObjectType(x) == KX_TYPE_BSURF) {
            ASSERT_EQ(kx_SetObjectDivisions(x, divisions, 4), 4);
            kx_InvalidateObjectAndDependencies(x);
        }
    kxt_SetTableBudget(evaluateBefore(m, comp));
    EXPECT_EQ(kx_ForceValidTable(comp), 0);
    EXPECT_EQ(kx_GetObjectError(comp), KX_ERR_OUT_OF_MEMORY);
    kxt_SetTableBudget(0);
    kx_ClearObjectError(comp);
    kx_InvalidateObject(comp);
    EXPECT_EQ(kx_ForceValidTable(comp), 1) << kx_GetObjectError(comp);
    kx_DestroyModel(m);
}

// Every type of object of the sweep models (its first object), its
// supports evaluated, pushed past the table budget: with no room left for
// its own tables, and with a quarter, a half and three quarters of the
// room it takes. It evaluates, or it is in error for want of memory, and
// with the budget lifted it evaluates again. Every case that fails is
// printed with its type and what it answered.
TEST(TableBudgetSweep, EveryTypePastTheBudgetIsOutOfMemory) {
    kxtest::SweepModelsScope scope;
    std::map<std::string, std::pair<std::string, int>> firstOfType; // type -> (file, index)
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr) << file;
        int i = 0;
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x), ++i) {
            const char *type = kx_GetTypeName(kx_GetObjectType(x));
            if (kx_IsSystemObject(x) || !type || firstOfType.count(type)) continue;
            evaluateBefore(m, x);
            if (kx_ForceValidTable(x)) firstOfType[type] = {file, i};
        }
        kx_DestroyModel(m);
    }
    ASSERT_GT(firstOfType.size(), 50u);
    std::vector<std::string> faults;
    int outOfMemory = 0;
    for (const auto &[type, where] : firstOfType) {
        // The bytes before the object and with it.
        kx_MODEL m = kxtest::loadSweepModel(where.first);
        ASSERT_NE(m, nullptr);
        kx_OBJ o = nth(m, where.second);
        ASSERT_NE(o, nullptr);
        const size_t before = evaluateBefore(m, o);
        ASSERT_EQ(kx_ForceValidTable(o), 1) << type;
        const size_t with = kxt_GetTableBytes();
        kx_DestroyModel(m);
        for (int quarter = 0; quarter < 4; ++quarter) {
            if (quarter > 0 && with <= before) break;
            m = kxtest::loadSweepModel(where.first);
            o = nth(m, where.second);
            const size_t now = evaluateBefore(m, o);
            kxt_SetTableBudget(now + (with > before ? (with - before) * size_t(quarter) / 4 : 0));
            const int ok = kx_ForceValidTable(o);
            const int error = kx_GetObjectError(o);
            kxt_SetTableBudget(0);
            if (!ok && error == KX_ERR_OUT_OF_MEMORY) ++outOfMemory;
            std::string what;
            if (!ok && error != KX_ERR_OUT_OF_MEMORY) what = "error " + std::to_string(error);
            if (what.empty() && !ok) {
                kx_ClearObjectError(o);
                kx_InvalidateObject(o);
                if (!kx_ForceValidTable(o))
                    what = "with the budget lifted, error " + std::to_string(kx_GetObjectError(o));
            }
            if (!what.empty())
                faults.push_back(type + " (" + std::filesystem::path(where.first).filename().string() +
                                 ", room " + std::to_string(quarter) + "/4): " + what);
            kx_DestroyModel(m);
        }
    }
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
    // Most types keep tables of their own: most cases are out of memory.
    EXPECT_GT(outOfMemory, 100);
    std::printf("%zu types pushed past the table budget, %d cases out of memory\n", firstOfType.size(),
                outOfMemory);
}

} // namespace
