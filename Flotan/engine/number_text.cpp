// Number texts of the engine: masked result cells, the settings file's
// number conversion and the reading of typed or stored numbers. Nothing here
// depends on the process locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "flotan/number_text.h"

namespace flotan::Module1 {

namespace {

// The significant decimal digits a single-precision value carries. The
// engine computes in single precision, so digits past these are rounding
// noise (a displacement of 443447.969 for 443448).
constexpr int kFloatDigits = 7;

// Decimals of v that are still significant: none once the integer part
// uses all the digits, more for small values (0.000123 carries ten).
int SignificantDecimals(double v) {
    const double a = std::fabs(v);
    if (a == 0.0) return std::numeric_limits<int>::max();
    const int intDigits = static_cast<int>(std::floor(std::log10(a))) + 1;
    return std::max(0, kFloatDigits - intDigits);
}

} // namespace

std::string FormatPadded(float value, const std::string &mask) {
    // Mask: optional digits "#", required digits "0", one "." for the
    // decimals.
    const size_t dot = mask.find('.');
    const std::string intPart = mask.substr(0, dot);
    const std::string decPart = dot == std::string::npos ? std::string() : mask.substr(dot + 1);
    int intRequired = 0;
    for (char c : intPart)
        if (c == '0') ++intRequired;
    int decRequired = 0;
    int decMax = 0;
    for (char c : decPart) {
        if (c == '0')
            ++decRequired, ++decMax;
        else if (c == '#')
            ++decMax;
    }

    const double v = static_cast<double>(value);
    // The mask's decimals, but no digit the value does not carry: those
    // would show the single-precision rounding. A required decimal past
    // the carried digits prints as 0, so every text of a mask has all of
    // the mask's required decimals (443447.97 under "0.000": 443448.000).
    const int maskRequired = decRequired;
    if (std::isfinite(v)) {
        const int carried = SignificantDecimals(v);
        decMax = std::min(decMax, carried);
        decRequired = std::min(decRequired, carried);
    }
    std::string text;
    if (!std::isfinite(v)) {
        // A value with no answer (NaN) shows as a dash.
        if (std::isnan(v))
            text.append("-");
        else if (v > 0)
            text.append("Inf");
        else
            text.append("-Inf");
    } else {
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decMax);
        std::string digits(buf, res.ptr);
        if (std::fabs(v) >= 1e7) {
            // From ten million on a single carries no decimals, and past
            // 2^24 not even every integer digit: a volume of 3E+11 mm^3 is
            // the single 299999985664. Its integer digits are those of the
            // shortest decimal that reads back as the same single, the rest
            // zeros (300000000000), never the digits of the binary value.
            char sb[64];
            const auto sr = std::to_chars(sb, sb + sizeof sb, std::fabs(value), std::chars_format::scientific);
            const std::string s(sb, sr.ptr);
            const size_t e = s.find('e');
            std::string mantissa = s.substr(0, e);
            mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
            const int exponent = std::stoi(s.substr(e + 1));
            if (exponent + 1 >= static_cast<int>(mantissa.size())) {
                digits = mantissa + std::string(size_t(exponent + 1) - mantissa.size(), '0');
                if (decMax > 0) digits += "." + std::string(size_t(decMax), '0');
            }
        }
        std::string ip = digits;
        std::string fp;
        const size_t p = digits.find('.');
        if (p != std::string::npos) {
            ip = digits.substr(0, p);
            fp = digits.substr(p + 1);
        }
        while (static_cast<int>(fp.size()) > decRequired && !fp.empty() && fp.back() == '0')
            fp.pop_back();
        while (static_cast<int>(fp.size()) < maskRequired)
            fp.push_back('0');
        // Integer digits: no leading zeros beyond the required count.
        size_t firstNonZero = ip.find_first_not_of('0');
        ip = firstNonZero == std::string::npos ? std::string() : ip.substr(firstNonZero);
        while (static_cast<int>(ip.size()) < intRequired)
            ip.insert(ip.begin(), '0');
        bool allZero =
            ip.find_first_not_of('0') == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
        text = ip;
        if (!fp.empty()) text += "." + fp;
        if (text.empty()) text.push_back('0');
        if (v < 0 && !allZero) text.insert(text.begin(), '-');
    }
    if (text.size() < mask.size()) text.insert(0, mask.size() - text.size(), ' ');
    return text;
}

std::string CleanNumberText(const std::string &text) {
    // From the end: the first digit not preceded by "^" ends the number, so
    // the exponent of a unit ("ft^3") is not taken for its last digit. A
    // digit at the start always counts.
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] < '0' || text[i] > '9') continue;
        if (i > 0 && text[i - 1] == '^') continue;
        return text.substr(0, i + 1);
    }
    return "0";
}

double TextToNumber(const std::string &text) {
    // The leading number: sign, digits, one decimal separator ("." or ","),
    // digits, an optional exponent (E or D); the rest is ignored. Blanks,
    // tabs and line ends anywhere are skipped, as in "1 000". "&H" and "&O"
    // begin a hexadecimal or octal integer. Files written where the
    // separator is "," read the same as those with ".".
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') t += c;
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        const bool hex = t[1] == 'H' || t[1] == 'h';
        unsigned long long v = 0;
        const char *b = t.c_str() + 2;
        const auto res = std::from_chars(b, t.c_str() + t.size(), v, hex ? 16 : 8);
        if (res.ptr == b) return 0.0;
        return static_cast<double>(v);
    }
    std::string s;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        s += t[i++], digits = true;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        s += '.';
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            s += t[i++], digits = true;
    }
    if (!digits) return 0.0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) e += t[j++];
        bool expDigits = false;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9')
            e += t[j++], expDigits = true;
        if (expDigits) s += e;
    }
    const char *b = s.c_str();
    if (*b == '+') ++b;
    double v = 0.0;
    auto res = std::from_chars(b, s.c_str() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow gives the largest magnitude, underflow zero.
        return (s.find("e-") != std::string::npos) ? 0.0 : (s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    if (res.ec != std::errc()) return 0.0;
    return v;
}

int FindLastChar(const std::string &text, const std::string &ch) {
    if (ch.empty()) return 0;
    const size_t p = text.rfind(ch[0]);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string SettingsNumberText(float value) {
    if (value == 0.0f || !std::isfinite(value)) {
        if (std::isnan(value)) return "0";
        if (std::isinf(value)) return value > 0 ? "3.402823E+38" : "-3.402823E+38";
        return "0";
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    std::string s(buf, res.ptr);
    for (char &c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string MomentUnit(const Hull &hull) {
    if (hull.LengthUnit == "in" || hull.LengthUnit == "ft") return hull.LengthUnit + "-" + hull.WeightUnit;
    return hull.WeightUnit + "-" + hull.LengthUnit;
}

} // namespace flotan::Module1
