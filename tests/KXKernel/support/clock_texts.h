// The dates and times that the writers take from the clock, blanked, so
// that two files written at different moments compare equal when nothing
// else differs (and a file compares with a text fixed in the test):
//  - "17-Dec-2026  09:05:03" (the DXF comment, kx_DateTime and the stamps
//    of the reports and table files; the day may be blank-padded),
//  - "17 Dec 2026 09:05:03" (the component log),
//  - "Thu Dec 17 09:05:03 2026" (the ctime layout of the diagnostic logs),
//  - the IGES global section's dates (13H261217.090503 and the four-digit
//    year form), blanked in place across the section's line ends,
//  - the STEP header's time stamp and the CALENDAR_DATE and LOCAL_TIME of
//    its product records.
// Every text found becomes "<clock>" (an IGES date keeps its columns, its
// digits turned to '#'), whatever the day, month or year.
#ifndef KXKERNEL_TESTS_CLOCK_TEXTS_H
#define KXKERNEL_TESTS_CLOCK_TEXTS_H

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kxtest {

namespace clock_detail {

inline bool digitsAt(const std::string &t, size_t at, size_t n) {
    if (at + n > t.size()) return false;
    for (size_t k = 0; k < n; ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[at + k]))) return false;
    return true;
}

inline bool monthAt(const std::string &t, size_t at) {
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (at + 3 > t.size()) return false;
    for (const char *m : months)
        if (t.compare(at, 3, m) == 0) return true;
    return false;
}

inline bool weekdayAt(const std::string &t, size_t at) {
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (at + 3 > t.size()) return false;
    for (const char *d : days)
        if (t.compare(at, 3, d) == 0) return true;
    return false;
}

// "HH:MM:SS" at at (the hour of one or two digits); its end, or 0.
inline size_t timeEnd(const std::string &t, size_t at) {
    size_t h = 0;
    while (h < 2 && digitsAt(t, at + h, 1))
        ++h;
    if (h == 0) return 0;
    at += h;
    if (at + 6 > t.size() || t[at] != ':' || !digitsAt(t, at + 1, 2) || t[at + 3] != ':' || !digitsAt(t, at + 4, 2))
        return 0;
    return at + 6;
}

// The start of the one- or two-digit day (blank-padded or not) that ends
// just before at, or npos.
inline size_t dayStart(const std::string &t, size_t at) {
    if (at == 0 || !digitsAt(t, at - 1, 1)) return std::string::npos;
    if (at >= 2 && digitsAt(t, at - 2, 1)) return at - 2;
    return at - 1;
}

// The span [start, end) of a date and time around the month name at m,
// in one of the layouts above; false when the month name is not one.
inline bool dateAroundMonth(const std::string &t, size_t m, size_t &start, size_t &end) {
    // 17-Dec-2026  09:05:03
    if (m > 0 && t[m - 1] == '-' && m + 3 < t.size() && t[m + 3] == '-' && digitsAt(t, m + 4, 4)) {
        const size_t d = dayStart(t, m - 1);
        size_t at = m + 8;
        while (at < t.size() && t[at] == ' ')
            ++at;
        const size_t e = at > m + 8 ? timeEnd(t, at) : 0;
        if (d != std::string::npos && e) {
            start = d;
            end = e;
            return true;
        }
    }
    // 17 Dec 2026 09:05:03
    if (m > 0 && t[m - 1] == ' ' && m + 3 < t.size() && t[m + 3] == ' ' && digitsAt(t, m + 4, 4) &&
        m + 8 < t.size() && t[m + 8] == ' ') {
        const size_t d = dayStart(t, m - 1);
        const size_t e = timeEnd(t, m + 9);
        if (d != std::string::npos && e) {
            start = d;
            end = e;
            return true;
        }
    }
    // Thu Dec 17 09:05:03 2026 (the day blank-padded or not)
    if (m >= 4 && t[m - 1] == ' ' && weekdayAt(t, m - 4) && m + 4 < t.size() && t[m + 3] == ' ') {
        size_t at = m + 4;
        if (t[at] == ' ') ++at;
        size_t dd = 0;
        while (dd < 2 && digitsAt(t, at + dd, 1))
            ++dd;
        at += dd;
        if (dd && at < t.size() && t[at] == ' ') {
            const size_t e = timeEnd(t, at + 1);
            if (e && e + 5 <= t.size() && t[e] == ' ' && digitsAt(t, e + 1, 4)) {
                start = m - 4;
                end = e + 5;
                return true;
            }
        }
    }
    return false;
}

