// The analysis tools' report writer: fields placed as printf places them in
// the C locale, formatted with std::to_chars.
#include "base/report_writer.h"

#include <charconv>
#include <cmath>

namespace kxi {

namespace {

// Infinities and NaNs as the C library writes them ("inf", "-nan"; upper
// case for %E).
std::string_view special(double v, bool upper) {
    if (std::isnan(v)) {
        if (std::signbit(v)) return upper ? "-NAN" : "-nan";
        return upper ? "NAN" : "nan";
    }
    if (v < 0) return upper ? "-INF" : "-inf";
    return upper ? "INF" : "inf";
}

} // namespace

void ReportWriter::field(std::string_view s, int width) {
    const size_t w = size_t(width < 0 ? -width : width);
    const size_t pad = s.size() < w ? w - s.size() : 0;
    if (width > 0) text_.append(pad, ' ');
    text_.append(s);
    if (width < 0) text_.append(pad, ' ');
}

ReportWriter &ReportWriter::text(std::string_view s, int width) {
    field(s, width);
    return *this;
}

ReportWriter &ReportWriter::integer(long long v, int width) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    field(std::string_view(buf, size_t(r.ptr - buf)), width);
    return *this;
}

ReportWriter &ReportWriter::fixed(double v, int places, int width) {
    if (!std::isfinite(v)) return text(special(v, false), width);
    // The largest double has 309 integer digits; places are those of a report.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places < 0 ? 0 : places);
    if (r.ec != std::errc()) {
        ok_ = false;
        return *this;
    }
    field(std::string_view(buf, size_t(r.ptr - buf)), width);
    return *this;
}

ReportWriter &ReportWriter::scientific(double v, int places, int width) {
    if (!std::isfinite(v)) return text(special(v, true), width);
    char buf[128];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, places < 0 ? 0 : places);
    if (r.ec != std::errc()) {
        ok_ = false;
        return *this;
    }
    for (char *p = buf; p < r.ptr; ++p)
        if (*p == 'e') *p = 'E';
    field(std::string_view(buf, size_t(r.ptr - buf)), width);
    return *this;
}

ReportWriter &ReportWriter::endLine() {
    text_ += '\n';
    if (out_) {
        if (std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size()) ok_ = false;
        text_.clear();
    }
    return *this;
}

bool ReportWriter::flush() {
    if (out_ && std::fflush(out_) != 0) ok_ = false;
    if (out_ && std::ferror(out_)) ok_ = false;
    return ok_;
}

} // namespace kxi
