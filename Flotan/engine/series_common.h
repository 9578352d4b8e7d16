// Helpers shared by the result series (curves of form, stability curve).
#pragma once

#include <cmath>
#include <string>

#include "flotan/number_text.h"
#include "flotan/series.h"

namespace flotan::detail {

// Refusal of a series whose increment is not positive or too small for its
// 16-bit step count; names the least increment that would be accepted.
inline void RefuseIncrement(FlotanHost& host, float first, float last, float increment)
{
    float least = 1e-8f;
    const float range = std::fabs(first - last);
    if (increment >= least && std::isfinite(range) && range / 32766.0f > least) least = range / 32766.0f;
    host.ShowMessage(std::string(texts::IncrementTooSmall) + Module1::SettingsNumberText(least) + ".",
                     MessageKind::Exclamation);
}

// A masked number without its padding.
inline std::string Unpadded(float v, const std::string& mask)
{
    std::string s = Module1::FormatPadded(v, mask);
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Upper end of a graph axis: the value rounded up to 1, 2, 5 or 10 times
// the power of ten at or below it.
inline double RoundedUp(double a)
{
    const double P = std::pow(10.0, std::floor(std::log10(a)));
    const double t = a / P;
    return t <= 1 ? P : (t <= 2 ? 2 * P : (t <= 5 ? 5 * P : 10 * P));
}

} // namespace flotan::detail
