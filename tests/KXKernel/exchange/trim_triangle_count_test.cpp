// The triangle-count search of trimmed surfaces read from exchange files:
// a surface that triangulates keeps its count, one that cannot be
// triangulated gets its first count back and the error, and the host's
// object-error callback stays quiet meanwhile and is restored.
#include <gtest/gtest.h>

#include "exchange/iges_support.h"
#include "support/kernel_fixture.h"

namespace {

int gErrorCalls = 0;
void countError(void *) { ++gErrorCalls; }

class TrimTriangleCount : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char *r : kxtest::igesSurfaceModel())
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
        gErrorCalls = 0;
        kx_SetCallback(KXCB_OBJECT_ERROR, countError);
    }
    void TearDown() override {
        kx_SetCallback(KXCB_OBJECT_ERROR, nullptr);
        KernelTest::TearDown();
    }
    static int count(kx_OBJ o) {
        int32_t v = -1;
        kx_GetObjectInt(o, 6, &v);
        return v;
    }
};

TEST_F(TrimTriangleCount, ATrimmedSurfaceThatTriangulatesKeepsItsCount) {
    kx_OBJ tsq = kx_GetObjectFromName(model, "tsq");
    EXPECT_EQ(kx_GuessNbOfTriangles(tsq), 0);
    EXPECT_EQ(count(tsq), 300);
    EXPECT_NE(kx_GetTrimSurfTriangulation(tsq), nullptr);
    EXPECT_EQ(kx_GetCallback(KXCB_OBJECT_ERROR), &countError);
}

TEST_F(TrimTriangleCount, FailuresReturnTheirCodesAndRestoreTheCount) {
    // Triangulation mode 0 has no triangulation at any count.
    kx_OBJ t0 =
        kx_CreateObjectFromSyntax(model, "TrimSurf t0 1 3 8x1 8x1 0 / 1 300 bs { e1 e2 e3 e4 } ;", nullptr);
    ASSERT_NE(t0, nullptr);
    ASSERT_EQ(kx_SetObjectInt(t0, 5, 0), 0);
    kx_InvalidateObject(t0);
    gErrorCalls = 0;
    EXPECT_EQ(kx_GuessNbOfTriangles(t0), KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
    EXPECT_EQ(count(t0), 300);
    EXPECT_EQ(gErrorCalls, 0);
    EXPECT_EQ(kx_GetCallback(KXCB_OBJECT_ERROR), &countError);
    EXPECT_EQ(kx_GuessNbOfTriangles(kx_GetObjectFromName(model, "bs")), KX_ERR_INVALID_INPUT);
    EXPECT_EQ(kx_GuessNbOfTriangles(nullptr), KX_ERR_INVALID_INPUT);
}

} // namespace
