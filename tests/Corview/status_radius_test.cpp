// The Radius pane of the status bar: a number, or nothing for a radius
// that is no distance (a camera sent to a point at -DBL_MAX).
#include "views/model_view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(StatusRadius, ANumberOrNothing) {
    EXPECT_EQ(CVZGLView::RadiusLabel(12345), QStringLiteral("1.2E4"));
    EXPECT_EQ(CVZGLView::RadiusLabel(3.25), QStringLiteral("3.25"));
    EXPECT_EQ(CVZGLView::RadiusLabel(DBL_MAX), QStringLiteral("1.8E308"));
    for (double r : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), -DBL_MAX, -1.0})
        EXPECT_TRUE(CVZGLView::RadiusLabel(r).isEmpty()) << r << " " << CVZGLView::RadiusLabel(r).toStdString();
}
