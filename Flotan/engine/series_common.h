// Helpers shared by the result series (curves of form, stability curve).
#pragma once

#include <cmath>
#include <string>

#include "flotan/number_text.h"
#include "flotan/series.h"

namespace flotan::detail {

// Refusal of a series whose increment is not positive or too small for its
// step count or its table; names the least increment that is accepted.
inline void RefuseIncrement(FlotanHost &host, float least) {
    host.ShowMessage(std::string(texts::IncrementTooSmall) + Module1::SettingsNumberText(least) + ".",
                     MessageKind::Exclamation);
}

// A masked number without its padding.
inline std::string Unpadded(float v, const std::string &mask) {
    std::string s = Module1::FormatPadded(v, mask);
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Upper end of a graph axis: the value rounded up to 1, 2, 5 or 10 times
// the power of ten at or below it.
inline double RoundedUp(double a) {
    const double P = std::pow(10.0, std::floor(std::log10(a)));
    const double t = a / P;
    return t <= 1 ? P : (t <= 2 ? 2 * P : (t <= 5 ? 5 * P : 10 * P));
}

} // namespace flotan::detail
