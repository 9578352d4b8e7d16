// The report writer of the kernel's reports and dumps. A tool returns records; its
// report is written from them here, line by line: text and numbers go into
// fields placed as the C library's %s, %d, %f and %E conversions place them
// in the C locale, whatever the process locale (numbers are formatted with
// std::to_chars, which never consults it). Finished lines go to the report
// file with every write checked; without a file the writer keeps the text.
//
// Field widths follow printf: a positive width right-aligns the field, a
// negative one left-aligns it ("%-*s"), 0 takes the field as it is; a field
// longer than its width is never cut.
#ifndef KXKERNEL_BASE_REPORT_WRITER_H
#define KXKERNEL_BASE_REPORT_WRITER_H

#include <cstdio>
#include <string>
#include <string_view>

namespace kxi {

class __attribute__((visibility("default"))) ReportWriter {
public:
    // out: the open report file, written from its current position; null
    // keeps the report in str().
    explicit ReportWriter(std::FILE *out = nullptr) : out_(out) {}

    ReportWriter &text(std::string_view s, int width = 0);         // "%*s"
    ReportWriter &integer(long long v, int width = 0);             // "%*lld"
    ReportWriter &fixed(double v, int places, int width = 0);      // "%*.*f"
    ReportWriter &scientific(double v, int places, int width = 0); // "%*.*E"
    // A moment or other wide-ranging value in ten characters, right-aligned:
    // sign, mantissa with two decimals, E, exponent sign and (at least) two
    // exponent digits; 123.4 gives "  1.23E+02".
    ReportWriter &moment(double v) { return scientific(v, 2, 10); }
    // Ends the line: "\n" is added and, with a file, the line is written.
    ReportWriter &endLine();

    // Writes what the file's buffer holds; false when any write of the
    // report failed (a full disk, a closed stream).
    bool flush();
    bool ok() const { return ok_; }
    // The report so far (without a file) or the unfinished line (with one).
    const std::string &str() const { return text_; }

private:
    void field(std::string_view s, int width);

    std::FILE *out_;
    std::string text_;
    bool ok_ = true;
};

} // namespace kxi

#endif
