// The Radius pane of the status bar: a number, or nothing for a radius
// that is no distance (a camera sent to a point at -DBL_MAX).
#include "views/model_view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(StatusRadius, ANumberOrNothing) {
    // Each decade its own format: three places below 1 (0.05 keeps its
    // trailing zero), two from 1, one from 10, none from 100; outside, a
    // mantissa and its exponent.
    const struct {
        double radius;
        const char *label;
    } cases[] = {{0.05, "0.050"},   {0.5, "0.500"}, {0.0123, "0.012"}, {0.005, "5.0E-3"}, {3.25, "3.25"},
                 {1.0, "1.00"},     {25, "25.0"},   {250.4, "250"},    {2500.4, "2500"},  {12345, "1.2E4"}};
    for (const auto &c : cases) EXPECT_EQ(CVZGLView::RadiusLabel(c.radius), QLatin1String(c.label)) << c.radius;
    EXPECT_EQ(CVZGLView::RadiusLabel(DBL_MAX), QStringLiteral("1.8E308"));
    for (double r : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), -DBL_MAX, -1.0})
        EXPECT_TRUE(CVZGLView::RadiusLabel(r).isEmpty()) << r << " " << CVZGLView::RadiusLabel(r).toStdString();
}