// The dates of an IGES global section joined from its lines' first 72
// columns: "13H" + YYMMDD.HHMMSS or "15H" + YYYYMMDD.HHMMSS, digits to '#'.
inline void blankIgesGlobalDates(std::string &g) {
    for (const char *lead : {"13H", "15H"}) {
        const size_t date = lead[1] == '3' ? 6 : 8;
        for (size_t at = g.find(lead); at != std::string::npos; at = g.find(lead, at + 1)) {
            const size_t s = at + 3;
            if (!digitsAt(g, s, date) || s + date >= g.size() || g[s + date] != '.' || !digitsAt(g, s + date + 1, 6))
                continue;
            // A Hollerith count is where a field starts: at the section's
            // start or after a delimiter.
            if (at > 0 && std::isdigit(static_cast<unsigned char>(g[at - 1]))) continue;
            for (size_t k = s; k < s + date + 7; ++k)
                if (k != s + date) g[k] = '#';
        }
    }
}

inline bool igesGlobalLine(const std::string &t, size_t begin, size_t end) {
    size_t n = end - begin;
    if (n && t[end - 1] == '\r') --n;
    return n == 80 && t[begin + 72] == 'G';
}

} // namespace clock_detail

// The IGES global section's dates blanked in place (a text without one is
// returned as it is).
inline std::string withoutIgesClock(std::string text) {
    using namespace clock_detail;
    bool started = false;
    std::string g;
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t i = 0; i < text.size();) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();
        if (igesGlobalLine(text, i, e)) {
            started = true;
            lines.push_back({i, e});
            g += text.substr(i, 72);
        } else if (started) {
            break;
        }
        i = e + 1;
    }
    if (lines.empty()) return text;
    blankIgesGlobalDates(g);
    for (size_t k = 0; k < lines.size(); ++k)
        text.replace(lines[k].first, 72, g, k * 72, 72);
    return text;
}

// Every date and time of the layouts above, blanked.
inline std::string withoutClock(const std::string &in) {
    using namespace clock_detail;
    std::string text = withoutIgesClock(in);
    // The STEP header's stamp: the second string of FILE_NAME.
    for (size_t at = text.find("FILE_NAME ("); at != std::string::npos; at = text.find("FILE_NAME (", at + 1)) {
        const size_t q1 = text.find("','", at);
        if (q1 == std::string::npos) break;
        const size_t s = q1 + 3;
        if (digitsAt(text, s, 4) && s + 19 <= text.size() && text[s + 10] == 'T' && timeEnd(text, s + 11) == s + 19)
            text.replace(s, 19, "<clock>");
    }
    // CALENDAR_DATE(y,m,d) and LOCAL_TIME(h,m,s.ffffff,...
    for (const char *lead : {"CALENDAR_DATE(", "LOCAL_TIME("}) {
        const size_t n = std::strlen(lead);
        for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
            size_t e = at + n, commas = 0;
            while (e < text.size() && (std::isdigit(static_cast<unsigned char>(text[e])) || text[e] == '.' ||
                                       (text[e] == ',' && commas < 2))) {
                if (text[e] == ',') ++commas;
                ++e;
            }
            if (commas == 2) text.replace(at + n, e - (at + n), "<clock>");
        }
    }
    // The layouts with a month name.
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t at = 0; at + 3 <= text.size(); ++at) {
        if (!std::isupper(static_cast<unsigned char>(text[at])) || !monthAt(text, at)) continue;
        size_t start = 0, end = 0;
        if (!dateAroundMonth(text, at, start, end) || start < copied) continue;
        out.append(text, copied, start - copied);
        out += "<clock>";
        copied = end;
        at = end - 1;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

} // namespace kxtest

#endif
