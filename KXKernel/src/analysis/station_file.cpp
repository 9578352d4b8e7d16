// Station wireframe lines, read in the C locale with every read checked.
#include "analysis/station_file.h"

#include <charconv>
#include <cmath>

#include "kxkernel/error_codes.h"

namespace kxi {

namespace {

// Turns the text of a station file into points, one line at a time: readTextLine fetches a line,
// parseStationLine converts its fields, and the two readers build on this pair. readStations works
// from the file's current position and returns an error at the first bad line; readBoxLines
// rewinds first and keeps what it read before one. Both clear their output list before they fill
// it.
const char *skipBlanks(const char *p, const char *end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    return p;
}

// from_chars takes neither leading blanks nor a plus sign, so both are passed here. A value too
// large for T fails as well.
template <typename T> bool number(const char *&p, const char *end, T &v) {
    p = skipBlanks(p, end);
    if (p < end && *p == '+') ++p;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
    return true;
}

} // namespace

bool readTextLine(std::FILE *file, std::string &line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (c == '\r') {
            const int d = std::getc(file);
            // A lone carriage return also ends a line, so the character after it is put back
            // unless it completes the pair.
            if (d != '\n' && d != EOF) std::ungetc(d, file);
            return true;
        }
        if (line.size() < 4096) line.push_back(char(c));
    }
    return any && !std::ferror(file);
}

bool parseStationLine(const std::string &line, StationLine &out) {
    const char *p = line.data(), *end = p + line.size();
    int pen;
    float x, y, z;
    if (!number(p, end, pen) || !number(p, end, x) || !number(p, end, y) || !number(p, end, z)) return false;
    // from_chars accepts the words inf and nan, so this check is needed.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    out = {pen, x, y, z};
    return true;
}

int readStations(std::FILE *file, const SDAI *ends, std::vector<Station> &stations, int &lines) {
    stations.clear();
    lines = 0;
    const int n = kx_GetSizeSDAI(ends);
    int previous = 0;
    // The whole list is checked before a line is read. Ends 3, 3, 7 give stations of 3 and 4
    // lines; the repeated 3 adds none.
    for (int i = 0; i < n; ++i)
        if (const int e = kx_GetAtSDAI(ends, i); e < previous || e < 1)
            return KX_ERR_OUT_OF_RANGE;
        else
            previous = e;
    std::string text;
    previous = 0;
    for (int i = 0; i < n; ++i) {
        const int e = kx_GetAtSDAI(ends, i);
        if (e == previous) continue;
        Station st;
        st.lines.reserve(size_t(e - previous));
        for (int k = previous; k < e; ++k) {
            StationLine l;
            if (!readTextLine(file, text) || !parseStationLine(text, l)) return KX_ERR_SYNTAX;
            st.lines.push_back(l);
            ++lines;
        }
        stations.push_back(std::move(st));
        previous = e;
    }
    return KX_ERR_NONE;
}

void readBoxLines(std::FILE *file, const SDAI *ends, std::vector<StationLine> &lines) {
    lines.clear();
    std::rewind(file);
    if (!ends) return;
    const int n = kx_GetSizeSDAI(ends);
    const int count = n > 0 ? kx_GetAtSDAI(ends, n - 1) : 0;
    std::string text;
    for (int k = 0; k < count; ++k) {
        StationLine l;
        if (!readTextLine(file, text) || !parseStationLine(text, l)) return;
        lines.push_back(l);
    }
}

} // namespace kxi
