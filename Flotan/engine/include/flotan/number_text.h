// Number texts of the engine: masked formatting, the reading of numbers
// typed with either decimal separator, and the settings file's numbers.
#pragma once

#include <string>

#include "flotan/hull.h"

namespace flotan::Module1 {

// Value formatted with a mask of "#", "0" and "." and padded on the left
// with blanks to the mask's length; a value with no answer (NaN) is "-". Decimals beyond the 7 significant
// digits of a single-precision value are left out, even those the mask
// requires (443448 with "0.000" is "443448.0").
std::string FormatPadded(float value, const std::string& mask);
// Text cut after its last digit; "0" when it has no digit.
std::string CleanNumberText(const std::string& text);
// The leading number of a text; "." or "," is taken as decimal separator.
double TextToNumber(const std::string& text);
// Position (from 1) of the last occurrence of ch in text; 0 when none.
int FindLastChar(const std::string& text, const std::string& ch);
// The one number conversion of the settings file and its changed test:
// at most 7 significant digits, "." as separator, exponent form for very
// large and very small magnitudes.
std::string SettingsNumberText(float value);
// Unit of a moment: "ft-lb" style for "in" and "ft", "kg-m" style otherwise.
std::string MomentUnit(const Hull& hull);

} // namespace flotan::Module1
